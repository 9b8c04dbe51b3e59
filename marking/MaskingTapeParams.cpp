// The masking-tape command's parameter record (see MaskingTapeParams.h).
#include "marking/MaskingTapeParams.h"

#include "engine/Alignment.h"
#include "core/cabinet/ZvCabParams.h"

// Binds each cabinet key to its record member in a single list that FromCab and ToCab both rely
// on, so a member missing here would be neither read nor written. The origin also passes its name
// table, because the cabinet holds it as an atom.
template <class Self, class Visit>
void SMaskParams::ForEachField(Self& p, Visit&& visit) {
  using namespace MaskKey;
  visit(kXYWHList, p.xywhList);
  visit(kOrigin, p.origin, kWhatPageAlignNames);
  visit(kPositions, p.positions);
  visit(kMaskColour, p.maskColour);
  visit(kRequires, p.requiredVersion);
  visit(kNewDoc, p.newDoc);
  visit(kInteractive, p.interactive);
  visit(kReload, p.reload);
}

SMaskParams SMaskParams::FromCab(SZvCab* params) { return ReadParamRecord<SMaskParams>(params); }

void SMaskParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }

ASInt32 SMaskParams::OriginOrDefault() const { return ParamChoiceOr(origin, kAlignBL); }

// The search is case-sensitive and matches "Default" anywhere in the text.
bool SMaskParams::HasOwnColour() const {
  return maskColour && !maskColour->empty() && maskColour->find("Default") == std::string::npos;
}
