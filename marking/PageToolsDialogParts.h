// Small builders the page-preparation dialogs (trim and shift, creep, fix
// page sizes, page tools) share: texts, radios and check boxes bound to keys,
// atom pull-downs and a line of description.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "dialogs/ZvCtlTypes.h"

struct SZvCab;

namespace prep {

SZvCtlElem* Text(SZvCtlDialog* d, SZvCtlElem* parent, const char* text, std::uint32_t flags = 0, short id = -1);
// A radio exporting the atom under key (grouped by key).
SZvCtlElem* AtomRadio(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, const char* atom, const char* labelKey,
                      std::uint32_t flags = 0, short id = -1);
// A radio exporting a bool under key.
SZvCtlElem* BoolRadio(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, bool value, const char* labelKey,
                      std::uint32_t flags = 0, short id = -1);
SZvCtlElem* CheckBox(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, const char* labelKey,
                     std::uint32_t flags = 0, short id = -1);
SZvCtlElem* Group(SZvCtlDialog* d, SZvCtlElem* parent, const char* titleKey, std::uint32_t flags = 0, short id = -1);
// A pull-down of (label key, atom) items bound to key.
SZvCtlElem* AtomPullDown(SZvCtlDialog* d, SZvCtlElem* parent, const char* key,
                         std::initializer_list<std::pair<const char*, const char*>> items, std::uint32_t flags = 0,
                         short id = -1);
// A push button running the callback.
SZvCtlElem* Button(SZvCtlDialog* d, SZvCtlElem* parent, const char* labelKey, ZvCtlActionCallback callback,
                   std::uint32_t flags = 0, short id = -1);
// Appends one description line under the empty key.
void Line(SZvCab* lines, const std::string& text);
// True when the cabinet's atom under key is the atom named (missing: def).
bool AtomIs(SZvCab* cab, const char* key, const char* name, const char* def);

}  // namespace prep
