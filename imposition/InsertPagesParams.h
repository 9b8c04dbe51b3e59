// The insert pages command's parameters ("InsertBlanks") as a record, and
// the only code in the command that names their keys (the shell's page
// insertion reads the same keys on its own). Every member is empty when its
// key is absent (or holds another type), so each reader keeps the default it
// gives a missing key.
//
// Some keys are read in more than one form, and the record keeps each form
// in a member of its own so that a cabinet read and written back is the one
// it was: the names the command reads as text or as an atom (the action,
// the size, the condition and its relation, the file's range, path and
// device-independent path), and the page numbers a user may type as a
// number or as text ("last").
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "core/cabinet/ZvCabParams.h"
#include "host/api/ASTypes.h"

struct SZvCab;

// The keys; the dialog's elements export under the same names.
namespace InsertKey {
inline constexpr char kAction[] = "Action";  // "Blanks" or "File"
inline constexpr char kCount[] = "Count";    // blank pages
inline constexpr char kWhere[] = "Where";    // kInsertWhereNames
inline constexpr char kPageNum[] = "PageNum";
inline constexpr char kWhatSize[] = "WhatSize";      // kInsertWhatSizeNames
inline constexpr char kSizeAsPage[] = "SizeAsPage";  // the page whose size "SameAsPage" takes
inline constexpr char kPage[] = "Page";              // the custom size (a page-size record)
inline constexpr char kRepeat[] = "Repeat";          // at intervals
inline constexpr char kRepeatInterval[] = "RepeatInterval";
inline constexpr char kPath[] = "Path";  // the file
inline constexpr char kDIPath[] = "DIPath";
inline constexpr char kRange[] = "Range";  // the file's pages: "AllDoc" or a range from FromPage to ToPage
inline constexpr char kFromPage[] = "FromPage";
inline constexpr char kToPage[] = "ToPage";
inline constexpr char kCopies[] = "Copies";
inline constexpr char kCollate[] = "Collate";
inline constexpr char kInsertEntireFile[] = "InsertEntireFile";  // at intervals: the whole file each time
inline constexpr char kPagesPerFileInsertion[] = "PagesPerFileInsertion";
inline constexpr char kRepeatFile[] = "RepeatFile";                // the file starts again when it runs out
inline constexpr char kCondition[] = "Condition";                  // kInsertConditionNames
inline constexpr char kConditionRelation[] = "ConditionRelation";  // kInsertRelationNames
inline constexpr char kConditionNumber[] = "ConditionNumber";
inline constexpr char kAdvanced[] = ".Advanced";  // the dialog shows the advanced part
inline constexpr char kRequires[] = "Requires";   // the version a stored step needs
inline constexpr char kSourceType[] = "Source:SourceType";
// A key never stored: the range describer's count and step keys, which the
// file's range does not have.
inline constexpr char kNeverStored[] = "WillNotOccur";
// What a run leaves in its process for the undo.
inline constexpr char kResultFirstPage[] = "Result:FirstPage";
inline constexpr char kResultPagesProcessed[] = "Result:PagesProcessed";
}  // namespace InsertKey

// The names of the choices, in the order of their indexes (the places are
// the shell's EInsertWhere).
inline constexpr const char* kInsertActionNames[] = {"Blanks", "File"};
inline constexpr const char* kInsertWhereNames[] = {"BeforeCur", "AfterCur", "AtStart", "AtEnd", "NewDoc", "AfterNum"};
inline constexpr const char* kInsertWhatSizeNames[] = {"SameAsCur", "Custom", "SameAsPage"};
inline constexpr const char* kInsertConditionNames[] = {"Always", "If", "Unless", "Until"};
inline constexpr const char* kInsertRelationNames[] = {"Odd", "Even", "LessThan", "AtLeast", "DivisibleBy"};
enum EInsertAction : ASInt32 { kInsertBlanks = 0, kInsertFile = 1 };
enum EInsertWhatSize : ASInt32 { kInsertSameAsCur = 0, kInsertCustom = 1, kInsertSameAsPage = 2 };

