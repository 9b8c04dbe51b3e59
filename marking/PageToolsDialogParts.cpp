// Shared dialog builders of the page-preparation commands (see PageToolsDialogParts.h).
#include "marking/PageToolsDialogParts.h"

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlDescription.h"
#include "host/api/HostCalls.h"

namespace prep {

// Turns atom values in a cabinet into dialog parts and tests: AtomPullDown fills an item list with
// label and atom pairs and binds the pull-down to a key, Line adds description text, and AtomIs
// compares a stored atom with a name.
SZvCtlElem* AtomPullDown(SZvCtlDialog* d, SZvCtlElem* parent, const char* key,
                         std::initializer_list<std::pair<const char*, const char*>> items, std::uint32_t flags,
                         short id) {
  SZvCab* list = ZvCabNewInner();
  for (const auto& item : items)
    ZvCtlAddListItemToCab(list, GetSystemMessage(item.first), ASAtomFromString(item.second));
  SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, id, "?", parent);
  // The element takes the list over through zvCtlFlag_OwnsItemList, so it is not freed here.
  ZvCtlElemSetItemList(list, pull);
  return ZvCtlSetExportKeyListAtom(key, pull);
}

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

bool AtomIs(SZvCab* cab, const char* key, const char* name, const char* def) {
  // When def equals name, a missing key gives true.
  return ZvCabGetAtom(cab, key, ASAtomFromString(def)) == ASAtomFromString(name);
}

}  // namespace prep
