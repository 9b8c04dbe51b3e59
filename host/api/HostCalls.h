// Client side of the host function tables: every host call as a plain
// function that dispatches through the table the client imported.
//
// The declarations are generated from the table lists in tables/, so the host
// and its clients can never disagree on a signature. A call whose table or
// position the host does not offer raises genErrMissingHostCall; code that
// treats an entry as optional tests it first with HostClientHasProc.
#pragma once

#include <string>

#include "ASTypes.h"
#include "HostException.h"
#include "HostTable.h"
#include "HostTypes.h"

// One global per table, set by HostClientImportTables.
#define HOST_TABLE(T, name, version) extern HFT g##T##HFT;
#include "tables/TableList.inc"
#undef HOST_TABLE

// Selector numbers, as T##Sel_##name.
#define HOST_TABLE_BEGIN(T)    \
  enum T##Selector : ASUns32 { \
    T##Sel_None = 0,
#define HOST_TABLE_END(T) \
  }                       \
  ;
#define HOST_PROC(T, sel, ret, name, params, args) T##Sel_##name = sel,
#define HOST_PROC_NORETURN(T, sel, name, params, args) T##Sel_##name = sel,
#include "AllTables.inc"
#undef HOST_TABLE_BEGIN
#undef HOST_TABLE_END
#undef HOST_PROC
#undef HOST_PROC_NORETURN

// The calls.
#define HOST_TABLE_BEGIN(T)
#define HOST_TABLE_END(T)
#define HOST_PROC(T, sel, ret, name, params, args) ret name params;
#define HOST_PROC_NORETURN(T, sel, name, params, args) [[noreturn]] void name params;
#include "AllTables.inc"
#undef HOST_TABLE_BEGIN
#undef HOST_TABLE_END
#undef HOST_PROC
#undef HOST_PROC_NORETURN

// Imports every table of tables/TableList.inc from the host, given its Core
// table. Answers false and names the first missing table in *missing when the
// host lacks one; the globals of the tables found so far stay set.
bool HostClientImportTables(HFT core, std::string* missing);

// True when the imported table holds a procedure at the position.
bool HostClientHasProc(HFT table, ASUns32 selector);

// Finds a table by name and version at run time (for optional, newer tables).
HFT HostClientFindTable(const char* name, ASVersion version);
