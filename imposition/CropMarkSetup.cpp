// Crop-mark setup: see CropMarkSetup.h.
#include "imposition/CropMarkSetup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/cocoa/ZvCtlCocoaControl.h"
#include "dialogs/cocoa/ZvCtlCocoaPictures.h"
#include "imposition/ImpositionServices.h"
#include "imposition/DialogValues.h"
#include "imposition/NupParams.h"
#include "pdf/Units.h"
#include "pdf/memfile/PdfPreview.h"

namespace {

// Keeps the crop-mark parameters of a cabinet complete and lets the user edit them in two nested
// modal dialogs. CropMarkSetup fills in absent values, then runs its dialog on a copy of the
// caller's cabinet. Its change button opens the style picker on that dialog's export cabinet,
// where the two share the temporary key "StyleNum". Styles are indexes 0 to 4 in code and numbers
// 1 to 5 on screen and in "StyleNum", so each crossing adds or subtracts 1. Sizes are stored in
// points and typed in the current page unit.
constexpr short kOkId = 1;
constexpr short kCancelId = 2;
constexpr short kStyleNumberId = 101;
constexpr short kDistanceId = 102;
constexpr short kLengthId = 103;
constexpr short kWidthId = 104;
// The style picker.
constexpr short kPickerNumberId = 101;
// The picker reuses 101 to 103, which the setup dialog gives to other elements. An id therefore
// means something only together with its window.
constexpr short kPickerOfId = 102;
constexpr short kPickerPreviewId = 103;
constexpr int kSetupIcon = 155;
constexpr int kPreviewCloseEvent = 3;  // the preview records' "dialog closing" event

// Cabinet sizes are doubles in points, while the style records hold ASFixed. CropMarkDescriber
// reads the same keys back as doubles.
void PutFixedAsPoints(SZvCab* params, const char* key, ASFixed value) {
  ZvCabPutDouble(params, key, NupPointsFromFixed(value));
}

// Shows the style number of the dialog's current values in 101.
void CropMarkSetupShowCropStyle(SMacDialogInfo* window) {
  char text[16];
  // The style comes from the current values, so a choice just made in the picker shows before OK
  // stores anything.
  std::snprintf(text, sizeof text, "%d",
                static_cast<int>(CropMarkStyleOfParams(DialogCurrentValues(window).get())) + 1);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlPlatformSetControlText(window, data, ZvCtlPlatformGetElemFromControlId(data, kStyleNumberId), text);
}

// Puts the defaults of a style into the three size fields, in the current units.
void SetStyleDefaults(SMacDialogInfo* window, ASInt32 style) {
  // Writes only the texts of the fields, not the cabinet. DialogCurrentValues sees them at once,
  // but the caller's parameters change only when OK stores the dialog.
  const SCropMarkDesc desc = DefaultCropMarkDescForStyle(style);
  // Fetched once so that the three fields are converted to the same unit. With inches, a distance
  // of 18 points would show as 0.2500.
  const ASInt32 unit = CurrentUnits();
  const struct {
    short id;
    ASFixed value;
  } fields[] = {{kDistanceId, desc.distance}, {kLengthId, desc.length}, {kWidthId, desc.lineWidth}};
  for (const auto& field : fields) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", ConvertFixedPointsToPageDim2(field.value, unit));
    MacCocoaDialogSetItemText(window, field.id, text);
  }
}

// The setup dialog's defaults of its current style.
void CropMarkSetupSetDefaults(SMacDialogInfo* window) {
  // Takes the style from the dialog and not from the caller's parameters: after a switch to
  // another style, the button restores the sizes of that new style.
  SetStyleDefaults(window, CropMarkStyleOfParams(DialogCurrentValues(window).get()));
}

