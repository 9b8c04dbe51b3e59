// The preferences dialogs (see PrefsDialogs.h).
#include "shell/PrefsDialogs.h"

#include <string>

#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInfo.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "shell/ControlPanel.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpCommands.h"
#include "shell/ImpMenus.h"
#include "shell/PageSizePicker.h"

namespace {

// Builds and runs the general preferences dialog, the per-imposition overrides dialog and a small
// options dialog reached by holding Shift on OK. Each builds a tree of elements whose export keys
// name entries in a value cabinet, fills that cabinet, and runs modally on it. The first two apply
// the cabinet only when the result is kOkId. The table kOverrides ties them together: it drives
// the override boxes, the conversion to and from a command's parameters, and the radio groups of
// the Imposition tab. Callbacks find their dialog's run data from the window.
constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr int kPlugInIcon = 104;
constexpr unsigned kShiftKey = 1;
constexpr unsigned kOptionKey = 2;

// The four overrides: check box, its key in the parameters, and its radios.
struct SOverride {
  // The key that holds the check box's state in the dialog values. PerImpositionPrefsReset also
  // finds the box by it, so it must be unique among the dialog's check boxes.
  const char* box;
  const char* boxLabel;
  const char* key;
  // Texts of the atoms stored under key. A null ends the list early, so the two-choice rows can be
  // passed to Radios with a count of 3.
  const char* values[3];
  const char* labels[3];
};
// clang-format off
constexpr SOverride kOverrides[] = {
    {"E1", "dlg.perimppref.3", "RegColour", {"AllSeps", "CMYK", "Black"}, {"dlg.full.3", "dlg.full.4", "dlg.full.5"}},
    {"E4", "dlg.perimppref.4", "Flatten", {"None", "FormsAndFields", nullptr}, {"dlg.perimppref.5", "dlg.perimppref.6", nullptr}},
    {"E2", "dlg.perimppref.7", "PDFX", {"IgnoreAll", "PreserveAll", nullptr}, {"pdfx.ignore", "pdfx.preserve", nullptr}},
    {"E3", "dlg.perimppref.8", "BleedMode", {"Ignore", "Use", "Prompt"}, {"dlg.perimppref.9", "dlg.perimppref.10", "dlg.perimppref.11"}},
};
// clang-format on
// The order in which confirmed values go back into the parameters.
constexpr int kApplyOrder[] = {0, 3, 2, 1};  // RegColour, BleedMode, PDFX, Flatten

// Both hooks are null until SetPrefsLanguageHooks is called, which must happen before a dialog is
// built for its language button to appear.
SPrefsLanguageHooks gLanguageHooks;

// The window positions of the overrides dialog, kept for the run of the host.
SZvCab* OverridesPositions() {
  static SZvCab* cab = ZvCabNewInner();
  return cab;
}

// Adds one radio per value, all under the same key, so that key holds the atom of the chosen one.
// It stops at count or at the first null value, whichever comes first; labels[i] is read only
// after values[i] proved non-null. Returns the last radio, or null when there was none.
SZvCtlElem* Radios(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, const char* const* values,
                   const char* const* labels, int count) {
  SZvCtlElem* last = nullptr;
  for (int i = 0; i < count && values[i] != nullptr; ++i) {
    last = ZvCtlBuildMessageAtomRadio(d, parent, key, values[i], labels[i]);
  }
  return last;
}

void Icon(SZvCtlDialog* d, SZvCtlElem* parent) {
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, 0, -1, kPlugInIcon, parent);
}

// Clears the four override boxes in the open dialog. The radios keep their choice, which does no
// harm: PerImpositionPrefsApplyValues removes the key of an unchecked box whatever its radios say.
int PerImpositionPrefsReset(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  for (const SOverride& o : kOverrides)
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
      if (e->type == zvCtlCheckBox && e->exportInfo && e->exportInfo->key && std::string(e->exportInfo->key) == o.box) {
        MacCocoaDialogItemCheckIf(window, ZvCtlPlatformGetElemControlId(data, e), false);
        // The unchecked action is run explicitly after the box is cleared, so that what depends on
        // the box, here the enabling of its radio group, follows the new state.
        ZvCtlDoAction(window, data, e, zvCtlTrigUnchecked);
      }
  return zvCtlCbGoOn;
}

