// Peel-off and undo of stuck-on content (see StripOff.h).
#include "marking/StripOff.h"

#include <cstring>
#include <string>

#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "engine/ImposedRead.h"
#include "pdf/ContentTokens.h"
#include "pdf/PageAccess.h"

namespace {

// The buffer a group identifier is read into: identifiers longer than this
// less one byte are compared by their first bytes only, as they were written.
constexpr ASInt32 kGroupIDBufferSize = 100;

// The six PDF white-space characters, NUL included, so a statement may begin with any mix of them
// before its tag.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

// True when the BMC/BDC statement opens a sequence the record removes.
bool OpensRemovedSequence(const SStripOffOverlayInfo& record, const char* statement, ASInt32 length) {
  const char* end = statement + length;
  const char* p = statement;
  while (p < end && IsWhite(*p)) ++p;
  // The length test comes before memcmp, so a statement shorter than the tag is never read past
  // its end. Only the beginning is compared: with "/VELM_pageno" both "/VELM_pageno BMC" and
  // "/VELM_pageno <<...>> BDC" match, and so would a longer tag starting with the same bytes. A
  // new tag must therefore not begin with an existing one.
  if (end - p < record.tagLength || std::memcmp(p, record.tag, static_cast<size_t>(record.tagLength)) != 0)
    return false;
  // Without a group every sequence of the tag goes, which is how the peel-off commands run.
  if (record.groupID == nullptr) return true;
  const char* value = ParseSearchNameValue(statement, end, "GroupID");
  if (value == nullptr) return false;
  // The identifier is compared through an explicit length, so the buffer needs no terminator.
  char id[kGroupIDBufferSize];
  const ASInt32 full = ParseGetString(&value, end, id, kGroupIDBufferSize - 1);
  if (full < 2) return false;
  const ASInt32 kept = full < kGroupIDBufferSize - 1 ? full : kGroupIDBufferSize - 1;
  return std::string(id, static_cast<size_t>(kept)) == record.groupID;
}

// Fetches what the start callback stored; the callbacks below test the result for null before
// using it.
SStripOffOverlayInfo* WorkRecord(SZvCab* process) {
  return static_cast<SStripOffOverlayInfo*>(ZvCabGetPointerNamedType(process, "Work:Area", kTypeStripOffOverlayInfo));
}

PDPage ArgumentPage(SZvCab* argument) {
  return static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
}

// Strips the placed pages of the class from the page; true when one went.
bool StripPlacedClass(PDPage page, const char* className) {
  return ScanContentsForImposedPages(page, kScanDeleteClass, CosNewNull(), ASAtomNull, className, nullptr) == 1;
}

// The commands differ only in their start and per-page steps. The shared finish step reads nothing
// but pagesChanged, so every per-page callback has to keep that count.
void FillControl(SZvCab* manager, ProcManCallback start, ProcManCallback perPage) {
  CmdPutCallback(manager, "Control:CheckSource", VFCommandCheckSource);
  CmdPutCallback(manager, "Control:Start", start);
  CmdPutCallback(manager, "Control:PerPage", perPage);
  CmdPutCallback(manager, "Control:Finish", StripOffCallbackFinish);
}

}  // namespace

// ---- Records

SStripOffOverlayInfo* NewStripOffOverlayInfo(const char* tag, const char* groupID) {
  // The unique_ptr holds the record until release, so an exception while the editor is being made
  // does not leak it.
  auto record = std::make_unique<SStripOffOverlayInfo>();
  record->tag = tag;
  record->tagLength = static_cast<ASInt32>(std::strlen(tag));
  record->groupID = groupID;
  record->editor = NewStreamEditInfo(false);
  return record.release();
}

void ZvCabDestroyStripOffOverlayInfo(void* pointer) {
  auto* record = static_cast<SStripOffOverlayInfo*>(pointer);
  if (record == nullptr) return;
  DestroyStreamEditInfo(record->editor);
  delete record;
}

// ---- The statement filter

ASBool StripOffOverlayCallback(void* data, PDPage, char* buffer, ASInt32* length, ASInt32, char* opText) {
  // A small state machine over the page's statements, with depth as its only memory. For a
  // matching BDC, a nested BMC, EMC, EMC, depth goes 1, 2, 1, 0 and all four are dropped; an EMC
  // met at depth 0 belongs to foreign content and stays.
  auto& record = *static_cast<SStripOffOverlayInfo*>(data);
  const char* op = opText != nullptr ? opText : "";
  const bool opens = std::strcmp(op, "BMC") == 0 || std::strcmp(op, "BDC") == 0;
  if (record.depth == 0) {
    if (!opens || *length <= 0 || !OpensRemovedSequence(record, buffer, *length)) return false;
    record.depth = 1;
  } else if (std::strcmp(op, "EMC") == 0) {
    // The EMC that brings depth back to 0 still falls through to the length reset, so the closing
    // operator leaves together with its opener.
    --record.depth;
  } else if (opens) {
    // Nested openers are counted whatever their tag; otherwise the first inner EMC would end the
    // removal too early.
    ++record.depth;
  }
  *length = 0;
  return true;
}

bool StripOffPage(SStripOffOverlayInfo* record, PDPage page) {
  // One record serves many pages, so each page must start outside any sequence.
  record->depth = 0;
  const bool changed = StreamEdit(record->editor, page, StripOffOverlayCallback, record) != 0;
  // A sequence left open by damaged content ends with its page.
  record->depth = 0;
  if (changed) ++record->pagesChanged;
  return changed;
}

// ---- Process callbacks

void StripOffPageNumbersProcessControlCab(SZvCab* manager) {
  FillControl(manager, StripOffPageNumbersCallbackStart, StripOffCallbackPerPage);
}
void StripOffMaskProcessControlCab(SZvCab* manager) {
  FillControl(manager, StripOffMaskCallbackStart, StripOffCallbackPerPage);
}
void StripOffMarksProcessControlCab(SZvCab* manager) {
  FillControl(manager, StripOffMarksCallbackStart, StripOffCallbackPerPage);
}
void StripOffArtProcessControlCab(SZvCab* manager) {
  FillControl(manager, StripOffArtCallbackStart, StripOffArtCallbackPerPage);
}
void StripOffDataMergeProcessControlCab(SZvCab* manager) {
  FillControl(manager, StripOffDataMergeCallbackStart, StripOffDataMergeCallbackPerPage);
}

EProcManOutcome StripOffCommonCallbackStart(SZvCab* process, const char* tag) {
  // The record only borrows the tag; the callers pass constants of static lifetime, so it stays
  // valid as long as the cabinet keeps the record.
  ZvCabPutPointerNamedType(process, "Work:Area", kTypeStripOffOverlayInfo, NewStripOffOverlayInfo(tag, nullptr),
                           ZvCabDestroyStripOffOverlayInfo);
  return kProcManDone;
}
EProcManOutcome StripOffPageNumbersCallbackStart(SZvCab* process, SZvCab*) {
  return StripOffCommonCallbackStart(process, kStripOffTagPageNumbers);
}
EProcManOutcome StripOffMaskCallbackStart(SZvCab* process, SZvCab*) {
  return StripOffCommonCallbackStart(process, kStripOffTagMaskingTape);
}
EProcManOutcome StripOffMarksCallbackStart(SZvCab* process, SZvCab*) {
  return StripOffCommonCallbackStart(process, kStripOffTagMarks);
}
EProcManOutcome StripOffArtCallbackStart(SZvCab* process, SZvCab*) {
  // Art is found by its class, so here the record serves only as the page counter.
  return StripOffCommonCallbackStart(process, kStripOffTagIgnored);
}
EProcManOutcome StripOffDataMergeCallbackStart(SZvCab* process, SZvCab*) {
  return StripOffCommonCallbackStart(process, kStripOffTagMergeText);
}

EProcManOutcome StripOffCallbackPerPage(SZvCab* process, SZvCab* argument) {
  SStripOffOverlayInfo* record = WorkRecord(process);
  PDPage page = ArgumentPage(argument);
  if (record != nullptr && page != nullptr) StripOffPage(record, page);
  // Runs even when the record or page is missing, so the bookkeeping covers pages where nothing
  // was stripped.
  VFCommandProcessingPage(process, argument);
  return kProcManDone;
}

