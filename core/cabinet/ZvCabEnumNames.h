// Enumeration names: an enumeration value stored in a cabinet as the atom of
// its name. The (value, name) pairs are given inline at each call, value
// first (an int), name second (a const char*), ending with a pair whose name
// is nullptr (a pointer, not the integer 0); the closing pair's value is the
// default of ZvCabEkAtomToEnum.
//
//   ZvCabPutAtom(cab, "Align", ASAtomFromString(ZvCabEkEnumToString(v, 0, "Left", 1, "Right", 0, nullptr)));
//   v = ZvCabEkAtomToEnum(ZvCabGetAtom(cab, "Align", ASAtomNull), 0, "Left", 1, "Right", 0, nullptr);
#pragma once

#include "host/api/ASTypes.h"

// The name of the first pair whose value equals value; "?" when none does.
const char* ZvCabEkEnumToString(int value, ...);

// The value of the first pair named by the atom's string; the closing pair's
// value when none is (the null atom included). The atom is taken as a
// 32-bit number because a variable argument list cannot start behind a
// 16-bit parameter.
int ZvCabEkAtomToEnum(ASUns32 atom, ...);
