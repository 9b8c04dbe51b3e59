// The trim-and-shift and creep assistant parameter records (see TrimShiftParams.h).
#include "marking/TrimShiftParams.h"

namespace {

// Every member with its key, once: FromCab and ToCab both walk these lists.
constexpr auto kFields = [](auto& p, auto visit) {
  visit(kTrimShiftNewDocKey, p.newDoc);
  visit(kTrimShiftTrimKey, p.trim);
  visit(kTrimShiftTrimEdgeKey, p.trimEdge);
  visit(kTrimShiftTrimByKey, p.trimBy);
  visit(kTrimShiftShiftKey, p.shift);
  visit(kTrimShiftShiftDirKey, p.shiftDir);
  visit(kTrimShiftShiftFromKey, p.shiftFrom);
  visit(kTrimShiftShiftToKey, p.shiftTo);
  visit(kTrimShiftCreepEveryKey, p.creepEvery);
  visit(kTrimShiftNormaliseKey, p.normalise);
  visit(kTrimShiftCreepKey, p.creep);
  visit(kTrimShiftKeepBleedMarginKey, p.keepBleedMargin);
  visit("Requires", p.requiredVersion);
};

constexpr auto kAssistantFields = [](auto& p, auto visit) {
  visit(kCreepAssistantUseWholeDocKey, p.useWholeDoc);
  visit(kCreepAssistantSigSizeKey, p.sigSize);
  visit(kCreepAssistantUsePTKey, p.usePT);
  visit(kCreepAssistantPTKey, p.pt);
  visit(kCreepAssistantWSKey, p.ws);
  visit(kCreepAssistantMIMKey, p.mim);
  visit(kTrimShiftNewDocKey, p.newDoc);
  visit(kCreepAssistantClassKey, p.creepClass);
};

}  // namespace

STrimShiftParams TrimShiftParamsFromCab(SZvCab* cab) { return ParamRecordFromCab<STrimShiftParams>(cab, kFields); }

void TrimShiftParamsToCab(const STrimShiftParams& params, SZvCab* cab) { ParamRecordToCab(params, cab, kFields); }

SCreepAssistantParams CreepAssistantParamsFromCab(SZvCab* cab) {
  return ParamRecordFromCab<SCreepAssistantParams>(cab, kAssistantFields);
}

void CreepAssistantParamsToCab(const SCreepAssistantParams& params, SZvCab* cab) {
  ParamRecordToCab(params, cab, kAssistantFields);
}
