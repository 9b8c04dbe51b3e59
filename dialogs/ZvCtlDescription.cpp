// Dialog descriptions: the element tree, export-key bindings, action requests
// and the run data that shows a description. Nothing here is a window; the
// layout, actions, values and event filter work from these records.
#include "dialogs/ZvCtlDescription.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/glue/Holders.h"
#include "core/mfutil/MFUtil.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "host/api/HostCalls.h"

// The index of a dialog's run data: every run-time record by its element,
// the chain's last record, and the elements by control number as they were
// when the numbers were last gathered.
struct SZvCtlElemIndex {
  // Points at records without owning them; ZvCtlDestroyData frees the records through the
  // elemInfos chain.
  std::unordered_map<const SZvCtlElem*, SZvCtlElemInfo*> infos;
  // Lets ZvCtlElemFindInfo append without walking the chain, so it must stay the true tail.
  SZvCtlElemInfo* lastInfo = nullptr;
  // Where several elements share a number, the one created first is kept.
  std::unordered_map<int, SZvCtlElem*> byNumber;
  const SZvCtlElem* numberedThrough = nullptr;  // the last element created when gathered
  // Starts false, so the first lookup gathers the numbers; ZvCtlElemNumbersChanged sets it back to
  // false.
  bool numbersCurrent = false;
};

// The copy comes from strdup, so its owner must release it with std::free, as the destroy
// functions here do.
char* ZvCtlCopyString(const char* text) {
  if (!text) return nullptr;
  char* copy = strdup(text);
  if (!copy) RaiseMFUtilException(genExceptionOutOfMemory);
  return copy;
}

// No constructor runs, so T must be a plain record for which all-zero bytes are a valid start, and
// it must be released with std::free. SZvCtlElemIndex holds maps and is therefore made with
// make_unique and deleted instead.
template <class T>
static T* NewZeroed() {
  void* p = std::calloc(1, sizeof(T));
  if (!p) RaiseMFUtilException(genExceptionOutOfMemory);
  return static_cast<T*>(p);
}

// ---- Size escape ----

