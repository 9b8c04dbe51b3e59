// The sequences library end to end: pdfhost headless runs N-up from its menu
// item, remembers it and the document's history, builds a sequence in the
// sequences dialog through the editor and plays it on a second document. The
// library file passes xmllint, the played result passes qpdf's check and
// shows each page number where a direct run puts it, and the first change of
// the run writes one dated backup.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "commands/CmdListDoc.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"

namespace {

struct ScriptRun {
  int status = -1;
  std::string output, folder;
};

// Runs pdfhost headless in the folder, on fresh settings, with the script.
ScriptRun RunScript(const std::string& folder, const std::string& script) {
  ScriptRun run;
  run.folder = folder;
  std::ofstream(folder + "/script.txt") << script;
  run.status = RunCommand("cd '" + folder + "' && XDG_CONFIG_HOME='" + folder + "/config' XDG_DATA_HOME='" + folder +
                              "/data' '" ZV_BIN_DIR "/pdfhost' --headless --plugins '" ZV_BIN_DIR
                              "/plug_ins' --script script.txt 2>&1",
                          &run.output);
  return run;
}

std::string LibraryPath(const ScriptRun& run) { return run.folder + "/config/Velmar/Preferences/vfplusmemory5.xml"; }

ZvCabPtr ReadLibrary(const ScriptRun& run) {
  std::ifstream in(LibraryPath(run));
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  bool damaged = true;
  ZvCabPtr root(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
  SZvCab* memory = root ? ZvCabGetCab(root.get(), "Memory") : nullptr;
  return ZvCabPtr(memory ? ZvCabDup(memory) : nullptr);
}

// The automatic backups written in the run.
std::vector<std::string> Backups(const ScriptRun& run) {
  std::vector<std::string> files;
  const std::filesystem::path folder = run.folder + "/data/Velmar/Backup/vfplusmemory5";
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

// The first sequence of a category whose name is the name, or null (lent).
SZvCab* Sequence(SZvCab* library, const char* category, const char* name) {
  SZvCab* items = ZvCabGetCab(library, (std::string(category) + ":Item").c_str());
  for (ASInt32 i = 0; items; ++i) {
    SZvCab* entry = ZvCabGetCabNumKey(items, i);
    if (entry == nullptr) break;
    const char* own = ZvCabGetString(entry, "Name");
    if (own && std::string(own) == name) return ZvCabGetCab(entry, "Item");
  }
  return nullptr;
}

constexpr char kNupAnswers[] = "answer Next UseScale=1\nanswer Next\nanswer Finish Page=\"US Letter\"\n";

TEST(SequencesEndToEnd, RememberTheLastCommandAndTheHistory) {
  const std::string folder = TestFolder("seq-remember");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 612, 792);
  ScriptRun run = RunScript(folder, std::string("open in.pdf\n") + kNupAnswers +
                                        "menu VELM:FolidorPlus5:nUpPages\nwait\n"
                                        "menu VELM:FolidorPlus5:Remember\nshot " ZV_BIN_DIR
                                        "/sequences-remember.png\nanswer OK Mode=1 Name=TwoUp\nwait\n"
                                        "answer OK Mode=2 Name=History\nmenu VELM:FolidorPlus5:Remember\nwait\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(RunCommand("xmllint --noout '" + LibraryPath(run) + "'"), 0);
  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  // The remembered command: the system category of N-up.
  SZvCab* nup = ZvCabGetCab(library.get(), "Nup");
  ASSERT_NE(nup, nullptr);
  EXPECT_TRUE(ZvCabGetBool(nup, "System", false));
  SZvCab* item = Sequence(library.get(), "Nup", "TwoUp");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(CmdItemCategoryOf(item), kCmdCatOneCommand);
  EXPECT_TRUE(ZvCabGetBool(item, "Params:UseScale", false)) << "the command's last parameters";
  // The history (of the front document, the n-up result) as a sequence of
  // the default category.
  SZvCab* history = Sequence(library.get(), "0", "History");
  ASSERT_NE(history, nullptr);
  EXPECT_STREQ(ZvCabGetString(library.get(), "0:Name"), "My sequences");
  EXPECT_EQ(CmdItemCategoryOf(history), kCmdCatHistoryList);
  EXPECT_EQ(ZvCabGetAtom(ZvCabGetCabNumKey(history, 0), "Command", ASAtomNull), ASAtomFromString("Nup"));

  // Two changes of the library on one day of a run: one backup.
  const std::vector<std::string> backups = Backups(run);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(RunCommand("xmllint --noout '" + backups[0] + "'"), 0);
  const std::string name = std::filesystem::path(backups[0]).filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d\d-\d\d-\d{6}\.xml)"))) << name;
  const std::string year = std::filesystem::path(backups[0]).parent_path().filename().string();
  EXPECT_TRUE(std::regex_match(year, std::regex(R"(\d{4})"))) << year;
  bool damaged = true;
  std::ifstream in(backups[0]);
  std::stringstream text;
  text << in.rdbuf();
  ZvCabPtr backup(ZvCabReadFromBuffer(text.str().data(), text.str().size(), &damaged));
  ASSERT_TRUE(backup);
  EXPECT_EQ(CmdItemCategoryOf(backup.get()), kCmdCatVFBackup);
  EXPECT_TRUE(ZvCabKnown(backup.get(), "Sequences:Memory"));
  EXPECT_TRUE(ZvCabKnown(backup.get(), "Main"));
  EXPECT_NE(ZvCabGetString(backup.get(), "Info:Reason"), nullptr);
}

// The page numbers of the document's pages in page order (pdftotext).
std::vector<std::string> PageOrder(const std::string& path) {
  std::vector<std::string> order;
  for (const Word& w : WordsOf(path)) {
    if (static_cast<std::size_t>(w.page) > order.size()) order.resize(w.page);
    order[w.page - 1] += w.text;
  }
  return order;
}

TEST(SequencesEndToEnd, RememberedSingleCommandPlaysOnAnotherDocument) {
  const std::string folder = TestFolder("seq-remember-play");
  MakeNumberedTextPdf(folder + "/forty.pdf", 40, 300, 400);
  MakeNumberedTextPdf(folder + "/sixty.pdf", 60, 300, 400);
  MakeNumberedTextPdf(folder + "/direct.pdf", 60, 300, 400);
  const std::string shuffle =
      "answer OK NewDoc=0 GroupSize=2 Order=\"2 1\"\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\nwait\n";
  ScriptRun run = RunScript(folder, "open direct.pdf\n" + shuffle +
                                        "saveas direct-out.pdf\nclose\n"
                                        "open forty.pdf\n" +
                                        shuffle +
                                        // Play left on its sequences the time before.
                                        "menu VELM:FolidorPlus5:Playback\npress Close Mode=2\n"
                                        "answer OK Mode=1 Name=\"swap pairs\"\nmenu VELM:FolidorPlus5:Remember\nwait\n"
                                        "open sixty.pdf\nmenu VELM:FolidorPlus5:Playback\nwindows\n"
                                        // The remembered command shows its dialog (Full): its recorded values are
                                        // taken. Return plays the chosen item: Play is the window's default button.
                                        "answer OK\n"
                                        "answer @VFPlayDialog <Return>\nwait\n"
                                        "saveas played.pdf\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find(GetSystemMessage("cmd.list.3.a.5")), std::string::npos) << run.output;
  // The play window opens on the command and item just remembered, ready to
  // play (Play was pressed as it opened).
  for (const char* shown : {"radio Mode \"Remembered commands\" on", "list Command \"Shuffle pages for imposing\"",
                            "list Name \"swap pairs\""})
    EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
  const std::regex waiting("button \\S+ \"(Play|Delete)\" disabled\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), waiting), std::sregex_iterator()),
            0)
      << run.output;
  const std::string played = folder + "/played.pdf";
  ASSERT_TRUE(QpdfCheck(played));
  const std::vector<std::string> order = PageOrder(played);
  ASSERT_EQ(order.size(), 60u);
  EXPECT_EQ(order, PageOrder(folder + "/direct-out.pdf"));
  EXPECT_EQ(order[0], "2");
  EXPECT_EQ(order[1], "1");
  EXPECT_EQ(order[59], "59");
  // The played record sits in the new document's history.
  DocPtr doc = OpenPdf(played);
  ASSERT_TRUE(doc);
  ZvCabPtr history(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  ASSERT_TRUE(history);
  SZvCab* record = ZvCabGetCabNumKey(history.get(), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ZvCabGetAtom(record, "Command", ASAtomNull), ASAtomFromString("Shuffle"));
  EXPECT_EQ(ZvCabGetInt(record, "Params:GroupSize", 0), 2);
  EXPECT_EQ(ZvCabGetCabNumKey(history.get(), 1), nullptr);
  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  SZvCab* remembered = Sequence(library.get(), "Shuffle", "swap pairs");
  ASSERT_NE(remembered, nullptr);
  EXPECT_EQ(ZvCabGetInt(remembered, "Stats:Count", 0), 1);
}

// The window lines ("window ... class=CLASS ...") of a `windows` step's output,
// each with the element lines below it.
std::vector<std::string> WindowBlocks(const std::string& output) {
  std::vector<std::string> blocks;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("window \"", 0) == 0) blocks.push_back(line + "\n");
    else if (!blocks.empty() && line.rfind("  ", 0) == 0) blocks.back() += line + "\n";
  }
  return blocks;
}

TEST(SequencesEndToEnd, TheSequencesDialogIsATabbedDialog) {
  const std::string folder = TestFolder("seq-tabs");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 612, 792);
  const std::string shot = std::string(ZV_BIN_DIR) + "/sequences-tabs.png";
  std::filesystem::remove(shot);
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:ControlPanel\n"
                            "press @VFControlPanelModelessClass Sequences\nwindows\n"
                            "shot " +
                                shot +
                                " VFSequencesDialog\n"
                                "press @VFSequencesDialog \"Control panel\"\nwindows\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
  // First the sequences dialog alone (the control panel closed); then, from
  // its tab strip's control panel tab (a press that fails without the tab),
  // the control panel again with the sequences dialog closed.
  std::vector<std::string> panels;
  for (const std::string& block : WindowBlocks(run.output)) {
    if (block.find("class=VFSequencesDialog") != std::string::npos) panels.push_back("S");
    if (block.find("class=VFControlPanelModelessClass") != std::string::npos) panels.push_back("C");
  }
  EXPECT_EQ(panels, (std::vector<std::string>{"S", "C"})) << run.output;
}

TEST(SequencesEndToEnd, TheInfoDialogsCommandsPageShowsTheFrontHistory) {
  const std::string folder = TestFolder("seq-info-commands");
  MakeNumberedTextPdf(folder + "/in.pdf", 8, 300, 400);
  const std::string shot = std::string(ZV_BIN_DIR) + "/info-commands.png";
  std::filesystem::remove(shot);
  ScriptRun run = RunScript(folder,
                            "open in.pdf\n"
                            "answer OK NewDoc=0 GroupSize=2 Order=\"2 1\"\n"
                            "menu VELM:FolidorPlus5:ShufflePagesForImposing\nwait\n"
                            "menu VELM:FolidorPlus5:InfoAndModify\nshot " ZV_BIN_DIR
                            "/info-layout.png VFImpositionInfoDialog\n"
                            "press @VFImpositionInfoDialog - Mode=Commands 100=#0\nwindows\n"
                            "shot " +
                                shot +
                                " VFImpositionInfoDialog\n"
                                // The detailed outline has a settings row under each command.
                                "press @VFImpositionInfoDialog - 100=Settings\nwindows\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
  bool listed = false, detailed = false;
  for (const std::string& block : WindowBlocks(run.output))
    if (block.find("class=VFImpositionInfoDialog") != std::string::npos) {
      listed = listed || block.find("outline 100 \"Shuffle pages for imposing\"") != std::string::npos;
      detailed = detailed || block.find("outline 100 \"" + std::string(GetSystemMessage("cmd.list.5.a.4")) + "\"") !=
                                 std::string::npos;
    }
  EXPECT_TRUE(listed) << run.output;
  EXPECT_TRUE(detailed) << run.output;
}

// A Play is one command for the host from its start to its end, its
// command's dialog included: a save that comes while that dialog is open
// (the script's next step runs inside it) waits for the Play, as the host's
// own Save does; with no answer left for the dialog the run fails naming
// it, and the file stays as it was.
TEST(SequencesEndToEnd, NoSaveWhilePlayHasItsCommandsDialogOpen) {
  const std::string folder = TestFolder("seq-play-busy-save");
  MakeNumberedTextPdf(folder + "/forty.pdf", 40, 300, 400);
  MakeNumberedTextPdf(folder + "/sixty.pdf", 60, 300, 400);
  const std::string shuffle =
      "answer OK NewDoc=0 GroupSize=2 Order=\"2 1\"\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\nwait\n";
  ScriptRun run = RunScript(folder, "open forty.pdf\n" + shuffle +
                                        "menu VELM:FolidorPlus5:Playback\npress Close Mode=2\n"
                                        "answer OK Mode=1 Name=\"swap pairs\"\nmenu VELM:FolidorPlus5:Remember\nwait\n"
                                        "open sixty.pdf\nmenu VELM:FolidorPlus5:Playback\n"
                                        // The remembered command shows its dialog (Full); no answer is queued.
                                        "press Play\n"
                                        "save\n");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("was left unanswered"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("a command is still changing it"), std::string::npos) << run.output;
  EXPECT_EQ(PageOrder(folder + "/sixty.pdf")[0], "1");
}

TEST(SequencesEndToEnd, SequenceBuiltInTheEditorPlaysOnASecondDocument) {
  const std::string folder = TestFolder("seq-play");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 612, 792);
  MakeNumberedTextPdf(folder + "/second.pdf", 4, 612, 792);
  MakeNumberedTextPdf(folder + "/direct.pdf", 4, 612, 792);
  ScriptRun run = RunScript(folder, std::string("open direct.pdf\n") + kNupAnswers +
                                        "menu VELM:FolidorPlus5:nUpPages\nwait\nsaveas direct-out.pdf\n"
                                        "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                                        "press Create...\nshot " ZV_BIN_DIR
                                        "/sequences-editor.png\n"
                                        "answer \"Add >\" 99=\"N-up pages\"\n" +
                                        kNupAnswers +
                                        "answer Next\nshot " ZV_BIN_DIR
                                        "/sequences-details.png\n"
                                        "answer Finish .Name=Fold UIMode=Batch\n"
                                        "open second.pdf\npress Play\nwait\nsaveas played.pdf\nshot " ZV_BIN_DIR
                                        "/sequences-played.png Sequences\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string played = folder + "/played.pdf";
  ASSERT_TRUE(QpdfCheck(played));
  const std::vector<Word> direct = WordsOf(folder + "/direct-out.pdf");
  const std::vector<Word> words = WordsOf(played);
  ASSERT_EQ(words.size(), 4u);
  ASSERT_EQ(direct.size(), 4u);
  for (const Word& w : words) {
    bool same = false;
    for (const Word& d : direct)
      same = same || (d.text == w.text && d.page == w.page && std::fabs(d.x - w.x) < 1 && std::fabs(d.y - w.y) < 1);
    EXPECT_TRUE(same) << "page " << w.text << " at " << w.x << "," << w.y;
  }
  // The play is logged in the document's history like a direct run.
  DocPtr doc = OpenPdf(played);
  ASSERT_TRUE(doc);
  ZvCabPtr history(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
  ASSERT_TRUE(history);
  EXPECT_EQ(ZvCabGetAtom(ZvCabGetCabNumKey(history.get(), 0), "Command", ASAtomNull), ASAtomFromString("Nup"));

  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  SZvCab* sequence = Sequence(library.get(), "0", "Fold");
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(ZvCabGetAtom(sequence, "UIMode", ASAtomNull), ASAtomFromString("Batch"));
  EXPECT_EQ(ZvCabGetInt(sequence, "Stats:Count", 0), 1);
  EXPECT_NE(ZvCabGetString(sequence, "Stats:Updated"), nullptr);
  EXPECT_EQ(Backups(run).size(), 1u);
}

TEST(SequencesEndToEnd, DuplicateRenameCopyMoveAndDeleteOnTheManagePage) {
  const std::string folder = TestFolder("seq-actions");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  const std::string bin = ZV_BIN_DIR;
  const std::string manager = "@\"Sequences manager\" ";
  ScriptRun run = RunScript(folder, std::string("open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Create...\n"
                                                "answer \"Add >\" 99=\"N-up pages\"\n") +
                                        kNupAnswers +
                                        "answer Next\nanswer Finish .Name=Fold\n"
                                        // The sequences dialog offers Play, Edit and Manage; the
                                        // other actions are on the manager's manage page.
                                        "windows\npress Manage...\n"
                                        // The copy of Fold is offered as "Fold copy" and renamed.
                                        "answer " +
                                        manager + "Duplicate\nanswer OK\nanswer " + manager + "Rename...\nshot " + bin +
                                        "/sequences-rename.png\nanswer OK S=Folded\n"
                                        // Copied into a category made from the category prompt.
                                        "answer " +
                                        manager + "\"Copy to...\"\nshot " + bin +
                                        "/sequences-category.png\nanswer OK K=\"New category...\"\n"
                                        "shot " +
                                        bin +
                                        "/sequences-newcategory.png\nanswer OK Type=Archive\n"
                                        // Moved over the copy (the question's default replaces it), then Fold deleted.
                                        "answer " +
                                        manager + "Move...\nanswer OK K=Archive\nanswer " + manager +
                                        "Delete\n"
                                        "answer " +
                                        manager +
                                        "Close\n"
                                        "shot " +
                                        bin +
                                        "/sequences-dialog.png Sequences\n"
                                        "menu VELM:FolidorPlus5:Playback\nshot " +
                                        bin + "/sequences-play.png Play\n");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::size_t listed = run.output.find("window \"Sequences\"");
  ASSERT_NE(listed, std::string::npos) << run.output;
  const std::string dialog = run.output.substr(listed, run.output.find("\nwindow ", listed + 1) - listed);
  for (const char* offered : {"Play", "Edit...", "Manage..."})
    EXPECT_NE(dialog.find(offered), std::string::npos) << offered;
  for (const char* moved : {"Rename...", "Duplicate", "Copy to...", "Move...", "Delete category"})
    EXPECT_EQ(dialog.find(moved), std::string::npos) << moved;
  EXPECT_NE(run.output.find("There is already a sequence named \"Folded\". Replace it?"), std::string::npos)
      << run.output;
  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  EXPECT_STREQ(ZvCabGetString(library.get(), "1:Name"), "Archive");
  EXPECT_NE(Sequence(library.get(), "1", "Folded"), nullptr);
  EXPECT_EQ(ZvCabGetCabNumKey(ZvCabGetCab(library.get(), "1:Item"), 1), nullptr) << "one Folded in Archive";
  for (const char* gone : {"Fold", "Folded", "Fold copy"})
    EXPECT_EQ(Sequence(library.get(), "0", gone), nullptr) << gone;
}

// The buttons that act on the chosen sequence (Play, Edit) are disabled while
// the category holds none, and enabled once one is made and chosen; Manage
// and Create never wait for a sequence.
TEST(SequencesEndToEnd, SequenceButtonsWaitForAChosenSequence) {
  const std::string folder = TestFolder("seq-enabling");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  const std::string shot = std::string(ZV_BIN_DIR) + "/sequences-empty.png";
  ScriptRun run =
      RunScript(folder, std::string("open in.pdf\nmenu VELM:FolidorPlus5:Sequences\nwindows\nshot ") + shot +
                            " VFSequencesDialog\npress Create...\nanswer \"Add >\" 99=\"N-up pages\"\n" + kNupAnswers +
                            "answer Next\nanswer Finish .Name=Fold\nwindows\n");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> dialogs;
  for (const std::string& block : WindowBlocks(run.output))
    if (block.find("class=VFSequencesDialog") != std::string::npos) dialogs.push_back(block);
  ASSERT_EQ(dialogs.size(), 2u) << run.output;
  auto state = [](const std::string& block, const std::string& text) {
    const std::regex line("  button \\S+ \"" + text + "\"( disabled)?( tip=\"[^\"]*\")?\n");
    std::smatch match;
    if (!std::regex_search(block, match, line)) return std::string("missing");
    return std::string(match[1].matched ? "disabled" : "enabled");
  };
  for (const char* text : {"Play", "Edit\\.\\.\\."}) {
    EXPECT_EQ(state(dialogs[0], text), "disabled") << text << "\n" << dialogs[0];
    EXPECT_EQ(state(dialogs[1], text), "enabled") << text << "\n" << dialogs[1];
  }
  for (const char* text : {"Manage\\.\\.\\.", "Create\\.\\.\\."}) EXPECT_EQ(state(dialogs[0], text), "enabled") << text;
}

TEST(SequencesEndToEnd, BatchSequenceCollectsItsMessages) {
  const std::string folder = TestFolder("seq-batch");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  const std::string shot = std::string(ZV_BIN_DIR) + "/sequences-messages.png";
  std::filesystem::remove(shot);
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Create...\n"
                            "answer \"Add >\" 99=Message\nanswer OK Message=\"Sheets are ready\" Type=Note\n"
                            "answer Next\nanswer Finish .Name=Tell UIMode=Batch\npress Play\n"
                            "shot " +
                                shot + " Sequences\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // Collected for the dialog's list, not shown as a note.
  EXPECT_EQ(run.output.find("Sheets are ready"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(shot));
  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  SZvCab* sequence = Sequence(library.get(), "0", "Tell");
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(ZvCabGetInt(sequence, "Stats:Count", 0), 1);
}

// A note in a sequence that shows no dialogs is shown and the run goes on:
// a note is no failure of the script.
TEST(SequencesEndToEnd, ANoteOfASequenceWithoutDialogsIsNoFailure) {
  const std::string folder = TestFolder("seq-note");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Create...\n"
                            "answer \"Add >\" 99=Message\nanswer OK Message=\"Sheets are ready\" Type=Note\n"
                            "answer Next\nanswer Finish .Name=Tell UIMode=None\npress Play\nwait\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Sheets are ready"), std::string::npos) << run.output;
  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  SZvCab* sequence = Sequence(library.get(), "0", "Tell");
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(ZvCabGetInt(sequence, "Stats:Count", 0), 1);
}

TEST(SequencesEndToEnd, RememberIsOfferedOnceACommandSucceeded) {
  const std::string folder = TestFolder("seq-menus");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  ScriptRun run = RunScript(folder, "open in.pdf\ndump\nmenu VELM:FolidorPlus5:Remember\n");
  EXPECT_NE(run.status, 0) << "disabled before any command";
  for (const char* item : {"VELM:FolidorPlus5:Sequences", "VELM:FolidorPlus5:Remember", "VELM:FolidorPlus5:Playback"})
    EXPECT_NE(run.output.find(item), std::string::npos) << item << "\n" << run.output;
}

// ---- Import and export

// A one-command record of the Message command.
SZvCab* NoteRecord(const char* text) {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatOneCommand);
  ZvCabPutAtom(record, "Command", ASAtomFromString("Message"));
  ZvCabPutStringCopy(record, "Params:Message", text);
  ZvCabPutAtom(record, "Params:Type", ASAtomFromString("Note"));
  return record;
}

SZvCab* NoteList(const char* text) {
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  ZvCabPutCab(list, "0", NoteRecord(text));
  ZvCabPutStringCopy(list, "Stats:Created", "D:20260101120000");
  return list;
}

// Writes a library of two categories ("My sequences": Alpha, Beta; "Work":
// Gamma, Delta, or the names given for those two) as the settings of a run in
// the folder; answers it.
ZvCabPtr WriteFixtureLibrary(const std::string& folder, const char* work = "Work", const char* delta = "Delta") {
  ZvCabPtr library(ZvCabNewInner());
  CmdItemSetCategory(library.get(), kCmdCatVFCatCollection);
  const char* names[2][3] = {{"My sequences", "Alpha", "Beta"}, {work, "Gamma", delta}};
  for (int c = 0; c < 2; ++c) {
    SZvCab* category = ZvCabNewInner();
    ZvCabPutStringCopy(category, "Name", names[c][0]);
    CmdItemSetCategory(category, kCmdCatVFCmdCollection);
    SZvCab* items = ZvCabNewInner();
    for (int i = 0; i < 2; ++i) {
      SZvCab* entry = ZvCabNewInner();
      ZvCabPutStringCopy(entry, "Name", names[c][i + 1]);
      ZvCabPutCab(entry, "Item", NoteList(names[c][i + 1]));
      ZvCabPutCab(items, std::to_string(i).c_str(), entry);
    }
    ZvCabPutCab(category, "Item", items);
    ZvCabPutCab(library.get(), std::to_string(c).c_str(), category);
  }
  ZvCabPtr root(ZvCabNewInner());
  ZvCabPutCab(root.get(), "Memory", ZvCabDup(library.get()));
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplusmemory5.xml") << ZvCabToXMLString(root.get());
  return library;
}

ZvCabPtr ReadXMLFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  bool damaged = true;
  ZvCabPtr cab(ZvCabReadFromBuffer(text.str().data(), text.str().size(), &damaged));
  EXPECT_FALSE(damaged) << path;
  return cab;
}

std::string Digest(SZvCab* cab) {
  char text[33];
  ZvCabGetHexDigest(cab, text);
  return text;
}

// Two categories named "Daily" (the list shows the second as "Daily 2"),
// each with a sequence "Morning" whose note says which it is. The second's
// sequence is given a button of the custom control panel from the sequences
// dialog ("Add to the control panel"); the button plays the second's
// sequence, not the first's of the same name, and stores the category's key.
TEST(SequencesEndToEnd, TheButtonOfTheSecondOfTwoSameNamedCategoriesPlaysItsOwnSequence) {
  const std::string folder = TestFolder("seq-same-named-categories");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  ZvCabPtr library(ZvCabNewInner());
  CmdItemSetCategory(library.get(), kCmdCatVFCatCollection);
  for (const char* which : {"first", "second"}) {
    SZvCab* category = ZvCabNewInner();
    ZvCabPutStringCopy(category, "Name", "Daily");
    CmdItemSetCategory(category, kCmdCatVFCmdCollection);
    SZvCab* entry = ZvCabNewInner();
    ZvCabPutStringCopy(entry, "Name", "Morning");
    SZvCab* list = NoteList((std::string(which) + " daily morning").c_str());
    ZvCabPutAtom(list, "UIMode", ASAtomFromString("None"));
    ZvCabPutCab(entry, "Item", list);
    ZvCabPutCab(category, "Item:0", entry);
    ZvCabPutCab(library.get(), std::string(which) == "first" ? "0" : "1", category);
  }
  ZvCabPtr root(ZvCabNewInner());
  ZvCabPutCab(root.get(), "Memory", library.release());
  std::filesystem::create_directories(folder + "/config/Velmar/Preferences");
  std::ofstream(folder + "/config/Velmar/Preferences/vfplusmemory5.xml") << ZvCabToXMLString(root.get());
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                            "press @VFSequencesDialog - Type=\"Daily 2\"\npress @VFSequencesDialog - .Name=Morning\n"
                            // The editor as it was, and the details with the button asked for.
                            "answer Next\nanswer Finish AddToControlPanel=1\npress Edit...\nwait\n"
                            "press @VFSequencesDialog \"Control panel\"\npress @VFControlPanelModelessClass Morning\n"
                            "wait\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("second daily morning"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("first daily morning"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("is not in the library any more"), std::string::npos) << run.output;
  ZvCabPtr panels = ReadXMLFile(folder + "/config/Velmar/Preferences/vfpanels5.xml");
  ASSERT_TRUE(panels);
  EXPECT_NE(ZvCabToXMLString(panels.get()).find("CS\tMorning\tDaily\tMorning\t1\n"), std::string::npos)
      << ZvCabToXMLString(panels.get());
}

