// The fix page sizes parameter record (see FixPageSizesParams.h).
#include "marking/FixPageSizesParams.h"

// Pairs each record member with its cabinet key in one list, which serves both reading and
// writing, so a new member needs its visit here to be carried either way. The target size keys
// "FixedSize" and "SizeAsPage" have no member and are therefore not part of the record.
template <class Self, class Visit>
void SFixPageSizesParams::ForEachField(Self& p, Visit&& visit) {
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
}

SFixPageSizesParams SFixPageSizesParams::FromCab(SZvCab* cab) { return ReadParamRecord<SFixPageSizesParams>(cab); }

void SFixPageSizesParams::ToCab(SZvCab* cab) const { WriteParamRecord(*this, cab); }
