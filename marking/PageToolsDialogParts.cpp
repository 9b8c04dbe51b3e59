// Shared dialog builders of the page-preparation commands (see PageToolsDialogParts.h).
#include "marking/PageToolsDialogParts.h"

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlDescription.h"
#include "host/api/HostCalls.h"

namespace prep {

SZvCtlElem* Text(SZvCtlDialog* d, SZvCtlElem* parent, const char* text, std::uint32_t flags, short id) {
  return ZvCtlAddNewElement(d, zvCtlStaticText, flags, id, text, parent);
}

SZvCtlElem* AtomRadio(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, const char* atom, const char* labelKey,
                      std::uint32_t flags, short id) {
  SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, id, GetSystemMessage(labelKey), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(key), d, radio);
  return ZvCtlSetExportKeyAtom(key, ASAtomFromString(atom), radio);
}

SZvCtlElem* BoolRadio(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, bool value, const char* labelKey,
                      std::uint32_t flags, short id) {
  SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, id, GetSystemMessage(labelKey), parent);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(key), d, radio);
  return ZvCtlSetExportKeyBoolean(key, value, radio);
}

SZvCtlElem* CheckBox(SZvCtlDialog* d, SZvCtlElem* parent, const char* key, const char* labelKey, std::uint32_t flags,
                     short id) {
  return ZvCtlSetExportKey(key, ZvCtlAddNewElement(d, zvCtlCheckBox, flags, id, GetSystemMessage(labelKey), parent));
}

SZvCtlElem* Group(SZvCtlDialog* d, SZvCtlElem* parent, const char* titleKey, std::uint32_t flags, short id) {
  return ZvCtlAddNewElement(d, zvCtlGroupBox, flags, id, GetSystemMessage(titleKey), parent);
}

SZvCtlElem* AtomPullDown(SZvCtlDialog* d, SZvCtlElem* parent, const char* key,
                         std::initializer_list<std::pair<const char*, const char*>> items, std::uint32_t flags,
                         short id) {
  SZvCab* list = ZvCabNewInner();
  for (const auto& item : items) ZvCtlAddListItemToCab(list, GetSystemMessage(item.first), ASAtomFromString(item.second));
  SZvCtlElem* pull = ZvCtlAddNewElement(d, zvCtlPullDown, flags | zvCtlFlag_OwnsItemList, id, "?", parent);
  ZvCtlElemSetItemList(list, pull);
  return ZvCtlSetExportKeyListAtom(key, pull);
}

SZvCtlElem* Button(SZvCtlDialog* d, SZvCtlElem* parent, const char* labelKey, ZvCtlActionCallback callback,
                   std::uint32_t flags, short id) {
  SZvCtlElem* button = ZvCtlAddNewElement(d, zvCtlPushButton, flags, id, GetSystemMessage(labelKey), parent);
  return ZvCtlSetActionCallback(button, zvCtlTrigClick, callback, nullptr);
}

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

bool AtomIs(SZvCab* cab, const char* key, const char* name, const char* def) {
  return ZvCabGetAtom(cab, key, ASAtomFromString(def)) == ASAtomFromString(name);
}

}  // namespace prep
