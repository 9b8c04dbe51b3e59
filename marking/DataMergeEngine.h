// The data merge engine: carries out the "VariableData" command on a
// document. It reads the data source, takes one record after the other and
// prints the record's cells onto the record's pages as simple texts (one
// add-text record and one embedded font per distinct font of the run), or
// places pages of other PDF files chosen by a page number in the record. A
// record's pages are the next pages of the document ("Existing") or fresh
// copies of the master document's pages ("Master"). Every text it writes is
// marked "/VELM_mergetext" with the run's "/Class(DataMerge)/GroupID(...)",
// so the peel-off command for merged data finds it again.
//
// Also the checks, summaries and blank-record tests that the wizard and the
// field dialog use.
//
// Failures answer false with a message in the caller's buffer (cut to
// size - 1 bytes, never half a character).
#pragma once

#include <cstddef>

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"
#include "marking/DataMergeParams.h"
#include "marking/DataMergeSource.h"

struct SZvCab;
struct SZvDataSource;
struct SPageMergeInfo;

// The field's "FieldMode" ("SimpleText" when missing; unknown for another atom).
EZvDataMergeFieldMode DataMergeFieldMode(SZvCab* field);

// ---- Process callbacks of the command
// Puts "Control:Initialise", "Control:CheckSource" (the new-document copier),
// "Control:Start", "Control:Cancelled" and "Control:Finish".
void DataMergeFillProcessControlCab(SZvCab* manager);
// "NewDoc" 1 when absent; the run's page-merge record and group identifier
// ("Work:GroupID", "Result:GroupID", the record's property text).
EProcManOutcome DataMergeCallbackInitialise(SZvCab* process, SZvCab* argument);
// The whole merge; a failure is shown and cancels the run.
EProcManOutcome DataMergeCallbackStart(SZvCab* process, SZvCab* argument);
// Opens the new document under "datamerge.title.doc" with the running number.
EProcManOutcome DataMergeCallBackFinish(SZvCab* process, SZvCab* argument);
// Frees the run's page-merge record.
EProcManOutcome DataMergeCallbackTerminate(SZvCab* process, SZvCab* argument);

// The merge of the parameters' data file into doc. With no page-merge record
// one is made (and freed) here. False with a message on failure; false with
// no message when a merge into a new document was cancelled. True on success,
// with the note of how many blank records were skipped in the message buffer
// (empty when none was). Host errors pass on after the clean-up.
bool PerformDataMergeOnPDDoc(PDDoc doc, SZvCab* params, bool newDoc, SPageMergeInfo* merge, char* message, size_t size);

// Keeps the source the wizard read and parsed (taking it; null lets the kept
// one go, a later one replaces it) for the next merge run. That run lets it
// go and, when it is of the run's file, type and encoding and the file's size
// and modification time are as when it was read, merges from it instead of
// reading the file again.
void DataMergeKeepWizardSource(SZvDataSource* source);

// ---- Checks and summaries for the dialogs
// The number of fields "Fields" holds (0 without).
ASInt32 DataMergeParamsGetNumFields(SZvCab* params);
// The most fields one merge holds (the wizard adds no more) and the most
// items of one text block (its "add all" makes one per column of the file).
inline constexpr ASInt32 kDataMergeMaxFields = 9999;
inline constexpr ASInt32 kDataMergeMaxTextBlockItems = 2 * kZvDataSourceMaxColumns;
// The key ("Fields:N" or "Fields:K:TextBlock:N") of a stored index above
// those limits; empty when there is none. The dialog, the describer and the
// run refuse such parameters before they make a row, a line or a table
// entry per field.
std::string DataMergeParamsDamagedKey(SZvCab* params);
// "Master": a master of no pages, or of other than one page when
// "SinglePageMaster" is set: "datamerge.err.14" with its count. "Existing"
// (only with a source and check set): the pages the records need against
// pageCount when "CheckPageCount" is set ("datamerge.err.15").
bool DataMergeCheckDocumentPageCount(SZvDataSource* source, SZvCab* params, PDDoc doc, ASInt32 pageCount, bool check,
                                     char* message, size_t size);
// False with the first used column name the source lacks in buffer; true
// when all exist or there is no source or no "Fields".
bool DataMergeCheckFieldNamesAgainstSource(SZvDataSource* source, SZvCab* params, char* buffer, size_t size);
// The n-th column name used by the fields, in field order; null after the last.
const char* DataMergeAllFieldsGetNthUsedColumnName(SZvCab* params, ASInt32 n);
// True when every used column's cell in the row is empty or spaces (a cell
// that cannot be read counts as blank); false without "Fields".
bool ZvDataSourceRowBlankForParams(SZvDataSource* source, ASInt32 row, SZvCab* params);
ASInt32 ZvDataSourceCountRowsBlankForParams(SZvDataSource* source, SZvCab* params);
// One summary line of a field ("merge.info.field.2" or ".3"); false only for
// a missing field.
bool DataMergeParamsFormatFieldCab(SZvCab* field, SZvCab* params, char* buffer, size_t size);
// A text block's column names joined by ", " ("..." when cut); without a
// column "merge.info.10" (it has text items) or "merge.info.11".
bool DataMergeParamsTextBlockColumnSummary(SZvCab* ignored, SZvCab* field, char* buffer, size_t size);
