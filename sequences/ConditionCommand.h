// The Condition command ("Condition"): a step of a command list that
// branches. It holds sub-conditions 1..n, each with a nested command list,
// and an "otherwise" list; a run tests the sub-conditions in order on the
// source document and replays the list of the first that holds, or the
// otherwise list when none does.
//
// Parameters: "Condition" (records under 1..n), "Subcommands" (command lists:
// key k for sub-condition k, key 0 for otherwise), ".EE%d" (the dialog's open
// rows), "Requires", "Interactive", ".PlayControl". A sub-condition record has
// "Class" (NumPages, PageSizes, Fields) and the keys of its class; every
// record inherits what it does not set from record 1 (so all test the same
// class).
#pragma once

#include <cstddef>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

enum EConditionClass : ASInt32 { kConditionNumPages = 0, kConditionPageSizes = 1, kConditionFields = 2 };
enum EConditionNumPagesTest : ASInt32 {
  kNumPagesUnknown = 0,
  kNumPagesOdd = 1,
  kNumPagesEven = 2,
  kNumPagesDivisibleBy = 3,
  kNumPagesNotDivisibleBy = 4,
  kNumPagesLessThan = 5,
  kNumPagesAtLeast = 6,
  kNumPagesEqual = 7,
  kNumPagesNotEqual = 8,
  kNumPagesRemainderLessOrEqual = 9,
  kNumPagesInList = 10,
};
enum EConditionPageSizesTest : ASInt32 {
  kPageSizesExactly = 0,
  kPageSizesNotExactly = 1,
  kPageSizesLarger = 2,
  kPageSizesNotLarger = 3,
  kPageSizesTall = 4,
  kPageSizesWide = 5,
  kPageSizesBleed = 6,
};
enum EConditionPageSizesWhich : ASInt32 { kPageSizesAny = 0, kPageSizesAll = 1 };
enum EConditionFieldsTest : ASInt32 {
  kFieldsExactly = 0,
  kFieldsNotExactly = 1,
  kFieldsStarts = 2,
  kFieldsContains = 3,
  kFieldsBlank = 4,
  kFieldsNotBlank = 5,
};

// The feature a confirmed dialog writes into "Requires".
inline constexpr char kSequenceCommandsFeature[] = "vf5base2[VF 5.0/VBF 5.0 alpha]";

// The field code a new sub-condition tests: the document's file name.
inline constexpr char kConditionDefaultFieldsCode[] = "[Doc:FileName]";

// ---- Reading a record (a missing or unlisted atom gives the default)
EConditionClass ConditionRecordClass(SZvCab* record);
EConditionNumPagesTest ConditionRecordNumPagesTest(SZvCab* record);
EConditionPageSizesTest ConditionRecordPageSizesTest(SZvCab* record);
EConditionPageSizesWhich ConditionRecordPageSizesWhich(SZvCab* record);
EConditionFieldsTest ConditionRecordFieldsTest(SZvCab* record);
// The atom names of the enumerations' values ("?" outside them).
const char* ConditionClassName(ASInt32 value);
const char* ConditionNumPagesTestName(ASInt32 value);
const char* ConditionPageSizesTestName(ASInt32 value);
const char* ConditionPageSizesWhichName(ASInt32 value);
const char* ConditionFieldsTestName(ASInt32 value);

// ---- Parameters
// Sub-condition 1 with the defaults of every class.
void ConditionFillDefaultParams(SZvCab* params);
// Writes "Condition:1:NumPagesValue1" (4) and "...Value2" (8) back so that both exist.
void ConditionFillInDefaultParamsIfMissing(SZvCab* params);
// The number of sub-conditions (at least 1 unless "Subcommands" has no numeric key).
ASInt32 ConditionMaxSubconditionIndex(SZvCab* params);
// The most sub-conditions one Condition command holds; the dialog adds no
// more, and a stored list with a higher index is damaged.
inline constexpr ASInt32 kConditionMaxSubconditions = 999;
// The key ("Condition:N" or "Subcommands:N") of a stored index above
// kConditionMaxSubconditions; empty when there is none. The run, the dialog
// and the describer refuse such parameters before they walk the
// sub-conditions.
std::string ConditionDamagedKey(SZvCab* params);
// The command's check of its parameters (its dialog's too): damaged keys and
// the numbers of page-count tests that use them (1 to 999,999).
void ConditionCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
// A new cabinet: record 1 with record k copied over it (k != 1); the caller owns it.
SZvCab* ConditionCopySubConditionParams(SZvCab* params, ASInt32 k);
// True when the class is not NumPages or the page-count test is not Unknown.
bool SubConditionChangedFromDefault(SZvCab* record);

// ---- Evaluating a record on a document
bool SubConditionNumPagesTest(SZvCab* record, ASInt32 pageCount);
// One page's size test; a size test without a usable reference shows
// "common.err.nopagesize", sets *stop and answers false.
bool SubConditionPageSizeTestForPageOffset(SZvCab* record, PDDoc doc, ASInt32 page, bool* stop);
// All or Any over the document's pages.
bool SubConditionPageSizesTest(SZvCab* record, PDDoc doc, bool* stop);
// The relation of the texts themselves, after both lose their leading and
// trailing spaces (case ignored).
bool ConditionFieldsCompare(EConditionFieldsTest test, const char* expanded, const char* match);
bool SubConditionFieldsTest(SZvCab* record, PDDoc doc);
// The record's test on the document by its class.
bool SubConditionHolds(SZvCab* record, PDDoc doc, bool* stop);

// ---- Describing
// The words for sub-condition k (k = 0 gives sub-condition 1).
std::string ConditionFormatForSubcondition(SZvCab* params, ASInt32 k);
SZvCab* CmdMgrConditionDescriber(SZvCab* manager, SZvCab* params);

// ---- The command
SZvCab* NewCmdMgrForCondition();
EProcManOutcome ConditionCallBackStart(SZvCab* process, SZvCab* argument);
// The dialog (ConditionDialog.cpp): 1 when confirmed, params updated in place.
ASBool CmdMgrConditionUI(SZvCab* manager, SZvCab* params);
// The confirmation's checks on the exported values: the message of the first
// failure (empty when they pass).
std::string ConditionDialogCheck(SZvCab* values);
