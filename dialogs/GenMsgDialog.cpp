// The translators' message-testing dialog ("Internal message setup"): a test
// table loaded from a folder of message spreadsheets, a key looked up in it
// as the translator types, a change of the test table's language, and the
// switch that makes the plug-in read its texts from that folder at the next
// start. Its texts are fixed English: it is a tool for translators, and it
// must work while the translations themselves are broken.
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageSpreadsheets.h"
#include "core/messages/MessageTable.h"
#include "core/messages/UserLang.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/LanguageDialogs.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "host/api/HostCalls.h"

namespace {

constexpr short kOkId = 1;
constexpr short kFolderId = 11;
constexpr short kLoadId = 12;
constexpr short kStatusId = 13;
constexpr short kChangeLanguageId = 14;
constexpr short kKeyId = 15;
constexpr short kTextId = 16;
// The longest folder and language code the settings hand back.
constexpr std::size_t kFolderBytes = 1024;
constexpr std::size_t kCodeBytes = 112;

const char* const kRestartText = "Restart the PDF application for change to message processing";

// The test table and the dialog's last values live until the process ends.
MessageTablePtr gTestTable;
ZvCabPtr gLastValues;

SZvCab* LastValues() {
  if (!gLastValues) gLastValues.reset(ZvCabNewInner());
  return gLastValues.get();
}

// The dialog's current values (a new cabinet the caller owns).
ZvCabPtr CurrentValues(SMacDialogInfo* window) {
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  return values;
}

std::string StringValue(SZvCab* cab, const char* key) {
  const char* s = ZvCabGetString(cab, key);
  return s ? s : "";
}

void SetStatus(SMacDialogInfo* window, const char* text) { MacCocoaDialogSetItemText(window, kStatusId, text); }

// Shows the busy cursor while loading, and the arrow again however it ends.
struct BusyCursor {
  BusyCursor() { ZvCtlGetHost().SetBusyCursor(true); }
  ~BusyCursor() { ZvCtlGetHost().SetBusyCursor(false); }
};

void LoadTables(SMacDialogInfo* window) {
  ZvCabPtr values = CurrentValues(window);
  const std::string folder = StringValue(values.get(), "MsgDir");
  MacCocoaDialogSetItemText(window, kTextId, "");
  if (folder.size() < 2) {
    SetStatus(window, "Set a folder name");
    return;
  }
  gTestTable.reset(NewMessageTable(ASAtomNull));
  SetStatus(window, "Loading table...");
  int loaded = 0;
  {
    BusyCursor busy;
    loaded = ReadAllXMLSpreadsheetsFromDir(folder.c_str(), gTestTable.get(), 0);
  }
  if (!loaded && !ConfirmMessageUTF8("Use problem table anyway?", 2)) {
    SetStatus(window, "Failed to load table");
    gTestTable.reset();
    return;
  }
  const char* language = ZvCabGetString(LastValues(), "Lang");
  if (language && *language && std::string(language) != "Default")
    SetMessageTableCurrentLang(gTestTable.get(), ASAtomFromString(language), 0);
  SetStatus(window, "Loaded table");
}

void ChangeTestingLanguage() {
  if (!gTestTable) {
    ErrMessageUTF8("You must load the tables first");
    return;
  }
  const char* current = ASAtomGetString(GetMessageTableCurrentLang(gTestTable.get()));
  const std::string chosen = RunLangUIForTable(gTestTable.get(), false, current && *current ? current : "en", nullptr);
  if (chosen.empty()) return;
  if (SetMessageTableCurrentLang(gTestTable.get(), ASAtomFromString(chosen.c_str()), 0)) {
    ZvCabPutStringCopy(LastValues(), "Lang", chosen.c_str());
    FlushMessageCaches();
    WarnMessageUTF8("Language changed. Some strings may not change until the PDF application is restarted.");
  } else {
    ErrMessageUTF8("Failed to change language");
  }
}

void ShowKeyText(SMacDialogInfo* window) {
  if (!gTestTable) {
    MacCocoaDialogSetItemText(window, kTextId, "(Tables not loaded)");
    return;
  }
  const std::string key = MacCocoaDialogGetItemTextString(window, kKeyId);
  // A half-typed key is not a fault worth a debug report.
  const ASInt16 suppressed = suppressDebugMessages;
  suppressDebugMessages = 1;
  const bool known = KnownMessageInTableByKey(gTestTable.get(), key.c_str()) != 0;
  const std::string text = known ? GetMessageFromTableByKey(gTestTable.get(), key.c_str()) : "(Unknown)";
  suppressDebugMessages = suppressed;
  MacCocoaDialogSetItemText(window, kTextId, text.c_str());
}

int Actions(SMacDialogInfo* window, int controlId, int trigger, void*) {
  if (controlId == kLoadId && trigger == zvCtlTrigClick) LoadTables(window);
  else if (controlId == kChangeLanguageId && trigger == zvCtlTrigClick) ChangeTestingLanguage();
  else if (controlId == kKeyId && trigger == zvCtlTrigTextChanged) ShowKeyText(window);
  return zvCtlCbGoOn;
}

SZvCtlDialog* NewGenMsgDialog() {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("Internal message setup", 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlSetExportKeyBoolean(
      "UseMsgDir", true,
      ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, "Test strings: Use message directory for application", nullptr));
  ZvCtlStock_Directory(d, 0, nullptr, "Message directory: ", "Enter directory containing XML message files", "MsgDir",
                       kFolderId);
  SZvCtlElem* load = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow, kLoadId, "Load tables", nullptr);
  ZvCtlSetActionCallback(load, zvCtlTrigClick, Actions, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_FillRight, kStatusId, " ", nullptr);
  SZvCtlElem* change =
      ZvCtlAddNewElement(d, zvCtlPushButton, 0, kChangeLanguageId, "Change testing language...", nullptr);
  ZvCtlSetActionCallback(change, zvCtlTrigClick, Actions, nullptr);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "Check a message", nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, "Message code:", box);
  // Sized for the longest key a translator types.
  SZvCtlElem* key = ZvCtlAddNewElement(d, zvCtlEditText, 0, kKeyId, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", box);
  ZvCtlSetExportKeyEditString("ID", 0, key);
  ZvCtlSetActionCallback(key, zvCtlTrigTextChanged, Actions, nullptr);
  ZvCtlForceElementSize(400, 60, ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Multi, kTextId, "", box));
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  return dialog.release();
}

