// Command-list walking and checks: see CmdListWalk.h.
#include "commands/CmdListWalk.h"

#include <cstring>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/glue/HostGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/xml/ZvCabXML.h"
#include "core/text/Utf8Cut.h"

namespace {

// Walks the tree of lists, records and sub-commands held in cabinets and checks or queries it
// before a replay. The walk hands each element with its category to a callback, and a false answer
// stops it. VerifyCommandListUsable joins the checks in order: required features and registered
// commands, then something to play, then whether the commands can work on the open document. The
// last of these walks sub-lists by its own recursion, because it must keep state for each list.
// The queries further down look only at a list's direct entries.
constexpr std::size_t kMaxFeatureName = 198;

// False, with the key named, when a list read from a document or file holds
// a key that spoils it: one that looks like an entry number but is none
// (a walk would pass it by) or a second key of one number.
bool ListKeysSound(SZvCab* list, const char* where) {
  const std::string damaged = ZvCabArrayDamagedKey(list, where);
  if (damaged.empty()) return true;
  ErrMessageUTF8(FormatSystemMessage("cmdlist.err.damagedkey", {damaged}).c_str());
  return false;
}

bool IsList(ECmdItemCategory c) { return c == kCmdCatHistoryList || c == kCmdCatCommandList; }
bool IsItem(ECmdItemCategory c) { return c == kCmdCatHistoryItem || c == kCmdCatOneCommand; }

// Visits the record and what it holds in order, each list's items before the
// list's next sibling. The records still to visit wait on a stack (the next
// one last), so lists nested any number of levels deep take one loop.
bool EnumRecords(SZvCab* record, ASInt32 index, ASInt32 flags, CmdListEnumProc proc, void* user) {
  struct Visit {
    SZvCab* record;
    ASInt32 index;
    int depth;  // the sub-command levels above it
  };
  // The start element is treated like any other, so a single record can be walked without a list
  // around it.
  std::vector<Visit> waiting{{record, index, 0}};
  auto wait = [&](const std::vector<SZvCabArrayCab>& items, int depth) {
    // Pushed in reverse, since the last one is taken first: entries 1, 2, 3 go on as 3, 2, 1 and
    // come off as 1, 2, 3. What entry 1 holds is then pushed above 2 and visited before it.
    for (auto item = items.rbegin(); item != items.rend(); ++item) waiting.push_back({item->cab, item->index, depth});
  };
  while (!waiting.empty()) {
    // Copied before the pop, because the pushes further down may move the vector's storage.
    const Visit visit = waiting.back();
    waiting.pop_back();
    // Only sub-commands add a level; a list directly inside a list keeps the depth of the one
    // around it.
    if (visit.depth > kCommandListMaxNesting) {
      ErrMessageUTF8(GetSystemMessage("cmdlist.err.toodeep"));
      return false;
    }
    const ECmdItemCategory category = CmdItemCategoryOf(visit.record);
    if (IsList(category)) {
      // The callback sees a list before its entries, with -1 as its index, and can refuse it
      // before its keys are looked at.
      if ((flags & kEnumLists) && !proc(category, visit.record, -1, user)) return false;
      if (!ListKeysSound(visit.record, nullptr)) return false;
      wait(ZvCabArrayCabs(visit.record), visit.depth);
      continue;
    }
    if (IsItem(category)) {
      if ((flags & kEnumItems) && !proc(category, visit.record, visit.index, user)) return false;
      if (flags & kEnumSubcommands) {
        // Read after the callback has run, so sub-commands it changed are visited in their new
        // form.
        SZvCab* subs = ZvCabGetCab(visit.record, "Params:Subcommands");
        if (!ListKeysSound(subs, "Subcommands")) return false;
        wait(ZvCabArrayCabs(subs), visit.depth + 1);
      }
      continue;
    }
    // An element of another kind ends the walk whatever the callback answers. It is passed on even
    // when only items were asked for, so a callback has to test the category itself, as
    // ReplayRecordProc does.
    if (flags & (kEnumItems | kEnumLists | kEnumOthers)) proc(category, visit.record, visit.index, user);
    if (flags & kEnumRaiseOthers) CmdListError(GetSystemMessage("cmd.list.3.a.11"));
    return false;
  }
  return true;
}

// Only the blank separates in feature lists; a tab or line break would become part of a name.
bool IsSpace(char c) { return c == ' '; }

// ---- Requirements
bool RequirementsProc(ECmdItemCategory category, SZvCab* record, ASInt32, void* user) {
  // Each refusal has shown its message by the time false comes back, so callers add none for it.
  auto* collection = static_cast<SZvCab*>(user);
  // The test relies on the list and record categories lying together in the enum, from
  // kCmdCatHistoryItem to kCmdCatOneCommand.
  if (category < kCmdCatHistoryItem || category > kCmdCatOneCommand) {
    ErrMessageUTF8(GetSystemMessage("cmd.list.3.a.1"));
    return false;
  }
  if (const char* required = ZvCabGetString(record, "Requires"); required && !FeaturesListChecker(collection, required))
    return false;
  // A list needs no command of its own; its records come to this callback one by one.
  if (IsList(category)) return true;
  const ASAtom command = ZvCabGetAtom(record, "Command", ASAtomNull);
  if (command == ASAtomNull) {
    ErrMessageUTF8(GetSystemMessage("cmd.list.3.a.2"));
    return false;
  }
  if (CmdCollFindCommand(collection, command) == nullptr) {
    ErrMessageUTF8(FormatSystemMessage("cmd.list.3.a.3", {ASAtomGetString(command)}).c_str());
    return false;
  }
  // The parameters can ask for features beyond those of the record itself, and both must be met.
  if (const char* required = ZvCabGetString(record, "Params:Requires"))
    return FeaturesListChecker(collection, required);
  return true;
}

// ---- In-place check
struct SInPlaceCheck {
  // May be null, which counts as a play that is not interactive.
  SZvCab* playControl;
  // Whether the caller can deal with one-to-many commands; without it the first such command fails
  // the check.
  bool allowed = false;
  // True once a one-to-many command has been met in the list being walked. It is saved and cleared
  // around each sub-list.
  bool inside = false;
  // Gathers the same finding from lists already left, so that it is not lost when inside is
  // restored.
  bool present = false;
  bool mixed = false;
  // Set by any record that is not ignored, also by one that the check then skips.
  bool some = false;
  int depth = 0;
};

// Declared ahead because it and InPlaceProc call each other, once for each level of sub-commands.
bool CheckListInPlace(SZvCab* list, SInPlaceCheck* check);

bool InPlaceProc(ECmdItemCategory category, SZvCab* item, ASInt32, void* user) {
  auto* check = static_cast<SInPlaceCheck*>(user);
  SZvCab* params = ZvCabGetCab(item, "Params");
  if (!ZvCabGetBool(item, "Ignore", false)) {
    check->some = true;
    SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(item, "Command", ASAtomNull));
    // "IgnoreInList" counts only for records of a history. A record that is a command on its own
    // is still judged, the same distinction that ItemPlayable makes.
    const bool skip =
        category == kCmdCatHistoryItem && manager && ProcManBoolProperty(manager, "Control:Props:IgnoreInList", params);
    if (!skip) {
      const bool interactive = check->playControl && ZvCabGetBool(check->playControl, "Interactive", false);
      if (interactive || ProcManBoolProperty(manager, "Control:Props:CanHandleAToA", params)) {
        // Order matters: an in-place command followed by a one-to-many one is not mixed, but the
        // other way round is, because the second command would follow the one-to-many step.
        if (check->inside) check->mixed = true;
      } else {
        if (check->inside) check->mixed = true;
        // Sets the mark that later records of this list are tested against. Without allowed, or
        // without the property, the whole check ends here.
        if (check->allowed && ProcManBoolProperty(manager, "Control:Props:CanHandleAToM", params)) check->inside = true;
        else return false;
      }
    }
  }
  SZvCab* subs = ZvCabGetCab(item, "Params:Subcommands");
  if (!ListKeysSound(subs, "Subcommands")) return false;
  const std::vector<SZvCabArrayCab> lists = ZvCabArrayCabs(subs);
  // The place of the first sub-list walked while a one-to-many command was open.
  std::size_t noted = lists.size();
  for (std::size_t place = 0; place < lists.size(); ++place) {
    const bool saved = check->inside;
    // Each sub-list is judged from a clean start; what it found goes into present, and the outer
    // list's state is put back even when the sub-list failed.
    check->inside = false;
    const bool ok = CheckListInPlace(lists[place].cab, check);
    if (check->inside) check->present = true;
    check->inside = saved;
    if (!ok) return false;
    if (saved && noted == lists.size()) noted = place;
  }
  // With a one-to-many command open, the first place noted is 0: a single sub-list gives 1 < 1 and
  // passes, two give 1 < 2 and count as mixed. With none noted the sum exceeds the size and
  // nothing is set.
  if (noted + 1 < lists.size()) check->mixed = true;
  return true;
}

