// The colour dialog and the colour preview element (see ImpColDialog.h).
#include "pdf/colour/ImpColDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"
#include "host/api/HostException.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/memfile/PdfPreviewElem.h"

namespace {

// Builds the colour dialog and its preview, and keeps both in step while the user edits. A typed
// digit or a newly checked mode ends in ImpColDialogRegeneratePreview, which turns the display
// keys into a colour string, stores it under ".E1" of the run's cabinet and sends the refresh
// trigger; ImpColPDFCtlRegenerate then draws from that string. The mode callbacks depend on order:
// they must read the old ".E1" before the regeneration overwrites it. ImpColSelect runs all this
// on a duplicate cabinet and hands one string back after OK.
constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr const char* kModeKey = ".ColMode";
// The preview's private cabinet uses the same key name for something else: there ".E1" is the
// fallback colour and ".E2" names the key to draw. Check which cabinet is meant before changing
// either.
constexpr const char* kCurrentKey = ".E1";

// The run's value cabinet with the current element values stored over a
// copy of it (the caller owns the copy); null when the window has no run.
ZvCabPtr CurrentValues(SMacDialogInfo* window) {
  if (ZvCtlDataForDialog(window) == nullptr) return nullptr;
  // Storing into a copy leaves the run's own ".E1" as it was, and PreviousColour relies on that to
  // find the colour of the mode just left.
  ZvCabPtr copy(ZvCabNewInner());
  ZvCtlAdvanceExport(window, copy.get(), 0x1);
  return copy;
}

// The colour string under ".E1" of the run's value cabinet (the colour as it
// was before the change now being handled).
SImpColDesc PreviousColour(SMacDialogInfo* window) {
  SImpColDesc desc;
  SZvCab* values = ZvCtlExportCabForDialog(window);
  // With no run cabinet or no stored string the text is null, which parses as empty, so neither
  // mode callback finds a colour to carry over.
  ImpColStringFillDesc(values != nullptr ? ZvCabGetString(values, kCurrentKey) : nullptr, &desc);
  return desc;
}

// Gives six digits for the ".Web" field: 1.000 0.502 0.000 becomes channels 255, 128, 0 and then
// "FF8000". The clamp matters because the numbers in a colour string are not limited to 0..1: a
// channel of 300 would print as the three digits "12C" and a negative one as eight, and the field
// accepts exactly six.
std::string HexOf(const double* c) {
  char web[16];
  std::snprintf(web, sizeof web, "%02X%02X%02X", std::clamp(ImpColChannel255(c[0]), 0, 255),
                std::clamp(ImpColChannel255(c[1]), 0, 255), std::clamp(ImpColChannel255(c[2]), 0, 255));
  return web;
}

// Loads the keys of a scratch cabinet into the dialog.
template <class Fill>
void LoadIntoDialog(SMacDialogInfo* window, Fill&& fill) {
  // This sets the elements in the window. Each caller goes on to call
  // ImpColDialogRegeneratePreview, which brings ".E1" into line with the new values.
  ZvCabPtr values(ZvCabNewInner());
  fill(values.get());
  ZvCtlLoadElementsFromSpecificCab(window, values.get());
}

// An integer field sized for three digits that regenerates the preview as the user types.
SZvCtlElem* IntField(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* key, int maximum,
                     void** slot) {
  SZvCtlElem* field = ZvCtlAddNewElement(dialog, zvCtlEditText, flags, -1, "999", parent);
  ZvCtlSetExportKeyEditInt(key, 0, maximum, field);
  ZvCtlSetActionCallback(field, zvCtlTrigTyped, ImpColDialogRegeneratePreview, slot);
  return field;
}

// A row of (label message, key) fields, each followed by the suffix text
// when one is given and separated by the two-blank spacer (hidden at open).
SZvCtlElem* FieldRow(SZvCtlDialog* dialog, SZvCtlElem* page, const char* const (*fields)[2], int count, int maximum,
                     const char* suffix, bool spacers, void** slot) {
  SZvCtlElem* last = nullptr;
  for (int i = 0; i < count; ++i) {
    // The last element of the row must go without the same-row flag so that the row ends there.
    // With a suffix that is the last suffix text (the percent sign after ".K"), without one it is
    // the last field itself (".B").
    const bool lastField = i == count - 1;
    ZvCtlBuildMessageText(dialog, page, fields[i][0], zvCtlFlag_SameRow);
    last = IntField(dialog, page, (lastField && !suffix) ? 0 : zvCtlFlag_SameRow, fields[i][1], maximum, slot);
    if (suffix) last = ZvCtlBuildText(dialog, page, suffix, lastField ? 0 : zvCtlFlag_SameRow);
    if (spacers && !lastField) ZvCtlBuildText(dialog, page, "  ", zvCtlFlag_SameRow | zvCtlFlag_Hidden);
  }
  return last;
}

// One mode choice: mode is the atom stored under ".ColMode" and also the first word of the colour
// string, so it must match the forms in ImpCol.h exactly. A null captionKey marks the choice whose
// caption the caller may supply.
struct SModeRadio {
  const char* mode;
  const char* captionKey;
};

}  // namespace

