// Shared element builders: see ZvCtlBuild.h.
#include "dialogs/ZvCtlBuild.h"

#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlDescription.h"
#include "host/api/HostCalls.h"

// Builds dialog elements in one call each: the plain builders add an element of a fixed kind under
// a parent, then attach what that kind needs, such as a click callback, a tooltip, a radio group
// or an export key. Radio builders are layered, with the atom, boolean and integer forms adding a
// stored value to the basic one. The message builders look up their visible texts by key through
// GetSystemMessage and hand the result to the plain builder of the same kind. No state is kept
// here; everything goes into the elements of the given dialog.
SZvCtlElem* ZvCtlBuildText(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* text, std::uint32_t flags, short id) {
  return ZvCtlAddNewElement(dialog, zvCtlStaticText, flags, id, text, parent);
}

SZvCtlElem* ZvCtlBuildGroupBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* title, std::uint32_t flags,
                               short id) {
  return ZvCtlAddNewElement(dialog, zvCtlGroupBox, flags, id, title, parent);
}

SZvCtlElem* ZvCtlBuildButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label, std::uint32_t flags, short id,
                             ZvCtlActionCallback callback, void* userData) {
  // The element has to exist before a callback can be attached, and the callback is bound to the
  // click trigger only, so other triggers need their own ZvCtlSetActionCallback call on the
  // returned element.
  SZvCtlElem* button = ZvCtlAddNewElement(dialog, zvCtlPushButton, flags, id, label, parent);
  return ZvCtlSetActionCallback(button, zvCtlTrigClick, callback, userData);
}

SZvCtlElem* ZvCtlBuildButtonWithTip(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label, const char* tip,
                                    std::uint32_t flags, short id, ZvCtlActionCallback callback, void* userData) {
  // The inner call is an argument, so the button is complete with its callback before the tooltip
  // is set on it.
  return ZvCtlElemSetInitialToolTip(tip, ZvCtlBuildButton(dialog, parent, label, flags, id, callback, userData));
}

// The key only names the group here and no export value is set; callers that want the choice
// stored use the atom, boolean or integer form.
SZvCtlElem* ZvCtlBuildRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* label,
                            std::uint32_t flags, short id) {
  SZvCtlElem* radio = ZvCtlAddNewElement(dialog, zvCtlRadioButton, flags, id, label, parent);
  // Buttons built with the same key get the same atom and so share one group. Their build order
  // matters too, since ZvCtlSelectRadioInEmptyGroups picks the first created button of a group
  // with no selection.
  return ZvCtlRadioButtonSetGroup2(ASAtomFromString(key), dialog, radio);
}

SZvCtlElem* ZvCtlBuildAtomRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* atom,
                                const char* label, std::uint32_t flags, short id) {
  // One key serves as both group name and export key, while the atom is this button's own value.
  // With key "Mode", two calls with atoms "Fast" and "Slow" give one group whose buttons stand for
  // different values of Mode.
  return ZvCtlSetExportKeyAtom(key, ASAtomFromString(atom), ZvCtlBuildRadio(dialog, parent, key, label, flags, id));
}

// A yes/no choice takes two calls with the same key, one with true and one with false.
SZvCtlElem* ZvCtlBuildBoolRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, bool value,
                                const char* label, std::uint32_t flags, short id) {
  return ZvCtlSetExportKeyBoolean(key, value, ZvCtlBuildRadio(dialog, parent, key, label, flags, id));
}

SZvCtlElem* ZvCtlBuildIntRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, int value, const char* label,
                               std::uint32_t flags, short id) {
  // Each button of a group needs its own number: three calls with one key and the values 0, 1 and
  // 2 give a three-way choice.
  return ZvCtlSetExportKeySetInteger(key, value, ZvCtlBuildRadio(dialog, parent, key, label, flags, id));
}

SZvCtlElem* ZvCtlBuildCheckBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* label,
                               std::uint32_t flags, short id) {
  SZvCtlElem* box = ZvCtlAddNewElement(dialog, zvCtlCheckBox, flags, id, label, parent);
  // A null key is allowed and leaves the box without an export key. The radio builders have no
  // such case, because they always turn the key into their group atom.
  return key ? ZvCtlSetExportKey(key, box) : box;
}

SZvCtlElem* ZvCtlBuildMessageText(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* textKey, std::uint32_t flags,
                                  short id) {
  // The message is looked up once, while the element is built.
  return ZvCtlBuildText(dialog, parent, GetSystemMessage(textKey), flags, id);
}

SZvCtlElem* ZvCtlBuildMessageGroupBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* titleKey,
                                      std::uint32_t flags, short id) {
  return ZvCtlBuildGroupBox(dialog, parent, GetSystemMessage(titleKey), flags, id);
}

SZvCtlElem* ZvCtlBuildMessageButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* labelKey, std::uint32_t flags,
                                    short id, ZvCtlActionCallback callback, void* userData) {
  return ZvCtlBuildButton(dialog, parent, GetSystemMessage(labelKey), flags, id, callback, userData);
}

SZvCtlElem* ZvCtlBuildMessageButtonWithTip(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* labelKey,
                                           const char* tipKey, std::uint32_t flags, short id,
                                           ZvCtlActionCallback callback, void* userData) {
  // A null key answers the empty text, which sets no tooltip.
  return ZvCtlBuildButtonWithTip(dialog, parent, GetSystemMessage(labelKey), GetSystemMessage(tipKey), flags, id,
                                 callback, userData);
}

// Here key is the group name and is passed on unchanged, while labelKey is looked up as a message.
// Both are plain strings, so the compiler won't notice if they are swapped.
SZvCtlElem* ZvCtlBuildMessageRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* labelKey,
                                   std::uint32_t flags, short id) {
  return ZvCtlBuildRadio(dialog, parent, key, GetSystemMessage(labelKey), flags, id);
}

// Of the three strings only labelKey goes through the message table; key and atom stay as given,
// so the group and stored value don't depend on the message text.
SZvCtlElem* ZvCtlBuildMessageAtomRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* atom,
                                       const char* labelKey, std::uint32_t flags, short id) {
  return ZvCtlBuildAtomRadio(dialog, parent, key, atom, GetSystemMessage(labelKey), flags, id);
}

SZvCtlElem* ZvCtlBuildMessageBoolRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, bool value,
                                       const char* labelKey, std::uint32_t flags, short id) {
  return ZvCtlBuildBoolRadio(dialog, parent, key, value, GetSystemMessage(labelKey), flags, id);
}

SZvCtlElem* ZvCtlBuildMessageIntRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, int value,
                                      const char* labelKey, std::uint32_t flags, short id) {
  return ZvCtlBuildIntRadio(dialog, parent, key, value, GetSystemMessage(labelKey), flags, id);
}

// As in the plain builder, key may be null for a box that exports nothing; labelKey is looked up
// either way.
SZvCtlElem* ZvCtlBuildMessageCheckBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* labelKey,
                                      std::uint32_t flags, short id) {
  return ZvCtlBuildCheckBox(dialog, parent, key, GetSystemMessage(labelKey), flags, id);
}