int ZvCtlParseEscapeString(const char* text, int* width, int* height, int* widthAddition, int* heightAddition,
                           const char** after) {
  // Traced example: "![w=300;h+20]Options" gives width 300, height -1, width addition 0, height
  // addition 20 and the remaining text "Options". If a letter is repeated with the same sign, the
  // last value wins.
  int w = -1, h = -1, wa = 0, ha = 0;
  bool found = false;
  const char* rest = text;
  if (text && text[0] == '!' && text[1] == '[') {
    const char* p = text + 2;
    for (;;) {
      char letter = *p;
      if (letter != 'w' && letter != 'h') break;
      char sign = p[1];
      if (sign != '=' && sign != '+') break;
      const char* digits = p + 2;
      if (*digits < '0' || *digits > '9') break;
      long value = 0;
      // clang-format off
      while (*digits >= '0' && *digits <= '9') {
        // Sizes are screen points; clamp instead of overflowing on long digit runs.
        if (value < 1000000) value = value * 10 + (*digits - '0');
        // Digits past the clamp are still consumed, so the separator after them is found. The last
        // value multiplied is below 1000000, so the result is at most 9999999 and fits an int.
        ++digits;
      }
      // clang-format on
      int v = static_cast<int>(value);
      if (letter == 'w') (sign == '=' ? w : wa) = v;
      else (sign == '=' ? h : ha) = v;
      p = digits;
      if (*p == ';') {
        ++p;
        continue;
      }
      if (*p == ']') {
        found = true;
        rest = p + 1;
      }
      // Reached after "]" and after any other character that is not ";". Only the former has set
      // found.
      break;
    }
    // A broken escape may already have stored values: "![w=300;x" has set w to 300 before it
    // fails. They are reset so that the caller sees no size at all, while rest still points at the
    // whole text.
    if (!found) {
      w = -1;
      h = -1;
      wa = 0;
      ha = 0;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  if (widthAddition) *widthAddition = wa;
  if (heightAddition) *heightAddition = ha;
  if (after) *after = rest;
  return found ? 1 : 0;
}

// ---- Descriptions ----

SZvCtlDialog* ZvCtlNewDialog(const char* title, std::uint32_t flags) {
  SZvCtlDialog* d = NewZeroed<SZvCtlDialog>();
  d->flags = flags;
  d->buttonGroupCounter = 2147483647;
  // If copying the title or making the cabinet throws, the half-built description is destroyed.
  // That works at any stage because the members not yet set are still zero.
  auto unmade = ScopeGuard([d] { ZvCtlDestroyDialog(d); });
  int w, h, wa, ha;
  const char* after = title;
  if (title && ZvCtlParseEscapeString(title, &w, &h, &wa, &ha, &after)) {
    // An unset width (-1) and an explicit 0 both leave suggestedWidth at 0, which
    // ZvCtlDialogSuggestSize takes as still open.
    if (w > 0) d->suggestedWidth = w;
    if (h > 0) d->suggestedHeight = h;
    d->widthAddition = wa;
    d->heightAddition = ha;
  }
  d->title = ZvCtlCopyString(after);
  d->privateCab = ZvCabNewInner();
  unmade.Dismiss();
  return d;
}

// Loops over siblings and recurses into children, so the stack depth follows the nesting and not
// the number of elements. Children go first, while the record of their parent still exists.
static void DestroyElemList(SZvCtlElem* first) {
  SZvCtlElem* e = first;
  while (e) {
    SZvCtlElem* next = e->nextSibling;
    DestroyElemList(e->firstChild);
    std::free(e->text);
    if (SZvCtlElemExportInfo* ex = e->exportInfo) {
      // The procedure is told before the key is freed, because it receives the key. It gets null
      // run data and index -1, and this is its last chance to release its user data.
      if (ex->kind == zvCtlExportProc && ex->proc)
        ex->proc(nullptr, -1, zvCtlExportDestroy, nullptr, ex->key, ex->userData);
      // Without the flag the key is the caller's own string and must not be freed.
      if (e->flags & zvCtlFlag_OwnsExportKey) std::free(const_cast<char*>(ex->key));
      std::free(ex);
    }
    // Destroy callbacks hear trigger 17 once per request, before any request is freed.
    for (SZvCtlActionRequest* r = e->actions; r; r = r->next)
      if (r->actionType == zvCtlActCallback && r->callback &&
          (r->trigger == zvCtlTrigDestroyed || r->trigger == zvCtlTrigAny))
        r->callback(nullptr, -1, zvCtlTrigDestroyed, r->userData);
    for (SZvCtlActionRequest* r = e->actions; r;) {
      SZvCtlActionRequest* rn = r->next;
      std::free(r);
      r = rn;
    }
    // An item list without the flag stays with whoever made it, whereas the element's private
    // cabinet below is destroyed whenever there is one.
    if ((e->flags & zvCtlFlag_OwnsItemList) && e->itemList) ZvCabDestroy(e->itemList);
    std::free(e->tooltip);
    if (e->privateCab) ZvCabDestroy(e->privateCab);
    std::free(e);
    e = next;
  }
}

// Run data and its element records point into this description, so destroy the run data first.
void ZvCtlDestroyDialog(SZvCtlDialog* dialog) {
  if (!dialog) return;
  DestroyElemList(dialog->firstElem);
  std::free(dialog->title);
  std::free(dialog->exportKeyPrefix);
  if (dialog->privateCab) ZvCabDestroy(dialog->privateCab);
  std::free(dialog);
}

// The first size given wins. After a title starting with "![w=400]", suggesting 300 by 200 results
// in 400 by 200.
void ZvCtlDialogSuggestSize(SZvCtlDialog* dialog, int width, int height) {
  if (dialog->suggestedWidth == 0) dialog->suggestedWidth = width;
  if (dialog->suggestedHeight == 0) dialog->suggestedHeight = height;
}

void ZvCtlDialogSetExportKeyPrefix(SZvCtlDialog* dialog, const char* prefix) {
  // Copied before the old prefix is freed, so a failed copy leaves the old one in place and the
  // argument may even be the current prefix. Keys bound earlier keep the prefix they were joined
  // with.
  char* copy = ZvCtlCopyString(prefix);
  std::free(dialog->exportKeyPrefix);
  dialog->exportKeyPrefix = copy;
}

// Decrements before returning, so the starting value itself is not handed out.
int ZvCtlDialogNewButtonGroupCode(SZvCtlDialog* dialog) { return --dialog->buttonGroupCounter; }

void ZvCtlDialogSetValuesCheck(SZvCtlDialog* dialog, ZvCtlValuesCheckProc check, void* userData) {
  dialog->valuesCheck = check;
  // Without a check the user data is dropped too, so no stale pointer stays behind.
  dialog->valuesCheckData = check ? userData : nullptr;
}

// ---- Elements ----

SZvCtlElem* ZvCtlAddNewElementWithResourceRef(SZvCtlDialog* dialog, int type, std::uint32_t flags, short controlId,
                                              int resourceNumber, SZvCtlElem* parent) {
  SZvCtlElem* e = NewZeroed<SZvCtlElem>();
  e->dialog = dialog;
  e->type = type;
  e->flags = flags;
  e->controlId = controlId;
  e->resourceOrRadioGroup = resourceNumber;
  // Follows the sibling chain to its null end; link is then the slot to fill, whether that is the
  // parent's first child, the dialog's first element or the last sibling's next pointer. The
  // parent must belong to the same dialog.
  SZvCtlElem** link = parent ? &parent->firstChild : &dialog->firstElem;
  SZvCtlElem* last = nullptr;
  while (*link) {
    last = *link;
    link = &last->nextSibling;
  }
  *link = e;
  e->prevSibling = last;
  // The second chain joins elements of all levels in creation order. ZvCtlElemByNumber walks it
  // and compares lastCreated to notice additions.
  if (dialog->lastCreated) dialog->lastCreated->nextCreated = e;
  else dialog->firstCreated = e;
  dialog->lastCreated = e;
  return e;
}

SZvCtlElem* ZvCtlAddNewElement(SZvCtlDialog* dialog, int type, std::uint32_t flags, short controlId, const char* text,
                               SZvCtlElem* parent) {
  // The text is copied before the element is linked, so a failed copy leaves no element without
  // its text in the tree. The holder frees the copy if making the element throws.
  CMemPtr<char> copy(ZvCtlCopyString(text));
  SZvCtlElem* e = ZvCtlAddNewElementWithResourceRef(dialog, type, flags, controlId, 0, parent);
  e->text = copy.release();
  return e;
}

SZvCtlElem* ZvCtlForceElementSize(int width, int height, SZvCtlElem* elem) {
  // Both sizes are kept as short, so they must lie within its range.
  elem->forcedWidth = static_cast<short>(width);
  elem->forcedHeight = static_cast<short>(height);
  return elem;
}

SZvCtlElem* ZvCtlRadioButtonSetGroup(int group, SZvCtlElem* elem) {
  elem->resourceOrRadioGroup = group;
  return elem;
}

SZvCtlElem* ZvCtlRadioButtonSetGroup2(ASAtom group, SZvCtlDialog* dialog, SZvCtlElem* elem) {
  // With the prefix "Print" and the group atom "Range", the group becomes the atom of
  // "Print:Range". ASAtomNull is stored without a prefix.
  if (dialog && dialog->exportKeyPrefix && group != ASAtomNull) {
    std::string name = dialog->exportKeyPrefix;
    name += ':';
    name += ASAtomGetString(group);
    group = ASAtomFromString(name.c_str());
  }
  elem->resourceOrRadioGroup = group;
  return elem;
}

SZvCtlElem* ZvCtlElemSetItemList(SZvCab* itemList, SZvCtlElem* elem) {
  // Only the pointer is stored and the flag is not set here: a caller handing over the list must
  // also give the element zvCtlFlag_OwnsItemList.
  elem->itemList = itemList;
  return elem;
}

SZvCtlElem* ZvCtlElemSetInitialToolTip(const char* text, SZvCtlElem* elem) {
  if (!text || !*text) return elem;
  // Copied before the old tooltip is freed, so text may point at the current tooltip and a failed
  // copy changes nothing.
  char* copy = ZvCtlCopyString(text);
  std::free(elem->tooltip);
  elem->tooltip = copy;
  return elem;
}

SZvCtlElem* ZvCtlOrFlags2(SZvCtlElem* elem, std::uint32_t bits) {
  elem->flags2 |= bits;
  return elem;
}

// Adding an element records no parent, so it is sought depth first from the top. A top-level match
// returns the null parent passed in, the same answer as for an element that is not in the tree.
static SZvCtlElem* FindParentIn(SZvCtlElem* parent, SZvCtlElem* first, SZvCtlElem* elem) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    if (e == elem) return parent;
    if (SZvCtlElem* p = FindParentIn(e, e->firstChild, elem)) return p;
  }
  return nullptr;
}

