// The fix-page-sizes engine (see FixPageSizesEngine.h).
#include "marking/FixPageSizesEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "commands/CmdTypes.h"
#include "commands/CommandSeams.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "engine/NewDocCopier.h"
#include "marking/BleedRequests.h"
#include "marking/TrimShiftEngine.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/PageTransforms.h"
#include "pdf/Units.h"
#include "pdf/pdfx/PdfX.h"
#include "shell/ExportedPageSize.h"
#include "shell/GeneralPrefs.h"

namespace {

constexpr char kTypeFixPageSizeWorkInfo[] = "PFixPageSizeWorkInfo";

struct SFixPageSizeWorkInfo {
  ASInt16 askBeforeRemovingBleed = 0;
  bool bleedQuestionAsked = false;
};

void DestroyWorkInfo(void* pointer) { delete static_cast<SFixPageSizeWorkInfo*>(pointer); }

// Titles of the new documents this command opens count from 1 per load.
ASInt32 gFixPageSizeDocCounter = 1;

ASFixed Clamp(ASInt64 value) {
  return static_cast<ASFixed>(std::clamp<ASInt64>(value, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL));
}

bool Insignificant(ASInt64 d) { return d >= -1 && d <= 1; }

ASInt32 RotationOf(PDPage page) { return ((PDPageGetRotate(page) % 360) + 360) % 360; }

// The box's displayed size in points (its /UserUnit applied), through single
// precision. A page larger in points than the 16.16 numbers hold is refused
// naming it, as the other commands refuse it.
void DisplayedSize(PDPage page, ASInt32 which, double* width, double* height) {
  ASFixedPoint size{};
  GetPhysicalPageSize(page, &size, which);
  *width = FixedToFloat(size.h);
  *height = FixedToFloat(size.v);
}

ASFixedRect CropBoxOf(PDPage page) {
  ASFixedRect crop{};
  PDPageGetCropBox(page, &crop);
  NormaliseRect(&crop);
  return crop;
}

// Differences between the target (as displayed, in points) and the
// rectangle, in the page's own coordinates and units.
void Differences(PDPage page, const ASFixedRect& r, double width, double height, ASInt64* dw, ASInt64* dh) {
  const ASInt32 rotation = RotationOf(page);
  const bool quarter = rotation == 90 || rotation == 270;
  const double unit = PageUserUnit(page);
  const ASInt64 tw = FloatToFixed((quarter ? height : width) / unit);
  const ASInt64 th = FloatToFixed((quarter ? width : height) / unit);
  *dw = tw - (static_cast<ASInt64>(r.right) - r.left);
  *dh = th - (static_cast<ASInt64>(r.top) - r.bottom);
}

ASFixedRect Widened(const ASFixedRect& r, ASInt64 left, ASInt64 top, ASInt64 right, ASInt64 bottom) {
  return {Clamp(r.left - left), Clamp(r.top + top), Clamp(r.right + right), Clamp(r.bottom - bottom)};
}

// The box widened by the displayed bleed margins of the cabinet, turned onto
// the sides of a page with that /Rotate.
ASFixedRect WidenedByBleed(const ASFixedRect& r, SZvCab* bleed, ASInt32 rotation) {
  const double l = ZvCabGetDouble(bleed, "LMgn", 0), rt = ZvCabGetDouble(bleed, "RMgn", 0),
               t = ZvCabGetDouble(bleed, "TMgn", 0), b = ZvCabGetDouble(bleed, "BMgn", 0);
  double m[4] = {l, rt, t, b};  // left, right, top, bottom of the page's own sides
  if (rotation == 90) m[0] = t, m[1] = b, m[2] = rt, m[3] = l;
  if (rotation == 180) m[0] = rt, m[1] = l, m[2] = b, m[3] = t;
  if (rotation == 270) m[0] = b, m[1] = t, m[2] = l, m[3] = rt;
  return Widened(r, FloatToFixed(m[0]), FloatToFixed(m[2]), FloatToFixed(m[1]), FloatToFixed(m[3]));
}

// The crop box as the scaling just made it: a side the scale took past the
// page-size range is held by the media box only up to the range, and the
// crop box read through the media box would be cut there (and then widened
// about its centre, off the origin).
ASFixedRect ScaledCropBoxOf(PDPage page) {
  ASFixedRect made{};
  if (!ZvPDPageGetBox(page, ASAtomFromString("CropBox"), &made)) return CropBoxOf(page);
  NormaliseRect(&made);
  return made;
}

// Says why the run stops; the stage then answers kProcManStopped.
EProcManOutcome Fail(const std::string& text) {
  ErrMessageUTF8(text.c_str());
  return kProcManStopped;
}

// A page's displayed size (w, h) against the target's (width, height), in points.
struct SSizeCheck {
  double width = 0, height = 0;
  double w = 0, h = 0;
  double tolerance = 0;
};

// Stops a "Verify" run at the first page off the target by more than the tolerance.
bool VerifyPage(SZvCab* process, SZvCab* argument, PDPage page, const SSizeCheck& check) {
  const auto [width, height, w, h, tolerance] = check;
  if (std::fabs(width - w) <= tolerance && std::fabs(height - h) <= tolerance) {
    VFCommandProcessingPage(process, argument);
    return true;
  }
  const ASInt32 unit = CurrentUnits();
  char expected[200], actual[200];
  FormatPageSize2(expected, sizeof expected, FloatToFixed(width), FloatToFixed(height), unit);
  FormatPageSize2(actual, sizeof actual, FloatToFixed(w), FloatToFixed(h), unit);
  if (std::strcmp(expected, actual) == 0) {
    HiPrecisionFormatPageSize2(expected, sizeof expected, FloatToFixed(width), FloatToFixed(height), unit);
    HiPrecisionFormatPageSize2(actual, sizeof actual, FloatToFixed(w), FloatToFixed(h), unit);
  }
  Fail(
      FormatSystemMessage("fixpagesize.verifyfailed", {expected, actual, static_cast<int>(PDPageGetNumber(page) + 1)}));
  return false;
}

bool Qualifies(ASInt32 action, const SFixPageSizesParams& params, double width, double height, double w, double h) {
  switch (action) {
    case kFixActionEnlarge: return w < width || h < height;
    case kFixActionReduce: return w > width || h > height;
    case kFixActionIfClose: {
      const double minus = params.closeMinus.value_or(0.0), plus = params.closePlus.value_or(0.0);
      const auto close = [&](double a, double b) {
        return width - minus <= a && a <= width + plus && height - minus <= b && b <= height + plus;
      };
      return close(w, h) || (FixRotateFromParams(params) != kFixRotateNone && close(h, w));
    }
    default: return true;
  }
}

// Turns the page a quarter when its orientation differs from the target's.
// A page or target whose sides differ by no more than the page-size
// precision is square and never turned.
void TurnToTarget(PDPage page, ASInt32 rotate, SZvCab* bleed, double width, double height, double w, double h) {
  if (rotate == kFixRotateNone) return;
  const bool pagePortrait = PageDimLargerPoints(h, w), pageLandscape = PageDimLargerPoints(w, h);
  const bool targetPortrait = PageDimLargerPoints(height, width), targetLandscape = PageDimLargerPoints(width, height);
  if (!(pagePortrait && targetLandscape) && !(pageLandscape && targetPortrait)) return;
  const ASInt32 now = RotationOf(page);
  if (now % 90 != 0) return;
  PDPageSetRotate(page, static_cast<PDRotate>((now + (rotate == kFixRotateCW ? 90 : 270)) % 360));
  if (bleed != nullptr)
    for (int i = rotate == kFixRotateCW ? 3 : 1; i > 0; --i) RotateBleedMargins90CCW(bleed);
}

// Refuses, naming the page, a page of the range that a scale factor would
// make larger than a page can measure (32767 points a side), before any
// page is changed; the run is cancelled (a new-document copy discarded).
// The other targets are sizes a page already has or the size picker offers.
bool ScaledPagesPlaceable(SZvCab* process, const SFixPageSizesParams& params) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const double factor = params.scaleFactor.value_or(0.0);
  if (doc == nullptr || FixWhatSizeFromParams(params) != kFixSizeScaleFactor || !(factor > 0) ||
      FixActionFromParams(params) == kFixActionVerify)
    return true;
  bool placeable = true;
  ProcManForEachPageToDo(process, [&](ASInt32 index) {
    PDPagePtr page(ZvPDDocAcquirePage(doc, index));
    double w = 0, h = 0;
    DisplayedSize(page.get(), kSizeCropBox, &w, &h);
    const double unit = PageUserUnit(page.get());
    SSizeSubject subject;
    subject.page = index;
    subject.pageSize = {FloatToFixed(w), FloatToFixed(h)};
    subject.limit = ESizeLimit::kPlaceable;
    // In the page's own units, which its boxes hold.
    const std::string refusal =
        SizeRefusal(std::llround(w * factor / unit * fixedOne), std::llround(h * factor / unit * fixedOne), subject);
    if (refusal.empty()) return true;
    Fail(refusal);
    placeable = false;
    return false;
  });
  return placeable;
}

}  // namespace

