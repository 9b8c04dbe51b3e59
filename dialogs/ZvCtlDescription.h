// Dialog descriptions: building the element tree of a dialog, export-key
// bindings, action requests and the run data that shows a description.
//
// Element functions take the element last (the action functions first) and
// return it, so feature code nests calls. Allocation failures throw; nothing
// else here reports errors. Every element pointer must be a live element.
#pragma once

#include <memory>

#include "dialogs/ZvCtlTypes.h"

// ---- Descriptions ----
// A new description; the title is copied and a size escape at its start gives
// the suggested size. The caller owns the result (ZvCtlDestroyDialog).
SZvCtlDialog* ZvCtlNewDialog(const char* title, std::uint32_t flags);
// Destroys the element tree (destroy callbacks first), title, prefix and the
// private cabinet. The modeless class name is not freed. Null is ignored.
void ZvCtlDestroyDialog(SZvCtlDialog* dialog);
// Sets the suggested width and height, each only while it is still 0.
void ZvCtlDialogSuggestSize(SZvCtlDialog* dialog, int width, int height);
// Copies the prefix put in front of every export key bound afterwards (null clears).
void ZvCtlDialogSetExportKeyPrefix(SZvCtlDialog* dialog, const char* prefix);
// Next button group code: 2147483646, 2147483645, ...
int ZvCtlDialogNewButtonGroupCode(SZvCtlDialog* dialog);
// Sets the check of the dialog's values as a whole, which verification
// (ZvCtlVerifyElements: every verifying button, a palette's Apply) runs
// after the fields have passed; null removes it. The user data is not owned.
void ZvCtlDialogSetValuesCheck(SZvCtlDialog* dialog, ZvCtlValuesCheckProc check, void* userData);

struct ZvCtlDialogDeleter {
  void operator()(SZvCtlDialog* d) const { ZvCtlDestroyDialog(d); }
};
using ZvCtlDialogPtr = std::unique_ptr<SZvCtlDialog, ZvCtlDialogDeleter>;

// ---- Elements ----
// Adds an element as the last child of the parent (or last top-level element);
// the text is copied. The description owns the element.
SZvCtlElem* ZvCtlAddNewElement(SZvCtlDialog* dialog, int type, std::uint32_t flags, short controlId, const char* text,
                               SZvCtlElem* parent);
// Adds an element without text and with a resource number.
SZvCtlElem* ZvCtlAddNewElementWithResourceRef(SZvCtlDialog* dialog, int type, std::uint32_t flags, short controlId,
                                              int resourceNumber, SZvCtlElem* parent);
// Sets the forced size (0 keeps the measured value).
SZvCtlElem* ZvCtlForceElementSize(int width, int height, SZvCtlElem* elem);
// Sets the radio group by number.
SZvCtlElem* ZvCtlRadioButtonSetGroup(int group, SZvCtlElem* elem);
// Sets the radio group by atom; under an export-key prefix the group becomes
// the atom of prefix ":" atom-string, so stock groups under two prefixes differ.
SZvCtlElem* ZvCtlRadioButtonSetGroup2(ASAtom group, SZvCtlDialog* dialog, SZvCtlElem* elem);
// Sets the item list; ownership follows zvCtlFlag_OwnsItemList.
SZvCtlElem* ZvCtlElemSetItemList(SZvCab* itemList, SZvCtlElem* elem);
// Copies a tooltip (an empty or null text does nothing).
SZvCtlElem* ZvCtlElemSetInitialToolTip(const char* text, SZvCtlElem* elem);
// ORs bits into flags2.
SZvCtlElem* ZvCtlOrFlags2(SZvCtlElem* elem, std::uint32_t bits);
// The parent of an element (null for top-level or unknown elements).
SZvCtlElem* ZvCtlElemGetParent(SZvCtlDialog* dialog, SZvCtlElem* elem);
// The n-th child or null.
SZvCtlElem* PZvCtlElemGetNthChildZeroBased(SZvCtlElem* elem, int n);

