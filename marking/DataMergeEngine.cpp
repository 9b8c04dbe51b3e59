// The data merge engine (see DataMergeEngine.h): the run's state, the
// records loop over existing pages or master copies, the process callbacks
// and the checks the dialogs share.
#include "marking/DataMergeEngine.h"

#include "core/platform/ZvSystemInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "dialogs/status/StatusBox.h"
#include "engine/Alignment.h"
#include "engine/AnnotFlatten.h"
#include "engine/ImposeRun.h"
#include "engine/NewDocCopier.h"
#include "engine/PageMerge.h"
#include "marking/AddNumbersCommand.h"
#include "marking/AddNumbersParams.h"
#include "marking/DataMergeFiles.h"
#include "marking/DataMergeSource.h"
#include "marking/DataMergeTextBlock.h"
#include "marking/StickOnText.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/stamps/PageStamps.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pageinsert/PageDestinations.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "shell/DescriberPhrases.h"

namespace {

constexpr char kMergeTag[] = "/VELM_mergetext";
constexpr size_t kCellSize = 1000;  // a cell is read up to 999 bytes

// Numbers the new documents of the merges while the plug-in is loaded.
int gMergeDocumentNumber = 1;

// The source the wizard read for the run that follows it (see
// DataMergeKeepWizardSource).
ZvDataSourcePtr& WizardSource() {
  static ZvDataSourcePtr kept;
  return kept;
}

// The wizard's source when it is of the file, type and encoding and the file
// has not changed since it was read; null otherwise. The kept source is let
// go either way.
ZvDataSourcePtr TakeWizardSource(const char* path, EZvDataSourceType type, EZvDataSourceEncoding encoding) {
  ZvDataSourcePtr kept = std::move(WizardSource());
  if (!kept || path == nullptr || kept->pathName != path || kept->sourceType != type || kept->encoding != encoding ||
      !ZvDataSourceFileUnchanged(kept.get()))
    return nullptr;
  return kept;
}

void Say(char* message, size_t size, const std::string& text) {
  if (message != nullptr && size > 0) UTF8CopyTerm(message, size, text.c_str());
}

bool Fail(char* message, size_t size, const std::string& text) {
  Say(message, size, text);
  return false;
}

bool IsMasterMode(SZvCab* params) { return SDataMergeParams::FromCab(params).IsMaster(); }

SZvCab* FieldsOf(SZvCab* params) { return ZvCabGetCab(params, DataMergeKey::kFields); }

SZvCab* TextBlockOf(SZvCab* field) { return ZvCabGetCab(field, DataMergeFieldKey::kTextBlock); }

// The column a simple text (or, by page number, a file's page) comes from;
// lent by the field, null when it has none.
const char* FieldColumn(SZvCab* field, EZvDataMergeFieldMode mode) {
  using namespace DataMergeFieldKey;
  return ZvCabGetString(field, mode == kDataMergePDFByPageNumber ? kPageFieldName : kFieldName);
}

// Every column the fields use, in field order.
std::vector<std::string> UsedColumns(SZvCab* params) {
  std::vector<std::string> used;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(FieldsOf(params))) {
    SZvCab* field = item.cab;
    const char* name = nullptr;
    const EZvDataMergeFieldMode mode = DataMergeFieldMode(field);
    switch (mode) {
      case kDataMergeSimpleText:
      case kDataMergePDFByPageNumber: name = FieldColumn(field, mode); break;
      case kDataMergeTextBlock:
        for (std::string& column : DataMergeTextBlockColumns(field)) used.push_back(std::move(column));
        break;
      default: break;
    }
    if (name != nullptr) used.emplace_back(name);
  }
  return used;
}

// The column slots of the columns the fields use (those the source has).
std::vector<ASInt32> UsedSlots(SZvDataSource* source, SZvCab* params) {
  std::vector<ASInt32> slots;
  for (const std::string& column : UsedColumns(params)) {
    const ASInt32 slot = ZvDataSourceGetColumnOffset(source, column.c_str());
    if (slot >= 0) slots.push_back(slot);
  }
  return slots;
}

// True when every used cell of the row holds only spaces.
bool RowBlank(SZvDataSource* source, ASInt32 row, const std::vector<ASInt32>& slots) {
  char cell[kCellSize];
  for (const ASInt32 slot : slots) {
    if (!ZvDataSourceGetCellByColumnOffset(source, row, slot, cell, sizeof cell)) continue;
    if (std::string_view(cell).find_first_not_of(' ') != std::string_view::npos) return false;
  }
  return true;
}

// Which rows (by row offset, 1 to the last) are blank for the fields: the
// columns are looked up once for all rows.
std::vector<bool> BlankRows(SZvDataSource* source, SZvCab* params) {
  if (source == nullptr) return {};
  const ASInt32 last = ZvDataSourceGetLastDataRowOffset(source);
  std::vector<bool> blank(static_cast<size_t>(std::max<ASInt32>(last, 0)) + 1, false);
  if (FieldsOf(params) == nullptr) return blank;
  const std::vector<ASInt32> slots = UsedSlots(source, params);
  for (ASInt32 row = 1; row <= last; ++row) blank[static_cast<size_t>(row)] = RowBlank(source, row, slots);
  return blank;
}

// ---- The run

