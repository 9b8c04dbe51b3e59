// The composite commands end to end in pdfhost headless: split and merge
// from its menu item with its three steps answered (page lists rejoined in
// piece order with a turned page, groups run through a nested n-up, pieces
// kept apart in windows of their own, the refusals), and a sequence holding
// a Condition played from the sequences dialog. Outputs pass qpdf's check;
// pages are read back with pdftotext.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CompositeTestSupport.h"
#include "PdfTestSupport.h"
#include "commands/CmdHistory.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "sequences/ConditionCommand.h"

namespace {

// Outcome of one pdfhost process: the value RunCommand returned and the text the process printed.
// Most assertions append output to their message, so a script that stops early shows its own log
// in the test report.
struct ScriptRun {
  int status = -1;
  std::string output;
};

// Writes the script into the test's folder and starts pdfhost from there, so relative names such
// as in.pdf and out.pdf resolve inside it. Both XDG directories point into the same folder, which
// keeps a run away from the user's own settings. Two runs given the same folder share their
// settings: the condition sequence test depends on this when it reads back what its first run
// remembered.
ScriptRun RunScript(const std::string& folder, const std::string& script) {
  ScriptRun run;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before the host is started to read it.
  std::ofstream(folder + "/script.txt") << script;
  // 2>&1 puts standard error into output as well, so a refusal text is found whichever stream it
  // was written to. The paths stand in single quotes: a folder name may hold spaces, but a single
  // quote in it would break the command.
  run.status = RunCommand("cd '" + folder + "' && XDG_CONFIG_HOME='" + folder + "/config' XDG_DATA_HOME='" + folder +
                              "/data' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" ZV_BIN_DIR
                              "/plug_ins' --script script.txt 2>&1",
                          &run.output);
  return run;
}

// The numbers shown on the pages, in page order.
std::string PageNumbers(const std::string& path) {
  std::string out;
  // The space goes before every word but the first, so there is none at the end and the result can
  // be compared exactly with a text such as "1 2 3".
  for (const Word& w : WordsOf(path)) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

// The page is counted from 0, so Rotation(out, 5) reads the sixth page. The page pointer is
// declared after the document and is therefore released before it.
int Rotation(const std::string& path, int page) {
  DocPtr doc = OpenPdf(path);
  PagePtr p(PDDocAcquirePage(doc.get(), page));
  return PDPageGetRotate(p.get());
}

// Reads the Command atom of the records in the document's stored list, in index order. A file that
// cannot be opened or that has no list gives an empty vector, so the comparison in the test fails
// instead of the helper crashing.
std::vector<ASAtom> History(const std::string& path) {
  std::vector<ASAtom> keys;
  DocPtr doc = OpenPdf(path);
  ZvCabPtr list(doc ? PDDocGetCommandListAsZvCab(doc.get(), nullptr) : nullptr);
  // The walk starts at key 0 and ends at the first number without a cabinet, so records behind a
  // gap in the numbering would not be seen.
  for (ASInt32 i = 0; list && ZvCabGetCabNumKey(list.get(), i); ++i)
    keys.push_back(ZvCabGetAtom(ZvCabGetCabNumKey(list.get(), i), "Command", ASAtomNull));
  return keys;
}

// One answer line for each step of the n-up dialog. The same text serves the n-up nested in a
// split and the direct run whose settings become the branch of a Condition.
constexpr char kNupAnswers[] = "answer Next UseScale=1\nanswer Next\nanswer Finish Page=\"US Letter\"\n";

class CompositeEndToEnd : public ::testing::Test {
 protected:
  // This prepares the test program itself; pdfhost is a separate process. The English messages
  // chosen here matter because several tests look in the host's output for texts they build with
  // FormatSystemMessage.
  void SetUp() override { RegisterCompositeCommands(); }
};

// The range 8..5 counts down, so the first piece is 8 7 6 5. The second, "1 2> 3..4", gives 1 2 3
// 4 with page 2 turned by the > mark. Joined in piece order the output is 8 7 6 5 1 2 3 4, which
// puts the turned page at index 5.
TEST_F(CompositeEndToEnd, PageListPiecesRejoinInPieceOrder) {
  const std::string folder = TestFolder("partials-list");
  MakeNumberedTextPdf(folder + "/in.pdf", 8, 300, 400);
  const std::string bin = ZV_BIN_DIR;
  ScriptRun run = RunScript(folder, "open in.pdf\nmenu VELM:FolidorPlus5:Partials\nshot " + bin +
                                        "/partials-step1.png\n"
                                        "answer Next PageCountSplitType=\"Lists of pages\" PageListMaxPage=8\n"
                                        "answer \"Add a piece\" PageList:0=8..5\nshot " +
                                        bin +
                                        "/partials-step2.png\n"
                                        "answer Next PageList:1=\"1 2> 3..4\"\nshot " +
                                        bin + "/partials-step3.png\nanswer Finish\nwait\nsaveas out.pdf\n");
  // Fatal on purpose: after a failed script there may be no out.pdf, and the checks below would
  // only report consequences.
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string out = folder + "/out.pdf";
  ASSERT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageNumbers(out), "8 7 6 5 1 2 3 4");
  EXPECT_EQ(Rotation(out, 5), 90) << "page 2 turned a quarter";
  // Index 4 is page 1, from the same piece as the turned page: the mark must act on its own page
  // and not on the whole piece.
  EXPECT_EQ(Rotation(out, 4), 0);
  EXPECT_EQ(PageNumbers(folder + "/in.pdf"), "1 2 3 4 5 6 7 8") << "a new document by default";
  // The three answered steps leave a single record, because the history logs the command and not
  // its dialog steps.
  EXPECT_EQ(History(out), std::vector<ASAtom>{ASAtomFromString("SplitAndMerge")});
}

// Eight pages in groups of 4 make the groups 1 to 4 and 5 to 8. The command list built in the
// dialog runs on each group separately, so the n-up must not mix pages of both groups on one
// sheet.
TEST_F(CompositeEndToEnd, EqualGroupsRunANestedNup) {
  const std::string folder = TestFolder("partials-groups");
  MakeNumberedTextPdf(folder + "/in.pdf", 8, 612, 792);
  // The answers are nested like the dialogs: Create... starts the list, "Add >" puts an n-up into
  // it, kNupAnswers goes through that command's own steps, OK ends the list, and the last Next and
  // Finish belong to the split again.
  ScriptRun run = RunScript(folder, std::string("open in.pdf\nmenu VELM:FolidorPlus5:Partials\n"
                                                "answer Next PageCountSplitType=\"Groups of equal size\" "
                                                "EqualGroupSize=4\n"
                                                "answer Create...\nanswer \"Add >\" 99=\"N-up pages\"\n") +
                                        kNupAnswers + "answer OK\nanswer Next\nanswer Finish\nwait\nsaveas out.pdf\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string out = folder + "/out.pdf";
  ASSERT_TRUE(QpdfCheck(out));
  const std::vector<Word> words = WordsOf(out);
  // Must be fatal, since words[0] and words[1] are read below. The count also shows that no page
  // was lost or placed twice.
  ASSERT_EQ(words.size(), 8u) << run.output;
  // Two sheets, each with the four numbers of its group in its cells.
  for (const Word& w : words) {
    const int number = std::stoi(w.text);
    // Word::page counts from 1, unlike the page argument of Rotation: numbers 1 to 4 belong on
    // page 1 and 5 to 8 on page 2.
    EXPECT_EQ(w.page, number <= 4 ? 1 : 2) << "page " << number;
  }
  // Adding the horizontal and vertical distances makes the check independent of whether the second
  // cell lies beside or below the first. Two pages stacked in one cell would give a sum near 0.
  EXPECT_GT(std::fabs(words[0].x - words[1].x) + std::fabs(words[0].y - words[1].y), 50) << "in different cells";
}

// Groups of 3 from eight pages give 1 2 3, 4 5 6 and a short last piece, 7 8. A piece has to carry
// the source's history and then the record of the split itself, in that order.
TEST_F(CompositeEndToEnd, LeaveSplitOpensNamedPiecesWithTheHistory) {
  const std::string folder = TestFolder("partials-separate");
  MakeNumberedTextPdf(folder + "/in.pdf", 8, 300, 400);
  {
    // The source carries a history of its own.
    DocPtr doc = OpenPdf(folder + "/in.pdf");
    ZvCabPtr list(MessageList("Earlier", "Note"));
    PDDocStoreCommandListFromZvCab(doc.get(), list.get(), "", false);
    // The file is saved over itself, and the closing brace then releases the document before
    // pdfhost opens the same path.
    SavePdf(doc.get(), folder + "/in.pdf");
  }
  const std::string bin = ZV_BIN_DIR;
  // The pieces are saved from last to first: after the run the third piece is the active window,
  // and each close brings the one before it forward.
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Partials\n"
                            "answer Next PageCountSplitType=\"Groups of equal size\" EqualGroupSize=3\n"
                            "answer Next\nanswer Finish MergeType=LeaveSplit\nwait\nshot " +
                                bin +
                                "/partials-pieces.png\n"
                                "saveas p3.pdf\nclose\nsaveas p2.pdf\nclose\nsaveas p1.pdf\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> expected = {"1 2 3", "4 5 6", "7 8"};
  for (int i = 0; i < 3; ++i) {
    const std::string piece = folder + "/p" + std::to_string(i + 1) + ".pdf";
    ASSERT_TRUE(QpdfCheck(piece)) << piece;
    EXPECT_EQ(PageNumbers(piece), expected[i]);
    // The extra parentheses around the vector keep the comma between its two elements from being
    // read as a separator of macro arguments.
    EXPECT_EQ(History(piece), (std::vector<ASAtom>{ASAtomFromString("Message"), ASAtomFromString("SplitAndMerge")}))
        << piece;
  }
}

// Groups of 1 from ten pages ask for ten separate pieces. The command has to refuse the whole
// request, not open some of the windows and then stop.
TEST_F(CompositeEndToEnd, RefusalsStopBeforeAnythingIsCopied) {
  const std::string folder = TestFolder("partials-refused");
  MakeNumberedTextPdf(folder + "/in.pdf", 10, 300, 400);
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Partials\n"
                            "answer Next PageCountSplitType=\"Groups of equal size\" EqualGroupSize=1\n"
                            "answer Next\nanswer Finish MergeType=LeaveSplit\nwait\n");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find(FormatSystemMessage("partials.err.2", {9, 10})), std::string::npos) << run.output;
  // The name of a piece in the output would mean that splitting had begun before the refusal.
  EXPECT_EQ(run.output.find("in-01.pdf"), std::string::npos);
}

