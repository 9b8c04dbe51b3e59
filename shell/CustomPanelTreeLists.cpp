// Custom panels as tree item lists; see CustomPanelTreeLists.h.
#include "shell/CustomPanelTreeLists.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/VFMemory.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"

namespace {

// Builds the item lists behind the panel editor's trees. The lists are flat: nesting is only a
// level number, so an item must be appended right before the items that belong under it.
// FlexibuttonTreeListForControl makes the list and picks a builder by kind; the builders append
// through AddItem, which stores a caption together with a panel line. Saved and standard panels
// arrive as text that is split into lines and described, while categories, sequences and panel
// headers compose their own lines from names cleaned by Field.
std::string CutCaption(const std::string& text) {
  return text.substr(0, UTF8CutLength(text.c_str(), text.size(), kFlexQuadFieldMax));
}

// A name as a field of a line: TAB, CR and LF, which a line cannot carry,
// become blanks.
std::string Field(const char* name) {
  std::string field = name ? name : "";
  FlexibuttonBlankOutLineBreaks(field.data());
  return field;
}

// Only the caption is cut; the line is stored in full. The key stays null, so an item is told
// apart by its line.
void AddItem(SZvCab* list, ASInt32 level, const std::string& caption, const std::string& line) {
  SZvCab* item = ZvCtlAddListItemToCabForTree(list, CutCaption(caption).c_str(), ASAtomNull, level);
  ZvCabPutStringCopy(item, kFlexTreeItemLineKey, line.c_str());
}

bool IsGlobalCode(const std::string& code) { return code == "XSIZE" || code == "XPOS" || code == "XOPT"; }

// One row serves both directions between key and kind as well as the pull-down, whose order is the
// row order. Kinds without a row have no key.
struct SKindKey {
  EFlexibuttonTreeListKind kind;
  const char* key;
  const char* caption;
};
constexpr SKindKey kKindKeys[] = {{kFlexListEverything, "E", "uivfctl2a.76"},
                                  {kFlexListStandardCommands, "M", "uivfctl2a.85"},
                                  {kFlexListSequences, "S", "uivfctl2a.23"},
                                  {kFlexListPanels, "P", "uivfctl2a.89"},
                                  {kFlexListSpecial, "X", "uivfctl2b.29"}};

}  // namespace

// ---- kinds ----

EFlexibuttonTreeListKind FlexibuttonTreeListKindForKey(ASAtom key) {
  for (const SKindKey& k : kKindKeys)
    if (key != ASAtomNull && key == ASAtomFromString(k.key)) return k.kind;
  return kFlexListStandardCommands;
}

ASAtom FlexibuttonTreeListKeyForKind(ASInt32 kind) {
  for (const SKindKey& k : kKindKeys)
    if (k.kind == kind) return ASAtomFromString(k.key);
  return ASAtomNull;
}

SZvCab* FlexibuttonTreeListKindItemList() {
  SZvCab* list = ZvCabNewInner();
  for (const SKindKey& k : kKindKeys) ZvCtlAddListItemToCab(list, GetSystemMessage(k.caption), ASAtomFromString(k.key));
  return list;
}

// From level 1 the steps down are -2, -3, -4; from level 2 they are 3, 4.
ASInt32 FlexibuttonTreeItemLevelBelow(ASInt32 level) {
  if (level == 1) return -2;
  return level < 0 ? level - 1 : level + 1;
}

SZvCab* FlexibuttonTreeListForControl(ASInt32 listKind, const char* panelName, const SFlexibuttonInfo* record) {
  SZvCab* list = ZvCabNewInner();
  // The kind is compared as a whole value, so kinds cannot be combined: 2 | 4 gives 6, which lands
  // in the default and lists the standard commands.
  switch (listKind) {
    case kFlexListEverything: FlexibuttonTreeItemListEverything(list, 1); break;
    case kFlexListSequences: FlexibuttonTreeItemListAllSequenceCategories(list, 1); break;
    case kFlexListPanels: FlexibuttonTreeItemListAllPanels(list, 1); break;
    case kFlexListSpecial: FlexibuttonTreeItemListSpecialCommmands(list, 1); break;
    case kFlexListOnePanel:
      if (panelName) FlexibuttonTreeItemListOnePanel(list, 1, panelName);
      break;
    case kFlexListRecord:
      if (record) FlexibuttonTreeItemListFlexInfo(list, 1, record);
      break;
    default: FlexibuttonTreeItemListStandardCommmands(list, 1); break;
  }
  return list;
}

// ---- the lists ----

void FlexibuttonTreeItemListStandardCommmands(SZvCab* list, ASInt32 level) {
  FlexibuttonTreeItemListQuadLines(list, level, FlexibuttonLinesForDefaultPanel().c_str());
}

