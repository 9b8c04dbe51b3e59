// The settings groups the palette and the modal Add dialog share, the modal
// Add and Start dialogs with the commands' UI procedures, and the summaries
// the palette shows beside closed groups (see ManualImpositionPalette.h).
#include <cstdint>
#include <cstdio>

#include "commands/CmdParamsCheck.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/DialogValues.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionPalette.h"
#include "imposition/ManualImpositionPaletteParts.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/ManualImpositionPlan.h"
#include "pdf/pagesizes/PageSizeStore.h"
#include "shell/DescriberPhrases.h"
#include "shell/ExportedPageSize.h"
#include "shell/PageSizePicker.h"
#include "shell/PrefsDialogs.h"

// Builds one set of placement controls for two hosts, the palette and the modal Add dialog, with
// the table's modeless flag deciding which callbacks and extra controls each host gets. Controls
// exchange values with a parameters cabinet through their export keys, while elements that need
// changing later are kept in an SManualElemInfoV4. The two command procedures follow one order:
// put defaults into the parameters, merge in the remembered group states, build and run the
// dialog, merge the states out, and finish the parameters only after OK. The summary function
// reads the same cabinet without needing a dialog.
const char* const TopLevelTriangleKeysV4[] = {"E1", "E2", "E3", "E6", "E4", "E5", "E7", nullptr};

