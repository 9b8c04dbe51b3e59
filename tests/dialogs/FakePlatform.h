// A recording fake of the dialog platform layer with a deterministic
// measurer: every character is 7 points wide, every line 16 points high, so
// layout results are exact. Controls are plain records in the element's
// run-time record; the fake logs the window operations it is asked for.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlHost.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"

// Stands in for the two services the dialog code calls, the platform layer and the host: each fake
// installs itself when constructed and puts the previous one back when destroyed. Creating the
// window hangs a FakeControl on each element's run-time record, and the accessors and the user
// helpers reach it through that same pointer. A test can therefore alter a control directly and
// the dialog code reads the change back. The accessors need that creation step first, and they
// must not be used on an element once its control has been freed.
struct FakeControl {
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  bool focused = false;
  std::string text;
  std::string tooltip;
  // AddItem grows items and levels together, but itemValues grows only when SetItemValue is
  // called, so it can be shorter than the other two.
  std::vector<std::string> items;
  std::vector<std::string> itemValues;
  std::vector<int> levels;
  // -1 stands for no selection; ClearItems goes back to it.
  int selection = -1;
  int refusals = 0;
  std::string refusedReason;
  int x = 0, y = 0, width = 0, height = 0;
  // Stays false for a control that has only its creation position, so a test can tell whether
  // SetFrame ever touched it.
  bool framed = false;
};

class FakePlatform : public ZvCtlPlatform {
 public:
  static constexpr int kGlyph = 7;
  static constexpr int kLine = 16;

  std::vector<std::string> log;
  int screenWidth = 1200, screenHeight = 844;
  int afterSizings = 0;
  int interiorResizes = 0;
  // Plays the user during RunModalLoop, which returns as soon as the script does. When left empty,
  // the modal loop ends at once.
  std::function<void(SMacDialogInfo*)> modalScript;
  // A window without an entry here or in interiors makes the matching getter return false. Tests
  // may write entries directly to imitate a user moving or resizing the window.
  std::map<SMacDialogInfo*, std::pair<int, int>> positions;
  std::map<SMacDialogInfo*, std::pair<int, int>> interiors;

  // The setter hands back the platform it replaces. Nested fakes must be destroyed in reverse
  // order of construction, or the wrong one ends up installed.
  FakePlatform() { previous_ = ZvCtlSetPlatform(this); }
  ~FakePlatform() override { ZvCtlSetPlatform(previous_); }

  // Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits
  // are 10. An accented letter stored as C3 A9 counts once and gives 7 points. Null text gives 0.
  static int TextWidth(const char* text) {
    int n = 0;
    for (const char* p = text; p && *p; ++p)
      if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++n;
    return n * kGlyph;
  }

  // Wraps by width alone, ignoring word breaks, and a limit of 0 or less means no wrapping. Ten
  // characters are 70 wide; with a limit of 30 the rounded-up division (70 + 29) / 30 gives 3
  // lines, so the result is 30 by 48. Empty text is still one line high.
  static void Measure(const char* text, int limit, int* w, int* h) {
    int tw = TextWidth(text);
    if (limit > 0 && tw > limit) {
      int lines = (tw + limit - 1) / limit;
      *w = limit;
      *h = lines * kLine;
    } else {
      *w = tw;
      *h = kLine;
    }
  }

