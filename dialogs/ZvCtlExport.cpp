// Values by export key: each bound element exchanges its value with the
// value cabinet by key and export kind; edit fields are verified before a
// dialog closes with OK; the window geometry goes to the position cabinet;
// pull-downs, lists and trees are filled from item lists and exchange the
// selected item.
#include "dialogs/ZvCtlExport.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/text/Utf8.h"
#include "dialogs/DialogTrace.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlWizardPlace.h"
#include "host/api/HostCalls.h"

namespace {
// Marks a geometry key as absent. Places left of or above the main screen can be negative, so 0 or
// -1 would not do as a marker.
constexpr int kMissing = -99999;

int IdOf(SZvCtlData* data, SZvCtlElem* e) { return ZvCtlPlatformGetElemControlId(data, e); }

// Null means that the element is bound to no key; load and store then exchange no value for it.
const char* KeyOf(SZvCtlElem* e) { return e->exportInfo ? e->exportInfo->key : nullptr; }

std::string TextOf(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* e, std::size_t maxBytes) {
  std::string text = MacCocoaDialogGetItemTextString(window, IdOf(data, e));
  // The limit bounds what the callers parse or measure: 20 bytes for integers, 30 for reals and
  // 10000 for strings.
  text = UTF8Cut(std::move(text), maxBytes);
  return text;
}

// A leading decimal integer (after blanks, with an optional sign), clamped to
// the int range so that long digit runs never overflow.
bool ReadLeadingInt(const std::string& text, int* value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    // Digits stop being added once v is above 2147483648, so v stays far inside long long. With
    // "99999999999" the first ten digits give 9999999999, the last is passed over, and the clamp
    // below makes it INT_MAX.
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (text[i] - '0');
  }
  // Text without a digit, such as "abc" or a lone "-", fails and leaves the caller's value
  // untouched.
  if (!any) return false;
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *value = static_cast<int>(v);
  return true;
}

// A whole number and nothing else (blanks around it allowed) within the int
// range: what an integer field accepts. "12a", "2.5" and "1e9" are no whole
// numbers, though each starts with one.
bool ReadWholeInt(const std::string& text, int* value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // The end is trimmed first and bounds the steps below. A blank text ends with i equal to end and
  // is refused, and so is a lone sign.
  std::size_t end = text.size();
  while (end > 0 && blank(text[end - 1])) --end;
  std::size_t i = 0;
  while (i < end && blank(text[i])) ++i;
  const bool negative = i < end && text[i] == '-';
  if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == end) return false;
  long long v = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // 2147483648 itself must pass here, because with a minus sign it is INT_MIN. Without the sign
    // the range test after the loop refuses it.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  *value = static_cast<int>(v);
  return true;
}

// The item cabinets of a list in key order (collected first, so the list is
// never changed under a walk).
std::vector<SZvCab*> Items(SZvCab* list) {
  std::vector<SZvCab*> items;
  if (!list) return items;
  ZvCabConstEnum(
      list,
      [](SZvCab* cab, const char* key, EZvCabValueType type, void* user) -> ASInt32 {
        // Entries of other types are passed over. The collected pointers still belong to the list,
        // since nothing is copied here.
        if (type == zvCabTypeCab) static_cast<std::vector<SZvCab*>*>(user)->push_back(ZvCabGetCab(cab, key));
        return 1;
      },
      &items);
  return items;
}

bool ItemHasKey(SZvCab* item, ASAtom key) {
  // The type is tested first, so that an item without an "E" is not taken for one whose key is
  // ASAtomNull.
  return item && ZvCabGetType(item, "E") == zvCabTypeAtom && ZvCabGetAtom(item, "E", ASAtomNull) == key;
}

// The index of the first control item whose cabinet holds the key, or -1.
int FindItemByKey(SMacDialogInfo* window, int id, ASAtom key) {
  // The search goes over the items in the control, not over elem->itemList: items without a
  // caption are not put into the control, so the positions in the two may differ.
  int count = MacCocoaMenuEtcCountItems(window, id);
  for (int i = 0; i < count; ++i)
    if (ItemHasKey(MacCocoaMenuEtcGetAttachedCab(window, id, i), key)) return i;
  return -1;
}

// Counts the loads in progress. It is a count and not a flag because a trigger handler may load
// another element meanwhile; the destructor takes the count back also when a load raises.
struct LoadingDepth {
  SZvCtlData* data;
  explicit LoadingDepth(SZvCtlData* d) : data(d) { ++data->loadingDepth; }
  ~LoadingDepth() { --data->loadingDepth; }
};

void AddUnknownItem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* item) {
  // The new item joins the element's item list, which then owns it.
  if (!elem->itemList) {
    elem->itemList = ZvCabNewInner();
    // With this flag set, Fill destroys the list when another one takes its place.
    elem->flags |= zvCtlFlag_OwnsItemList;
  }
  ZvCabPutCab(elem->itemList, "", item);
  ZvCtlPullDownAddItemFromCab(window, data, elem, item, true);
}

