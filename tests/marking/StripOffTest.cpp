// Peel-off and undo of stuck-on content: the statement filter on fixture
// pages (nested sequences, groups, marks without property lists, every other
// byte kept), the peel-off commands' process callbacks run by the process
// manager (counts and notes), and the undo of one group over a whole document.
#include <gtest/gtest.h>

#include <string>

#include "../shell/ShellTestSupport.h"
#include "PdfTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "marking/StripOff.h"

namespace {

constexpr char kGroupA[] = "11111111-2222-3333-4444-555555555555";
constexpr char kGroupB[] = "66666666-7777-8888-9999-000000000000";

// The statements outside every mark; kept byte for byte by each removal (the
// white space in front of a removed statement goes with it).
constexpr char kBefore[] = "q 1 0 0 1 0 0 cm 0 g 0 0 10 10 re f Q";
// (The stream editor ends the contents at the last operator, so the fixtures
// end there too.)
constexpr char kAfter[] = "\n/Other BMC BT /F1 12 Tf (keep) Tj ET EMC";

std::string PageNumberMark(const char* group, const char* text) {
  std::string open = group ? std::string("/VELM_pageno<</GroupID(") + group + ")>>BDC" : "/VELM_pageno BMC";
  return "\n" + open + "\nq\n0 g\nBT\n/F1 12.00 Tf\n18.0 18.0 TD\n(" + text + ") Tj\nET\nQ\n" +
         "/Nested BMC (inner) Tj /Deeper<</A 1>>BDC EMC EMC\nEMC";
}

class StripOff : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }

  // A document whose pages have the given contents; opened through the host.
  DocPtr Open(const std::vector<std::string>& contents) {
    std::vector<FixturePage> pages;
    for (const std::string& c : contents) pages.push_back(FixturePage{"<< /MediaBox [0 0 200 200] >>", {c}});
    path_ = MakeFixturePdf(TestFolder("StripOff") + "/in.pdf", pages);
    return OpenPdf(path_);
  }
  std::string Saved(PDDoc doc, int page) {
    const std::string out = TestFolder("StripOffSaved") + "/out.pdf";
    SavePdf(doc, out);
    EXPECT_TRUE(QpdfCheck(out));
    return PageContentText(out, page);
  }
  std::string path_;
};