ASInt32 FixWhatSizeFromParams(const SFixPageSizesParams& params) {
  return ZvCabEkAtomToEnum(params.whatSize.value_or(ASAtomNull), kFixSizeCustom, "Custom", kFixSizeSameAsPage,
                           "SameAsPage", kFixSizeScaleFactor, "ScaleFactor", kFixSizeCustom, nullptr);
}
ASInt32 FixActionFromParams(const SFixPageSizesParams& params) {
  return ZvCabEkAtomToEnum(params.action.value_or(ASAtomNull), kFixActionAllSame, "AllSame", kFixActionEnlarge,
                           "Enlarge", kFixActionReduce, "Reduce", kFixActionScale, "Scale", kFixActionVerify, "Verify",
                           kFixActionIfClose, "IfClose", kFixActionAllSame, nullptr);
}
ASInt32 FixScaleFromParams(const SFixPageSizesParams& params) {
  return ZvCabEkAtomToEnum(params.scale.value_or(ASAtomNull), kFixScaleNone, "None", kFixScaleUniform, "Uniform",
                           kFixScaleSeparate, "Separate", kFixScaleNone, nullptr);
}
ASInt32 FixRotateFromParams(const SFixPageSizesParams& params) {
  return ZvCabEkAtomToEnum(params.rotate.value_or(ASAtomNull), kFixRotateNone, "None", kFixRotateCW, "CW",
                           kFixRotateCCW, "CCW", kFixRotateCCW, nullptr);
}

