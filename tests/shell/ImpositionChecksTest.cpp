// The PDF-version check and the alignment mirror tables.
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "core/messages/MessageOutput.h"
#include "shell/ImpositionChecks.h"

namespace {

// The arrays are indexed by the enum's numeric value, 0 to 8, so a change in the order of
// EWhatPageAlign breaks these expectations. Value 0 turns into BR left-right and TL top-bottom, so
// it is BL, and with both flags it becomes TR.
TEST(ImpositionChecks, MirroredAlignments) {
  const EWhatPageAlign leftRight[] = {kAlignBR, kAlignBC, kAlignBL, kAlignTR, kAlignTC,
                                      kAlignTL, kAlignR,  kAlignL,  kAlignC};
  const EWhatPageAlign topBottom[] = {kAlignTL, kAlignTC, kAlignTR, kAlignBL, kAlignBC,
                                      kAlignBR, kAlignL,  kAlignR,  kAlignC};
  const EWhatPageAlign both[] = {kAlignTR, kAlignTC, kAlignTL, kAlignBR, kAlignBC, kAlignBL, kAlignR, kAlignL, kAlignC};
  for (int a = 0; a <= 8; ++a) {
    const auto align = static_cast<EWhatPageAlign>(a);
    EXPECT_EQ(PossibleMirrorWhatPageAlign(align, false, false), align);
    EXPECT_EQ(PossibleMirrorWhatPageAlign(align, true, false), leftRight[a]) << a;
    EXPECT_EQ(PossibleMirrorWhatPageAlign(align, false, true), topBottom[a]) << a;
    EXPECT_EQ(PossibleMirrorWhatPageAlign(align, true, true), both[a]) << a;
  }
  // A value past the nine alignments comes back as it went in, even with both mirrors requested.
  EXPECT_EQ(PossibleMirrorWhatPageAlign(static_cast<EWhatPageAlign>(9), true, true), static_cast<EWhatPageAlign>(9));
}

TEST(ImpositionChecks, PdfVersions) {
  const std::string dir = TestFolder("versions");
  const std::string plain = MakeFixturePdf(dir + "/plain.pdf", {FixturePage{}});
  const std::string newer = dir + "/two.pdf";
  ASSERT_EQ(RunCommand("qpdf --force-version=2.0 '" + plain + "' '" + newer + "'"), 0);
  const std::string older = dir + "/seven.pdf";
  ASSERT_EQ(RunCommand("qpdf --force-version=1.7 '" + plain + "' '" + older + "'"), 0);
  DocPtr seven = OpenPdf(older);
  EXPECT_TRUE(ImpositionCompatibleDocument(seven.get(), false));
  DocPtr two = OpenPdf(newer);
  // With false as the second argument the answer is the bare verdict on the version: 1.7 passes,
  // 2.0 does not.
  EXPECT_FALSE(ImpositionCompatibleDocument(two.get(), false));
  // Asked where no one can answer, the default (yes) stands.
  SAutoMessageState saved{};
  // The message destination outlives a single call, so it is saved here and put back before the
  // collecting cabinet is freed at the end of the scope.
  SaveAutoMessageState(&saved);
  ZvCabPtr collected(ZvCabNewInner());
  AutoMessageSetZvCabListDest(collected.get(), 1);
  EXPECT_TRUE(ImpositionCompatibleDocument(two.get(), true));
  RestoreAutoMessageState(&saved);
}

}  // namespace
