// The host's implementation of every table entry, declared from the same
// table lists as the clients' wrappers. Each host module defines its entries
// in namespace zvhost with exactly these signatures; HostTables.cpp takes
// their addresses to fill the tables, so a missing or mismatched entry is a
// build error.
#pragma once

#include "api/ASTypes.h"
#include "api/HostException.h"
#include "api/HostTable.h"
#include "api/HostTypes.h"

namespace zvhost {

#define HOST_TABLE_BEGIN(T)
#define HOST_TABLE_END(T)
#define HOST_PROC(T, sel, ret, name, params, args) ret name params;
#define HOST_PROC_NORETURN(T, sel, name, params, args) [[noreturn]] void name params;
#include "api/AllTables.inc"
#undef HOST_TABLE_BEGIN
#undef HOST_TABLE_END
#undef HOST_PROC
#undef HOST_PROC_NORETURN

}  // namespace zvhost