bool CheckListInPlace(SZvCab* list, SInPlaceCheck* check) {
  if (++check->depth > kCommandListMaxNesting) {
    ErrMessageUTF8(GetSystemMessage("cmdlist.err.toodeep"));
    return false;
  }
  // Walks items without kEnumSubcommands, because InPlaceProc goes down into the sub-lists itself;
  // with the flag they would be visited twice.
  const bool ok = EnumCommandList(list, kEnumItems, InPlaceProc, check);
  --check->depth;
  return ok;
}

}  // namespace

bool EnumCommandListInner(SZvCab* record, ASInt32 index, ASInt32 flags, CmdListEnumProc proc, void* userData) {
  return EnumRecords(record, index, flags, proc, userData);
}

bool EnumCommandList(SZvCab* list, ASInt32 flags, CmdListEnumProc proc, void* userData) {
  // The index -1 reaches the callback only when the start element is itself a record, as with a
  // single remembered command.
  return EnumCommandListInner(list, -1, flags, proc, userData);
}

// Does not return: the text is registered as a host error and raised, so callers may go on as if
// their condition held.
void CmdListError(const char* message) { ASRaise(ASRegisterErrorStringForText(message)); }

// Reads entries of the form name, optional text in brackets, then ";", counting n from 0. It
// parses from the start each time, so a fault before entry n is noticed and one after it is not. A
// negative n answers true and leaves name and text alone.
bool FeaturesListGetNthFeature(const char* list, ASInt32 n, std::string* name, std::string* text, bool* malformed) {
  if (malformed) *malformed = false;
  if (n < 0) return true;
  const char* p = list ? list : "";
  for (ASInt32 item = 0;; ++item) {
    while (IsSpace(*p)) ++p;
    // The end of the list is false without malformed, which lets a caller tell "no more entries"
    // from a broken list. A closing ";" is allowed, as in "A;".
    if (*p == 0) return false;
    // An entry must begin with a name, so ";;" or a leading "[" is malformed.
    if (*p == ';' || *p == '[') {
      if (malformed) *malformed = true;
      return false;
    }
    const char* nameStart = p;
    while (*p && !IsSpace(*p) && *p != ';' && *p != '[') ++p;
    const std::string itemName(nameStart, p);
    while (IsSpace(*p)) ++p;
    std::string itemText;
    if (*p == '[') {
      const char* textStart = p;
      while (*p && *p != ']') ++p;
      itemText.assign(textStart, p);
      if (*p == ']') ++p;
      while (IsSpace(*p)) ++p;
    }
    // Only ";" or the end may follow an entry: in "A B" the "B" makes the list malformed.
    if (*p != 0 && *p != ';') {
      if (malformed) *malformed = true;
      return false;
    }
    if (item == n) {
      if (name) *name = itemName;
      if (text) *text = itemText;
      return true;
    }
    if (*p == ';') ++p;
  }
}

