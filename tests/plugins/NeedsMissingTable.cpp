// A test plug-in whose entry asks for a table that no host offers, the way a
// plug-in built against a richer host would.
#include <cstring>

#include "host/api/HostCalls.h"
#include "host/api/PlugInEntry.h"

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(PlugInLoadRecord* record) {
  std::string missing;
  if (!HostClientImportTables(record->coreHFT, &missing)) return false;
  if (HostClientFindTable("NoSuchTable", 0x00010000) == nullptr) {
    std::strncpy(record->missingTable, "NoSuchTable", sizeof record->missingTable - 1);
    return false;
  }
  return true;
}
