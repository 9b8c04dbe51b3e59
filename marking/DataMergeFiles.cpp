// The other PDF files of the data merge (see DataMergeFiles.h).
#include "marking/DataMergeFiles.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageTable.h"
#include "core/text/TextFormat.h"
#include "core/text/Utf8.h"
#include "host/api/HostException.h"
#include "marking/DataMergeEngine.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeSource.h"
#include "marking/StickOnArtPlacement.h"
#include "shell/InsertPages.h"

namespace {

// The ceiling keeps an accepted page number within ASInt32 and equals the starting value of a
// file's lowest, so the first number found always replaces or matches it.
constexpr ASInt32 kMaxPageNumber = 999999999;

// Yields false in every case, so a caller can report and leave in one return statement. With a
// null or zero-sized buffer the text is dropped and only the false remains.
bool Fail(char* message, size_t size, const std::string& text) {
  if (message != nullptr && size > 0) UTF8CopyTerm(message, size, text.c_str());
  return false;
}

// The page count of the file the insertion parameters name; -1 when it
// cannot be opened (the insertion then says why).
ASInt32 FilePageCount(SZvCab* insert) {
  ASInt32 pages = -1;
  try {
    bool wasOpen = false;
    // The opening took a reference of its own, as the insertion's does.
    PDDocPtr file(OpenForInsertFile(insert, "DIPath", "Path", false, &wasOpen));
    // Both a null document and a HostException end as -1, which the copying step treats as "length
    // unknown" and not as an error of its own.
    if (file == nullptr) return -1;
    pages = PDDocGetNumPages(file.get());
  } catch (const HostException&) {
    return -1;
  }
  return pages;
}

}  // namespace

// The caller owns the result and must give it to DestroyZvDataMergeFileInfo. Source and merge are
// only lent, so they have to outlive it.
SZvDataMergeFileInfo* NewZvDataMergeFileInfo(SZvDataSource* source, SPageMergeInfo* merge) {
  auto* info = new SZvDataMergeFileInfo;
  info->source = source;
  info->merge = merge;
  return info;
}

void DestroyZvDataMergeFileInfo(SZvDataMergeFileInfo* info) { delete info; }

bool DataMergeReadPageNumber(const char* cell, ASInt32* number) {
  long long value = 0;
  for (const char* c = cell; *c != '\0'; ++c) {
    // Spaces are skipped wherever they stand, so "1 2" reads as 12.
    if (*c == ' ') continue;
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    // Testing after each digit keeps the sum small: at most 999,999,999 goes into the next step,
    // which gives no more than 9,999,999,999 and fits a long long. On failure *number is left
    // untouched.
    if (value > kMaxPageNumber) return false;
  }
  *number = static_cast<ASInt32>(value);
  return true;
}

// Fields that name the same path share one record, so their columns widen one common range and the
// file is inserted once.
SZvDataMergePerFileInfo* ZvDataMergePerFileInfoForFile(SZvDataMergeFileInfo* info, const char* path) {
  for (SZvDataMergePerFileInfo& file : info->files)
    if (file.path == path) return &file;
  // Inserting at the head moves the other records, so a pointer returned by an earlier call must
  // not be used after a call that adds a file.
  info->files.insert(info->files.begin(), SZvDataMergePerFileInfo{});
  info->files.front().path = path;
  return &info->files.front();
}

bool ZvDataMergeHandleFileColumn(SZvDataMergeFileInfo* info, const char* path, const char* column, char* message,
                                 size_t size) {
  SZvDataMergePerFileInfo* file = ZvDataMergePerFileInfoForFile(info, path);
  char cell[1000];
  for (ASInt32 row = 1; row <= ZvDataSourceGetLastDataRowOffset(info->source); ++row) {
    // A cell that cannot be read ends the scan without an error, and the rows gathered so far
    // stand.
    if (!ZvDataSourceGetCell(info->source, row, column, cell, sizeof cell)) break;
    ASInt32 number = 0;
    if (!DataMergeReadPageNumber(cell, &number)) {
      const SFormatArg args[] = {cell, column, static_cast<int>(row)};
      std::string text;
      FormatCheckedString(text, "Data merge error: bad page number '%s' from column %s, row %d", args, 3);
      return Fail(message, size, text);
    }
    // Zero names no page, so it must not pull the lowest number down.
    if (number == 0) continue;
    file->lowest = std::min(file->lowest, number);
    // This has to run before highest is raised, or the comparison could never succeed. Cells 4, 9,
    // 2, 9 give lowest 2, highest 9 and highestRow 2, the first row to ask for page 9.
    if (number > file->highest) file->highestRow = row;
    file->highest = std::max(file->highest, number);
    info->anyInsert = true;
  }
  return true;
}