// ---- Callbacks

int ImpColDialogRegeneratePreview(SMacDialogInfo* window, int, int, void* slot) {
  // The slot stays null until ImpColElements has created the preview; before that there is nothing
  // to refresh.
  if (slot == nullptr || *static_cast<void**>(slot) == nullptr || window == nullptr) return zvCtlCbGoOn;
  SZvCab* import = ZvCtlExportCabForDialog(window);
  ZvCabPtr values = CurrentValues(window);
  if (import == nullptr || !values) return zvCtlCbGoOn;
  // The conversion runs on the copy, so the display keys in the run's cabinet are not touched.
  // While fewer than six hexadecimal digits are typed the result is "Default", and the preview
  // shows the fallback colour.
  ImpColConvertParamsFromDisplay(values.get(), kCurrentKey);
  // This must come before the refresh, because the preview takes its colour from a fresh copy of
  // the run's cabinet.
  ZvCabPutStringCopy(import, kCurrentKey, ZvCabGetString(values.get(), kCurrentKey));
  // The string has been copied by now, so the scratch values can go before the refresh makes the
  // preview build its own.
  values.reset();
  ZvCtlDoUserActionForDialog(window, zvCtlTrigRefresh);
  return zvCtlCbGoOn;
}

// When the radio is checked, ".E1" still describes the previous mode. A hexadecimal ff8000, held
// as 1.000 0.502 0.000, therefore puts 255, 128 and 0 into the RGB fields; after any other mode no
// channels are loaded.
int ImpColDialogModeChangedToRGB(SMacDialogInfo* window, int controlId, int trigger, void* slot) {
  const SImpColDesc before = PreviousColour(window);
  if (before.type == kImpColWebDeviceRGB) {
    LoadIntoDialog(window, [&](SZvCab* v) {
      ZvCabPutInt(v, ".R", ImpColChannel255(before.c[0]));
      ZvCabPutInt(v, ".G", ImpColChannel255(before.c[1]));
      ZvCabPutInt(v, ".B", ImpColChannel255(before.c[2]));
    });
  }
  return ImpColDialogRegeneratePreview(window, controlId, trigger, slot);
}

int ImpColDialogModeChangedToWeb(SMacDialogInfo* window, int controlId, int trigger, void* slot) {
  const SImpColDesc before = PreviousColour(window);
  // Gray, CMYK and the other forms are not converted; after them ".Web" is not loaded from the old
  // colour.
  if (before.type == kImpColDeviceRGB)
    LoadIntoDialog(window, [&](SZvCab* v) { ZvCabPutStringCopy(v, ".Web", HexOf(before.c).c_str()); });
  return ImpColDialogRegeneratePreview(window, controlId, trigger, slot);
}

