// Typed fields of the parameter records (see ParamFields.h).
#include "marking/ParamFields.h"

#include <cstring>

#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostCalls.h"

namespace {

// Carries optional members between a parameter record and a cabinet, with a ParamRead and
// ParamWrite overload for each member type. A key that holds no value of the member's type reads
// as empty, and writing an empty member leaves such a foreign value in place. ParamText and
// ParamIndex then turn members into plain values for callers.
bool Holds(SZvCab* cab, const char* key, EZvCabValueType type) { return ZvCabGetType(cab, key) == type; }

// An empty member's key goes only when it holds the member's own type.
template <class T, class Put>
void Write(SZvCab* cab, const char* key, const std::optional<T>& value, EZvCabValueType type, Put put) {
  // A double under a key read as an integer gives an empty member; on writing, the type test fails
  // and the double stays.
  if (value) put(*value);
  else if (Holds(cab, key, type)) ZvCabRemove(cab, key);
}

}  // namespace

void ParamRead(SZvCab* cab, const char* key, std::optional<bool>* value) {
  *value = Holds(cab, key, zvCabTypeBool) ? std::optional<bool>(ZvCabGetBool(cab, key, false) != 0) : std::nullopt;
}
void ParamRead(SZvCab* cab, const char* key, std::optional<ASInt32>* value) {
  *value = Holds(cab, key, zvCabTypeInt) ? std::optional<ASInt32>(ZvCabGetInt(cab, key, 0)) : std::nullopt;
}
void ParamRead(SZvCab* cab, const char* key, std::optional<double>* value) {
  *value = Holds(cab, key, zvCabTypeDouble) ? std::optional<double>(ZvCabGetDouble(cab, key, 0)) : std::nullopt;
}
void ParamRead(SZvCab* cab, const char* key, std::optional<ASAtom>* value) {
  *value = Holds(cab, key, zvCabTypeAtom) ? std::optional<ASAtom>(ZvCabGetAtom(cab, key, ASAtomNull)) : std::nullopt;
}
void ParamRead(SZvCab* cab, const char* key, std::optional<std::string>* value) {
  // The pointer decides presence, so an empty text is still a value and only null gives an empty
  // member.
  const char* text = ZvCabGetString(cab, key);
  *value = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}
void ParamRead(SZvCab* cab, const char* key, std::optional<SAtomOrString>* value) {
  value->reset();
  if (const char* text = ZvCabGetString(cab, key)) {
    *value = SAtomOrString{text, false};
  } else if (Holds(cab, key, zvCabTypeAtom)) {
    // A stored ASAtomNull counts as present: nullAtom keeps it apart from an absent key, so
    // ParamWrite can put it back.
    const ASAtom atom = ZvCabGetAtom(cab, key, ASAtomNull);
    *value = atom != ASAtomNull ? SAtomOrString{ASAtomGetString(atom), true} : SAtomOrString{"", true, true};
  }
}

void ParamWrite(SZvCab* cab, const char* key, const std::optional<bool>& value) {
  Write(cab, key, value, zvCabTypeBool, [&](bool v) { ZvCabPutBool(cab, key, v); });
}
void ParamWrite(SZvCab* cab, const char* key, const std::optional<ASInt32>& value) {
  Write(cab, key, value, zvCabTypeInt, [&](ASInt32 v) { ZvCabPutInt(cab, key, v); });
}
void ParamWrite(SZvCab* cab, const char* key, const std::optional<double>& value) {
  Write(cab, key, value, zvCabTypeDouble, [&](double v) { ZvCabPutDouble(cab, key, v); });
}
void ParamWrite(SZvCab* cab, const char* key, const std::optional<ASAtom>& value) {
  Write(cab, key, value, zvCabTypeAtom, [&](ASAtom v) { ZvCabPutAtom(cab, key, v); });
}
void ParamWrite(SZvCab* cab, const char* key, const std::optional<std::string>& value) {
  Write(cab, key, value, zvCabTypeString, [&](const std::string& v) { ZvCabPutStringCopy(cab, key, v.c_str()); });
}
void ParamWrite(SZvCab* cab, const char* key, const std::optional<SAtomOrString>& value) {
  if (!value) {
    // This member may come from either type, so both are removed; a value of a third type stays.
    if (Holds(cab, key, zvCabTypeString) || Holds(cab, key, zvCabTypeAtom)) ZvCabRemove(cab, key);
  } else if (value->atom) {
    ZvCabPutAtom(cab, key, value->nullAtom ? ASAtomNull : ASAtomFromString(value->text.c_str()));
  } else {
    ZvCabPutStringCopy(cab, key, value->text.c_str());
  }
}

const char* ParamText(const std::optional<SAtomOrString>& value) {
  // The returned pointer is into the member's own string, so the member must outlive it and stay
  // unchanged.
  if (!value || value->nullAtom) return nullptr;
  return value->text.c_str();
}
const char* ParamText(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

// Looks the atom's name up by exact, case-sensitive comparison: with the names All, Wide, Tall and
// count 3, the atom Wide gives 1. An empty member, ASAtomNull or an unlisted name gives fallback.
// names must have at least count entries.
ASInt32 ParamIndex(const std::optional<ASAtom>& value, const char* const* names, ASInt32 count, ASInt32 fallback) {
  if (!value || *value == ASAtomNull) return fallback;
  const char* name = ASAtomGetString(*value);
  for (ASInt32 i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return fallback;
}
