// Start-up: the handshake, the refusal of old hosts without a message, the
// order of the initialisation steps; pdfhost --headless loading the plug-in
// and dumping the "Imposition" menu and the toolbar with no document, a
// protected document and a normal one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "commands/CmdColl.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/UserLang.h"
#include "core/xml/ZvCabXML.h"
#include "ShellTestSupport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/HostControl.h"
#include "host/api/PlugInEntry.h"
#include "shell/ImpMenus.h"
#include "shell/PlugInMain.h"
#include "shell/ShellStart.h"

namespace {

// One record goes through every call here, so the refused calls also have to show that they leave
// it as it was. The accepting call comes last because it fills the fields the others must not
// touch.
TEST(Handshake, OnlyVersionTwoIsAnswered) {
  PIHandshakeRecord record{};
  // A non-zero marker: after the refused call the name must still read 7. In a zero-filled record,
  // a stray write of zero would go unnoticed.
  record.extensionName = 7;
  EXPECT_FALSE(PIHandshake(0x00010000, &record));
  EXPECT_EQ(record.extensionName, 7);
  EXPECT_EQ(record.initCallback, nullptr);
  // The right version alone is not enough: without a record to fill, the handshake has to answer
  // false.
  EXPECT_FALSE(PIHandshake(0x00020000, nullptr));
  // ASSERT rather than EXPECT, since the checks below read what this successful call has put into
  // the record.
  ASSERT_TRUE(PIHandshake(0x00020000, &record));
  EXPECT_EQ(record.extensionName, ASAtomFromString("VELM_VelmarFolidorPlus5"));
  EXPECT_NE(record.initCallback, nullptr);
  EXPECT_NE(record.unloadCallback, nullptr);
  // The last two callbacks stay null after a successful handshake: the plug-in offers no function
  // tables and replaces none of the host's.
  EXPECT_EQ(record.exportHFTsCallback, nullptr);
  EXPECT_EQ(record.importReplaceAndRegisterCallback, nullptr);
}

TEST(Startup, AHostOfVersionElevenIsRefusedWithoutAMessage) {
  zvhost::HostSetReportedVersion(11, 0);
  CollectShellMessages messages;
  EXPECT_FALSE(MasterInit());
  // The reported version is state that outlasts this test. It is put back before the results are
  // checked, because later tests call MasterInit too and need to get past the version step.
  zvhost::HostSetReportedVersion(kAVHostMajorVersion, kAVHostMinorVersion);
  EXPECT_TRUE(messages.Texts().empty());
  // The trace ends at the version query. In kFullOrder the message table comes two steps later, so
  // at this point no message texts have been loaded.
  EXPECT_EQ(ShellStartTrace(), (std::vector<std::string>{"InitGlobalAtomTable", "AVAppGetVersion"}));
}

// clang-format off
TEST(Startup, AConstructorWithoutARegistryRowStopsTheLoadWithAMessage) {
  // Two names without a registry row are tried, and both calls answer false. The failure is
  // remembered outside the calls, and MasterInit picks it up further down.
  EXPECT_FALSE(SetVFCommandConstructor("NoSuchCommand", nullptr));
  EXPECT_FALSE(SetVFCommandConstructor("AlsoMissing", nullptr));
  ASSERT_NE(VFCommandConstructorFailure(), nullptr);
  EXPECT_STREQ(VFCommandConstructorFailure(), "NoSuchCommand");  // the first one is named
  // The collector is created after the failed registrations and just before MasterInit, so the
  // single message counted below is tied to the start-up itself.
  CollectShellMessages messages;
  EXPECT_FALSE(MasterInit());
  // The remembered failure is cleared as soon as MasterInit has answered. Left in place, it would
  // also stop the start-up in the tests that follow.
  ResetVFCommandConstructorFailure();
  EXPECT_EQ(VFCommandConstructorFailure(), nullptr);
  // Exactly one message, although two names failed. The ASSERT also guards the index 0 used on the
  // next line.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("\"NoSuchCommand\""), std::string::npos) << messages.Texts()[0];
  // The load stopped before any menu was built.
  const std::vector<std::string> trace = ShellStartTrace();
  // back() on an empty vector is undefined behaviour, so an empty trace has to end the test here.
  ASSERT_FALSE(trace.empty());
  // Loading the message table is the fourth entry of kFullOrder. The load therefore gets as far as
  // having its texts, and the fifth step, the dialog language, is not reached.
  EXPECT_EQ(trace.back(), "LoadSystemMessageTable");
}
// clang-format on

const std::vector<std::string> kFullOrder = {"InitGlobalAtomTable",
                                             "AVAppGetVersion",
                                             "InstallShellCtlHost",
                                             "LoadSystemMessageTable",
                                             "ZvCtlPlatformSetDominantLanguage",
                                             "SetStatusBoxTitleUtf8",
                                             "SetAlertZvCtlMode",
                                             "DefineStampPageMode",
                                             "ReadGeneralPrefs",
                                             "InitImpMenus",
                                             "InitVFToolbutton",
                                             "InitPageSizeMonitorControl",
                                             "InitVFCommands",
                                             "InitAVDocTitleList",
                                             "InitImpositionInfoTool",
                                             "InitMaskTool",
                                             "InitImpositionSelectionServer",
                                             "InitAutoStamping"};

// Stands in for an initialisation step whose registration the host turns down; false is the answer
// that ends the start-up.
bool Refuse() { return false; }

TEST(Startup, StepsRunInOrderAndARefusedRegistrationEndsThem) {
  SShellStartSeams seams;
  // One step is replaced; the other seams keep the values a default SShellStartSeams gives them.
  seams.initMaskTool = &Refuse;
  SetShellStartSeams(seams);
  EXPECT_FALSE(MasterInit());
  // The first 16 entries, indexes 0 to 15, end with "InitMaskTool". The refused step is thus
  // itself in the trace, while the two after it, the selection server and auto-stamping, must be
  // missing. Inserting a step before the mask tool means raising this number.
  std::vector<std::string> upToMask(kFullOrder.begin(), kFullOrder.begin() + 16);
  EXPECT_EQ(ShellStartTrace(), upToMask);
  // The dialog framework heard the language of the messages.
  EXPECT_EQ(ZvCtlPlatformDominantLanguage(), "en");
  // The seams stay in force until they are set again, so the default set goes back in; otherwise
  // the next start-up would be refused at the mask tool as well.
  SetShellStartSeams(SShellStartSeams{});
}

// Runs pdfhost with the plug-in; answers the dumped text between the
// plug-in's menu and the end (the whole output on failure).
std::string Dump(const std::string& name, const std::string& steps, int* status) {
  // "dump" is appended as the last script line, so the steps must be empty or end with a newline.
  // The output is handed back whole and callers narrow it with PlugInLines. The exit status goes
  // through the pointer because gtest's ASSERT macros cannot be used in a function that returns a
  // value; the caller does the asserting.
  std::string out;
  *status = RunPdfhostScript(name, steps + "dump\n", &out);
  return out;
}

// Writes a one-page PDF into a folder of its own, chosen by the name, and answers the path to
// open. With protect set, the answer is an encrypted copy made from the plain file.
std::string MakeDoc(const std::string& name, bool protect) {
  const std::string dir = ShellTestFolder("docs-" + name);
  const std::string plain = MakeFixturePdf(dir + "/plain.pdf", {FixturePage{}});
  if (!protect) return plain;
  const std::string locked = dir + "/locked.pdf";
  // Needs the qpdf command-line tool. --modify=none withdraws the permission to change the
  // document, which is what should turn the document-changing commands off in the menu. The single
  // quotes keep paths with spaces in one piece for the shell.
  EXPECT_EQ(RunCommand("qpdf --encrypt '' owner 256 --modify=none -- '" + plain + "' '" + locked + "'"), 0);
  return locked;
}

// The lines of the dump that belong to the plug-in ("VELM" names).
std::string PlugInLines(const std::string& dump) {
  // Collects characters until a newline and judges the finished line then; a last line without a
  // newline is therefore dropped. Kept lines retain their indentation, so comparing them also
  // checks how deeply the menus are nested.
  std::string lines, line;
  for (char c : dump) {
    if (c != '\n') {
      line += c;
      continue;
    }
    // rfind with position 0 can match only at the start of the line, so this drops the lines that
    // begin with "pdfhost:" even when they name the plug-in.
    if (line.find("VELM") != std::string::npos && line.rfind("pdfhost:", 0) != 0) lines += line + "\n";
    line.clear();
  }
  return lines;
}

// Calls the enable procedures directly, with no document open and no host process, to pin down
// their answers and the state that two of them leave behind for separate functions to fetch.
TEST(EnableProcedures, WithoutADocumentStandardItemsAreOffWithTheReason) {
  EXPECT_FALSE(StandardComputeEnabled(reinterpret_cast<void*>(0x28)));
  EXPECT_STREQ(ReasonLastCommandDisabled(), "This needs an open document.");
  EXPECT_FALSE(ComputeUndoEnabled(nullptr));
  // Asking whether undo is possible also notes which command was looked at; without a document
  // that is the atom "Z".
  EXPECT_EQ(LastCommandTestedForUndo(), ASAtomFromString("Z"));
  EXPECT_FALSE(ComputeNeverEnabled(nullptr));
  EXPECT_TRUE(ComputeAlwaysEnabled(nullptr));
}

// The plug-in's menu entries up to its command groups, the same whether or
// not the groups are collapsed into submenus (no document open or a normal one).
const std::string kMenuBeforeTheGroups =
    "        item VELM:FolidorPlus5:Prefs \"Velmar Folidor Diri 5\"\n"
    "    item VELM:FolidorPlus5:ImposeSub \"Velmar Folidor Diri 5\"\n"
    "      menu VELM:FolidorPlus5:Impose \"Imposition\"\n"
    "        item VELM:FolidorPlus5:ControlPanel \"Control panel...\"\n"
    "        item VELM:FolidorPlus5:PanelsSub \"Panels\"\n"
    "          menu VELM:FolidorPlus5:ImposePanels \"ImpositionPanes\"\n"
    "            item VELM:FolidorPlus5:ResetControlPanel \"Reset the control panel...\"\n"
    "            item VELM:FolidorPlus5:NewPanel \"New panel...\"\n"
    "            item VELM:FolidorPlus5:EditPanels \"Edit panels...\"\n"
    "            item VELM:FolidorPlus5:Sep \"-\"\n"
    "            item VELM:FolidorPlus5:StandardControlPanel \"Standard control panel\"\n"
    "            item VELM:FolidorPlus5:CustomControlPanel \"Custom control panel\"\n"
    "            item VELM:FolidorPlus5:Sep \"-\"\n"
    "        item VELM:FolidorPlus5:Sequences \"Sequences...\"\n"
    "        item VELM:FolidorPlus5:Undo \"Undo last command\" disabled\n"
    "        item VELM:FolidorPlus5:Remember \"Remember last command...\" disabled\n"
    "        item VELM:FolidorPlus5:Playback \"Play back...\"\n"
    "        item VELM:FolidorPlus5:Page monitor \"Page-size monitor\"\n"
    "          menu VELM:FolidorPlus5:PageMonitorGroup \"PageMonitorSubMenu\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_Show \"Show now\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_ShowAtStartup \"Show at start-up\"\n"
    "            item VELM:FolidorPlus5:Sep \"-\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_Sizes \"Sizes\" disabled marked\n"
    "            item VELM:FolidorPlus5:PageMonitor_HighAccuracy \"High accuracy\" marked\n"
    "            item VELM:FolidorPlus5:PageMonitor_Inch \"Inches\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_Mm \"Millimetres\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_Point \"Points\" marked\n"
    "            item VELM:FolidorPlus5:Sep \"-\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_Path \"Show path\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_AnnotStatus \"Show annotation status\"\n"
    "            item VELM:FolidorPlus5:PageMonitor_Reset \"Reset\"\n"
    "        item VELM:FolidorPlus5:Sep \"-\"\n";

// Compares three separate runs of pdfhost: no document, a protected one and a normal one. The
// first is also searched for single entries, so that a missing item is reported by name before the
// comparison of the whole text.
TEST(HeadlessPdfhost, TheMenuAndToolbarFollowTheFrontDocument) {
  int status = -1;
  // With no steps the script is just "dump", which shows the menus as they stand right after
  // start-up.
  const std::string none = Dump("nodoc", "", &status);
  ASSERT_EQ(status, 0) << none;
  EXPECT_NE(none.find("loaded plug-in VELM_VelmarFolidorPlus5"), std::string::npos) << none;  // init answered true
  const std::string plugIn = PlugInLines(none);
  EXPECT_NE(plugIn.find("VELM:FolidorPlus5:ImposeSub"), std::string::npos) << none;
  EXPECT_NE(plugIn.find("VELM:FolidorPlus5:Undo"), std::string::npos) << none;
  EXPECT_NE(plugIn.find("VELM_VelmarFolidorPlus5"), std::string::npos) << none;
  EXPECT_NE(plugIn.find("VELM_VelmarFolidorPlus5_PageSizeMonitor"), std::string::npos) << none;
  // The panels submenu's items open and make panels.
  EXPECT_NE(plugIn.find("VELM:FolidorPlus5:NewPanel"), std::string::npos) << none;
  // No separator may directly follow another. The text looked for is a line ending in the title
  // "-" and then a separator at the eight-space indent of the Imposition menu, so a submenu that
  // ends in a separator just before one would be caught too.
  EXPECT_EQ(plugIn.find("\"-\"\n        item VELM:FolidorPlus5:Sep"), std::string::npos) << none;
  // The main button carries the Imposition menu.
  EXPECT_NE(plugIn.find("menu=VELM:FolidorPlus5:Impose"), std::string::npos) << none;

  // The open line has to precede the dump that Dump appends, since the items' states are worked
  // out for the document in front.
  const std::string locked = Dump("protected", "open " + MakeDoc("protected", true) + "\n", &status);
  ASSERT_EQ(status, 0) << locked;
  const std::string normal = Dump("normal", "open " + MakeDoc("normal", false) + "\n", &status);
  ASSERT_EQ(status, 0) << normal;
  // Only commands that are built have items: the control panel, help and
  // about (in the host's Help menu too), the page-size monitor's submenu
  // (its Sizes line disabled yet marked), the sequences dialog and play
  // back; Undo, which no document here can undo, and Remember, before any
  // command succeeded; booklet, n-up, step and repeat, join, even/odd,
  // shuffle, reverse, split and merge, data merge, the page-preparation commands, stick
  // on page numbers and peel off, which need a document that may be
  // changed; and
  // insert pages, Create sample and the preferences, which need no document.
  const auto expected = [](bool imposable) {
    // The suffix carries the line's newline with it, because " disabled" has to stand before the
    // line end. The Booklet line, for instance, ends in "Booklet..." and a newline for a normal
    // document, and in "Booklet..." disabled otherwise.
    const std::string state = imposable ? "\n" : " disabled\n";
    // Lines that end in state depend on the document; those with their newline written out, such
    // as Manual imposition or Create sample, must look the same in all three runs. A new menu item
    // needs a line here and, if it is listed uncollapsed, in the next test as well.
    return kMenuBeforeTheGroups +
           "        item VELM:FolidorPlus5:EasyImpSub \"Easy imposition\"\n"
           "          menu VELM:FolidorPlus5:EasyImpGroup \"EasyImpAVMenu\"\n" +
           "            item VELM:FolidorPlus5:Booklet \"Booklet...\"" + state +
           "            item VELM:FolidorPlus5:nUpPages \"N-up pages...\"" + state +
           "            item VELM:FolidorPlus5:StepAndRepeat \"Step and repeat...\"" + state +
           "            item VELM:FolidorPlus5:JoinTwoPages \"Join two pages...\"" + state +
           "            item VELM:FolidorPlus5:ManualImposition \"Manual imposition...\"\n"
           "        item VELM:FolidorPlus5:PageMgmtSub \"Page management\"\n"
           "          menu VELM:FolidorPlus5:PageMgmtGroup \"PageMgmtAVMenu\"\n" +
           "            item VELM:FolidorPlus5:ShuffleEvenOdd \"Even/odd shuffle...\"" + state +
           "            item VELM:FolidorPlus5:ShufflePagesForImposing \"Shuffle pages...\"" + state +
           "            item VELM:FolidorPlus5:ReversePages \"Reverse pages...\"" + state +
           "            item VELM:FolidorPlus5:TrimAndShift \"Trim and shift...\"" + state +
           "            item VELM:FolidorPlus5:DefineBleeds \"Define bleeds...\"" + state +
           "            item VELM:FolidorPlus5:FixPageSize \"Fix page sizes...\"" + state +
           "            item VELM:FolidorPlus5:SplitPages \"Split pages...\"" + state +
           "            item VELM:FolidorPlus5:ImpDoc \"Page tools...\"" + state +
           "            item VELM:FolidorPlus5:Creep \"Creep...\"" + state +
           "            item VELM:FolidorPlus5:Sep \"-\"\n"
           "            item VELM:FolidorPlus5:InfoAndModify \"Imposition info\"\n"
           "            item VELM:FolidorPlus5:InsertBlankPages \"Insert pages (blank or from a file)...\"\n"
           "            item VELM:FolidorPlus5:CreateSample \"Create sample document...\"\n"
           "        item VELM:FolidorPlus5:AdvancedSub \"Advanced\"\n"
           "          menu VELM:FolidorPlus5:AfvancedGroup \"AdvancedAVMenu\"\n" +
           "            item VELM:FolidorPlus5:VariableData \"Data merge...\"" + state +
           "            item VELM:FolidorPlus5:Partials \"Split and merge...\"" + state +
           "        item VELM:FolidorPlus5:StickOnSub \"Stick on and peel off\"\n"
           "          menu VELM:FolidorPlus5:StickOnGroup \"StickOnAVMenu\"\n" +
           "            item VELM:FolidorPlus5:StickOnPageNumbers \"Stick on page numbers...\"" + state +
           "            item VELM:FolidorPlus5:StickOnArt \"Stick on art...\"" + state +
           "            item VELM:FolidorPlus5:StickOnMaskingTape \"Stick on masking tape...\"" + state +
           "            item VELM:FolidorPlus5:LastTabbedDialog \"Peel off...\"" + state +
           "        item VELM:FolidorPlus5:Sep \"-\"\n"
           "        item VELM:FolidorPlus5:Help \"Help...\"\n"
           "        item VELM:FolidorPlus5:Prefs \"Preferences...\"\n"
           "        item VELM:FolidorPlus5:About \"Velmar Folidor Diri 5...\"\n"
           "        item VELM:FolidorPlus5:Help \"Velmar Folidor Diri 5...\"\n"
           "toolbar VELM_VelmarFolidorPlus5 \"Velmar Folidor Diri 5\" icon 32x32\n"
           "  button VELM_VelmarFolidorPlus5 label=\" Velmar Folidor Diri 5.3r\" help=\"Velmar Folidor Diri 5.3r\" "
           "menu=VELM:FolidorPlus5:Impose\n"
           "  button VELM_VelmarFolidorPlus5_PageSizeMonitor label=\" Page-size monitor\" help=\"Show the page-size "
           "monitor\"\n";
  };
  // No document and a protected document must give the same text: a command that has to change the
  // document is off in both cases. Only the normal document turns these items on.
  EXPECT_EQ(plugIn, expected(false));
  EXPECT_EQ(PlugInLines(locked), expected(false));
  EXPECT_EQ(PlugInLines(normal), expected(true));
}

// With "NoCollapseMenus" set, the page-management and stick-on items sit in
// the Imposition menu itself; the easy, advanced, help and preferences items
// are left out of it. The peel-off commands have no items of their own.
TEST(HeadlessPdfhost, UncollapsedMenusListTheirItemsInPlace) {
  // The settings have to exist before pdfhost starts, so the folder is prepared here and handed to
  // RunPdfhostScriptIn, which reads its configuration from the config folder inside.
  const std::string dir = ShellTestFolder("script-no-collapse");
  std::filesystem::create_directories(dir + "/config/Velmar/Preferences");
  ZvCabPtr settings(ZvCabNewInner());
  ZvCabPutBool(settings.get(), "Last:General:NoCollapseMenus", true);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before pdfhost is started.
  std::ofstream(dir + "/config/Velmar/Preferences/vfplus5.xml") << ZvCabToXMLString(settings.get());
  std::string out;
  ASSERT_EQ(RunPdfhostScriptIn(dir, "open " + MakeDoc("no-collapse", false) + "\ndump\n", &out), 0) << out;
  std::string menu = PlugInLines(out);
  // Cuts off the toolbar lines, which follow the menus in the dump. Were there no toolbar line,
  // find would answer npos, the whole text would stay and the comparison would decide.
  menu = menu.substr(0, menu.find("toolbar "));
  // The document may be changed, so no line after the common part is disabled. The items stand at
  // eight spaces instead of twelve, with no submenu lines around them. The preferences item that
  // opens the common part comes before the Imposition menu and is not affected by the setting.
  EXPECT_EQ(menu, kMenuBeforeTheGroups +
                      "        item VELM:FolidorPlus5:ShuffleEvenOdd \"Even/odd shuffle...\"\n"
                      "        item VELM:FolidorPlus5:ShufflePagesForImposing \"Shuffle pages...\"\n"
                      "        item VELM:FolidorPlus5:ReversePages \"Reverse pages...\"\n"
                      "        item VELM:FolidorPlus5:TrimAndShift \"Trim and shift...\"\n"
                      "        item VELM:FolidorPlus5:DefineBleeds \"Define bleeds...\"\n"
                      "        item VELM:FolidorPlus5:FixPageSize \"Fix page sizes...\"\n"
                      "        item VELM:FolidorPlus5:SplitPages \"Split pages...\"\n"
                      "        item VELM:FolidorPlus5:ImpDoc \"Page tools...\"\n"
                      "        item VELM:FolidorPlus5:Creep \"Creep...\"\n"
                      "        item VELM:FolidorPlus5:Sep \"-\"\n"
                      "        item VELM:FolidorPlus5:InfoAndModify \"Imposition info\"\n"
                      "        item VELM:FolidorPlus5:InsertBlankPages \"Insert pages (blank or from a file)...\"\n"
                      "        item VELM:FolidorPlus5:CreateSample \"Create sample document...\"\n"
                      "        item VELM:FolidorPlus5:Sep \"-\"\n"
                      "        item VELM:FolidorPlus5:StickOnPageNumbers \"Stick on page numbers...\"\n"
                      "        item VELM:FolidorPlus5:StickOnArt \"Stick on art...\"\n"
                      "        item VELM:FolidorPlus5:StickOnMaskingTape \"Stick on masking tape...\"\n"
                      "        item VELM:FolidorPlus5:LastTabbedDialog \"Peel off...\"\n"
                      "        item VELM:FolidorPlus5:About \"Velmar Folidor Diri 5...\"\n"
                      "        item VELM:FolidorPlus5:Help \"Velmar Folidor Diri 5...\"\n");
}

TEST(HeadlessPdfhost, PreferencesAnsweredByScriptAreStored) {
  std::string out;
  // The first script line opens the preferences; the second answers the dialog with OK after
  // setting the two named fields.
  const int status = RunPdfhostScript("prefs",
                                      "menu VELM:FolidorPlus5:Prefs\n"
                                      "answer OK BleedMode=Ignore PDFX=PreserveAll\n",
                                      &out);
  ASSERT_EQ(status, 0) << out;
  // The path spells out the folder RunPdfhostScript uses for the name "prefs", that is "script-"
  // plus the name, so the two must change together. If the file is missing, the text read is empty
  // and the three searches below fail.
  std::ifstream in(std::string(ZV_BIN_DIR) + "/shell_test_files/script-prefs/config/Velmar/Preferences/vfplus5.xml");
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("<A N='BleedMode'>Ignore</A>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<A N='PDFX'>PreserveAll</A>"), std::string::npos) << stored;
  // The script did not answer AutoStamp, yet it is in the file with the value 1: OK stores fields
  // the script left alone as well as the changed ones.
  EXPECT_NE(stored.find("<B N='AutoStamp'>1</B>"), std::string::npos) << stored;
}