void LoadPulldown(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* e, SZvCab* cab, const char* key) {
  // The kind decides what the cabinet holds under the key: an atom compared with the items' "E", a
  // string compared with their "S", or a cabinet compared by its own "E". A string or cabinet
  // without a match is appended if the element has the flag for it; an unknown atom leaves the
  // selection as it is.
  int kind = e->exportInfo->kind;
  if (kind == zvCtlExportListAtom) {
    ASAtom a = ZvCabGetAtom(cab, key, ASAtomNull);
    if (a != ASAtomNull) PulldownSelectFromKey(window, data, e, a);
  } else if (kind == zvCtlExportListString) {
    const char* s = ZvCabGetString(cab, key);
    if (!s) return;
    // The exact spelling goes first: with the items "abc" and "ABC", the value "ABC" must choose
    // the second, while a caseless search alone would stop at the first.
    if (PulldownSelectFromString(window, data, e, s, false) || PulldownSelectFromString(window, data, e, s, true))
      return;
    if (e->flags & zvCtlFlag_AddUnknown) {
      SZvCab* item = ZvCabNewInner();
      ZvCabPutStringCopy(item, "S", s);
      // PulldownSelectFromString passes over items whose "E" is no atom. The null atom lets a
      // later load of the same string find this item instead of appending it again.
      ZvCabPutAtom(item, "E", ASAtomNull);
      AddUnknownItem(window, data, e, item);
    }
  } else {
    SZvCab* sub = ZvCabGetCab(cab, key);
    if (!sub) return;
    if (ZvCabGetType(sub, "E") == zvCabTypeAtom) {
      ASAtom a = ZvCabGetAtom(sub, "E", ASAtomNull);
      if (PulldownSelectFromKey(window, data, e, a)) return;
    }
    // The element's item list takes over the new item while sub stays in the value cabinet, so a
    // copy is added.
    if (e->flags & zvCtlFlag_AddUnknown) AddUnknownItem(window, data, e, ZvCabDup(sub));
  }
}

void LoadList(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* e, SZvCab* cab, const char* key) {
  // A list with several selections has no single value to exchange; StoreValue leaves it out as
  // well.
  if (e->flags & zvCtlFlag_Multi) return;
  if (e->exportInfo->kind == zvCtlExportListAtom) {
    ASAtom a = ZvCabGetAtom(cab, key, ASAtomNull);
    if (a != ASAtomNull) ListBoxSingleSelectFromKey(window, data, e, a);
    return;
  }
  // Each kind but the atom is read as a cabinet here, also the string kind, because that is what
  // StoreValue writes for a list.
  SZvCab* sub = ZvCabGetCab(cab, key);
  if (sub && ZvCabGetType(sub, "E") == zvCabTypeAtom)
    ListBoxSingleSelectFromKey(window, data, e, ZvCabGetAtom(sub, "E", ASAtomNull));
}

void LoadValue(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* e, SZvCab* cab, const char* key) {
  // The caller has found a key, so exportInfo is set here.
  SZvCtlElemExportInfo* ex = e->exportInfo;
  int id = IdOf(data, e);
  switch (e->type) {
    case zvCtlStaticText:
    case zvCtlEditText:
      if (ex->kind == zvCtlExportAtom || ex->kind == zvCtlExportEditString) {
        if (const char* s = ZvCabGetString(cab, key)) ZvCtlPlatformSetControlText(window, data, e, s);
      } else if (ex->kind == zvCtlExportEditInt) {
        int v = ZvCabGetInt(cab, key, 0);
        // A maximum of 0 means no upper limit as long as a minimum is set. With minimum 1 and
        // maximum 0, a stored -5 becomes 1 and 500 stays 500; with 1 and 10, 500 becomes 10.
        if (ex->intFirst || ex->intSecond) {
          if (v < ex->intFirst) v = ex->intFirst;
          else if (ex->intSecond && v > ex->intSecond) v = ex->intSecond;
        }
        ZvCtlPlatformSetControlText(window, data, e, std::to_string(v).c_str());
      } else if (ex->kind == zvCtlExportEditDouble) {
        double v = ZvCabGetDouble(cab, key, 0);
        if (ex->doubleFirst != 0 || ex->doubleSecond != 0) {
          if (v < ex->doubleFirst) v = ex->doubleFirst;
          if (v > ex->doubleSecond) v = ex->doubleSecond;
        }
        SetControlTextFromDouble4p(window, id, v);
      }
      break;
    case zvCtlCheckBox:
      // The state the element starts with is passed as the default for a key that is absent.
      ZvCtlSetOrClearCheckBoxById(window, data, id,
                                  ZvCabGetBool(cab, key, (e->flags & zvCtlFlag_Initially) ? 1 : 0) != 0);
      break;
    case zvCtlRadioButton: {
      // The buttons of a group can share a key, each with its own value in intFirst. The type
      // tests keep a missing key from being read as its default 0, which would choose the button
      // whose value is 0.
      bool select = false;
      if (ex->kind == zvCtlExportAtom)
        select = ex->intFirst != -1 && ZvCabGetType(cab, key) == zvCabTypeAtom &&
                 ZvCabGetAtom(cab, key, ASAtomNull) == static_cast<ASAtom>(ex->intFirst);
      else if (ex->kind == zvCtlExportSetInteger)
        select = ZvCabGetType(cab, key) == zvCabTypeInt && ZvCabGetInt(cab, key, 0) == ex->intFirst;
      else if (ex->kind == zvCtlExportBoolean)
        select = ZvCabGetType(cab, key) == zvCabTypeBool && (ZvCabGetBool(cab, key, 0) != 0) == (ex->intFirst != 0);
      // A button that does not match does nothing, so a value that fits no button leaves the group
      // as it was.
      if (select) ZvCtlSetOneRadioButtonInGroup(window, data, e);
      break;
    }
    case zvCtlPullDown: LoadPulldown(window, data, e, cab, key); break;
    case zvCtlList: LoadList(window, data, e, cab, key); break;
    default: break;
  }
}