// The export choice of one sequence names it and its category: with long
// names its title wraps within the dialog (it was cut at the window's edge).
TEST(SequencesEndToEnd, TheExportChoiceOfALongNamedSequenceFitsTheDialog) {
  const std::string folder = TestFolder("seq-export-long-names");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  WriteFixtureLibrary(folder, "Customer jobs of the spring season", "Saddle-stitched brochure with crop marks");
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                            "press \"Import and Export...\" \"Type=Customer jobs of the spring season\" "
                            "\".Name=Saddle-stitched brochure with crop marks\"\n"
                            "answer - Import=0\nshot export-long.png\nlayout\nanswer Cancel\n");
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(SequencesEndToEnd, ExportsAndAnImportIntoAnEmptyLibraryGivesTheSameLibrary) {
  const std::string folder = TestFolder("seq-export");
  MakeNumberedTextPdf(folder + "/in.pdf", 2, 612, 792);
  ZvCabPtr fixture = WriteFixtureLibrary(folder);
  const std::string bin = ZV_BIN_DIR;
  ScriptRun run =
      RunScript(folder,
                "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                "press \"Import and Export...\"\nshot " +
                    bin +
                    "/sequences-impexp.png\n"
                    "answer OK Import=0 ExportType=E1\nanswer Save file=library.xml\nwait\n"
                    "press \"Import and Export...\" Type=Work\nanswer OK Import=0 ExportType=E2\n"
                    "answer Save file=category.xml\nwait\n"
                    "press \"Import and Export...\" Type=Work .Name=Delta\nanswer OK Import=0 ExportType=E3\n"
                    "answer Save file=sequence.xml\nwait\n");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* file : {"library.xml", "category.xml", "sequence.xml"})
    EXPECT_EQ(RunCommand("xmllint --noout '" + folder + "/" + file + "'"), 0) << file;
  ZvCabPtr library = ReadXMLFile(folder + "/library.xml");
  ASSERT_TRUE(library);
  EXPECT_EQ(Digest(library.get()), Digest(fixture.get())) << "the whole library as it is stored";
  ZvCabPtr category = ReadXMLFile(folder + "/category.xml");
  ASSERT_TRUE(category);
  EXPECT_EQ(CmdItemCategoryOf(category.get()), kCmdCatVFCatCollection);
  EXPECT_EQ(CatCollNumItems(category.get()), 2);
  EXPECT_NE(Sequence(category.get(), "0", "Gamma"), nullptr);
  ZvCabPtr sequence = ReadXMLFile(folder + "/sequence.xml");
  ASSERT_TRUE(sequence);
  EXPECT_EQ(Digest(sequence.get()), Digest(Sequence(fixture.get(), "1", "Delta")));

  // The library file into an empty library: every category goes into the
  // category of its name, and the library is the same as the exported one.
  const std::string empty = TestFolder("seq-import-library");
  std::filesystem::copy_file(folder + "/library.xml", empty + "/library.xml");
  MakeNumberedTextPdf(empty + "/in.pdf", 2, 612, 792);
  ScriptRun second =
      RunScript(empty,
                "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E3\nanswer Open file=library.xml\n"
                "shot " +
                    bin + "/sequences-import-category.png\nanswer OK\nanswer OK\nwait\n");
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("Sequences imported: 4."), std::string::npos) << second.output;
  ZvCabPtr imported = ReadLibrary(second);
  ASSERT_TRUE(imported);
  EXPECT_EQ(Digest(imported.get()), Digest(library.get())) << ZvCabToXMLString(imported.get());
  // The import wrote its backup first.
  bool restoreBackup = false;
  for (const std::string& path : Backups(second)) {
    ZvCabPtr backup = ReadXMLFile(path);
    const char* reason = backup ? ZvCabGetString(backup.get(), "Info:Reason") : nullptr;
    restoreBackup = restoreBackup || (reason && std::string(reason) == "Backup before importing sequences");
  }
  EXPECT_TRUE(restoreBackup);
}