struct SDataMergeInfo {
  PDDoc doc = nullptr;
  ASInt32 startPageCount = 0;
  ZvDataSourcePtr source;
  SZvCab* params = nullptr;
  // The fields in key order, numbered 0 to count-1 before the run (lent by params).
  std::vector<SZvCab*> fields;
  SPageMergeInfo* merge = nullptr;
  bool ownsMerge = false;
  std::vector<std::string> fonts;        // font list, field order, duplicates kept
  std::vector<SAddTextInfo*> fieldText;  // per field: the record it prints with (lent)
  std::vector<SAddTextInfo*> fontText;   // per font slot: owned by the run
  // Per field, read once for all records: its parameters, its text
  // parameters, and whether the columns it names were found.
  std::vector<SDataMergeFieldParams> fieldParams;
  std::vector<SAddNumbersParams> fieldTextParams;
  std::vector<bool> fieldChecked;
  // Per text-block field in "Master" mode: its layout's frame, the same on
  // every copy of the master page it targets.
  std::vector<TextBlockFramePtr> fieldFrames;
  std::unique_ptr<SZvDataMergeFileInfo, ZvDataMergeFileInfoDeleter> files;
  ASInt32 inserted = 0;
  ASInt32 skipped = 0;    // blank records passed over
  ASInt32 unprinted = 0;  // records left when the document's pages ran out
  bool declined = false;  // the user stopped the run before it changed anything
  bool cancelled = false;
  std::vector<bool> blankRows;  // by row offset, when blank records are skipped
  // In "Master" mode, the first copy of each master page: what leads to a
  // master page (outline items, named destinations, other pages' links)
  // leads there once the master pages go.
  SPageDestinationMap masterCopies;

  // The add-text records with their fonts finalised (or discarded when an
  // error passes), the page-merge record when the run made it.
  void Release(bool discardFonts) {
    for (SAddTextInfo*& text : fontText) {
      DestroyAddTextInfo(text, discardFonts);
      text = nullptr;
    }
    files.reset();
    source.reset();
    if (ownsMerge) DestroyPageMergeInfo(merge);
    merge = nullptr;
  }
};

// Field k of the run (by its place in key order); null past the last.
SZvCab* FieldAt(const SDataMergeInfo& run, ASInt32 k) {
  return k >= 0 && static_cast<std::size_t>(k) < run.fields.size() ? run.fields[static_cast<std::size_t>(k)] : nullptr;
}

// The first font-list slot holding the field's font; -1 for a field without
// font or of a mode that prints no text.
ASInt32 FontSlotForField(SDataMergeInfo& run, SZvCab* field) {
  const EZvDataMergeFieldMode mode = DataMergeFieldMode(field);
  if (mode != kDataMergeSimpleText && mode != kDataMergeTextBlock) return -1;
  const char* value = ZvCabGetStringR(field, kAddNumbersFontKey);
  if (value == nullptr) return -1;
  const std::string font = value;
  for (size_t i = 0; i < run.fonts.size(); ++i)
    if (run.fonts[i] == font) return static_cast<ASInt32>(i);
  return -1;
}

bool PrepareFonts(SDataMergeInfo& run, ASInt32 fieldCount, char* message, size_t size) {
  for (ASInt32 k = 0; k < fieldCount; ++k) {
    SZvCab* field = FieldAt(run, k);
    if (field == nullptr) continue;
    const EZvDataMergeFieldMode mode = DataMergeFieldMode(field);
    const char* font = ZvCabGetStringR(field, kAddNumbersFontKey);
    if ((mode == kDataMergeSimpleText || mode == kDataMergeTextBlock) && font != nullptr) run.fonts.emplace_back(font);
  }
  run.fieldText.assign(static_cast<size_t>(fieldCount) + 1, nullptr);
  run.fontText.assign(run.fonts.size() + 1, nullptr);
  for (ASInt32 k = 0; k < fieldCount; ++k) {
    SZvCab* field = FieldAt(run, k);
    if (field == nullptr) continue;
    const ASInt32 slot = FontSlotForField(run, field);
    if (slot < 0) continue;
    if (run.fontText[static_cast<size_t>(slot)] == nullptr) {
      // Every character any field of this font can print, gathered beforehand.
      std::string chars;
      for (ASInt32 j = 0; j < fieldCount; ++j) {
        SZvCab* other = FieldAt(run, j);
        if (other == nullptr || FontSlotForField(run, other) != slot) continue;
        if (DataMergeFieldMode(other) != kDataMergeSimpleText) {
          chars += DataMergeInfoAllCharsForTextBlock(run.source.get(), other);
        } else if (const char* name = FieldColumn(other, kDataMergeSimpleText)) {
          chars += ZvDataSourceGetAllCharsForColumn(run.source.get(), name);
        }
      }
      char error[1000] = "";
      SAddTextInfoPlan plan{run.doc, run.fonts[static_cast<size_t>(slot)].c_str(), chars.c_str(), 0};
      plan.merge = run.merge;
      plan.tag = kMergeTag;
      SAddTextInfo* text = NewAddTextInfo(plan, error, sizeof error);
      if (text == nullptr) return Fail(message, size, error);
      run.fontText[static_cast<size_t>(slot)] = text;
    }
    run.fieldText[static_cast<size_t>(k)] = run.fontText[static_cast<size_t>(slot)];
  }
  return true;
}

// One field of one record onto page index h.
bool MergeField(SDataMergeInfo& run, ASInt32 k, ASInt32 row, ASInt32 first, ASInt32 pagesPerRecord, char* message,
                size_t size) {
  const int number = static_cast<int>(k + 1);
  SZvCab* field = FieldAt(run, k);
  if (field == nullptr) return Fail(message, size, FormatSystemMessage("datamerge.err.10", {number}));
  const SDataMergeFieldParams& f = run.fieldParams[static_cast<size_t>(k)];
  const ASInt32 target = f.TargetPageOrDefault();
  if (target < 1 || target > pagesPerRecord)
    return Fail(
        message, size,
        FormatSystemMessage("datamerge.err.12", {number, static_cast<int>(pagesPerRecord), static_cast<int>(target)}));
  // Stored counts may lie near the int limit: the page is found in 64 bits.
  const ASInt64 page = static_cast<ASInt64>(first) + target - 1;
  if (page >= PDDocGetNumPages(run.doc)) return true;
  const auto h = static_cast<ASInt32>(page);
  char cell[kCellSize] = "";
  switch (f.Mode()) {
    case kDataMergeSimpleText: {
      const char* column = FieldColumn(field, kDataMergeSimpleText);
      if (column == nullptr || *column == '\0')
        return Fail(message, size, FormatSystemMessage("datamerge.err.11", {number}));
      if (!ZvDataSourceColumnExists(run.source.get(), column))
        return Fail(message, size, FormatSystemMessage("datamerge.err.13", {number, column}));
      if (!ZvDataSourceGetCell(run.source.get(), row, column, cell, sizeof cell)) return true;
      if (cell[0] == '\0' || run.fieldText[static_cast<size_t>(k)] == nullptr) return true;
      PDPagePtr held(ZvPDDocAcquirePage(run.doc, h));
      AddTexttoPage(run.fieldText[static_cast<size_t>(k)], held.get(), run.fieldTextParams[static_cast<size_t>(k)],
                    cell, nullptr, nullptr);
      return true;
    }
    case kDataMergePDFByPageNumber: {
      const char* column = FieldColumn(field, kDataMergePDFByPageNumber);
      if (column == nullptr || *column == '\0')
        return Fail(message, size, FormatSystemMessage("datamerge.err.11", {number}));
      if (!ZvDataSourceColumnExists(run.source.get(), column))
        return Fail(message, size, FormatSystemMessage("datamerge.err.13", {number, column}));
      const char* path = f.path ? f.path->c_str() : nullptr;
      if (path == nullptr) return Fail(message, size, GetSystemMessage("common.err.nofile"));
      if (!ZvDataSourceGetCell(run.source.get(), row, column, cell, sizeof cell)) return true;
      // The page's gathered texts are finished first: placing the file's page
      // is a merge of its own, over them.
      PageMergeCloseGathered(run.merge);
      PDPagePtr held(ZvPDDocAcquirePage(run.doc, h));
      return ZvDataMergeHandleSingleFileRequest(run.files.get(), {held.get(), h, path, cell, field}, message, size);
    }
    case kDataMergeTextBlock: {
      // The same columns for every record: looked for at the first.
      if (!run.fieldChecked[static_cast<size_t>(k)]) {
        const std::vector<std::string> columns = DataMergeTextBlockColumns(field);
        if (columns.empty()) return Fail(message, size, GetSystemMessage("datamerge.err.27"));
        for (const std::string& column : columns)
          if (!ZvDataSourceColumnExists(run.source.get(), column.c_str()))
            return Fail(message, size, FormatSystemMessage("datamerge.err.13", {number, column.c_str()}));
        run.fieldChecked[static_cast<size_t>(k)] = true;
      }
      STextBlockFrame* frame = run.fieldFrames.empty() ? nullptr : run.fieldFrames[static_cast<size_t>(k)].get();
      DataMergeFormatTextBlock(run.doc, h, run.source.get(), run.fieldText[static_cast<size_t>(k)], field, row, false,
                               frame);
      return true;
    }
    default: return true;
  }
}

// True when every field prints text: their merges add only the fonts (and
// colour spaces) that all records share, never a resource of one record.
bool OnlyTextFields(SZvCab* params) {
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(FieldsOf(params))) {
    const EZvDataMergeFieldMode mode = DataMergeFieldMode(item.cab);
    if (mode != kDataMergeSimpleText && mode != kDataMergeTextBlock) return false;
  }
  return true;
}

// The master pages take the resources their copies in this record ended with
// (a merge only adds to a page's resources): the next copies then start with
// every font their fields name, their merges add nothing, and all of them
// share that one resource dictionary instead of a merged copy each.
void ShareResourcesWithMaster(SDataMergeInfo& run, ASInt32 first, ASInt32 masterPages) {
  for (ASInt32 i = 0; i < masterPages && first + i < PDDocGetNumPages(run.doc); ++i) {
    PDPagePtr copy(ZvPDDocAcquirePage(run.doc, first + i));
    const CosObj resources = CosDictGet(PDPageGetCosObj(copy.get()), atom.Resources);
    if (CosObjGetType(resources) != CosDict || !CosObjIsIndirect(resources)) continue;
    PDPagePtr master(ZvPDDocAcquirePage(run.doc, run.inserted + i));
    const CosObj masterDict = PDPageGetCosObj(master.get());
    if (!CosObjEqual(CosDictGet(masterDict, atom.Resources), resources)) {
      PageMergeKeepResources(resources);  // no longer the copy's alone
      CosDictPut(masterDict, atom.Resources, resources);
    }
  }
}

// The master pages' own direct resources and page stamp become indirect
// objects of equal content, so that the copies share them instead of copying
// them (neither is changed in place: a merge makes new resources, a stamp
// replaces the old).
void ShareMasterObjects(SDataMergeInfo& run, ASInt32 masterPages) {
  for (ASInt32 i = 0; i < masterPages; ++i) {
    PDPagePtr master(ZvPDDocAcquirePage(run.doc, run.inserted + i));
    const CosObj dict = PDPageGetCosObj(master.get());
    for (const ASAtom key : {atom.Resources, atom.VELM_pageid}) {
      const CosObj value = CosDictGet(dict, key);
      if (CosObjGetType(value) == CosDict && !CosObjIsIndirect(value)) CosDictPut(dict, key, CopyObjAsIndirect(value));
    }
  }
}

// The texts of one record's fields go onto each page in one merge, so the
// page gets one new content stream for them all; the gathering ends with the
// run, also when an error leaves it.
struct Gathering {
  SPageMergeInfo* merge;
  explicit Gathering(SPageMergeInfo* m) : merge(m) { PageMergeBeginGathering(merge); }
  ~Gathering() {
    if (!merge->gathering) return;
    try {
      PageMergeEndGathering(merge);
    } catch (...) {
      // Leaving through an error already: the page open stays as it was.
    }
  }
  Gathering(const Gathering&) = delete;
  Gathering& operator=(const Gathering&) = delete;
};

bool MergeRecords(SDataMergeInfo& run, char* message, size_t size) {
  SZvCab* params = run.params;
  const SDataMergeParams p = SDataMergeParams::FromCab(params);
  const bool master = p.IsMaster();
  const bool skipBlank = p.SkipBlankRecordsOrDefault();
  const ASInt32 n = run.inserted, m = run.startPageCount;
  const ASInt32 pagesPerRecord = master ? m : p.PagesPerRecordOrDefault();
  const ASInt32 poll = master ? std::max<ASInt32>(10, 1000 / std::max<ASInt32>(m, 1)) : 1000;
  const ASInt32 fieldCount = DataMergeParamsGetNumFields(params);
  const ASInt32 last = ZvDataSourceGetLastDataRowOffset(run.source.get());
  const ASInt32 pagesBefore = PDDocGetNumPages(run.doc);
  const SImposeProgress progress(true);
  const bool shareResources = master && OnlyTextFields(params);
  if (master) ShareMasterObjects(run, m);
  // What each copy takes from its master page, read once: the merge writes
  // only to the copies, and to a master page only its resources, which each
  // copy looks up afresh.
  std::vector<SPageCopyPlan> masterPlans;
  if (master)
    for (ASInt32 i = 0; i < m; ++i) masterPlans.push_back(PDDocReadPageCopyPlan(run.doc, n + i, kPageCopyOwnAnnots));
  run.fieldChecked.assign(static_cast<size_t>(fieldCount), false);
  if (master)
    for (ASInt32 k = 0; k < fieldCount; ++k) run.fieldFrames.emplace_back(NewTextBlockFrame());
  Gathering gathering(run.merge);
  ASInt32 first = n;
  for (ASInt32 row = 1; row <= last; ++row) {
    progress.Value(row);
    if (row % poll == 0 && CheckStatusBoxZvCancel(nullptr)) {
      run.cancelled = true;
      break;
    }
    const size_t at = static_cast<size_t>(row);
    if (skipBlank && at < run.blankRows.size() && run.blankRows[at]) {
      ++run.skipped;
      continue;
    }
    if (master) {
      first = PDDocGetNumPages(run.doc);
      std::vector<CosObj> masters, copies;
      for (ASInt32 i = 0; i < m; ++i) {
        const SPageCopyPlan& plan = masterPlans[static_cast<size_t>(i)];
        PDDocDuplicatePageByPlan(run.doc, plan, PDDocGetNumPages(run.doc) - 1);
        if (run.masterCopies.copyOf.size() < static_cast<size_t>(m))
          NotePageCopy(&run.masterCopies, run.doc, n + i, first + i);
        const PDPagePtr copy(ZvPDDocAcquirePage(run.doc, first + i));
        masters.push_back(plan.dict);
        copies.push_back(PDPageGetCosObj(copy.get()));
        // The copy tells which record it holds: every copy carries the
        // master page's identity, and the imposition information of a sheet
        // of records tells them apart by it.
        static const ASAtom kRecord = ASAtomFromString(kPageMergeRecordKey);
        CosDictPut(copies.back(), kRecord, CosNewInteger(PDDocGetCosDoc(run.doc), false, row));
      }
      // Links among the master pages lead among this record's copies (each
      // copy's links to its own page were pointed at it as it was copied).
      if (m > 1) PointCopiedLinksAtCopies(masters, copies);
    }
    for (ASInt32 k = 0; k < fieldCount; ++k) {
      if (MergeField(run, k, row, first, pagesPerRecord, message, size)) continue;
      if (message != nullptr && size > 0 && message[0] == '\0')
        Say(message, size, "Data merge internal error, failure with no message to report");
      return false;
    }
    PageMergeCloseGathered(run.merge);
    if (shareResources) ShareResourcesWithMaster(run, first, m);
    if (!master) {
      // The record's pages are counted in 64 bits: a stored count near the
      // int limit ends the pages instead of wrapping around.
      const ASInt64 next = static_cast<ASInt64>(first) + pagesPerRecord;
      for (ASInt64 i = first; i < next && i < PDDocGetNumPages(run.doc); ++i) {
        PDPagePtr held(ZvPDDocAcquirePage(run.doc, static_cast<ASInt32>(i)));
        PDPageNotifyContentsDidChange(held.get());
      }
      if (next >= pagesBefore) {
        // The pages ran out: the records left are not printed, and the run says how many.
        for (ASInt32 rest = row + 1; rest <= last; ++rest) {
          const size_t restAt = static_cast<size_t>(rest);
          if (!(skipBlank && restAt < run.blankRows.size() && run.blankRows[restAt])) ++run.unprinted;
        }
        break;
      }
      first = static_cast<ASInt32>(next);
    }
  }
  PageMergeEndGathering(run.merge);
  return true;
}

