// The split-and-merge command ("SplitAndMerge"): cuts the source document
// into pieces, replays a nested command list on each piece as a document of
// its own, then joins the processed pieces in piece order (RejoinInOrder,
// into a new copy of the source or into the source itself) or keeps them as
// separate documents opened in windows (LeaveSplit, at most 9).
//
// Parameters: "SplitType" (PageCount; PageSize defines no pieces),
// "PageCountSplitType" (List, EqualGroups, OddEven, Duplicates), "PageList"
// (List: the page list of piece i under key i), "PageListMaxPage" (List: the
// page count the source must have), "EqualGroupSize", "DuplicateCount",
// "MergeType", "NewDoc", "Subcommands" (nested lists by key, or the atom
// None), "WriteFileName" (title pattern of separate pieces), "WriteDirectory".
// The page copying is the engine's fast page mover.
#pragma once

#include <memory>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SFastPageMoverPageRefArray;

enum EPartialsSplitType : ASInt32 { kSplitPageCount = 1, kSplitPageSize = 2 };
enum EPartialsPageCountSplitType : ASInt32 {
  kPageCountList = 1,
  kPageCountEqualGroups = 2,
  kPageCountOddEven = 3,
  kPageCountDuplicates = 4,
};
enum EPartialsMergeType : ASInt32 { kMergeLeaveSplit = 1, kMergeRejoinInOrder = 2 };

// The most separate documents one run may open.
inline constexpr ASInt32 kPartialsMaxSeparatePieces = 9;
// The widest counts the dialog accepts; stored lists outside them are refused.
inline constexpr ASInt32 kPartialsMaxCount = 999999;
// The title pattern when "WriteFileName" is missing or empty.
inline constexpr char kPartialsDefaultTitlePattern[] = "<F>-<2N>";

// ---- Reading the parameters (unlisted or missing atoms give the defaults)
EPartialsSplitType PartialsSplitType(SZvCab* params);
EPartialsPageCountSplitType PartialsPageCountSplitType(SZvCab* params);
EPartialsMergeType PartialsMergeType(SZvCab* params);
const char* PartialsSplitTypeName(ASInt32 value);
const char* PartialsPageCountSplitTypeName(ASInt32 value);
const char* PartialsMergeTypeName(ASInt32 value);
void PartialsFillDefaultParams(SZvCab* params);

// ---- Pieces
// The number of pieces for the document (null: without one).
ASInt32 PartialGetSubDocCount(SZvCab* params, PDDoc doc);
// The highest "PageList" key whose text is not empty or all blanks; -1 when none.
ASInt32 PartialsHighestPageListOffset(SZvCab* params);
// The key ("PageList:N" or "Subcommands:N") of a stored piece index above
// what one run can cut; empty when there is none. The dialog and the
// describer refuse such parameters before they make a row per piece.
std::string PartialsDamagedKey(SZvCab* params);
// The page-range requests of the pieces; null with *error set when a List
// entry does not read (or, with no text, for a PageSize split). The caller
// destroys the array.
SFastPageMoverPageRefArray* PartialGeneratePageRefArrayForSplit(SZvCab* params, PDDoc doc, std::string* error);
// The key of "Subcommands" that piece i runs.
ASInt32 PartialConvertSubDocOffsetToCommandOffset(SZvCab* params, ASInt32 piece);
// The piece's words for the dialog (empty for List and other modes).
std::string PartialGetSubDocDescription(SZvCab* params, ASInt32 piece);

// ---- Checks (true when they pass; else *error holds the text)
bool PartialValidateParams(SZvCab* params, std::string* error);
bool PartialValidateInput(SZvCab* params, PDDoc doc, std::string* error);
// The command's check of its parameters ("Control:CheckParams", the dialog's
// too): the checks above, and each page list against the pages the run cuts
// (the document's; without one the count the lists were made for).
void PartialsCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);

// ---- The run
// Called with each separate piece (owned by the callback from then on):
// false refuses the piece (the callback then has closed it).
using PartialsOutputProc = bool (*)(PDDoc piece, SZvCab* params, ASInt32 index, ASInt32 count, void* data);
// Splits the source, replays each piece's list and joins the pieces into the
// target (rejoin) or hands them to the output procedure. True on success;
// on failure *error holds the reason or nothing. A failed rejoin leaves the
// target with the pages it had.
bool PartialDoSplitAndMerge(SZvCab* params, PDDoc source, bool rejoin, PDDoc target, PartialsOutputProc output,
                            void* outputData, SZvCab* process, std::string* error);
// Replays the piece's list on the piece document; true when it passed (a
// piece without a list passes unchanged).
bool PartialExecuteSequenceForSubdoc(SZvCab* params, ASInt32 piece, PDDoc doc, SZvCab* playControl);
// The window title of separate piece index (from 0) of count, by the pattern
// and the source's title.
std::string PartialsPieceTitle(const char* pattern, const char* sourceTitle, ASInt32 index, ASInt32 count);

SZvCab* NewCmdMgrForPartials();
void PartialsFillProcessControlCab(SZvCab* manager);
EProcManOutcome PartialsCallbackInitialise(SZvCab* process, SZvCab* argument);
EProcManOutcome PartialsCallbackStart(SZvCab* process, SZvCab* argument);
EProcManOutcome PartialsCallBackFinish(SZvCab* process, SZvCab* argument);
ASBool PartialsPropertyCanHandleAToA(SZvCab* manager, SZvCab* params);
ASBool PartialsPropertyCanHandleAToM(SZvCab* manager, SZvCab* params);

// ---- The dialog and the describer (PartialsDialog.cpp)
ASBool CmdMgrPartialsUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrPartialsDescriber(SZvCab* manager, SZvCab* params);
void PartialsFillInDefaultParamsIfMissing(SZvCab* params);
bool PartialsParamsUseSplitMergeExtensions(SZvCab* params);
bool PartialsIsPageList(SZvCab* params);
// True when the title pattern holds a piece-number placeholder ("<", digits, "N" or "n", ">").
bool PartialsPatternHasPieceNumber(const char* pattern);