// The user's choices on OK: the folder switched on (stored when it changed)
// or off (kept with a leading "*").
void StoreChoices(SZvCab* values) {
  char stored[kFolderBytes] = "";
  char code[kCodeBytes] = "";
  GetUserLang(nullptr, code, sizeof code, stored, sizeof stored);
  const std::string storedFolder = stored;
  const std::string folder = StringValue(values, "MsgDir");
  if (ZvCabGetBool(values, "UseMsgDir", false)) {
    if (folder.empty()) {
      ErrMessageUTF8("You must choose a folder to set message directory");
    } else if (folder.size() >= 2 && folder != storedFolder) {
      SetMessageDirFolder(nullptr, folder.c_str());
      NoteMessageUTF8(kRestartText);
    }
    return;
  }
  const bool wasInUse = storedFolder.size() >= 3 && storedFolder[0] != '*';
  SetMessageDirFolder(nullptr, folder.empty() ? "" : ("*" + folder).c_str());
  if (wasInUse) NoteMessageUTF8(kRestartText);
}

}  // namespace

SMessageTable* GenMsgTestTable() { return gTestTable.get(); }

void GenMsgReset() {
  gTestTable.reset();
  gLastValues.reset();
}

int RunGenMsgUI(const char* /*name*/, const char* /*unused*/) {
  SZvCab* values = LastValues();
  char folder[kFolderBytes] = "";
  char code[kCodeBytes] = "";
  GetUserLang(nullptr, code, sizeof code, folder, sizeof folder);
  const bool switchedOff = folder[0] == '*';
  ZvCabPutStringCopy(values, "MsgDir", switchedOff ? folder + 1 : folder);
  ZvCabPutBool(values, "UseMsgDir", folder[0] != '\0' && !switchedOff);
  ZvCabPutStringCopy(values, "Lang", code[0] ? code : "Default");
  ZvCtlDialogPtr dialog(NewGenMsgDialog());
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  if (ZvCtlPlatformTestModal(data.get(), nullptr) != kOkId) return 0;
  StoreChoices(values);
  return 1;
}