// What one merged page of a master copy costs in memory, about: the page's
// objects, its merged text and the share of the run's records (5 GB were
// measured for a million one-page records).
constexpr long long kMergedPageBytes = 8 * 1024;

// In "Master" mode every record makes copies of the master's pages: a run
// whose copies would need more memory than the machine has available is
// refused before it starts ("datamerge.err.toomuchmemory").
bool MasterCopiesFitInMemory(const SDataMergeInfo& run, ASInt32 rows, char* message, size_t size) {
  if (!IsMasterMode(run.params)) return true;
  const long long records = rows - std::count(run.blankRows.begin(), run.blankRows.end(), true);
  const long long pages = records * std::max<ASInt32>(run.startPageCount, 1);
  const long long needed = pages * kMergedPageBytes;
  const long long available = ZvAvailableMemoryBytes();
  if (available < 0 || needed <= available) return true;
  constexpr long long kMiB = 1024 * 1024;
  return Fail(
      message, size,
      FormatSystemMessage("datamerge.err.toomuchmemory", {static_cast<long>(pages), static_cast<long>(needed / kMiB),
                                                          static_cast<long>(available / kMiB)}));
}

// Each field's parameters and text parameters, read once for all records
// (the check before the run and the run itself).
void ReadFieldParams(SDataMergeInfo& run, ASInt32 fieldCount) {
  for (ASInt32 k = 0; k < fieldCount; ++k) {
    SZvCab* field = FieldAt(run, k);
    run.fieldParams.push_back(SDataMergeFieldParams::FromCab(field));
    run.fieldTextParams.push_back(SAddNumbersParams::FromCab(field));
  }
}

// Asks, as stick-on text does, before anything changes, whether to go on
// when a record's text field runs off the edge of its page (measured on the
// document's page for that record, or on the master page its copies take);
// asked once, for the first such text. False when the user says no. What
// does not change from record to record is read once: the fields' columns
// and parameters, and the size of each page measured on (in "Master" mode
// every record measures on the same master pages).
bool FieldsFitTheirPagesOrGoOn(SDataMergeInfo& run) {
  const SDataMergeParams p = SDataMergeParams::FromCab(run.params);
  const bool master = p.IsMaster();
  const bool skipBlank = p.SkipBlankRecordsOrDefault();
  const ASInt32 pages = PDDocGetNumPages(run.doc);
  const ASInt32 perRecord = master ? pages : p.PagesPerRecordOrDefault();
  const ASInt32 last = ZvDataSourceGetLastDataRowOffset(run.source.get());
  struct Measured {
    size_t k;
    ASInt32 target;  // from 1
    const char* column;
  };
  std::vector<Measured> measured;
  for (size_t k = 0; k < run.fieldParams.size(); ++k) {
    SZvCab* field = FieldAt(run, static_cast<ASInt32>(k));
    const char* column = field != nullptr ? FieldColumn(field, kDataMergeSimpleText) : nullptr;
    if (run.fieldText[k] == nullptr || run.fieldParams[k].Mode() != kDataMergeSimpleText || column == nullptr) continue;
    measured.push_back({k, run.fieldParams[k].TargetPageOrDefault(), column});
  }
  if (measured.empty()) return true;
  std::vector<std::optional<ASFixedPoint>> pageSizes(static_cast<size_t>(std::max<ASInt32>(pages, 0)));
  // Pages are counted in 64 bits: stored counts may lie near the int limit.
  ASInt64 first = 0;
  for (ASInt32 row = 1; row <= last && first < pages; ++row) {
    const size_t at = static_cast<size_t>(row);
    if (skipBlank && at < run.blankRows.size() && run.blankRows[at]) continue;
    for (const Measured& f : measured) {
      const ASInt64 at64 = first + f.target - 1;
      char cell[kCellSize] = "";
      if (at64 < first || at64 >= pages || !ZvDataSourceGetCell(run.source.get(), row, f.column, cell, sizeof cell) ||
          cell[0] == '\0')
        continue;
      const auto page = static_cast<ASInt32>(at64);
      std::optional<ASFixedPoint>& size = pageSizes[static_cast<size_t>(page)];
      if (!size) {
        PDPagePtr held(ZvPDDocAcquirePage(run.doc, page));
        size = AddTextPageSize(held.get());
      }
      const SAddNumbersParams& params = run.fieldTextParams[f.k];
      SAddTextRect rect;
      if (!AddTextGetMeasurement(run.fieldText[f.k], page, params, cell, &rect, &*size)) continue;
      if (AddTextRunsOffThePage(params, rect)) return ConfirmTextOffThePage(page + 1);
    }
    if (!master) first += perRecord;
  }
  return true;
}

