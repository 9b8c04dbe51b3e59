// Small builders the page-preparation dialogs (trim and shift, creep, fix
// page sizes, page tools) share: atom pull-downs, a line of description and
// an atom test. Texts, buttons, radios and check boxes come from
// dialogs/ZvCtlBuild.h.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "dialogs/ZvCtlTypes.h"

struct SZvCab;

namespace prep {

// A pull-down of (label key, atom) items bound to key.
SZvCtlElem* AtomPullDown(SZvCtlDialog* d, SZvCtlElem* parent, const char* key,
                         std::initializer_list<std::pair<const char*, const char*>> items, std::uint32_t flags = 0,
                         short id = -1);
// Appends one description line under the empty key.
void Line(SZvCab* lines, const std::string& text);
// True when the cabinet's atom under key is the atom named (missing: def).
bool AtomIs(SZvCab* cab, const char* key, const char* name, const char* def);

}  // namespace prep