// Fresh settings: the preferences' Imposition tab shows the bleed mode
// "Prompt" (the bleed question is asked when a source has bleeds).
TEST(HeadlessPdfhost, FreshSettingsShowTheBleedModePrompt) {
  std::string out;
  // The first answer switches to the Imposition tab, and "windows" then writes out the dialog's
  // controls. It has to come before Cancel, while the dialog is still open.
  const int status = RunPdfhostScript("fresh-prefs",
                                      "menu VELM:FolidorPlus5:Prefs\n"
                                      "answer Imposition\n"
                                      "windows\n"
                                      "answer Cancel\n",
                                      &out);
  ASSERT_EQ(status, 0) << out;
  std::string promptLine;
  // Both words must be on one line, so that the choice "Prompt" of the bleed mode is found and not
  // some other field with that value. Without a match promptLine stays empty, and the search for "
  // on", the mark of the selected choice, fails.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("value=Prompt") != std::string::npos && line.find("BleedMode") != std::string::npos)
      promptLine = line;
  EXPECT_NE(promptLine.find(" on"), std::string::npos) << out;
}

// Settings files of older versions: when the current ones are missing, the
// newest older file is read (the library's and the main settings').
TEST(HeadlessPdfhost, AnUpgradeReadsTheNewestOlderSettings) {
  // Three generations of both files are laid out, each library with its own name, so the output
  // shows which one was read. No vfplus5.xml is written, which makes the program look for an older
  // one.
  const std::string dir = ShellTestFolder("script-upgrade");
  const std::string current = dir + "/config/Velmar/Preferences/", old = dir + "/config/Velmar/";
  // The current folder lies inside the older one, so this one call creates both.
  std::filesystem::create_directories(current);
  // Builds the smallest library needed here: one collection with the given name, holding one
  // sequence. Each of the three levels has its Category atom: the command list, the collection and
  // the library around them.
  auto library = [](const char* name) {
    ZvCabPtr root(ZvCabNewInner());
    ZvCabPutStringCopy(root.get(), "Memory:0:Name", name);
    ZvCabPutAtom(root.get(), "Memory:0:Category", ASAtomFromString("VFCmdCollection_V1"));
    ZvCabPutStringCopy(root.get(), "Memory:0:Item:0:Name", "Sequence");
    ZvCabPutAtom(root.get(), "Memory:0:Item:0:Item:Category", ASAtomFromString("CommandList_V1"));
    ZvCabPutAtom(root.get(), "Memory:Category", ASAtomFromString("VFCatCollection_V1"));
    return ZvCabToXMLString(root.get());
  };
  auto settings = [](const char* bleedMode) {
    ZvCabPtr root(ZvCabNewInner());
    ZvCabPutAtom(root.get(), "Last:General:BleedMode", ASAtomFromString(bleedMode));
    return ZvCabToXMLString(root.get());
  };
  // The newest generation is written first, so a choice by the files' times would not favour it;
  // version and folder have to decide. Versions three and one lie in the older folder, version
  // four in the current one.
  std::ofstream(current + "vfplusmemory4.xml") << library("Version four");
  std::ofstream(old + "vfplusmemory3.xml") << library("Version three");
  std::ofstream(old + "vfplusmemory.xml") << library("Version one");
  std::ofstream(current + "vfplus4.xml") << settings("Ignore");
  // Both older files say "Use" and version four says "Ignore", so finding "Ignore" selected shows
  // that version four was read.
  std::ofstream(old + "vfplus3.xml") << settings("Use");
  std::ofstream(old + "vfplus.xml") << settings("Use");
  std::string out;
  // Sequences is pressed in the control panel so that the first "windows" lists the library's
  // names. The second "windows" is for the preferences, opened afterwards on the Imposition tab.
  const int status = RunPdfhostScriptIn(dir,
                                        "open " + MakeDoc("upgrade", false) +
                                            "\n"
                                            "menu VELM:FolidorPlus5:ControlPanel\n"
                                            "press @VFControlPanelModelessClass Sequences\n"
                                            "windows\n"
                                            "menu VELM:FolidorPlus5:Prefs\n"
                                            "answer Imposition\n"
                                            "windows\n"
                                            "answer Cancel\n",
                                        &out);
  (void)status;
  EXPECT_NE(out.find("Version four"), std::string::npos) << out;
  // The older libraries must not show up at all: the newest one is taken alone and not merged with
  // the rest.
  EXPECT_EQ(out.find("Version three"), std::string::npos) << out;
  EXPECT_EQ(out.find("Version one"), std::string::npos) << out;
  // Same search as for "Prompt" above, here for the choice "Ignore", which has to carry the " on"
  // mark.
  std::string ignoreLine;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("value=Ignore") != std::string::npos && line.find("BleedMode") != std::string::npos)
      ignoreLine = line;
  EXPECT_NE(ignoreLine.find(" on"), std::string::npos) << out;
}

