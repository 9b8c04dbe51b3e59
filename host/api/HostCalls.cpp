// Client wrappers of the host calls, generated from the table lists.
#include "HostCalls.h"

#include <cstring>

// Each pointer stays null until HostClientImportTables fills it, so the wrappers below depend on
// that call having come first.
#define HOST_TABLE(T, name, version) HFT g##T##HFT = nullptr;
#include "tables/TableList.inc"
#undef HOST_TABLE

namespace {

// Raises through the host's own ASRaise when the core table offers it. The code is 0x04000004:
// severity 4, system 0, code 4.
[[noreturn]] void RaiseMissing() {
  const ASErrorCode code = ErrBuildCode(ErrAlways, ErrSysNone, genErrMissingHostCall);
  if (HostTableHasProc(gCoreHFT, CoreSel_ASRaise)) {
    reinterpret_cast<void (*)(ASErrorCode)>(gCoreHFT->procs[CoreSel_ASRaise])(code);
  }
  // Reached when there is no ASRaise, or if it returns, so this function never returns to Proc.
  throw HostException(code);
}

void* Proc(HFT table, ASUns32 selector) {
  if (!HostTableHasProc(table, selector)) RaiseMissing();
  return table->procs[selector];
}

}  // namespace

#define HOST_TABLE_BEGIN(T)
#define HOST_TABLE_END(T)
// The table is looked up again on every call, and the cast must match the signature the host
// stored under sel.
#define HOST_PROC(T, sel, ret, name, params, args) \
  ret name params { return reinterpret_cast<ret(*) params>(Proc(g##T##HFT, sel)) args; }
// The throw keeps control from returning to the caller even if the host's procedure does.
#define HOST_PROC_NORETURN(T, sel, name, params, args)                       \
  void name params {                                                         \
    reinterpret_cast<void(*) params>(Proc(g##T##HFT, sel)) args;             \
    throw HostException(ErrBuildCode(ErrAlways, ErrSysNone, genErrGeneral)); \
  }
#include "AllTables.inc"
#undef HOST_TABLE_BEGIN
#undef HOST_TABLE_END
#undef HOST_PROC
#undef HOST_PROC_NORETURN

bool HostClientHasProc(HFT table, ASUns32 selector) { return HostTableHasProc(table, selector); }

// Checks the selector first so that its absence gives null instead of an error raised by the
// wrapper.
HFT HostClientFindTable(const char* name, ASVersion version) {
  if (!HostTableHasProc(gCoreHFT, CoreSel_ASExtensionMgrGetHFT)) return nullptr;
  return ASExtensionMgrGetHFT(ASAtomFromString(name), version);
}

bool HostClientImportTables(HFT core, std::string* missing) {
  if (core == nullptr || std::strcmp(core->name, "Core") != 0) {
    if (missing) *missing = "Core";
    return false;
  }
  // Must be set before the loop, because HostClientFindTable works through the core table. A later
  // failure leaves this and the tables already found in place.
  gCoreHFT = core;
#define HOST_TABLE(T, name, version)                \
  if (std::strcmp(name, "Core") != 0) {             \
    g##T##HFT = HostClientFindTable(name, version); \
    if (g##T##HFT == nullptr) {                     \
      if (missing) *missing = name;                 \
      return false;                                 \
    }                                               \
  }
#include "tables/TableList.inc"
#undef HOST_TABLE
  return true;
}
