// The dialog element groups of art placement (see StickOnArtElements.h).
#include "marking/StickOnArtElements.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockRadios.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "engine/Alignment.h"
#include "marking/PageToolsDialogParts.h"
#include "pdf/Units.h"
#include "shell/DescriberPhrases.h"
#include "marking/StickOnArtParams.h"

using namespace prep;

namespace {

// A length of the values in the dialog's unit, as the unit writes it.
std::string InUnits(SMacDialogInfo* window, SZvCab* values, const char* key) {
  // A missing key counts as a length of 0, so the summary has a number to show before the user
  // types one.
  char text[64] = "";
  FormatFloatPageDim2(text, sizeof text, ZvCabGetDouble(values, key, 0.0), PageUnitsForDialog(window));
  return text;
}

// Adds a narrow label to the current row with "+" as its starting text;
// StickOnArtInputChangedForWhereElements later overwrites it with the sign that the alignment
// gives.
SZvCtlElem* SignLabel(SZvCtlDialog* d, SZvCtlElem* parent) {
  SZvCtlElem* sign = ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, "+", parent);
  ZvCtlForceElementSize(12, 0, sign);
  return sign;
}

// Does nothing without a window or an element, so the refresh below can pass on whichever sign
// labels the embedding dialog kept.
void SetText(SMacDialogInfo* window, SZvCtlElem* elem, const char* text) {
  if (window != nullptr && elem != nullptr) ZvCtlPlatformSetControlText(window, ZvCtlDataForDialog(window), elem, text);
}

}  // namespace

SZvCtlElem* StickOnArtDialogV4WhereElements(SZvCtlDialog* d, SZvCtlElem* parent, SZvCtlElem** feedback,
                                            SZvCtlElem** horizontalSign, SZvCtlElem** verticalSign) {
  // Held locally rather than written straight to feedback, so the width flag below is set even
  // when the caller passes null and wants no handle.
  SZvCtlElem* shown = nullptr;
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("uivf.stickpages.dlg.where.2"), "E11", nullptr, &shown);
  if (feedback != nullptr) *feedback = shown;
  // The summary takes the row's width (as the groups' summaries below it
  // then do), so that it shows as soon as the dialog opens folded.
  if (shown != nullptr) ZvCtlOrFlags2(shown, zvCtlFlag2_FillAvailable);
  ZvCtlStock_Align6Or9RadioOnly(d, group, kStickOnArtAlignKey, "StickOnArtAlign", false, false, nullptr, nullptr);
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  ZvCtlBuildMessageText(d, row, "dlg.addnumbers.22", zvCtlFlag_SameRow);
  // Elements join the row in the order they are added, so each sign label has to be created just
  // before its length input to stand in front of it.
  SZvCtlElem* h = SignLabel(d, row);
  ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, row, -1, kStickOnArtXOffKey);
  ZvCtlBuildMessageText(d, row, "dlg.addnumbers.23", zvCtlFlag_SameRow);
  SZvCtlElem* v = SignLabel(d, row);
  ZvCtlStock_PageUnitInput(d, zvCtlFlag_SameRow, row, -1, kStickOnArtYOffKey);
  ZvCtlStock_CurrentPageUnitText(d, 0, row);
  if (horizontalSign != nullptr) *horizontalSign = h;
  if (verticalSign != nullptr) *verticalSign = v;
  return group;
}

void StickOnArtInputChangedForWhereElements(SMacDialogInfo* window, SZvCab* values, SZvCtlElem* feedback,
                                            SZvCtlElem* horizontalSign, SZvCtlElem* verticalSign) {
  // The alignment is looked up first because both signs and the summary's description derive from
  // it; kAlignBL is the fallback, the same as in StickOnArtPlaceBox.
  const ASInt32 align = ParamIndex(SStickOnArtParams::FromCab(values).align, kWhatPageAlignNames, 9, kAlignBL);
  const char* h = AlignGetHorizontalDirectionPlusMinus(align);
  const char* v = AlignGetVerticalDirectionPlusMinus(align);
  if (feedback != nullptr && window != nullptr) {
    // The two lengths are kept in named strings because the argument list takes their c_str()
    // pointers, which must stay valid until the message is formatted.
    const std::string x = InUnits(window, values, kStickOnArtXOffKey), y = InUnits(window, values, kStickOnArtYOffKey);
    const std::string text = FormatSystemMessage(
        "uivf.stickpages.dlg.where.1",
        {PageAlignDescription(align), h, x.c_str(), v, y.c_str(), PageSizeUnitLongString2(PageUnitsForDialog(window))});
    SetTriangleGroupFeedbackText(window, feedback, text.c_str());
  }
  // Runs even when there is no summary element, so a dialog that kept only the labels still gets
  // its signs refreshed.
  SetText(window, horizontalSign, h);
  SetText(window, verticalSign, v);
}