// ---- A sequence holding a Condition

// Writes a library whose first sequence is the list.
void WriteLibrary(const std::string& folder, SZvCab* list) {
  // The library nests as Memory, category 0, Item, entry 0, Item, where the last Item is the
  // command list. Only root is owned here: an inner cabinet belongs to its parent once it is put
  // there, so list passes to this function and callers must not free it.
  ZvCabPtr root(ZvCabNewInner());
  SZvCab* memory = ZvCabNewInner();
  ZvCabPutCab(root.get(), "Memory", memory);
  CmdItemSetCategory(memory, kCmdCatVFCatCollection);
  SZvCab* category = ZvCabNewInner();
  ZvCabPutCab(memory, "0", category);
  ZvCabPutStringCopy(category, "Name", "My sequences");
  CmdItemSetCategory(category, kCmdCatVFCmdCollection);
  SZvCab* items = ZvCabNewInner();
  ZvCabPutCab(category, "Item", items);
  SZvCab* entry = ZvCabNewInner();
  ZvCabPutCab(items, "0", entry);
  // This name returns in the host's messages: a refusal speaks of step 1 of the sequence "Branch".
  ZvCabPutStringCopy(entry, "Name", "Branch");
  ZvCabPutCab(entry, "Item", list);
  // An output stream does not create missing directories; without this line the library would
  // silently not be written.
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplusmemory5.xml") << ZvCabToXMLString(root.get());
}

