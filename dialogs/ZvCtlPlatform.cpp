// Dispatch to the installed platform layer, control numbering, the element
// operations by control number, and the default host interface.
#include "dialogs/ZvCtlPlatform.h"

#include <cstdio>
#include <cstring>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlLayout.h"

namespace {
// Used whenever no platform is installed, so ZvCtlGetPlatform can answer a reference and its
// callers need no null test.
ZvCtlPlatform gNeutralPlatform;
// Borrowed, as is gHost: nothing here deletes the object, so whoever installs one keeps it alive
// until another, or null, takes its place.
ZvCtlPlatform* gPlatform = nullptr;
ZvCtlHost gDefaultHost;
ZvCtlHost* gHost = nullptr;
}  // namespace

// Answers the previous pointer so that a caller can install its own layer for a while and then put
// the old one back. Null as the answer means the neutral platform was in use, and passing null
// returns to it.
ZvCtlPlatform* ZvCtlSetPlatform(ZvCtlPlatform* platform) {
  ZvCtlPlatform* old = gPlatform;
  gPlatform = platform;
  return old;
}

ZvCtlPlatform& ZvCtlGetPlatform() { return gPlatform ? *gPlatform : gNeutralPlatform; }

// The offer of the window lasts as long as this object: made here, ended by the destructor with a
// null window. Keep the object in scope around the code that is to take the window over.
ZvCtlWindowHandover::ZvCtlWindowHandover(SMacDialogInfo* window) { ZvCtlGetPlatform().HandWindowToNext(window); }

ZvCtlWindowHandover::~ZvCtlWindowHandover() {
  // A destructor is noexcept by default, so an exception leaving it would end the process;
  // everything is caught here.
  try {
    ZvCtlGetPlatform().HandWindowToNext(nullptr);
  } catch (...) {
    // Ending the offer frees nothing the process needs; a failure (no
    // memory left) leaves the offered window to close with its dialog.
  }
}

// With no host installed a beep is silent, while the two alerts go to the message output
// functions.
void ZvCtlHost::Beep() {}
void ZvCtlHost::NoteAlert(const char* text) { NoteMessageUTF8(text); }
void ZvCtlHost::ErrorAlert(const char* text) { ErrMessageUTF8(text); }

ZvCtlHost* ZvCtlSetHost(ZvCtlHost* host) {
  ZvCtlHost* old = gHost;
  gHost = host;
  return old;
}

ZvCtlHost& ZvCtlGetHost() { return gHost ? *gHost : gDefaultHost; }

void ZvCtlDataInitPlatform(SZvCtlDialog* dialog, SZvCtlData* data) {
  // Set before DataInit, so the platform layer already finds the mark when it prepares its part of
  // the run data.
  data->platformFlag = 1;
  ZvCtlGetPlatform().DataInit(dialog, data);
}

void ZvCtlDataTermPlatform(SZvCtlData* data) { ZvCtlGetPlatform().DataTerm(data); }

void ZvCtlElemTermPlatform(SZvCtlData* data, SZvCtlElemInfo* info) {
  // The platform goes first, while the record still holds its control and text. The text is
  // released with free, so it must come from malloc or a relative. Clearing both pointers makes a
  // repeated free harmless and lets ControlInfo treat the element as having no control.
  ZvCtlGetPlatform().ElemTerm(data, info);
  std::free(info->currentText);
  info->currentText = nullptr;
  info->control = nullptr;
}

void ZvCtlGetMaxDialogSizePlatform(SZvCtlData* data, int* width, int* height) {
  ZvCtlGetPlatform().GetMaxDialogSize(width, height);
}

// ---- Control numbers ----

static int NumberOf(SZvCtlData* data, SZvCtlElem* e) {
  // A number given at run time wins over the one in the description, which also answers when there
  // is no record yet. With controlId 12, a run-time number of 0 gives 12 and one of 205 gives 205.
  const SZvCtlElemInfo* info = ZvCtlElemInfoIfMade(data, e);
  return info && info->runtimeControlId > 0 ? info->runtimeControlId : e->controlId;
}

int ZvCtlPlatformGetElemControlId(SZvCtlData* data, SZvCtlElem* elem) {
  // The -1 is no usable number: handed to ZvCtlPlatformGetElemFromControlId, it finds nothing.
  if (!data || !elem) return -1;
  return NumberOf(data, elem);
}

SZvCtlElem* ZvCtlPlatformGetElemFromControlId(SZvCtlData* data, int number) {
  // Zero and below mean "not numbered", which several elements can share, so such a number must
  // not match any of them.
  if (!data || number <= 0) return nullptr;
  return ZvCtlElemByNumber(data, number, &NumberOf);
}

