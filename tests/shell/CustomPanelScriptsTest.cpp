// Custom panels in pdfhost, headless: the panels submenu, panel windows and
// their buttons, right-click edits, the new-panel dialog and the custom
// control panel. Each test writes the settings of its run (a sequences
// library and saved panels) into its folder first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CustomPanelTestSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "commands/CmdTypes.h"
#include "commands/CmdListDoc.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/xml/ZvCabXML.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Preferences(const std::string& dir) { return dir + "/config/Velmar/Preferences"; }

// A sequence of one command, CreateSample, played without dialogs.
SZvCab* SampleList() {
  SZvCab* record = ZvCabNewInner();
  CmdItemSetCategory(record, kCmdCatOneCommand);
  ZvCabPutAtom(record, "Command", ASAtomFromString("CreateSample"));
  ZvCabPutCab(record, "Params", ZvCabNewInner());
  SZvCab* list = ZvCabNewInner();
  CmdItemSetCategory(list, kCmdCatCommandList);
  ZvCabPutCab(list, "0", record);
  ZvCabPutAtom(list, "UIMode", ASAtomFromString("None"));
  return list;
}

// A library with the category "Work" holding the sequence "Gamma", which
// makes a sample document.
void WriteLibrary(const std::string& dir) {
  ZvCabPtr library(ZvCabNewInner());
  CmdItemSetCategory(library.get(), kCmdCatVFCatCollection);
  SZvCab* category = ZvCabNewInner();
  ZvCabPutStringCopy(category, "Name", "Work");
  CmdItemSetCategory(category, kCmdCatVFCmdCollection);
  SZvCab* entry = ZvCabNewInner();
  ZvCabPutStringCopy(entry, "Name", "Gamma");
  ZvCabPutCab(entry, "Item", SampleList());
  ZvCabPutCab(category, "Item:0", entry);
  ZvCabPutCab(library.get(), "0", category);
  ZvCabPtr root(ZvCabNewInner());
  ZvCabPutCab(root.get(), "Memory", library.release());
  std::filesystem::create_directories(Preferences(dir));
  std::ofstream(Preferences(dir) + "/vfplusmemory5.xml") << ZvCabToXMLString(root.get());
}

// Saved panels as (name, lines with "|" for TAB).
void WritePanels(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& panels) {
  ZvCabPtr root(ZvCabNewInner());
  for (std::size_t i = 0; i < panels.size(); ++i) {
    SZvCab* member = ZvCabNewInner();
    ZvCabPutStringCopy(member, "Name", panels[i].first.c_str());
    ZvCabPutStringCopy(member, "Lines", Tabs(panels[i].second).c_str());
    ZvCabPutCab(root.get(), ("Panels:Panels:" + std::to_string(i)).c_str(), member);
  }
  std::filesystem::create_directories(Preferences(dir));
  std::ofstream(Preferences(dir) + "/vfpanels5.xml") << ZvCabToXMLString(root.get());
}

// The saved element lines of a panel after a run ("|" for TAB; the window's
// position, written when it closed, left out), or "(none)".
std::string SavedLines(const std::string& dir, const std::string& name) {
  std::ifstream in(Preferences(dir) + "/vfpanels5.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  bool damaged = true;
  ZvCabPtr root(ZvCabReadFromBuffer(xml.data(), xml.size(), &damaged));
  SZvCab* coll = root ? ZvCabGetCab(root.get(), "Panels:Panels") : nullptr;
  for (ASInt32 i = 0; coll; ++i) {
    SZvCab* member = ZvCabGetCab(coll, std::to_string(i).c_str());
    if (!member) break;
    const char* own = ZvCabGetString(member, "Name");
    const char* lines = ZvCabGetString(member, "Lines");
    if (own && name == own && lines) {
      std::string result;
      std::istringstream in(lines);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("XPOS\t", 0) != 0) result += line + "\n";
      for (char& c : result)
        if (c == '\t') c = '|';
      return result;
    }
  }
  return "(none)";
}