int ImpColourPicker(SMacDialogInfo* window, int controlId, int trigger, void* slot) {
  ZvCabPtr values = CurrentValues(window);
  if (!values) return zvCtlCbGoOn;
  int rgb[3] = {ZvCabGetInt(values.get(), ".R", 0), ZvCabGetInt(values.get(), ".G", 0),
                ZvCabGetInt(values.get(), ".B", 0)};
  SImpColDesc current;
  ImpColStringFillDesc(ZvCabGetString(values.get(), kCurrentKey), &current);
  // In hexadecimal mode the ".R", ".G" and ".B" fields need not match the colour shown, so the
  // starting channels come from the parsed string instead.
  if (current.type == kImpColWebDeviceRGB)
    for (int i = 0; i < 3; ++i) rgb[i] = ImpColChannel255(current.c[i]);
  std::uint16_t in[3], out[3] = {0, 0, 0};
  // A typed value outside 0..255 starts the picker at the nearest channel value.
  for (int i = 0; i < 3; ++i) in[i] = static_cast<std::uint16_t>(std::clamp(rgb[i], 0, 255) / 255.0 * 65535.0);
  if (!ZvCtlGetPlatform().PickColour(window, in, out)) return zvCtlCbGoOn;
  // The window may have gone while the picker was open, so this is tested before anything is
  // loaded into it.
  if (!DialogTraceWindowIsLive(window)) return zvCtlCbGoOn;
  LoadIntoDialog(window, [&](SZvCab* v) {
    // The mode is loaded together with the channels; otherwise a pick made from Default or
    // hexadecimal mode would be composed under the old mode and the channels ignored.
    ZvCabPutAtom(v, kModeKey, ASAtomFromString("DeviceRGB"));
    ZvCabPutInt(v, ".R", static_cast<ASInt32>(out[0] / 65535.0 * 255.0));
    ZvCabPutInt(v, ".G", static_cast<ASInt32>(out[1] / 65535.0 * 255.0));
    ZvCabPutInt(v, ".B", static_cast<ASInt32>(out[2] / 65535.0 * 255.0));
  });
  ImpColDialogRegeneratePreview(window, controlId, trigger, slot);
  ZvCtlGetPlatform().RedrawNow(window);
  return zvCtlCbGoOn;
}

int ImpColPDFCtlRegenerate(SMacDialogInfo* window, int controlId, int, void* previewCab) {
  auto* cab = static_cast<SZvCab*>(previewCab);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* elem = data != nullptr ? ZvCtlElemFromId(data, controlId) : nullptr;
  if (cab == nullptr || elem == nullptr) return zvCtlCbGoOn;
  // The element was found, so the window has a run, and CurrentValues gives null only without one.
  // That is why the result is used below without a test.
  ZvCabPtr values = CurrentValues(window);
  const char* key = ZvCabGetString(cab, ".E2");
  const std::string stream = ImpColPreviewStream(key != nullptr ? ZvCabGetString(values.get(), key) : nullptr,
                                                 ZvCabGetString(cab, ".E1"), elem->forcedWidth, elem->forcedHeight);
  try {
    PDFCtlSetStream(window, static_cast<ASInt16>(controlId), stream.c_str(), -1);
  } catch (const HostException&) {
    WarnMessageUTF8(GetSystemMessage("pdfctl.err.preview"));
  }
  return zvCtlCbGoOn;
}

// Serves the framework's export calls for the hexadecimal field; for the two verify calls 0
// accepts the text and 1 refuses it.
int ImpColWebColourExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                  void*) {
  switch (callType) {
    case zvCtlExportLoad: {
      const char* web = cab != nullptr ? ZvCabGetString(cab, ".Web") : nullptr;
      MacCocoaDialogSetItemText(window, controlId, web != nullptr ? web : "ffffff");
      return 0;
    }
    case zvCtlExportStore:
      // Incomplete text is stored as well, since the live preview stores values while the user is
      // still typing. Refusing it is left to the verify calls.
      if (cab != nullptr)
        ZvCabPutStringCopy(cab, ".Web",
                           ImpColTrimWebText(MacCocoaDialogGetItemTextString(window, controlId).c_str()).c_str());
      return 0;
    case zvCtlExportVerify:
    case zvCtlExportVerifyOwnFeedback:
      // The test trims the text itself, so " #ff8000 " passes here and is stored as "ff8000".
      if (ImpColWebTextIsValid(MacCocoaDialogGetItemTextString(window, controlId).c_str())) return 0;
      if (callType == zvCtlExportVerifyOwnFeedback) ErrMessageUTF8(GetSystemMessage("impcol.err.hex"));
      return 1;
    case zvCtlExportRefusal:
      if (cab != nullptr && key != nullptr) ZvCabPutStringCopy(cab, key, GetSystemMessage("impcol.err.hex"));
      return 0;
    default: return 0;
  }
}

// ---- Elements and dialog

SZvCtlElem* ImpColPDFCtlPreview(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* key,
                                const char* fallback, ASInt16 width, ASInt16 height) {
  // The element starts with a blank stream and gets its first picture from the after-load trigger.
  SZvCtlElem* preview = ZvCtlNewPDFCtlStream(dialog, flags, -1, parent, 2, width, height, " ", -1);
  SZvCab* cab = ZvCtlGetDialogAnonPrivateCabinet(dialog);
  // Without a fallback the key stays absent, and the drawing callback then passes null on to
  // ImpColPreviewStream.
  if (fallback != nullptr) ZvCabPutStringCopy(cab, ".E1", fallback);
  ZvCabPutStringCopy(cab, ".E2", key);
  ZvCtlSetActionCallback(preview, zvCtlTrigAfterLoad, ImpColPDFCtlRegenerate, cab);
  ZvCtlSetActionCallback(preview, zvCtlTrigRefresh, ImpColPDFCtlRegenerate, cab);
  return preview;
}

