// The one service of the imposition engine that colour strings need: the
// resource name under which the sheet being written holds the target
// document's all-separations colour space. The engine owns the page-merge
// record and registers the procedure when it starts; until then a colour
// conversion with a merge record raises an internal error, because only the
// engine can hand out such a record.
#pragma once

#include "host/api/ASTypes.h"

// The page-merge record of the sheet being written; only the engine reads it.
struct SPageMergeInfo;

// Answers the resource name (owned by the record) under which the sheet's
// "ColorSpace" resources hold the all-separations colour space, merging it in
// on first use; raises host errors.
using PageMergeAllSepsNameProc = const char* (*)(SPageMergeInfo* merge);

// Registers the engine's procedure (null withdraws it).
void SetPageMergeAllSepsNameProc(PageMergeAllSepsNameProc proc);

// The registered procedure's answer; raises an internal error when no
// procedure is registered or it answers null.
const char* PageMergeGetAllSepsResourceName(SPageMergeInfo* merge);