bool RunMerge(SDataMergeInfo& run, char* message, size_t size) {
  SZvCab* params = run.params;
  const SDataMergeParams p = SDataMergeParams::FromCab(params);
  const char* path = p.FileText();
  if (path == nullptr) return Fail(message, size, GetSystemMessage("common.err.nofile"));
  const ASInt32 fieldCount = DataMergeParamsGetNumFields(params);
  if (fieldCount == 0) return Fail(message, size, GetSystemMessage("datamerge.err.16"));
  // The file as the wizard just read it, or read here.
  if (ZvDataSourcePtr read = TakeWizardSource(path, p.SourceTypeOrDefault(), p.EncodingOrDefault())) {
    run.source = std::move(read);
  } else if (!ZvDataSourceDefineFromFileName(run.source.get(), p.SourceTypeOrDefault(), p.EncodingOrDefault(), path,
                                             message, size) ||
             !ZvDataSourceParse(run.source.get(), message, size)) {
    return false;
  }
  run.files.reset(NewZvDataMergeFileInfo(run.source.get(), run.merge));
  const ASInt32 rows = ZvDataSourceGetNumDataRowsExcludingHeader(run.source.get());
  if (p.SkipBlankRecordsOrDefault()) {
    run.blankRows = BlankRows(run.source.get(), params);
    if (std::count(run.blankRows.begin(), run.blankRows.end(), true) == rows)
      return Fail(message, size, GetSystemMessage("datamerge.err.19"));
  }
  if (!ZvDataMergePrepareFileInfo(run.files.get(), params, message, size)) return false;
  // The page-count check comes before anything changes the document.
  if (!DataMergeCheckDocumentPageCount(run.source.get(), params, run.doc, run.startPageCount, true, message, size))
    return false;
  if (!MasterCopiesFitInMemory(run, rows, message, size)) return false;
  if (!PrepareFonts(run, fieldCount, message, size)) return false;
  ReadFieldParams(run, fieldCount);
  if (!FieldsFitTheirPagesOrGoOn(run)) {
    run.declined = true;
    return false;
  }
  // The master pages and the inserted file pages go; what was merged stays,
  // also after a failure part way and when an error passes through the run.
  const auto dropHelperPages = [&run, master = p.IsMaster()] {
    const ASInt32 drop = master && PDDocGetNumPages(run.doc) > run.startPageCount + run.inserted
                             ? run.startPageCount + run.inserted
                             : run.inserted;
    if (drop > 0 && drop < PDDocGetNumPages(run.doc)) {
      RetargetPageDestinations(run.doc, run.masterCopies);
      // Their fields leave the form with them: the records' pages have fields of their own.
      for (ASInt32 i = 0; i < drop; ++i) {
        const PDPagePtr page(ZvPDDocAcquirePage(run.doc, i));
        RemovedFieldsFromPage(page.get(), kFieldsOnlyForms);
      }
      PDDocDeletePagesWithBadStructRecovery(run.doc, 0, drop - 1, nullptr, nullptr);
    }
  };
  bool merged = false;
  {
    auto onError = OnFailure(dropHelperPages);
    merged = ZvDataMergeCopyFiles(run.files.get(), run.doc, -1, &run.inserted, message, size);
    if (merged) {
      StatusBoxCloser closer;
      const SImposeProgress progress(true);
      progress.Status("impdoc.status.merging");
      progress.Begin(rows);
      ZvCancelClearFlag();
      merged = MergeRecords(run, message, size);
      progress.End();
    }
  }
  // Records are skipped when every printed cell is blank, though other
  // columns may hold data: the run says how many.
  std::string note;
  if (merged && !run.cancelled && run.skipped > 0)
    note = FormatSystemMessage("datamerge.note.skipped", {static_cast<int>(run.skipped)});
  if (merged && !run.cancelled && run.unprinted > 0)
    note += (note.empty() ? "" : " ") +
            FormatSystemMessage("datamerge.note.unprinted", {static_cast<int>(run.unprinted), run.startPageCount});
  if (!note.empty()) Say(message, size, note);
  dropHelperPages();
  return merged;
}

}  // namespace

EZvDataMergeFieldMode DataMergeFieldMode(SZvCab* field) { return SDataMergeFieldParams::FromCab(field).Mode(); }