TEST(CustomPanelScripts, SubmenuOpensASavedPanelWhoseButtonsRunCommandsAndPlaySequences) {
  const std::string dir = ShellTestFolder("panel-run");
  WriteLibrary(dir);
  WritePanels(dir, {{"Tools", "G|Run||\nCB|Sample|CreateSample|\nCS|Gamma|Work|Gamma\nCS|Gone|Old:work|Lost\n"},
                    {" %) Custom [% ", "TB|Undo|Undo|\n"},
                    {"Alpha", "TB|About|About|\n"}});
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "open in.pdf\n"
                                        "dump\n"
                                        "menu VELM:FolidorPlus5:OpenPanel2\n"
                                        "windows\n"
                                        "shot panel-borderless.png Tools\n"
                                        "answer @Tools Gamma\n"
                                        "saveas played.pdf\n"
                                        "answer @Tools Gone\n"
                                        "answer @Tools Sample\n"
                                        "answer OK\n"
                                        "wait\n"
                                        "saveas made.pdf\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  // The submenu: reset, new, edit, standard, custom, then the saved panels
  // sorted, numbered by their place (the custom panel's number is skipped).
  for (const char* part :
       {"VELM:FolidorPlus5:PanelsSub", "VELM:FolidorPlus5:ResetControlPanel", "VELM:FolidorPlus5:NewPanel",
        "VELM:FolidorPlus5:EditPanels", "VELM:FolidorPlus5:StandardControlPanel",
        "VELM:FolidorPlus5:CustomControlPanel", "VELM:FolidorPlus5:OpenPanel0", "VELM:FolidorPlus5:OpenPanel2"})
    EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
  EXPECT_FALSE(Has(out, "VELM:FolidorPlus5:OpenPanel1")) << out;
  EXPECT_LT(out.find("VELM:FolidorPlus5:ResetControlPanel"), out.find("VELM:FolidorPlus5:OpenPanel0")) << out;
  EXPECT_TRUE(Has(out, "window \"Tools\"")) << out;
  // The sequence made a sample document, and so did the command button.
  EXPECT_TRUE(Has(FileText(dir + "/played.pdf"), "Velmar Folidor 5.3r")) << out;
  // The missing sequence is asked about (unattended: no) and its button stays.
  EXPECT_TRUE(Has(out, "The sequence \"Lost\" of the category \"Old:work\" is not in the library any more")) << out;
  EXPECT_TRUE(Has(SavedLines(dir, "Tools"), "CS|Gone|Old:work|Lost")) << SavedLines(dir, "Tools");
  EXPECT_TRUE(Has(FileText(dir + "/made.pdf"), "Velmar Folidor 5.3r")) << out;
}

// A panel window's buttons follow the front document while the control
// panel is closed: a document opened after the panel enables Booklet, and the
// disabled Undo says why it is disabled for that document.
TEST(CustomPanelScripts, PanelWindowButtonsFollowTheFrontDocumentAndUndoSaysWhyItIsDisabled) {
  const std::string dir = ShellTestFolder("panel-follows-document");
  WritePanels(dir, {{"Mine", "G|Mine||\nCB|Book|Booklet|\nCB|Undo|Undo|\n"}});
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:OpenPanel0\n"
                                        "windows\n"
                                        "open in.pdf\n"
                                        "idle 70\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  const std::size_t second = out.rfind("window \"Mine\"");
  ASSERT_NE(second, std::string::npos) << out;
  const std::string before = out.substr(0, second), after = out.substr(second);
  EXPECT_TRUE(Has(before, "\"Book\" disabled tip=\"Not available now: This needs an open document.\"")) << out;
  EXPECT_TRUE(Has(before, "\"Nothing to undo\" disabled tip=\"Open a document to undo its last command.\"")) << out;
  EXPECT_TRUE(Has(after, "\"Book\" tip=")) << out;
  EXPECT_TRUE(
      Has(after, "\"Nothing to undo\" disabled tip=\"The front document holds no command that can be undone.\""))
      << out;
}

// A panel's Undo button is laid out for the label its user gave it; the
// command name it shows after a command that can be undone is longer, and
// the button widens for it rather than clipping it at both ends.
TEST(CustomPanelScripts, UndoButtonWidensForTheCommandItUndoes) {
  const std::string dir = ShellTestFolder("panel-undo-label");
  WritePanels(dir, {{"Mine", "G|Mine||\nCB|Undo|Undo|\n"}});
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "open in.pdf\n"
                                        "menu VELM:FolidorPlus5:OpenPanel0\n"
                                        "menu VELM:FolidorPlus5:InsertBlankPages\n"
                                        "answer OK\n"
                                        "wait\n"
                                        "idle 70\n"
                                        "windows\n"
                                        "shot panel.png Mine\n"
                                        "layout\n",
                                        &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"Undo Insert pages\"")) << out;
}

TEST(CustomPanelScripts, NoPanelsSubmenuWhenCustomPanelsAreSwitchedOff) {
  const std::string dir = ShellTestFolder("panel-off");
  WritePanels(dir, {{"Tools", "TB|About|About|\n"}});
  ZvCabPtr root(ZvCabNewInner());
  ZvCabPutBool(root.get(), "Last:General:NoCustomPanels", true);
  std::ofstream(Preferences(dir) + "/vfplus5.xml") << ZvCabToXMLString(root.get());
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, "dump\nmenu VELM:FolidorPlus5:ControlPanel\nwindows\n", &out), 0) << out;
  EXPECT_FALSE(Has(out, "PanelsSub")) << out;
  EXPECT_FALSE(Has(out, "OpenPanel")) << out;
  // Nor the customise row in the control panel.
  EXPECT_TRUE(Has(out, "\"Booklet...\"")) << out;
  EXPECT_FALSE(Has(out, "\"Customise...\"")) << out;
}