void StoreValue(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* e, SZvCab* cab, const char* key) {
  SZvCtlElemExportInfo* ex = e->exportInfo;
  int id = IdOf(data, e);
  switch (e->type) {
    case zvCtlStaticText:
    case zvCtlEditText:
      if (ex->kind == zvCtlExportAtom || ex->kind == zvCtlExportEditString) {
        ZvCabPutStringCopy(cab, key, MacCocoaDialogGetItemTextString(window, id).c_str());
      } else if (ex->kind == zvCtlExportEditInt) {
        int v = 0;
        // Reading is lenient here, unlike in verification: "12a" is stored as 12 and an empty
        // field as 0. That matters for stores that run without verification, such as
        // ZvCtlAdvanceExport.
        if (!ReadLeadingInt(TextOf(window, data, e, 20), &v)) v = 0;
        ZvCabPutInt(cab, key, v);
      } else if (ex->kind == zvCtlExportEditDouble) {
        double v = 0;
        if (!StringToFloat(TextOf(window, data, e, 30).c_str(), &v)) v = 0;
        ZvCabPutDouble(cab, key, v);
      }
      break;
    case zvCtlCheckBox: ZvCabPutBool(cab, key, MacCocoaDialogItemIsChecked(window, id) ? 1 : 0); break;
    case zvCtlRadioButton:
      // An unchecked button must write nothing, or the last button of a group would overwrite the
      // value of the checked one under the shared key.
      if (!MacCocoaDialogItemIsChecked(window, id)) break;
      if (ex->kind == zvCtlExportAtom && ex->intFirst != -1) ZvCabPutAtom(cab, key, static_cast<ASAtom>(ex->intFirst));
      else if (ex->kind == zvCtlExportSetInteger) ZvCabPutInt(cab, key, ex->intFirst);
      else if (ex->kind == zvCtlExportBoolean) ZvCabPutBool(cab, key, ex->intFirst ? 1 : 0);
      break;
    case zvCtlPullDown:
    case zvCtlList: {
      if (e->type == zvCtlList && (e->flags & zvCtlFlag_Multi)) break;
      int sel = MacCocoaMenuEtcGetCurSel(window, id);
      SZvCab* item = sel >= 0 ? MacCocoaMenuEtcGetAttachedCab(window, id, sel) : nullptr;
      // Without a selection, or with an item that has no cabinet, the key keeps the value it had.
      if (!item) break;
      if (e->type == zvCtlPullDown && ex->kind == zvCtlExportListString) {
        // The caption is taken from the item's cabinet and not from the control, whose text may
        // have been trimmed for display.
        if (const char* s = ZvCabGetString(item, "S")) ZvCabPutStringCopy(cab, key, s);
      } else if (ex->kind == zvCtlExportListAtom) {
        if (ZvCabGetType(item, "E") == zvCabTypeAtom) ZvCabPutAtom(cab, key, ZvCabGetAtom(item, "E", ASAtomNull));
      } else {
        // The item stays attached to the control, so the value cabinet receives a copy of its own.
        ZvCabPutCab(cab, key, ZvCabDup(item));
      }
      break;
    }
    default: break;
  }
}

void LoadTree(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* first, SZvCab* cab, bool onlyPresent) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    // This passes over the element with everything below it, and no load triggers are sent for
    // them.
    if ((e->flags & zvCtlFlag_SkipLoadIfHidden) && !ZvCtlElemIsVisible(data, e)) continue;
    // A parent is loaded before its children, so whatever its triggers change is in place when the
    // children load.
    ZvCtlLoadElementsFromSpecificCabForOneElem(window, data, e, cab, onlyPresent);
    LoadTree(window, data, e->firstChild, cab, onlyPresent);
  }
}

void StoreTree(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* first, int mode) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    ZvCtlStoreElementsToCabForOneElem(window, data, e, mode);
    // Children are visited even when their parent was not stored, since each is judged by its own
    // state.
    StoreTree(window, data, e->firstChild, mode);
  }
}

const char* GeometryKey(SZvCtlData* data, const char* plain) {
  // Loading and storing both take their key names from here, so they agree on the leading dot. Any
  // name besides the first two yields the key for the maximized state.
  bool bare = data->dialog->flags & zvCtlDialogFlag_PlainGeometryKeys;
  if (std::strcmp(plain, "Width") == 0) return bare ? "Width" : ".Width";
  if (std::strcmp(plain, "Height") == 0) return bare ? "Height" : ".Height";
  return bare ? "Maximized" : ".Maximized";
}

void StoreGeometry(SMacDialogInfo* window, SZvCtlData* data, SZvCab* cab) {
  ZvCtlPlatform& platform = ZvCtlGetPlatform();
  // A window whose place cannot be read (closed already) keeps the place stored before, rather
  // than the screen's corner.
  int x = 0, y = 0;
  if (platform.GetDialogPos(window, &x, &y)) {
    ZvCabPutInt(cab, "PosX", x);
    ZvCabPutInt(cab, "PosY", y);
  }
  if (data->dialog->flags & zvCtlDialogFlag_Resizable) {
    // The sizes in the run data are the start values, and they are stored if the platform leaves w
    // and h unwritten.
    int w = data->windowWidth, h = data->windowHeight;
    platform.GetDialogInteriorSize(window, &w, &h);
    ZvCabPutInt(cab, GeometryKey(data, "Width"), w);
    ZvCabPutInt(cab, GeometryKey(data, "Height"), h);
  }
  if (data->dialog->flags & zvCtlDialogFlag_StoreMaximized) ZvCabPutBool(cab, GeometryKey(data, "Maximized"), 0);
}

