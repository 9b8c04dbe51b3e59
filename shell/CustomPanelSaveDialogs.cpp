// Custom panels: the settings and save dialogs; see CustomPanelSaveDialogs.h.
#include "shell/CustomPanelSaveDialogs.h"

#include <cstring>
#include <string>

#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"

namespace {

// The edit field gets the panel store's own byte limit, so a name that fits the field also fits
// the store.
constexpr int kNameLength = static_cast<int>(kPanelNameMaxBytes);

// The cabinet in values works both ways: it fills the controls at the start and holds the user's
// choices afterwards. The return value is the dialog's result, and both callers take 1 as OK and
// anything else as Cancel.
int RunModal(SZvCtlDialog* d, SZvCab* values, const char* positions) {
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, CustomPanelDialogPositions(positions));
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

// The save dialog's OK: a typed name loses TAB, CR and LF; saving under a
// name needs one, else the dialog stays open.
int SaveOkClick(SMacDialogInfo* window, int, int, void*) {
  // The state of the controls is exported to a scratch cabinet, because the check runs while the
  // dialog is still open.
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlAdvanceExport(window, values.get(), 0);
  // With ".E2" true the panel is saved as the custom control panel, which has a fixed name, so an
  // empty name field is accepted.
  if (ZvCabGetBool(values.get(), ".E2", false)) return zvCtlCbVerifyStoreEnd;
  const char* name = ZvCabGetString(values.get(), ".E1");
  if (!name || !*name) {
    // The refusal is first tried on the name field itself; the message box appears only when that
    // reports failure.
    if (!ZvCtlRefuseKey(window, ZvCtlDataForDialog(window), ".E1", GetSystemMessage("uivfctl2b.14")))
      ErrMessageUTF8(GetSystemMessage("uivfctl2b.14"));
    return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

// Compares with the shown captions, byte for byte. The custom radio yields
// kCustomControlPanelInternalName instead, which is how that panel can still be saved.
bool IsReservedName(const char* name) {
  return std::strcmp(name, StandardControlPanelLabelText()) == 0 ||
         std::strcmp(name, CustomControlPanelLabelText()) == 0;
}

}  // namespace

bool FlexibuttonsRunSettingsDialog(SFlexibuttonInfo* record) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivfctl2b.64"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uivfctl2b.37"), nullptr);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("uivfctl2a.26"), nullptr);
  // Both radios export under one key, each with its own atom, so the cabinet ends up with a single
  // value naming the chosen look.
  ZvCtlSetExportKeyAtom("ButtonDisplayMode", ASAtomFromString("BorderlessButtons"),
                        ZvCtlBuildMessageRadio(d, box, "ButtonDisplayMode", "uivfctl2a.25"));
  ZvCtlSetExportKeyAtom("ButtonDisplayMode", ASAtomFromString("SimpleButtons"),
                        ZvCtlBuildMessageRadio(d, box, "ButtonDisplayMode", "uivfctl2b.30"));
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  // This is the cabinet shared by the whole module, not a copy. Filling in the missing look leaves
  // the effective style alone, since CurrentControlPanelStyle treats everything except
  // "SimpleButtons" alike.
  SZvCab* settings = InitOrLoadFlexibuttonsExportCab();
  // Settings stored before a look was ever chosen show the default look.
  if (ZvCabGetType(settings, "ButtonDisplayMode") != zvCabTypeAtom)
    ZvCabPutAtom(settings, "ButtonDisplayMode", ASAtomFromString("BorderlessButtons"));
  if (RunModal(d, settings, "Settings") != 1) return false;
  CommitFlexibuttonsExportCab();
  // The window is told only after the commit, and a null record or one without a window is simply
  // skipped.
  if (record && record->window) NotifyFlexibuttonFlexInfoChanged(record);
  return true;
}

const char* RunSaveFlexibuttonDialog(const char* name) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("uivfctl2b.23"), 0));
  SZvCtlDialog* d = dialog.get();
  // The two radios are the two values of one boolean: true saves as the custom control panel,
  // false saves under the typed name.
  ZvCtlSetExportKeyBoolean(".E2", true, ZvCtlBuildMessageRadio(d, nullptr, "SaveAs", "uivfctl2b.22"));
  SZvCtlElem* named =
      ZvCtlSetExportKeyBoolean(".E2", false, ZvCtlBuildMessageRadio(d, nullptr, "SaveAs", "uivfctl2b.21"));
  SZvCtlElem* edit = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", nullptr);
  ZvCtlForceElementSize(260, 0, edit);
  ZvCtlSetExportKeyEditString(".E1", kNameLength, edit);
  // The two actions tie the field to its radio in both directions: the radio enables the field,
  // and typing in the field checks the radio.
  ZvCtlSetActionEnabledIfCheckedElem(named, edit);
  ZvCtlSetActionCheckRadioIfTyped(edit, named);
  // OK checks the name before the dialog ends (the callback ends it).
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton,
                                      zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, 1,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, &SaveOkClick, nullptr);
  ZvCtlStock_CancelButton(d);

  ZvCabPtr values(ZvCabNewInner());
  // A stored name "Daily" gives ".E2" false and ".E1" "Daily". The internal custom name gives
  // ".E2" true and an empty field, so the user never sees the internal text. A null name selects
  // the named radio with an empty field.
  const bool custom = name && std::strcmp(name, kCustomControlPanelInternalName) == 0;
  ZvCabPutBool(values.get(), ".E2", custom);
  ZvCabPutStringCopy(values.get(), ".E1", custom || !name ? "" : name);
  if (RunModal(d, values.get(), "Save") != 1) return nullptr;
  if (ZvCabGetBool(values.get(), ".E2", false)) return kCustomControlPanelInternalName;
  // Taken as a local copy because the next step overwrites characters in place.
  std::string chosen = ZvCabGetString(values.get(), ".E1") ? ZvCabGetString(values.get(), ".E1") : "";
  FlexibuttonBlankOutLineBreaks(chosen.data());
  if (chosen.empty()) return nullptr;
  // The local string dies on return; the atom's text does not, so callers can keep the pointer
  // without owning it.
  return ASAtomGetString(ASAtomFromString(chosen.c_str()));
}

const char* DoSaveFlexibutton(const SFlexibuttonInfo* record) {
  if (!record) return nullptr;
  // The lines are built once, before the loop, so every retry saves the same content.
  const std::string lines = FlexElemGenerateQuadLinesFromInfo(record, true);
  std::string proposal =
      record->panelName ? *record->panelName : GetUniquePanelNameNotAlreadySaved(GetSystemMessage("uivfctl2a.88"));
  for (;;) {
    const char* name = RunSaveFlexibuttonDialog(proposal.c_str());
    if (!name) return nullptr;
    // A refused name becomes the next proposal, so the user can correct it instead of starting
    // again.
    proposal = name;
    if (IsReservedName(name)) {
      ErrMessageUTF8(GetSystemMessage("uivfctl2b.51"));
      continue;
    }
    // Any answer but 1 goes back to the name dialog and leaves the saved panel as it was.
    if (DoesSavedPanelExistWithName(name) &&
        ConfirmMessageUTF8(FormatSystemMessage("uivfctl2b.61", {PanelTranslateInternalToDisplay(name)}).c_str(), 2) !=
            1)
      continue;
    SavePanelGivenQuadLines(name, lines.c_str());
    ZvCtlBroadcastUserAction(39, nullptr);
    return name;
  }
}
