// The stick-on art parameter record (see StickOnArtParams.h).
#include "marking/StickOnArtParams.h"

// Pairs each member of the record with its cabinet key in one list that serves both FromCab and
// ToCab, so reading and writing cannot disagree on a key. A member added to the struct but not
// visited here is neither read nor written. The template's body is visible only in this file, so
// code that instantiates it belongs here.
template <class Self, class Visit>
void SStickOnArtParams::ForEachField(Self& p, Visit&& visit) {
  visit(kStickOnArtPathKey, p.path);
  visit(kStickOnArtDIPathKey, p.diPath);
  visit(kStickOnArtRangeKey, p.range);
  visit(kStickOnArtFromPageKey, p.fromPage);
  visit(kStickOnArtToPageKey, p.toPage);
  visit(kStickOnArtAlignKey, p.align);
  visit(kStickOnArtXOffKey, p.xOff);
  visit(kStickOnArtYOffKey, p.yOff);
  visit(kStickOnArtScaleModeKey, p.scaleMode);
  visit(kStickOnArtScaleByKey, p.scaleBy);
  visit(kStickOnArtScaleToWidthKey, p.scaleToWidth);
  visit(kStickOnArtScaleToHeightKey, p.scaleToHeight);
  visit(kStickOnArtPreserveAspectRatioKey, p.preserveAspectRatio);
  visit(kStickOnArtRotateKey, p.rotate);
  visit(kStickOnArtRotateDegreesKey, p.rotateDegrees);
  visit("SendToBack", p.sendToBack);
  visit(kStickOnArtNewDocKey, p.newDoc);
  visit("Requires", p.requiredVersion);
}

SStickOnArtParams SStickOnArtParams::FromCab(SZvCab* cab) { return ReadParamRecord<SStickOnArtParams>(cab); }

void SStickOnArtParams::ToCab(SZvCab* cab) const { WriteParamRecord(*this, cab); }