void LoadGeometry(SMacDialogInfo* window, SZvCtlData* data, SZvCab* cab) {
  if (data->dialog->flags & zvCtlDialogFlag_Resizable) {
    int w = ZvCabGetInt(cab, GeometryKey(data, "Width"), kMissing);
    int h = ZvCabGetInt(cab, GeometryKey(data, "Height"), kMissing);
    // The size is restored before the place, so that centring runs on the window at its restored
    // size. One missing value, read as -99999, fails this test and leaves the size alone.
    if (w > 0 && h > 0) ZvCtlResizeDialog(window, w, h, true);
  }
  int x = ZvCabGetInt(cab, "PosX", kMissing);
  int y = ZvCabGetInt(cab, "PosY", kMissing);
  // A place needs both coordinates; with just one of them stored the window is centred.
  if (x != kMissing && y != kMissing) ZvCtlGetPlatform().SetDialogPos(window, x, y);
  else CentreDialog(window);
}

// Swaps the run data's value cabinet for the duration of a scope.
struct ValueCabSwap {
  SZvCtlData* data;
  SZvCab* oldCab;
  short oldOnly;
  ValueCabSwap(SZvCtlData* d, SZvCab* cab, short only) : data(d), oldCab(d->valueCab), oldOnly(d->onlyPresentKeys) {
    // From here on, triggers and export procedures that read the run data see the lent cabinet. It
    // is not owned: the destructor puts the old pointer back and destroys nothing.
    data->valueCab = cab;
    data->onlyPresentKeys = only;
  }
  ~ValueCabSwap() {
    data->valueCab = oldCab;
    data->onlyPresentKeys = oldOnly;
  }
};
}  // namespace

// Holds a dialog's re-layout while its elements change, and lays it out once
// when the scope ends (also when a change raises).
struct DeferredResize {
  DeferredResize(SMacDialogInfo* window, SZvCtlData* data) : window(window), data(data) {
    ZvCtlDialogDeferResize(window, data);
  }
  ~DeferredResize() { ZvCtlDialogResumeResize(window, data); }
  DeferredResize(const DeferredResize&) = delete;
  DeferredResize& operator=(const DeferredResize&) = delete;
  SMacDialogInfo* window;
  SZvCtlData* data;
};

// ---- One element ----

int ZvCtlCallCustomExportProc(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int callType, SZvCab* cab) {
  SZvCtlElemExportInfo* ex = elem ? elem->exportInfo : nullptr;
  if (!ex || ex->kind != zvCtlExportProc || !ex->proc) return 1;
  // Without a cabinet from the caller the procedure gets the dialog's value cabinet, and without
  // run data the id is -1.
  return ex->proc(window, data ? IdOf(data, elem) : -1, callType, cab ? cab : (data ? data->valueCab : nullptr),
                  ex->key, ex->userData);
}

void ZvCtlLoadElementsFromSpecificCabForOneElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* cab,
                                                bool onlyPresentKeys) {
  // The scope takes in both triggers as well as the value, so handlers run with loadingDepth above
  // zero. The run data must not be null here.
  LoadingDepth depth(data);
  ZvCtlDoAction(window, data, elem, zvCtlTrigBeforeElemLoad);
  const char* key = KeyOf(elem);
  if (key && cab) {
    // An absent key leaves the element's value alone, yet the trigger after the load still goes
    // out, so that handlers see both triggers in pairs.
    if (onlyPresentKeys && !ZvCabKnown(cab, key)) {
      ZvCtlDoAction(window, data, elem, zvCtlTrigAfterElemLoad);
      return;
    }
    if (elem->exportInfo->kind == zvCtlExportProc) ZvCtlCallCustomExportProc(window, data, elem, zvCtlExportLoad, cab);
    else LoadValue(window, data, elem, cab, key);
  }
  ZvCtlDoAction(window, data, elem, zvCtlTrigAfterElemLoad);
}

void ZvCtlStoreElementsToCabForOneElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int mode) {
  // Mode bit 0x2 or the element's own flag stores whatever the state. Otherwise a directly hidden
  // or disabled element is left out, and keepStoring helps just against hiding through a parent.
  // An element left out keeps its old value in the cabinet and gets no trigger.
  if (!(mode & 0x2) && !(elem->flags & zvCtlFlag_StoreHidden)) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
    if (info->hiddenDirectly || info->disabled || (info->hiddenThroughParent && !info->keepStoring)) return;
  }
  const char* key = KeyOf(elem);
  SZvCab* cab = data->valueCab;
  if (key && cab) {
    if (elem->exportInfo->kind == zvCtlExportProc) ZvCtlCallCustomExportProc(window, data, elem, zvCtlExportStore, cab);
    else StoreValue(window, data, elem, cab, key);
  }
  ZvCtlDoAction(window, data, elem, zvCtlTrigAfterElemStore);
}

// ---- Whole dialogs ----

void ZvCtlLoadElementsFromCab(SMacDialogInfo* window, SZvCtlData* data, bool withGeometry) {
  if (!data) return;
  // A position cabinet takes precedence over the place of a wizard. With neither, the window stays
  // where it is.
  if (withGeometry && data->positionCab && window) LoadGeometry(window, data, data->positionCab);
  // A page of a wizard opens where the user last left a page of it.
  else if (int x = 0, y = 0; withGeometry && window && ZvCtlWizardPlace(data->wizard, &x, &y))
    ZvCtlGetPlatform().SetDialogPos(window, x, y);
  if (!data->valueCab) return;
  DeferredResize resume(window, data);
  LoadTree(window, data, data->dialog->firstElem, data->valueCab, data->onlyPresentKeys != 0);
}

SZvCab* ZvCtlStoreElementsToCab(SMacDialogInfo* window, SZvCtlData* data, bool withGeometry) {
  if (!data) return nullptr;
  if (withGeometry && window && data->positionCab) StoreGeometry(window, data, data->positionCab);
  // Mode 0 leaves hidden and disabled fields out, apart from the exceptions made for each element,
  // so their keys keep the earlier values.
  if (data->valueCab) StoreTree(window, data, data->dialog->firstElem, 0);
  return data->valueCab;
}

void ZvCtlLoadElementsFromSpecificCab(SMacDialogInfo* window, SZvCab* cab) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !cab) return;
  // The 1 restricts loading to keys that the cabinet knows, so elements bound to other keys keep
  // what they show. The swap lets handlers that read the run data find this cabinet meanwhile.
  ValueCabSwap swap(data, cab, 1);
  LoadTree(window, data, data->dialog->firstElem, cab, true);
}

void ZvCtlLoadSingleBoolElement(SMacDialogInfo* window, const char* key, bool value) {
  ZvCabPtr temp(ZvCabNewInner());
  ZvCabPutBool(temp.get(), key, value ? 1 : 0);
  // The temporary cabinet knows a single key, so just the elements bound to that key change. The
  // swap inside the call is undone before the cabinet is released.
  ZvCtlLoadElementsFromSpecificCab(window, temp.get());
}

SZvCab* ZvCtlAdvanceExport(SMacDialogInfo* window, SZvCab* cab, int mode) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !cab) return cab;
  // Bit 0x1 copies the dialog's values before the elements are stored, so that keys without an
  // element are there too and the fresh values land on top. The last comparison keeps a cabinet
  // from being copied onto itself.
  if ((mode & 0x1) && data->valueCab && data->valueCab != cab) ZvCabCopy(data->valueCab, cab);
  ValueCabSwap swap(data, cab, data->onlyPresentKeys);
  // Of the mode, just the bit that includes hidden and disabled elements is passed on.
  StoreTree(window, data, data->dialog->firstElem, mode & 0x2);
  return cab;
}

SZvCab* ZvCtlExportCabForDialog(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data ? data->valueCab : nullptr;
}

void ZvCtlStorePos(SMacDialogInfo* window, SZvCtlData* data) {
  if (window && data && data->positionCab) StoreGeometry(window, data, data->positionCab);
}

void ZvCtlStorePosToAltCab(SMacDialogInfo* window, SZvCtlData* data, SZvCab* cab) {
  // The place goes into the caller's cabinet and leaves the dialog's own position cabinet alone.
  if (window && data && cab) StoreGeometry(window, data, cab);
}

// ---- Verification ----

// Verifies one element; on failure beeps and focuses it when feedback is asked.
static bool VerifyOne(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* e, bool feedback) {
  // VerifyTree calls this just for elements with a key or a procedure, so exportInfo is set.
  SZvCtlElemExportInfo* ex = e->exportInfo;
  bool ok = true;
  if (ex->kind == zvCtlExportProc) {
    ok = ZvCtlCallCustomExportProc(window, data, e, zvCtlExportVerify, data->valueCab) != 1;
  } else if (e->type == zvCtlEditText) {
    if (ex->kind == zvCtlExportAtom || ex->kind == zvCtlExportEditString) {
      // The limit counts bytes, not characters: in UTF-8 "héllo" takes six bytes and fails a limit
      // of 5. Zero or less means no limit.
      ok = ex->intSecond <= 0 || TextOf(window, data, e, 10000).size() <= static_cast<std::size_t>(ex->intSecond);
    } else if (ex->kind == zvCtlExportEditInt) {
      int v = 0;
      ok = ReadWholeInt(TextOf(window, data, e, 20), &v);
      // With a minimum of 1 and a maximum of 500, 0 and 501 fail. With a maximum of 0 any whole
      // number in the int range passes, whatever the minimum is.
      if (ok && ex->intSecond != 0) ok = v <= ex->intSecond && v >= ex->intFirst;
    } else if (ex->kind == zvCtlExportEditDouble) {
      double v = 0;
      ok = StringToFloat(TextOf(window, data, e, 30).c_str(), &v) != 0;
      if (ok && ex->doubleSecond != 0) ok = v <= ex->doubleSecond && v >= ex->doubleFirst;
    }
  }
  if (!ok && feedback) {
    DebugBeep();
    MacCocoaDialogSelectEditItem(window, IdOf(data, e));
  }
  return ok;
}

static bool VerifyTree(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* first, SZvCtlElem* enclosing) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    // An element with a procedure but no key is verified too, although load and store exchange no
    // value for it.
    if (KeyOf(e) || (e->exportInfo && e->exportInfo->kind == zvCtlExportProc)) {
      SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
      // Follows the rule for storing in mode 0, so a field that would not be stored cannot keep
      // the dialog open. Elements stored by their own flag although hidden or disabled are not
      // verified either.
      bool eligible = !info->hiddenDirectly && !info->disabled && (!info->hiddenThroughParent || info->keepStoring);
      if (eligible) {
        bool hiddenByParent = info->hiddenThroughParent != 0;
        // A field hidden by its parent is checked without feedback at first, because the focus
        // cannot land on it until its group is open.
        if (!VerifyOne(window, data, e, !hiddenByParent)) {
          if (hiddenByParent && enclosing) {
            // Show the collapsed field so that the beep and the focus land on it.
            ZvCtlSetOrClearCheckBoxById(window, data, IdOf(data, enclosing), true);
            // Run again for the beep and the focus now that the field is shown; the result is not
            // needed.
            VerifyOne(window, data, e, true);
          } else if (hiddenByParent) {
            DebugBeep();
          }
          ZvCtlElemRefused(window, data, e, ZvCtlElemRefusalText(window, data, e).c_str());
          // The first refusal ends the whole walk, so one field is reported at a time.
          return false;
        }
      }
    }
    // Carries the nearest enclosing element that keeps exporting when collapsed down to the
    // children, so that a refused field knows which check box opens its group.
    SZvCtlElem* inner = (e->flags2 & zvCtlFlag2_ExportWhenCollapsed) ? e : enclosing;
    if (!VerifyTree(window, data, e->firstChild, inner)) return false;
  }
  return true;
}

int ZvCtlVerifyElements(SMacDialogInfo* window, SZvCtlData* data) {
  // Without a value cabinet there is nothing to store, so the dialog passes.
  if (!data || !data->valueCab) return 1;
  if (!VerifyTree(window, data, data->dialog->firstElem, nullptr)) return 0;
  // The values as a whole, once every field holds one it takes.
  SZvCtlDialog* dialog = data->dialog;
  // The check of the whole runs last, so it can count on fields that each passed on their own.
  if (dialog->valuesCheck && !dialog->valuesCheck(window, data, dialog->valuesCheckData)) return 0;
  return 1;
}

// The element bound to the key that verification would look at (shown and
// enabled, or hidden only by a collapsed group that keeps storing it), with
// the group that encloses it; null when there is none.
static SZvCtlElem* ElemTakingKey(SZvCtlData* data, SZvCtlElem* first, SZvCtlElem* enclosing, const char* key,
                                 SZvCtlElem** enclosingOut) {
  for (SZvCtlElem* e = first; e; e = e->nextSibling) {
    if (const char* own = KeyOf(e); own && std::strcmp(own, key) == 0) {
      SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
      // A match that is hidden or disabled does not end the search: its children and later
      // siblings are still looked at, as another element may be bound to the same key.
      if (!info->hiddenDirectly && !info->disabled && (!info->hiddenThroughParent || info->keepStoring)) {
        *enclosingOut = info->hiddenThroughParent ? enclosing : nullptr;
        return e;
      }
    }
    // The same tracking of the enclosing group as in VerifyTree, so both open the same check box
    // for a field.
    SZvCtlElem* inner = (e->flags2 & zvCtlFlag2_ExportWhenCollapsed) ? e : enclosing;
    if (SZvCtlElem* found = ElemTakingKey(data, e->firstChild, inner, key, enclosingOut)) return found;
  }
  return nullptr;
}

bool ZvCtlRefuseKey(SMacDialogInfo* window, SZvCtlData* data, const char* key, const char* reason) {
  if (!window || !data || !key) return false;
  SZvCtlElem* enclosing = nullptr;
  SZvCtlElem* elem = ElemTakingKey(data, data->dialog->firstElem, nullptr, key, &enclosing);
  // False tells the caller that no field took the refusal; no beep or message has been given then.
  if (!elem) return false;
  // A field in a collapsed group is shown, so that the beep and the focus land on it.
  if (enclosing) ZvCtlSetOrClearCheckBoxById(window, data, IdOf(data, enclosing), true);
  ZvCtlRefuseElem(window, data, elem, reason);
  return true;
}

void ZvCtlElemRefused(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* reason) {
  if (!window || !data || !elem) return;
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  // An element without a control has no place where the reason could be shown.
  if (info && info->control) ZvCtlGetPlatform().ElemRefused(window, info, reason);
}

void ZvCtlRefuseElem(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* reason) {
  if (!window || !data || !elem) return;
  DebugBeep();
  MacCocoaDialogSelectEditItem(window, IdOf(data, elem));
  ZvCtlElemRefused(window, data, elem, reason);
}

std::string ZvCtlElemRangeText(const SZvCtlElem* elem) {
  const SZvCtlElemExportInfo* ex = elem ? elem->exportInfo : nullptr;
  if (!ex || elem->type != zvCtlEditText) return {};
  // Verification checks the range only where a maximum is set.
  if (ex->kind == zvCtlExportEditInt && ex->intSecond != 0) {
    // INT_MAX as the maximum stands for no practical upper limit, so the text names the minimum
    // alone: 1 and INT_MAX give "at least" with 1, while 1 and 500 give both numbers.
    if (ex->intSecond == INT_MAX) return FormatSystemMessage("common.field.range.atleast", {ex->intFirst});
    return FormatSystemMessage("common.field.range.int", {ex->intFirst, ex->intSecond});
  }
  if (ex->kind == zvCtlExportEditDouble && ex->doubleSecond != 0) {
    char low[64];
    char high[64];
    // Both ends are turned into text first, and the message receives them as strings.
    FormatDouble4p(ex->doubleFirst, low, sizeof low);
    FormatDouble4p(ex->doubleSecond, high, sizeof high);
    return FormatSystemMessage("common.field.range.real", {low, high});
  }
  return {};
}

std::string ZvCtlElemRefusalText(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem) {
  // The reasons go from the most precise to the most general: the range, the byte limit, the kind
  // of number, the procedure's own words, the tooltip and at last a fixed text.
  std::string range = ZvCtlElemRangeText(elem);
  if (!range.empty()) return range;
  const SZvCtlElemExportInfo* ex = elem ? elem->exportInfo : nullptr;
  if (ex && elem->type == zvCtlEditText) {
    if ((ex->kind == zvCtlExportAtom || ex->kind == zvCtlExportEditString) && ex->intSecond > 0)
      return FormatSystemMessage("common.field.range.bytes", {ex->intSecond});
    if (ex->kind == zvCtlExportEditInt) return GetSystemMessage("common.field.refused.int");
    if (ex->kind == zvCtlExportEditDouble) return GetSystemMessage("common.field.refused.real");
  }
  if (ex && ex->kind == zvCtlExportProc && ex->proc) {
    // A field that its procedure only verifies (the dialog's own code moves
    // its value, so it is bound to no key) answers under a key of its own.
    const char* key = ex->key ? ex->key : "Refusal";
    ZvCabPtr said(ZvCabNewInner());
    // Called directly and not through ZvCtlCallCustomExportProc, which would pass ex->key even
    // when it is null. The procedure puts its text into the temporary cabinet under the key it is
    // given.
    ex->proc(window, data ? IdOf(data, elem) : -1, zvCtlExportRefusal, said.get(), key, ex->userData);
    // The returned string is built before the temporary cabinet is released, so the text is still
    // there when it is copied.
    if (const char* why = ZvCabGetString(said.get(), key); why && *why) return why;
  }
  // The element's own tooltip says what it is for; else the general reason.
  if (elem && elem->tooltip && *elem->tooltip) return elem->tooltip;
  return GetSystemMessage("common.field.refused.any");
}

