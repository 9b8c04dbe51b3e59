// The insert pages command's parameter record (see InsertPagesParams.h).
#include "imposition/InsertPagesParams.h"

#include <cstring>

#include "core/cabinet/ZvCabParams.h"
#include "host/api/HostCalls.h"

// The names are tried in order by exact, case-sensitive comparison, and the index is the place in
// the list: with kInsertConditionNames "Unless" gives 2, while "unless" gives fallback.unknown.
ASInt32 InsertNameIndex(const std::optional<std::string>& text, const std::optional<ASAtom>& atom,
                        const char* const* names, ASInt32 count, const SInsertChoice& fallback) {
  const char* name = InsertNameText(text, atom);
  if (name == nullptr) return fallback.absent;
  for (ASInt32 i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return fallback.unknown;
}

// The text wins over the atom even when it is empty, so an empty text counts as an unknown name
// and not as an absent one. The pointer returned for a text points into the optional passed in: it
// holds while that string lives unchanged.
const char* InsertNameText(const std::optional<std::string>& text, const std::optional<ASAtom>& atom) {
  if (text) return text->c_str();
  if (atom && *atom != ASAtomNull) return ASAtomGetString(*atom);
  return nullptr;
}

// One list serves reading and writing alike, so a member added to the record needs its line here.
// The custom page size (InsertKey::kPage) is no member and is not visited.
template <class Self, class Visit>
void SInsertPagesParams::ForEachField(Self& p, Visit&& visit) {
  using namespace InsertKey;
  // A key read in two forms is visited for each; only one of them can hold.
  visit(kAction, p.action);
  visit(kAction, p.actionText);
  visit(kCount, p.count);
  // Passing the names turns the atom into its index: "AtEnd" is held as 3.
  visit(kWhere, p.where, kInsertWhereNames);
  visit(kPageNum, p.pageNum);
  visit(kPageNum, p.pageNumText);
  visit(kWhatSize, p.whatSize);
  visit(kWhatSize, p.whatSizeText);
  visit(kSizeAsPage, p.sizeAsPage);
  visit(kSizeAsPage, p.sizeAsPageText);
  visit(kRepeat, p.repeat);
  visit(kRepeatInterval, p.repeatInterval);
  visit(kPath, p.path);
  visit(kPath, p.pathAtom);
  visit(kDIPath, p.diPath);
  visit(kDIPath, p.diPathAtom);
  visit(kRange, p.range);
  visit(kRange, p.rangeText);
  visit(kFromPage, p.fromPage);
  visit(kFromPage, p.fromPageText);
  visit(kToPage, p.toPage);
  visit(kToPage, p.toPageText);
  visit(kCopies, p.copies);
  visit(kCollate, p.collate);
  visit(kInsertEntireFile, p.insertEntireFile);
  visit(kPagesPerFileInsertion, p.pagesPerFileInsertion);
  visit(kRepeatFile, p.repeatFile);
  visit(kCondition, p.condition);
  visit(kCondition, p.conditionText);
  visit(kConditionRelation, p.relation);
  visit(kConditionRelation, p.relationText);
  visit(kConditionNumber, p.conditionNumber);
  visit(kAdvanced, p.advanced);
  visit(kRequires, p.requiredVersion);
  visit(kSourceType, p.sourceType);
}

SInsertPagesParams SInsertPagesParams::FromCab(SZvCab* params) { return ReadParamRecord<SInsertPagesParams>(params); }

void SInsertPagesParams::ToCab(SZvCab* params) const { WriteParamRecord(*this, params); }

// Both fallbacks are kInsertBlanks, so nothing but the exact name "File" gives true.
bool SInsertPagesParams::FileAction() const {
  return InsertNameIndex(actionText, action, kInsertActionNames, {kInsertBlanks, kInsertBlanks}) == kInsertFile;
}

// The caller picks both fallbacks and can so tell a missing size from an unrecognised one.
ASInt32 SInsertPagesParams::WhatSize(const SInsertChoice& fallback) const {
  return InsertNameIndex(whatSizeText, whatSize, kInsertWhatSizeNames, fallback);
}

ASInt32 SInsertPagesParams::Condition() const {
  return InsertNameIndex(conditionText, condition, kInsertConditionNames, {0, 0});
}

// An index into kInsertRelationNames: "DivisibleBy" gives 4.
ASInt32 SInsertPagesParams::Relation() const {
  return InsertNameIndex(relationText, relation, kInsertRelationNames, {1, 1});
}

// These two numbers travel in the process cabinet, not in the command's parameters.
template <class Self, class Visit>
void SInsertPagesResult::ForEachField(Self& p, Visit&& visit) {
  visit(InsertKey::kResultFirstPage, p.firstPage);
  visit(InsertKey::kResultPagesProcessed, p.pagesProcessed);
}

SInsertPagesResult SInsertPagesResult::FromCab(SZvCab* process) { return ReadParamRecord<SInsertPagesResult>(process); }

void SInsertPagesResult::ToCab(SZvCab* process) const { WriteParamRecord(*this, process); }
