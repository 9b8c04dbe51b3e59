// Host function tables: how the host hands its calls to clients.
//
// A table is a named, versioned array of procedure pointers indexed by
// selector. Position 0 is never used. A position the host does not fill holds
// null or the filler value 0xBAADF00D; clients test entries they treat as
// optional before calling them (HostTableHasProc).
#pragma once

#include "ASTypes.h"

struct HostTable {
  const char* name;    // table name, such as "Core" or "Cos"
  ASVersion version;   // the version the host offers
  ASUns32 count;       // number of positions, including position 0
  void* const* procs;  // procs[selector]
};
using HFT = const HostTable*;

// The value a host may leave in positions it does not implement.
inline void* const kHostTableFiller = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xBAADF00DU));

// True when the table exists and its position holds a procedure.
inline bool HostTableHasProc(HFT table, ASUns32 selector) {
  if (table == nullptr || selector == 0 || selector >= table->count) return false;
  void* p = table->procs[selector];
  return p != nullptr && p != kHostTableFiller;
}

// Versions of the tables the host offers and the plug-in asks for. The view
// table of version 0xC0003 holds the calls that newer hosts added.
inline constexpr ASVersion kHostTableVersion = 0x000C0000;
inline constexpr ASVersion kHostViewTableVersionNew = 0x000C0003;