SZvCtlElem* ZvCtlElemGetParent(SZvCtlDialog* dialog, SZvCtlElem* elem) {
  return FindParentIn(nullptr, dialog->firstElem, elem);
}

SZvCtlElem* PZvCtlElemGetNthChildZeroBased(SZvCtlElem* elem, int n) {
  // With three children, n = 2 gives the last one and n = 3 gives null.
  if (n < 0) return nullptr;
  SZvCtlElem* c = elem->firstChild;
  while (c && n-- > 0) c = c->nextSibling;
  return c;
}

// ---- Export keys ----

static SZvCtlElemExportInfo* ExportInfo(SZvCtlElem* elem) {
  // Made on first use and zeroed, so its key is null until one is bound.
  if (!elem->exportInfo) elem->exportInfo = NewZeroed<SZvCtlElemExportInfo>();
  return elem->exportInfo;
}

// Picks one of three ways to hold the key. Under a prefix, a joined copy is made ("Print." and
// "Copies" give "Print.Copies", with no separator added); an element that already owns its key
// gets a plain copy; otherwise the caller's pointer is kept, and that string must outlive the
// element.
SZvCtlElem* ZvCtlSetExportKey(const char* key, SZvCtlElem* elem) {
  SZvCtlElemExportInfo* ex = ExportInfo(elem);
  const char* prefix = elem->dialog ? elem->dialog->exportKeyPrefix : nullptr;
  const char* newKey = ex->key;
  bool owned = (elem->flags & zvCtlFlag_OwnsExportKey) != 0;
  char* copy = nullptr;
  if (prefix) {
    if (!key) return elem;  // a null key with a prefix leaves the key unset
    std::string joined = std::string(prefix) + key;
    copy = ZvCtlCopyString(joined.c_str());
  } else if (owned) {
    copy = ZvCtlCopyString(key ? key : "");
  } else {
    newKey = key;
  }
  // The old key is released only after the new copy exists, so key may point at the old one.
  if (owned && ex->key != copy) std::free(const_cast<char*>(ex->key));
  if (copy) {
    newKey = copy;
    elem->flags |= zvCtlFlag_OwnsExportKey;
  }
  ex->key = newKey;
  return elem;
}