// Shows the picker's style number and preview.
void CropMarkStyleRefresh(SMacDialogInfo* window) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  // CropMarkChangeStyleCallback puts "StyleNum" into this cabinet before the picker opens, and the
  // next button updates it. This function only reads it, so a new number must be stored before the
  // call.
  const ASInt32 number = ZvCabGetInt(values, "StyleNum", 1);
  SZvCtlData* data = ZvCtlDataForDialog(window);
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
  ZvCtlPlatformSetControlText(window, data, ZvCtlPlatformGetElemFromControlId(data, kPickerNumberId), text);
  const std::string of = FormatSystemMessage("common.ofpage", {static_cast<int>(kCropMarkStyleCount)});
  ZvCtlPlatformSetControlText(window, data, ZvCtlPlatformGetElemFromControlId(data, kPickerOfId), of.c_str());
  if (!PDFCtlImageSinkInstalled()) {
    // No PDF previews are drawn here: the same drawing as an SVG picture.
    char name[32];
    std::snprintf(name, sizeof name, "Crop%d.svg", static_cast<int>(number));
    if (ZvBundleHasResource(name)) ZvCtlCocoaShowPictureFile(window, kPickerPreviewId, name);
    return;
  }
  const std::string content = CropMarkPreviewText(number);
  if (content.empty()) return;  // a missing preview leaves the previous picture
  PDFCtlSetStream(window, kPickerPreviewId, content.c_str(), static_cast<ASInt32>(content.size()));
  PDFCtlSetDrawMode(window, kPickerPreviewId, static_cast<EPDFCtlDrawMode>(2), 397, 539);
  PDFCtlChanged(window, kPickerPreviewId);
}

// The picker's event filter: its previews are forgotten when it closes.
ASInt8 PreviewFilter(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo*) {
  // Only the closing event is passed on to the preview code. The answer is 0 for every event,
  // including that one.
  if (eventCode == kPreviewCloseEvent) PDFCtlDialogProc(window, eventCode, static_cast<ASInt16>(item), 0);
  return 0;
}

// Runs the picker over the setup dialog's export cabinet; true on OK.
bool RunStylePicker(SZvCab* values) {
  // The picker works directly on the cabinet it is given, without a copy. Clicks on the next
  // button change "StyleNum" there even when the user then cancels, so the caller must look at the
  // result before using the number.
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.cropmarkstyle.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.cropmarkstyle.1"), nullptr);
  SZvCtlElem* left = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", nullptr);
  SZvCtlElem* preview = ZvCtlAddNewElement(d, zvCtlCustomView, 0, kPickerPreviewId, "", left);
  ZvCtlForceElementSize(300, 300, preview);
  // Runs once the picker is loaded and draws the first style. It also replaces the texts "?" and
  // "of 5 " below, which are only placeholders.
  ZvCtlSetActionCallback(preview, zvCtlTrigAfterLoad, CropMarkStyleInitCallback, nullptr);
  preview->controlClass = ZvCtlCocoaClass(zvCocoaClassImageView);
  SZvCtlElem* right = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.cropmarkstyle.3"), right);
  ZvCtlForceElementSize(30, 0, ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, kPickerNumberId, "?", right));
  ZvCtlForceElementSize(60, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kPickerOfId, "of 5 ", right));
  SZvCtlElem* next = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.cropmarkstyle.7"), right);
  ZvCtlSetActionCallback(next, zvCtlTrigClick, CropMarkNextStyleCallback, nullptr);
  ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", right);
  // OK and Cancel end the column beside the preview, not the dialog.
  constexpr std::uint32_t kOkFlags = zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose;  // in its column
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, kOkFlags, kOkId, GetSystemMessage("common.button.ok"), right);
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kOkId);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId, kCancelId,
                                          GetSystemMessage("common.button.cancel"), right);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
  ZvCtlDialogSuggestSize(d, 400, 0);

  // Declared after the dialog description and so destroyed before it: the data is created from the
  // description, which has to outlive it.
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  ZvCtlDataSetExportCab(data.get(), values, nullptr);
  return ZvCtlPlatformTestModal(data.get(), PreviewFilter) == kOkId;
}

}  // namespace

// The comparison is exact, including case. A null name skips the loop and ends at the default
// style, as an unknown name does, so the result can be used as an index without a further check
// for absence.
ASInt32 CropMarkStyleOfParams(SZvCab* params) {
  const char* name = ZvCabGetStringR(params, "CropStyle");
  for (ASInt32 style = 0; name != nullptr && style < kCropMarkStyleCount; ++style)
    if (std::strcmp(name, CropMarkStyleName(style)) == 0) return style;
  return DefaultCropMarkDesc()->style;
}