// A Condition record: Odd runs branch, otherwise runs otherwise (either may be null).
SZvCab* ConditionRecord(SZvCab* branch, SZvCab* otherwise) {
  // The defaults go in first so that the values below replace them. Key 1 under Subcommands is the
  // list of sub-condition 1 and key 0 the otherwise list. Both lists pass to params, and a null
  // one leaves its key out altogether.
  ZvCabPtr params(ZvCabNewInner());
  ConditionFillDefaultParams(params.get());
  ZvCabPutAtom(params.get(), "Condition:1:NumPagesTest", ASAtomFromString("Odd"));
  if (branch) ZvCabPutCab(params.get(), "Subcommands:1", branch);
  if (otherwise) ZvCabPutCab(params.get(), "Subcommands:0", otherwise);
  return CommandListBuildCommandRecord(nullptr, kCmdCatHistoryItem, "Condition", params.get());
}

// Returns a copy of the n-up settings the host saved in this folder, or null when the file cannot
// be read or has no such entry. The copy is needed because last points into settings, which is
// freed on return.
ZvCabPtr RememberedNup(const std::string& folder) {
  std::ifstream in(folder + "/config/Velmar/Preferences/vfplus5.xml");
  std::stringstream text;
  text << in.rdbuf();
  bool damaged = true;
  ZvCabPtr settings(ZvCabReadFromBuffer(text.str().data(), text.str().size(), &damaged));
  SZvCab* last = settings ? ZvCabGetCab(settings.get(), "Last:Nup") : nullptr;
  return ZvCabPtr(last ? ZvCabDup(last) : nullptr);
}

