// Reading and applying the general preferences, and the per-imposition keys
// that a command's parameters may carry.
#include "shell/GeneralPrefs.h"

#include <cstring>
#include <string>

#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/fonts/PlatFont.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MfContentsStreamer.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/ZvCtlActions.h"
#include "engine/ImposePrefs.h"
#include "engine/ResourceMerge.h"
#include "engine/SheetWriting.h"
#include "host/api/HostException.h"
#include "pdf/stamps/AutoStamping.h"

// Reads the stored general preferences once and spreads them over global variables that other code
// consults. ReadGeneralPrefs loads the cabinet and hands it to VFPrefsFromCab, which first applies
// the per-imposition keys and then the rest, so that classic mode can override some of both. The
// per-imposition functions can also work on any other cabinet: they apply, write, remove, detect
// or describe the same group of keys. Choices are stored as atoms and held in the globals as
// positions in the name tables, which makes the order of those tables part of the meaning.
ASInt16 gApplyPageSizeBleedBugFix = 1;
ASInt32 gBleedImposingPromptDefault = 1;
ASInt16 gHideWebPageAccess = 0, gCloneBlankPageBoxes = 1;
ASInt16 gNoToolButtonMenu = 0, gNoTooltips = 0, gVFClassic = 0, gVFClassic2 = 0, gVFClassic3 = 0, gVFClassic4 = 0;
ASInt16 gNoCollapseMenus = 0, gNoCustomPanels = 0;
ASInt32 gUIOptions = 0;
// Becomes 1 once the first read has been tried, whether or not it succeeded.
ASInt16 gVFPrefsLoaded = 0;

namespace {

constexpr const char* kGeneralKey = "Last:General";

// Remembers the one read of the preferences: whether it was started, how it ended, and the hooks
// to call. The first outcome is kept, so a failed read is not tried again by later calls.
struct SReadState {
  bool ran = false;
  bool result = false;
  bool initialLoad = false;
  SGeneralPrefsHooks hooks;
};

SReadState& Read() {
  // The static is built on first use, so the hooks can be set before this file's other objects are
  // initialised.
  static SReadState state;
  return state;
}

// A bool of the right type, else the fallback.
ASInt16 BoolOr(SZvCab* cab, const char* key, ASInt16 fallback) {
  return ZvCabGetType(cab, key) == zvCabTypeBool ? (ZvCabGetBool(cab, key, fallback) ? 1 : 0) : fallback;
}

// The position of a name is the number kept in the matching global: "None" is 3. The counts passed
// with these tables are written out at each call and must change with them.
constexpr const char* kFlattenNames[] = {"OnlyForms", "ExceptForms", "FormsAndFields", "None"};
// Positions in this table are cast straight to ERegColour, so its values have to follow the same
// order.
constexpr const char* kRegColourNames[] = {"AllSeps", "CMYK", "Black", "UsePrefs"};
constexpr const char* kPDFXNames[] = {"IgnoreAll", "PreserveAll"};
constexpr const char* kBleedNames[] = {"Prompt", "Use", "Ignore"};

// The perimposition keys written, cleared and (the first four) counted.
constexpr const char* kPerImpositionKeys[] = {"Flatten",         "RegColour",   "PDFX",       "BleedMode",
                                              "UseFormXObjects", "Acro5Tr2Fix", "Acro6OPIFix"};

}  // namespace

// Gives the position of the stored atom in names, compared with case. A missing key, another type
// or an unknown name all give the fallback; the describer passes -1 to tell these from a real
// choice, while the code that applies values passes a usable position.
ASInt32 PrefsAtomIndex(SZvCab* cab, const char* key, const char* const* names, int count, ASInt32 fallback) {
  if (ZvCabGetType(cab, key) != zvCabTypeAtom) return fallback;
  const char* value = ASAtomGetString(ZvCabGetAtom(cab, key, ASAtomNull));
  for (int i = 0; i < count; ++i)
    if (value && std::strcmp(value, names[i]) == 0) return i;
  return fallback;
}

void SetGeneralPrefsHooks(const SGeneralPrefsHooks& hooks) { Read().hooks = hooks; }

