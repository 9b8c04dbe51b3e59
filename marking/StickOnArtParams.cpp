// The stick-on art parameter record (see StickOnArtParams.h).
#include "marking/StickOnArtParams.h"

namespace {

// Every member with its key, once: FromCab and ToCab both walk this list.
constexpr auto kFields = [](auto& p, auto visit) {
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
};

}  // namespace

SStickOnArtParams StickOnArtParamsFromCab(SZvCab* cab) { return ParamRecordFromCab<SStickOnArtParams>(cab, kFields); }

void StickOnArtParamsToCab(const SStickOnArtParams& params, SZvCab* cab) { ParamRecordToCab(params, cab, kFields); }
