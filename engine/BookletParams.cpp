// The booklet command's parameter record (see BookletParams.h).
#include "engine/BookletParams.h"

#include "engine/Booklet.h"
#include "core/cabinet/ZvCabParams.h"

// Reading and writing both go through this one list of key and member pairs, so a member missing
// here would be neither loaded by FromCab nor stored by ToCab.
template <class Self, class Visit>
void SBookletParams::ForEachField(Self& p, Visit&& visit) {
  using namespace booklet_key;
  // The position in the name table is the member's value, so "A4Wide" pairs with 2,
  // kBookletSizeA4Wide; reordering a table without its enum would change what stored cabinets
  // mean.
  visit(kSizing, p.sizing, kBookletSizeNames);
  visit(kPaginate, p.paginate, kBookletPaginateNames);
  visit(kBacks, p.backs, kBookletBacksNames);
  visit(kAlign, p.align, kBookletAlignNames);
  visit(kFields, p.fields);
  visit(kSingleSided, p.singleSided);
  visit(kAddBlanks, p.addBlanks);
  visit(kPagesPerSig, p.pagesPerSig);
  visit(kNewDoc, p.newDoc);
  visit(kMargin, p.margin);
  visit(kNoScale, p.noScale);
  visit(kCropMarks, p.cropMarks);
  visit(kNoQuestions, p.noQuestions);
  visit(kValid, p.valid);
  visit(kAdvanced, p.advanced);
  visit(kPageOrientation, p.pageOrientation);
}

SBookletParams SBookletParams::FromCab(SZvCab* params) { return ReadParamRecord<SBookletParams>(params); }

void SBookletParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }
