// The panel editor's edits of a record: placing new or moved elements at a
// drop point or behind an element, deleting the selected ones, and telling
// whether a record differs from its saved panel. None of this needs the
// editor's window; the dialog (CustomPanelEditor.cpp) calls it with the
// right tree's selection and drop point. See CustomPanelEditor.h.
#include "shell/CustomPanelEditor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/ZvCtlDrag.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"

namespace {

bool IsMember(const SFlexibuttonElem* e) { return e && !e->isGroup && e->inGroup; }

// The members that follow a group header, in order.
std::vector<SFlexibuttonElem*> MembersOf(SFlexibuttonElem* header) {
  std::vector<SFlexibuttonElem*> members;
  for (SFlexibuttonElem* e = header->next; IsMember(e); e = e->next) members.push_back(e);
  return members;
}

// Text with CR LF and lone CR made LF, so that line ends do not count as a change.
std::string UnifiedLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

SFlexibuttonElem* FlexibuttonElemAtIndex(const SFlexibuttonInfo* record, int index) {
  if (!record || index < 0) return nullptr;
  SFlexibuttonElem* e = record->first;
  for (int i = 0; e && i < index; ++i) e = e->next;
  return e;
}

int FlexibuttonElemIndex(const SFlexibuttonElem* elem) {
  if (!elem || !elem->panel) return -1;
  int index = 0;
  for (const SFlexibuttonElem* e = elem->panel->first; e; e = e->next, ++index)
    if (e == elem) return index;
  return -1;
}

bool DropProcessForFirstOrOnlyElem(SMacDialogInfo*, SFlexibuttonInfo* record, SFlexibuttonElem* element, const void*,
                                   const SFlexibuttonDropInfo* dropInfo) {
  if (!record || !element || !dropInfo) return false;
  const SFlexibuttonElem* prevBefore = element->prev;
  const SFlexibuttonElem* nextBefore = element->next;
  const SFlexibuttonInfo* panelBefore = element->panel;
  if (dropInfo->listDrop) {
    int index = -1;
    bool before = true;
    ZvCtlDragListGetDropInsertPoint(&index, &before);
    SFlexibuttonElem* target = FlexibuttonElemAtIndex(record, index);
    if (target == element) return false;
    if (!target) AddFlexibuttonElem_AfterAsChild(record, element, nullptr);
    else if (before) AddFlexibuttonElem_BeforeAsChild(record, element, target);
    else AddFlexibuttonElem_AfterAsChild(record, element, target);
  } else {
    if (dropInfo->element == element) return false;
    AddFlexibuttonElem_AfterAsChild(record, element, dropInfo->element);
  }
  return element->prev != prevBefore || element->next != nextBefore || element->panel != panelBefore;
}

bool FlexibuttonManageDropGivenFlexElem(SMacDialogInfo* window, SFlexibuttonInfo* record, SFlexibuttonElem* element,
                                        const void* dragInfo, const SFlexibuttonDropInfo* dropInfo, bool duplicate,
                                        bool several) {
  if (!record || !element) return false;
  // What comes along is collected before the first element moves.
  std::vector<SFlexibuttonElem*> following;
  if (several) {
    for (SFlexibuttonElem* e = element->next; e; e = e->next) following.push_back(e);
  } else if (element->isGroup) {
    following = MembersOf(element);
  }
  SFlexibuttonElem* first = duplicate ? DuplicateFlexibuttonElem(element) : element;
  if (!DropProcessForFirstOrOnlyElem(window, record, first, dragInfo, dropInfo)) {
    if (first != element) DestroyFlexibuttonElem(first);
    return false;
  }
  // The others go behind the members that follow the first element where it landed (inside a group,
  // the group's later members stay members), one after another in chain order.
  SFlexibuttonElem* tail = first;
  while (IsMember(tail->next) && std::find(following.begin(), following.end(), tail->next) == following.end())
    tail = tail->next;
  for (SFlexibuttonElem* f : following) {
    SFlexibuttonElem* e = duplicate ? DuplicateFlexibuttonElem(f) : f;
    const ASInt32 ownFlag = e->inGroup;
    AddFlexibuttonElem(record, e, tail);
    // Headers carry the member flag (neither shown nor written); buttons keep
    // their own, so that a top-level button after a group stays top-level.
    e->inGroup = e->isGroup ? 1 : (several ? ownFlag : 1);
    tail = e;
  }
  FlexibuttonInfo_IntegrityCheck(record);
  return true;
}

bool FlexibuttonPlaceQuadLines(SMacDialogInfo* window, SFlexibuttonInfo* record, const char* lines,
                               const SFlexibuttonDropInfo* dropInfo, SFlexibuttonElem** firstOut) {
  if (firstOut) *firstOut = nullptr;
  if (!record || !lines || !*lines) return false;
  FlexibuttonInfoPtr scratch(NewFlexibuttonInfo());
  bool several = false;
  FlexibuttonGenerateElemsFromFlexiQuadLines(scratch.get(), lines, nullptr, &several);
  SFlexibuttonElem* first = scratch->first;
  if (!first) return false;
  // Lines that made several elements all come along.
  several = several || first->next != nullptr;
  if (!FlexibuttonManageDropGivenFlexElem(window, record, first, nullptr, dropInfo, false, several)) return false;
  if (firstOut) *firstOut = first;
  return true;
}

bool FlexibuttonDropQuadLines(SMacDialogInfo* window, SFlexibuttonInfo* record, const SFlexibuttonDropInfo* dropInfo,
                              SFlexibuttonElem** firstOut) {
  if (firstOut) *firstOut = nullptr;
  // No tree of this system hands over elements; the request stays for
  // sources that may.
  ZvCtlDragRequestDeliverable("Flexibutton_Elem", 1);
  const auto* line = static_cast<const std::string*>(ZvCtlDragRequestDeliverable("Flexibutton_Lines", 1));
  if (!line) return false;
  const std::string copy = *line;
  return FlexibuttonPlaceQuadLines(window, record, copy.c_str(), dropInfo, firstOut);
}

bool FlexibuttonMoveElemsAtIndexes(SFlexibuttonInfo* record, const int* indexes, int count,
                                   const SFlexibuttonDropInfo* dropInfo) {
  if (!record || !indexes || count <= 0) return false;
  std::vector<SFlexibuttonElem*> moved;
  for (int i = 0; i < count; ++i)
    if (SFlexibuttonElem* e = FlexibuttonElemAtIndex(record, indexes[i])) moved.push_back(e);
  if (moved.empty()) return false;
  if (moved.size() == 1)
    return FlexibuttonManageDropGivenFlexElem(nullptr, record, moved[0], nullptr, dropInfo, false, false);
  // Elements dropped onto one of themselves go nowhere.
  int index = -1;
  bool before = true;
  if (dropInfo->listDrop) {
    ZvCtlDragListGetDropInsertPoint(&index, &before);
    SFlexibuttonElem* target = FlexibuttonElemAtIndex(record, index);
    if (target && std::find(moved.begin() + 1, moved.end(), target) != moved.end()) return false;
  }
  if (!DropProcessForFirstOrOnlyElem(nullptr, record, moved[0], nullptr, dropInfo)) return false;
  SFlexibuttonElem* tail = moved[0];
  for (std::size_t i = 1; i < moved.size(); ++i) {
    const ASInt32 flag = moved[i]->inGroup;
    AddFlexibuttonElem(record, moved[i], tail);
    moved[i]->inGroup = flag;
    tail = moved[i];
  }
  // Moved into a group: the moved top-level buttons join it, from the last
  // one back to a header or a member.
  if (IsMember(tail->next)) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      if ((*it)->isGroup || (*it)->inGroup) break;
      (*it)->inGroup = 1;
    }
  }
  FlexibuttonInfo_IntegrityCheck(record);
  return true;
}

