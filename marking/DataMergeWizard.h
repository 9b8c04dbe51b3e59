// The data merge's dialogs: the three-page wizard (how the records' pages
// are found, which data file, which fields) and the field dialog it opens
// from its fields page. They share one wizard state, made for one run of the
// wizard and freed at its end.
#pragma once

#include <string>

#include "marking/DataMergeSource.h"
#include "marking/DataMergeTextBlockDialog.h"
#include "marking/DataMergeTextBlockPreview.h"

struct SZvCab;
struct SZvCtlDialog;
struct SMacDialogInfo;

struct SMergeDialogInfo {
  ZvDataSourcePtr source;    // of the chosen file, or none
  std::string message;       // why the chosen file cannot be used
  std::string feedback;      // the summary of the file in use
  SZvCab* params = nullptr;  // lent
  // The last file that could not be read, so that it is not read again, and
  // why (shown again when it is chosen again, whatever was shown between).
  bool hasLastBad = false;
  std::string lastBadPath;
  std::string lastBadMessage;
  EZvDataSourceEncoding lastBadEncoding = kZvDataSourceUnicode;
  EZvDataSourceType lastBadType = kZvDataSourceCSV;
  // The text-block dialog: its preview and the row action that waits for
  // the dialog's rebuild (the dialog ends and is built anew around it).
  SMergeDialogTextBlockPreviewInfo blockPreview;
  STextBlockPendingAction blockAction;

  SMergeDialogInfo() = default;
  SMergeDialogInfo(const SMergeDialogInfo&) = delete;
  SMergeDialogInfo& operator=(const SMergeDialogInfo&) = delete;
  ~SMergeDialogInfo() { CleanupTextBlockPreview(&blockPreview); }
};

// Runs the wizard on the parameters (edited in place). The data source read
// on the source page when the user finished; null when cancelled. The caller
// owns the source.
SZvDataSource* RunDataMergeDialogSequence(SZvCab* params);

// ---- The field dialog
// The description for one field (a new one for Add, a copy for Edit); the
// caller owns it.
SZvCtlDialog* NewDataMergeFieldDialog(SZvCab* field, SZvCab* params, SMergeDialogInfo* state);
// Runs it on the field; true when confirmed (the field then holds the values).
bool ExecuteDataMergeFieldDialog(SZvCtlDialog* dialog, SZvCab* field, SZvCab* params, SZvDataSource* source);
// Fills the field's missing keys.
void FieldCabFillDefaultParams(SZvCab* field, SZvCab* params);
// The "Font" of the last "SimpleText" field that has one, with its "Size"
// (12 when missing) in *size; null when there is none.
const char* FieldCabFindLatestFieldFont(SZvCab* params, double* size);
// Fills an empty ".PreviewText" with the longest cell of the field's column
// among the first 100 records, else the text of "dlg.datamergefield.31".
void PerhapsFillSampleStringForField(SZvDataSource* source, SZvCab* field);
// A new item list of the named columns (non-empty names) in column order.
SZvCab* ItemListFromMergeFieldList(SZvDataSource* source);
