// Peel-off and undo of stuck-on content. Everything the marking commands add
// to a page sits in marked content with a tag of its own ("/VELM_pageno",
// "/VELM_maskingtape", "/VELM_regmark", "/VELM_mergetext"), and what is added
// by groups also carries "/GroupID(...)" in the mark's property list. This
// module removes such content again, statement by statement through the
// stream editor, or, for placed art, by stripping placed pages through the
// imposition read-back. The five peel-off commands get their process
// callbacks here; the undo of the add-numbers, art and masking-tape commands
// uses the undo functions.
#pragma once

#include <memory>

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"
#include "pdf/StreamEdit.h"

struct SZvCab;

// The tags of the removed marks.
inline constexpr char kStripOffTagPageNumbers[] = "/VELM_pageno";
inline constexpr char kStripOffTagMaskingTape[] = "/VELM_maskingtape";
inline constexpr char kStripOffTagMarks[] = "/VELM_regmark";
inline constexpr char kStripOffTagMergeText[] = "/VELM_mergetext";
// The art removal does not look at a tag; its record carries this one.
inline constexpr char kStripOffTagIgnored[] = "ignored";

// The named-pointer type of the record kept under "Work:Area".
inline constexpr char kTypeStripOffOverlayInfo[] = "PStripOffOverlayInfo";

// One removal: its tag and group, the nesting depth inside a sequence being
// removed, the stream editor and the count of changed pages. The tag and the
// group identifier are lent by the caller and must outlive the record.
struct SStripOffOverlayInfo {
  ASInt32 depth = 0;
  const char* tag = nullptr;
  ASInt32 tagLength = 0;
  const char* groupID = nullptr;  // null: every sequence of the tag
  SStreamEditInfo* editor = nullptr;
  ASInt32 pagesChanged = 0;
};

// ---- Records
// A new record (depth 0, count 0, a writing stream editor); the caller owns it.
SStripOffOverlayInfo* NewStripOffOverlayInfo(const char* tag, const char* groupID);
// Destroys the record and its editor; null is ignored. Also the destroy
// procedure of the "Work:Area" named pointer.
void ZvCabDestroyStripOffOverlayInfo(void* record);
struct StripOffOverlayInfoDeleter {
  void operator()(SStripOffOverlayInfo* r) const { ZvCabDestroyStripOffOverlayInfo(r); }
};
using StripOffOverlayInfoPtr = std::unique_ptr<SStripOffOverlayInfo, StripOffOverlayInfoDeleter>;

// ---- The statement filter
// The stream editor's callback (data: the record). Drops every statement of
// a marked-content sequence whose BMC/BDC operand begins with the record's
// tag (and, with a group, whose property list holds that "GroupID" string),
// nested sequences and the closing EMC included; leaves everything else.
ASBool StripOffOverlayCallback(void* record, PDPage page, char* buffer, ASInt32* length, ASInt32 capacity,
                               char* opText);
// Runs the filter over the page with the record's editor; true (and the
// record's count raised) when the page changed.
bool StripOffPage(SStripOffOverlayInfo* record, PDPage page);

// ---- Process callbacks of the peel-off commands
// Each filler puts "Control:CheckSource" (VFCommandCheckSource), "Control:Start",
// "Control:PerPage" and "Control:Finish" into the command manager.
void StripOffPageNumbersProcessControlCab(SZvCab* manager);
void StripOffMaskProcessControlCab(SZvCab* manager);
void StripOffMarksProcessControlCab(SZvCab* manager);
void StripOffArtProcessControlCab(SZvCab* manager);
void StripOffDataMergeProcessControlCab(SZvCab* manager);

// Start: a new record for the tag under "Work:Area".
EProcManOutcome StripOffCommonCallbackStart(SZvCab* process, const char* tag);
EProcManOutcome StripOffPageNumbersCallbackStart(SZvCab* process, SZvCab* argument);
EProcManOutcome StripOffMaskCallbackStart(SZvCab* process, SZvCab* argument);
EProcManOutcome StripOffMarksCallbackStart(SZvCab* process, SZvCab* argument);
EProcManOutcome StripOffArtCallbackStart(SZvCab* process, SZvCab* argument);
EProcManOutcome StripOffDataMergeCallbackStart(SZvCab* process, SZvCab* argument);
// Per page: removes the tagged sequences / the placed pages of class "Art" /
// both kinds of data-merge content, counts a changed page once, then the
// result bookkeeping of every per-page callback.
EProcManOutcome StripOffCallbackPerPage(SZvCab* process, SZvCab* argument);
EProcManOutcome StripOffArtCallbackPerPage(SZvCab* process, SZvCab* argument);
EProcManOutcome StripOffDataMergeCallbackPerPage(SZvCab* process, SZvCab* argument);
// Finish: a note with the count of changed pages ("pagemg.3.countpeeled"), or
// "pagemg.3.nopagestopeel" when nothing was found.
EProcManOutcome StripOffCallbackFinish(SZvCab* process, SZvCab* argument);

// ---- Undo of one group
using UndoStickOnPageProc = ASBool (*)(PDPage page, void* record);
// Calls the per-page procedure for every page of the document with a record
// of the tag and group; true when at least one page changed.
bool UndoStickOn(PDDoc doc, const char* tag, const char* groupID, UndoStickOnPageProc perPage);
bool UndoStickOnMask(PDDoc doc, const char* groupID);
bool UndoStickOnArt(PDDoc doc, const char* groupID);
// Removes the record's tagged sequences of its group from the page; always true (go on).
ASBool UndoStickOnForEachPage(PDPage page, void* record);
// Removes the placed pages whose "GroupID" is the record's group; always true.
ASBool UndoStickOnArtForEachPage(PDPage page, void* record);
