// Custom panels: settings, saved records, deleting and sequences as buttons.
#include "shell/CustomPanelSettings.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/ExecuteCommand.h"
#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "shell/ControlPanel.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/ImpMenus.h"

namespace {

// Loading and committing must use the same key, or stored settings would not be found again.
constexpr const char* kSettingsKey = "Last:Panels";

SCustomPanelSequenceChoosers& Choosers() {
  static SCustomPanelSequenceChoosers choosers;
  return choosers;
}

// Holds the one settings cabinet of the module. It stays null until
// InitOrLoadFlexibuttonsExportCab fills it, so other code should go through that function.
ZvCabPtr& Settings() {
  static ZvCabPtr settings;
  return settings;
}

// A null atom becomes an empty key, which gives the unkeyed action form, such as
// "PlaySequence::Daily:Morning".
const char* KeyText(ASAtom key) {
  const char* text = key != ASAtomNull ? ASAtomGetString(key) : nullptr;
  return text != nullptr ? text : "";
}

// The action of the button that plays a sequence of the category.
std::string PlayAction(ASAtom categoryKey, const std::string& category, const char* sequence) {
  return CommandStringForPlaySequence(KeyText(categoryKey), category.c_str(), sequence);
}

// State carried through the enumeration callback: what each button needs for its action, and both
// ends of the chain built so far. The first four fields are filled in order by the aggregate
// initializer in CreateFlexElemsFromSequencesInCategory, so their order matters.
struct SSequenceChain {
  SFlexibuttonInfo* info;
  ASAtom categoryKey;
  std::string category;
  ASInt32 inGroup;
  SFlexibuttonElem* first = nullptr;
  SFlexibuttonElem* last = nullptr;
};

// Called once per sequence; true asks for the next one. The elements are linked to each other
// directly and not to a panel, so the finished chain is detached and whoever receives it must
// insert or free it.
bool AddSequenceButton(ASAtom, const char* name, SZvCab*, void* data) {
  auto* chain = static_cast<SSequenceChain*>(data);
  const std::string action = PlayAction(chain->categoryKey, chain->category, name);
  SFlexibuttonElem* elem = NewFlexibuttonElem(name, ExecStringFlexibuttonProc, action.c_str(), chain->inGroup, 0);
  if (chain->last) {
    chain->last->next = elem;
    elem->prev = chain->last;
  } else {
    chain->first = elem;
  }
  chain->last = elem;
  return true;
}

// Links a detached chain behind another detached element.
void LinkDetached(SFlexibuttonElem* tail, SFlexibuttonElem* head) {
  // Either side may be null, which lets callers pass the still empty tail of a first round. Only
  // the two neighbour pointers change; no panel's first or last is updated, so this must not be
  // used on elements already in a panel.
  if (tail && head) {
    tail->next = head;
    head->prev = tail;
  }
}

SFlexibuttonElem* LastOfGroup(SFlexibuttonElem* header) {
  // For a header followed by members A and B and then an ungrouped C, the result is B. A header
  // without members is its own end.
  SFlexibuttonElem* end = header;
  while (end->next && !end->next->isGroup && end->next->inGroup) end = end->next;
  return end;
}

}  // namespace

// ---- settings ----

SZvCab* InitOrLoadFlexibuttonsExportCab() {
  ZvCabPtr& settings = Settings();
  if (!settings) {
    // Read from the store only once; later calls return the same cabinet, including changes not
    // yet committed. With nothing stored, a new cabinet gets the default modes.
    settings.reset(LoadVFParameters(kSettingsKey));
    if (!settings) {
      settings.reset(ZvCabNewInner());
      ZvCabPutAtom(settings.get(), "ButtonDisplayMode", ASAtomFromString("BorderlessButtons"));
      ZvCabPutAtom(settings.get(), "CreateContentsMode", ASAtomFromString("Standard"));
    }
  }
  // Set on every call, so a cabinet loaded from the store has it as well.
  ZvCabPutBool(settings.get(), ".IsInteractive", true);
  return settings.get();
}

// Fetching through the loader means there is a cabinet to store even when nothing has read the
// settings before.
void CommitFlexibuttonsExportCab() { MergeAndStoreVFParameters(kSettingsKey, InitOrLoadFlexibuttonsExportCab()); }

// Only "SimpleButtons" gives 0. A missing or unknown value gives 1, the same as
// "BorderlessButtons".
int CurrentControlPanelStyle() {
  return ZvCabGetAtom(InitOrLoadFlexibuttonsExportCab(), "ButtonDisplayMode", ASAtomNull) ==
                 ASAtomFromString("SimpleButtons")
             ? 0
             : 1;
}