bool FeaturesListContainsName(const char* list, const char* feature) {
  // Compares the name alone, so "A[Text]" finds an entry "A". The match is exact, including case.
  const std::string wanted(feature, std::strcspn(feature, "["));
  std::string name;
  for (ASInt32 n = 0; FeaturesListGetNthFeature(list, n, &name, nullptr, nullptr); ++n)
    if (name == wanted) return true;
  return false;
}

bool AddFeature(SZvCab* cab, const char* feature) {
  const char* required = ZvCabGetString(cab, "Requires");
  if (required == nullptr) {
    ZvCabPutStringCopy(cab, "Requires", feature);
  } else if (!FeaturesListContainsName(required, feature)) {
    // The new feature goes in front: adding "B" to "A" gives "B;A". One that is already named is
    // not added again, whatever its text.
    ZvCabPutStringCopy(cab, "Requires", (std::string(feature) + ";" + required).c_str());
  }
  return true;
}

// Checks the list in one pass and shows the first thing wrong. An empty or null list asks for
// nothing and passes.
bool FeaturesListChecker(SZvCab* collection, const char* list) {
  const char* p = list ? list : "";
  for (;;) {
    while (IsSpace(*p)) ++p;
    if (*p == 0) return true;
    if (*p == ';' || *p == '[') {
      ErrMessageUTF8(GetSystemMessage("cmd.list.3.b.3"));
      return false;
    }
    const char* nameStart = p;
    while (*p && !IsSpace(*p) && *p != ';' && *p != '[') ++p;
    std::string name(nameStart, p);
    // Cut only for the lookup and the message; the reading position is already past the whole
    // name.
    name = UTF8Cut(std::move(name), kMaxFeatureName);
    while (IsSpace(*p)) ++p;
    std::string display;
    if (*p == '[') {
      const char* textStart = ++p;
      while (*p && *p != ']') ++p;
      display.assign(textStart, p);
      if (*p == ']') ++p;
    }
    // "VF2base" passes without asking the collection. The feature is tested before the separator
    // behind it, so a missing feature is reported ahead of a malformed rest.
    if (name != "VF2base" && !CmdCollSupportsFeature(collection, name.c_str(), nullptr)) {
      ErrMessageUTF8(FormatSystemMessage("cmd.list.3.b.2", {display.empty() ? name : display}).c_str());
      return false;
    }
    while (IsSpace(*p)) ++p;
    if (*p == 0) return true;
    if (*p != ';') {
      ErrMessageUTF8(GetSystemMessage("cmd.list.3.b.3"));
      return false;
    }
    ++p;
  }
}