  void GetElemSize(SZvCtlData*, SZvCtlElem* e, const char* text, int* w, int* h, int limit,
                   SZvCtlElemSizeInfo* info) override {
    // These defaults come before the switch so that a case can override them. The insets are
    // written only by the cases that need them and otherwise keep the caller's values.
    info->v[zvCtlSizeSpaceAfter] = 8;
    info->v[zvCtlSizeLeftGap] = 8;
    info->v[zvCtlSizeRightGap] = 8;
    switch (e->type) {
      case zvCtlPushButton:
        // The 20 points of padding come off the limit before measuring and go back on afterwards,
        // so a wrapped button stays within the limit. A limit of 20 or less becomes 0, which turns
        // wrapping off. "OK" gives 14 + 20 = 34 wide.
        Measure(text, limit > 20 ? limit - 20 : 0, w, h);
        *w += 20;
        *h = 20;
        break;
      case zvCtlCheckBox:
      case zvCtlRadioButton:
        Measure(text, limit > 18 ? limit - 18 : 0, w, h);
        *w += 18;
        // With children, the box reserves its own line plus 4 points above them, 20 in all, and
        // indents them by 18. Without children both insets are zero.
        info->v[zvCtlSizeTopInset] = e->firstChild ? kLine + 4 : 0;
        info->v[zvCtlSizeLeftInset] = e->firstChild ? 18 : 0;
        break;
      case zvCtlEditText:
        // Wrapping affects only the width here, because the height is then fixed at 22.
        Measure(text, limit, w, h);
        *w += 8;
        *h = 22;
        break;
      case zvCtlPullDown:
        // The zero limit ignores the caller's limit, so the width follows the full text.
        Measure(text, 0, w, h);
        *w += 30;
        *h = 22;
        break;
      case zvCtlList:
      case zvCtlTree:
        Measure(text, 0, w, h);
        *w += 20;
        *h = 100;
        break;
      case zvCtlGroupBox:
        *w = 0;
        *h = 0;
        // The box has no size of its own; it only asks for one title line above its contents and 8
        // points on either side.
        info->v[zvCtlSizeTopInset] = kLine;
        info->v[zvCtlSizeLeftInset] = 8;
        info->v[zvCtlSizeRightInset] = 8;
        break;
      case zvCtlLayoutGroup:
      case zvCtlAlternativePage:
        *w = 0;
        *h = 0;
        // Overrides the default of 8, so a pure container adds no gap of its own after it.
        info->v[zvCtlSizeSpaceAfter] = 0;
        break;
      case zvCtlSpacer:
        *w = 0;
        *h = 0;
        break;
      default: Measure(text, limit, w, h); break;
    }
  }

  void MeasureText(SMacDialogInfo*, SZvCtlElem*, const char* text, int limit, int* w, int* h) override {
    Measure(text, limit, w, h);
  }