// The state of the preferences dialog's two tab pages.
struct SPrefsTabs {
  // Index 0 is the Basic tab and its page, index 1 the Imposition tab and its page. The tab
  // callbacks hold the address of this struct, so it must live until the modal run ends. In the
  // classic layout the pointers stay null and no tab callback is attached.
  SZvCtlElem* tab[2] = {};
  SZvCtlElem* page[2] = {};
};

// Serves both tabs and both triggers by looking only at whether the second tab is checked, so one
// page is shown and the other hidden whichever tab caused the call. The after-load trigger gives
// the right page when the dialog opens.
int PrefsShowTabPage(SMacDialogInfo* window, int, int, void* userData) {
  auto* tabs = static_cast<SPrefsTabs*>(userData);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  const bool second = MacCocoaDialogItemIsChecked(window, ZvCtlPlatformGetElemControlId(data, tabs->tab[1])) != 0;
  ZvCtlShowOrHideElem(window, data, tabs->page[0], !second);
  ZvCtlShowOrHideElem(window, data, tabs->page[1], second);
  return zvCtlCbGoOn;
}

// The values of the tab page that is not shown are stored too.
void StoreEvenWhenHidden(SZvCtlElem* page) {
  ZvCtlForEachInTree(page->firstChild, [](SZvCtlElem* e) { e->flags |= zvCtlFlag_StoreHidden; });
}

int PrefsDefineSize(SMacDialogInfo*, int, int, void*) {
  // A scratch cabinet: the key of an added size that the dialog leaves in it is not needed here.
  // Added blank sizes are saved by AddBlankPageSize itself, so cancelling the preferences does not
  // take them back.
  ZvCabPtr cab(ZvCabNewInner());
  DoMoreSizesDialog(cab.get(), true, true);
  return zvCtlCbGoOn;
}

void SizesGroup(SZvCtlDialog* d, SZvCtlElem* parent) {
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.full.6"), parent);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.7"), group);
  SZvCtlElem* button = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.full.8"), group);
  ZvCtlSetActionCallback(button, zvCtlTrigClick, PrefsDefineSize, nullptr);
}

void StampGroup(SZvCtlDialog* d, SZvCtlElem* parent) {
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.full.9"), parent);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.10"), group);
  ZvCtlSetExportKeyBoolean("AutoStamp", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.full.11"), group));
}

void RegColourGroup(SZvCtlDialog* d, SZvCtlElem* parent) {
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.full.2"), parent);
  // The rows of kOverrides are used by index: 0 here, and 1, 2 and 3 for Flatten, PDFX and
  // BleedMode in DoPrefsDialog. Reordering the table means changing these and kApplyOrder too.
  Radios(d, group, "RegColour", kOverrides[0].values, kOverrides[0].labels, 3);
}

void ClassicBox(SZvCtlDialog* d, SZvCtlElem* parent) {
  ZvCtlSetExportKeyBoolean("Classic", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.prefs.hidenew"), parent));
}

// Handles the language button in two ways. A plain click runs the language dialog; with Option
// held, a confirmation comes first and then the message dialog for the owner passed as userData,
// after which the parent dialog is asked to verify, store and end.
int PrefsLang(SMacDialogInfo* window, int controlId, int, void* userData) {
  static bool warned = false;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return zvCtlCbGoOn;
  // Done before either branch, since both can end this window.
  ZvCtlStorePos(window, data);
  const char* owner = static_cast<const char*>(userData);
  if ((ZvCtlGetHost().ModifierKeys() & kOptionKey) == 0) {
    if (gLanguageHooks.runLanguageDialog && gLanguageHooks.runLanguageDialog()) {
      ErrMessageUTF8(GetSystemMessage("prefs.lang.1"));
      // The flag was put in the dialog's private cabinet by SetLanguagePrefsButton. When it is
      // set, the parent ends with the button's own control id as its result, not through the store
      // path; otherwise the parent stays open.
      if (ZvCabGetBool(ZvCtlGetDialogAnonPrivateCabinet(data->dialog), "LangChangeCancelParent", false)) {
        ZvCtlTerminateDialog(window, data, controlId);
        return zvCtlCbStop;
      }
    }
    return zvCtlCbGoOn;
  }
  if (!warned) {
    if (ConfirmMessageUTF8("Warning, this is for use by translators. Playing with these options may break the "
                           "software!\nContinue?",
                           2) != 1)
      return zvCtlCbGoOn;
    // Set only after the answer 1, so a refusal is asked again at the next click, while an
    // acceptance holds for the rest of the run.
    warned = true;
  }
  if (gLanguageHooks.runMessageDialog) gLanguageHooks.runMessageDialog(owner);
  return zvCtlCbVerifyStoreEnd;
}

}  // namespace