int ZvCtlMacCocoaFindHighestControlIdForList(SZvCtlData* data, SZvCtlElem* first) {
  // A list without positive numbers answers 0. For numbers 3, 0 and 12 the answer is 12, so
  // numbering that continues from 13 cannot collide with this list.
  int highest = 0;
  ZvCtlForEachInTree(first, [&](SZvCtlElem* e) {
    int n = NumberOf(data, e);
    if (n > highest) highest = n;
  });
  return highest;
}

// Numbers only elements that have none, so a second pass leaves earlier numbers alone. The counter
// is the caller's and runs on across lists: starting at 100, elements numbered 5, 0, 0 end up as
// 5, 100, 101, and the counter stands at 102.
void ZvCtlMacCocoaSetControlIdsForList(SZvCtlData* data, SZvCtlElem* first, int* next) {
  ZvCtlForEachInTree(first, [&](SZvCtlElem* e) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
    if (info->runtimeControlId > 0 || e->controlId > 0) return;
    // Control numbers are 16-bit; past the range elements stay unnumbered.
    if (*next > 32767) return;
    info->runtimeControlId = (*next)++;
    // Lookups by number go through NumberOf, whose answer for this element has just changed.
    ZvCtlElemNumbersChanged(data);
    // For these images the number is also written into the description, so a later pass with fresh
    // records finds controlId set and keeps it. The cast loses nothing because of the 32767 limit
    // above.
    if (e->type == zvCtlImage && (e->flags & zvCtlFlag_Compact))
      e->controlId = static_cast<short>(info->runtimeControlId);
  });
}

// ---- Single elements ----

static SZvCtlElemInfo* ControlInfo(SZvCtlData* data, SZvCtlElem* elem) {
  if (!data || !elem) return nullptr;
  // An element whose control is not made yet, or is already gone, answers null like a missing one.
  // The callers then skip the platform call without reporting anything.
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
  return info->control ? info : nullptr;
}

void ZvCtlPlatformShowOrHideSingleControl(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool on) {
  if (SZvCtlElemInfo* info = ControlInfo(data, elem)) ZvCtlGetPlatform().ShowOrHide(window, info, on);
}

void ZvCtlPlatformEnableOrDisableSingleControl(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, bool on) {
  if (SZvCtlElemInfo* info = ControlInfo(data, elem)) ZvCtlGetPlatform().EnableOrDisable(window, info, on);
}

namespace {
// A static inside the function is built at first use, so the language can be set or read even
// while other files' globals are being constructed.
std::string& DominantLanguage() {
  static std::string language;
  return language;
}
}  // namespace

// Null clears the language to an empty string. References handed out earlier by
// ZvCtlPlatformDominantLanguage see the new value.
void ZvCtlPlatformSetDominantLanguage(const char* language) { DominantLanguage() = language ? language : ""; }

const std::string& ZvCtlPlatformDominantLanguage() { return DominantLanguage(); }

void ZvCtlPlatformSetControlText(SMacDialogInfo* window, SZvCtlData* data, SZvCtlElem* elem, const char* text) {
  if (SZvCtlElemInfo* info = ControlInfo(data, elem)) ZvCtlGetPlatform().SetText(window, info, text ? text : "");
}

// ---- By control number ----

static SZvCtlElemInfo* InfoByNumber(SMacDialogInfo* window, int number) {
  // Goes from window to run data, to element, to record, and answers null if any step fails. The
  // functions below rely on this: with an unknown number, actions do nothing and queries answer a
  // fixed default.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (!data) return nullptr;
  return ControlInfo(data, ZvCtlPlatformGetElemFromControlId(data, number));
}

void MacCocoaDialogItemCheckIf(SMacDialogInfo* window, int number, bool on) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().CheckOrUncheck(window, i, on);
}
int MacCocoaDialogItemIsChecked(SMacDialogInfo* window, int number) {
  // An unknown number cannot be told from an unchecked control; both answer 0.
  auto* i = InfoByNumber(window, number);
  return i && ZvCtlGetPlatform().IsChecked(window, i) ? 1 : 0;
}
void MacCocoaDialogItemSetHighlight(SMacDialogInfo* window, int number, bool on) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().SetHighlight(window, i, on);
}
void MacCocoaControlShowIf(SMacDialogInfo* window, int number, bool show) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().ShowOrHide(window, i, show);
}
void MacCocoaControlEnableIf(SMacDialogInfo* window, int number, bool enable) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().EnableOrDisable(window, i, enable);
}
int MacCocoaDialogItemIsVisible(SMacDialogInfo* window, int number) {
  auto* i = InfoByNumber(window, number);
  return i && ZvCtlGetPlatform().IsVisible(window, i) ? 1 : 0;
}

