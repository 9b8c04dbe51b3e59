// The installer's own services in place of a host: the installer runs outside
// pdfhost, so it fills a Core table of its own (atoms from its atom table,
// memory from the C library, registered error strings, raising as a C++
// exception) and the shared core library and dialog framework call through it
// as they call the host's in the plug-in. No other table is offered.
#pragma once

#include <cstddef>

#include "host/api/ASTypes.h"

// The atom table: atoms are handed out from 0 in order of first use; atom 0
// is the empty text. Texts fall into 6,859 buckets by their first three bytes;
// the number-to-text table starts with 6,859 slots and grows fourfold when
// full. Entries are never removed. Raises genErrNoMemory when no atom number
// is left (0xFFFF is the null atom).
ASAtom ZvAtomFromStringInternal(const char* text);
// The atom's text, or "?" for a number never handed out.
const char* ZvAtomGetStringInternal(ASAtom atom);
// 1 when the text has an atom already.
ASBool ZvAtomExistsInternal(const char* text);
// The bucket of a text: (c0 mod 19) x 361 + (c1 mod 19) x 19 + (c2 mod 19),
// with c2 counted only when c1 is not 0.
int ZvAtomBucketInternal(const char* text);
// The number of slots of the number-to-text table (0 before the first atom).
std::size_t ZvAtomTableSlotsInternal();

// Makes the installer's Core table the one every host call goes through.
void InstallerStartCoreTable();
