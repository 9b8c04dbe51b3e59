// Typed parameter fields of a command's cabinet, and the parameter records
// built of them.
//
// A field is a std::optional read from one key: empty when the key is absent
// or holds a value of another type (the cabinet converts nothing, so a
// getter would answer its default there), so that each reader keeps the
// default it gives a missing key. Writing puts a set member; an empty member
// removes its key only when the key holds a value the member reads (its own
// type) and leaves a key of another type alone. So a record read from a
// cabinet and written back leaves the cabinet exactly as it was stored, and
// the way to change some keys of a cabinet is to read its record, change the
// members and write it back.
//
// A record lists its members once, each with its key (and a choice's table
// of names), in
//   template <class Self, class Visit> static void ForEachField(Self& record, Visit&& visit)
// calling visit(key, member) or visit(key, member, names) for a choice; Self
// is the record, const or not. ReadParamRecord and WriteParamRecord read and
// write all of its members through that list, and the record offers them as
//   static R FromCab(SZvCab* cab);  void ToCab(SZvCab* cab) const;
// A null cabinet reads as an empty record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/api/ASTypes.h"

struct SZvCab;

// A value stored either as an atom or as a string, which its readers take
// alike (a font, a field placeholder); written back as it was stored.
struct SAtomOrString {
  std::string text;
  bool atom = false;
  bool nullAtom = false;  // the null atom, which no reader takes as a text
  bool operator==(const SAtomOrString&) const = default;
};

// ---- Reading one field
std::optional<bool> ParamFieldBool(SZvCab* cab, const char* key);
std::optional<ASInt32> ParamFieldInt(SZvCab* cab, const char* key);
std::optional<double> ParamFieldDouble(SZvCab* cab, const char* key);
// Any atom, the null atom too.
std::optional<ASAtom> ParamFieldAtom(SZvCab* cab, const char* key);
std::optional<std::string> ParamFieldString(SZvCab* cab, const char* key);
// A string, or any atom (the null atom too, with nullAtom set).
std::optional<SAtomOrString> ParamFieldAtomOrString(SZvCab* cab, const char* key);

// A choice stored as the atom of one of count names: its index, or
// kParamUnknownChoice for an atom that names none of them. Empty when absent,
// not an atom, or the null atom.
inline constexpr ASInt32 kParamUnknownChoice = -1;
std::optional<ASInt32> ParamFieldChoice(SZvCab* cab, const char* key, const char* const* names, ASInt32 count);
template <std::size_t N>
std::optional<ASInt32> ParamFieldChoice(SZvCab* cab, const char* key, const char* const (&names)[N]) {
  return ParamFieldChoice(cab, key, names, static_cast<ASInt32>(N));
}
// The choice's index; fallback when it is empty or unknown.
inline ASInt32 ParamChoiceOr(const std::optional<ASInt32>& choice, ASInt32 fallback) {
  return choice && *choice >= 0 ? *choice : fallback;
}

// ---- Writing one field: a set value is put; an empty one removes the key
// when it holds the field's own type (for a choice: an atom other than the
// null atom, which reads as empty and so stays), else leaves it.
void PutParamField(SZvCab* cab, const char* key, const std::optional<bool>& value);
void PutParamField(SZvCab* cab, const char* key, const std::optional<ASInt32>& value);
void PutParamField(SZvCab* cab, const char* key, const std::optional<double>& value);
void PutParamFieldAtom(SZvCab* cab, const char* key, const std::optional<ASAtom>& value);
void PutParamField(SZvCab* cab, const char* key, const std::optional<std::string>& value);
// Put as it was stored: a string, an atom, or the null atom.
void PutParamField(SZvCab* cab, const char* key, const std::optional<SAtomOrString>& value);
// Writes the choice's name; an unknown choice leaves the key as it is.
void PutParamFieldChoice(SZvCab* cab, const char* key, const std::optional<ASInt32>& choice, const char* const* names,
                         ASInt32 count);
template <std::size_t N>
void PutParamFieldChoice(SZvCab* cab, const char* key, const std::optional<ASInt32>& choice,
                         const char* const (&names)[N]) {
  PutParamFieldChoice(cab, key, choice, names, static_cast<ASInt32>(N));
}

// ---- Using a field's value
// The text of a value stored as an atom or a string; null when empty or the
// null atom (as ZvCabGetStringR answers).
const char* ParamText(const std::optional<SAtomOrString>& value);
// The text of a string member; null when empty (as ZvCabGetString answers).
const char* ParamText(const std::optional<std::string>& value);
// The position of an atom member's name in the table of count names; the
// fallback when empty, the null atom or not in the table.
ASInt32 ParamIndex(const std::optional<ASAtom>& value, const char* const* names, ASInt32 count, ASInt32 fallback);

// ---- Records: the visitors a record's ForEachField is called with
struct SParamFieldReader {
  SZvCab* cab;
  void operator()(const char* key, std::optional<bool>& value) const { value = ParamFieldBool(cab, key); }
  void operator()(const char* key, std::optional<ASInt32>& value) const { value = ParamFieldInt(cab, key); }
  void operator()(const char* key, std::optional<double>& value) const { value = ParamFieldDouble(cab, key); }
  void operator()(const char* key, std::optional<ASAtom>& value) const { value = ParamFieldAtom(cab, key); }
  void operator()(const char* key, std::optional<std::string>& value) const { value = ParamFieldString(cab, key); }
  void operator()(const char* key, std::optional<SAtomOrString>& value) const {
    value = ParamFieldAtomOrString(cab, key);
  }
  template <std::size_t N>
  void operator()(const char* key, std::optional<ASInt32>& choice, const char* const (&names)[N]) const {
    choice = ParamFieldChoice(cab, key, names);
  }
};
struct SParamFieldWriter {
  SZvCab* cab;
  void operator()(const char* key, const std::optional<bool>& value) const { PutParamField(cab, key, value); }
  void operator()(const char* key, const std::optional<ASInt32>& value) const { PutParamField(cab, key, value); }
  void operator()(const char* key, const std::optional<double>& value) const { PutParamField(cab, key, value); }
  void operator()(const char* key, const std::optional<ASAtom>& value) const { PutParamFieldAtom(cab, key, value); }
  void operator()(const char* key, const std::optional<std::string>& value) const { PutParamField(cab, key, value); }
  void operator()(const char* key, const std::optional<SAtomOrString>& value) const { PutParamField(cab, key, value); }
  template <std::size_t N>
  void operator()(const char* key, const std::optional<ASInt32>& choice, const char* const (&names)[N]) const {
    PutParamFieldChoice(cab, key, choice, names);
  }
};

// The record of the listed keys of the cabinet (a null cabinet reads none).
template <class Record>
Record ReadParamRecord(SZvCab* cab) {
  Record record;
  if (cab != nullptr) Record::ForEachField(record, SParamFieldReader{cab});
  return record;
}
// Writes the record's listed members into the cabinet; its other keys stay.
template <class Record>
void WriteParamRecord(const Record& record, SZvCab* cab) {
  Record::ForEachField(record, SParamFieldWriter{cab});
}
// Changes some members of the record a cabinet holds: change gets the record
// as read, and what it leaves is written back, so the cabinet's other keys
// stay as they are stored. The way to change a few keys through a record.
template <class Record, class Change>
void UpdateParamRecord(SZvCab* cab, Change&& change) {
  Record record = Record::FromCab(cab);
  change(record);
  record.ToCab(cab);
}