bool PerformDataMergeOnPDDoc(PDDoc doc, SZvCab* params, bool newDoc, SPageMergeInfo* merge, char* message,
                             size_t size) {
  Say(message, size, "");
  // Refused before anything is read or sized by the fields.
  const std::string damaged = DataMergeParamsDamagedKey(params);
  if (!damaged.empty()) return Fail(message, size, FormatSystemMessage("common.err.damagedparam", {damaged}));
  // The run keeps its tables by field number: the fields are numbered 0 to
  // count-1 first (their order stays).
  ZvCabArrayNormalize(FieldsOf(params));
  SDataMergeInfo run;
  run.doc = doc;
  run.params = params;
  for (const SZvCabArrayCab& field : ZvCabArrayCabs(FieldsOf(params))) run.fields.push_back(field.cab);
  run.startPageCount = PDDocGetNumPages(doc);
  run.source.reset(NewZvDataSource());
  run.merge = merge;
  if (merge == nullptr) {
    run.merge = NewPageMergeInfo();
    run.ownsMerge = true;
  }
  bool done = false;
  {
    // A run that an error ends writes no font: its fonts are discarded.
    ScopeGuard discard([&run] { run.Release(true); });
    done = RunMerge(run, message, size);
    discard.Dismiss();
  }
  run.Release(run.declined);
  if (run.declined) {
    Say(message, size, "");
    return false;
  }
  if (run.cancelled) {
    Say(message, size, newDoc ? "" : GetSystemMessage("datamerge.err.17"));
    return false;
  }
  return done;
}

void DataMergeKeepWizardSource(SZvDataSource* source) { WizardSource().reset(source); }

// ---- Process callbacks

void DataMergeFillProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:Initialise", DataMergeCallbackInitialise);
  CmdPutCallback(manager, "Control:CheckSource", ProcessControlNewdocCopierCheckSource);
  CmdPutCallback(manager, "Control:Start", DataMergeCallbackStart);
  CmdPutCallback(manager, "Control:Cancelled", ProcessControlNewdocCopierCancelled);
  CmdPutCallback(manager, "Control:Finish", DataMergeCallBackFinish);
  CmdPutCallback(manager, "Control:Terminate", DataMergeCallbackTerminate);
}

EProcManOutcome DataMergeCallbackInitialise(SZvCab* process, SZvCab* argument) {
  // The process's copy of the parameters ("Params").
  const std::string newDoc = std::string("Params:") + DataMergeKey::kNewDoc;
  if (!ZvCabKnown(process, newDoc.c_str())) ZvCabPutBool(process, newDoc.c_str(), true);
  // The work record and group identifier as stick-on text makes them, with
  // the class of merged data in front.
  if (AddNumberCallbackInitialise(process, argument) == kProcManStopped) return kProcManStopped;
  const char* group = ZvCabGetString(process, "Work:GroupID");
  PageMergeSetBDCExtra(ProcWorkGetPageMergeInfo(process),
                       ("/Class(DataMerge)/GroupID(" + std::string(group != nullptr ? group : "") + ")").c_str());
  return kProcManDone;
}

EProcManOutcome DataMergeCallbackStart(SZvCab* process, SZvCab* argument) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  if (doc == nullptr) return kProcManStopped;
  char message[1000] = "";
  if (PerformDataMergeOnPDDoc(doc, ZvCabGetCab(process, "Params"),
                              ProcessControlNewdocCopierIsNewDoc(process, argument), ProcWorkGetPageMergeInfo(process),
                              message, sizeof message)) {
    if (message[0] != '\0') NoteMessageUTF8(message);
    return kProcManDone;
  }
  if (message[0] != '\0') ErrMessageUTF8(message);
  ProcManMarkCancelProcess(process, message[0] != '\0' ? message : nullptr);
  return kProcManStopped;
}

EProcManOutcome DataMergeCallBackFinish(SZvCab* process, SZvCab* argument) {
  if (!ProcessControlNewdocCopierIsNewDoc(process, argument)) return kProcManDone;
  const std::string title = FormatSystemMessage("datamerge.title.doc", {gMergeDocumentNumber++});
  return ProcessControlNewdocCopierFinish(process, argument, title.c_str());
}

EProcManOutcome DataMergeCallbackTerminate(SZvCab* process, SZvCab*) {
  ProcWorkSetPageMergeInfo(process, nullptr);  // destroys the record
  return kProcManDone;
}

// ---- Checks and summaries

ASInt32 DataMergeParamsGetNumFields(SZvCab* params) {
  SZvCab* fields = FieldsOf(params);
  return ZvCabArrayCount(fields);
}

std::string DataMergeParamsDamagedKey(SZvCab* params) {
  using DataMergeKey::kFields;
  SZvCab* fields = FieldsOf(params);
  std::string key = ZvCabArrayKeyAbove(fields, kDataMergeMaxFields - 1, kFields);
  for (const SZvCabArrayCab& field : key.empty() ? ZvCabArrayCabs(fields) : std::vector<SZvCabArrayCab>()) {
    const std::string prefix =
        std::string(kFields) + ":" + std::to_string(field.index) + ":" + DataMergeFieldKey::kTextBlock;
    key = ZvCabArrayKeyAbove(TextBlockOf(field.cab), kDataMergeMaxTextBlockItems - 1, prefix.c_str());
    if (!key.empty()) break;
  }
  return key;
}