SZvCtlElem* ImpColElements(SZvCtlDialog* dialog, SZvCtlElem* parent, void*, const char* defaultCaption,
                           const char* previewFallback) {
  // The fields take the slot's address because the preview they refresh is created further down;
  // the slot is filled then, and the callbacks look through it when they run.
  void** slot = ZvCtlGetDialogPrivatePointer(dialog);

  // The mode radios, in one row.
  static const SModeRadio kModes[] = {{"Default", nullptr},
                                      {"DeviceCMYK", "impcol.dlg.mode.cmyk"},
                                      {"DeviceRGB", "impcol.dlg.mode.rgb"},
                                      {"WebDeviceRGB", "impcol.dlg.mode.hex"},
                                      {"DeviceGray", "impcol.dlg.mode.gray"},
                                      {"Registration", "impcol.dlg.mode.reg"}};
  constexpr int kModeCount = sizeof kModes / sizeof kModes[0];
  SZvCtlElem* radios[kModeCount];
  const ASAtom group = ASAtomFromString(kModeKey);
  for (int i = 0; i < kModeCount; ++i) {
    const char* caption = kModes[i].captionKey != nullptr ? GetSystemMessage(kModes[i].captionKey)
                          : defaultCaption != nullptr     ? defaultCaption
                                                          : GetSystemMessage("impcol.fmt.default");
    std::uint32_t flags = i + 1 < kModeCount ? zvCtlFlag_SameRow : zvCtlFlag_NoWrap;
    if (i == 0) flags |= zvCtlFlag_Initially;
    radios[i] = ZvCtlAddNewElement(dialog, zvCtlRadioButton, flags, -1, caption, parent);
    // All the radios export under the one key, each with its own atom, so the checked one decides
    // ".ColMode".
    ZvCtlSetExportKeyAtom(kModeKey, ASAtomFromString(kModes[i].mode), radios[i]);
    ZvCtlRadioButtonSetGroup2(group, dialog, radios[i]);
  }

  // One page of fields per mode, sharing one place.
  const char* percent = GetSystemMessage("common.special.percent.1");
  SZvCtlElem* cmyk = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", parent);
  static const char* const kCmyk[][2] = {{"impcol.dlg.value.cmyk.c", ".C"},
                                         {"impcol.dlg.value.cmyk.m", ".M"},
                                         {"impcol.dlg.value.cmyk.y", ".Y"},
                                         {"impcol.dlg.value.cmyk.k", ".K"}};
  FieldRow(dialog, cmyk, kCmyk, 4, 100, percent, true, slot);
  SZvCtlElem* rgb = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", parent);
  static const char* const kRgb[][2] = {
      {"impcol.dlg.value.rgb.r", ".R"}, {"impcol.dlg.value.rgb.g", ".G"}, {"impcol.dlg.value.rgb.b", ".B"}};
  FieldRow(dialog, rgb, kRgb, 3, 255, nullptr, true, slot);
  SZvCtlElem* gray = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", parent);
  ZvCtlBuildMessageText(dialog, gray, "impcol.dlg.value.gray.1", zvCtlFlag_SameRow);
  IntField(dialog, gray, zvCtlFlag_SameRow, ".Gray", 255, slot);
  ZvCtlBuildMessageText(dialog, gray, "impcol.dlg.value.gray.2");
  SZvCtlElem* hex = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", parent);
  ZvCtlBuildMessageText(dialog, hex, "impcol.dlg.value.hex.1", zvCtlFlag_SameRow);
  // The sample text has seven characters, room for a "#" and six digits.
  SZvCtlElem* web = ZvCtlAddNewElement(dialog, zvCtlEditText, zvCtlFlag_SameRow, -1, "aaaaaaa", hex);
  ZvCtlSetExportKeyProc(".Web", ImpColWebColourExportCallback, nullptr, web);
  // The preview follows the hexadecimal digits as they are typed too.
  ZvCtlSetActionCallback(web, zvCtlTrigTyped, ImpColDialogRegeneratePreview, slot);
  ZvCtlBuildMessageText(dialog, hex, "impcol.dlg.value.hex.2");
  SZvCtlElem* reg = ZvCtlAddNewElement(dialog, zvCtlAlternativePage, 0, -1, "", parent);
  ZvCtlBuildMessageText(dialog, reg, "impcol.dlg.value.reg.1", zvCtlFlag_SameRow);
  IntField(dialog, reg, zvCtlFlag_SameRow, ".Reg", 100, slot);
  ZvCtlBuildMessageText(dialog, reg, "impcol.dlg.value.reg.2");

  // The system picker.
  SZvCtlElem* pick = ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_LoneButton | zvCtlFlag_SameRow, -1,
                                        GetSystemMessage("impcol.dlg.pick.1"), parent);
  ZvCtlSetActionCallback(pick, zvCtlTrigClick, ImpColourPicker, slot);
  ZvCtlBuildMessageText(dialog, parent, "impcol.dlg.pick.2");

  // The preview of the current colour.
  *slot = ImpColPDFCtlPreview(dialog, parent, 0, kCurrentKey, previewFallback, 400, 50);
  ZvCtlBuildMessageText(dialog, parent, "impcol.dlg.approx");

  // Checking a radio shows its page, updates the preview and sets the picker button.
  SZvCtlElem* pages[kModeCount] = {nullptr, cmyk, rgb, hex, gray, reg};
  const ZvCtlActionCallback callbacks[kModeCount] = {ImpColDialogRegeneratePreview, ImpColDialogRegeneratePreview,
                                                     ImpColDialogModeChangedToRGB,  ImpColDialogModeChangedToWeb,
                                                     ImpColDialogRegeneratePreview, ImpColDialogModeChangedToWeb};
  // A value of -1 installs no action, so checking Registration leaves the picker button in the
  // state it had.
  const int pickState[kModeCount] = {zvCtlActEnable, zvCtlActDisable, zvCtlActEnable,
                                     zvCtlActEnable, zvCtlActDisable, -1};
  for (int i = 0; i < kModeCount; ++i) {
    if (pages[i] != nullptr) ZvCtlSetActionVisibleIfCheckedElem(radios[i], pages[i]);
    ZvCtlSetActionCallback(radios[i], zvCtlTrigChecked, callbacks[i], slot);
    // One after-load action is enough to compose ".E1" from the loaded display keys when the
    // window opens, so the other radios get none.
    if (i == 0) ZvCtlSetActionCallback(radios[i], zvCtlTrigAfterLoad, callbacks[i], slot);
    if (pickState[i] >= 0) ZvCtlSetActionElem(radios[i], zvCtlTrigChecked, pickState[i], pick);
  }
  return radios[0];
}

