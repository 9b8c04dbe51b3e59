// The page tools parameter record (see PageToolsParams.h).
#include "marking/PageToolsParams.h"

// Pairs the record's members with their cabinet keys in one list, which FromCab and ToCab share
// through the generic record reader and writer. MoveAfterPage has no entry, so ToCab leaves that
// key as it stands.
template <class Self, class Visit>
void SPageToolsParams::ForEachField(Self& p, Visit&& visit) {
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
}

SPageToolsParams SPageToolsParams::FromCab(SZvCab* cab) { return ReadParamRecord<SPageToolsParams>(cab); }

void SPageToolsParams::ToCab(SZvCab* cab) const { WriteParamRecord(*this, cab); }
