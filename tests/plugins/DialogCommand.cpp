// A test plug-in with commands in the Extensions menu that show dialogs of
// the dialog framework on its Qt platform layer:
// - "ZvTestDialog": an edit text bound to the export key "Name", with OK and
//   Cancel. After OK the value cabinet is written as XML to the file named by
//   ZV_TEST_DIALOG_OUT, so a headless script run can check what it stored;
// - "ZvTestStringPrompt" and "ZvTestRadioPrompt": the stock prompts, which
//   write their answers to standard error;
// - "ZvTestChoices": a tab row (key "Action": "Rotate" exports "RotatePages",
//   "Scale" "ScalePages") beside a radio group of the key "Rotate" that has
//   neither a default nor a stored value, a pull-down "Paper" and a
//   disclosure group "More"; after OK
//   it writes the stored values to standard error;
// - "ZvTestModeless": a modeless window whose "Choose..." button runs the
//   stock radio prompt (a modal chooser over the modeless window).
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/xml/ZvCabXML.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"
#include "host/api/HostCalls.h"
#include "host/api/PlugInEntry.h"

namespace {

void RunTestDialog(void*) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("Test dialog", 0));
  ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "Your name:", nullptr);
  ZvCtlSetExportKeyEditString("Name", 100, ZvCtlAddNewElement(dialog.get(), zvCtlEditText, 0, -1, "", nullptr));
  ZvCtlSetExportKeyBoolean("Agree", false, ZvCtlAddNewElement(dialog.get(), zvCtlCheckBox, 0, -1, "Agree", nullptr));
  ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, 2, "Cancel",
                     nullptr);
  ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, 1, "OK",
                     nullptr);
  std::unique_ptr<SZvCab, void (*)(SZvCab*)> values(ZvCabNewInner(), [](SZvCab* c) { ZvCabDestroy(c); });
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  int result = ZvCtlPlatformTestModal(data.get(), nullptr);
  std::fprintf(stderr, "ZvTestDialog: ended with %d\n", result);
  const char* out = std::getenv("ZV_TEST_DIALOG_OUT");
  if (result == 1 && out) std::ofstream(out) << ZvCabToXMLString(values.get());
}

void RunStringPrompt(void*) {
  char answer[8] = "";
  const bool ok = ZvCtlStock_RunStringPrompt(answer, sizeof answer, "start", "Job name:", "Name",
                                             ZvCtlStock_RunStringPrompt_Callback_NotEmpty, nullptr);
  std::fprintf(stderr, "ZvTestStringPrompt: %s [%s]\n", ok ? "ok" : "cancelled", answer);
}

void RunRadioPrompt(void*) {
  const char* const labels[] = {"Front", "Back", "Both", nullptr};
  const int choice = ZvCtlStock_RunRadioPrompt("Print which side?", nullptr, labels, 0, "Sides");
  std::fprintf(stderr, "ZvTestRadioPrompt: %d\n", choice);
}

