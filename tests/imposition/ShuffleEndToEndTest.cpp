// The shuffle command end to end: pdfhost headless opens a 16-page document
// whose pages carry their numbers, runs the menu item and answers the
// shuffle dialog from a script, either by hand (binding type, group size and
// rule) or through the assistant (a 1 x 2 grid), and saves. The result
// passes qpdf's check, shows its pages in the order the engine's group
// offsets give, holds one history record and the parameters are remembered.
// The runs keep pictures of every dialog they pass through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "engine/OrderList.h"
#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"

namespace {

constexpr int kPages = 16;

// The order of 16 pages under "4 1 2 3" in groups of 4, saddle-stitched.
std::vector<int> ExpectedOrder() {
  std::vector<int> order;
  for (int group = 0; group < kPages / 4; ++group)
    for (int entry : {4, 1, 2, 3})
      order.push_back(OrderListGroupOffset(kOrderListSaddleStitch, kPages, 4, group, entry, 1, 0) + 1);
  return order;
}

void ExpectShuffled(const ScriptRun& run, const char* order) {
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  EXPECT_EQ(PageNumbersOf(run.result, kPages), ExpectedOrder());
  ExpectOneHistoryRecord(run.result, "Shuffle");
  ZvCabPtr last = RememberedParams(run, "Shuffle");
  ASSERT_TRUE(last);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "Order"), order);
  EXPECT_EQ(ZvCabGetInt(last.get(), "GroupSize", 0), 4);
  EXPECT_STREQ(ZvCabGetStringR(last.get(), "Type"), "SaddleStitch");
  EXPECT_FALSE(ZvCabGetBool(last.get(), "NewDoc", true));
}

class ShuffleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { UseEnglishMessages(); }
};

TEST_F(ShuffleEndToEnd, RuleTypedByHandInPlace) {
  const std::string folder = TestFolder("shuffle");
  MakeNumberedPdf(folder + "/in.pdf", kPages, 300, 400);
  ScriptRun run = RunImposition(folder,
                                "menu VELM:FolidorPlus5:ShufflePagesForImposing\n"
                                "shot shuffle-dialog.png\n"
                                "answer Binding...\n"
                                "shot shuffle-options.png\n"
                                "answer OK Type=SaddleStitch\n"
                                "answer Preview... GroupSize=4 Order=\"4 1 2 3\"\n"
                                "shot shuffle-preview.png\n"
                                "answer OK\n"
                                "answer OK NewDoc=0\n");
  ExpectShuffled(run, "4 1 2 3");
  for (const char* shot : {"shuffle-dialog.png", "shuffle-options.png", "shuffle-preview.png"})
    ExpectPicture(folder + "/" + shot);
}

