// The new-document copier: lets a command leave its source alone and put its
// result into a copy ("Params:NewDoc"). The command registers the check-source
// and cancelled callbacks below and calls the finish helper from its own
// finish callback; the copy is made before the command starts, becomes the
// process's source, and is opened in a window at the end or closed on cancel.
#pragma once

#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"

// "Control:CheckSource": with "Params:NewDoc" and a source document, copies
// every page of the source into a new document (progress and Escape in the
// status box), makes the copy the process's source and stores it under
// "Work:CopyPDDoc"; then runs the standard source check. A cancelled copy
// closes the copy and stops the run; an error closes the copy and passes
// on. The source document is never changed.
EProcManOutcome ProcessControlNewdocCopierCheckSource(SZvCab* process, SZvCab* argument);
// "Control:Cancelled": closes the copy under "Work:CopyPDDoc", if any.
EProcManOutcome ProcessControlNewdocCopierCancelled(SZvCab* process, SZvCab* argument);
// For the command's "Control:Finish": opens the copy in a window under the
// UTF-8 title (the host then owns it). A copy without pages is reported as an
// internal error, closed, and stops the run. Done without a copy.
EProcManOutcome ProcessControlNewdocCopierFinish(SZvCab* process, SZvCab* argument, const char* title);
// True when the process works on a copy.
bool ProcessControlNewdocCopierIsNewDoc(SZvCab* process, SZvCab* argument);