bool VerifyCommandListRequirements(SZvCab* collection, SZvCab* list) {
  // Replaced before the walk, because the callback gets the collection as its user pointer and
  // works with it as given.
  if (collection == nullptr) collection = GetDefaultCmdColl();
  // Asks for other elements as well, so that RequirementsProc can show a message for them instead
  // of the walk ending silently.
  return EnumCommandList(list, kEnumItems | kEnumLists | kEnumOthers | kEnumSubcommands, RequirementsProc, collection);
}

namespace {

bool ItemPlayable(ECmdItemCategory category, SZvCab* record) {
  if (ZvCabGetBool(record, "Ignore", false)) return false;
  SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(record, "Command", ASAtomNull));
  // A command that is not registered cannot be played, whatever its category.
  if (manager == nullptr) return false;
  if (category == kCmdCatOneCommand) return true;
  return !ProcManBoolProperty(manager, "Control:Props:IgnoreInList", ZvCabGetCab(record, "Params"));
}

}  // namespace

bool CommandListCheckSomePlayableElements(SZvCab* list) {
  // A remembered single command is stored as the one record itself, not as a
  // list holding it: the walk replays it as it stands.
  if (const ECmdItemCategory own = CmdItemCategoryOf(list); IsItem(own)) return ItemPlayable(own, list);
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list)) {
    const ECmdItemCategory category = CmdItemCategoryOf(item.cab);
    // An element of no known kind counts as playable here; refusing it is left to the walks, which
    // stop at it.
    if (category < kCmdCatHistoryItem || category > kCmdCatOneCommand) return true;
    if (IsItem(category) && ItemPlayable(category, item.cab)) return true;
  }
  return false;
}

bool CommandListVerifySomePlayableElements(SZvCab* list) {
  if (CommandListCheckSomePlayableElements(list)) return true;
  ErrMessageUTF8(GetSystemMessage("cmd.list.3.a.5"));
  return false;
}

bool CheckAllCommandsSupportPDDocInplace(SZvCab* list, SZvCab* playControl, ASInt32* status) {
  SInPlaceCheck check{playControl};
  // Asking for a status also means the caller can deal with one-to-many commands. Without it they
  // fail the check, unless the play is interactive.
  check.allowed = status != nullptr;
  if (!CheckListInPlace(list, &check)) return false;
  if (status) {
    // The outermost list has no InPlaceProc around it to move its finding into present, so that is
    // done here. A list of just one one-to-many command thus gives kAtoMOneToMany, since mixed is
    // tested first and is not set.
    if (check.inside) check.present = true;
    *status = !check.some ? kAtoMNothing : check.mixed ? kAtoMMixed : check.present ? kAtoMOneToMany : kAtoMInPlace;
  }
  return true;
}