// A Save As that comes while the shuffle runs (the script's next step runs
// as soon as the command lets events through: its dialog) never writes the
// document half shuffled: it waits for the whole shuffle, as the host's own
// Save As does, and saves its result.
TEST_F(ShuffleEndToEnd, SaveAsDuringTheShuffleWaitsForIt) {
  const struct {
    const char* step;   // the save right after the menu step
    const char* saved;  // the file it writes
  } cases[] = {{"saveas out.pdf", "out.pdf"}, {"save", "in.pdf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string folder = TestFolder("shuffle-busy-save");
    MakeNumberedPdf(folder + "/in.pdf", kPages, 300, 400);
    std::string output;
    const int status = RunHeadlessScript(folder,
                                         std::string("open in.pdf\n"
                                                     "answer Binding...\n"
                                                     "answer OK Type=SaddleStitch\n"
                                                     "answer OK NewDoc=0 GroupSize=4 Order=\"4 1 2 3\"\n"
                                                     "menu VELM:FolidorPlus5:ShufflePagesForImposing\n") +
                                             c.step + "\nwait\n",
                                         &output);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(QpdfCheck(folder + "/" + c.saved)) << output;
    EXPECT_EQ(PageNumbersOf(folder + "/" + c.saved, kPages), ExpectedOrder()) << output;
  }
}

TEST_F(ShuffleEndToEnd, RuleWrittenByTheAssistantFromAGrid) {
  struct Case {
    const char* name;
    const char* lastStep;  // the shuffle dialog's OK after the assistant
    const char* order;     // the rule run
    bool fromAssistant;
  } cases[] = {
      // The assistant writes each entry with a blank after it.
      {"shuffle-assistant", "answer OK NewDoc=0\n", "4 1 2 3 ", true},
      // A hand edit of the assistant's rule asks first; headless runs take the
      // question's default, yes: the rule is the user's from then on.
      {"shuffle-assistant-edit", "answer OK NewDoc=0 Order=\"4 1 2 3\"\n", "4 1 2 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = TestFolder(c.name);
    MakeNumberedPdf(folder + "/in.pdf", kPages, 300, 400);
    const std::string shot = std::string("shot ") + c.name;
    ScriptRun run = RunImposition(folder,
                                  "menu VELM:FolidorPlus5:ShufflePagesForImposing\n"
                                  "answer Assistant...\n" +
                                      shot +
                                      "-1.png\n"
                                      "answer Next PreviewRows=1 PreviewCols=2\n" +
                                      shot +
                                      "-2.png\n"
                                      "answer Finish 0=16 1=1\n" +
                                      c.lastStep);
    ExpectShuffled(run, c.order);
    for (const char* page : {"-1.png", "-2.png"}) ExpectPicture(folder + "/" + c.name + page);
    const bool warned = run.output.find(GetSystemMessage("uivf.shuf.assistant.warning")) != std::string::npos;
    EXPECT_EQ(warned, !c.fromAssistant) << run.output;
    ZvCabPtr last = RememberedParams(run, "Shuffle");
    ASSERT_TRUE(last);
    EXPECT_EQ(ZvCabGetBool(last.get(), "FromAssistant", !c.fromAssistant) != 0, c.fromAssistant);
  }
}

TEST_F(ShuffleEndToEnd, ProposedGroupSizeCancelledThenTaken) {
  const std::string folder = TestFolder("shuffle-groupsize");
  MakeNumberedPdf(folder + "/in.pdf", kPages, 300, 400);
  // Queued before the menu: the dialog's first OK, then Cancel for the
  // question it raises (the dialog stays open). After a tick the second OK
  // meets the question again, with no answer queued: its first button, Yes,
  // makes the group size 4.
  ScriptRun run = RunImposition(folder,
                                "answer OK NewDoc=0 Order=\"4 1 2 3\"\n"
                                "answer Cancel\n"
                                "menu VELM:FolidorPlus5:ShufflePagesForImposing\n"
                                "idle 1\n"
                                "answer OK\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string question = FormatSystemMessage("uiimp.5.groupsize", {4, 16});
  const std::size_t first = run.output.find(question);
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_NE(run.output.find(question, first + 1), std::string::npos) << run.output;
  ASSERT_TRUE(QpdfCheck(run.result));
  // Normal groups of 4 consecutive pages.
  std::vector<int> order;
  for (int group = 0; group < kPages / 4; ++group)
    for (int entry : {4, 1, 2, 3}) order.push_back(4 * group + entry);
  EXPECT_EQ(PageNumbersOf(run.result, kPages), order);
  ZvCabPtr last = RememberedParams(run, "Shuffle");
  ASSERT_TRUE(last);
  EXPECT_EQ(ZvCabGetInt(last.get(), "GroupSize", 0), 4);
}

TEST_F(ShuffleEndToEnd, MenuItemNeedsADocument) {
  const std::string folder = TestFolder("shuffle-menu");
  std::string out;
  EXPECT_NE(RunHeadlessScript(folder, "menu VELM:FolidorPlus5:ShufflePagesForImposing\n", &out), 0);
  EXPECT_NE(out.find("disabled"), std::string::npos) << out;
}

}  // namespace