  void GetElemLiveSize(SMacDialogInfo* window, SZvCtlElem* elem, int* w, int* h) override {
    // Reads the layout's run-time record, not the FakeControl. If the window has no run data, the
    // outputs are left untouched.
    SZvCtlData* data = ZvCtlDataForDialog(window);
    if (!data) return;
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, elem);
    *w = info->width;
    *h = info->height;
  }

  void GetMaxDialogSize(int* w, int* h) override {
    *w = screenWidth;
    *h = screenHeight;
  }

  // The button order of the present platform: OK last, Cancel just before it.
  void ShuffleButtonArray(SZvCtlData*, SZvCtlElem** b, int n) override {
    // Only the first button with the flag counts as OK, and -1 means there is none. Closing the
    // gap one step at a time keeps the order of the others: OK, Cancel, Help becomes Cancel, Help,
    // OK.
    int ok = -1;
    for (int i = 0; i < n; ++i)
      if (b[i]->flags & zvCtlFlag_VerifyStoreClose) {
        ok = i;
        break;
      }
    if (ok >= 0) {
      SZvCtlElem* e = b[ok];
      for (int i = ok; i < n - 1; ++i) b[i] = b[i + 1];
      b[n - 1] = e;
    }
    // Leaves the slot OK now holds out of the second pass, so Cancel stops just before it: Cancel,
    // Help, OK becomes Help, Cancel, OK. Without an OK button, Cancel goes to the very end.
    int limit = ok >= 0 ? n - 1 : n;
    for (int i = 0; i < limit; ++i)
      if (b[i]->flags & zvCtlFlag_CloseWithId) {
        SZvCtlElem* e = b[i];
        for (int j = i; j < limit - 1; ++j) b[j] = b[j + 1];
        b[limit - 1] = e;
        break;
      }
  }

  void AfterSizeCalculations(SZvCtlData*) override { ++afterSizings; }

  void CreateWindowAndElements(SZvCtlData* data, bool modal) override {
    log.push_back(modal ? "create modal" : "create modeless");
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
      SZvCtlElemInfo* info = ZvCtlElemFindInfo(data, e);
      // An element that already has a control keeps it with its state, so a repeated call only
      // fills in the missing ones.
      if (!info->control) {
        auto* c = new FakeControl;
        c->text = e->text ? e->text : "";
        c->x = info->x;
        c->y = info->y;
        c->width = info->width;
        c->height = info->height;
        info->control = c;
      }
    }
    // Serves as a non-null mark that the window exists; DestroyWindow clears it.
    data->platformWindow = this;
  }

  void ShowWindow(SMacDialogInfo*) override { log.push_back("show"); }
  void RunModalLoop(SMacDialogInfo* window) override {
    log.push_back("modal loop");
    if (modalScript) modalScript(window);
  }
  void StopModalLoop(SMacDialogInfo*, int code) override { log.push_back("stop " + std::to_string(code)); }

  // Teardown writes into the run data, as a real platform does, so that a
  // close that freed the run data first shows up under the sanitizer.
  void DestroyWindow(SMacDialogInfo* window, SZvCtlData* data) override {
    log.push_back("destroy window");
    if (data) {
      for (SZvCtlElemInfo* info = data->elemInfos; info; info = info->next) {
        delete static_cast<FakeControl*>(info->control);
        // Clearing the pointer makes a later ElemTerm on the same record harmless, since deleting
        // null does nothing.
        info->control = nullptr;
      }
      data->platformWindow = nullptr;
    }
    // Runs even without run data, so a later window at the same address does not inherit an old
    // position or size.
    positions.erase(window);
    interiors.erase(window);
  }

  // Frees a single element's control while the window lives on. With the pointer null,
  // CreateWindowAndElements would give the element a fresh one.
  void ElemTerm(SZvCtlData*, SZvCtlElemInfo* info) override {
    delete static_cast<FakeControl*>(info->control);
    info->control = nullptr;
  }

  void WindowToFront(SMacDialogInfo*) override { log.push_back("to front"); }

  bool GetDialogPos(SMacDialogInfo* w, int* x, int* y) override {
    auto it = positions.find(w);
    if (it == positions.end()) return false;
    *x = it->second.first;
    *y = it->second.second;
    return true;
  }
  void SetDialogPos(SMacDialogInfo* w, int x, int y) override { positions[w] = {x, y}; }
  bool GetDialogInteriorSize(SMacDialogInfo* w, int* width, int* height) override {
    auto it = interiors.find(w);
    if (it == interiors.end()) return false;
    *width = it->second.first;
    *height = it->second.second;
    return true;
  }
  void SetDialogInteriorSize(SMacDialogInfo* w, int width, int height) override {
    // Counts requests, including those that leave the size as it was.
    ++interiorResizes;
    interiors[w] = {width, height};
  }
  void CentreOnScreen(SMacDialogInfo* w) override { positions[w] = {100, 100}; }

  // The cast is unchecked and the accessors dereference the result at once, so the element must
  // have a live control.
  static FakeControl* C(SZvCtlElemInfo* info) { return static_cast<FakeControl*>(info->control); }
  void CheckOrUncheck(SMacDialogInfo*, SZvCtlElemInfo* i, bool on) override { C(i)->checked = on; }
  bool IsChecked(SMacDialogInfo*, SZvCtlElemInfo* i) override { return C(i)->checked; }
  void ShowOrHide(SMacDialogInfo*, SZvCtlElemInfo* i, bool show) override { C(i)->visible = show; }
  void EnableOrDisable(SMacDialogInfo*, SZvCtlElemInfo* i, bool enable) override { C(i)->enabled = enable; }
  bool IsVisible(SMacDialogInfo*, SZvCtlElemInfo* i) override { return C(i)->visible; }
  std::string GetText(SMacDialogInfo*, SZvCtlElemInfo* i) override { return C(i)->text; }
  void SetText(SMacDialogInfo*, SZvCtlElemInfo* i, const char* text) override { C(i)->text = text; }
  void SelectEdit(SMacDialogInfo*, SZvCtlElemInfo* i) override {
    // Nothing in the fake resets this, so it tells that a control was given the focus at some
    // time, not that it has it now.
    C(i)->focused = true;
    log.push_back("focus");
  }
  int CountItems(SMacDialogInfo*, SZvCtlElemInfo* i) override { return static_cast<int>(C(i)->items.size()); }
  int GetCurSel(SMacDialogInfo*, SZvCtlElemInfo* i) override { return C(i)->selection; }
  void SetCurSel(SMacDialogInfo*, SZvCtlElemInfo* i, int index) override { C(i)->selection = index; }
  void ClearItems(SMacDialogInfo*, SZvCtlElemInfo* i) override {
    C(i)->items.clear();
    C(i)->itemValues.clear();
    C(i)->levels.clear();
    C(i)->selection = -1;
  }
  int AddItem(SMacDialogInfo*, SZvCtlElemInfo* i, const char* text, int level) override {
    C(i)->items.push_back(text);
    C(i)->levels.push_back(level);
    // The zero-based index of the new item: the first call after ClearItems returns 0.
    return static_cast<int>(C(i)->items.size()) - 1;
  }
  void SetFrame(SMacDialogInfo*, SZvCtlElemInfo* i, int x, int y, int w, int h) override {
    FakeControl* c = C(i);
    c->x = x;
    c->y = y;
    c->width = w;
    c->height = h;
    c->framed = true;
    log.push_back("move");
  }
  bool GetFrame(SMacDialogInfo*, SZvCtlElemInfo* i, int* x, int* y, int* w, int* h) override {
    FakeControl* c = C(i);
    *x = c->x;
    *y = c->y;
    *w = c->width;
    *h = c->height;
    return true;
  }
  void SetTooltip(SMacDialogInfo*, SZvCtlElemInfo* i, const char* text, bool) override { C(i)->tooltip = text; }
  void ElemRefused(SMacDialogInfo*, SZvCtlElemInfo* i, const char* reason) override {
    ++C(i)->refusals;
    C(i)->refusedReason = reason ? reason : "";
  }
  void SetItemValue(SMacDialogInfo*, SZvCtlElemInfo* i, int index, const char* value) override {
    std::vector<std::string>& values = C(i)->itemValues;
    // Values may arrive in any order, with an index of zero or more. Setting index 2 on an empty
    // vector makes three entries, the first two empty.
    if (values.size() <= static_cast<std::size_t>(index)) values.resize(index + 1);
    values[index] = value;
  }
  bool GetDragPosition(SMacDialogInfo*, int* x, int* y) override {
    *x = 5;
    *y = 6;
    return true;
  }

 private:
  ZvCtlPlatform* previous_;
};