namespace {

// The group states each modal dialog remembers apart from its parameters.
const char* const kAddDialogKeys[] = {"E2", "E3", "E6", "E7", nullptr};
// Only the terminator: the Start dialog has no collapsible groups, so its merge calls name no
// keys.
const char* const kStartDialogKeys[] = {nullptr};
// Both dialogs keep their states under this one name, and the key lists above decide which entries
// each of them touches.
constexpr char kRememberedName[] = "ManualImpositionStart";
// The modal result that counts as OK; the command procedures treat every other result as a cancel.
constexpr short kOkId = 1;
constexpr short kSizePickerId = 40;

// Works on the dialog's export cabinet rather than on the controls. The controls are therefore
// stored into it first, so that CropMarkSetup starts from what the user has just entered and not
// from older values. Without an export cabinet the click does nothing.
int CropSetupClick(SMacDialogInfo* window, int, int, void*) {
  if (SZvCab* values = ZvCtlExportCabForDialog(window)) {
    ZvCtlStoreElementsToCab(window, ZvCtlDataForDialog(window), false);
    CropMarkSetup(values);
  }
  return zvCtlCbGoOn;
}

// Serves as the init callback and is called again by OverridesClick to refresh the text. The
// feedback element is looked up through the table at call time because it does not exist yet when
// MarksGroup hands over the callback.
int OverridesInit(SMacDialogInfo* window, int, int, void* table) {
  auto* t = static_cast<SManualElemInfoV4*>(table);
  if (t != nullptr && t->overridesFeedback != nullptr)
    AnyPerImpositionOverridesFeedbackElem(ZvCtlExportCabForDialog(window), window, t->overridesFeedback);
  return zvCtlCbGoOn;
}

// The per-imposition overrides changed: their feedback and, in the palette,
// the main screen (the bleed mode decides the source size).
int OverridesClick(SMacDialogInfo* window, int controlId, int trigger, void* table) {
  // The dialog edits the export cabinet, so it must run before OverridesInit, which derives the
  // feedback from that cabinet. The table must not be null here, since modeless is read from it
  // without a test; MarksGroup passes the table it was given.
  PerImpositionPrefsDialog(ZvCtlExportCabForDialog(window));
  OverridesInit(window, controlId, trigger, table);
  if (static_cast<SManualElemInfoV4*>(table)->modeless) ManualImpositionUIUpdateScreenIfAnyV4();
  return zvCtlCbGoOn;
}

// The four radios share the key "Corner" and differ in the atom each stands for. Both offsets use
// page units and get their palette callback through the element pointers that the prompt helper
// returns.
void PositionGroup(SZvCtlDialog* d, SZvCtlElem* parent, SManualElemInfoV4* t) {
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addpage1.18"), "E1", nullptr, &t->positionFeedback);
  const char* const corners[][2] = {
      {"TL", "dlg.addpage1.19"}, {"TR", "dlg.addpage1.20"}, {"BL", "dlg.addpage1.21"}, {"BR", "dlg.addpage1.22"}};
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  // TL and BL carry SameRow, TR and BR do not, so the corners stand as two rows of two, like the
  // corners of a sheet. For c = 0 the flags are SameRow and Initially, for c = 1 they are 0.
  for (int c = 0; c < 4; ++c) {
    SZvCtlElem* radio =
        ZvCtlBuildMessageAtomRadio(d, row, "Corner", corners[c][0], corners[c][1],
                                   (c % 2 == 1 ? 0 : zvCtlFlag_SameRow) | (c == 0 ? zvCtlFlag_Initially : 0));
    if (t->modeless) ZvCtlSetActionCallback(radio, zvCtlTrigChecked, ManualImpositionControlChanged, t);
  }
  SZvCtlElem* x = nullptr;
  SZvCtlElem* y = nullptr;
  ZvCtlStock_Prompt2PageUnits(d, 0, group, GetSystemMessage("dlg.addpage1.23"), GetSystemMessage("dlg.addpage1.24"),
                              ManualKey::kXOff, ManualKey::kYOff, &x, &y);
  // Typed fields report through the text trigger and ManualImpositionEditChanged, radios through
  // the checked trigger and ManualImpositionControlChanged. In the modal dialog nothing is
  // attached, because the values are needed only when it closes.
  if (t->modeless) {
    ZvCtlSetActionCallback(x, zvCtlTrigTextChanged, ManualImpositionEditChanged, t);
    ZvCtlSetActionCallback(y, zvCtlTrigTextChanged, ManualImpositionEditChanged, t);
  }
}

// The rotate helper takes its callback as an argument, so a null stands for "no action" in the
// modal dialog, while the scale field gets its callback separately.
void RotationGroup(SZvCtlDialog* d, SZvCtlElem* parent, SManualElemInfoV4* t) {
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addpage1.41"), "E3", nullptr, &t->rotationFeedback);
  ZvCtlStock_RotateRadioOnly(d, 0, group, ManualKey::kRotate, nullptr, "ManualAddRotate", true,
                             t->modeless ? ManualImpositionControlChanged : nullptr, t);
  ZvCtlBuildMessageText(d, group, "dlg.addpage1.32", zvCtlFlag_SameRow);
  // The field shows a percentage but the cabinet holds a factor with 1 for 100 %, so 50 in the
  // field is 0.5 under "Scale".
  SZvCtlElem* scale = ZvCtlStock_PercentageAsScaleInput(d, 0, group, -1, ManualKey::kScale);
  if (t->modeless) ZvCtlSetActionCallback(scale, zvCtlTrigTextChanged, ManualImpositionEditChanged, t);
}

// Lays the mirror radios in a column with the pictures beside it. Only the modal dialog goes on to
// add the AddMode radios, so in the palette addModeBox stays null.
void DoubleSidedGroup(SZvCtlDialog* d, SZvCtlElem* parent, SManualElemInfoV4* t) {
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addpage1.42"), "E2", nullptr, &t->mirrorFeedback);
  SZvCtlElem* column = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", group);
  ZvCtlForceElementSize(260, 0, column);
  ZvCtlBuildMessageText(d, column, "uiimp.6.mirror.20");
  const char* const modes[][2] = {
      {"None", "uiimp.6.mirror.21"}, {"Horizontal", "uiimp.6.mirror.22"}, {"Vertical", "uiimp.6.mirror.23"}};
  SZvCtlElem* radios[3] = {};
  for (int m = 0; m < 3; ++m) {
    radios[m] = ZvCtlBuildMessageAtomRadio(d, column, "DoubleSideMode", modes[m][0], modes[m][1],
                                           m == 0 ? zvCtlFlag_Initially : 0);
    // Unlike the other palette callbacks this one receives the mode and not the table: the loop
    // index travels in the pointer itself, 0 for None, 1 for Horizontal and 2 for Vertical.
    // Reordering the rows of modes would change what the callback is told.
    if (t->modeless)
      ZvCtlSetActionCallback(radios[m], zvCtlTrigChecked, ManualImpositionMirrorChanged,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(m)));
  }
  // The pictures of how the back is turned (empty while the bundle has none).
  t->horizontalPicture =
      ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, zvCtlFlag_Hidden | zvCtlFlag_SameRow, -1, 10001, group);
  ZvCtlForceElementSize(100, 100, t->horizontalPicture);
  t->verticalPicture = ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, zvCtlFlag_Hidden, -1, 10002, group);
  ZvCtlForceElementSize(100, 100, t->verticalPicture);
  // Each picture follows its own radio. Both are created hidden, which agrees with None being the
  // radio checked at first.
  ZvCtlSetActionVisibleIfCheckedElem(radios[1], t->horizontalPicture);
  ZvCtlSetActionVisibleIfCheckedElem(radios[2], t->verticalPicture);
  if (t->modeless) return;
  t->addModeBox = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", group);
  ZvCtlBuildMessageAtomRadio(d, t->addModeBox, "AddMode", "FrontOnly", "uiimp.6.add.front",
                             zvCtlFlag_SameRow | zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, t->addModeBox, "AddMode", "BackOnly", "uiimp.6.add.back", zvCtlFlag_SameRow);
  ZvCtlBuildMessageAtomRadio(d, t->addModeBox, "AddMode", "FrontAndBack", "uiimp.6.add.both");
  // With None there is no back to choose, so the box is visible only while another mode is
  // checked. Hiding it does not uncheck its radios, which is why CmdMgrManualImpositionAddUI
  // clears AddMode afterwards.
  ZvCtlSetActionInvisibleIfCheckedElem(radios[0], t->addModeBox);
}

