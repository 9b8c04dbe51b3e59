// The trim-and-shift and creep assistant parameter records (see TrimShiftParams.h).
#include "marking/TrimShiftParams.h"

// Lists each parameter record's members with their cabinet keys once, in a visitor. FromCab and
// ToCab pass through the shared ReadParamRecord and WriteParamRecord helpers, so reading and
// writing follow the same list and cannot drift apart. A member added to a struct also needs a
// visit line here, or its value is neither loaded nor stored. The visitor bodies are defined in
// this source file, so code elsewhere goes through FromCab and ToCab.
template <class Self, class Visit>
void STrimShiftParams::ForEachField(Self& p, Visit&& visit) {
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
}

STrimShiftParams STrimShiftParams::FromCab(SZvCab* cab) { return ReadParamRecord<STrimShiftParams>(cab); }

void STrimShiftParams::ToCab(SZvCab* cab) const { WriteParamRecord(*this, cab); }

template <class Self, class Visit>
void SCreepAssistantParams::ForEachField(Self& p, Visit&& visit) {
  visit(kCreepAssistantUseWholeDocKey, p.useWholeDoc);
  visit(kCreepAssistantSigSizeKey, p.sigSize);
  visit(kCreepAssistantUsePTKey, p.usePT);
  visit(kCreepAssistantPTKey, p.pt);
  visit(kCreepAssistantWSKey, p.ws);
  visit(kCreepAssistantMIMKey, p.mim);
  // Shares its key with the trim-and-shift record, and the assistant's optional check box is bound
  // to that key too.
  visit(kTrimShiftNewDocKey, p.newDoc);
  visit(kCreepAssistantClassKey, p.creepClass);
}

SCreepAssistantParams SCreepAssistantParams::FromCab(SZvCab* cab) {
  return ReadParamRecord<SCreepAssistantParams>(cab);
}

void SCreepAssistantParams::ToCab(SZvCab* cab) const { WriteParamRecord(*this, cab); }
