// The host's tables: filled from the table lists with the addresses of the
// host's implementation, handed out by name and version.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostControl.h"
#include "HostFontControl.h"
#include "HostImpl.h"
#include "api/HostCalls.h"

namespace zvhost {
namespace {

// The `HostTable` handed to clients is built over the storage of `procs`, so `procs` must keep its
// size once `Add` has filled the slot. Changing single positions in place is fine.
struct TableSlot {
  std::vector<void*> procs;
  std::vector<void*> original;  // to restore positions a test emptied
  HostTable table{};
  bool offered = true;
};

// Gaps get `kHostTableFiller`: with one position present, selector 3 grows the vector to four and
// leaves filler at 1 and 2. A selector put twice keeps the later address.
void Put(std::vector<void*>& procs, ASUns32 sel, void* proc) {
  if (procs.size() <= sel) procs.resize(sel + 1, kHostTableFiller);
  procs[sel] = proc;
}

#define HOST_TABLE_BEGIN(T)             \
  void Fill##T(std::vector<void*>& p) { \
    (void)p;
#define HOST_TABLE_END(T) }
// The cast to the listed signature picks the right overload and stops the build when the
// implementation's return type or parameters differ from the list.
#define HOST_PROC(T, sel, ret, name, params, args) \
  Put(p, sel, reinterpret_cast<void*>(static_cast<ret(*) params>(&zvhost::name)));
#define HOST_PROC_NORETURN(T, sel, name, params, args) \
  Put(p, sel, reinterpret_cast<void*>(static_cast<void(*) params>(&zvhost::name)));
#include "api/AllTables.inc"
#undef HOST_TABLE_BEGIN
#undef HOST_TABLE_END
#undef HOST_PROC
#undef HOST_PROC_NORETURN

struct Registry {
  std::map<std::string, std::unique_ptr<TableSlot>> tables;

  Registry() {
#define HOST_TABLE(T, name, version) Add(name, version, &Fill##T);
#include "api/tables/TableList.inc"
#undef HOST_TABLE
    // The view table offers the calls of newer hosts.
    tables["AcroView"]->table.version = kHostViewTableVersionNew;
  }

  void Add(const char* name, ASVersion version, void (*fill)(std::vector<void*>&)) {
    auto slot = std::make_unique<TableSlot>();
    // Position 0 starts as null, not filler, and stays so unless a list assigns selector 0.
    slot->procs.assign(1, nullptr);
    fill(slot->procs);
    slot->original = slot->procs;
    // The data pointer is taken only after the fill, because growing the vector in `Put` may move
    // its storage. The size is the highest selector plus one.
    slot->table = HostTable{name, version, static_cast<ASUns32>(slot->procs.size()), slot->procs.data()};
    tables.emplace(name, std::move(slot));
  }
};

Registry& Tables() {
  static Registry registry;
  return registry;
}

}  // namespace

HFT ASExtensionMgrGetHFT(ASAtom name, ASVersion version) {
  const char* text = ASAtomGetString(name);
  if (text == nullptr) return nullptr;
  auto& tables = Tables().tables;
  auto it = tables.find(text);
  if (it == tables.end() || !it->second->offered) return nullptr;
  // A table answers for every version up to the one the host offers.
  if (version > it->second->table.version) return nullptr;
  // The address stays valid for later calls, since the slot lives on the heap and no slot is
  // removed.
  return &it->second->table;
}

// The callback is the procedure's own address, so destroying one has nothing to release.
ASCallback ASCallbackCreate(ASAtom /*extensionName*/, void* proc) { return proc; }

void ASCallbackDestroy(ASCallback /*callback*/) {}

void* ASGetConfiguration(ASAtom key) {
  const char* text = ASAtomGetString(key);
  if (text == nullptr) return nullptr;
  static char canEdit[] = "true";
  if (std::string(text) == "CanEdit") return canEdit;
  return nullptr;
}

HFT HostCoreTable() { return &Tables().tables.at("Core")->table; }

void HostStartInProcess() {
  HostLoadFontConfiguration();
  std::string missing;
  if (!HostClientImportTables(HostCoreTable(), &missing)) {
    ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrMissingHostCall));
  }
}

// The flag is read only at lookup: a client that already holds the table keeps it.
void HostSetTableOffered(const std::string& name, bool offered) {
  auto& tables = Tables().tables;
  auto it = tables.find(name);
  if (it != tables.end()) it->second->offered = offered;
}

void HostSetProcOffered(const std::string& table, ASUns32 selector, bool offered) {
  auto& tables = Tables().tables;
  auto it = tables.find(table);
  if (it == tables.end()) return;
  TableSlot& slot = *it->second;
  if (selector >= slot.procs.size()) return;
  // Writing in place lets clients that already hold the table see the change without a new lookup.
  slot.procs[selector] = offered ? slot.original[selector] : kHostTableFiller;
}

}  // namespace zvhost