// A library file of 70,000 sequences in 70 categories that share their keys
// reads in full, but storing it would make 70,000 numbered keys: the import
// is refused with a message before it asks anything, the library stays as it
// was, and pdfhost ends normally (no abort at its exit).
TEST(SequencesEndToEnd, AnImportOfSeventyThousandSequencesIsRefusedAndTheHostEndsNormally) {
  const std::string folder = TestFolder("seq-import-huge");
  MakeNumberedTextPdf(folder + "/in.pdf", 1, 612, 792);
  {
    std::ofstream out(folder + "/huge.xml");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<RIZOVUREZ xmlns=\"" << kZvCabXMLNamespace
        << "\">\n<ITEMS>\n<A N='Category'>VFCatCollection_V1</A>\n";
    for (int c = 0; c < 70; ++c) {
      out << "<DICT N='" << c << "'><ITEMS><S N='Name'>Big</S><A N='Category'>VFCmdCollection_V1</A>"
          << "<DICT N='Item'><ITEMS>\n";
      for (int k = 0; k < 1000; ++k)
        out << "<DICT N='" << k << "'><ITEMS><S N='Name'>S" << c * 1000 + k
            << "</S><DICT N='Item'><ITEMS><A N='Category'>CommandList_V1</A></ITEMS></DICT></ITEMS></DICT>\n";
      out << "</ITEMS></DICT></ITEMS></DICT>\n";
    }
    out << "</ITEMS>\n</RIZOVUREZ>\n";
  }
  ScriptRun run = RunScript(folder,
                            "open in.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                            "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E3\n"
                            "answer Open file=huge.xml\nwait\n");
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.output;
  EXPECT_NE(run.output.find("The file holds 70000 sequences;"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("terminate"), std::string::npos) << run.output;
  ZvCabPtr library = ReadLibrary(run);
  EXPECT_TRUE(library == nullptr || CatCollNumItems(library.get()) == 0) << "nothing was imported";
}

TEST(SequencesEndToEnd, HistoriesImportAndAnImportedSequenceInTheEditorPlaysLikeItsCommands) {
  const std::string folder = TestFolder("seq-imported");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 612, 792);
  MakeNumberedTextPdf(folder + "/second.pdf", 4, 612, 792);
  // Three commands run directly: reverse, a blank page after page 1, reverse.
  ScriptRun direct = RunScript(folder,
                               "open in.pdf\nanswer 2\nmenu VELM:FolidorPlus5:ReversePages\nwait\n"
                               "answer OK Count=1 Where=AfterNum PageNum=1\n"
                               "menu VELM:FolidorPlus5:InsertBlankPages\nwait\n"
                               "answer 2\nmenu VELM:FolidorPlus5:ReversePages\nwait\nsaveas direct.pdf\n");
  ASSERT_EQ(direct.status, 0) << direct.output;
  std::string xml;
  ASSERT_TRUE(Utf8FileNameGetCommandListAsXML((folder + "/direct.pdf").c_str(), &xml, nullptr));
  std::ofstream(folder + "/three.xml") << xml;

  const std::string bin = ZV_BIN_DIR;
  // The history of the front document and of the PDF file become sequences.
  ScriptRun histories =
      RunScript(folder,
                "open direct.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E1\nanswer Next\n"
                "answer Finish .Name=Front\nwait\n"
                "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E2\nanswer Open file=direct.pdf\n"
                "answer Next\nanswer Finish .Name=FromFile\nwait\n");
  ASSERT_EQ(histories.status, 0) << histories.output;
  ZvCabPtr fromHistories = ReadLibrary(histories);
  ASSERT_TRUE(fromHistories);
  for (const char* name : {"Front", "FromFile"}) {
    SZvCab* list = Sequence(fromHistories.get(), "0", name);
    ASSERT_NE(list, nullptr) << name;
    std::vector<std::string> commands;
    for (ASInt32 i = 0; SZvCab* record = ZvCabGetCabNumKey(list, i); ++i)
      commands.push_back(ASAtomGetString(ZvCabGetAtom(record, "Command", ASAtomNull)));
    EXPECT_EQ(commands, (std::vector<std::string>{"ReversePageOrder", "InsertBlanks", "ReversePageOrder"})) << name;
    EXPECT_FALSE(ZvCabKnown(list, "Instance")) << name;
  }

  ScriptRun run = RunScript(folder,
                            "open second.pdf\nmenu VELM:FolidorPlus5:Sequences\npress Create...\n"
                            "answer Import...\nshot " +
                                bin +
                                "/sequences-editor-import.png\n"
                                "answer OK ImportXMLFile=Browse... ImportEditable=0\nanswer Open file=three.xml\n"
                                "shot " +
                                bin +
                                "/sequences-editor-imported.png\n"
                                "answer Next\nanswer Finish .Name=Three\npress Play\nwait\nsaveas played.pdf\n");
  ASSERT_EQ(run.status, 0) << run.output;
  ZvCabPtr library = ReadLibrary(run);
  ASSERT_TRUE(library);
  SZvCab* sequence = Sequence(library.get(), "0", "Three");
  ASSERT_NE(sequence, nullptr);
  SZvCab* step = ZvCabGetCabNumKey(sequence, 0);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(ZvCabGetCabNumKey(sequence, 1), nullptr) << "one step";
  EXPECT_EQ(ZvCabGetAtom(step, "Command", ASAtomNull), ASAtomFromString("ImportedSequence"));
  EXPECT_EQ(std::string(ZvCabGetString(step, "Params:File")), folder + "/three.xml");
  std::vector<std::string> keys;
  for (ASInt32 i = 0; SZvCab* sub = ZvCabGetCabNumKey(ZvCabGetCab(step, "Params:Subcommands"), i); ++i)
    keys.push_back(ASAtomGetString(ZvCabGetAtom(sub, "Command", ASAtomNull)));
  EXPECT_EQ(keys, (std::vector<std::string>{"ReversePageOrder", "InsertBlanks", "ReversePageOrder"}));

  const std::string played = folder + "/played.pdf";
  ASSERT_TRUE(QpdfCheck(played));
  std::vector<std::pair<int, std::string>> want, got;
  for (const Word& w : WordsOf(folder + "/direct.pdf")) want.emplace_back(w.page, w.text);
  for (const Word& w : WordsOf(played)) got.emplace_back(w.page, w.text);
  EXPECT_EQ(got, want);
  EXPECT_EQ(want, (std::vector<std::pair<int, std::string>>{{1, "1"}, {2, "2"}, {3, "3"}, {5, "4"}}));
}

}  // namespace