void RunChoices(void*) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("Choices", 0));
  SZvCtlDialog* d = dialog.get();
  SZvCab* entries = ZvCabNewInner();
  ZvCabPutBool(ZvCtlAddListItemToCab(entries, "Scale", ASAtomFromString("ScalePages")), "D", true);
  ZvCtlAddListItemToCab(entries, "Rotate", ASAtomFromString("RotatePages"));
  ZvCtlStockTabCreate(d, nullptr, entries, nullptr, "Action", nullptr);
  for (const char* angle : {"R90", "R180"}) {
    SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, 0, -1, angle, nullptr);
    ZvCtlRadioButtonSetGroup2(ASAtomFromString("Rotate"), d,
                              ZvCtlSetExportKeyAtom("Rotate", ASAtomFromString(angle), radio));
  }
  SZvCab* papers = ZvCabNewInner();
  for (const char* paper : {"A4", "A3", "US Letter"}) ZvCtlAddListItemToCab(papers, paper, ASAtomFromString(paper));
  ZvCtlSetExportKeyListAtom(
      "Paper",
      ZvCtlElemSetItemList(papers, ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr)));
  SZvCtlElem* details = ZvCtlStockTriangleGroup(d, nullptr, 0, "Details of the pages", "More", nullptr, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "Shown when the group is open.", details);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, 2, "Cancel", nullptr);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, 1, "OK", nullptr);
  std::unique_ptr<SZvCab, void (*)(SZvCab*)> values(ZvCabNewInner(), [](SZvCab* c) { ZvCabDestroy(c); });
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  const int result = ZvCtlPlatformTestModal(data.get(), nullptr);
  std::fprintf(stderr, "ZvTestChoices: ended with %d Action=%s Rotate=%s\n", result,
               ASAtomGetString(ZvCabGetAtom(values.get(), "Action", ASAtomNull)),
               ASAtomGetString(ZvCabGetAtom(values.get(), "Rotate", ASAtomNull)));
}

int ChooseClick(SMacDialogInfo*, int, int, void*) {
  const char* const labels[] = {"Left", "Right", nullptr};
  std::fprintf(stderr, "ZvTestModeless: chose %d\n",
               ZvCtlStock_RunRadioPrompt("Which side?", nullptr, labels, 0, "Side"));
  return zvCtlCbGoOn;
}

void RunModeless(void*) {
  SZvCtlDialog* d =
      ZvCtlNewDialog("Modeless", zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  d->modelessClassName = "ZvTestModelessClass";
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "A window that stays open.", nullptr);
  ZvCtlSetActionCallback(ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, "Choose...", nullptr), zvCtlTrigClick,
                         &ChooseClick, nullptr);
  ZvCtlPlatformTestModeless(ZvCtlCreateData(d), nullptr);
}

void AddCommand(AVMenu menu, const char* title, const char* name, AVExecuteProc proc) {
  AVMenuItem item = AVMenuItemNew(title, name, nullptr, false, 0, 0, nullptr, ASAtomFromString("ZvTestDialogCommand"));
  AVMenuItemSetExecuteProc(item, proc, nullptr);
  AVMenuAddMenuItem(menu, item, -1);
  AVMenuItemRelease(item);
}

ASBool Init() {
  if (QApplication::instance()) ZvCtlCocoaInstall();
  AVMenu menu = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Extensions");
  if (!menu) return false;
  AddCommand(menu, "Test dialog", "ZvTestDialog", &RunTestDialog);
  AddCommand(menu, "Test string prompt", "ZvTestStringPrompt", &RunStringPrompt);
  AddCommand(menu, "Test radio prompt", "ZvTestRadioPrompt", &RunRadioPrompt);
  AddCommand(menu, "Test choices", "ZvTestChoices", &RunChoices);
  AddCommand(menu, "Test modeless", "ZvTestModeless", &RunModeless);
  AVMenuRelease(menu);
  return true;
}

ASBool Unload() {
  if (QApplication::instance()) ZvCtlCocoaUninstall();
  return true;
}

ASBool Handshake(ASUns32 version, void* handshakeData) {
  if (version != kHandshakeVersion2 || handshakeData == nullptr) return false;
  auto* record = static_cast<PIHandshakeRecord*>(handshakeData);
  record->extensionName = ASAtomFromString("ZvTestDialogCommand");
  record->initCallback = ASCallbackCreate(record->extensionName, reinterpret_cast<void*>(&Init));
  record->unloadCallback = ASCallbackCreate(record->extensionName, reinterpret_cast<void*>(&Unload));
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(PlugInLoadRecord* record) {
  if (record == nullptr || record->version != kPlugInLoadRecordVersion) return false;
  std::string missing;
  if (!HostClientImportTables(record->coreHFT, &missing)) return false;
  record->handshake = &Handshake;
  return true;
}
