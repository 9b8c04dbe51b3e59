// The adapters behind the plug-in's seams (see the header).
#include "shell/ShellSeams.h"

#include "commands/CmdListDoc.h"
#include "commands/CommandSeams.h"
#include "dialogs/status/StatusBox.h"
#include "pdf/PageAccess.h"
#include "pdf/stamps/AutoStamping.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/GeneralPrefs.h"

namespace {

ASProgressMonitor MonitorForLoops(void** clientData) { return StatusBoxGetProgressMonitor(clientData, true); }

const SPageLoopStatusBox kPageLoopStatusBox = {MonitorForLoops, StatusBoxGetCancelProc, SetStatusBoxTextUtf8,
                                               CloseStatusBox};

ASProgressMonitor MonitorForCommands(void** clientData, bool autoClose) {
  return StatusBoxGetProgressMonitor(clientData, autoClose);
}
bool CommandCancelled(void* clientData) { return CheckStatusBoxCancel(clientData) != 0; }

const SCmdStatusBox kCmdStatusBox = {MonitorForCommands, SetStatusBoxTextUtf8, OpenStatusBox, CloseStatusBox,
                                     CommandCancelled};

const SStampStatusBox kStampStatusBox = {PushStatusBox, SetStatusBoxTextUtf8, MonitorForLoops,
                                         StatusBoxGetCancelProc, PopStatusBox};

const SStampCommandListHooks kStampCommandListHooks = {PDDocHasCommandList, PDDocGetCommandListAsZvCab,
                                                       PDDocStoreCommandListFromZvCab,
                                                       CommandListStoreWithoutAttachment};

}  // namespace

void RegisterStatusBoxSeams() {
  SetPageLoopStatusBox(&kPageLoopStatusBox);
  SetCmdStatusBox(&kCmdStatusBox);
  SetStampStatusBox(&kStampStatusBox);
}

void RegisterStampingSeams() {
  SetGeneralPrefsReader(ReadGeneralPrefs);
  SetStampCommandListHooks(&kStampCommandListHooks);
}