// Must run before ZvDataMergeCopyFiles, which inserts only the ranges gathered here. The first bad
// field or cell stops the scan.
bool ZvDataMergePrepareFileInfo(SZvDataMergeFileInfo* info, SZvCab* params, char* message, size_t size) {
  info->params = params;
  SZvCab* fields = ZvCabGetCab(params, DataMergeKey::kFields);
  for (const SZvCabArrayCab& field : ZvCabArrayCabs(fields)) {
    const SDataMergeFieldParams f = SDataMergeFieldParams::FromCab(field.cab);
    if (f.Mode() != kDataMergePDFByPageNumber) continue;
    if (!f.path || !f.pageFieldName) return Fail(message, size, GetSystemMessage("datamerge.err.33"));
    if (!ZvDataMergeHandleFileColumn(info, f.path->c_str(), f.pageFieldName->c_str(), message, size)) return false;
  }
  return true;
}

bool ZvDataMergeCopyFiles(SZvDataMergeFileInfo* info, PDDoc doc, ASInt32 after, ASInt32* count, char* message,
                          size_t size) {
  *count = 0;
  // The count on failure is the growth of the document since this point, so it includes pages of
  // earlier files and of a partly finished insertion.
  const ASInt32 before = PDDocGetNumPages(doc);
  info->startIndex = after + 1;
  ASInt32 index = after + 1;
  for (SZvDataMergePerFileInfo& file : info->files) {
    // The placement later computes from this index. With after = -1, a first file with pages 3 to
    // 7 starts at 0 and takes five pages, so the next file starts at 5.
    file.firstIndex = index;
    // The columns for this file held nothing but blanks or zeros, so there is no range to insert.
    if (file.highest < 0) continue;
    ZvCabPtr insert(ZvCabNewInner());
    ZvCabPutStringCopy(insert.get(), "Path", file.path.c_str());
    ZvCabPutAtom(insert.get(), "Range", ASAtomFromString("SubDoc"));
    // The whole span is inserted, including pages between the two ends that no record names, so a
    // page's position follows from its number by subtraction.
    ZvCabPutInt(insert.get(), "FromPage", file.lowest);
    ZvCabPutInt(insert.get(), "ToPage", file.highest);
    // A record asking for a page beyond the file's end is named, with the
    // page and the file's length, before anything is inserted.
    const ASInt32 pages = FilePageCount(insert.get());
    // A length of -1 passes this test on purpose, leaving the insertion below to fail and choose
    // the message.
    if (pages >= 0 && file.highest > pages) {
      *count = PDDocGetNumPages(doc) - before;
      return Fail(message, size,
                  FormatSystemMessage("datamerge.err.34",
                                      {static_cast<int>(ZvDataSourceGetRowLineNumber(info->source, file.highestRow)),
                                       static_cast<int>(file.highest), file.path.c_str(), static_cast<int>(pages)}));
    }
    ASInt32 inserted = 0;
    bool done = false;
    try {
      // InsertFilePages takes the index of the page to insert behind, hence one less than the
      // index of the first new page.
      done = InsertFilePages(doc, index - 1, insert.get(), false, &inserted);
    } catch (...) {
      done = false;
    }
    // A short insertion counts as failure too, since the index arithmetic relies on the full span
    // being present.
    if (!done || inserted != file.highest - file.lowest + 1) {
      // What did arrive is counted, so that the caller takes it away again.
      *count = PDDocGetNumPages(doc) - before;
      // A file no longer there is said to be gone, not only that its pages could not come.
      std::error_code missing;
      // The error_code form does not throw, and a check that itself fails is not reported as a
      // missing file.
      const bool gone = !std::filesystem::exists(std::filesystem::path(file.path), missing) && !missing;
      return Fail(message, size,
                  FormatSystemMessage(gone ? "datamerge.err.gone" : "datamerge.err.32", {file.path.c_str()}));
    }
    file.inserted = inserted;
    index += inserted;
    *count += inserted;
  }
  info->totalInserted = *count;
  return true;
}

// Needs the indexes set by ZvDataMergeCopyFiles, and the inserted pages must still be where it put
// them.
bool ZvDataMergeHandleSingleFileRequest(SZvDataMergeFileInfo* info, const SDataMergeFileRequest& request, char* message,
                                        size_t size) {
  ASInt32 number = 0;
  if (!DataMergeReadPageNumber(request.cell, &number)) return Fail(message, size, GetSystemMessage("datamerge.err.33"));
  if (number == 0 || request.page == nullptr) return true;
  const SZvDataMergePerFileInfo* file = ZvDataMergePerFileInfoForFile(info, request.path);
  // A path that was never scanned gets a fresh record here, whose highest of -1 makes the request
  // fail.
  if (file->highest < 0 || number < file->lowest || number > file->highest)
    return Fail(message, size, GetSystemMessage("datamerge.err.33"));
  // With firstIndex 5 and lowest 3, a cell of 4 gives the page at index 6.
  StickOnOneArt(info->merge, PDPageGetDoc(request.page), request.field, request.target,
                file->firstIndex + number - file->lowest);
  return true;
}