// Translator mode: a stored message folder is offered at start-up; a run
// with no one to answer takes the question's default and uses the folder's
// texts (here the English sheet's name of the preferences item).
TEST(HeadlessPdfhost, TranslatorFolderIsUsedByDefault) {
  const std::string dir = ShellTestFolder("script-translator");
  const std::string sheets = dir + "/sheets";
  std::filesystem::create_directories(sheets + "/en");
  // The sheet lies in a subfolder named after the language code. A row pairs a message key in its
  // first cell with the text in its second; this one gives the preferences item a text that can be
  // recognised in the dump.
  std::ofstream(sheets + "/en/messages.xml")
      << "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "<Worksheet ss:Name=\"Messages\"><Table>\n"
         "<Row><Cell><Data ss:Type=\"String\">dlg.controlpanel.47</Data></Cell>"
         "<Cell><Data ss:Type=\"String\">Translated preferences</Data></Cell></Row>\n"
         "</Table></Worksheet></Workbook>\n";
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // run. The pointer itself serves later only to tell whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  // SetMessageDirFolder and GetUserLang run in this process, not in pdfhost. Pointing the variable
  // at the script folder's config makes both processes share the same stored setting.
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ASSERT_EQ(SetMessageDirFolder(nullptr, sheets.c_str()), 1);
  std::string out;
  // The script has no answer line, so the question about the message folder gets its default
  // answer.
  const int status = RunPdfhostScriptIn(dir, "dump\n", &out);
  char code[16], folder[4096];
  // Read after the run, to see whether pdfhost changed the stored folder, and before the
  // environment is restored, while this process still looks into the test's configuration.
  GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
  // A variable that was not set before is removed again rather than set to an empty text, which
  // would be a different state.
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("will use message directory"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Translated preferences\""), std::string::npos) << out;
  EXPECT_EQ(std::string(folder), sheets);  // not switched off
}