SZvCab* ConstrainFixPageSizeParams(SZvCab* params) {
  const SFixPageSizesParams record = SFixPageSizesParams::FromCab(params);
  // The key goes whatever its type.
  if (FixActionFromParams(record) == kFixActionVerify || FixScaleFromParams(record) == kFixScaleSeparate)
    ZvCabRemove(params, kFixPageSizesNormaliseKey);
  else ZvCabRemove(params, kFixPageSizesBleedKey);
  return params;
}

EFixResize FixPageSizeResizeDecision(ASInt32 action, ASInt64* dw, ASInt64* dh) {
  if (action == kFixActionEnlarge || action == kFixActionReduce) {
    // "Enlarge" only ever grows a side and "Reduce" only ever shrinks one, so
    // a page wider but shorter than the target keeps its width when enlarged.
    // The differences are in the page's own coordinates, so its /Rotate does
    // not change the result.
    const auto oneWay = [action](ASInt64 d) {
      return action == kFixActionEnlarge ? std::max<ASInt64>(d, 0) : std::min<ASInt64>(d, 0);
    };
    *dw = oneWay(*dw);
    *dh = oneWay(*dh);
  }
  return Insignificant(*dw) && Insignificant(*dh) ? kFixNoChange : kFixResize;
}

void FixPageSizeFillProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:PerPage", FixPageSizeCallBackPerPage);
  CmdPutCallback(manager, "Control:Start", FixPageSizeCallBackStart);
  CmdPutCallback(manager, "Control:CheckSource", FixPageSizeCallBackCheckSource);
  CmdPutCallback(manager, "Control:Cancelled", ProcessControlNewdocCopierCancelled);
  CmdPutCallback(manager, "Control:Finish", FixPageSizeCallBackFinish);
}