// ---- Item lists ----

static std::string DisplayCaption(SMacDialogInfo* window, SZvCtlElem* elem, const char* caption) {
  std::string text = caption;
  // Trimming changes just the text on display. The item's "S" keeps the full caption, which
  // selecting by string and storing both use.
  if (elem->flags2 & (zvCtlFlag2_TrimEnd | zvCtlFlag2_TrimPath)) ZvCtlTrimTextForElement(window, elem, text);
  return text;
}

// The item's key atom is the value it exports: the platform keeps it, so
// that a script may choose the item by it.
static void TellItemValue(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, int index, SZvCab* item) {
  if (ZvCabGetType(item, "E") != zvCabTypeAtom) return;
  const ASAtom value = ZvCabGetAtom(item, "E", ASAtomNull);
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  // Items with a null key, such as strings added because they were unknown, have no value to tell.
  if (value != ASAtomNull && info && info->control)
    ZvCtlGetPlatform().SetItemValue(window, info, index, ASAtomGetString(value));
}

// Fill treats the tree apart; the other two kinds take the same path.
enum FillKind { kFillPulldown, kFillList, kFillTree };

static void Fill(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list, bool clearFirst,
                 bool setAsList, FillKind kind) {
  // The functions that take a control id pass on whatever element was found, so an unknown id ends
  // here with nothing changed.
  if (!data || !elem) return;
  int id = IdOf(data, elem);
  // Items that widen a pull-down lay the dialog out once, after the last.
  DeferredResize resume(window, data);
  MacCocoaMenuEtcUpdateStart(window, id);
  if (clearFirst) {
    // The items and their attached cabinets are cleared by separate calls, and both are needed so
    // that no old cabinet stays beside a new item.
    MacCocoaMenuEtcClear(window, id);
    MacCocoaMenuEtcClearAttached(window, id);
  }
  for (SZvCab* item : Items(list)) {
    const char* caption = ZvCabGetString(item, "S");
    // An item without a caption is not shown, so positions in the control can differ from those in
    // the list.
    if (!caption) continue;
    // The count before adding is the index of the new item. It also holds when items were there
    // already: with three present, the first new one gets index 3.
    int index = MacCocoaMenuEtcCountItems(window, id);
    std::string text = DisplayCaption(window, elem, caption);
    if (kind == kFillTree) {
      MacCocoaMenuEtcAddItemUTF8WithLevel(window, id, text.c_str(), ZvCabGetInt(item, "I", 0));
      // A tree gets a copy of each item, while a pull-down or list below is handed the item that
      // still belongs to the given list.
      MacCocoaMenuEtcAttachCab(window, id, index, ZvCabDup(item), true);
    } else {
      MacCocoaMenuEtcAddItemUTF8(window, id, text.c_str());
      MacCocoaMenuEtcAttachCab(window, id, index, item, false);
    }
    TellItemValue(window, data, elem, index, item);
  }
  MacCocoaMenuEtcUpdateComplete(window, id);
  // The comparison matters when an element is filled again from its own list: without it, the list
  // would be destroyed while still in use.
  if (setAsList && elem->itemList != list) {
    if ((elem->flags & zvCtlFlag_OwnsItemList) && elem->itemList) ZvCabDestroy(elem->itemList);
    elem->itemList = list;
  }
}

void ZvCtlFillPulldownFromZvCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list,
                                bool clearFirst, bool setAsList) {
  Fill(window, data, elem, list, clearFirst, setAsList, kFillPulldown);
}

void ZvCtlFillListBoxFromZvCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list,
                               bool clearFirst, bool setAsList) {
  Fill(window, data, elem, list, clearFirst, setAsList, kFillList);
}

void ZvCtlFillTreeFromZvCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* list, bool clearFirst,
                            bool setAsList) {
  Fill(window, data, elem, list, clearFirst, setAsList, kFillTree);
}

void ZvCtlFillPulldownFromZvCabById(SMacDialogInfo* window, int controlId, SZvCab* list, bool clearFirst,
                                    bool setAsList) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data) Fill(window, data, ZvCtlElemFromId(data, controlId), list, clearFirst, setAsList, kFillPulldown);
}

void ZvCtlFillListBoxFromZvCabById(SMacDialogInfo* window, int controlId, SZvCab* list, bool clearFirst,
                                   bool setAsList) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data) Fill(window, data, ZvCtlElemFromId(data, controlId), list, clearFirst, setAsList, kFillList);
}

int ZvCtlPullDownAddItemFromCab(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, SZvCab* item, bool select) {
  const char* caption = item ? ZvCabGetString(item, "S") : nullptr;
  // Returns 0 and adds nothing when the item has no caption. The item itself is not released here,
  // so it stays with whoever owns it.
  if (!caption || !data || !elem) return 0;
  int id = IdOf(data, elem);
  int index = MacCocoaMenuEtcCountItems(window, id);
  MacCocoaMenuEtcAddItemUTF8(window, id, DisplayCaption(window, elem, caption).c_str());
  MacCocoaMenuEtcAttachCab(window, id, index, item, false);
  TellItemValue(window, data, elem, index, item);
  // This selection raises no trigger, unlike one made by PulldownSelectFromKey.
  if (select) MacCocoaMenuEtcSetCurSel(window, id, index);
  return 1;
}