// ---- Per-imposition overrides

SZvCab* PerImpositionPrefsValuesFromParams(SZvCab* params) {
  // A setting the command does not override shows the general preference in
  // force, so that every group shows what the command will use.
  ZvCabPtr inForce(ZvCabNewInner());
  FillCabForPerImpositionPrefs(inForce.get());
  SZvCab* values = ZvCabNewInner();
  for (const SOverride& o : kOverrides) {
    // For params holding only PDFX = PreserveAll, E2 becomes true with PDFX = PreserveAll, while
    // E1, E3 and E4 become false and their keys take the general preferences.
    const bool present = ZvCabKnown(params, o.key);
    ZvCabPutBool(values, o.box, present);
    const ASAtom atom = ZvCabGetAtom(present ? params : inForce.get(), o.key, ASAtomNull);
    // No radio in kOverrides has the value "?", so a setting without an atom selects none of them.
    ZvCabPutAtom(values, o.key, atom != ASAtomNull ? atom : ASAtomFromString("?"));
  }
  // The caller owns the new cabinet; PerImpositionPrefsDialog holds it in a ZvCabPtr.
  return values;
}

// The reverse of PerImpositionPrefsValuesFromParams. A checked box writes its key, and an
// unchecked one removes it, because the mere presence of the key is what marks an override. With
// E1 true and RegColour = CMYK, params gets RegColour = CMYK; with E1 false, any RegColour already
// in params goes.
void PerImpositionPrefsApplyValues(SZvCab* values, SZvCab* params) {
  for (int index : kApplyOrder) {
    const SOverride& o = kOverrides[index];
    if (ZvCabGetBool(values, o.box, false)) {
      const ASAtom atom = ZvCabGetAtom(values, o.key, ASAtomNull);
      ZvCabPutAtom(params, o.key, atom != ASAtomNull ? atom : ASAtomFromString("?"));
    } else {
      ZvCabRemove(params, o.key);
    }
  }
}

// Edits a separate value cabinet, so params stays untouched unless the dialog ends with OK.
// Returns true then, even if nothing was changed.
bool PerImpositionPrefsDialog(SZvCab* params) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.perimppref.title"), 0));
  SZvCtlDialog* d = dialog.get();
  Icon(d, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.perimppref.1"), nullptr);
  SZvCtlElem* reset =
      ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("common.button.resetall"), nullptr);
  ZvCtlSetActionCallback(reset, zvCtlTrigClick, PerImpositionPrefsReset, nullptr);
  for (const SOverride& o : kOverrides) {
    SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage(o.boxLabel), nullptr);
    ZvCtlSetExportKeyBoolean(o.box, true, box);
    SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
    Radios(d, group, o.key, o.values, o.labels, 3);
    // The radios can be used only while their box is checked; unchecked, they just show the
    // general preference in force.
    ZvCtlSetActionEnabledIfCheckedElem(box, group);
  }
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCabPtr values(PerImpositionPrefsValuesFromParams(params));
  // Declared after dialog and values, so it is destroyed before them: the run data refers to both.
  ZvCtlDataPtr dataHolder(ZvCtlCreateData(d));
  SZvCtlData* data = dataHolder.get();
  ZvCtlDataSetExportCab(data, values.get(), OverridesPositions());
  if (ZvCtlPlatformTestModal(data, nullptr) != kOkId) return false;
  PerImpositionPrefsApplyValues(values.get(), params);
  return true;
}