EProcManOutcome FixPageSizeCallBackStart(SZvCab* process, SZvCab*) {
  auto* info = new SFixPageSizeWorkInfo();
  ZvCabPutPointerNamedType(process, "Work:Area", kTypeFixPageSizeWorkInfo, info, DestroyWorkInfo);
  SZvCab* params = ZvCabGetCab(process, "Params");
  if (!ScaledPagesPlaceable(process, SFixPageSizesParams::FromCab(params))) return kProcManStopped;
  if (FixWhatSizeFromParams(SFixPageSizesParams::FromCab(params)) != kFixSizeCustom) return kProcManDone;
  double width = 0, height = 0;
  if (!ExportedPageSizeGetBlankSizeWithForcedOrientation(params, kFixPageSizesFixedSizeKey, &width, &height))
    return Fail(GetSystemMessage("common.err.nopagesize"));
  info->askBeforeRemovingBleed = 1;
  return kProcManDone;
}

EProcManOutcome FixPageSizeCallBackCheckSource(SZvCab* process, SZvCab* argument) {
  if (FixActionFromParams(SFixPageSizesParams::FromCab(ZvCabGetCab(process, "Params"))) == kFixActionVerify)
    return kProcManDone;
  return ProcessControlNewdocCopierCheckSource(process, argument);
}

