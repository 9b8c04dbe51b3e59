// The even/odd and reverse parameter records (see PageOrderParams.h).
#include "engine/PageOrderParams.h"

#include "core/cabinet/ZvCabParams.h"
#include "engine/ReverseEvenOdd.h"

// Ties each cabinet key to its member in one list that serves both reading and writing, so a new
// member must be visited here to be carried by either. Self lets the same list take a const record
// for ToCab.
template <class Self, class Visit>
void SEvenOddParams::ForEachField(Self& p, Visit&& visit) {
  using namespace evenodd_key;
  visit(kAction, p.action, kEvenOddActionNames);
  visit(kNewDoc, p.newDoc);
  visit(kReverseEven, p.reverseEven);
  visit(kFlipEven, p.flipEven);
}

SEvenOddParams SEvenOddParams::FromCab(SZvCab* params) { return ReadParamRecord<SEvenOddParams>(params); }

void SEvenOddParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }

template <class Self, class Visit>
void SReverseParams::ForEachField(Self& p, Visit&& visit) {
  // The key is qualified because evenodd_key has a kNewDoc too.
  visit(reverse_key::kNewDoc, p.newDoc);
}

SReverseParams SReverseParams::FromCab(SZvCab* params) { return ReadParamRecord<SReverseParams>(params); }

void SReverseParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }
