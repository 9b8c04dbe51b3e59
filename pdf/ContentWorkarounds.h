// Two repairs of page content for renderers with known faults, switched by
// the imposition's preferences.
//
// 1. Text drawn in render mode 2 (fill and stroke) under a translated
//    graphics matrix: inside each text object the translation moves from the
//    graphics matrix into the text matrix; every piece added or replaced is
//    wrapped in the marked content "VELM_TrBugFix" or "VELM_TrBugFix2", the
//    latter keeping the replaced text matrix readable under "Orig".
// 2. Form XObjects with an "OPI" dictionary that use fonts: each gets a
//    private copy of itself, its resources and its fonts, so that no font
//    object is shared with other content. Forms that shared one resource
//    dictionary share its one copy (each object is copied once, each entry
//    counted against the copy budget).
//
// Both are optional: the page prints without them. The engine runs them only
// through RepairTr2InPage and RepairOPIXObjects, which follow the one rule of
// an optional repair (ApplyOptionalRepair): a repair that cannot read what it
// repairs leaves it as it is, and the work goes on.
#pragma once

#include <functional>

#include "host/api/HostCalls.h"
#include "pdf/PageAccess.h"

// Problem flags of the render-mode test.
enum : ASInt32 {
  kTr2QInText = 1,         // q inside a text object
  kTr2UnmatchedQ = 2,      // Q without a matching q
  kTr2RestoreInText = 4,   // Q inside a text object
  kTr2NestedBT = 8,        // BT inside a text object
  kTr2BadET = 16,          // ET when the text-object depth is not 1
  kTr2PathInText = 32,     // c, cm, h, l, m, n, re or v inside a text object
  kTr2TmOutsideText = 64,  // Tm when the text-object depth is not 1
};

// Bit 0: some "Tr" has the operand 2; bit 1: a problem was seen. So 1 means
// render mode 2 is used and the page can be repaired. Never raises: an error
// during the scan ends it and the result is built from what was seen.
ASInt32 TestTr2InPage(PDPage page);

// With testFirst, answers true at once and changes nothing unless
// TestTr2InPage gives exactly 1. Otherwise repairs the page and answers
// whether it was changed. Host errors pass on (the page is then unchanged).
bool FixTr2InPage(PDPage page, bool testFirst);

// Whether the "XObject" resource dictionary holds, directly or through
// forms nested up to 6 levels, a form XObject with OPI and fonts. Answers are
// remembered per indirect object in the table (made by the caller with 2
// extra bytes per entry).
bool XObjectResourcesIncludesOPIWithFonts(SElementSeenTable* table, CosObj xobjects);

// The "XObject" resource dictionary to use instead: the same object (a copy
// when it is direct) when it holds no such form, else a new dictionary in
// which each such form is replaced by a private copy with its own resources
// and font copies (nesting up to 6 levels; a shared dictionary copied once).
CosObj CloneXObjectResourcesForOPIBug(SElementSeenTable* table, CosObj xobjects);

// The one rule of every optional repair: runs it and answers true; when it
// raises a host error (damaged content it cannot parse, a damaged object)
// answers false, and whatever it repairs is left as it was (each repair
// changes its object in one step at its end). Running out of memory and a
// cancelled operation still pass on: they stop the work, not just the repair.
bool ApplyOptionalRepair(const std::function<void()>& repair);

// The render-mode-2 repair of an imposed page under the optional-repair rule:
// with testFirst as FixTr2InPage; a page it cannot parse stays as it is.
void RepairTr2InPage(PDPage page, bool testFirst);

// The OPI repair of an XObject resource dictionary under the optional-repair
// rule: the dictionary to use, the given one when it holds no such form or
// the copies cannot be made.
CosObj RepairOPIXObjects(SElementSeenTable* table, CosObj xobjects);