EProcManOutcome FixPageSizeCallBackPerPage(SZvCab* process, SZvCab* argument) {
  auto* info =
      static_cast<SFixPageSizeWorkInfo*>(ZvCabGetPointerNamedType(process, "Work:Area", kTypeFixPageSizeWorkInfo));
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  if (info == nullptr || page == nullptr) return kProcManStopped;
  SZvCab* cab = ZvCabGetCab(process, "Params");
  const SFixPageSizesParams params = SFixPageSizesParams::FromCab(cab);
  PDDoc doc = PDPageGetDoc(page);
  const ASInt32 whatSize = FixWhatSizeFromParams(params), action = FixActionFromParams(params);
  // 1. The target size as displayed.
  double width = 0, height = 0;
  if (whatSize == kFixSizeSameAsPage) {
    const ASInt32 reference = GetSinglePageRangeElem(cab, kFixPageSizesSizeAsPageKey, doc, true);
    if (!ProcManPageIndexExists(reference, doc)) return kProcManStopped;
    if (reference == PDPageGetNumber(page)) return kProcManDone;
    PDPagePtr referencePage(ZvPDDocAcquirePage(doc, reference));
    DisplayedSize(referencePage.get(), kSizeCropBox, &width, &height);
  } else if (whatSize == kFixSizeScaleFactor) {
    const double factor = params.scaleFactor.value_or(0.0);
    if (!(factor > 0)) return Fail(GetSystemMessage("common.err.noscale"));
    DisplayedSize(page, kSizeCropBox, &width, &height);
    width *= factor;
    height *= factor;
  } else if (!ExportedPageSizeGetBlankSizeWithForcedOrientation(cab, kFixPageSizesFixedSizeKey, &width, &height)) {
    return Fail(GetSystemMessage("common.err.nopagesize"));
  }
  // 2. Effective settings.
  const ASInt32 scale = whatSize == kFixSizeScaleFactor ? kFixScaleSeparate : FixScaleFromParams(params);
  const bool normalise = params.normalise.value_or(false) && scale != kFixScaleSeparate;
  double w = 0, h = 0;
  // 3. Verification only.
  if (action == kFixActionVerify) {
    DisplayedSize(page, kSizeCropBox, &w, &h);
    return ProcManOutcome(VerifyPage(process, argument, page, {width, height, w, h, params.tolerance.value_or(5.0)}));
  }
  // 4. The bleed: removed, or kept in a cabinet to be put back around the new size.
  const bool keepBleed =
      scale == kFixScaleSeparate && (params.bleed.value_or(false) || whatSize == kFixSizeScaleFactor);
  if (!keepBleed) {
    const ASInt32 number = PDPageGetNumber(page);
    // The bleed question answered No stops the run.
    if (!RemoveAnyBleed(doc, number, number, info->askBeforeRemovingBleed != 0, &info->bleedQuestionAsked))
      return kProcManStopped;
  }
  DisplayedSize(page, kSizeCropBox, &w, &h);
  const ASFixedRect c0 = CropBoxOf(page);
  ZvCabPtr bleed;
  if (keepBleed && (PageHasBleedBox(page) || PageHasTrimBox(page)) && whatSize != kFixSizeScaleFactor) {
    bleed.reset(GetBleedMargins(page, ZvCabNewInner(), true));
    ZvCabPutAtom(bleed.get(), "Request", ASAtomFromString("Margin"));
    ZvCabPtr request(ZvCabNewInner());
    ZvCabPutAtom(request.get(), "Request", ASAtomFromString("CropToTrim"));
    ApplyBleedRequestToPDPage(page, request.get(), false);
    ZvCabPutAtom(request.get(), "Request", ASAtomFromString("Remove"));
    ApplyBleedRequestToPDPage(page, request.get(), false);
    if (gApplyPageSizeBleedBugFix) DisplayedSize(page, kSizeCropBox, &w, &h);
  }
  // 5. to 7. Whether to act, the orientation, the new size.
  bool bleedAround = false;  // the crop box already reaches the kept bleed
  if (action != kFixActionScale && Qualifies(action, params, width, height, w, h)) {
    TurnToTarget(page, FixRotateFromParams(params), bleed.get(), width, height, w, h);
    DisplayedSize(page, kSizeCropBox, &w, &h);
    ASInt64 dw = 0, dh = 0;
    Differences(page, c0, width, height, &dw, &dh);
    const EFixResize decision = FixPageSizeResizeDecision(action, &dw, &dh);
    if (decision != kFixNoChange) {
      if (scale == kFixScaleNone) {
        const ASInt64 halfW = dw / 2, halfH = dh / 2;
        const ASFixedRect box = Widened(c0, halfW, halfH, halfW, halfH);
        if (!(halfW < 0 && halfH < 0)) GrowMediaBoxToHold(page, box);
        PDPageSetBox(page, ASAtomFromString("CropBox"), box);
      } else {
        if (scale == kFixScaleUniform) {
          const double s = std::min(width / w, height / h);
          if (s != 1.0) {
            if (normalise) NormalisePDPage(page, &c0, true, true);
            ScalePage(page, s);
          }
        } else if (width != w || height != h) {
          ScalePageSeparately(page, width / w, height / h, whatSize == kFixSizeScaleFactor);
        }
        const ASFixedRect c1 = ScaledCropBoxOf(page);
        const ASInt32 rotation = RotationOf(page);
        ASFixedRect box = c1;
        if (bleed) {
          box = WidenedByBleed(c1, bleed.get(), rotation);
          bleedAround = true;
        } else {
          ASInt64 dw1 = 0, dh1 = 0;
          Differences(page, c1, width, height, &dw1, &dh1);
          if (FixPageSizeResizeDecision(action, &dw1, &dh1) != kFixNoChange)
            box = Widened(c1, dw1 / 2, dh1 / 2, dw1 / 2, dh1 / 2);
        }
        GrowMediaBoxToHold(page, box);
        PDPageSetBox(page, ASAtomFromString("CropBox"), box);
      }
    }
  }
  // 8. Finishing the page.
  if (normalise) NormalisePDPage(page, scale == kFixScaleUniform ? nullptr : &c0, false, true);
  if (bleed) {
    // A page left at its trim box (it did not qualify, or needed no change)
    // gets its bleed area back before the margins mark the trim inside it.
    if (!bleedAround) {
      const ASFixedRect box = WidenedByBleed(CropBoxOf(page), bleed.get(), RotationOf(page));
      GrowMediaBoxToHold(page, box);
      PDPageSetBox(page, ASAtomFromString("CropBox"), box);
    }
    ApplyBleedRequestToPDPage(page, bleed.get(), false);
  }
  if (gPDFXMode == 1 && GetFilePDFXClassification(doc) != kPDFXNone) PDFXImpositionPageSetting(page);
  VFCommandProcessingPage(process, argument);
  PDPageNotifyContentsDidChange(page);
  return kProcManDone;
}

EProcManOutcome FixPageSizeCallBackFinish(SZvCab* process, SZvCab* argument) {
  if (FixActionFromParams(SFixPageSizesParams::FromCab(ZvCabGetCab(process, "Params"))) == kFixActionVerify)
    return kProcManDone;
  if (!ProcessControlNewdocCopierIsNewDoc(process, argument)) return kProcManDone;
  const std::string title =
      FormatSystemMessage("pagemg.6.title.fixpagesize", {static_cast<int>(gFixPageSizeDocCounter++)});
  return ProcessControlNewdocCopierFinish(process, argument, title.c_str());
}