bool DataMergeCheckDocumentPageCount(SZvDataSource* source, SZvCab* params, PDDoc, ASInt32 pageCount, bool check,
                                     char* message, size_t size) {
  const SDataMergeParams p = SDataMergeParams::FromCab(params);
  if (p.IsMaster()) {
    // A master without pages is refused too: the records would have none.
    if (pageCount < 1 || (p.SinglePageMasterOrDefault() && pageCount != 1))
      return Fail(message, size, FormatSystemMessage("datamerge.err.14", {static_cast<int>(pageCount)}));
    return true;
  }
  if (source == nullptr || !check) return true;
  const ASInt32 rows = ZvDataSourceGetNumDataRowsExcludingHeader(source);
  const ASInt32 blank = p.SkipBlankRecordsOrDefault() ? ZvDataSourceCountRowsBlankForParams(source, params) : 0;
  const ASInt32 perRecord = p.PagesPerRecordOrDefault();
  const long long needed = static_cast<long long>(rows - blank) * perRecord;
  if (p.CheckPageCountOrDefault() && needed != pageCount)
    return Fail(message, size,
                FormatSystemMessage("datamerge.err.15", {static_cast<int>(pageCount), needed, static_cast<int>(rows),
                                                         static_cast<int>(perRecord)}));
  return true;
}

bool DataMergeCheckFieldNamesAgainstSource(SZvDataSource* source, SZvCab* params, char* buffer, size_t size) {
  if (source == nullptr || FieldsOf(params) == nullptr) return true;
  for (const std::string& column : UsedColumns(params)) {
    if (ZvDataSourceColumnExists(source, column.c_str())) continue;
    Say(buffer, size, column);
    return false;
  }
  return true;
}

const char* DataMergeAllFieldsGetNthUsedColumnName(SZvCab* params, ASInt32 n) {
  ASInt32 seen = 0;
  for (const SZvCabArrayCab& item : ZvCabArrayCabs(FieldsOf(params))) {
    SZvCab* field = item.cab;
    const EZvDataMergeFieldMode mode = DataMergeFieldMode(field);
    if (mode == kDataMergeSimpleText || mode == kDataMergePDFByPageNumber) {
      const char* name = FieldColumn(field, mode);
      if (name != nullptr && seen++ == n) return name;
    } else if (mode == kDataMergeTextBlock) {
      SZvCab* block = TextBlockOf(field);
      for (const SZvCabArrayCab& row : ZvCabArrayCabs(block)) {
        // The block's column items, as its layout and UsedColumns take them.
        SZvCab* item = row.cab;
        if (!STextBlockItemParams::FromCab(item).IsColumnItem()) continue;
        if (seen++ == n) return ZvCabGetString(item, TextBlockItemKey::kFieldName);
      }
    }
  }
  return nullptr;
}

bool ZvDataSourceRowBlankForParams(SZvDataSource* source, ASInt32 row, SZvCab* params) {
  if (source == nullptr || FieldsOf(params) == nullptr) return false;
  return RowBlank(source, row, UsedSlots(source, params));
}

ASInt32 ZvDataSourceCountRowsBlankForParams(SZvDataSource* source, SZvCab* params) {
  const std::vector<bool> blank = BlankRows(source, params);
  return static_cast<ASInt32>(std::count(blank.begin(), blank.end(), true));
}

bool DataMergeParamsFormatFieldCab(SZvCab* field, SZvCab*, char* buffer, size_t size) {
  if (field == nullptr) return false;
  const EZvDataMergeFieldMode mode = DataMergeFieldMode(field);
  const char* modeText = mode == kDataMergeSimpleText        ? GetSystemMessage("merge.mergemode.simpletext")
                         : mode == kDataMergePDFByPageNumber ? GetSystemMessage("merge.mergemode.pdfpageno")
                         : mode == kDataMergeTextBlock       ? GetSystemMessage("merge.mergemode.textblock")
                                                             : GetSystemMessage("common.unknownorbad");
  std::string subject;
  if (mode == kDataMergeTextBlock) {
    char summary[100] = "";
    DataMergeParamsTextBlockColumnSummary(nullptr, field, summary, sizeof summary);
    subject = summary;
  } else if (const char* name = FieldColumn(field, mode)) {
    subject = name;
  }
  if (subject.empty()) subject = GetSystemMessage("common.unknownorbad");
  subject.resize(UTF8CutLength(subject.data(), subject.size(), 99));
  Say(buffer, size,
      FormatSystemMessage(mode == kDataMergeTextBlock ? "merge.info.field.3" : "merge.info.field.2",
                          {modeText, subject.c_str()}));
  return true;
}

bool DataMergeParamsTextBlockColumnSummary(SZvCab*, SZvCab* field, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  const std::vector<std::string> columns = DataMergeTextBlockColumns(field);
  if (columns.empty()) {
    bool hasText = false;
    SZvCab* block = TextBlockOf(field);
    for (const SZvCabArrayCab& item : ZvCabArrayCabs(block)) {
      if (hasText) break;
      const std::optional<std::string> text = STextBlockItemParams::FromCab(item.cab).text;
      hasText = text && !text->empty();
    }
    Say(buffer, size, GetSystemMessage(hasText ? "merge.info.10" : "merge.info.11"));
    return true;
  }
  std::string list;
  for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + column;
  if (size > 20 && list.size() >= size) {
    list.resize(UTF8CutLength(list.data(), list.size(), size - 4));
    list += "...";
  }
  Say(buffer, size, list);
  return true;
}
