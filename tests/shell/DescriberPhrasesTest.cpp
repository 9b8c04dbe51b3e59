// Describer phrases: page ranges by type and parity, int-or-text page
// numbers, word tables with their out-of-range text, signs, the work slot.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostCalls.h"
#include "engine/PageMerge.h"
#include "shell/DescriberPhrases.h"

namespace {

// Each phrase function is run on small parameter cabinets or plain numbers, and the exact text it
// produces is compared. Range tests go through RangeLine, which lets a callback fill the
// parameters, has DescribeRange write into a second cabinet, and reads the line stored under "0".
// A missing line comes back as "(none)", because a std::string must not be built from a null
// pointer. The last test covers ownership instead of text: a merge record handed to the process
// cabinet is never deleted by the test itself.
std::string RangeLine(void (*fill)(SZvCab*)) {
  ZvCabPtr params(ZvCabNewInner()), description(ZvCabNewInner());
  fill(params.get());
  DescribeRange(description.get(), params.get());
  const char* line = ZvCabGetString(description.get(), "0");
  return line ? line : "(none)";
}

void Atom(SZvCab* c, const char* key, const char* value) { ZvCabPutAtom(c, key, ASAtomFromString(value)); }

TEST(DescriberPhrases, PageRanges) {
  EXPECT_EQ(RangeLine([](SZvCab*) {}), "The whole document");
  // No range type is given here, so the whole document is still assumed and only the parity
  // wording is added.
  EXPECT_EQ(RangeLine([](SZvCab* c) { Atom(c, "Source:Range:EvenOdd", "Odd"); }), "Odd pages of the whole document");
  EXPECT_EQ(RangeLine([](SZvCab* c) { Atom(c, "Source:Range:RangeType", "CurrentPage"); }), "The current page");
  // All parts combine in a fixed order: the number 3 becomes "page 3", the text "last - 1" is used
  // as it stands, step 2 adds "every 2 pages", and parity comes last.
  EXPECT_EQ(RangeLine([](SZvCab* c) {
              Atom(c, "Source:Range:RangeType", "SubDoc");
              ZvCabPutInt(c, "Source:Range:From", 3);
              ZvCabPutStringCopy(c, "Source:Range:To", "last - 1");
              ZvCabPutInt(c, "Source:Range:Step", 2);
              Atom(c, "Source:Range:EvenOdd", "Even");
            }),
            "Pages from page 3 to page last - 1, every 2 pages, even pages only");
  // Without a start the range begins at "the first page", For replaces the end page with a count,
  // and a step of 1 adds no words.
  EXPECT_EQ(RangeLine([](SZvCab* c) {
              Atom(c, "Source:Range:RangeType", "SubDoc");
              ZvCabPutInt(c, "Source:Range:For", 4);
              ZvCabPutInt(c, "Source:Range:Step", 1);
            }),
            "Pages from the first page for 4 pages");
  EXPECT_EQ(RangeLine([](SZvCab* c) { Atom(c, "Source:Range:RangeType", "Bogus"); }), "An unknown page range");
}

TEST(DescriberPhrases, IntOrTextThroughAnIntFormat) {
  ZvCabPtr c(ZvCabNewInner());
  char out[32];
  SPrintfUnboundedIntOrStringDecimalFormat(c.get(), "K", 7, out, sizeof out, "page %d.");
  EXPECT_STREQ(out, "page 7.");
  ZvCabPutStringCopy(c.get(), "K", "last");
  SPrintfUnboundedIntOrStringDecimalFormat(c.get(), "K", 7, out, sizeof out, "page %ld.");
  EXPECT_STREQ(out, "page last.");
  // A format that does not fit its argument writes nothing rather than reading garbage.
  SPrintfUnboundedIntOrStringDecimalFormat(c.get(), "K", 7, out, sizeof out, "page %d %s");
  EXPECT_STREQ(out, "");
}

TEST(DescriberPhrases, WordsSignsAndOutTexts) {
  EXPECT_STREQ(EdgeDescription(4), "all edges");
  // Edge words stop at 4, so 5 is the first index that gives the out-of-range text.
  EXPECT_STREQ(EdgeDescription(5), "unknown or damaged document");
  EXPECT_STREQ(RotateDescription(4), "unknown or damaged document");
  EXPECT_STREQ(PageAlignDescription(8), "centre");
  EXPECT_STREQ(OrientationDescription(-1), "unknown or damaged document");
  EXPECT_STREQ(YesNoDescription(true), "yes");
  char out[16];
  EXPECT_STREQ(RotateDescriptionFromDegrees(out, sizeof out, 180), "180 degrees");
  EXPECT_STREQ(RotateDescriptionFromDegrees(out, sizeof out, 45.5), "45.5 degrees");
  char tiny[6];
  // Six bytes hold five characters and the terminator, so "[1 2 3 4]" would be cut after the
  // second blank.
  EXPECT_STREQ(RectDescription(tiny, sizeof tiny, 1, 2, 3, 4), "[1 2 ");
  // One sign for each alignment index 0 to 8: index 2, for example, is minus in both directions.
  const char* horizontal = "++-++-+-+";
  const char* vertical = "---++++++";
  for (int a = 0; a < 9; ++a) {
    EXPECT_EQ(AlignGetHorizontalDirectionPlusMinus(a)[0], horizontal[a]) << a;
    EXPECT_EQ(AlignGetVerticalDirectionPlusMinus(a)[0], vertical[a]) << a;
  }
  EXPECT_STREQ(CornerGetHorizontalDirectionPlusMinus(3), "-");
  EXPECT_STREQ(CornerGetVerticalDirectionPlusMinus(1), "+");
}

// The work slot owns its record: emptying the slot, or the process cabinet
// going (as after a run that failed), destroys it.
TEST(DescriberPhrases, TheWorkSlotOwnsTheRecord) {
  ZvCabPtr process(ZvCabNewInner());
  EXPECT_EQ(ProcWorkGetPageMergeInfo(process.get()), nullptr);
  SPageMergeInfo* record = NewPageMergeInfo();
  // From here the slot owns the record, so the pointer must not be used once the slot has been
  // emptied.
  ProcWorkSetPageMergeInfo(process.get(), record);
  EXPECT_EQ(ProcWorkGetPageMergeInfo(process.get()), record);
  ProcWorkSetPageMergeInfo(process.get(), nullptr);
  EXPECT_EQ(ProcWorkGetPageMergeInfo(process.get()), nullptr);
  ProcWorkSetPageMergeInfo(process.get(), NewPageMergeInfo());
  process.reset();  // LeakSanitizer would report a record left behind
}

}  // namespace