bool UseCustomControlPanel() { return ZvCabGetBool(InitOrLoadFlexibuttonsExportCab(), "UseCustomControlPanel", false); }

// Changes only the cabinet in memory; the choice is stored when CommitFlexibuttonsExportCab runs.
void SetUseCustomControlPanel(bool on) { ZvCabPutBool(InitOrLoadFlexibuttonsExportCab(), "UseCustomControlPanel", on); }

// Frees the shared cabinet, so pointers returned earlier become invalid and uncommitted changes
// are lost. The next access loads the settings again.
void ResetFlexibuttonSettingsForTest() { Settings().reset(); }

// ---- saved panels as records ----

SFlexibuttonInfo* NewFlexibuttonInfoFromSavedPanel(const char* name) {
  std::unique_ptr<std::string> lines = GetSavedPanelLines(name);
  // Null means no panel is saved under this name; a record is not created in that case. Otherwise
  // the caller owns the record and must end it with DestroyFlexibuttonInfo.
  if (!lines) return nullptr;
  SFlexibuttonInfo* info = NewFlexibuttonInfo();
  FlexibuttonInfoSetPanelName(info, name);
  FlexibuttonGenerateElemsFromFlexiQuadLines(info, lines->c_str(), nullptr, nullptr);
  return info;
}

// Saves under the record's own name, without asking before a saved panel of that name is replaced.
// False means there was no record or no name; true does not report how the write went.
bool SaveFlexibuttonInfo(const SFlexibuttonInfo* info) {
  if (!info || !info->panelName) return false;
  const std::string lines = FlexElemGenerateQuadLinesFromInfo(info, true);
  SavePanelGivenQuadLines(info->panelName->c_str(), lines.c_str());
  return true;
}

// True only when the panel was created by this call, so false is the normal result once it exists.
bool CreateAndSaveCustomControlPanelIfNeeded() {
  if (CustomControlPanelExists()) return false;
  FlexibuttonInfoPtr info(FlexibuttonInfoForNewUnsavedCustomControlPanel());
  ZvCabPutStringCopy(InitOrLoadFlexibuttonsExportCab(), ".E1", kCustomControlPanelInternalName);
  SaveFlexibuttonInfo(info.get());
  return true;
}

bool DeleteAllPanelDefinitions() {
  if (ConfirmMessageUTF8(GetSystemMessage("uivfctl2a.63"), 2) != 1) return false;
  // Windows showing panels are asked to close before the definitions behind them are deleted.
  RequestCloseAllFlexibuttonDialogs(false);
  DeleteAllSavedPanels();
  return true;
}

// ---- deleting ----

// The user asked for the deletion: unattended, the questions answer yes;
// removing the group left empty is not asked for and answers no.
bool DropRequestOnBin(SFlexibuttonElem* elem, bool confirmSingle, bool confirmGroup) {
  if (!elem) return false;
  SFlexibuttonElem* next = elem->next;
  // A header with at least one member takes its whole group along. An empty header goes on to the
  // single-element path below.
  if (elem->isGroup && next && !next->isGroup && next->inGroup) {
    if (confirmGroup && ConfirmMessageUTF8(FormatSystemMessage("uivfctl2a.64", {elem->label.c_str()}).c_str(), 1) != 1)
      return false;
    // The members are the buttons the user sees under the header: every
    // member that follows it up to the next group or ungrouped element. A
    // header may carry the member flag itself (an inserted panel's group),
    // so the flag's value cannot tell its members from the group before.
    SFlexibuttonElem* member = elem->next;
    // The first member was fetched before this, because the header's links are gone once it is
    // freed.
    DestroyFlexibuttonElem(elem);
    while (member && !member->isGroup && member->inGroup) {
      // The successor must be read before the member is freed.
      SFlexibuttonElem* following = member->next;
      DestroyFlexibuttonElem(member);
      member = following;
    }
    return true;
  }
  if (confirmSingle &&
      ConfirmMessageUTF8(FormatSystemMessage("common.confirm.deletenamed", {elem->label.c_str()}).c_str(), 1) != 1)
    return false;
  // The only member of its group: the group may go too.
  SFlexibuttonElem* header = nullptr;
  // The element is the sole member when its predecessor is the header and its successor is not a
  // member. With header "Daily" and the single button "Morning", header is set; with a second
  // button on either side it stays null.
  if (!elem->isGroup && elem->inGroup && elem->prev && elem->prev->isGroup &&
      !(next && !next->isGroup && next->inGroup))
    header = elem->prev;
  // The button goes first, whatever the answer about the group is. The header is a separate
  // element and stays valid for the question, and the function returns true even if the group is
  // kept.
  DestroyFlexibuttonElem(elem);
  if (header && ConfirmMessageUTF8(FormatSystemMessage("uivfctl2a.66", {header->label.c_str()}).c_str(), 2) == 1)
    DestroyFlexibuttonElem(header);
  return true;
}