TEST(CustomPanelScripts, RightClickEditsAreSavedAndTheWindowRebuilt) {
  const std::string dir = ShellTestFolder("panel-edit");
  WritePanels(dir, {{"Edit me", "TB|Top|About|\nG|Tools||\nCB|Book|Booklet|\nCB|Nup|Nup|\n"}});
  MakeNumberedTextPdf(dir + "/in.pdf", 2, 612, 792);
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "open in.pdf\n"
                                        "menu VELM:FolidorPlus5:OpenPanel0\n"
                                        // Move the top button down: it becomes the group's first member.
                                        "choose 2003\n"
                                        "rightclick \"Edit me\" Top\n"
                                        "idle 40\n"
                                        "windows\n"
                                        "windows\n"
                                        // Relabel it.
                                        "choose 2004\n"
                                        "answer OK S=Upper\n"
                                        "rightclick \"Edit me\" Top\n"
                                        "idle 40\n"
                                        "windows\n"
                                        // A group from the background goes first.
                                        "choose 2012\n"
                                        "answer OK S=First\n"
                                        "rightclick \"Edit me\"\n"
                                        "idle 40\n"
                                        "windows\n"
                                        // A command after the group header goes behind its last member.
                                        "choose 2013\n"
                                        "rightclick \"Edit me\" Tools\n"
                                        "windows\n"
                                        "shot add-command.png \"Add a command button\"\n"
                                        "answer OK .E1=Reverse\n"
                                        "idle 40\n"
                                        "windows\n"
                                        // The select-panel dialog, cancelled: nothing changes.
                                        "choose 2015\n"
                                        "rightclick \"Edit me\" Book\n"
                                        "windows\n"
                                        "shot select-panel.png \"Choose a panel\"\n"
                                        "answer Cancel\n"
                                        // Delete the Nup button (the question answers yes unattended).
                                        "choose 2001\n"
                                        "rightclick \"Edit me\" Nup\n"
                                        "idle 40\n"
                                        "windows\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(SavedLines(dir, "Edit me"),
            "G|First||\nG|Tools||\nCB|Upper|About|\nCB|Book|Booklet|\nCB|Reverse...|Reverse|\n")
      << out;
}

TEST(CustomPanelScripts, RenameRefusesTheSameNameAndDuplicateShowsTheCopy) {
  const std::string dir = ShellTestFolder("panel-rename");
  WritePanels(dir, {{"One", "TB|Top|About|\n"}, {"Two", "TB|Two|About|\n"}});
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:OpenPanel0\n"
                                        "choose 2023\n"
                                        "rightclick One\n"
                                        "answer OK S=One\n"
                                        "windows\n"
                                        "answer OK S=Two\n"
                                        "windows\n"
                                        "answer OK S=Three\n"
                                        "windows\n"
                                        "idle 40\n"
                                        "windows\n"
                                        "windows\n"
                                        "choose 2024\n"
                                        "rightclick Three\n"
                                        "answer OK S=Copy\n"
                                        "idle 40\n"
                                        "windows\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "That is the panel's name already")) << out;
  EXPECT_TRUE(Has(out, "A panel of that name is saved already")) << out;
  EXPECT_EQ(SavedLines(dir, "One"), "(none)");
  EXPECT_TRUE(Has(SavedLines(dir, "Three"), "TB|Top|About|")) << out;
  EXPECT_TRUE(Has(SavedLines(dir, "Copy"), "TB|Top|About|")) << out;
  EXPECT_TRUE(Has(out, "window \"Copy\"")) << out;
}

TEST(CustomPanelScripts, NewPanelDialogRefusesAnEmptyNameAndOpensTheNewPanel) {
  const std::string dir = ShellTestFolder("panel-new");
  std::string out;
  // The empty name is refused beside its field, which fails the script's answer.
  EXPECT_EQ(RunPdfhostScriptIn(dir,
                               "menu VELM:FolidorPlus5:NewPanel\n"
                               "shot new-panel.png\n"
                               "answer OK .E1=\"\" CreateContentsMode=Blank\n",
                               &out),
            1);
  EXPECT_TRUE(Has(out, "refused the field \".E1\"")) << out;
  EXPECT_TRUE(Has(out, "Please give the panel a name.")) << out;
  out.clear();
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:NewPanel\n"
                                        "answer OK .E1=\"My panel\" CreateContentsMode=Blank\n"
                                        "wait\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  // The blank panel shows its notice.
  EXPECT_TRUE(Has(out, "window \"My panel\"")) << out;
  EXPECT_TRUE(Has(out, "This panel has no buttons yet")) << out;
  EXPECT_EQ(SavedLines(dir, "My panel"), "");
}

