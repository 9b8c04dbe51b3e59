// The other PDF files of a data merge's "PDFByPageNumber" fields: which pages
// of each file the records name (the lowest to the highest page number found
// in the field's column), their insertion at the front of the document once
// per run, and the placement of the page one cell names onto a record's page.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/api/HostCalls.h"

struct SZvCab;
struct SZvDataSource;
struct SPageMergeInfo;

struct SZvDataMergePerFileInfo {
  std::string path;
  ASInt32 lowest = 999999999;
  ASInt32 highest = -1;
  ASInt32 highestRow = 0;  // the data row that asks for the highest page
  ASInt32 inserted = 0;    // pages inserted from the file
  ASInt32 firstIndex = 0;  // index in the document of its first inserted page
};

struct SZvDataMergeFileInfo {
  SZvDataSource* source = nullptr;             // lent
  SZvCab* params = nullptr;                    // lent
  std::vector<SZvDataMergePerFileInfo> files;  // a file first met later comes earlier
  bool anyInsert = false;
  ASInt32 startIndex = 0;
  ASInt32 totalInserted = 0;
  SPageMergeInfo* merge = nullptr;  // lent
};

SZvDataMergeFileInfo* NewZvDataMergeFileInfo(SZvDataSource* source, SPageMergeInfo* merge);
void DestroyZvDataMergeFileInfo(SZvDataMergeFileInfo* info);  // null is ignored
struct ZvDataMergeFileInfoDeleter {
  void operator()(SZvDataMergeFileInfo* info) const { DestroyZvDataMergeFileInfo(info); }
};

// A cell of digits and spaces is a page number, its digits read as one
// number; an empty or blank cell reads as 0, like "0": it places nothing (a
// record that names no page, or a blank record). False for any other
// character or a number above 999,999,999.
bool DataMergeReadPageNumber(const char* cell, ASInt32* number);

// Scans every "PDFByPageNumber" field: "datamerge.err.33" without "Path" or
// "PageFieldName"; the bad-page-number text for a cell that is no number.
bool ZvDataMergePrepareFileInfo(SZvDataMergeFileInfo* info, SZvCab* params, char* message, size_t size);
// Gathers the lowest and highest page number of one column for the file.
bool ZvDataMergeHandleFileColumn(SZvDataMergeFileInfo* info, const char* path, const char* column, char* message,
                                 size_t size);
// The record of the path (exact comparison), made at the head when absent.
SZvDataMergePerFileInfo* ZvDataMergePerFileInfoForFile(SZvDataMergeFileInfo* info, const char* path);
// Inserts each file's page range, the first file after the index (-1: at
// the front), each next one behind the previous; *count gets the pages
// inserted. "datamerge.err.32" with the path when a file's pages cannot be
// inserted.
bool ZvDataMergeCopyFiles(SZvDataMergeFileInfo* info, PDDoc doc, ASInt32 after, ASInt32* count, char* message,
                          size_t size);
// One cell's request for a page of an inserted file.
struct SDataMergeFileRequest {
  PDPage page = nullptr;       // the page it goes on
  ASInt32 target = 0;          // that page's index
  const char* path = nullptr;  // the file
  const char* cell = nullptr;  // the cell: the page number in the file
  SZvCab* field = nullptr;     // the field's placement parameters
};
// Places the inserted page that the cell names onto the page at target index.
bool ZvDataMergeHandleSingleFileRequest(SZvDataMergeFileInfo* info, const SDataMergeFileRequest& request, char* message,
                                        size_t size);