void FlexibuttonTreeItemListAllSequenceCategories(SZvCab* list, ASInt32 level) {
  AddItem(list, level, GetSystemMessage("uivfctl2a.20"), "ISAA");
  ZvCabPtr categories(ItemListForCategoriesGivenFilter(nullptr, nullptr));
  if (!categories) return;
  const ASAtom addNew = ASAtomFromString(kVFAddNewCategoryKey);
  ForEachSubCab(categories.get(), [&](const char*, SZvCab* item) {
    const ASAtom key = ZvCabGetAtom(item, "E", ASAtomNull);
    // Returning true goes on with the next category; the add-new entry is no category that could
    // be inserted.
    if (key == addNew || key == ASAtomNull) return true;
    // The line names the category by its key in the category list.
    const std::string name = Field(ZvCabGetString(item, "S"));
    const char* keyText = ASAtomGetString(key);
    AddItem(list, level, GetSystemMessage("uivfctl2a.27") + name,
            "ISA\t" + name + "\t" + name + "\t" + (keyText != nullptr ? keyText : ""));
    // Appended directly after the category's item, which is what places the sequences under it. A
    // false result is ignored: the category then stays without items below.
    FlexibuttonTreeItemListOneSequenceCategory(list, FlexibuttonTreeItemLevelBelow(level), key);
    return true;
  });
}

bool FlexibuttonTreeItemListOneSequenceCategory(SZvCab* list, ASInt32 level, ASAtom category) {
  // A sequence button names its category by the key it is stored under in
  // the category list and by its whole name.
  const std::string name = VFMemoryCategoryNameOfListKey(category);
  // Both failing cases return before anything is appended, so false leaves the list unchanged.
  if (name.empty()) return false;
  ZvCabPtr sequences(ItemListForSequencesInCategoryGivenAtom(category));
  if (!sequences) return false;
  const std::string categoryField = Field(name.c_str());
  const char* keyText = ASAtomGetString(category);
  const std::string keyField = keyText != nullptr ? keyText : "";
  ForEachSubCab(sequences.get(), [&](const char*, SZvCab* item) {
    const char* sequenceName = ZvCabGetString(item, "S");
    if (!sequenceName) return true;
    const std::string sequence = Field(sequenceName);
    // The fields are code, label, category, sequence and category key. Sequence "Stamp" in
    // category "Forms" with key "7" gives CS, Stamp, Forms, Stamp, 7, with a TAB between each.
    AddItem(list, level, sequenceName, "CS\t" + sequence + "\t" + categoryField + "\t" + sequence + "\t" + keyField);
    return true;
  });
  return true;
}

void FlexibuttonTreeItemListAllPanels(SZvCab* list, ASInt32 level) {
  for (const std::string& shown : SavedPanelDisplayNamesSorted()) {
    const std::string name = Field(shown.c_str());
    AddItem(list, level, GetSystemMessage("uivfctl2b.67") + name, "IP\t" + name);
    // The look-up takes the name as shown, not the blanked one, which could differ from the name
    // the panel is saved under.
    FlexibuttonTreeItemListOnePanel(list, FlexibuttonTreeItemLevelBelow(level), shown.c_str());
  }
}

bool FlexibuttonTreeItemListOnePanel(SZvCab* list, ASInt32 level, const char* name) {
  std::unique_ptr<std::string> lines = GetSavedPanelLines(PanelTranslateDisplayToInternal(name));
  if (!lines) return false;
  FlexibuttonTreeItemListQuadLines(list, level, lines->c_str());
  return true;
}

void FlexibuttonTreeItemListSpecialCommmands(SZvCab* list, ASInt32 level) {
  // The second message is the panel line itself, so these two elements take both caption and line
  // from the message table.
  AddItem(list, level, GetSystemMessage("uivfctl2b.72"), GetSystemMessage("uivfctl2b.34"));
  AddItem(list, level, GetSystemMessage("uivfctl2a.56"), GetSystemMessage("uivfctl2b.33"));
}

void FlexibuttonTreeItemListEverything(SZvCab* list, ASInt32 level) {
  // With level 1 the headers stand at 1, the lists at -2, and sequences or panel elements under
  // their own items at -3.
  const ASInt32 below = FlexibuttonTreeItemLevelBelow(level);
  AddItem(list, level, GetSystemMessage("uivfctl2a.85"), "XD");
  FlexibuttonTreeItemListStandardCommmands(list, below);
  // Unlike the other headers this one carries "ISAA", so it stands for every category instead of
  // making nothing.
  AddItem(list, level, GetSystemMessage("uivfctl2a.23"), "ISAA");
  FlexibuttonTreeItemListAllSequenceCategories(list, below);
  AddItem(list, level, GetSystemMessage("uivfctl2a.89"), "XD");
  FlexibuttonTreeItemListAllPanels(list, below);
  AddItem(list, level, GetSystemMessage("uivfctl2b.29"), "XD");
  FlexibuttonTreeItemListSpecialCommmands(list, below);
}