SZvCtlDialog* ImpColSimpleDialog(void* ignored, const char* defaultCaption, const char* previewFallback) {
  // The owning pointer frees the half-built dialog if a later step raises; release hands it to the
  // caller once it is complete.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("impcol.dlg.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ImpColElements(d, nullptr, ignored, defaultCaption, previewFallback);
  // OK verifies, stores and ends (Return); Cancel ends (Escape).
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, kOkId,
                     GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, kCancelId,
                     GetSystemMessage("common.button.cancel"), nullptr);
  return dialog.release();
}

ASBool ImpColSelect(const char* current, const char* key, const char* defaultCaption, const char* previewFallback,
                    SZvCab* cab) {
  // The dialog works on values of its own (its display keys and ".E1" would
  // otherwise land among the caller's): only the colour chosen goes back,
  // and only on OK.
  ZvCtlDialogPtr dialog(ImpColSimpleDialog(nullptr, defaultCaption, previewFallback));
  ZvCabPtr values(ZvCabDup(cab));
  // Since this fills the duplicate, a current colour put under an absent key does not reach the
  // caller's cabinet on Cancel.
  ImpColPrepareDialogValues(values.get(), key, current);
  int result;
  {
    // The run data is made from the dialog description, so the block ends its life before the
    // description is freed below.
    ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
    result = ZvCtlPlatformTestModal(data.get(), PDFCtlDialogFilter);
  }
  dialog.reset();
  if (result != kOkId) return false;
  // The run leaves its result in the display keys: mode DeviceRGB with 255, 128 and 0 becomes
  // "DeviceRGB 1.000 0.502 0.000" under the key.
  ImpColConvertParamsFromDisplay(values.get(), key);
  if (const char* chosen = ZvCabGetString(values.get(), key)) ZvCabPutStringCopy(cab, key, chosen);
  else ZvCabRemove(cab, key);
  return true;
}