// Setup and the smart checkbox depend on the crop checkbox and are enabled only while it is
// checked. The per-imposition controls do not depend on it.
void MarksGroup(SZvCtlDialog* d, SZvCtlElem* parent, SManualElemInfoV4* t) {
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("dlg.addpage1.43"), "E6", nullptr, nullptr);
  SZvCtlElem* crop =
      ZvCtlAddNewElement(d, zvCtlCheckBox, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.addpage1.31"), group);
  ZvCtlSetExportKey(ManualKey::kCrop, crop);
  SZvCtlElem* setup = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.nup2.10"), group);
  ZvCtlSetActionCallback(setup, zvCtlTrigClick, CropSetupClick, nullptr);
  SZvCtlElem* smart = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("uiimp.6.smart.1"), group);
  ZvCtlSetExportKey(ManualKey::kSmartCrop, smart);
  ZvCtlSetActionEnabledIfCheckedElem(crop, setup);
  ZvCtlSetActionEnabledIfCheckedElem(crop, smart);
  // The table is passed to both callbacks, and the address of its overridesFeedback lets the
  // helper fill in the element that OverridesInit updates later.
  PerImpositionPrefsControls(d, group, 0, OverridesClick, t, OverridesInit, t, &t->overridesFeedback);
}

// The Sheets edit and the sheet size of a new target: "dlg.selecttarget1.5"
// [Sheets] "dlg.selecttarget1.6" [size].
SZvCtlElem* NewTargetRows(SZvCtlDialog* d, SZvCtlElem* parent, short pickerId) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
  ZvCtlBuildMessageText(d, row, "dlg.selecttarget1.5", zvCtlFlag_SameRow);
  SZvCtlElem* sheets = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "999999", row);
  // Binds the edit to "Sheets" as an integer from 1 to 999999, so a new target has at least one
  // sheet.
  ZvCtlSetExportKeyEditInt(ManualKey::kSheets, 1, 999999, sheets);
  ZvCtlBuildMessageText(d, row, "dlg.selecttarget1.6");
  // The picker is added to parent and not to row, so it stands below the prompts with a fixed
  // width of 220.
  ZvCtlForceElementSize(220, 0,
                        ZvCtlElemFromPageSizeCollection(d, 0, parent, kPickerBlankWithOrientation, pickerId,
                                                        ManualKey::kSize, nullptr, nullptr));
  return sheets;
}

