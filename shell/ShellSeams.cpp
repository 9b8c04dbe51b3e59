// The adapters behind the plug-in's seams (see the header).
#include "shell/ShellSeams.h"

#include "commands/CmdListDoc.h"
#include "commands/CommandSeams.h"
#include "core/messages/MessageResources.h"
#include "dialogs/LanguageDialogs.h"
#include "dialogs/status/StatusBox.h"
#include "pdf/PageAccess.h"
#include "pdf/stamps/AutoStamping.h"
#include "pdf/stamps/PageStamps.h"
#include "shell/GeneralPrefs.h"
#include "shell/PrefsDialogs.h"

namespace {

// Fills tables of function pointers with the status box, command-list and language functions and
// hands them to the subsystems that call through them. Small adapters bridge differing signatures:
// this one fixes the second argument to true, while the commands' adapter passes on its caller's
// autoClose.
ASProgressMonitor MonitorForLoops(void** clientData) { return StatusBoxGetProgressMonitor(clientData, true); }

// Entries are matched by position, so they must follow the struct's member order; two functions of
// the same type swapped would still compile.
const SPageLoopStatusBox kPageLoopStatusBox = {MonitorForLoops, StatusBoxGetCancelProc, SetStatusBoxTextUtf8,
                                               CloseStatusBox,  PushStatusBox,          PopStatusBox};

ASProgressMonitor MonitorForCommands(void** clientData, bool autoClose) {
  return StatusBoxGetProgressMonitor(clientData, autoClose);
}
// Any nonzero answer counts as cancelled.
bool CommandCancelled(void* clientData) { return CheckStatusBoxCancel(clientData) != 0; }

const SCmdStatusBox kCmdStatusBox = {MonitorForCommands, SetStatusBoxTextUtf8, OpenStatusBox, CloseStatusBox,
                                     CommandCancelled};

// Sharing MonitorForLoops gives stamping the same fixed true as the page loops.
const SStampStatusBox kStampStatusBox = {PushStatusBox, SetStatusBoxTextUtf8, MonitorForLoops, StatusBoxGetCancelProc,
                                         PopStatusBox};

const SStampCommandListHooks kStampCommandListHooks = {
    PDDocHasCommandList, PDDocGetCommandListAsZvCab, PDDocStoreCommandListFromZvCab, CommandListStoreWithoutAttachment};

// The preferences dialog's language button: the plug-in's languages from its
// control resource, with "Default" offered.
bool RunLanguageDialog() { return RunLangUI(nullptr, kMessageControlResource, nullptr, 1, nullptr) != 0; }
void RunMessageDialog(const char* owner) { RunGenMsgUI(owner, nullptr); }

}  // namespace

void RegisterStatusBoxSeams() {
  // The setters receive addresses, which stay valid after this returns because the tables have
  // static storage.
  SetPageLoopStatusBox(&kPageLoopStatusBox);
  SetCmdStatusBox(&kCmdStatusBox);
  SetStampStatusBox(&kStampStatusBox);
}

void RegisterStampingSeams() {
  // Passes the reader itself without calling it; MasterInit has already run ReadGeneralPrefs once
  // by then.
  SetGeneralPrefsReader(ReadGeneralPrefs);
  SetStampCommandListHooks(&kStampCommandListHooks);
}

void RegisterLanguageSeams() {
  SPrefsLanguageHooks hooks;
  hooks.runLanguageDialog = RunLanguageDialog;
  hooks.runMessageDialog = RunMessageDialog;
  SetPrefsLanguageHooks(hooks);
}