void SetPerImpositionPrefsFromCab(SZvCab* cab) {
  // The test for the key lets a partial cabinet change just what it names. A key that is present
  // but not understood does change the global: an unknown "Flatten" gives 3, "None".
  if (ZvCabKnown(cab, "Flatten")) gImpositionFieldsOption = PrefsAtomIndex(cab, "Flatten", kFlattenNames, 4, 3);
  if (ZvCabKnown(cab, "RegColour"))
    SetRegColour(static_cast<ERegColour>(PrefsAtomIndex(cab, "RegColour", kRegColourNames, 4, 0)));
  if (ZvCabKnown(cab, "PDFX")) gPDFXMode = PrefsAtomIndex(cab, "PDFX", kPDFXNames, 2, 0);
  if (ZvCabKnown(cab, "BleedMode")) gBleedImposingMode = PrefsAtomIndex(cab, "BleedMode", kBleedNames, 3, 0);
  if (ZvCabKnown(cab, "UseFormXObjects"))
    gImpositionUseFormXObjects =
        ZvCabGetType(cab, "UseFormXObjects") == zvCabTypeInt ? ZvCabGetInt(cab, "UseFormXObjects", 0) : 0;
  if (ZvCabKnown(cab, "Acro5Tr2Fix")) gApplyTr2Fix = BoolOr(cab, "Acro5Tr2Fix", 1);
  if (ZvCabKnown(cab, "Acro6OPIFix")) gApplyOPIFix = BoolOr(cab, "Acro6OPIFix", 1) != 0;
  // Read from every cabinet: a cabinet without it switches the fix on.
  gApplyPageSizeBleedBugFix = BoolOr(cab, "PageSizeBleedBugFix", 1);
}

void FillCabForPerImpositionPrefs(SZvCab* cab) {
  auto atom = [](const char* const* names, int count, ASInt32 v) {
    // A global outside its table is written as the first name, so a PDFX mode of 2 is stored as
    // "IgnoreAll" and nothing is read past the end.
    return ASAtomFromString(names[v >= 0 && v < count ? v : 0]);
  };
  ZvCabPutAtom(cab, "Flatten", atom(kFlattenNames, 4, gImpositionFieldsOption));
  ZvCabPutAtom(cab, "RegColour", atom(kRegColourNames, 4, gRegistrationColour));
  ZvCabPutAtom(cab, "PDFX", atom(kPDFXNames, 2, gPDFXMode));
  ZvCabPutAtom(cab, "BleedMode", atom(kBleedNames, 3, gBleedImposingMode));
  ZvCabPutInt(cab, "UseFormXObjects", gImpositionUseFormXObjects);
  ZvCabPutBool(cab, "Acro5Tr2Fix", gApplyTr2Fix != 0);
  ZvCabPutBool(cab, "Acro6OPIFix", gApplyOPIFix);
}

void ClearPerImpositionPrefsInCab(SZvCab* cab) {
  for (const char* key : kPerImpositionKeys) ZvCabRemove(cab, key);
}

bool AnyPerImpositionOverrides(SZvCab* cab) {
  // Only the first four keys count, so a cabinet holding just "UseFormXObjects" or one of the two
  // fixes answers false. Reordering the key table would change this answer.
  for (int i = 0; i < 4; ++i)
    if (ZvCabKnown(cab, kPerImpositionKeys[i])) return true;
  return false;
}

void PerImpositionOverridesDescriber(SZvCab* description, SZvCab* params) {
  auto line = [&](std::string text) {
    // The text is shortened to the 1000 limit before it is stored, without splitting a character.
    text = UTF8Cut(std::move(text), 1000);
    ZvCabPutStringCopy(description, "", text.c_str());
  };
  const char* bad = "common.unknownorbad";
  if (ZvCabKnown(params, "RegColour")) {
    static const char* const keys[] = {"prefs.regcolor.all", "prefs.regcolor.cmyk", "prefs.regcolor.black"};
    ASInt32 v = PrefsAtomIndex(params, "RegColour", kRegColourNames, 4, -1);
    // The phrase table has three entries for four names, so "UsePrefs", at position 3, takes the
    // unknown phrase, as does a value that was not recognised.
    line(std::string(GetSystemMessage("prefs.regcolor.desc")) + GetSystemMessage(v >= 0 && v < 3 ? keys[v] : bad));
  }
  if (ZvCabKnown(params, "PDFX")) {
    static const char* const keys[] = {"pdfx.ignore", "pdfx.preserve"};
    ASInt32 v = PrefsAtomIndex(params, "PDFX", kPDFXNames, 2, -1);
    line(std::string(GetSystemMessage("prefs.pdfx.desc")) + GetSystemMessage(v >= 0 ? keys[v] : bad));
  }
  if (ZvCabKnown(params, "BleedMode")) {
    // These keys follow the order of kBleedNames, so the first belongs to "Prompt".
    static const char* const keys[] = {"dlg.perimppref.11", "dlg.perimppref.10", "dlg.perimppref.9"};
    ASInt32 v = PrefsAtomIndex(params, "BleedMode", kBleedNames, 3, -1);
    line(std::string(GetSystemMessage("dlg.full.24")) + GetSystemMessage("common.special.colon.space") +
         GetSystemMessage(v >= 0 ? keys[v] : bad));
  }
  if (ZvCabKnown(params, "Flatten")) {
    ASInt32 v = PrefsAtomIndex(params, "Flatten", kFlattenNames, 4, -1);
    // Positions 3 and 2 have phrases of their own; the other names and unknown values share the
    // unknown phrase.
    const char* key = v == 3 ? "prefs.annots.ignore.short" : v == 2 ? "prefs.annots.flatten.short" : bad;
    line(std::string(GetSystemMessage("prefs.desc.annots")) + GetSystemMessage(key));
  }
}

