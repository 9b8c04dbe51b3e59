// The PDF-name atom table and its one-time filling.
#include "pdf/PdfAtoms.h"

#include <cassert>
#include <iterator>

#include "host/api/HostCalls.h"

// One name list is expanded twice, into member pointers for reading by index and into host lookups
// that fill this shared table, so InitGlobalAtomTable has to run before any member is read.
SPdfAtomTable atom = {};

namespace {

bool atomTableReady = false;

constexpr ASAtom SPdfAtomTable::*kMembers[] = {
#define ZV_ATOM(name) &SPdfAtomTable::name,
    ZV_PDF_ATOM_NAMES
#undef ZV_ATOM
};
static_assert(std::size(kMembers) == kPdfAtomCount);

}  // namespace

void InitGlobalAtomTable() {
  if (atomTableReady) return;
#define ZV_ATOM(name) atom.name = ASAtomFromString(#name);
  ZV_PDF_ATOM_NAMES
#undef ZV_ATOM
  atomTableReady = true;
}

ASAtom PdfAtomAtIndex(std::size_t index) {
  assert(index < kPdfAtomCount);
  return atom.*kMembers[index];
}