// ---- sequences as buttons ----

SFlexibuttonElem* CreateFlexElemsFromSequencesInCategory(SFlexibuttonInfo* info, ASAtom categoryKey,
                                                         SFlexibuttonElem** lastOut, ASInt32 inGroup,
                                                         SFlexibuttonElem* after) {
  if (categoryKey == ASAtomNull) return nullptr;
  SSequenceChain chain{info, categoryKey, VFMemoryCategoryNameOfListKey(categoryKey), inGroup};
  // The callback's key serves only to fetch the collection. The buttons carry the caller's list
  // key, kept in chain, since that is what play actions name the category by.
  VFWithCategoryListKey(categoryKey, [&](ASAtom key) {
    ZvCabPtr collection(VFMemoryGetItemCollectionCopy(key));
    if (collection) VFMemoryEnumOneCategorySorted(collection.get(), key, &AddSequenceButton, &chain);
    return true;
  });
  // Without sequences lastOut is left untouched. CreateFlexElemsGroupFromSequencesInCategory
  // relies on this.
  if (!chain.first) return nullptr;
  LinkDetached(after, chain.first);
  if (lastOut) *lastOut = chain.last;
  return chain.first;
}

SFlexibuttonElem* CreateFlexElemsGroupFromSequencesInCategory(SFlexibuttonInfo* info, ASAtom categoryKey,
                                                              const char* title, SFlexibuttonElem** lastOut) {
  SFlexibuttonElem* header = NewFlexibuttonElem(title, ExecStringFlexibuttonProc, "", 0, 1);
  // Preset to the header, so a category without sequences yields a group whose last element is the
  // header itself.
  SFlexibuttonElem* last = header;
  CreateFlexElemsFromSequencesInCategory(info, categoryKey, &last, 1, header);
  if (lastOut) *lastOut = last;
  return header;
}

SFlexibuttonElem* CreateFlexElemsGroupsFromAllSequencesInAllCategories(SFlexibuttonInfo* info,
                                                                       SFlexibuttonElem** lastOut) {
  ZvCabPtr list(ItemListForCategoriesGivenFilter(nullptr, nullptr));
  if (!list) return nullptr;
  // The list can hold an entry for adding a category; it and entries without a key stand for no
  // category and get no group.
  const ASAtom addNew = ASAtomFromString(kVFAddNewCategoryKey);
  SFlexibuttonElem* first = nullptr;
  SFlexibuttonElem* last = nullptr;
  ForEachSubCab(list.get(), [&](const char*, SZvCab* item) {
    const ASAtom key = ZvCabGetAtom(item, "E", ASAtomNull);
    const char* caption = ZvCabGetString(item, "S");
    if (key == addNew || key == ASAtomNull) return true;
    SFlexibuttonElem* groupLast = nullptr;
    SFlexibuttonElem* header =
        CreateFlexElemsGroupFromSequencesInCategory(info, key, caption ? caption : "", &groupLast);
    // Joins the previous group's last button to this header, so all groups form one detached
    // chain. In the first round last is null and nothing is linked.
    LinkDetached(last, header);
    if (!first) first = header;
    last = groupLast;
    return true;
  });
  // With no groups made, the result is null and lastOut keeps its old value.
  if (lastOut && last) *lastOut = last;
  return first;
}

bool FlexibuttonsContainsSequenceButton(const SFlexibuttonInfo* info, ASAtom categoryKey, const char* sequence) {
  const std::string name = VFMemoryCategoryNameOfListKey(categoryKey);
  const std::string keyed = PlayAction(categoryKey, name, sequence);
  // Buttons stored without a category key must count too, or the same sequence would be added a
  // second time. Labels are not compared, so a relabelled button is still recognised.
  const std::string unkeyed = CommandStringForPlaySequence("", name.c_str(), sequence);
  for (const SFlexibuttonElem* e = info->first; e; e = e->next)
    if (!e->isGroup && e->execProc == ExecStringFlexibuttonProc && (e->execData == keyed || e->execData == unkeyed))
      return true;
  return false;
}

