// The n-up record and its parameters: see NupParams.h.
#include "imposition/NupParams.h"

#include <cmath>
#include <cstring>

#include "engine/ImposeParamRanges.h"
#include "engine/NupSheets.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabEnumNames.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/MFUtil.h"

namespace {

constexpr ASInt32 kMaxGaps = 30;

const char* const kOrientationNames[] = {"Tall", "Wide", "Best"};

// A gap list ("HSpace", "VSpace") into fixed gaps; an absent, empty or
// unreadable list gives one gap of 0; at most 30 entries are kept.
void ReadGaps(SZvCab* params, const char* key, ASFixed* gaps, ASInt32* count) {
  double values[kMaxGaps] = {};
  ASInt32 read = 0;
  ZvCabGetDoubleArray(params, key, values, kMaxGaps, &read);
  if (read < 1) {
    gaps[0] = 0;
    *count = 1;
    return;
  }
  if (read > kMaxGaps) read = kMaxGaps;
  for (ASInt32 i = 0; i < read; ++i) gaps[i] = FloatToFixed(values[i]);
  *count = read;
}

void WriteGaps(SZvCab* params, const char* key, const ASFixed* gaps, ASInt32 count) {
  if (count < 1) count = 1;
  if (count > kMaxGaps) count = kMaxGaps;
  double values[kMaxGaps] = {};
  for (ASInt32 i = 0; i < count; ++i) values[i] = NupPointsFromFixed(gaps[i]);
  ZvCabPutDoubleArray(params, key, values, count);
}

bool AtomIs(SZvCab* params, const char* key, const char* name) {
  const char* text = ZvCabGetStringR(params, key);
  return text != nullptr && std::strcmp(text, name) == 0;
}

}  // namespace

SNupInfo* NupActiveInfo() {
  static SNupInfo active = [] {
    SNupInfo info{};
    NupInfoSetDefault(&info);
    return info;
  }();
  return &active;
}

void NupInfoSetDefault(SNupInfo* info) {
  NupInfoFreePageSizes(info);
  *info = SNupInfo{};
  info->orientation = kNupBest;
  info->scaling = kNupToFit;
  info->fitAcross = 2;
  info->fitDown = 2;
  info->fixedScale = 0.7;
  info->bestFitTall = 1;
  info->pagesDontFit = 1;
}

void NupInfoFreePageSizes(SNupInfo* info) {
  if (info->pageSizes != nullptr) ASfree(info->pageSizes);
  info->pageSizes = nullptr;
}

void NupInfoReadPageSizes(SNupInfo* info, PDDoc document) {
  NupInfoFreePageSizes(info);
  NupInfoSetPageSizes(info, NupRunRead(document));
}

void NupInfoSetPageSizes(SNupInfo* info, const SNupRun& run) {
  NupInfoFreePageSizes(info);
  // One spare entry, as the host's reading hands them over.
  const std::size_t count = run.pageSizes.size() + 1;
  info->pageSizes = static_cast<ASFixedPoint*>(ASmallocWithException(sizeof(ASFixedPoint) * count));
  std::memset(info->pageSizes, 0, sizeof(ASFixedPoint) * count);
  if (!run.pageSizes.empty())
    std::memcpy(info->pageSizes, run.pageSizes.data(), sizeof(ASFixedPoint) * run.pageSizes.size());
  info->pageSizesUniform = run.allSameSize ? 1 : 0;
}

ASInt32 NupClampToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return static_cast<ASInt32>(-2147483647 - 1);
  return static_cast<ASInt32>(value);
}

double NupPointsFromFixed(ASFixed value) { return static_cast<double>(static_cast<float>(value) / 65536.0f); }

ASInt32 NupDoubleSideMode(SZvCab* params) {
  if (AtomIs(params, "DoubleSideMode", "Horizontal")) return kNupSidesHorizontal;
  if (AtomIs(params, "DoubleSideMode", "Vertical")) return kNupSidesVertical;
  return kNupSidesNone;
}

