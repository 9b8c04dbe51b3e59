// The adapter between the status box and the page loops (see the header).
#include "shell/StatusBoxPageLoops.h"

#include "dialogs/status/StatusBox.h"
#include "pdf/PageAccess.h"

namespace {

ASProgressMonitor MonitorForLoops(void** clientData) { return StatusBoxGetProgressMonitor(clientData, true); }

const SPageLoopStatusBox kPageLoopStatusBox = {MonitorForLoops, StatusBoxGetCancelProc, SetStatusBoxTextUtf8,
                                               CloseStatusBox};

}  // namespace

void RegisterStatusBoxForPageLoops() { SetPageLoopStatusBox(&kPageLoopStatusBox); }