// A name read as text or as an atom: its index among names, absent when
// neither is there (the null atom counts as absent), unknown for another name.
struct SInsertChoice {
  ASInt32 absent, unknown;
};
ASInt32 InsertNameIndex(const std::optional<std::string>& text, const std::optional<ASAtom>& atom,
                        const char* const* names, ASInt32 count, const SInsertChoice& fallback);
template <std::size_t N>
ASInt32 InsertNameIndex(const std::optional<std::string>& text, const std::optional<ASAtom>& atom,
                        const char* const (&names)[N], const SInsertChoice& fallback) {
  return InsertNameIndex(text, atom, names, static_cast<ASInt32>(N), fallback);
}
// The text, else the atom's name; null when neither (or the null atom) is there.
const char* InsertNameText(const std::optional<std::string>& text, const std::optional<ASAtom>& atom);

struct SInsertPagesParams {
  std::optional<ASAtom> action{};
  std::optional<std::string> actionText{};
  std::optional<ASInt32> count{};
  std::optional<ASInt32> where{};  // index into kInsertWhereNames; kParamUnknownChoice for another atom
  std::optional<ASInt32> pageNum{};
  std::optional<std::string> pageNumText{};
  std::optional<ASAtom> whatSize{};
  std::optional<std::string> whatSizeText{};
  std::optional<ASInt32> sizeAsPage{};
  std::optional<std::string> sizeAsPageText{};
  std::optional<bool> repeat{};
  std::optional<ASInt32> repeatInterval{};
  std::optional<std::string> path{};
  std::optional<ASAtom> pathAtom{};
  std::optional<std::string> diPath{};
  std::optional<ASAtom> diPathAtom{};
  std::optional<ASAtom> range{};
  std::optional<std::string> rangeText{};
  std::optional<ASInt32> fromPage{}, toPage{};
  std::optional<std::string> fromPageText{}, toPageText{};
  std::optional<ASInt32> copies{};
  std::optional<bool> collate{};
  std::optional<bool> insertEntireFile{};
  std::optional<ASInt32> pagesPerFileInsertion{};
  std::optional<bool> repeatFile{};
  std::optional<ASAtom> condition{};
  std::optional<std::string> conditionText{};
  std::optional<ASAtom> relation{};
  std::optional<std::string> relationText{};
  std::optional<ASInt32> conditionNumber{};
  std::optional<bool> advanced{};
  std::optional<std::string> requiredVersion{};
  std::optional<ASAtom> sourceType{};

  static SInsertPagesParams FromCab(SZvCab* params);
  // Writes the members that are set (an unknown place leaves the key as it is).
  void ToCab(SZvCab* params) const;
  bool operator==(const SInsertPagesParams&) const = default;
  // Every member with its key (core/cabinet/ZvCabParams.h); Self is the record, const or not.
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);

  // The readers' views, with the defaults the command has always given.
  bool FileAction() const;  // "File" (absent or another name: blank pages)
  // The size; absent and unknown names as the caller has always read them.
  ASInt32 WhatSize(const SInsertChoice& fallback) const;
  ASInt32 Condition() const;  // "Always" when absent or unknown
  ASInt32 Relation() const;   // "Even" when absent or unknown
  bool Repeat() const { return repeat.value_or(false); }
  ASInt32 RepeatInterval() const { return repeatInterval.value_or(1); }
  const char* PathText() const { return InsertNameText(path, pathAtom); }
  const char* DIPathText() const { return InsertNameText(diPath, diPathAtom); }
  const char* RangeText() const { return InsertNameText(rangeText, range); }
};

// What a run recorded for its undo.
struct SInsertPagesResult {
  std::optional<ASInt32> firstPage{}, pagesProcessed{};

  static SInsertPagesResult FromCab(SZvCab* process);
  void ToCab(SZvCab* process) const;
  bool operator==(const SInsertPagesResult&) const = default;
  template <class Self, class Visit>
  static void ForEachField(Self& p, Visit&& visit);
};