bool VerifyCommandListUsable(SZvCab* collection, SZvCab* list, SZvCab* playControl, bool* oneToMany) {
  if (!VerifyCommandListRequirements(collection, list)) return false;
  if (!CommandListVerifySomePlayableElements(list)) return false;
  ASInt32 status = 0;
  // ReplayCommandListOnPDDocInplace passes no oneToMany, so its lists must work on the document
  // itself or be interactive.
  if (!CheckAllCommandsSupportPDDocInplace(list, playControl, oneToMany ? &status : nullptr)) {
    ErrMessageUTF8(GetSystemMessage("cmd.list.3.a.4"));
    return false;
  }
  if (oneToMany) {
    if (status == kAtoMInPlace) {
      *oneToMany = false;
    } else if (status == kAtoMOneToMany) {
      *oneToMany = true;
    } else {
      // Reached for a mixed list and for one with nothing to judge; neither can be answered with a
      // plain true or false.
      ErrMessageUTF8(GetSystemMessage("cmd.list.3.a.15"));
      return false;
    }
  }
  return true;
}

bool VerifyCommandListUsableFromXML(SZvCab* collection, const char* text, std::size_t length, SZvCab* playControl,
                                    bool* oneToMany) {
  if (text == nullptr) return false;
  bool damaged = false;
  std::string firstBad;
  ZvCabPtr list(ZvCabReadListFromBuffer(text, length, &damaged, &firstBad));
  // A damaged text is refused even when a cabinet came back, since it would stand for only part of
  // the list.
  if (!list || damaged) {
    ErrMessageUTF8((GetSystemMessage("cmd.list.3.a.10") + ZvCabFirstBadSentence(firstBad)).c_str());
    return false;
  }
  return VerifyCommandListUsable(collection, list.get(), playControl, oneToMany);
}

SZvCab* CommandListContainsJustOneSpecificCommand(SZvCab* list, const char* keyText) {
  SZvCab* only = nullptr;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list)) {
    if (!IsItem(CmdItemCategoryOf(item.cab)) || ZvCabGetBool(item.cab, "Ignore", false)) continue;
    // A second command that counts ends the search, even when it has the wanted key; ignored
    // records and nested lists do not count. The record returned still belongs to the list.
    if (only) return nullptr;
    only = item.cab;
  }
  if (only && ZvCabGetAtom(only, "Command", ASAtomNull) == ASAtomFromString(keyText)) return only;
  return nullptr;
}

bool CommandListHasNoOtherCommands(SZvCab* list, const char* keyText) {
  const ASAtom key = ASAtomFromString(keyText);
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(list)) {
    if (!IsItem(CmdItemCategoryOf(item.cab)) || ZvCabGetBool(item.cab, "Ignore", false)) continue;
    if (ZvCabGetAtom(item.cab, "Command", ASAtomNull) != key) return false;
  }
  // Also true for a list without any record that counts, so callers that need the command present
  // must test that separately.
  return true;
}

SZvCab* CommandListGetLastCommand(SZvCab* list, ASInt32* index) {
  const std::vector<SZvCabArrayCab> items = ZvCabArrayCabs(list);
  // An empty list leaves *index as it was.
  if (items.empty()) return nullptr;
  // The entry's number key, not its position, as ZvCabRemoveNumKey in PerformUndoOnPDDoc needs it.
  if (index) *index = items.back().index;
  return items.back().cab;
}

const char* CmdRecGetNameFromCmdRec(SZvCab* record) {
  const ASAtom command = ZvCabGetAtom(record, "Command", ASAtomNull);
  if (SZvCab* manager = CmdCollFindCommand(nullptr, command)) {
    if (const char* name = ZvCabGetString(manager, "Name")) return name;
  }
  // A command that is not registered, or has no name, is shown by its key, and a record without a
  // command as "?".
  return command == ASAtomNull ? "?" : ASAtomGetString(command);
}

// Sets *owned on every path; true means the caller has to destroy the cabinet. A description made
// fresh from the parameters comes before the one stored in the record, which stays the record's
// own.
SZvCab* CmdRecGetDescriptionFromCmdRec(SZvCab* record, bool* owned) {
  SZvCab* manager = CmdCollFindCommand(nullptr, ZvCabGetAtom(record, "Command", ASAtomNull));
  SZvCab* params = ZvCabGetCab(record, "Params");
  if (manager && params && ZvCabKnown(manager, "Describer")) {
    *owned = true;
    return CmdMgrDescribe(manager, params);
  }
  if (SZvCab* desc = ZvCabGetCab(record, "Desc")) {
    *owned = false;
    return desc;
  }
  *owned = true;
  return ZvCabNewInner();
}
