// Custom panels: the insert lines; see CustomPanelInsert.h.
#include "shell/CustomPanelInsert.h"

#include <cstring>
#include <memory>
#include <string>

#include "commands/VFMemory.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlStockPrompts.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"

namespace {

// Set while the lines of a saved panel are read for "IP".
bool gReadingInsertedPanel = false;

// The record's elements, read from one or more lines, as a detached chain.
SFlexibuttonElem* ChainFromLines(const char* lines, SFlexibuttonElem** lastOut) {
  FlexibuttonInfoPtr scratch(NewFlexibuttonInfo());
  FlexibuttonGenerateElemsFromFlexiQuadLines(scratch.get(), lines, nullptr, nullptr);
  return FlexibuttonInfoDetachElems(scratch.get(), lastOut);
}

// "IP": a button that opens or replaces by the panel, or the panel's elements.
SFlexibuttonElem* InsertPanel(const char* name, SFlexibuttonElem** lastOut, bool* severalOut) {
  const char* labels[] = {GetSystemMessage("uivfctl2a.81"), GetSystemMessage("uivfctl2a.79"),
                          GetSystemMessage("uivfctl2a.80"), nullptr};
  const int choice =
      ZvCtlStock_RunRadioPrompt(GetSystemMessage("uivfctl2b.48"), nullptr, labels, 0, GetSystemMessage("uivfctl2a.82"));
  if (choice == 1 || choice == 2) {
    const std::string line = std::string(choice == 2 ? "TP\t" : "TPR\t") + name + "\t" + name;
    return ChainFromLines(line.c_str(), lastOut);
  }
  if (choice != 0) return nullptr;
  std::unique_ptr<std::string> lines = GetSavedPanelLines(PanelTranslateDisplayToInternal(name));
  if (!lines) return nullptr;
  struct Guard {
    Guard() { gReadingInsertedPanel = true; }
    ~Guard() { gReadingInsertedPanel = false; }
  } guard;
  SFlexibuttonElem* first = ChainFromLines(lines->c_str(), lastOut);
  if (first && severalOut) *severalOut = true;
  return first;
}

// "ING": an empty group titled as the user asks.
SFlexibuttonElem* InsertNewGroup(SFlexibuttonInfo* info, SFlexibuttonElem** lastOut) {
  char title[100] = "";
  if (!PromptForNewGroupName(title, sizeof title, info)) return nullptr;
  SFlexibuttonElem* header = NewFlexibuttonElem(title, ExecStringFlexibuttonProc, "", 0, 1);
  if (lastOut) *lastOut = header;
  return header;
}

// "ISA": the category by its key in the category list when the line gives
// one; else by its caption in the category list, which is unique, or its
// name when no caption is (the first category of that name).
SFlexibuttonElem* InsertCategory(SFlexibuttonInfo* info, const char* title, const char* category, const char* key,
                                 SFlexibuttonElem** lastOut) {
  ASAtom listKey = key != nullptr && *key != '\0' ? ASAtomFromString(key) : kVFNoCategory;
  if (listKey == kVFNoCategory) listKey = GetAdvanceCategoryKey(category);
  if (listKey == kVFNoCategory) listKey = VFMemoryGetCategoryByName(category);
  return CreateFlexElemsGroupFromSequencesInCategory(info, listKey, title, lastOut);
}

}  // namespace

bool FlexibuttonIsInsertCode(const char* code) {
  return code && (std::strcmp(code, "IP") == 0 || std::strcmp(code, "ING") == 0 || std::strcmp(code, "ISA") == 0 ||
                  std::strcmp(code, "ISAA") == 0);
}

SFlexibuttonElem* NewFlexElemsFromInsertQuad(const char* code, const char* label, const char* arg1, const char* arg2,
                                             SFlexibuttonInfo* info, SFlexibuttonElem** lastOut, bool* severalOut) {
  if (gReadingInsertedPanel || !FlexibuttonIsInsertCode(code)) return nullptr;
  SFlexibuttonElem* last = nullptr;
  SFlexibuttonElem* first = nullptr;
  if (std::strcmp(code, "IP") == 0) {
    first = InsertPanel(label ? label : "", &last, severalOut);
  } else if (std::strcmp(code, "ING") == 0) {
    first = InsertNewGroup(info, &last);
  } else if (std::strcmp(code, "ISA") == 0) {
    first = InsertCategory(info, label ? label : "", arg1 ? arg1 : "", arg2, &last);
  } else {
    first = CreateFlexElemsGroupsFromAllSequencesInAllCategories(info, &last);
    if (first && severalOut) *severalOut = true;
  }
  if (first && lastOut) *lastOut = last;
  return first;
}

SFlexibuttonElem* FlexibuttonInfoDetachElems(SFlexibuttonInfo* info, SFlexibuttonElem** lastOut) {
  SFlexibuttonElem* first = info->first;
  for (SFlexibuttonElem* e = first; e; e = e->next) e->panel = nullptr;
  if (lastOut && info->last) *lastOut = info->last;
  info->first = info->last = nullptr;
  return first;
}