int PulldownSelectFromKey(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, ASAtom key) {
  if (!data || !elem) return 0;
  int id = IdOf(data, elem);
  int index = FindItemByKey(window, id, key);
  // An unknown key leaves the selection as it is and raises no trigger; LoadPulldown uses the 0 to
  // decide whether to append the item.
  if (index < 0) return 0;
  MacCocoaMenuEtcSetCurSel(window, id, index);
  ZvCtlDoAction(window, data, elem, zvCtlTrigSelChanged);
  return 1;
}

int PulldownSelectFromKeyById(SMacDialogInfo* window, int controlId, ASAtom key) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data ? PulldownSelectFromKey(window, data, ZvCtlElemFromId(data, controlId), key) : 0;
}

int ListBoxSingleSelectFromKey(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, ASAtom key) {
  if (!data || !elem) return 0;
  int id = IdOf(data, elem);
  int index = FindItemByKey(window, id, key);
  if (index < 0) return 0;
  // The list control reports the change as a selection by the user would be;
  // a selection made here raises no trigger.
  struct Quiet {
    SZvCtlData* data;
    ~Quiet() { --data->quietListSelection; }
  } quiet{data};
  // The guard exists before the count goes up and takes it back on each way out. As a count, it
  // also holds when one quiet selection runs inside another.
  ++data->quietListSelection;
  MacCocoaMenuEtcSetCurSel(window, id, index);
  return 1;
}

int PulldownSelectFromString(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* text,
                             bool caseless) {
  if (!data || !elem || !text) return 0;
  int id = IdOf(data, elem);
  int count = MacCocoaMenuEtcCountItems(window, id);
  for (int i = 0; i < count; ++i) {
    SZvCab* item = MacCocoaMenuEtcGetAttachedCab(window, id, i);
    // Items without an atom under "E" cannot be chosen by string, even when their caption fits.
    if (!item || ZvCabGetType(item, "E") != zvCabTypeAtom) continue;
    const char* caption = ZvCabGetString(item, "S");
    if (!caption) continue;
    // Compares the full caption from the cabinet, so an item that is shown trimmed is still found
    // by its whole text.
    if (caseless ? strcasecmp(caption, text) != 0 : std::strcmp(caption, text) != 0) continue;
    MacCocoaMenuEtcSetCurSel(window, id, i);
    ZvCtlDoAction(window, data, elem, zvCtlTrigSelChanged);
    return 1;
  }
  return 0;
}

int PulldownSelectFromStringById(SMacDialogInfo* window, int controlId, const char* text, bool caseless) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data ? PulldownSelectFromString(window, data, ZvCtlElemFromId(data, controlId), text, caseless) : 0;
}

int PulldownSelectFirst(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data || !elem) return 0;
  int id = IdOf(data, elem);
  // An empty pull-down or an element without a control id gives 0. Choosing the first item raises
  // no trigger.
  if (id < 0 || MacCocoaMenuEtcCountItems(window, id) <= 0) return 0;
  MacCocoaMenuEtcSetCurSel(window, id, 0);
  return 1;
}

int PulldownSelectFirstById(SMacDialogInfo* window, int controlId) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data ? PulldownSelectFirst(window, ZvCtlElemFromId(data, controlId)) : 0;
}

SZvCab* ZvCtlGetSelectedPulldownItem(SMacDialogInfo* window, int controlId) {
  int sel = MacCocoaMenuEtcGetCurSel(window, controlId);
  // Null stands for no selection as well as for an item without a cabinet. No copy is made here,
  // so callers that keep the item copy it, as StoreValue does.
  return sel >= 0 ? MacCocoaMenuEtcGetAttachedCab(window, controlId, sel) : nullptr;
}

ASAtom ZvCtlGetSelectedPulldownItemKey(SMacDialogInfo* window, int controlId) {
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, controlId);
  // ASAtomNull is returned both when nothing is selected and when the item has no key, so callers
  // cannot tell these apart here.
  return item ? ZvCabGetAtom(item, "E", ASAtomNull) : ASAtomNull;
}

const char* ZvCtlGetSelectedPulldownItemString(SMacDialogInfo* window, int controlId) {
  SZvCab* item = ZvCtlGetSelectedPulldownItem(window, controlId);
  return item ? ZvCabGetString(item, "S") : nullptr;
}

const char* ZvCtlGetSelectedPulldownItemStringForElem(SMacDialogInfo* window, SZvCtlElem* elem) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data && elem ? ZvCtlGetSelectedPulldownItemString(window, IdOf(data, elem)) : nullptr;
}

SZvCab* ZvCtlGetSelectedTreeItem(SMacDialogInfo* window, int controlId) {
  // Tree items have their cabinets attached through the same calls as pull-down items, so the same
  // lookup serves.
  return ZvCtlGetSelectedPulldownItem(window, controlId);
}

void ZvCtlFillBufferFromZvCabLines(SZvCab* cab, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::string joined;
  for (SZvCab* item : Items(cab))
    if (const char* s = ZvCabGetString(item, "S")) {
      joined += s;
      // Each line gets a line feed, also the last: the captions "a" and "b" give "a", a line feed,
      // "b" and another line feed. Items without a caption add no empty line.
      joined += '\n';
    }
  // The joined text is bounded first, whatever the buffer holds; the copy below then fits it to
  // the caller's size.
  joined.resize(UTF8CutLength(joined.c_str(), joined.size(), 9999));
  UTF8CopyTerm(buffer, size, joined.c_str());
}