TEST(CustomPanelScripts, APanelPickedInTheControlPanelBecomesTheCustomPanelAndResetBringsTheStandardBack) {
  const std::string dir = ShellTestFolder("panel-control");
  WritePanels(dir, {{"Mine", "G|Mine||\nCB|About me|About|\n"}});
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:ControlPanel\n"
                                        "windows\n"
                                        "answer @VFControlPanelModelessClass - 146=Mine\n"
                                        "answer OK .E1=1\n"
                                        "idle 30\n"
                                        "windows\n"
                                        "shot control-custom.png VFControlPanelModelessClass\n"
                                        "menu VELM:FolidorPlus5:ResetControlPanel\n"
                                        "shot reset.png\n"
                                        "answer OK\n"
                                        "idle 30\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(SavedLines(dir, " %) Custom [% "), "CB|About me|About|")) << out;
  // Three listings: the standard panel, the custom one, the standard one after the reset.
  const std::size_t custom = out.find("\"About me\"");
  ASSERT_NE(custom, std::string::npos) << out;
  EXPECT_TRUE(Has(out.substr(0, custom), "\"Booklet...\"")) << out;
  EXPECT_TRUE(Has(out.substr(custom), "\"Booklet...\"")) << out;
  EXPECT_TRUE(Has(out.substr(custom), "\"Custom control panel\"")) << out;
}

// Duplicating the custom control panel from the control panel opens the copy; the control panel
// still shows the custom control panel, and its next live edit is saved there, not into the copy.
TEST(CustomPanelScripts, TheControlPanelKeepsEditingTheCustomPanelAfterDuplicatingIt) {
  const std::string dir = ShellTestFolder("panel-control-duplicate");
  WritePanels(dir, {{"Mine", "G|Mine||\nCB|About me|About|\n"}});
  std::string out;
  const int status = RunPdfhostScriptIn(dir,
                                        "menu VELM:FolidorPlus5:ControlPanel\n"
                                        "answer @VFControlPanelModelessClass - 146=Mine\n"
                                        "answer OK .E1=1\n"
                                        "idle 30\n"
                                        "choose 2024\n"
                                        "rightclick VFControlPanelModelessClass\n"
                                        "answer OK S=Copy\n"
                                        "idle 40\n"
                                        "windows\n"
                                        "choose 2012\n"
                                        "rightclick VFControlPanelModelessClass\n"
                                        "answer OK S=Added\n"
                                        "idle 40\n"
                                        "windows\n",
                                        &out);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "window \"Copy\"")) << out;
  EXPECT_TRUE(Has(SavedLines(dir, " %) Custom [% "), "G|Added||")) << out;
  EXPECT_FALSE(Has(SavedLines(dir, "Copy"), "Added")) << SavedLines(dir, "Copy");
  EXPECT_TRUE(Has(SavedLines(dir, "Copy"), "CB|About me|About|")) << SavedLines(dir, "Copy");
}

// From the custom control panel, "Show ... as the control panel" puts the
// chosen panel's buttons into the control panel, which opens again at once:
// headless and in the windowed face, where the script's idle steps run the
// idle procedures on the same clock as the face's own timer (they did
// nothing there, and the panel closed and stayed away).
TEST(CustomPanelScripts, ThePanelShownAsTheControlPanelFromTheCustomOneReplacesIt) {
  for (const bool windowed : {false, true}) {
    SCOPED_TRACE(windowed ? "windowed" : "headless");
    const std::string dir = ShellTestFolder(windowed ? "panel-control-switch-window" : "panel-control-switch");
    WritePanels(dir, {{"Mine", "G|Mine||\nCB|About me|About|\n"}, {"Other", "G|Other||\nCB|Other about|About|\n"}});
    std::string out;
    const int status = RunPdfhostScriptIn(dir,
                                          "menu VELM:FolidorPlus5:ControlPanel\n"
                                          "answer @VFControlPanelModelessClass - 146=Mine\n"
                                          "answer OK .E1=1\n"
                                          "wait\n"
                                          "idle 30\n"
                                          "answer @VFControlPanelModelessClass - 214=Other\n"
                                          "answer OK .E1=1\n"
                                          "wait\n"
                                          "idle 30\n"
                                          "windows\n"
                                          "shot control-switched.png VFControlPanelModelessClass\n",
                                          &out, windowed);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "window \"Control panel\"")) << out;
    EXPECT_TRUE(Has(out, "\"Other about\"")) << out;
    EXPECT_FALSE(Has(out, "\"About me\"")) << out;
    // Listed once.
    EXPECT_EQ(out.find("window \"Control panel\""), out.rfind("window \"Control panel\"")) << out;
  }
}

}  // namespace