void OkCancel(SZvCtlDialog* d) {
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
}

// Leaves modeless false, which makes the groups skip the palette callbacks and add the AddMode
// radios.
SManualElemInfoV4* NewModalTable(SZvCtlDialog* d) {
  // The table lives as long as the description: its private cabinet owns it.
  auto* table = new SManualElemInfoV4();
  // The cabinet keeps an untyped pointer, so the deleter casts back to the real type; deleting
  // through void* would be undefined.
  ZvCabPutPointerNamedType(d->privateCab, "PManualElemInfoV4", "PManualElemInfoV4", table,
                           [](void* p) { delete static_cast<SManualElemInfoV4*>(p); });
  return table;
}

}  // namespace

// Stores the first blank size of the collection's list as "Size"; false
// when the collection offers none.
bool OfferFirstSheetSize(SZvCab* params) {
  // The list is released on return, and first and size point into it, so neither may be kept
  // beyond this function.
  ZvCabPtr list(PageSizeCollectionMakeItemList(GetSystemDefaultPageSizeCollection(), kPickerBlank));
  SZvCab* first = ZvCabArrayCabAtPlace(list.get(), 0);
  SZvCab* size = first != nullptr ? ZvCabGetCab(first, "D") : nullptr;
  if (size == nullptr) return false;
  // A duplicate goes into the parameters because size belongs to the list. The three entries are
  // removed from the duplicate, which leaves the list's own record unchanged.
  SZvCab* copy = ZvCabDup(size);
  for (const char* key : {"E", "S", "System"}) ZvCabRemove(copy, key);
  ZvCabPutCab(params, ManualKey::kSize, copy);
  return true;
}

// An unlisted stored name reads as the first mode, so known is tested before the word is chosen;
// otherwise a bad entry would be summarised as if no mirroring were set. The mode's number indexes
// words, so the order of the words must match the enumeration.
std::string ManualImpositionMirrorSummary(SZvCab* params) {
  const SManualParam<EManualMirrorMode> mirror = SManualAddParams::FromCab(params).mirror;
  const char* const words[] = {"common.noword", "uiimp.6.mirror.11", "uiimp.6.mirror.12"};
  return FormatSystemMessage("uiimp.6.mirror.10",
                             {GetSystemMessage(mirror.known ? words[mirror.value] : "common.unknownorbad")});
}

// The groups appear in the order of these calls.
void ManualDialogV4Core1(SZvCtlDialog* dialog, SZvCtlElem* parent, SManualElemInfoV4* table) {
  PositionGroup(dialog, parent, table);
  RotationGroup(dialog, parent, table);
  DoubleSidedGroup(dialog, parent, table);
  MarksGroup(dialog, parent, table);
}

// The caller owns the returned description, and deleting it also frees the table. The table has to
// exist before the groups are built, because they write their element pointers into it.
SZvCtlDialog* AddManualImpositionModalDialogV4() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addpage1.title"), 0);
  SManualElemInfoV4* table = NewModalTable(d);
  SZvCtlElem* target = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addpage1.6"), nullptr);
  ZvCtlStock_PromptCount(d, 0, target, GetSystemMessage("dlg.addpage1.40"), nullptr, ManualKey::kToPage, 0, 999999,
                         nullptr);
  SZvCtlElem* source = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.addpage1.11"), nullptr);
  ZvCtlStock_PromptCount(d, 0, source, GetSystemMessage("dlg.addpage1.15"), nullptr, ManualKey::kFromPage, 0, 999999,
                         nullptr);
  // A null parent puts the groups at the top level of the dialog, below the target and source
  // boxes.
  ManualDialogV4Core1(d, nullptr, table);
  OkCancel(d);
  ZvCtlDialogSuggestSize(d, 350, 0);
  CmdDialogCheckParams(d, ASAtomFromString("ManualImpositionAdd"), true);
  return d;
}

