// Start-up registration of the commands: the table of command constructors
// in the order the collection fixes, and InitVFCommands.
//
// A row's constructor is filled in by the change that builds its command;
// until then the row registers nothing (a command is never registered with
// callbacks that do nothing). Commands of this library put their constructor
// into their row here. Commands of the libraries above the command system
// (the imposition commands, which use the shell) fill their rows at load time
// through SetVFCommandConstructor, so that this library never links them: the
// order of registration stays this table's.
#include <cstring>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdHistory.h"
#include "commands/ImportedSequence.h"
#include "commands/MessageCommand.h"
#include "commands/VFCommandList.h"
#include "core/messages/ProductString.h"

namespace {

struct SCommandConstructor {
  const char* key;         // the key the constructor gives its manager
  SZvCab* (*construct)();  // null until the command is built
};

#define ZV_VF_COMMAND_ONE(key, construct) \
  { key, construct }
#define ZV_VF_COMMAND_ROW(key, construct) {key, construct},

// Registered first, before the common commands.
SCommandConstructor gCreateSample = ZV_VF_CREATE_SAMPLE_COMMAND(ZV_VF_COMMAND_ONE);

// The common commands, in registration order.
SCommandConstructor gCommonCommands[] = {ZV_VF_COMMON_COMMAND_LIST(ZV_VF_COMMAND_ROW)};

#undef ZV_VF_COMMAND_ROW
#undef ZV_VF_COMMAND_ONE

// The first key that SetVFCommandConstructor found no row for ("" when none):
// start-up refuses to go on with a command that would silently be missing.
std::string gFailedConstructorKey;

void Register(const SCommandConstructor& row) {
  if (row.construct == nullptr) return;
  SZvCab* manager = row.construct();
  if (!CmdCollAddCommand(nullptr, manager)) ZvCabDestroy(manager);
}

bool FillVFCommandConstructor(const char* key, SZvCab* (*construct)()) {
  if (key == nullptr) return false;
  if (std::strcmp(key, gCreateSample.key) == 0) {
    gCreateSample.construct = construct;
    return true;
  }
  for (SCommandConstructor& row : gCommonCommands) {
    if (std::strcmp(key, row.key) != 0) continue;
    row.construct = construct;
    return true;
  }
  return false;
}

}  // namespace

bool SetVFCommandConstructor(const char* key, SZvCab* (*construct)()) {
  if (!FillVFCommandConstructor(key, construct)) {
    if (gFailedConstructorKey.empty()) gFailedConstructorKey = key != nullptr && *key != '\0' ? key : "?";
    return false;
  }
  return true;
}

const char* VFCommandConstructorFailure() {
  return gFailedConstructorKey.empty() ? nullptr : gFailedConstructorKey.c_str();
}

void ResetVFCommandConstructorFailure() { gFailedConstructorKey.clear(); }

bool VFCommandIsBuilt(ASAtom key) {
  if (key == ASAtomNull) return false;
  const char* name = ASAtomGetString(key);
  if (name == nullptr) return false;
  if (std::strcmp(name, gCreateSample.key) == 0) return gCreateSample.construct != nullptr;
  for (const SCommandConstructor& row : gCommonCommands)
    if (std::strcmp(name, row.key) == 0) return row.construct != nullptr;
  return false;
}

void InitCommonVFCommands() {
  for (const SCommandConstructor& row : gCommonCommands) Register(row);
}

void AddExtraSupportedFeatures() {
  CmdCollAddSupportedFeature(nullptr, "VF2.9", "VF 2.9/VBF 1.1");
  CmdCollAddSupportedFeature(nullptr, "vf3alphabase", "VF 3.0/VBF 3.0 alpha");
  CmdCollAddSupportedFeature(nullptr, "vf4alphabase", "VF 4.0/VBF 4.0 alpha");
  CmdCollAddSupportedFeature(nullptr, "vf5base2", "VF 5.0/VBF 5.0 alpha");
}

SZvCab* InitVFCommands() {
  if (SZvCab* existing = GetDefaultCmdColl()) return existing;
  PrepareDefaultCmdCollIdentity(kVFProviderCode, CurrentProductString(kCurrentProductShortName),
                                CurrentProductString(kCurrentProductNameVersion), 1);
  PrepareDefaultCmdColl();
  CommandListControllerSetCmdColl(DefaultCommandListController(), GetDefaultCmdColl());
  Register(gCreateSample);
  InitCommonVFCommands();
  CmdCollAddSupportedFeature(nullptr, "vf2base", "Velmar Folidor 2.0 Base product");
  CmdCollAddSupportedFeature(nullptr, "plugin", "Acrobat plug-in");
  AddExtraSupportedFeatures();
  return GetDefaultCmdColl();
}
