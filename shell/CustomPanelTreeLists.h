// Custom panels as tree item lists: what the panel editor's trees show.
//
// Every item is a tree item of the dialog framework ({"S" caption, "E" key
// atom (ASAtomNull when none), "I" level}) that also carries the panel line
// it stands for under "Q" (one line of the panel format, without its LF).
// Moving an item onto a panel reads that line; besides the panel codes the
// lines use the insert codes "IP", "ING", "ISA", "ISAA" and "XD" for header
// items that make nothing.
//
// Levels start at the level a builder is given; the items under an item are
// one level deeper, and the items under a level-1 item start collapsed
// (negative level, see FlexibuttonTreeItemLevelBelow). The lists read the
// sequences library, the saved panels and the message table; they open no
// window. Every list is a new cabinet the caller owns.
#pragma once

#include <string>

#include "core/cabinet/ZvCab.h"
#include "shell/CustomPanelModel.h"

// What a tree lists, and the pull-down keys of the left tree's kinds.
enum EFlexibuttonTreeListKind : ASInt32 {
  kFlexListStandardCommands = 1,  // "M": the standard panel's elements
  kFlexListSequences = 2,         // "S": the library's sequences by category
  kFlexListPanels = 4,            // "P": the saved panels with their elements
  kFlexListSpecial = 8,           // "X": the special elements
  kFlexListOnePanel = 16,         // the elements of one saved panel
  kFlexListRecord = 32,           // the elements of a panel record
  kFlexListEverything = 127       // "E": the four lists above under header items
};

// The key under which an item keeps its panel line.
inline constexpr const char* kFlexTreeItemLineKey = "Q";

// The kind of a pull-down key ("E", "M", "S", "P", "X"); any other key, the
// null atom included, gives kFlexListStandardCommands.
EFlexibuttonTreeListKind FlexibuttonTreeListKindForKey(ASAtom key);
// The pull-down key of one of the five left-tree kinds; ASAtomNull otherwise.
ASAtom FlexibuttonTreeListKeyForKind(ASInt32 kind);
// The left tree's pull-down: the five kinds with their captions, in the
// order everything, standard, sequences, panels, special. Caller owns it.
SZvCab* FlexibuttonTreeListKindItemList();

// The item list a tree of this kind shows: panelName for kFlexListOnePanel
// (nothing without one, stored or display form of the custom control panel
// both accepted), record for kFlexListRecord (nothing without one).
SZvCab* FlexibuttonTreeListForControl(ASInt32 listKind, const char* panelName, const SFlexibuttonInfo* record);

// The builders, each appending to list at the level given (1 at the top).
// The standard panel's lines, one item each.
void FlexibuttonTreeItemListStandardCommmands(SZvCab* list, ASInt32 level);
// "Every category" ("ISAA"), then one item per category sorted by caption
// ("ISA") with its sequences ("CS") under it; the add-new item left out.
void FlexibuttonTreeItemListAllSequenceCategories(SZvCab* list, ASInt32 level);
// The sequences of one category (a category-list key) in sorted order; false
// when the category or its sequences are missing.
bool FlexibuttonTreeItemListOneSequenceCategory(SZvCab* list, ASInt32 level, ASAtom category);
// One item per saved panel sorted by shown name ("IP"), its lines under it.
void FlexibuttonTreeItemListAllPanels(SZvCab* list, ASInt32 level);
// The lines of one saved panel (stored or display name); false when not saved.
bool FlexibuttonTreeItemListOnePanel(SZvCab* list, ASInt32 level, const char* name);
// The edit-panel and choose-panel elements.
void FlexibuttonTreeItemListSpecialCommmands(SZvCab* list, ASInt32 level);
// The header items of the four lists with each list under its header.
void FlexibuttonTreeItemListEverything(SZvCab* list, ASInt32 level);
// One item per element of the record, in order (members one level deeper);
// an element that writes no line gives an item with an empty caption, so
// item n is always element n.
void FlexibuttonTreeItemListFlexInfo(SZvCab* list, ASInt32 level, const SFlexibuttonInfo* record);
// One item per line of a text (CR or LF ends a line, 999 bytes at most);
// lines beginning with C one level deeper; global lines make no item.
void FlexibuttonTreeItemListQuadLines(SZvCab* list, ASInt32 level, const char* text);
// One item for one line: caption FlexibuttonDescribeSingleQuad, no key.
void FlexibuttonTreeItemListSingleQuadLine(SZvCab* list, ASInt32 level, const char* line);

// The caption of a panel line (cut to 999 bytes on a whole character); empty
// for codes that have none.
std::string FlexibuttonDescribeSingleQuad(const char* line);
// A label as captions show it: a label shorter than 100 bytes loses its
// mnemonic ampersands (the character after each is kept, so "&&" shows "&").
std::string FlexibuttonAmpStripper(const char* label);
// The level of the items under an item of this level: one deeper, collapsed
// under a level-1 item, keeping a collapsed sign below that.
ASInt32 FlexibuttonTreeItemLevelBelow(ASInt32 level);