std::string MacCocoaDialogGetItemTextString(SMacDialogInfo* window, int number) {
  auto* i = InfoByNumber(window, number);
  return i ? ZvCtlGetPlatform().GetText(window, i) : std::string();
}

char* MacCocoaDialogGetItemText(SMacDialogInfo* window, int number, char* buffer, int length) {
  if (!buffer || length <= 0) return buffer;
  // Terminated before the lookup, so an unknown number still leaves a valid empty string.
  buffer[0] = 0;
  auto* i = InfoByNumber(window, number);
  if (!i) return buffer;
  // A text that does not fit whole leaves the buffer empty: a cut text would
  // be read as another value.
  const std::string text = ZvCtlGetPlatform().GetText(window, i);
  // The length counts the terminator: with length 4, "abc" is copied as 4 bytes, while "abcd" is
  // left out.
  if (text.size() < static_cast<std::size_t>(length)) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int MacCocoaDialogGetTextUTF8MaxBytesNeeded(SMacDialogInfo* window, int number) {
  auto* i = InfoByNumber(window, number);
  // Room for the terminator alone, so the answer is always a usable buffer length for
  // MacCocoaDialogGetItemText.
  if (!i) return 1;
  return static_cast<int>(ZvCtlGetPlatform().GetText(window, i).size()) + 1;
}
void MacCocoaDialogSetItemText(SMacDialogInfo* window, int number, const char* text) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().SetText(window, i, text ? text : "");
}
void MacCocoaDialogSelectEditItem(SMacDialogInfo* window, int number) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().SelectEdit(window, i);
}
void MacCocoaDialogSendTextToEditUtf8(SMacDialogInfo* window, int number, const char* text) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().SendTextToEdit(window, i, text ? text : "");
}
int MacCocoaMenuEtcCountItems(SMacDialogInfo* window, int number) {
  auto* i = InfoByNumber(window, number);
  return i ? ZvCtlGetPlatform().CountItems(window, i) : 0;
}
int MacCocoaMenuEtcGetCurSel(SMacDialogInfo* window, int number) {
  auto* i = InfoByNumber(window, number);
  // Here -1 stands for a missing control, since 0 is an index.
  return i ? ZvCtlGetPlatform().GetCurSel(window, i) : -1;
}
void MacCocoaMenuEtcSetCurSel(SMacDialogInfo* window, int number, int index) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().SetCurSel(window, i, index);
}
void MacCocoaMenuEtcClear(SMacDialogInfo* window, int number) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().ClearItems(window, i);
}
// A pull-down shows its chosen item in its own frame, and most get their
// items only once the dialog is open (page sizes, years, stored choices),
// after the layout sized them from their empty text. An item that needs more
// room than the frame gives widens the element: the dialog is laid out again,
// at once, or when the resizing it defers resumes (as during its opening).
static void WidenPullDownForItem(SMacDialogInfo* window, SZvCtlElemInfo* info, const char* text) {
  SZvCtlElem* e = info->elem;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Only pull-downs grow, and one with a forced width keeps it whatever its items need.
  if (!data || !e || e->type != zvCtlPullDown || e->forcedWidth > 0) return;
  int width = 0, height = 0;
  SZvCtlElemSizeInfo sizes{};
  ZvCtlGetElemSizeWithEscapeHandling(data, e, text, &width, &height, 0, &sizes);
  // itemsWidth holds the widest item measured so far. With itemsWidth 80 and a frame of 120, an
  // item of 60 stops here, one of 100 is recorded but still fits the frame, and one of 150 is
  // recorded and asks for a new layout.
  if (width <= info->itemsWidth) return;
  info->itemsWidth = width;
  if (width <= info->width) return;
  // While resizing is deferred only a mark is set, so many added items lead to one pending
  // request. In a dialog neither deferred nor open, the width is just recorded.
  if (data->deferralCount > 0) data->relayoutPending = 1;
  else if (data->open) ZvCtlResizeDialog(window, zvCtlResizeFitContent, 0, true);
}