SFlexibuttonElem* FlexibuttonsCreateGroupNearEnd(SFlexibuttonInfo* info, const char* title) {
  // Walks back over the ungrouped elements at the end. For a header G, its member A and then loose
  // buttons X and Y, it stops at A, so the new group goes between A and X and the loose buttons
  // stay last.
  SFlexibuttonElem* after = info->last;
  while (after && !after->isGroup && !after->inGroup) after = after->prev;
  SFlexibuttonElem* header = NewFlexibuttonElem(title, ExecStringFlexibuttonProc, "", 0, 1);
  AddFlexibuttonElem(info, header, after);
  return header;
}

// False means nothing was changed: the category has no name, the sequence is null, or the panel
// already has a button for it. Otherwise the button joins the group titled with the category's
// caption, which is created if needed.
bool AddSequenceToFlexElems(SFlexibuttonInfo* info, ASAtom categoryKey, const char* sequence) {
  const std::string name = VFMemoryCategoryNameOfListKey(categoryKey);
  if (name.empty() || sequence == nullptr || FlexibuttonsContainsSequenceButton(info, categoryKey, sequence))
    return false;
  // The group bears the category's caption, which tells two categories of
  // one name apart ("Daily", "Daily 2").
  const std::string title = VFMemoryCategoryCaption(categoryKey);
  SFlexibuttonElem* header = FlexibuttonsFindGroupBox(info, title.c_str());
  if (!header) header = FlexibuttonsCreateGroupNearEnd(info, title.c_str());
  const std::string action = PlayAction(categoryKey, name, sequence);
  SFlexibuttonElem* button = NewFlexibuttonElem(sequence, ExecStringFlexibuttonProc, action.c_str(), 1, 0);
  // Inserting after the group's last member keeps the members contiguous, which is how the group's
  // extent is recognised. In a new group that position is the header itself.
  AddFlexibuttonElem(info, button, LastOfGroup(header));
  return true;
}

bool AddSequenceCategoryToFlexElems(SFlexibuttonInfo* info, ASAtom categoryKey, int* countOut) {
  int count = 0;
  ZvCabPtr list(ItemListForSequencesInCategoryGivenAtom(categoryKey));
  if (list)
    ForEachSubCab(list.get(), [&](const char*, SZvCab* item) {
      // Sequences already on the panel are not counted. With three sequences of which one is
      // present, the count is 2; if all are present it is 0 and the result is false.
      if (const char* sequence = ZvCabGetString(item, "S"))
        if (AddSequenceToFlexElems(info, categoryKey, sequence)) ++count;
      return true;
    });
  if (countOut) *countOut = count;
  return count > 0;
}

bool AddSequenceToSavedPanel(const char* panel, ASAtom categoryKey, const char* sequence) {
  FlexibuttonInfoPtr info(NewFlexibuttonInfoFromSavedPanel(panel));
  // Returning here leaves the saved panel unwritten. The working record is freed by its smart
  // pointer on every path.
  if (!info || !AddSequenceToFlexElems(info.get(), categoryKey, sequence)) return false;
  return SaveFlexibuttonInfo(info.get());
}

// The custom panel must exist first, because AddSequenceToSavedPanel fails for a panel that is not
// saved. Switching on happens before the add and stays in effect even when the sequence was
// already there and the result is false.
bool AddSequenceToControlPanel(ASAtom categoryKey, const char* sequence, bool switchOn) {
  CreateAndSaveCustomControlPanelIfNeeded();
  if (switchOn) {
    SetUseCustomControlPanel(true);
    CommitFlexibuttonsExportCab();
    if (ImpositionControlPanelExists()) RefreshImpositionControlPanel();
  }
  return AddSequenceToSavedPanel(kCustomControlPanelInternalName, categoryKey, sequence);
}

// Panel lines use TAB between fields and a line break between elements, so such characters in a
// name would split it. Each is replaced in place by one blank, so the length stays the same; null
// is accepted.
void FlexibuttonBlankOutLineBreaks(char* text) {
  for (char* c = text; c && *c; ++c)
    if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
}

// The choosers are copied, so the caller's structure may go away afterwards. The getter returns a
// reference to that one stored copy, which therefore shows later changes.
void SetCustomPanelSequenceChoosers(const SCustomPanelSequenceChoosers& choosers) { Choosers() = choosers; }
const SCustomPanelSequenceChoosers& GetCustomPanelSequenceChoosers() { return Choosers(); }