void FlexibuttonTreeItemListFlexInfo(SZvCab* list, ASInt32 level, const SFlexibuttonInfo* record) {
  // Members are one level deeper, collapsed under a top-level group as in every tree list.
  const ASInt32 memberLevel = FlexibuttonTreeItemLevelBelow(level);
  std::string line;
  for (const SFlexibuttonElem* e = record->first; e; e = e->next) {
    // A group header stays at the outer level even when its inGroup is set.
    const ASInt32 at = e->inGroup && !e->isGroup ? memberLevel : level;
    if (!FlexElemGenerateQuadLine(line, e)) {
      AddItem(list, at, "", "");
      continue;
    }
    // Items keep their line without its LF, and the description would otherwise take the LF as
    // part of the last field.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    AddItem(list, at, FlexibuttonDescribeSingleQuad(line.c_str()), line);
  }
}

void FlexibuttonTreeItemListQuadLines(SZvCab* list, ASInt32 level, const char* text) {
  const char* c = text ? text : "";
  while (*c) {
    while (*c == '\r' || *c == '\n') ++c;
    // Reached when the text ends in line breaks; without it an empty line would follow. It also
    // ensures that line[0] below is a real character.
    if (!*c) break;
    const char* end = c + std::strcspn(c, "\r\n");
    const std::string line(c, std::min(static_cast<std::size_t>(end - c), kFlexQuadFieldMax));
    // Moves to the real end of the line, not to the cut, so the rest of an overlong line is
    // dropped instead of being read as a line of its own.
    c = end;
    // The whole first field is compared, so other codes that begin with X still make items.
    if (IsGlobalCode(FlexibuttonSplitQuadLine(line).f[0])) continue;
    FlexibuttonTreeItemListSingleQuadLine(list, line[0] == 'C' ? FlexibuttonTreeItemLevelBelow(level) : level,
                                          line.c_str());
  }
}

void FlexibuttonTreeItemListSingleQuadLine(SZvCab* list, ASInt32 level, const char* line) {
  AddItem(list, level, FlexibuttonDescribeSingleQuad(line), line ? line : "");
}

// ---- captions ----

std::string FlexibuttonAmpStripper(const char* label) {
  std::string text = label ? label : "";
  // Labels of 100 bytes or more are returned with their ampersands.
  if (text.size() >= 100 || text.find('&') == std::string::npos) return text;
  std::string stripped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // Skips the ampersand and keeps whatever follows: "Save && E&xit" becomes "Save & Exit". A
      // single ampersand at the very end is dropped.
      if (++i == text.size()) break;
    }
    stripped += text[i];
  }
  return stripped;
}

std::string FlexibuttonDescribeSingleQuad(const char* line) {
  const SFlexiQuadFields q = FlexibuttonSplitQuadLine(line ? line : "");
  const std::string& code = q.f[0];
  // The stripped label is for display only; the comparisons below use the raw field, since stored
  // names may contain ampersands.
  const std::string label = FlexibuttonAmpStripper(q.f[1].c_str());
  const char* arg1 = q.f[2].c_str();
  std::string caption;
  if (code == "G") {
    caption = FormatSystemMessage("uivfctl2a.77", {label.c_str()});
  } else if (code == "CB" || code == "TB" || code == "C") {
    caption = FormatSystemMessage("uivfctl2a.46", {arg1, label.c_str()});
  } else if (code == "CS" || code == "TS") {
    // A label that repeats the category's name is not shown twice.
    caption = q.f[1] == q.f[2] ? FormatSystemMessage("uivfctl2b.12", {arg1, q.f[3].c_str()})
                               : FormatSystemMessage("uivfctl2b.11", {arg1, q.f[3].c_str(), label.c_str()});
  } else if (code == "CP" || code == "TP" || code == "CPR" || code == "TPR") {
    // The three-letter codes CPR and TPR differ from CP and TP only in the messages chosen.
    const bool replace = code.size() == 3;
    const char* panel = PanelTranslateInternalToDisplay(arg1);
    // The line may hold the panel's internal name, so a label equal to either form counts as a
    // repeat and is left out of the caption.
    caption = q.f[1] == arg1 || q.f[1] == panel
                  ? FormatSystemMessage(replace ? "uivfctl2b.19" : "uivfctl2a.99", {panel})
                  : FormatSystemMessage(replace ? "uivfctl2b.18" : "uivfctl2a.98", {panel, label.c_str()});
  } else if (code == "CEP" || code == "TEP") {
    caption = GetSystemMessage("uivfctl2a.54");
  } else if (code == "CCP" || code == "TCP") {
    caption = GetSystemMessage("uivfctl2a.57");
  }
  // A code that matched no branch, such as "IP" or "XD", arrives here with an empty caption.
  return CutCaption(caption);
}