// A missing text adds no item (not an empty one) and answers 0.
int MacCocoaMenuEtcAddItemUTF8(SMacDialogInfo* window, int number, const char* text) {
  auto* i = InfoByNumber(window, number);
  if (!i || !text) return 0;
  // The item is added before the width check, so a new layout started by that check already finds
  // it in the control.
  const int index = ZvCtlGetPlatform().AddItem(window, i, text, 0);
  WidenPullDownForItem(window, i, text);
  return index;
}
int MacCocoaMenuEtcAddItemUTF8WithLevel(SMacDialogInfo* window, int number, const char* text, int level) {
  auto* i = InfoByNumber(window, number);
  return i && text ? ZvCtlGetPlatform().AddItem(window, i, text, level) : 0;
}
void MacCocoaMenuEtcMultiInit(SMacDialogInfo* window, int number, bool notATree) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().MultiInit(window, i, notATree);
}
int MacCocoaMenuEtcMultiGetSelCount(SMacDialogInfo* window, int number, bool includingHidden) {
  auto* i = InfoByNumber(window, number);
  return i ? ZvCtlGetPlatform().MultiGetSelCount(window, i, includingHidden) : 0;
}
void MacCocoaMenuEtcMultiGetSelectedIndexList(SMacDialogInfo* window, int number, int* list, int max,
                                              bool includingHidden) {
  // Nothing is written to the list for an unknown number either, so take the number of valid
  // entries from MacCocoaMenuEtcMultiGetSelCount, called with the same includingHidden.
  if (!list || max <= 0) return;
  if (auto* i = InfoByNumber(window, number))
    ZvCtlGetPlatform().MultiGetSelectedIndexList(window, i, list, max, includingHidden);
}
void MacCocoaMenuEtcUpdateStart(SMacDialogInfo* window, int number) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().StartUpdateItems(window, i);
}
int MacCocoaMenuEtcUpdateComplete(SMacDialogInfo* window, int number) {
  if (auto* i = InfoByNumber(window, number)) ZvCtlGetPlatform().EndUpdateItems(window, i);
  return 0;
}

// Data is kept per control under the item's index as decimal text, apart from the items
// themselves. It therefore belongs to the position: an item that moves to another index does not
// take its data along.
void MacCocoaMenuEtcAttachData(SMacDialogInfo* window, int number, int index, void* pointer) {
  SZvCab* store = ZvCtlFindPerElemCabById(window, "AttachedData", number);
  if (!store) return;
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  // No destroy function is given, so the pointed-to object stays the caller's to keep alive and
  // free.
  ZvCabPutPointerNamedType(store, key, "TMenuAttachedData", pointer, nullptr);
}

void* MacCocoaMenuEtcGetAttachedData(SMacDialogInfo* window, int number, int index) {
  SZvCab* store = ZvCtlFindPerElemCabById(window, "AttachedData", number);
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  // The answer for "nothing attached" is -1, not null, so that an attached null can be told apart.
  // Callers must compare with -1 before using the pointer.
  if (!store || ZvCabGetType(store, key) != zvCabTypeNamedPointer) return reinterpret_cast<void*>(-1);
  return ZvCabGetPointerNamedType(store, key, "TMenuAttachedData");
}

static void DestroyAttachedCab(void* p) { ZvCabDestroy(static_cast<SZvCab*>(p)); }

void MacCocoaMenuEtcAttachCab(SMacDialogInfo* window, int number, int index, SZvCab* cab, bool owned) {
  SZvCab* store = ZvCtlFindPerElemCabById(window, "AttachedData", number);
  if (!store) {
    // With owned set, the cab is taken over even when it cannot be stored, so the caller must not
    // destroy it in either case.
    if (owned) ZvCabDestroy(cab);
    return;
  }
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  // Uses the same keys and type name as MacCocoaMenuEtcAttachData, so an index has one slot for
  // either a plain pointer or a cab.
  ZvCabPutPointerNamedType(store, key, "TMenuAttachedData", cab, owned ? DestroyAttachedCab : nullptr);
}

SZvCab* MacCocoaMenuEtcGetAttachedCab(SMacDialogInfo* window, int number, int index) {
  SZvCab* store = ZvCtlFindPerElemCabById(window, "AttachedData", number);
  if (!store) return nullptr;
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  // The cast is unchecked, because plain pointers carry the same type name: ask only for indexes
  // filled by MacCocoaMenuEtcAttachCab. The cab stays with its owner and must not be destroyed by
  // the caller.
  return static_cast<SZvCab*>(ZvCabGetPointerNamedType(store, key, "TMenuAttachedData"));
}

void MacCocoaMenuEtcClearAttached(SMacDialogInfo* window, int number) {
  // Drops the entries of all indexes at once; do not go on using an owned cab fetched from here
  // earlier.
  if (SZvCab* store = ZvCtlFindPerElemCabById(window, "AttachedData", number)) ZvCabMakeEmpty(store);
}