// A host that records beeps, alerts and the front-document registrations.
class FakeHost : public ZvCtlHost {
 public:
  int beeps = 0;
  std::vector<std::string> alerts;  // notes
  std::vector<std::string> errors;
  std::map<void*, std::pair<DocProc, void*>> frontDoc;
  // Starts at 1 so that the first handle is not null. Handles are plain numbers dressed as
  // pointers and must not be dereferenced.
  int nextHandle = 1;

  FakeHost() { previous_ = ZvCtlSetHost(this); }
  ~FakeHost() override { ZvCtlSetHost(previous_); }
  void Beep() override { ++beeps; }
  void NoteAlert(const char* text) override { alerts.push_back(text); }
  void ErrorAlert(const char* text) override { errors.push_back(text); }
  void* RegisterFrontDocChanged(DocProc proc, void* clientData) override {
    void* handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(nextHandle++));
    frontDoc[handle] = {proc, clientData};
    return handle;
  }
  void UnregisterFrontDocChanged(void* handle) override { frontDoc.erase(handle); }
  void FrontDocChanged(AVDoc doc) {
    // Iterates over a copy so that a callback may register or unregister without invalidating the
    // loop. An entry removed during the pass is still called in that pass.
    auto copy = frontDoc;
    for (auto& [h, entry] : copy) entry.first(doc, entry.second);
  }

 private:
  ZvCtlHost* previous_;
};

// Helpers that act as the user on a shown dialog.
inline FakeControl* ControlOf(SMacDialogInfo* window, int id) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* e = data ? ZvCtlElemFromId(data, id) : nullptr;
  return e ? static_cast<FakeControl*>(ZvCtlElemFindInfo(data, e)->control) : nullptr;
}

inline FakeControl* ControlOf(SZvCtlData* data, SZvCtlElem* e) {
  return static_cast<FakeControl*>(ZvCtlElemFindInfo(data, e)->control);
}

// Clicks an element as the control would: toggles a check box, selects a
// radio button, then sends the control hit. Answers 0 when the window closed.
inline int Click(SMacDialogInfo* window, int id, int subCode = 0) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* e = ZvCtlElemFromId(data, id);
  FakeControl* c = ControlOf(data, e);
  if (e->type == zvCtlCheckBox) c->checked = !c->checked;
  if (e->type == zvCtlRadioButton) c->checked = true;
  return ZvCtlCocoaSendWMCommand(data, e, subCode);
}

// Replaces the whole text rather than appending to it, then sends the command with subcode 1.
inline int Type(SMacDialogInfo* window, int id, const char* text) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* e = ZvCtlElemFromId(data, id);
  ControlOf(data, e)->text = text;
  return ZvCtlCocoaSendWMCommand(data, e, 1);
}

// Records the triggers an element's callback hears.
struct FakeTriggerLog {
  std::vector<std::string> entries;
  // Static, so it fits a plain callback pointer; the log travels as the user pointer and must
  // outlive the dialog. Trigger 7 on element 1 is stored as "1:7".
  static int Record(SMacDialogInfo*, int id, int trigger, void* user) {
    static_cast<FakeTriggerLog*>(user)->entries.push_back(std::to_string(id) + ":" + std::to_string(trigger));
    return 0;
  }
};