void VFPrefsFromCab(SZvCab* cab, bool interactive) {
  SReadState& r = Read();
  SetPerImpositionPrefsFromCab(cab);
  if (ZvCabKnown(cab, "BleedPromptDefault")) {
    ASInt32 v = PrefsAtomIndex(cab, "BleedPromptDefault", kBleedNames, 3, 0);
    // "Prompt" cannot be the default answer of the prompt itself, so 0 becomes 1, "Use"; 2,
    // "Ignore", stays.
    gBleedImposingPromptDefault = v == 0 ? 1 : v;
  }
  SetAutoStamping(BoolOr(cab, "AutoStamp", 1) != 0);
  gNupSheetTolerance =
      ZvCabGetType(cab, "NupSheetTolerance") == zvCabTypeDouble ? ZvCabGetDouble(cab, "NupSheetTolerance", 0.01) : 0.01;
  // Two kinds of fallback are used from here on. A constant puts a preference back to that value
  // when its key is missing, while passing the global itself keeps the current setting.
  gHideWebPageAccess = BoolOr(cab, "HideWebPageAccess", 0);
  gRemoveStructureInNewDoc = BoolOr(cab, "RemoveTagsOnNewDoc", 1);
  gCloneBlankPageBoxes = BoolOr(cab, "CopyBlankPageBoxes", gCloneBlankPageBoxes);
  gAllowPageDuplication = BoolOr(cab, "AllowPageDuplication", gAllowPageDuplication);
  gNoToolButtonMenu = BoolOr(cab, "NoToolButtonMenu", gNoToolButtonMenu);
  gNoTooltips = BoolOr(cab, "NoTooltips", gNoTooltips);
  // The flag travels as a number inside a pointer argument, 0 or 1, and is not an address.
  ZvCtlDisableAllTooltips(gNoTooltips != 0, reinterpret_cast<void*>(static_cast<intptr_t>(r.initialLoad)));
  if (!BoolOr(cab, "Classic", 0)) {
    gVFClassic = 0;
  } else if (!gVFClassic) {
    // This branch runs only on the change from off to on, so the note is not repeated while
    // classic mode stays on, and the first silent load does not show it.
    if (interactive) NoteMessageUTF8(GetSystemMessage("prefs.note.hidenew"));
    gVFClassic = 1;
    // These assignments must stay below the reading of the same settings above, which would
    // otherwise overwrite them.
    gPDFXMode = 0;
    gImpositionFieldsOption = 3;
    // 8092, not 8192, on purpose: classic mode keeps the tolerance its stored
    // layouts were measured with.
    gNupSheetTolerance = 1.0 / 8092.0;
  }
  // These three flags are only switched on here: a missing or false key leaves an earlier 1 in
  // place, unlike "Classic", which is cleared.
  if (BoolOr(cab, "ClassicV2", 0)) gVFClassic2 = 1;
  if (BoolOr(cab, "ClassicV3", 0)) gVFClassic3 = 1;
  if (BoolOr(cab, "ClassicV4", 0)) gVFClassic4 = 1;
  gNoCollapseMenus = BoolOr(cab, "NoCollapseMenus", 0);
  gStoreIdentityInCommandLists = BoolOr(cab, "StoreIdentity", 0) != 0;
  gNoCustomPanels = BoolOr(cab, "NoCustomPanels", 0);
  if (ZvCabGetType(cab, "UIOptions") == zvCabTypeInt) gUIOptions = ZvCabGetInt(cab, "UIOptions", gUIOptions);
  // The font lookup hints: only a stored number applies; a missing value or
  // one of another type leaves the hints as they are.
  if (ZvCabGetType(cab, "FontFlags") == zvCabTypeInt) PlatFontSetControlFlagHints(ZvCabGetInt(cab, "FontFlags", -1));
  if (ZvCabGetType(cab, "EmbedXML") == zvCabTypeInt) gXMLEmbedMode = ZvCabGetInt(cab, "EmbedXML", 0);
  // The most decoded bytes one content stream may have, in MiB (the default when unset or not above 0).
  const ASInt32 streamMiB =
      ZvCabGetType(cab, "MaxContentStreamMiB") == zvCabTypeInt ? ZvCabGetInt(cab, "MaxContentStreamMiB", 0) : 0;
  // Shifting by 20 turns MiB into bytes: 64 becomes 67,108,864. The value is widened first,
  // because 4096 MiB is already 2 to the power 32 and would not fit in 32 bits.
  SetContentStreamLimit(streamMiB > 0 ? static_cast<ASUns64>(streamMiB) << 20 : 0);
  // The cabinet passed in is changed as well as read, so a caller must expect these two entries in
  // it afterwards.
  ZvCabPutBool(cab, "SpareBT", true);
  ZvCabPutBool(cab, "SpareBF", false);
}

