// The typed fields of the marking commands' parameter records, read from and
// written to their cabinets.
//
// Each command's record lists its fields once (key and member) in a generic
// lambda `fields(record, visit)` calling visit(key, member) for each; its
// FromCab/ToCab are ParamRecordFromCab/ParamRecordToCab over that list. A member is empty
// when the cabinet lacks its key or holds it with another type (which no
// reader takes, as the cabinet does no conversion), so each reader keeps its
// own default for an absent key. ParamWrite puts a present member and
// removes the key of an empty one only when it holds the member's own type:
// a FromCab followed by a ToCab leaves the stored form exactly as it was.
#pragma once

#include <optional>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "host/api/ASTypes.h"

// A value stored either as an atom or as a string, which its readers take
// alike (a font, a field placeholder); written back as it was stored.
struct SAtomOrString {
  std::string text;
  bool atom = false;
  bool nullAtom = false;  // the null atom, which no reader takes as a text
  bool operator==(const SAtomOrString&) const = default;
};

void ParamRead(SZvCab* cab, const char* key, std::optional<bool>* value);
void ParamRead(SZvCab* cab, const char* key, std::optional<ASInt32>* value);
void ParamRead(SZvCab* cab, const char* key, std::optional<double>* value);
void ParamRead(SZvCab* cab, const char* key, std::optional<ASAtom>* value);
void ParamRead(SZvCab* cab, const char* key, std::optional<std::string>* value);
void ParamRead(SZvCab* cab, const char* key, std::optional<SAtomOrString>* value);

void ParamWrite(SZvCab* cab, const char* key, const std::optional<bool>& value);
void ParamWrite(SZvCab* cab, const char* key, const std::optional<ASInt32>& value);
void ParamWrite(SZvCab* cab, const char* key, const std::optional<double>& value);
void ParamWrite(SZvCab* cab, const char* key, const std::optional<ASAtom>& value);
void ParamWrite(SZvCab* cab, const char* key, const std::optional<std::string>& value);
void ParamWrite(SZvCab* cab, const char* key, const std::optional<SAtomOrString>& value);

// The text of a value stored as an atom or a string; null when empty or the
// null atom (as ZvCabGetStringR answers).
const char* ParamText(const std::optional<SAtomOrString>& value);
// The text of a string member; null when empty (as ZvCabGetString answers).
const char* ParamText(const std::optional<std::string>& value);
// The position of an atom member's name in the table of count names; the
// fallback when empty, the null atom or not in the table.
ASInt32 ParamIndex(const std::optional<ASAtom>& value, const char* const* names, ASInt32 count, ASInt32 fallback);

// The record of the listed keys of the cabinet (a null cabinet reads none).
template <class Record, class Fields>
Record ParamRecordFromCab(SZvCab* cab, Fields fields) {
  Record record;
  if (cab != nullptr) fields(record, [cab](const char* key, auto& member) { ParamRead(cab, key, &member); });
  return record;
}
// Writes the record's listed members into the cabinet; its other keys stay.
template <class Record, class Fields>
void ParamRecordToCab(const Record& record, SZvCab* cab, Fields fields) {
  fields(record, [cab](const char* key, const auto& member) { ParamWrite(cab, key, member); });
}