int FlexibuttonDeleteElemsAtIndexes(SFlexibuttonInfo* record, const int* indexes, int count) {
  if (!record || !indexes || count <= 0) return -1;
  std::vector<int> sorted(indexes, indexes + count);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const int last = sorted.back();
  // The element that follows the last selected one once the deletion is done: the one after it, or
  // after the members that a group header takes along. Only elements in front of it may go with the
  // last selected one (a group left empty), so it stays.
  SFlexibuttonElem* follower = FlexibuttonElemAtIndex(record, last + 1);
  bool deleted = false;
  if (sorted.size() == 1) {
    SFlexibuttonElem* e = FlexibuttonElemAtIndex(record, last);
    if (e && e->isGroup)
      while (IsMember(follower)) follower = follower->next;
    deleted = e && DropRequestOnBin(e, false, true);
  } else {
    // Collected first: the indexes count the elements as they were.
    std::vector<SFlexibuttonElem*> doomed;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
      if (SFlexibuttonElem* e = FlexibuttonElemAtIndex(record, *it)) doomed.push_back(e);
    for (SFlexibuttonElem* e : doomed) DestroyFlexibuttonElem(e);
    deleted = !doomed.empty();
  }
  FlexibuttonInfo_IntegrityCheck(record);
  if (!deleted) return -1;
  if (follower) return FlexibuttonElemIndex(follower);
  // The last element went: the one now last is selected.
  int elementsAfter = 0;
  for (SFlexibuttonElem* e = record->first; e; e = e->next) ++elementsAfter;
  return elementsAfter - 1;
}

bool FlexibuttonRecordUnchangedFromSaved(const SFlexibuttonInfo* record, const char* name) {
  if (!record) return true;
  std::unique_ptr<std::string> saved = name ? GetSavedPanelLines(name) : nullptr;
  const std::string lines = FlexElemGenerateQuadLinesFromInfo(record, true);
  if (!saved) {
    // A panel not saved is changed once it has an element of its own.
    for (const SFlexibuttonElem* e = record->first; e; e = e->next)
      if (!e->isAutomatic) return false;
    return true;
  }
  if (UnifiedLineEnds(*saved) == lines) return true;
  // Saved lines written by hand (missing empty fields, other line ends) read
  // the same once written again.
  FlexibuttonInfoPtr scratch(NewFlexibuttonInfo());
  FlexibuttonGenerateElemsFromFlexiQuadLines(scratch.get(), saved->c_str(), nullptr, nullptr);
  return FlexElemGenerateQuadLinesFromInfo(scratch.get(), true) == lines;
}