SZvCab* LoadGeneralPrefsCab() { return LoadVFParametersNoNull(kGeneralKey); }

void CommitGeneralPrefsCab(SZvCab* cab) { MergeAndStoreVFParameters(kGeneralKey, cab); }

bool ReadGeneralPrefs() {
  SReadState& r = Read();
  if (r.ran) return r.result;
  // Set before the work starts, so a call made while the preferences are loading returns at once
  // with false and does not start a second load.
  r.ran = true;
  r.initialLoad = true;
  try {
    ZvCabPtr copy(LoadGeneralPrefsCab());
    VFPrefsFromCab(copy.get(), false);
    r.result = true;
  } catch (const HostException& e) {
    // A host exception ends here as a message with its code. The result stays false, and the
    // globals hold whatever was applied before the failure.
    AutoExceptionMessageUTF8(GetSystemMessage("impprefs.task.readgeneralprefs"), e.code());
  }
  r.initialLoad = true;
  gVFPrefsLoaded = 1;
  // The hook is optional and runs after the globals are set, so a menu rebuilt by it sees the new
  // values. It is called after a failed read too.
  if (r.hooks.regeneratePanelsMenu) r.hooks.regeneratePanelsMenu(1);
  return r.result;
}

namespace {

// The globals as the program starts, before any preference is applied: the
// test reset restores these, so a wrong initial value shows in the tests.
struct SInitialPrefs {
  // The member initialisers copy the globals at the moment the object is built, so it must be
  // built before any preference is applied.
  ASInt32 fields = gImpositionFieldsOption, pdfx = gPDFXMode, bleed = gBleedImposingMode;
  ASInt32 formXObjects = gImpositionUseFormXObjects, promptDefault = gBleedImposingPromptDefault;
  ERegColour regColour = gRegistrationColour;
  ASInt16 tr2 = gApplyTr2Fix, pageSizeBleed = gApplyPageSizeBleedBugFix;
  bool opi = gApplyOPIFix;
  double tolerance = gNupSheetTolerance;
  ASInt16 hideWeb = gHideWebPageAccess, removeStructure = gRemoveStructureInNewDoc;
  ASInt16 cloneBoxes = gCloneBlankPageBoxes, duplication = gAllowPageDuplication;
  ASInt32 uiOptions = gUIOptions;
};
// Dynamic initialisation: runs after the constant initialisation of the globals it reads.
const SInitialPrefs kInitialPrefs;

}  // namespace

// clang-format off
void ResetGeneralPrefsForTest() {
  // The hooks are carried over because the whole state is replaced. With the state cleared, the
  // next ReadGeneralPrefs loads the cabinet again.
  SGeneralPrefsHooks hooks = Read().hooks;
  Read() = SReadState{};
  Read().hooks = hooks;
  const SInitialPrefs& i = kInitialPrefs;
  // The colour is restored through its setter, the same way it is applied from a cabinet, while
  // the other values are assigned directly.
  gImpositionFieldsOption = i.fields; SetRegColour(i.regColour); gBleedImposingMode = i.bleed;
  gImpositionUseFormXObjects = i.formXObjects; gApplyTr2Fix = i.tr2; gApplyPageSizeBleedBugFix = i.pageSizeBleed;
  gApplyOPIFix = i.opi; gBleedImposingPromptDefault = i.promptDefault;
  gNupSheetTolerance = i.tolerance; gHideWebPageAccess = i.hideWeb; gRemoveStructureInNewDoc = i.removeStructure;
  gCloneBlankPageBoxes = i.cloneBoxes; gAllowPageDuplication = i.duplication;
  gNoToolButtonMenu = gNoTooltips = gVFClassic = gVFClassic2 = gVFClassic3 = gVFClassic4 = 0;
  gNoCollapseMenus = gNoCustomPanels = 0; gStoreIdentityInCommandLists = false; gUIOptions = i.uiOptions;
  gVFPrefsLoaded = 0;
  gPDFXMode = i.pdfx;
  // Zero selects the default limit, as it does when the preference is not set.
  SetContentStreamLimit(0);
}
// clang-format on