// The history inside a document is read over the keys it holds: a history
// whose commands are numbered 1 and 2 imports both (it imported as having
// nothing to play); one numbering a command 7 and another 007 is refused,
// naming 007, and so is one whose keys are digits of another script, named
// (not taken for a history without commands); and a history that was emptied takes the next command on the
// document, which records itself (the emptied one was taken for damaged and
// the step failed).
TEST(SequencesEndToEnd, HistoriesAreReadOverTheKeysTheyHold) {
  const std::string folder = TestFolder("seq-history-keys");
  MakeNumberedTextPdf(folder + "/in.pdf", 4, 612, 792);
  ScriptRun direct = RunScript(folder,
                               "open in.pdf\nanswer 2\nmenu VELM:FolidorPlus5:ReversePages\nwait\n"
                               "answer 2\nmenu VELM:FolidorPlus5:ReversePages\nwait\nsaveas direct.pdf\n");
  ASSERT_EQ(direct.status, 0) << direct.output;
  // The same history under other keys, stored into copies of the document.
  const auto renumbered = [&](const char* name, const char* first, const char* second) {
    DocPtr doc = OpenPdf(folder + "/direct.pdf");
    ZvCabPtr history(PDDocGetCommandListAsZvCab(doc.get(), nullptr));
    ZvCabPtr moved(ZvCabNewInner());
    ZvCabPutAtom(moved.get(), "Category", ZvCabGetAtom(history.get(), "Category", ASAtomNull));
    ZvCabPutCab(moved.get(), first, ZvCabDup(ZvCabGetCab(history.get(), "0")));
    ZvCabPutCab(moved.get(), second, ZvCabDup(ZvCabGetCab(history.get(), "1")));
    PDDocStoreCommandListFromZvCab(doc.get(), moved.get(), "", true);
    SavePdf(doc.get(), folder + "/" + name);
  };
  renumbered("one-two.pdf", "1", "2");
  renumbered("seven.pdf", "7", "007");
  renumbered("arabic.pdf", "\xD9\xA1", "\xD9\xA2");  // Arabic-Indic 1 and 2: no entry numbers at all
  {
    DocPtr doc = OpenPdf(folder + "/direct.pdf");
    PDDocRemoveCommandList(doc.get());
    SavePdf(doc.get(), folder + "/emptied.pdf");
  }

  ScriptRun imported = RunScript(folder,
                                 "open one-two.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                                 "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E1\nanswer Next\n"
                                 "answer Finish .Name=OneTwo\nwait\n");
  ASSERT_EQ(imported.status, 0) << imported.output;
  ZvCabPtr library = ReadLibrary(imported);
  ASSERT_TRUE(library);
  SZvCab* list = Sequence(library.get(), "0", "OneTwo");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ZvCabArrayCount(list), 2) << "both commands";

  ScriptRun seven = RunScript(folder,
                              "open seven.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                              "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E1\n");
  EXPECT_EQ(seven.status, 1) << seven.output;
  EXPECT_NE(seven.output.find("N=\"007\""), std::string::npos) << seven.output;

  // A history whose records all stand under keys that are no entry numbers
  // is named as damaged, not taken for one without commands.
  ScriptRun arabic = RunScript(folder,
                               "open arabic.pdf\nmenu VELM:FolidorPlus5:Sequences\n"
                               "press \"Import and Export...\"\nanswer OK Import=1 ImportType=E1\n");
  EXPECT_EQ(arabic.status, 1) << arabic.output;
  EXPECT_NE(arabic.output.find("damaged at the key \"\xD9\xA1\""), std::string::npos) << arabic.output;

  ScriptRun emptied = RunScript(folder,
                                "open emptied.pdf\nanswer 2\nmenu VELM:FolidorPlus5:ReversePages\nwait\n"
                                "saveas after.pdf\n");
  ASSERT_EQ(emptied.status, 0) << emptied.output;
  DocPtr after = OpenPdf(folder + "/after.pdf");
  ZvCabPtr history(PDDocGetCommandListAsZvCab(after.get(), nullptr));
  ASSERT_TRUE(history);
  EXPECT_EQ(ZvCabArrayCount(history.get()), 1) << "the command recorded itself";
}