// ---- Export keys ----
// Binds a key (see the prefix rules in the source).
SZvCtlElem* ZvCtlSetExportKey(const char* key, SZvCtlElem* elem);
// Binds the key made from a printf pattern with one int; the key is copied.
SZvCtlElem* ZvCtlSetExportKeyWithIntFormat(const char* format, int number, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyAtom(const char* key, ASAtom atom, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyEditString(const char* key, int maxLength, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyEditInt(const char* key, int minimum, int maximum, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyEditDouble(const char* key, double minimum, double maximum, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyListAtom(const char* key, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyListString(const char* key, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyBoolean(const char* key, bool value, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeySetInteger(const char* key, int value, SZvCtlElem* elem);
SZvCtlElem* ZvCtlSetExportKeyProc(const char* key, ZvCtlExportProc proc, void* userData, SZvCtlElem* elem);

// ---- Action requests (appended at the end of the element's list) ----
SZvCtlElem* ZvCtlSetActionId(SZvCtlElem* elem, int trigger, int actionType, short controlId);
SZvCtlElem* ZvCtlSetActionElem(SZvCtlElem* elem, int trigger, int actionType, SZvCtlElem* target);
SZvCtlElem* ZvCtlSetActionIdKey(SZvCtlElem* elem, int trigger, int actionType, short controlId, ASAtom key);
// Appends a callback request (action 15); a null callback adds nothing.
SZvCtlElem* ZvCtlSetActionCallback(SZvCtlElem* elem, int trigger, ZvCtlActionCallback callback, void* userData);
SZvCtlElem* ZvCtlSetActionVisibleIfCheckedId(SZvCtlElem* elem, short controlId);
SZvCtlElem* ZvCtlSetActionVisibleIfCheckedElem(SZvCtlElem* elem, SZvCtlElem* target);
SZvCtlElem* ZvCtlSetActionInvisibleIfCheckedElem(SZvCtlElem* elem, SZvCtlElem* target);
SZvCtlElem* ZvCtlSetActionEnabledIfCheckedElem(SZvCtlElem* elem, SZvCtlElem* target);
SZvCtlElem* ZvCtlSetActionCheckRadioIfTyped(SZvCtlElem* edit, SZvCtlElem* radio);
// Adds the callback to every element of the type below the parent (depth first).
void ZvCtlDialogMultiSetCallback(SZvCtlDialog* dialog, SZvCtlElem* parent, int type, int trigger,
                                 ZvCtlActionCallback callback, void* userData);
// One callback hearing every value change below the parent.
void ZvCtlDialogSetGeneralChangeCallback(SZvCtlDialog* dialog, SZvCtlElem* parent, ZvCtlActionCallback callback,
                                         void* userData);

// ---- Run data ----
// New run data for the description; the caller owns it (ZvCtlDestroyData).
SZvCtlData* ZvCtlCreateData(SZvCtlDialog* dialog);
// Platform teardown, element records, tooltip and run cabinets; value and
// position cabinets stay with their owners. Null is ignored.
void ZvCtlDestroyData(SZvCtlData* data);
void ZvCtlDataSetExportCab(SZvCtlData* data, SZvCab* valueCab, SZvCab* positionCab);
// The page of a dialog group: laid out at the group's width (and height),
// and placed as a page of the group's wizard (ZvCtlWizardPlace.h).
void ZvCtlDataSetGroup(SZvCtlData* data, SZvCtlDialogGroup* group, bool useGroupHeight);
// The element's run-time record, created at the end of the chain when missing.
SZvCtlElemInfo* ZvCtlElemFindInfo(SZvCtlData* data, SZvCtlElem* elem);
// The element's run-time record when it has one, else null (nothing made).
SZvCtlElemInfo* ZvCtlElemInfoIfMade(SZvCtlData* data, const SZvCtlElem* elem);
// The first element in creation order whose control number (as numberOf
// answers it) is the number, or null. The numbers are kept in an index that
// is made again only when elements were added or numbered since
// (ZvCtlElemNumbersChanged), so a lookup costs a constant, not a walk.
SZvCtlElem* ZvCtlElemByNumber(SZvCtlData* data, int number, int (*numberOf)(SZvCtlData*, SZvCtlElem*));
// To be called when elements get run-time control numbers.
void ZvCtlElemNumbersChanged(SZvCtlData* data);

struct ZvCtlDataDeleter {
  void operator()(SZvCtlData* d) const { ZvCtlDestroyData(d); }
};
using ZvCtlDataPtr = std::unique_ptr<SZvCtlData, ZvCtlDataDeleter>;

// ---- Helpers shared by the framework ----
// Parses a size escape "![w=..;h=..;w+..;h+..]" at the start of a text; unset
// sizes are -1, unset additions 0. Returns 1 and the text after the escape when
// one was found, else 0 with the whole text.
int ZvCtlParseEscapeString(const char* text, int* width, int* height, int* widthAddition, int* heightAddition,
                           const char** after);
// A malloc copy of a text (null stays null); throws on allocation failure.
char* ZvCtlCopyString(const char* text);
// Visits the element tree in order (each element, then its children).
template <class F>
void ZvCtlForEachInTree(SZvCtlElem* first, F&& f) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    f(e);
    ZvCtlForEachInTree(e->firstChild, f);
  }
}
