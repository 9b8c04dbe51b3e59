// The fix page sizes parameter record (see FixPageSizesParams.h).
#include "marking/FixPageSizesParams.h"

namespace {

// Every member with its key, once: FromCab and ToCab both walk this list.
constexpr auto kFields = [](auto& p, auto visit) {
  visit(kFixPageSizesNewDocKey, p.newDoc);
  visit(kFixPageSizesWhatSizeKey, p.whatSize);
  visit(kFixPageSizesActionKey, p.action);
  visit(kFixPageSizesScaleKey, p.scale);
  visit(kFixPageSizesRotateKey, p.rotate);
  visit(kFixPageSizesNormaliseKey, p.normalise);
  visit(kFixPageSizesBleedKey, p.bleed);
  visit(kFixPageSizesScaleFactorKey, p.scaleFactor);
  visit(kFixPageSizesCloseMinusKey, p.closeMinus);
  visit(kFixPageSizesClosePlusKey, p.closePlus);
  visit("Tolerance", p.tolerance);
  visit(kFixPageSizesAdvancedUIKey, p.advancedUI);
  visit("Requires", p.requiredVersion);
};

}  // namespace

SFixPageSizesParams FixPageSizesParamsFromCab(SZvCab* cab) {
  return ParamRecordFromCab<SFixPageSizesParams>(cab, kFields);
}

void FixPageSizesParamsToCab(const SFixPageSizesParams& params, SZvCab* cab) { ParamRecordToCab(params, cab, kFields); }