// The two radios write a bool under "NewTarget". True is preselected, the same default that
// SManualStartParams gives an absent key.
SZvCtlDialog* StartManualImpositionModalDialogV4() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.startmanual.title"), 0);
  ZvCtlBuildMessageText(d, nullptr, "dlg.startmanual.1");
  ZvCtlBuildMessageBoolRadio(d, nullptr, "NewTarget", false, "dlg.startmanual.4");
  ZvCtlBuildMessageBoolRadio(d, nullptr, "NewTarget", true, "dlg.selecttarget1.4", zvCtlFlag_Initially);
  NewTargetRows(d, nullptr, kSizePickerId);
  OkCancel(d);
  ZvCtlDialogSuggestSize(d, 350, 0);
  CmdDialogCheckParams(d, ASAtomFromString("ManualImpositionStart"), true);
  return d;
}

// Must run before the dialog and be paired with the Postprocess call after it. Both use the same
// name and key list, so that each state merged in is also merged out.
void AddManualImpositionDialogV4PreprocessParams(SZvCab* params) {
  VFUIParamsMergeIn(params, kRememberedName, kAddDialogKeys);
}
// Runs after Cancel as well as after OK.
void AddManualImpositionDialogV4PostprocessParams(SZvCab* params) {
  VFUIParamsMergeOut(params, kRememberedName, kAddDialogKeys);
}
void StartManualImpositionDialogV4PreprocessParams(SZvCab* params) {
  VFUIParamsMergeIn(params, kRememberedName, kStartDialogKeys);
}
void StartManualImpositionDialogV4PostprocessParams(SZvCab* params) {
  VFUIParamsMergeOut(params, kRememberedName, kStartDialogKeys);
}

ASBool CmdMgrManualImpositionStartUI(SZvCab*, SZvCab* params) {
  StartManualImpositionDialogV4PreprocessParams(params);
  // A new step has no sheet size yet: its list shows, and OK keeps, the
  // first size the list offers (the picker's own choice when none is made).
  const bool offered = !ExportedPageSizeExists(params, ManualKey::kSize) && OfferFirstSheetSize(params);
  ZvCtlDialogPtr dialog(StartManualImpositionModalDialogV4());
  const bool ok = DialogRunModal(dialog.get(), params, true) == kOkId;
  // Cancel takes back only a size that was put in here. A size the step already had leaves offered
  // false and stays.
  if (!ok && offered) ZvCabRemove(params, ManualKey::kSize);
  StartManualImpositionDialogV4PostprocessParams(params);
  // Called after OK only, so a cancelled dialog does not change this entry.
  if (ok) ManualImpositionStartSetRequires(params);
  return ok;
}

ASBool CmdMgrManualImpositionAddUI(SZvCab*, SZvCab* params) {
  // Comes before the read below, so the record already holds a mirror mode and ToCab keeps it.
  ManualMirrorSetIfAbsent(params);
  // The page numbers' defaults, shown as the step will use them.
  SManualAddParams shown = SManualAddParams::FromCab(params);
  // An absent page already reads as 1, but ToCab removes absent fields. The assignment marks the
  // field present, so that 1 is really written and the dialog finds it.
  if (!shown.fromPage.present) shown.fromPage = 1;
  if (!shown.toPage.present) shown.toPage = 1;
  shown.ToCab(params);
  AddManualImpositionDialogV4PreprocessParams(params);
  ZvCtlDialogPtr dialog(AddManualImpositionModalDialogV4());
  const bool ok = DialogRunModal(dialog.get(), params, true) == kOkId;
  AddManualImpositionDialogV4PostprocessParams(params);
  if (!ok) return false;
  // Read again because the dialog has changed the cabinet since shown was taken.
  SManualAddParams chosen = SManualAddParams::FromCab(params);
  // The hidden AddMode radios still have a checked choice, so with None the cabinet can come back
  // with AddMode "FrontOnly". Clear marks the field absent and ToCab then removes the key.
  if (chosen.mirror == kMirrorNone) {
    chosen.addMode.Clear(kAddSingleSided);
    chosen.ToCab(params);
  }
  // Comes last, so that it works on the parameters as they will be kept, after AddMode has been
  // settled.
  ManualImpositionAddSetRequires(params);
  return true;
}