// A translated product name longer than 199 bytes is cut there on a whole
// character: the about box's text holds 99 two-byte letters of it. (The
// sheet holds only the name: the other texts show as their keys.)
TEST(HeadlessPdfhost, ALongTranslatedProductNameIsCutOnAWholeCharacter) {
  const std::string dir = ShellTestFolder("script-long-product-name");
  const std::string sheets = dir + "/sheets";
  std::filesystem::create_directories(sheets + "/en");
  std::string name;
  // Each pass adds one "é", two bytes in UTF-8, so 150 passes give the 300 bytes. With two-byte
  // letters the odd limit of 199 falls in the middle of a letter.
  for (int i = 0; i < 150; ++i) name += "\xC3\xA9";  // 300 bytes
  std::ofstream(sheets + "/en/messages.xml")
      << "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "<Worksheet ss:Name=\"Messages\"><Table>\n"
         "<Row><Cell><Data ss:Type=\"String\">config.productnamebase.vfplus</Data></Cell>"
         "<Cell><Data ss:Type=\"String\">" +
             name +
             "</Data></Cell></Row>\n"
             "</Table></Worksheet></Workbook>\n";
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ASSERT_EQ(SetMessageDirFolder(nullptr, sheets.c_str()), 1);
  // Restored before the run here, since nothing later in this process reads the setting; pdfhost
  // is given the folder itself.
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  std::string out;
  // The about box is closed by its button's key, as the sheet has no text for that button.
  // "windows" must come first, while the box is open.
  ASSERT_EQ(RunPdfhostScriptIn(dir, "menu VELM:FolidorPlus5:About\nwindows\nanswer dlg.abt.7\n", &out), 0) << out;
  // Byte 199 is the first half of the 100th letter, so the cut falls back to 198 bytes, 99 letters
  // of two. The quote in front and the version right behind show that nothing else of the name is
  // left. The dump writes a line break as a backslash and an n, hence the doubled backslash.
  EXPECT_NE(out.find(" \"" + name.substr(0, 198) + " 5.3r\\n"), std::string::npos) << out;
}

}  // namespace
