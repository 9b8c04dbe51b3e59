// The plug-in's entry: imports the host tables it needs and answers the
// handshake with its extension name and its initialisation and unload
// procedures; MasterInit and MyUnload live in the shell library. The
// imposition and marking commands' constructors are installed into the
// registry here, and the sequences dialogs' menu procedures into the command
// table, since the shell library does not link the libraries above it.
#include <cstring>
#include <string>

#include "host/api/HostCalls.h"
#include "host/api/PlugInEntry.h"
#include "imposition/ImpositionCommands.h"
#include "marking/AddNumbersDialog.h"
#include "marking/MarkingCommands.h"
#include "sequences/FieldCodeElem.h"
#include "sequences/SequenceCommands.h"
#include "sequences/SequenceChoosers.h"
#include "sequences/SequencesBackup.h"
#include "sequences/SequencesInstall.h"
#include "shell/CustomPanelSettings.h"
#include "shell/CustomPanelStore.h"
#include "shell/PlugInMain.h"

namespace {

ASBool PIHandshakeEntry(ASUns32 handshakeVersion, void* handshakeData) {
  return PIHandshake(handshakeVersion, handshakeData);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(PlugInLoadRecord* record) {
  if (record == nullptr || record->version != kPlugInLoadRecordVersion) return false;
  std::string missing;
  if (!HostClientImportTables(record->coreHFT, &missing)) {
    std::strncpy(record->missingTable, missing.c_str(), sizeof record->missingTable - 1);
    record->missingTable[sizeof record->missingTable - 1] = '\0';
    return false;
  }
  gPluginBundle = record->bundlePath ? record->bundlePath : "";
  // Before start-up builds the menus and the registry, which ask for them.
  InstallImpositionCommands();
  InstallMarkingCommands();
  InstallSequencesProcs();
  InstallSequenceCommands();
  // Saved panels are backed up with the sequences library before changes.
  SetCustomPanelBackupProcs({&SequencesPerformAutobackupOncePerRun, &SequencesPerformInternalBackupNow});
  // The panels' right-click menus offer the sequences library's choosers.
  SetCustomPanelSequenceChoosers({&ChooseCategoryAndSequence, &ChooseSequenceCategory});
  // The field-code pull-down knows the page-numbering fields by their captions.
  SetPageNumberingFieldListProc(&AddNumbersV4FieldElemList);
  record->handshake = &PIHandshakeEntry;
  return true;
}