SZvCtlElem* StickOnArtDialogV4ScaleAndRotateElements(SZvCtlDialog* d, SZvCtlElem* parent, SZvCtlElem** feedback) {
  SZvCtlElem* group = ZvCtlStockTriangleGroup(d, parent, 0, GetSystemMessage("uivf.stickpages.dlg.scalerotate.0"),
                                              "E12", nullptr, feedback);
  SZvCtlElem* fixedRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  // The radio that starts selected; it agrees with StickOnArtPlaceBox, which scales by ScaleBy
  // when ScaleMode is absent.
  SZvCtlElem* fixed =
      ZvCtlBuildMessageAtomRadio(d, fixedRow, kStickOnArtScaleModeKey, "Fixed", "uivf.stickpages.dlg.scalerotate.4",
                                 zvCtlFlag_Initially | zvCtlFlag_SameRow);
  // The percentage can be edited only while "Fixed" is checked. Readers of ScaleBy take it as a
  // factor, so 150% is 1.5.
  ZvCtlSetActionEnabledIfCheckedElem(
      fixed, ZvCtlStock_PercentageAsScaleInput(d, zvCtlFlag_SameRow, fixedRow, -1, kStickOnArtScaleByKey));
  ZvCtlBuildText(d, fixedRow, "%");
  // Shares its key with "Fixed", which makes the two radios one choice. The value must match the
  // name in kScaleModeNames and the atom tested in the summary and the describer.
  SZvCtlElem* toSize =
      ZvCtlBuildMessageAtomRadio(d, group, kStickOnArtScaleModeKey, "ToSize", "uivf.stickpages.dlg.scalerotate.5");
  SZvCtlElem* width = nullptr;
  SZvCtlElem* height = nullptr;
  SZvCtlElem* size =
      ZvCtlStock_Prompt2PageUnits(d, 0, group, GetSystemMessage("uivf.stickpages.dlg.scalerotate.6"),
                                  GetSystemMessage("uivf.stickpages.dlg.scalerotate.7"), kStickOnArtScaleToWidthKey,
                                  kStickOnArtScaleToHeightKey, &width, &height);
  // A negative length would become a negative scale in StickOnArtPlaceBox and mirror the art.
  ZvCtlStockNonNegativeLength(width);
  ZvCtlStockNonNegativeLength(height);
  ZvCtlSetActionEnabledIfCheckedElem(toSize, size);
  // Tied to "ToSize" because placement reads the aspect setting only in that mode; "Fixed" scales
  // both sides by one factor anyway.
  SZvCtlElem* aspect =
      ZvCtlBuildMessageCheckBox(d, group, kStickOnArtPreserveAspectRatioKey, "uivf.stickpages.dlg.scalerotate.8");
  ZvCtlSetActionEnabledIfCheckedElem(toSize, aspect);
  ZvCtlStock_RotateRadioOnly(d, 0, group, kStickOnArtRotateKey, kStickOnArtRotateDegreesKey, "StickOnArtRotate", true,
                             nullptr, nullptr);
  return group;
}

void StickOnArtInputChangedForScaleAndRotateElements(SMacDialogInfo* window, SZvCab* values, SZvCtlElem* feedback) {
  if (window == nullptr || feedback == nullptr) return;
  const SStickOnArtParams params = SStickOnArtParams::FromCab(values);
  const ASInt32 rotate = ParamIndex(params.rotate, kWhatRotateNames, 5, kRotate0);
  // Relies on the names being in quarter-turn order: index 3, R270, gives 270. Only the free angle
  // reads RotateDegrees.
  const double degrees = rotate == kRotateOther ? params.rotateDegrees.value_or(0.0) : 90.0 * rotate;
  // The remainder is taken before rounding so that a huge angle still fits an int. It keeps its
  // sign, so -450 shows as -90, whereas AngleOf would give 270.
  const int angle = std::isfinite(degrees) ? static_cast<int>(std::lround(std::fmod(degrees, 360.0))) : 0;
  const double factor = params.scaleBy.value_or(1.0);
  std::string text;
  // An absent mode reads as the null atom and so falls through to the fixed-scale texts. "ToSize"
  // reports only the angle.
  if (params.scaleMode.value_or(ASAtomNull) == ASAtomFromString("ToSize")) {
    text = FormatSystemMessage("uivf.stickpages.dlg.scalerotate.3", {angle});
  } else if (factor != 1.0 || angle != 0) {
    // The clamp keeps the percentage within an int: 0.5 gives 50, and an enormous factor stops at
    // 1e9. NaN also gets here, since it differs from 1.0, and shows as 0.
    const double percent = std::isfinite(factor) ? std::clamp(factor * 100.0, -1e9, 1e9) : 0.0;
    text = FormatSystemMessage("uivf.stickpages.dlg.scalerotate.2", {angle, static_cast<int>(std::lround(percent))});
  } else {
    text = GetSystemMessage("common.feedback.none");
  }
  SetTriangleGroupFeedbackText(window, feedback, text.c_str());
}