EProcManOutcome StripOffArtCallbackPerPage(SZvCab* process, SZvCab* argument) {
  SStripOffOverlayInfo* record = WorkRecord(process);
  PDPage page = ArgumentPage(argument);
  // StripPlacedClass does not know the record, so the count is raised here, unlike in
  // StripOffPage, which raises it itself.
  if (record != nullptr && page != nullptr && StripPlacedClass(page, "Art")) ++record->pagesChanged;
  VFCommandProcessingPage(process, argument);
  return kProcManDone;
}

EProcManOutcome StripOffDataMergeCallbackPerPage(SZvCab* process, SZvCab* argument) {
  SStripOffOverlayInfo* record = WorkRecord(process);
  PDPage page = ArgumentPage(argument);
  if (record != nullptr && page != nullptr) {
    // StripOffPage may already raise the count, so it is rebuilt from this value. From 4, text,
    // art or both give 5, and neither leaves 4.
    const ASInt32 before = record->pagesChanged;
    const bool text = StripOffPage(record, page);
    // A statement of its own rather than the right side of an ||, which would skip the art
    // whenever text was removed.
    const bool art = StripPlacedClass(page, "DataMerge");
    // A page counts once whatever kinds of content left it.
    record->pagesChanged = before + ((text || art) ? 1 : 0);
  }
  VFCommandProcessingPage(process, argument);
  return kProcManDone;
}

EProcManOutcome StripOffCallbackFinish(SZvCab* process, SZvCab*) {
  SStripOffOverlayInfo* record = WorkRecord(process);
  // A missing record is reported like a run that found nothing.
  const ASInt32 count = record != nullptr ? record->pagesChanged : 0;
  if (count == 0) {
    // Nothing of the kind was left to peel: the pages are as the command
    // asks, so the run is done (a sequence that peels before it stamps goes on).
    NoteMessageUTF8(GetSystemMessage("pagemg.3.nopagestopeel"));
    return kProcManDone;
  }
  const char* pages = GetSystemMessage(count == 1 ? "pagemg.3.pagesingular" : "pagemg.3.pageplural");
  NoteMessageUTF8(FormatSystemMessage("pagemg.3.countpeeled", {count, pages}).c_str());
  return kProcManDone;
}

// ---- Undo

bool UndoStickOn(PDDoc doc, const char* tag, const char* groupID, UndoStickOnPageProc perPage) {
  // Owned locally, so record and editor are freed on every way out; groupID has to stay valid only
  // during this call.
  StripOffOverlayInfoPtr record(NewStripOffOverlayInfo(tag, groupID));
  ForEachPage(doc, 0, -1, 1, GetSystemMessage("commmon.status.undo"), perPage, record.get(), nullptr);
  return record->pagesChanged > 0;
}

bool UndoStickOnMask(PDDoc doc, const char* groupID) {
  // A null groupID would match every masking-tape sequence in the document, not one group.
  return UndoStickOn(doc, kStripOffTagMaskingTape, groupID, UndoStickOnForEachPage);
}

bool UndoStickOnArt(PDDoc doc, const char* groupID) {
  return UndoStickOn(doc, kStripOffTagIgnored, groupID, UndoStickOnArtForEachPage);
}

ASBool UndoStickOnForEachPage(PDPage page, void* data) {
  StripOffPage(static_cast<SStripOffOverlayInfo*>(data), page);
  return true;
}

ASBool UndoStickOnArtForEachPage(PDPage page, void* data) {
  auto* record = static_cast<SStripOffOverlayInfo*>(data);
  // The group identifier goes in the argument where StripPlacedClass passes the class name; the
  // scan mode tells the two apart.
  if (ScanContentsForImposedPages(page, kScanDeleteGroup, CosNewNull(), ASAtomNull, record->groupID, nullptr) != 0)
    ++record->pagesChanged;
  return true;
}
