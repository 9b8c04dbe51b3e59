// One typed parameter of a command's cabinet read as an optional and written
// back: empty when the key is absent or holds a value of another type (where
// the cabinet's getters answer their default), and an empty one writes
// nothing. The commands' parameter records are built from these, so a
// record read from a cabinet and written back gives the same cabinet.
//
// A record lists its members once, each with its key (and a choice's names),
// in a static ForEachField(record, visit); ReadParamRecord and
// WriteParamRecord read and write all of them through that list.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "host/api/ASTypes.h"

struct SZvCab;

std::optional<bool> ParamFieldBool(SZvCab* cab, const char* key);
std::optional<ASInt32> ParamFieldInt(SZvCab* cab, const char* key);
std::optional<double> ParamFieldDouble(SZvCab* cab, const char* key);
// Any atom, the null atom too.
std::optional<ASAtom> ParamFieldAtom(SZvCab* cab, const char* key);
std::optional<std::string> ParamFieldString(SZvCab* cab, const char* key);

// A choice stored as the atom of one of count names: its index, or
// kParamUnknownChoice for an atom that names none of them. Empty when absent,
// not an atom, or the null atom.
inline constexpr ASInt32 kParamUnknownChoice = -1;
std::optional<ASInt32> ParamFieldChoice(SZvCab* cab, const char* key, const char* const* names, ASInt32 count);
// The choice's index; fallback when it is empty or unknown.
inline ASInt32 ParamChoiceOr(const std::optional<ASInt32>& choice, ASInt32 fallback) {
  return choice && *choice >= 0 ? *choice : fallback;
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<bool>& value);
void PutParamField(SZvCab* cab, const char* key, const std::optional<ASInt32>& value);
void PutParamField(SZvCab* cab, const char* key, const std::optional<double>& value);
void PutParamFieldAtom(SZvCab* cab, const char* key, const std::optional<ASAtom>& value);
void PutParamField(SZvCab* cab, const char* key, const std::optional<std::string>& value);
// Writes the choice's name; an unknown choice leaves the key as it is.
void PutParamFieldChoice(SZvCab* cab, const char* key, const std::optional<ASInt32>& choice, const char* const* names,
                         ASInt32 count);

// The same for a table of names.
template <std::size_t N>
std::optional<ASInt32> ParamFieldChoice(SZvCab* cab, const char* key, const char* const (&names)[N]) {
  return ParamFieldChoice(cab, key, names, static_cast<ASInt32>(N));
}
template <std::size_t N>
void PutParamFieldChoice(SZvCab* cab, const char* key, const std::optional<ASInt32>& choice,
                         const char* const (&names)[N]) {
  PutParamFieldChoice(cab, key, choice, names, static_cast<ASInt32>(N));
}

// The visitors a record's ForEachField is called with.
struct SParamFieldReader {
  SZvCab* cab;
  void operator()(const char* key, std::optional<bool>& value) const { value = ParamFieldBool(cab, key); }
  void operator()(const char* key, std::optional<ASInt32>& value) const { value = ParamFieldInt(cab, key); }
  void operator()(const char* key, std::optional<double>& value) const { value = ParamFieldDouble(cab, key); }
  void operator()(const char* key, std::optional<ASAtom>& value) const { value = ParamFieldAtom(cab, key); }
  void operator()(const char* key, std::optional<std::string>& value) const { value = ParamFieldString(cab, key); }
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
  template <std::size_t N>
  void operator()(const char* key, const std::optional<ASInt32>& choice, const char* const (&names)[N]) const {
    PutParamFieldChoice(cab, key, choice, names);
  }
};

template <class Record>
Record ReadParamRecord(SZvCab* cab) {
  Record record;
  Record::ForEachField(record, SParamFieldReader{cab});
  return record;
}
template <class Record>
void WriteParamRecord(const Record& record, SZvCab* cab) {
  Record::ForEachField(record, SParamFieldWriter{cab});
}