// Each key is tested by itself, so values already present stay. The three sizes come from the
// default style's record even when "CropStyle" names another style; sizes that belong to a given
// style are set by SetStyleDefaults.
void CropMarkFillInMissingParams(SZvCab* params) {
  const SCropMarkDesc* desc = DefaultCropMarkDesc();
  if (!ZvCabKnown(params, "CropStyle"))
    ZvCabPutAtom(params, "CropStyle", ASAtomFromString(CropMarkStyleName(desc->style)));
  if (!ZvCabKnown(params, "CropDist")) PutFixedAsPoints(params, "CropDist", desc->distance);
  if (!ZvCabKnown(params, "CropWidth")) PutFixedAsPoints(params, "CropWidth", desc->lineWidth);
  if (!ZvCabKnown(params, "CropLength")) PutFixedAsPoints(params, "CropLength", desc->length);
}

void CropMarkDescriber(SZvCab* lines, SZvCab* params) {
  // Filling in writes to the cabinet, so it is done on a duplicate and the description shows the
  // defaults without storing them.
  ZvCabPtr copy(ZvCabDup(params));
  CropMarkFillInMissingParams(copy.get());
  // The order of the values has to match the placeholders of the message: style number, width,
  // length, distance. The sizes are given in points, whatever the current unit is.
  const std::string line = FormatSystemMessage(
      "uivf.crop.desc",
      {static_cast<int>(CropMarkStyleOfParams(copy.get())) + 1, ZvCabGetDouble(copy.get(), "CropWidth", 0.0),
       ZvCabGetDouble(copy.get(), "CropLength", 0.0), ZvCabGetDouble(copy.get(), "CropDist", 0.0)});
  ZvCabPutStringCopy(lines, "", line.c_str());
}

// Number 3 reads "Crop3.dat". A failed read and an empty resource both give an empty text, on
// which CropMarkStyleRefresh keeps the picture it has.
std::string CropMarkPreviewText(ASInt32 styleNumber) {
  char name[32];
  std::snprintf(name, sizeof name, "Crop%d.dat", static_cast<int>(styleNumber));
  std::string text;
  if (!ZvBundleReadResource(name, &text)) return {};
  return text;
}

int CropMarkInitCallback(SMacDialogInfo* window, int, int, void*) {
  CropMarkSetupShowCropStyle(window);
  return zvCtlCbGoOn;
}

int CropMarkDefaultCallback(SMacDialogInfo* window, int, int, void*) {
  CropMarkSetupSetDefaults(window);
  return zvCtlCbGoOn;
}

int CropMarkStyleInitCallback(SMacDialogInfo* window, int, int, void*) {
  CropMarkStyleRefresh(window);
  return zvCtlCbGoOn;
}

int CropMarkNextStyleCallback(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  const ASInt32 number = ZvCabGetInt(values, "StyleNum", 1);
  // Wraps around after the last style: 4 becomes 5, and 5 becomes 1. It is stored before the
  // refresh because the refresh takes the number from the cabinet.
  ZvCabPutInt(values, "StyleNum", number >= kCropMarkStyleCount ? 1 : number + 1);
  CropMarkStyleRefresh(window);
  return zvCtlCbGoOn;
}

int CropMarkChangeStyleCallback(SMacDialogInfo* window, int, int, void*) {
  SZvCab* values = ZvCtlExportCabForDialog(window);
  // Turned into a number from 1 to 5, the form the picker shows and steps through. With style
  // index 2, the picker opens on 3.
  const ASInt32 before = CropMarkStyleOfParams(DialogCurrentValues(window).get()) + 1;
  ZvCabPutInt(values, "StyleNum", before);
  if (RunStylePicker(values)) {
    const ASInt32 chosen = ZvCabGetInt(values, "StyleNum", before);
    // Choosing the same style again changes nothing, so sizes the user has typed survive. The
    // range test keeps chosen - 1 within 0 to 4 for the name lookup.
    if (chosen != before && chosen >= 1 && chosen <= kCropMarkStyleCount) {
      // Has to come before the number is shown, since CropMarkSetupShowCropStyle reads the style
      // back from this cabinet. A chosen 4 stores the name of index 3.
      ZvCabPutAtom(values, "CropStyle", ASAtomFromString(CropMarkStyleName(chosen - 1)));
      CropMarkSetupShowCropStyle(window);
      SetStyleDefaults(window, chosen - 1);
    }
  }
  // Removed after OK and Cancel alike, so that this helper key does not reach the caller's
  // parameters with the stored values.
  ZvCabRemove(values, "StyleNum");
  return zvCtlCbGoOn;
}