// The format must take exactly one int. "Page%d" with 12 measures 6 characters and binds "Page12";
// a format that fails or produces nothing binds an empty key.
SZvCtlElem* ZvCtlSetExportKeyWithIntFormat(const char* format, int number, SZvCtlElem* elem) {
  // Formatted at its full length, so a long key is never cut inside a character.
  int length = std::snprintf(nullptr, 0, format, number);
  std::string key(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::snprintf(key.data(), key.size() + 1, format, number);
  // The key is copied from now on; an earlier key was the caller's.
  if (!(elem->flags & zvCtlFlag_OwnsExportKey)) {
    // The earlier key is forgotten before the flag is set, since ZvCtlSetExportKey would otherwise
    // free the caller's string as if it were owned. The flag also forces a copy, which is needed
    // because the local key ends with this function.
    if (elem->exportInfo) elem->exportInfo->key = nullptr;
    elem->flags |= zvCtlFlag_OwnsExportKey;
  }
  return ZvCtlSetExportKey(key.c_str(), elem);
}

// The kind is set even when ZvCtlSetExportKey leaves the key alone, as it does for a null key
// under a prefix.
static SZvCtlElem* SetKind(const char* key, int kind, SZvCtlElem* elem) {
  ZvCtlSetExportKey(key, elem);
  ExportInfo(elem)->kind = kind;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeyAtom(const char* key, ASAtom atom, SZvCtlElem* elem) {
  // Unlike the other setters, a null key here leaves the kind unchanged as well.
  if (!key) return elem;
  SetKind(key, zvCtlExportAtom, elem);
  elem->exportInfo->intFirst = atom == ASAtomNull ? -1 : atom;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeyEditString(const char* key, int maxLength, SZvCtlElem* elem) {
  SetKind(key, zvCtlExportEditString, elem);
  elem->exportInfo->intSecond = maxLength;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeyEditInt(const char* key, int minimum, int maximum, SZvCtlElem* elem) {
  // The range is stored as given; nothing here checks that minimum is at most maximum.
  SetKind(key, zvCtlExportEditInt, elem);
  elem->exportInfo->intFirst = minimum;
  elem->exportInfo->intSecond = maximum;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeyEditDouble(const char* key, double minimum, double maximum, SZvCtlElem* elem) {
  SetKind(key, zvCtlExportEditDouble, elem);
  elem->exportInfo->doubleFirst = minimum;
  elem->exportInfo->doubleSecond = maximum;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeyListAtom(const char* key, SZvCtlElem* elem) {
  return SetKind(key, zvCtlExportListAtom, elem);
}

SZvCtlElem* ZvCtlSetExportKeyListString(const char* key, SZvCtlElem* elem) {
  return SetKind(key, zvCtlExportListString, elem);
}

SZvCtlElem* ZvCtlSetExportKeyBoolean(const char* key, bool value, SZvCtlElem* elem) {
  SetKind(key, zvCtlExportBoolean, elem);
  // Shares its slot with the atom and integer values, so intFirst can be read only together with
  // kind.
  elem->exportInfo->intFirst = value ? 1 : 0;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeySetInteger(const char* key, int value, SZvCtlElem* elem) {
  SetKind(key, zvCtlExportSetInteger, elem);
  elem->exportInfo->intFirst = value;
  return elem;
}

SZvCtlElem* ZvCtlSetExportKeyProc(const char* key, ZvCtlExportProc proc, void* userData, SZvCtlElem* elem) {
  // userData stays with the caller and must live until DestroyElemList calls proc with
  // zvCtlExportDestroy. Binding the element to another kind later means that call is not made.
  SetKind(key, zvCtlExportProc, elem);
  elem->exportInfo->proc = proc;
  elem->exportInfo->userData = userData;
  return elem;
}

// ---- Action requests ----

static SZvCtlActionRequest* AppendRequest(SZvCtlElem* elem, int trigger, int actionType) {
  SZvCtlActionRequest* r = NewZeroed<SZvCtlActionRequest>();
  r->trigger = trigger;
  r->actionType = actionType;
  // Set explicitly, since a zeroed field need not mean that there is no atom.
  r->keyAtom = ASAtomNull;
  SZvCtlActionRequest** link = &elem->actions;
  while (*link) link = &(*link)->next;
  *link = r;
  return r;
}

// Naming the target by number lets it be added after elem, whereas ZvCtlSetActionElem needs the
// target's pointer at once.
SZvCtlElem* ZvCtlSetActionId(SZvCtlElem* elem, int trigger, int actionType, short controlId) {
  AppendRequest(elem, trigger, actionType)->controlId = controlId;
  return elem;
}

SZvCtlElem* ZvCtlSetActionElem(SZvCtlElem* elem, int trigger, int actionType, SZvCtlElem* target) {
  // The target is borrowed and should belong to the same description, which frees both.
  AppendRequest(elem, trigger, actionType)->targetElem = target;
  return elem;
}

SZvCtlElem* ZvCtlSetActionIdKey(SZvCtlElem* elem, int trigger, int actionType, short controlId, ASAtom key) {
  SZvCtlActionRequest* r = AppendRequest(elem, trigger, actionType);
  r->controlId = controlId;
  r->keyAtom = key;
  return elem;
}

SZvCtlElem* ZvCtlSetActionCallback(SZvCtlElem* elem, int trigger, ZvCtlActionCallback callback, void* userData) {
  if (!callback) return elem;
  // A callback on zvCtlTrigDestroyed or zvCtlTrigAny is also called by DestroyElemList, with null
  // run data and index -1. It must cope with that, and its user data must live that long.
  SZvCtlActionRequest* r = AppendRequest(elem, trigger, zvCtlActCallback);
  r->callback = callback;
  r->userData = userData;
  return elem;
}

// Adds a pair of requests, one for each state; with only one of them the target could not return
// to its former state. The three functions below follow the same pattern.
SZvCtlElem* ZvCtlSetActionVisibleIfCheckedId(SZvCtlElem* elem, short controlId) {
  ZvCtlSetActionId(elem, zvCtlTrigChecked, zvCtlActShow, controlId);
  return ZvCtlSetActionId(elem, zvCtlTrigUnchecked, zvCtlActHide, controlId);
}

SZvCtlElem* ZvCtlSetActionVisibleIfCheckedElem(SZvCtlElem* elem, SZvCtlElem* target) {
  ZvCtlSetActionElem(elem, zvCtlTrigChecked, zvCtlActShow, target);
  return ZvCtlSetActionElem(elem, zvCtlTrigUnchecked, zvCtlActHide, target);
}

SZvCtlElem* ZvCtlSetActionInvisibleIfCheckedElem(SZvCtlElem* elem, SZvCtlElem* target) {
  ZvCtlSetActionElem(elem, zvCtlTrigChecked, zvCtlActHide, target);
  return ZvCtlSetActionElem(elem, zvCtlTrigUnchecked, zvCtlActShow, target);
}

SZvCtlElem* ZvCtlSetActionEnabledIfCheckedElem(SZvCtlElem* elem, SZvCtlElem* target) {
  ZvCtlSetActionElem(elem, zvCtlTrigChecked, zvCtlActEnable, target);
  return ZvCtlSetActionElem(elem, zvCtlTrigUnchecked, zvCtlActDisable, target);
}

SZvCtlElem* ZvCtlSetActionCheckRadioIfTyped(SZvCtlElem* edit, SZvCtlElem* radio) {
  return ZvCtlSetActionElem(edit, zvCtlTrigTyped, zvCtlActSelectRadio, radio);
}

static void MultiSet(SZvCtlElem* first, int type, int trigger, ZvCtlActionCallback callback, void* userData) {
  // Elements of other types are searched too, so a check box inside a group box is reached.
  // Callbacks are appended, so a second call adds a second request to each match.
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    if (e->type == type) ZvCtlSetActionCallback(e, trigger, callback, userData);
    MultiSet(e->firstChild, type, trigger, callback, userData);
  }
}

void ZvCtlDialogMultiSetCallback(SZvCtlDialog* dialog, SZvCtlElem* parent, int type, int trigger,
                                 ZvCtlActionCallback callback, void* userData) {
  MultiSet(parent ? parent->firstChild : dialog->firstElem, type, trigger, callback, userData);
}

// Only elements present now get the callback, so call this once the tree below parent is built.
void ZvCtlDialogSetGeneralChangeCallback(SZvCtlDialog* dialog, SZvCtlElem* parent, ZvCtlActionCallback callback,
                                         void* userData) {
  // Radios are heard only when checked, so moving from one radio of a group to another asks for
  // one call and not two. Check boxes have no such partner and are heard both ways.
  ZvCtlDialogMultiSetCallback(dialog, parent, zvCtlRadioButton, zvCtlTrigChecked, callback, userData);
  ZvCtlDialogMultiSetCallback(dialog, parent, zvCtlCheckBox, zvCtlTrigChecked, callback, userData);
  ZvCtlDialogMultiSetCallback(dialog, parent, zvCtlCheckBox, zvCtlTrigUnchecked, callback, userData);
  ZvCtlDialogMultiSetCallback(dialog, parent, zvCtlEditText, zvCtlTrigTextChanged, callback, userData);
  ZvCtlDialogMultiSetCallback(dialog, parent, zvCtlPullDown, zvCtlTrigSelChanged, callback, userData);
  ZvCtlDialogMultiSetCallback(dialog, parent, zvCtlList, zvCtlTrigSelChanged, callback, userData);
}

// ---- Run data ----

SZvCtlData* ZvCtlCreateData(SZvCtlDialog* dialog) {
  SZvCtlData* data = NewZeroed<SZvCtlData>();
  data->dialog = dialog;
  // Undoes only what was made here. ZvCtlDestroyData would also run the platform teardown,
  // although the platform setup has not finished.
  auto unmade = ScopeGuard([data] {
    if (data->runCab) ZvCabDestroy(data->runCab);
    std::free(data);
  });
  data->runCab = ZvCabNewInner();
  ZvCtlDataInitPlatform(dialog, data);
  unmade.Dismiss();
  return data;
}

void ZvCtlDestroyData(SZvCtlData* data) {
  if (!data) return;
  // The platform part ends first, while the element records still exist; each record then gets its
  // own platform teardown before it is freed.
  ZvCtlDataTermPlatform(data);
  for (SZvCtlElemInfo* info = data->elemInfos; info;) {
    SZvCtlElemInfo* next = info->next;
    ZvCtlElemTermPlatform(data, info);
    std::free(info->currentText);
    std::free(info);
    info = next;
  }
  delete data->elemIndex;
  if (data->tooltipCab) ZvCabDestroy(data->tooltipCab);
  if (data->runCab) ZvCabDestroy(data->runCab);
  std::free(data);
}

void ZvCtlDataSetExportCab(SZvCtlData* data, SZvCab* valueCab, SZvCab* positionCab) {
  data->valueCab = valueCab;
  data->positionCab = positionCab;
}

void ZvCtlDataSetGroup(SZvCtlData* data, SZvCtlDialogGroup* group, bool useGroupHeight) {
  data->group = group;
  // A null group leaves the wizard set earlier in place.
  if (group) data->wizard = group->wizard;
  data->useGroupHeight = useGroupHeight ? 1 : 0;
  // Cleared because the group can change the width and height to lay out for.
  data->sized = 0;
}

namespace {

// Built on first use from the records already in the chain. From then on, records must be added
// through ZvCtlElemFindInfo, or the map and lastInfo no longer match the chain. If filling the map
// throws, elemIndex stays null and the next call starts again.
SZvCtlElemIndex& IndexOf(SZvCtlData* data) {
  if (data->elemIndex == nullptr) {
    auto index = std::make_unique<SZvCtlElemIndex>();
    for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next) {
      index->infos.emplace(info->elem, info);
      index->lastInfo = info;
    }
    data->elemIndex = index.release();
  }
  return *data->elemIndex;
}

}  // namespace

SZvCtlElemInfo* ZvCtlElemFindInfo(SZvCtlData* data, SZvCtlElem* elem) {
  SZvCtlElemIndex& index = IndexOf(data);
  if (SZvCtlElemInfo* found = ZvCtlElemInfoIfMade(data, elem)) return found;
  // Held until the index took it: an index that cannot grow leaves nothing.
  CMemPtr<SZvCtlElemInfo> made(NewZeroed<SZvCtlElemInfo>());
  made->elem = elem;
  // Entered in the map before it is linked, so a throw here leaves the chain untouched.
  index.infos.emplace(elem, made.get());
  SZvCtlElemInfo* info = made.release();
  if (index.lastInfo) index.lastInfo->next = info;
  else data->elemInfos = info;
  index.lastInfo = info;
  return info;
}

SZvCtlElemInfo* ZvCtlElemInfoIfMade(SZvCtlData* data, const SZvCtlElem* elem) {
  // This may build the index, but it adds no element record.
  const SZvCtlElemIndex& index = IndexOf(data);
  const auto found = index.infos.find(elem);
  return found != index.infos.end() ? found->second : nullptr;
}

// The index does not remember which numberOf filled it, so callers must pass the same function for
// the same run data.
SZvCtlElem* ZvCtlElemByNumber(SZvCtlData* data, int number, int (*numberOf)(SZvCtlData*, SZvCtlElem*)) {
  SZvCtlElemIndex& index = IndexOf(data);
  // Elements are only ever added, at the end of the creation chain.
  if (!index.numbersCurrent || index.numberedThrough != data->dialog->lastCreated) {
    index.byNumber.clear();
    // Emplace does not replace an existing entry, so walking in creation order keeps the first
    // element: of two numbered 5, the earlier one is found.
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
      index.byNumber.emplace(numberOf(data, e), e);
    // Marked current only after the whole walk, so a walk cut short by an exception is repeated at
    // the next lookup.
    index.numberedThrough = data->dialog->lastCreated;
    index.numbersCurrent = true;
  }
  const auto found = index.byNumber.find(number);
  return found != index.byNumber.end() ? found->second : nullptr;
}

void ZvCtlElemNumbersChanged(SZvCtlData* data) {
  // Without an index there is nothing to mark, as the first lookup gathers the numbers anyway.
  if (data->elemIndex) data->elemIndex->numbersCurrent = false;
}
