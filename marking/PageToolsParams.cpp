// The page tools parameter record (see PageToolsParams.h).
#include "marking/PageToolsParams.h"

namespace {

// Every member with its key, once: FromCab and ToCab both walk this list.
constexpr auto kFields = [](auto& p, auto visit) {
  visit(kPageToolsActionKey, p.action);
  visit(kPageToolsCopiesKey, p.copies);
  visit(kPageToolsCollateKey, p.collate);
  visit(kPageToolsMoveWhereKey, p.moveWhere);
  visit(kPageToolsRotateKey, p.rotate);
  visit(kPageToolsRotateDegreesKey, p.rotateDegrees);
  visit(kPageToolsOrientationKey, p.orientation);
  visit(kPageToolsKeepPageSizeKey, p.keepPageSize);
  visit(kPageToolsCropToOriginalCropBoxKey, p.cropToOriginalCropBox);
  visit("Requires", p.requiredVersion);
};

}  // namespace

SPageToolsParams PageToolsParamsFromCab(SZvCab* cab) { return ParamRecordFromCab<SPageToolsParams>(cab, kFields); }

void PageToolsParamsToCab(const SPageToolsParams& params, SZvCab* cab) { ParamRecordToCab(params, cab, kFields); }
