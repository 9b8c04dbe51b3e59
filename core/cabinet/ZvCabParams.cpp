// Typed parameter fields of a command's cabinet (see ZvCabParams.h).
#include "core/cabinet/ZvCabParams.h"

#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostCalls.h"

namespace {

// Moves parameter fields between a command's cabinet and std::optional values. The readers answer
// an empty optional when the key doesn't hold the type they want, so a stored false or 0 stays
// distinct from a missing field. The writers put a set value, and for an empty one remove only
// what the field itself could have stored. Choices are kept in the cabinet as atoms and translated
// to and from positions in a caller's name table.
bool Holds(SZvCab* cab, const char* key, EZvCabValueType type) { return ZvCabGetType(cab, key) == type; }

// A set value is put; an empty one's key goes only when it holds the
// field's own type.
template <class T, class Put>
void Write(SZvCab* cab, const char* key, const std::optional<T>& value, EZvCabValueType type, Put put) {
  // With an empty int field, a key that holds an int is removed, while a key that holds a string
  // is left as it is.
  if (value) put(*value);
  else if (Holds(cab, key, type)) ZvCabRemove(cab, key);
}

// Exact, case-sensitive match: with the names "A" and "B", "B" gives 1 and "b" gives
// kParamUnknownChoice. The name must not be null, so callers sort out the null atom first.
ASInt32 NameIndex(const char* name, const char* const* names, ASInt32 count) {
  for (ASInt32 i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return kParamUnknownChoice;
}

}  // namespace

std::optional<bool> ParamFieldBool(SZvCab* cab, const char* key) {
  if (!Holds(cab, key, zvCabTypeBool)) return std::nullopt;
  return ZvCabGetBool(cab, key, false) != 0;
}

std::optional<ASInt32> ParamFieldInt(SZvCab* cab, const char* key) {
  if (!Holds(cab, key, zvCabTypeInt)) return std::nullopt;
  return ZvCabGetInt(cab, key, 0);
}

std::optional<double> ParamFieldDouble(SZvCab* cab, const char* key) {
  if (!Holds(cab, key, zvCabTypeDouble)) return std::nullopt;
  return ZvCabGetDouble(cab, key, 0.0);
}

std::optional<ASAtom> ParamFieldAtom(SZvCab* cab, const char* key) {
  if (!Holds(cab, key, zvCabTypeAtom)) return std::nullopt;
  return ZvCabGetAtom(cab, key, ASAtomNull);
}

std::optional<std::string> ParamFieldString(SZvCab* cab, const char* key) {
  const char* text = ZvCabGetString(cab, key);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

std::optional<SAtomOrString> ParamFieldAtomOrString(SZvCab* cab, const char* key) {
  // Text is tried first; only a key without it is checked for an atom.
  if (const char* text = ZvCabGetString(cab, key)) return SAtomOrString{text, false};
  if (!Holds(cab, key, zvCabTypeAtom)) return std::nullopt;
  const ASAtom atom = ZvCabGetAtom(cab, key, ASAtomNull);
  // A stored null atom is a set value with nullAtom true, not an empty optional, so PutParamField
  // can write the null atom back.
  return atom != ASAtomNull ? SAtomOrString{ASAtomGetString(atom), true} : SAtomOrString{"", true, true};
}

std::optional<ASInt32> ParamFieldChoice(SZvCab* cab, const char* key, const char* const* names, ASInt32 count) {
  const std::optional<ASAtom> atom = ParamFieldAtom(cab, key);
  // A missing atom and the null atom both mean no choice; a name outside the table is still a set
  // value, kParamUnknownChoice.
  if (!atom || *atom == ASAtomNull) return std::nullopt;
  return NameIndex(ASAtomGetString(*atom), names, count);
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<bool>& value) {
  Write(cab, key, value, zvCabTypeBool, [&](bool v) { ZvCabPutBool(cab, key, v); });
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<ASInt32>& value) {
  Write(cab, key, value, zvCabTypeInt, [&](ASInt32 v) { ZvCabPutInt(cab, key, v); });
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<double>& value) {
  Write(cab, key, value, zvCabTypeDouble, [&](double v) { ZvCabPutDouble(cab, key, v); });
}

void PutParamFieldAtom(SZvCab* cab, const char* key, const std::optional<ASAtom>& value) {
  Write(cab, key, value, zvCabTypeAtom, [&](ASAtom v) { ZvCabPutAtom(cab, key, v); });
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<std::string>& value) {
  Write(cab, key, value, zvCabTypeString, [&](const std::string& v) { ZvCabPutStringCopy(cab, key, v.c_str()); });
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<SAtomOrString>& value) {
  if (!value) {
    // Both types belong to this field, so either is removed; a value of another type stays.
    if (Holds(cab, key, zvCabTypeString) || Holds(cab, key, zvCabTypeAtom)) ZvCabRemove(cab, key);
  } else if (value->atom) {
    ZvCabPutAtom(cab, key, value->nullAtom ? ASAtomNull : ASAtomFromString(value->text.c_str()));
  } else {
    ZvCabPutStringCopy(cab, key, value->text.c_str());
  }
}

void PutParamFieldChoice(SZvCab* cab, const char* key, const std::optional<ASInt32>& choice, const char* const* names,
                         ASInt32 count) {
  if (!choice) {
    // The null atom reads as no choice; it stays, so that it is written back as stored.
    if (ZvCabGetAtom(cab, key, ASAtomNull) != ASAtomNull) ZvCabRemove(cab, key);
  } else if (*choice >= 0 && *choice < count) {
    // An index outside 0 to count - 1 writes nothing, which leaves the stored atom untouched.
    ZvCabPutAtom(cab, key, ASAtomFromString(names[*choice]));
  }
}

const char* ParamText(const std::optional<SAtomOrString>& value) {
  // The pointer is lent from the optional and lasts only while that value is unchanged; a set but
  // empty text gives "", not null.
  if (!value || value->nullAtom) return nullptr;
  return value->text.c_str();
}

const char* ParamText(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

ASInt32 ParamIndex(const std::optional<ASAtom>& value, const char* const* names, ASInt32 count, ASInt32 fallback) {
  if (!value || *value == ASAtomNull) return fallback;
  const ASInt32 index = NameIndex(ASAtomGetString(*value), names, count);
  // An unknown name ends in the fallback just as a missing or null atom does, so callers can't
  // tell them apart here; ParamFieldChoice keeps the difference.
  return index != kParamUnknownChoice ? index : fallback;
}
