// Typed parameter fields of a command's cabinet (see ParamFields.h).
#include "engine/ParamFields.h"

#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "host/api/HostCalls.h"

// Turns cabinet entries into optionals and back. The bool, int, double and atom readers test the
// stored type first, because a getter's default alone could not tell a missing key from a stored
// false or 0. The string reader goes by a null result instead, and choices pass through the atom
// reader and a table of names. The writers skip an empty optional and do not remove what the key
// already holds.
std::optional<bool> ParamFieldBool(SZvCab* cab, const char* key) {
  if (ZvCabGetType(cab, key) != zvCabTypeBool) return std::nullopt;
  return ZvCabGetBool(cab, key, false) != 0;
}

std::optional<ASInt32> ParamFieldInt(SZvCab* cab, const char* key) {
  if (ZvCabGetType(cab, key) != zvCabTypeInt) return std::nullopt;
  return ZvCabGetInt(cab, key, 0);
}

std::optional<double> ParamFieldDouble(SZvCab* cab, const char* key) {
  if (ZvCabGetType(cab, key) != zvCabTypeDouble) return std::nullopt;
  return ZvCabGetDouble(cab, key, 0.0);
}

std::optional<ASAtom> ParamFieldAtom(SZvCab* cab, const char* key) {
  if (ZvCabGetType(cab, key) != zvCabTypeAtom) return std::nullopt;
  return ZvCabGetAtom(cab, key, ASAtomNull);
}

std::optional<std::string> ParamFieldString(SZvCab* cab, const char* key) {
  const char* text = ZvCabGetString(cab, key);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

std::optional<ASInt32> ParamFieldChoice(SZvCab* cab, const char* key, const char* const* names, ASInt32 count) {
  const std::optional<ASAtom> atom = ParamFieldAtom(cab, key);
  // The null atom stops here, before its text is asked for and compared.
  if (!atom || *atom == ASAtomNull) return std::nullopt;
  const char* name = ASAtomGetString(*atom);
  // The comparison is exact and the first match wins: with names {"A", "B"}, the atom "B" gives 1
  // and "b" gives kParamUnknownChoice.
  for (ASInt32 i = 0; i < count; ++i)
    if (std::strcmp(name, names[i]) == 0) return i;
  return kParamUnknownChoice;
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<bool>& value) {
  if (value) ZvCabPutBool(cab, key, *value);
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<ASInt32>& value) {
  if (value) ZvCabPutInt(cab, key, *value);
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<double>& value) {
  if (value) ZvCabPutDouble(cab, key, *value);
}

void PutParamFieldAtom(SZvCab* cab, const char* key, const std::optional<ASAtom>& value) {
  if (value) ZvCabPutAtom(cab, key, *value);
}

void PutParamField(SZvCab* cab, const char* key, const std::optional<std::string>& value) {
  if (value) ZvCabPutStringCopy(cab, key, value->c_str());
}

void PutParamFieldChoice(SZvCab* cab, const char* key, const std::optional<ASInt32>& choice, const char* const* names,
                         ASInt32 count) {
  // Keeps the index inside the table: with count 3, 0 to 2 are written, while -1 and 3 write
  // nothing.
  if (choice && *choice >= 0 && *choice < count) ZvCabPutAtom(cab, key, ASAtomFromString(names[*choice]));
}