// Seven pages are odd, so the branch imposes them; eight are not, so only the otherwise note is
// played. One stored sequence therefore has to give two different results on two documents.
TEST_F(CompositeEndToEnd, ConditionSequenceImposesOnlyOddDocuments) {
  const std::string folder = TestFolder("condition-sequence");
  MakeNumberedTextPdf(folder + "/scratch.pdf", 4, 612, 792);
  MakeNumberedTextPdf(folder + "/seven.pdf", 7, 612, 792);
  MakeNumberedTextPdf(folder + "/eight.pdf", 8, 612, 792);
  // The n-up of the branch is the one a direct run remembers.
  ScriptRun first =
      RunScript(folder, std::string("open scratch.pdf\n") + kNupAnswers + "menu VELM:FolidorPlus5:nUpPages\nwait\n");
  ASSERT_EQ(first.status, 0) << first.output;
  ZvCabPtr nup = RememberedNup(folder);
  ASSERT_TRUE(nup);
  // With NewDoc off the n-up changes the open document itself, so the saveas that follows Play
  // writes the imposed pages.
  ZvCabPutBool(nup.get(), "NewDoc", false);
  // MarkList with no marks serves as an empty command list of the right category, to be filled
  // with records of other commands.
  SZvCab* branch = MarkList({});
  ZvCabPutCab(branch, "0", CommandListBuildCommandRecord(nullptr, kCmdCatHistoryItem, "Nup", nup.get()));
  SZvCab* list = MarkList({});
  ZvCabPutCab(list, "0", ConditionRecord(branch, MessageList("An even document", "Note")));
  // Played in batch: the note is collected for the dialog instead of shown.
  ZvCabPutAtom(list, "UIMode", ASAtomFromString("Batch"));
  WriteLibrary(folder, list);

  const std::string bin = ZV_BIN_DIR;
  // The sequences dialog is opened once and Play is pressed twice. The second press has to act on
  // eight.pdf, which became the active document in between.
  ScriptRun run = RunScript(folder,
                            "open seven.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Play\nwait\n"
                            "saveas seven-out.pdf\nopen eight.pdf\npress Play\nwait\nsaveas eight-out.pdf\n");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* name : {"seven-out.pdf", "eight-out.pdf"}) ASSERT_TRUE(QpdfCheck(folder + "/" + name)) << name;
  const std::vector<Word> seven = WordsOf(folder + "/seven-out.pdf");
  ASSERT_EQ(seven.size(), 7u);
  // The last word is the number 7. With four cells to a sheet, 1 to 4 fill the first sheet and 5
  // to 7 go to the second.
  EXPECT_EQ(seven.back().page, 2) << "seven pages imposed on two sheets";
  EXPECT_EQ(PageNumbers(folder + "/eight-out.pdf"), "1 2 3 4 5 6 7 8") << "the even document is left alone";
  // Runs inside nested lists are not logged by default: the Condition stands for them.
  EXPECT_EQ(History(folder + "/seven-out.pdf"), std::vector<ASAtom>{ASAtomFromString("Condition")});
}