bool ZvCabToNupSpacing(SZvCab* params, SNupInfo* info, bool report, bool requirePage, bool keepUnusedMargins) {
  // Stored values beyond what the dialogs accept are brought into range
  // first, here and for every later reader of these parameters.
  ImposeParamsClamp(params, report);
  SNupSpacing& s = info->spacing;
  const ASInt32 mode = NupDoubleSideMode(params);
  s.leftMargin = FloatToFixed(ZvCabGetDouble(params, "LMgn", 0.0));
  s.rightMargin = FloatToFixed(ZvCabGetDouble(params, "RMgn", 0.0));
  s.bottomMargin = FloatToFixed(ZvCabGetDouble(params, "BMgn", 0.0));
  s.topMargin = FloatToFixed(ZvCabGetDouble(params, "TMgn", 0.0));
  ReadGaps(params, "HSpace", s.hGaps, &s.hGapCount);
  ReadGaps(params, "VSpace", s.vGaps, &s.vGapCount);
  s.trim = ZvCabGetBool(params, "Trim", false) ? 1 : 0;
  s.cropMarks = ZvCabGetBool(params, "CropMarks", false) ? 1 : 0;
  s.frames = ZvCabGetBool(params, "Frames", false) ? 1 : 0;
  FillCropMarkDescFromCab(&info->cropMarkDesc, params);
  s.cropMarkDesc = &info->cropMarkDesc;

  if (NupFillTemplateFromParams(params, &info->templateInfo)) {
    info->hasTemplate = 1;
  } else {
    info->hasTemplate = 0;
    if (requirePage) {
      if (report) ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
      return false;
    }
  }
  s.mirroredPairs = mode != kNupSidesNone ? 1 : 0;
  s.mirrorVertical = mode == kNupSidesVertical ? 1 : 0;

  info->useScale = ZvCabGetBool(params, "UseScale", false) ? 1 : 0;
  info->orientation = AtomIs(params, "PageOrientation", "Tall")   ? kNupTall
                      : AtomIs(params, "PageOrientation", "Wide") ? kNupWide
                                                                  : kNupBest;
  info->scaling = AtomIs(params, "DoScaling", "Fixed") || AtomIs(params, "DoScaling", "AcroFixed") ? kNupFixed
                                                                                                     : kNupToFit;
  info->useMargins = ZvCabGetBool(params, "UseMgn", false) ? 1 : 0;
  info->fitAcross = ZvCabGetInt(params, "FitAcross", 0);
  info->fitDown = ZvCabGetInt(params, "FitDown", 0);
  info->fixedScale = ZvCabGetDouble(params, "FixedScale", 0.7);

  if (!keepUnusedMargins && !info->useMargins) {
    s.hGapCount = s.vGapCount = 1;
    s.hGaps[0] = s.vGaps[0] = 0;
    s.leftMargin = s.rightMargin = s.topMargin = s.bottomMargin = 0;
    s.cropMarks = s.frames = 0;
  }
  return true;
}

void ZvCabFromNupSpacing(SZvCab* params, SNupInfo* info) {
  const SNupSpacing& s = info->spacing;
  ZvCabPutDouble(params, "LMgn", NupPointsFromFixed(s.leftMargin));
  ZvCabPutDouble(params, "RMgn", NupPointsFromFixed(s.rightMargin));
  ZvCabPutDouble(params, "BMgn", NupPointsFromFixed(s.bottomMargin));
  ZvCabPutDouble(params, "TMgn", NupPointsFromFixed(s.topMargin));
  ZvCabPutBool(params, "Trim", s.trim != 0);
  ZvCabPutBool(params, "Frames", s.frames != 0);
  ZvCabPutBool(params, "CropMarks", s.cropMarks != 0);
  ZvCabPutDouble(params, "CropDist", NupPointsFromFixed(info->cropMarkDesc.distance));
  ZvCabPutDouble(params, "CropWidth", NupPointsFromFixed(info->cropMarkDesc.lineWidth));
  ZvCabPutDouble(params, "CropLength", NupPointsFromFixed(info->cropMarkDesc.length));
  ZvCabPutAtom(params, "CropStyle", ASAtomFromString(CropMarkStyleName(info->cropMarkDesc.style)));
  WriteGaps(params, "HSpace", s.hGaps, s.hGapCount);
  WriteGaps(params, "VSpace", s.vGaps, s.vGapCount);
  ZvCabPutBool(params, "UseScale", info->useScale != 0);
  const ASInt32 orientation = info->orientation >= kNupTall && info->orientation <= kNupBest ? info->orientation
                                                                                             : kNupBest;
  ZvCabPutAtom(params, "PageOrientation", ASAtomFromString(kOrientationNames[orientation]));
  ZvCabPutAtom(params, "DoScaling", ASAtomFromString(info->scaling == kNupFixed ? "Fixed" : "ToFit"));
  ZvCabPutBool(params, "UseMgn", info->useMargins != 0);
  ZvCabPutInt(params, "FitAcross", info->fitAcross);
  ZvCabPutInt(params, "FitDown", info->fitDown);
  ZvCabPutDouble(params, "FixedScale", info->fixedScale);
  if (info->hasTemplate) NupExportTemplateToParams(params, &info->templateInfo);
}

SZvCab* NupDefaultParams() {
  SNupInfo info{};
  NupInfoSetDefault(&info);
  info.spacing = SNupSpacing{};
  info.orientation = kNupBest;
  info.spacing.scale = 1.0;
  info.spacing.secondScale = 1.0;
  info.spacing.hGapCount = info.spacing.vGapCount = 1;
  info.cropMarkDesc = *DefaultCropMarkDesc();
  info.spacing.cropMarkDesc = &info.cropMarkDesc;
  SZvCab* params = ZvCabNewInner();
  ZvCabFromNupSpacing(params, &info);
  ZvCabPutBool(params, "NewDoc", true);
  ZvCabPutAtom(params, "SheetAlign", ASAtomFromString("TL"));
  ZvCabPutBool(params, "SheetAlignIndependent", false);
  InitialiseCropMarkParams(params, false);
  return params;
}

void NupSetRequires(SZvCab* params) {
  if (NupDoubleSideMode(params) != kNupSidesNone)
    ZvCabPutStringCopy(params, "Requires", "vf5base2[VF 5.0/VBF 5.0 alpha]");
  else if (ZvCabGetBool(params, "EvenMirrorHorizontal", false) || ZvCabGetBool(params, "EvenMirrorVertical", false))
    ZvCabPutStringCopy(params, "Requires", "vf3alphabase[VF 3.0/VBF 3.0 alpha]");
  SetRequiresFromExportedPageSize(params, "Page");
}
