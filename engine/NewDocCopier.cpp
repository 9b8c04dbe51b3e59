// The new-document copier: makes the copy a "NewDoc" command works on, hands
// it to the process as its source, and opens or discards it at the end.
#include "engine/NewDocCopier.h"

#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/PageOrderPages.h"
#include "pdf/PageAccess.h"

namespace {

constexpr char kCopyKey[] = "Work:CopyPDDoc";

}  // namespace

namespace {

// A copy no stage took (a run that raised runs neither Finish nor Cancelled)
// closes with the process record.
void CloseUnclaimedCopy(void* copy) { ImposeDocCloser{}(static_cast<PDDoc>(copy)); }

}  // namespace

EProcManOutcome ProcessControlNewdocCopierCheckSource(SZvCab* process, SZvCab* argument) {
  PDDoc source = ProcManGetSourcePDDoc(process);
  if (ZvCabGetBool(process, "Params:NewDoc", false) && source != nullptr) {
    ImposeDocPtr copy;
    {
      StatusBoxCloser closer;
      const SImposeProgress statusBox(true);
      statusBox.Status("pagemg.6.status.copyingpages");
      copy = NewImposeDocWithCopies(source, gRemoveStructureInNewDoc != 0, statusBox);
    }
    if (copy.get() == nullptr) {
      ProcManMarkCancelProcess(process, GetSystemMessage("procmgr.1.a.1"));
      return kProcManStopped;
    }
    ProcManCheckSourceChangeDoc(process, nullptr, copy.get());
    ZvCabPutPointerNamedType(process, kCopyKey, kTypeZvPDDoc, copy.release(), CloseUnclaimedCopy);
  }
  return VFCommandCheckSource(process, argument);
}

EProcManOutcome ProcessControlNewdocCopierCancelled(SZvCab* process, SZvCab* /*argument*/) {
  if (auto* copy = static_cast<PDDoc>(ZvCabDetachPointerNamedType(process, kCopyKey, kTypeZvPDDoc))) PDDocClose(copy);
  return kProcManDone;
}

EProcManOutcome ProcessControlNewdocCopierFinish(SZvCab* process, SZvCab* /*argument*/, const char* title) {
  ImposeDocPtr copy;
  // Taken out of the cabinet first: once a window holds it, no later stage may close it.
  copy.reset(static_cast<PDDoc>(ZvCabDetachPointerNamedType(process, kCopyKey, kTypeZvPDDoc)));
  if (copy.get() == nullptr) return kProcManDone;
  if (PDDocGetNumPages(copy.get()) == 0) {
    ErrMessageUTF8("Internal error: created a new document but no pages were added");
    return kProcManStopped;  // the holder closes the empty copy
  }
  AVDocOpenFromPDDocUTF8(copy.get(), title);
  copy.release();
  return kProcManDone;
}

bool ProcessControlNewdocCopierIsNewDoc(SZvCab* process, SZvCab* /*argument*/) {
  return ZvCabGetPointerNamedType(process, kCopyKey, kTypeZvPDDoc) != nullptr;
}
