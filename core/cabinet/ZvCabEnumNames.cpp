// Enumeration names: looking a value or a name up in inline (value, name) pairs.
#include "core/cabinet/ZvCabEnumNames.h"

#include <cstdarg>
#include <cstring>

#include "host/api/HostCalls.h"

// Walks the caller's pairs to the first match or the closing null name, from value to name or from
// atom to value; without that null name it would read past the arguments.
const char* ZvCabEkEnumToString(int value, ...) {
  va_list pairs;
  va_start(pairs, value);
  const char* found = "?";
  for (;;) {
    const int v = va_arg(pairs, int);
    const char* name = va_arg(pairs, const char*);
    if (name == nullptr) break;
    if (v == value) {
      found = name;
      break;
    }
  }
  va_end(pairs);
  return found;
}

int ZvCabEkAtomToEnum(ASUns32 atom, ...) {
  // Checked before the cast narrows the number; a null wanted matches no name, so the walk ends at
  // the closing pair.
  const char* wanted = atom >= ASAtomNull ? nullptr : ASAtomGetString(static_cast<ASAtom>(atom));
  va_list pairs;
  va_start(pairs, atom);
  int result = 0;
  for (;;) {
    const int v = va_arg(pairs, int);
    const char* name = va_arg(pairs, const char*);
    // With 0, "Left", 1, "Right", 7, nullptr the atom of "Top" gives 7.
    if (name == nullptr || (wanted && std::strcmp(name, wanted) == 0)) {
      result = v;
      break;
    }
  }
  va_end(pairs);
  return result;
}
