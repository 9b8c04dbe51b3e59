// The history controller: one pending record per running command (runs
// nest), turned into a "HistoryItem_V1" record and appended to the target
// document's command list when the run ends well.
//
// History record: "Category" "HistoryItem_V1", "Provider" (collection
// identity), "Command" (key atom), "Version" (when the manager has an int
// one), "Params", "Result" (when the run wrote one), "Desc" (describer lines)
// and "Instance:Time" ("D:%Y%m%d%H%M%S", local time, when the run ended).
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

// The process's controller ("CommandToken", "Identity", pending records
// under their tokens); made on first use, never destroyed.
SZvCab* DefaultCommandListController();
// Gives the controller a copy of the collection's "_CollectionIdentity".
void CommandListControllerSetCmdColl(SZvCab* controller, SZvCab* collection);
// Starts a pending record (copies of the manager, parameters and identity);
// the process cabinet gets "Work:CommandListController" and
// "Work:CommandListControllerToken". Answers the new token.
ASInt32 CommandListControllerStartCommand(SZvCab* controller, SZvCab* manager, SZvCab* process, SZvCab* params);
// Logs the run into its target document (unless it must not be logged) and
// drops its pending record. The pending record goes also when storing raises.
void CommandListControllerEndCommandOk(SZvCab* process);
// Drops the run's pending record without logging.
void CommandListControllerEndCommandFail(SZvCab* process);
// Logs the running command into the given document now; the run goes on.
void CommandListControllerCommitCommandForPDDoc(PDDoc doc, SZvCab* process);
// Appends the record (adopted) to the document's list and stores the list.
// A list in the document that does not parse is kept aside (never
// overwritten) and reported; the record then starts a new list.
void CommandListControllerAddCommandRecord(PDDoc doc, SZvCab* record);
// A new record of the category for the command registered under keyText
// (null collection: the default one), with "Provider", "Command", "Version",
// a copy of the parameters, "Desc" and "Ignore" when the command's
// "IgnoreInList" holds; null when parameters, command or identity are missing.
SZvCab* CommandListBuildCommandRecord(SZvCab* collection, ECmdItemCategory category, const char* keyText,
                                      SZvCab* params);
// The describer's lines for the parameters: a new cabinet (empty without a describer).
SZvCab* CmdMgrDescribe(SZvCab* manager, SZvCab* params);