bool AnyPerImpositionOverridesFeedbackElem(SZvCab* params, SMacDialogInfo* window, SZvCtlElem* elem) {
  const bool any = AnyPerImpositionOverrides(params);
  // Without a window or an element this is a plain query: it reports whether there are overrides
  // and shows nothing.
  if (window == nullptr || elem == nullptr) return any;
  if (!any) {
    ZvCtlInfoElementSetInfoText(window, elem, GetSystemMessage("prefs.override.none"), nullptr, true);
    return false;
  }
  ZvCabPtr lines(ZvCabNewInner());
  PerImpositionOverridesDescriber(lines.get(), params);
  ZvCtlInfoElementSetTextFromDescCab(window, elem, lines.get());
  return true;
}

void PerImpositionPrefsControls(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                ZvCtlActionCallback clickProc, void* clickData, ZvCtlActionCallback initProc,
                                void* initData, SZvCtlElem** infoElem) {
  // One row: the label, what is set beside it (on its line, as every value
  // beside its label), then Set... .
  SZvCtlElem* row = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, flags, -1, "", parent);
  ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("prefs.override.1"), row);
  // (Room for a short description; a longer one is cut with "...", whole in
  // its tooltip.)
  constexpr int kInfoWidth = 200;
  SZvCtlElem* info = ZvCtlStockNewInfoStringElement(dialog, row, zvCtlFlag_SameRow, kInfoWidth,
                                                    GetSystemMessage("prefs.override.none"));
  SZvCtlElem* button =
      ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_LoneButton, -1, GetSystemMessage("common.button.set"), row);
  // With no data of its own, each callback gets the info element instead, ready to be passed to
  // AnyPerImpositionOverridesFeedbackElem. A caller that supplies its own data can get the element
  // through infoElem.
  ZvCtlSetActionCallback(button, zvCtlTrigClick, clickProc, clickData ? clickData : info);
  // Attached to the button, but meant for the text beside it: it runs once the dialog has loaded,
  // so the description can be filled in before the user clicks.
  ZvCtlSetActionCallback(button, zvCtlTrigAfterLoad, initProc, initData ? initData : info);
  if (infoElem) *infoElem = info;
}

// ---- The preferences dialog

ASInt32 PrefsMoreOptions(SZvCab* values, ASInt32 oldOptions) {
  // With neither key present there is no answer to apply, so the options come back unchanged. If
  // just one is present, the missing one counts as false.
  if (!ZvCabKnown(values, ".E1") && !ZvCabKnown(values, ".E2")) return oldOptions;
  // Only bits 2 and 4 are replaced; the others pass through. With oldOptions 3, .E1 false and .E2
  // true: 3 & ~6 is 1, and 1 | 4 gives 5.
  ASInt32 options = oldOptions & ~(2 | 4);
  if (ZvCabGetBool(values, ".E1", false)) options |= 2;
  if (ZvCabGetBool(values, ".E2", false)) options |= 4;
  return options;
}

// Runs on a click on OK in the preferences dialog. Every path returns zvCtlCbVerifyStoreEnd, so
// the OK goes ahead; holding Shift only puts the extra options dialog in front of it.
int PrefsOk(SMacDialogInfo* window, int, int, void*) {
  if ((ZvCtlGetHost().ModifierKeys() & kShiftKey) == 0) return zvCtlCbVerifyStoreEnd;
  SZvCtlData* parent = ZvCtlDataForDialog(window);
  SZvCab* values = parent ? parent->valueCab : nullptr;
  if (values == nullptr) return zvCtlCbVerifyStoreEnd;
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.prefsmore.title"), 0));
  SZvCtlDialog* d = dialog.get();
  Icon(d, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.prefsmore.3"), nullptr);
  ZvCtlSetExportKeyBoolean(".E1", true,
                           ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, "Show more variable data options", nullptr));
  ZvCtlSetExportKeyBoolean(
      ".E2", true, ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, "Show more split/merge (partials) options", nullptr));
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  // Seeded from gUIOptions so the boxes show the current bits. If the dialog then stores nothing,
  // PrefsMoreOptions gives back the same number, which is why the modal result needs no test.
  ZvCabPutBool(values, ".E1", (gUIOptions & 2) != 0);
  ZvCabPutBool(values, ".E2", (gUIOptions & 4) != 0);
  ZvCtlDataPtr dataHolder(ZvCtlCreateData(d));
  SZvCtlData* data = dataHolder.get();
  ZvCtlDataSetExportCab(data, values, nullptr);
  ZvCtlPlatformTestModal(data, nullptr);
  const ASInt32 options = PrefsMoreOptions(values, gUIOptions);
  // The cabinet belongs to the parent dialog and is committed as the general preferences, so these
  // temporary keys must not stay in it.
  ZvCabRemove(values, ".E1");
  ZvCabRemove(values, ".E2");
  if (options != gUIOptions) {
    gUIOptions = options;
    // Also written to the parent's cabinet, so that the commit in DoPrefsDialog carries the new
    // number and not the one loaded when the dialog opened.
    ZvCabPutInt(values, "UIOptions", options);
  }
  return zvCtlCbVerifyStoreEnd;
}