TEST_F(StripOff, FilterRemovesTaggedSequencesWithTheirNestedContent) {
  struct Case {
    const char* name;
    std::string content;
    const char* tag;
    const char* group;
    std::string expected;  // the page's content after the removal
    bool changed;
  } const cases[] = {
      {"every page number, whatever its group",
       std::string(kBefore) + PageNumberMark(kGroupA, "1") + PageNumberMark(nullptr, "2") + kAfter,
       kStripOffTagPageNumbers, nullptr, std::string(kBefore) + kAfter, true},
      {"one group only", std::string(kBefore) + PageNumberMark(kGroupA, "1") + PageNumberMark(kGroupB, "2") + kAfter,
       kStripOffTagPageNumbers, kGroupB, std::string(kBefore) + PageNumberMark(kGroupA, "1") + kAfter, true},
      {"a mark without property list is never undone", std::string(kBefore) + PageNumberMark(nullptr, "1") + kAfter,
       kStripOffTagPageNumbers, kGroupA, std::string(kBefore) + PageNumberMark(nullptr, "1") + kAfter, false},
      {"another tag stays", std::string(kBefore) + PageNumberMark(kGroupA, "1") + kAfter, kStripOffTagMaskingTape,
       nullptr, std::string(kBefore) + PageNumberMark(kGroupA, "1") + kAfter, false},
      {"masking tape", std::string(kBefore) + "\n/VELM_maskingtape<</GroupID(x1)>>BDC 1 g 0 0 5 5 re f EMC" + kAfter,
       kStripOffTagMaskingTape, nullptr, std::string(kBefore) + kAfter, true},
      {"a too short group string never matches",
       std::string(kBefore) + "\n/VELM_pageno<</GroupID(a)>>BDC (x) Tj EMC" + kAfter, kStripOffTagPageNumbers, "a",
       std::string(kBefore) + "\n/VELM_pageno<</GroupID(a)>>BDC (x) Tj EMC" + kAfter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = Open({c.content});
    PagePtr page(PDDocAcquirePage(doc.get(), 0));
    StripOffOverlayInfoPtr record(NewStripOffOverlayInfo(c.tag, c.group));
    EXPECT_EQ(StripOffPage(record.get(), page.get()), c.changed);
    EXPECT_EQ(record->pagesChanged, c.changed ? 1 : 0);
    page.reset();
    // qpdf joins the streams with a newline of its own.
    EXPECT_EQ(Saved(doc.get(), 1), c.expected + "\n");
  }
}

// Runs a peel-off command built from the filler over the whole document;
// answers the notes it showed.
std::vector<std::string> RunPeelOff(PDDoc doc, void (*filler)(SZvCab*)) {
  ZvCabPtr manager(NewCmdMgr("impmenu1.cmd.peelofftext", "DelPageNumbers"));
  filler(manager.get());
  SZvCab* params = ZvCabNewInner();
  ProcManSetSourcePDDoc(params, doc);
  CollectShellMessages messages;
  EXPECT_TRUE(CmdMgrRunProcess(manager.get(), params, nullptr, nullptr, DefaultCommandListController()));
  return messages.Texts();
}

TEST_F(StripOff, PeelOffCommandsCountPagesAndReport) {
  const std::string merged = "\n/VELM_mergetext<</GroupID(m1)>>BDC (a) Tj EMC\n/VELM_mergetext BMC (b) Tj EMC\n";
  struct Case {
    const char* name;
    void (*filler)(SZvCab*);
    std::vector<std::string> pages;
    std::string note;
  } const cases[] = {
      {"page numbers on two of three pages",
       StripOffPageNumbersProcessControlCab,
       {kBefore + PageNumberMark(kGroupA, "1"), kBefore, PageNumberMark(nullptr, "3") + kAfter},
       FormatSystemMessage("pagemg.3.countpeeled", {2, GetSystemMessage("pagemg.3.pageplural")})},
      {"a page with two data-merge texts counts once",
       StripOffDataMergeProcessControlCab,
       {kBefore + merged, kBefore},
       FormatSystemMessage("pagemg.3.countpeeled", {1, GetSystemMessage("pagemg.3.pagesingular")})},
      {"nothing to peel",
       StripOffMarksProcessControlCab,
       {kBefore, kBefore + PageNumberMark(kGroupA, "2")},
       GetSystemMessage("pagemg.3.nopagestopeel")},
      {"no placed art", StripOffArtProcessControlCab, {kBefore}, GetSystemMessage("pagemg.3.nopagestopeel")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocPtr doc = Open(c.pages);
    const std::vector<std::string> notes = RunPeelOff(doc.get(), c.filler);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], c.note);
  }
}

TEST_F(StripOff, PeelOffKeepsEveryOtherByteAndLeavesUntouchedPagesAlone) {
  DocPtr doc = Open({std::string(kBefore) + PageNumberMark(kGroupA, "1") + kAfter, kBefore});
  RunPeelOff(doc.get(), StripOffPageNumbersProcessControlCab);
  EXPECT_EQ(Saved(doc.get(), 1), std::string(kBefore) + kAfter + "\n");
  EXPECT_EQ(Saved(doc.get(), 2), std::string(kBefore) + "\n");
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

TEST_F(StripOff, UndoRemovesOneGroupOnEveryPage) {
  DocPtr doc = Open(
      {PageNumberMark(kGroupA, "1") + PageNumberMark(kGroupB, "1"), kBefore, PageNumberMark(kGroupB, "3") + kAfter});
  EXPECT_TRUE(UndoStickOn(doc.get(), kStripOffTagPageNumbers, kGroupB, UndoStickOnForEachPage));
  EXPECT_EQ(Saved(doc.get(), 1), PageNumberMark(kGroupA, "1") + "\n");
  EXPECT_EQ(Saved(doc.get(), 3), std::string(kAfter) + "\n");
  // Nothing of the group is left: a second undo finds nothing.
  EXPECT_FALSE(UndoStickOn(doc.get(), kStripOffTagPageNumbers, kGroupB, UndoStickOnForEachPage));
  EXPECT_FALSE(UndoStickOnMask(doc.get(), kGroupA));
  EXPECT_FALSE(UndoStickOnArt(doc.get(), kGroupA));
}

}  // namespace