// The branch shows a note and then an error. The error cancels the Condition, which adds its own
// message naming sub-condition 1, and the cancelled step ends the sequence before the note behind
// it.
TEST_F(CompositeEndToEnd, ABranchEndingInAnErrorStopsTheSequence) {
  const std::string folder = TestFolder("condition-error");
  MakeNumberedTextPdf(folder + "/seven.pdf", 7, 612, 792);
  SZvCab* branch = MessageList("Checked", "Note");
  AppendMessage(branch, "Odd documents are refused", "Error");
  SZvCab* list = MarkList({});
  ZvCabPutCab(list, "0", ConditionRecord(branch, nullptr));
  AppendMessage(list, "After the condition", "Note");
  WriteLibrary(folder, list);
  ScriptRun run = RunScript(folder, "open seven.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Play\nwait\n");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("Odd documents are refused"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(FormatSystemMessage("condition.err.11", {1})), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("After the condition"), std::string::npos) << run.output;
}

// A stored value past what the command's dialog takes, played from the
// library, is refused before anything changes, naming the setting, the value
// and the step of the sequence: a page list naming page 12 of an 8-page
// document (which took a copy of page 4 as its ninth page), and 2147483647
// pages per data-merge record (which overflowed the page count).
TEST_F(CompositeEndToEnd, AStoredValuePastItsRangeIsRefusedNamingItAndTheStep) {
  // set writes the parameters of one command, with one value out of range; said is the line that
  // the refusal must contain for it.
  struct Case {
    const char* name;
    const char* command;
    std::function<void(SZvCab*)> set;
    std::string said;
  } const cases[] = {
      {"page-list", "SplitAndMerge",
       [](SZvCab* p) {
         ZvCabPutAtom(p, "SplitType", ASAtomFromString("PageCount"));
         ZvCabPutAtom(p, "PageCountSplitType", ASAtomFromString("List"));
         ZvCabPutAtom(p, "MergeType", ASAtomFromString("RejoinInOrder"));
         ZvCabPutInt(p, "PageListMaxPage", 8);
         ZvCabPutStringCopy(p, "PageList:0", "1..8");
         // The first list is valid for eight pages, so the refusal has to single out PageList:1
         // and not blame the page lists in general.
         ZvCabPutStringCopy(p, "PageList:1", "12");
       },
       "- \"PageList:1\" holds 12. It names page 12, but the document has 8 pages."},
      {"pages-per-record", "VariableData",
       [](SZvCab* p) {
         ZvCabPutAtom(p, "MasterMode", ASAtomFromString("Existing"));
         // The largest signed 32-bit number, far above the upper bound of 999999 that the expected
         // text quotes.
         ZvCabPutInt(p, "PagesPerRecord", 2147483647);
         ZvCabPutBool(p, "CheckPageCount", false);
         ZvCabPutStringCopy(p, "File", "data.csv");
       },
       "- \"PagesPerRecord\" holds 2147483647. A whole number from 1 to 999999."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps the library and any out.pdf of one case out of the sight of the
    // other.
    const std::string folder = TestFolder(std::string("stored-past-range-") + c.name);
    MakeNumberedTextPdf(folder + "/eight.pdf", 8, 612, 792);
    ZvCabPtr params(ZvCabNewInner());
    ZvCabPutBool(params.get(), "NewDoc", false);
    c.set(params.get());
    // The record as a history or a sequence stores it (the data merge is not
    // registered in this program: its record is written by hand).
    SZvCab* record = ZvCabNewInner();
    CmdItemSetCategory(record, kCmdCatHistoryItem);
    ZvCabPutAtom(record, "Command", ASAtomFromString(c.command));
    // release hands the parameters over to the record; without it ZvCabPtr would free them a
    // second time.
    ZvCabPutCab(record, "Params", params.release());
    SZvCab* list = MarkList({});
    ZvCabPutCab(list, "0", record);
    WriteLibrary(folder, list);
    ScriptRun run = RunScript(folder,
                              "open eight.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Play\nwait\n"
                              "saveas out.pdf\n");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    // The record is stored under key 0, while the message counts steps from 1.
    EXPECT_NE(run.output.find("which came from step 1 of the sequence \"Branch\""), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.pdf")) << "the script stops at the refusal";
    EXPECT_EQ(PageNumbers(folder + "/eight.pdf"), "1 2 3 4 5 6 7 8");
  }
}

}  // namespace