// Loads the stored preferences into a cabinet, fills gaps with the values in force, runs the
// dialog on it, and on OK applies and commits it. Returns true only for OK.
ASBool DoPrefsDialog(ASInt16) {
  ReadGeneralPrefs();
  ZvCabPtr values(LoadGeneralPrefsCab());
  // Automatic stamping is on unless the preferences say otherwise; an
  // unchanged dialog must not switch it off.
  if (!ZvCabKnown(values.get(), "AutoStamp")) ZvCabPutBool(values.get(), "AutoStamp", true);
  // Settings never stored show the values in force (the defaults on fresh
  // settings), so every radio group of the Imposition tab shows one.
  ZvCabPtr inForce(ZvCabNewInner());
  FillCabForPerImpositionPrefs(inForce.get());
  // Only missing keys are filled. The gaps are filled for the classic layout as well, which shows
  // no radios for PDFX, Flatten or BleedMode.
  for (const char* key : {"RegColour", "PDFX", "Flatten", "BleedMode"})
    if (!ZvCabKnown(values.get(), key)) ZvCabPutAtom(values.get(), key, ZvCabGetAtom(inForce.get(), key, ASAtomNull));
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.full.title"), 0));
  SZvCtlDialog* d = dialog.get();
  SPrefsTabs tabs;
  // The classic layout is one page without tabs; the imposition settings other than RegColour keep
  // the values already in the cabinet.
  if (gVFClassic) {
    Icon(d, nullptr);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.1"), nullptr);
    RegColourGroup(d, nullptr);
    SizesGroup(d, nullptr);
    StampGroup(d, nullptr);
    ClassicBox(d, nullptr);
  } else {
    SZvCab* entries = ZvCabNewInner();
    SZvCab* basic = ZvCtlAddListItemToCab(entries, GetSystemMessage("dlg.prefs.basic"), ASAtomFromString("E1"));
    ZvCabPutBool(basic, "D", true);
    ZvCtlAddListItemToCab(entries, GetSystemMessage("dlg.prefs.imposition"), ASAtomFromString("E2"));
    // "E0" is the key for the selected tab, so the choice lands among the preference values and is
    // removed again after OK.
    const int tabSet = ZvCtlStockTabCreate(d, nullptr, entries, nullptr, "E0", nullptr);
    tabs.tab[0] = ZvCtlStockTabGetElemForAction(d, tabSet, ASAtomFromString("E1"));
    tabs.tab[1] = ZvCtlStockTabGetElemForAction(d, tabSet, ASAtomFromString("E2"));
    for (SZvCtlElem* tab : tabs.tab) {
      ZvCtlSetActionCallback(tab, zvCtlTrigChecked, PrefsShowTabPage, &tabs);
      ZvCtlSetActionCallback(tab, zvCtlTrigAfterLoad, PrefsShowTabPage, &tabs);
    }
    SZvCtlElem* page = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, 100, "", nullptr);
    tabs.page[0] = page;
    Icon(d, page);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.1"), page);
    SizesGroup(d, page);
    StampGroup(d, page);
    SZvCtlElem* look = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.full.30"), page);
    ZvCtlSetExportKeyBoolean("NoTooltips", true,
                             ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.full.31"), look));
    ZvCtlSetExportKeyBoolean("NoCustomPanels", true,
                             ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.full.32"), look));
    // This branch runs only with gVFClassic off, so in effect one of the other three flags brings
    // the box.
    if (gVFClassic || gVFClassic2 || gVFClassic3 || gVFClassic4) ClassicBox(d, page);

    page = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, 101, "", nullptr);
    tabs.page[1] = page;
    Icon(d, page);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.20"), page);
    RegColourGroup(d, page);
    SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("pdfx.header"), page);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.21"), group);
    Radios(d, group, "PDFX", kOverrides[2].values, kOverrides[2].labels, 3);
    group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.full.22"), page);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.23"), group);
    // Shorter labels than those of the overrides dialog, with the same values, so both dialogs
    // store the same atoms.
    static const char* const kFlattenLabels[] = {"prefs.annots.ignore.short", "prefs.annots.flatten.short"};
    Radios(d, group, "Flatten", kOverrides[1].values, kFlattenLabels, 2);
    group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.full.24"), page);
    ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.full.25"), group);
    Radios(d, group, "BleedMode", kOverrides[3].values, kOverrides[3].labels, 3);
    ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, " ", page);
    // Must come after both pages are filled: it flags the elements that exist at this moment, and
    // one added later to a page would not be flagged.
    for (SZvCtlElem* tabPage : tabs.page) StoreEvenWhenHidden(tabPage);
    // With cancelParent false, a language change leaves this dialog open and the edits in it are
    // not lost.
    SetLanguagePrefsButton(d, nullptr, 0, false, "VELM_VelmarFolidorPlus5");
  }
  // Built by hand because it needs PrefsOk as its click callback. It keeps the id kOkId, which the
  // test of the modal result relies on.
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, PrefsOk, nullptr);
  ZvCtlStock_CancelButton(d);

  // Read before the run, because storing the dialog overwrites the same cabinet.
  const bool panelsBefore = ZvCabGetBool(values.get(), "NoCustomPanels", false);
  ZvCtlDataPtr dataHolder(ZvCtlCreateData(d));
  SZvCtlData* data = dataHolder.get();
  ZvCtlDataSetExportCab(data, values.get(), nullptr);
  if (ZvCtlPlatformTestModal(data, nullptr) != kOkId) return false;
  // The selected tab is dialog state, not a preference, so it goes before the cabinet is applied
  // and committed.
  ZvCabRemove(values.get(), "E0");
  VFPrefsFromCab(values.get(), true);
  CommitGeneralPrefsCab(values.get());
  // The panels menu and the control panel are rebuilt only if the setting really changed. The
  // comparison comes after the commit, so the rebuilding runs with the new preferences already in
  // place.
  if (const bool noPanels = ZvCabGetBool(values.get(), "NoCustomPanels", false); noPanels != panelsBefore) {
    RegeneratePanelsAVMenu(0);
    // Custom panels switched off: the control panel goes back to the standard one.
    if (noPanels) TurnOffCustomControlPanel();
    // Comes after TurnOffCustomControlPanel, so that the refresh already finds the custom panel
    // switched off.
    RefreshImpositionControlPanel();
  }
  return true;
}

void SetPrefsLanguageHooks(const SPrefsLanguageHooks& hooks) { gLanguageHooks = hooks; }

void SetLanguagePrefsButton(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, bool cancelParent,
                            const char* owner) {
  // Without a language dialog to run there is no button at all, and the private cabinet is left
  // alone.
  if (gLanguageHooks.runLanguageDialog == nullptr) return;
  SZvCtlElem* button =
      ZvCtlAddNewElement(dialog, zvCtlPushButton, flags, -1, GetSystemMessage("prefs.lang.button"), parent);
  // The cast only fits the void* parameter; PrefsLang reads the text back as const. The pointer
  // itself is kept, so owner must outlive the dialog, as a string literal does.
  ZvCtlSetActionCallback(button, zvCtlTrigClick, PrefsLang, const_cast<char*>(owner));
  // Stored per dialog, not per button: a second language button in the same dialog would replace
  // the setting for both.
  ZvCabPutBool(ZvCtlGetDialogAnonPrivateCabinet(dialog), "LangChangeCancelParent", cancelParent);
}
