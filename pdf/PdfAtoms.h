// The PDF-name atom table: the host atoms of the 238 PDF names that the
// system reads and writes, filled once so that a name costs a memory read
// instead of a host call. Members are named after their PDF names
// (atom.Resources, atom.ca, atom.CA); their order fixes the record's layout.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"
#include "pdf/PdfAtomNames.inc"

struct SPdfAtomTable {
#define ZV_ATOM(name) ASAtom name;
  ZV_PDF_ATOM_NAMES
#undef ZV_ATOM
};

// The table; every member is zero until InitGlobalAtomTable has filled it.
extern SPdfAtomTable atom;

inline constexpr std::size_t kPdfAtomCount = sizeof(SPdfAtomTable) / sizeof(ASAtom);
static_assert(kPdfAtomCount == 238);

// Fills the table unless it is ready; one flag test once filled. An error
// raised by the host part way leaves the table not ready, and the next call
// fills it again from the start.
void InitGlobalAtomTable();

// The member at an index (0..237), as an ASAtom; for tests and diagnostics.
ASAtom PdfAtomAtIndex(std::size_t index);