bool CropMarkSetup(SZvCab* params) {
  // Works on the caller's own cabinet, before the copy is made. Keys that were absent therefore
  // stay filled in even when the dialog is cancelled.
  CropMarkFillInMissingParams(params);
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(GetSystemMessage("dlg.crop.title"), 0));
  SZvCtlDialog* d = dialog.get();
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, 0, -1, kSetupIcon, nullptr);
  SZvCtlElem* intro = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.crop.1"), nullptr);
  ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, CropMarkInitCallback, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.crop.3"), nullptr);
  ZvCtlForceElementSize(50, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, kStyleNumberId, "???", nullptr));
  SZvCtlElem* change = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.crop.2"), nullptr);
  ZvCtlSetActionCallback(change, zvCtlTrigClick, CropMarkChangeStyleCallback, nullptr);

  // The texts of all three labels. Each label gets the whole list, so that all become as wide as
  // the widest and the fields after them line up.
  ZvCabPtr items(ZvCabNewInner());
  ZvCtlAddListItemToCab(items.get(), GetSystemMessage("dlg.crop.5"), ASAtomFromString("E1"));
  ZvCtlAddListItemToCab(items.get(), GetSystemMessage("dlg.crop.7"), ASAtomFromString("E2"));
  ZvCtlAddListItemToCab(items.get(), GetSystemMessage("dlg.crop.9"), ASAtomFromString("E3"));
  const struct {
    const char* label;
    short id;
    const char* key;
  } rows[] = {{"dlg.crop.5", kDistanceId, "CropDist"},
              {"dlg.crop.7", kLengthId, "CropLength"},
              {"dlg.crop.9", kWidthId, "CropWidth"}};
  for (const auto& row : rows) {
    SZvCtlElem* label = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow | zvCtlFlag_OwnsItemList, -1,
                                           GetSystemMessage(row.label), nullptr);
    // Every label owns its list through the flag above and so needs its own duplicate; items stays
    // with its smart pointer.
    ZvCtlElemSetItemList(ZvCabDup(items.get()), label);
    // The id is the one SetStyleDefaults writes to, and the key is where the value is stored. The
    // rows here and the fields there must use the same ids.
    SZvCtlElem* input = ZvCtlStock_NonNegativePageUnitInput(d, zvCtlFlag_SameRow, nullptr, row.id, row.key);
    ZvCtlForceElementSize(70, 0, input);  // room for "999999"
    ZvCtlStock_CurrentPageUnitText(d, 0, nullptr);
  }
  SZvCtlElem* defaults = ZvCtlAddNewElement(d, zvCtlPushButton, 0, -1, GetSystemMessage("dlg.crop.11"), nullptr);
  ZvCtlSetActionCallback(defaults, zvCtlTrigClick, CropMarkDefaultCallback, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.crop.12"), nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.crop.13"), nullptr);
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kOkId, GetSystemMessage("common.button.ok"), nullptr);
  // The id given here is what ends the dialog, and the return below compares against it. Any other
  // ending counts as Cancel.
  ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kOkId);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId, kCancelId,
                                          GetSystemMessage("common.button.cancel"), nullptr);
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);

  // On a copy of the caller's values: the style picker writes its choice
  // there at once, and Cancel leaves the caller's values as they were.
  ZvCtlDataPtr data(ZvCtlCreateData(d));
  return ZvCtlRunSubDialogOnCopy(data.get(), params, kOkId, nullptr) == kOkId;
}
