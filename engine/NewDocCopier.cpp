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
#include "engine/PdfXNewDoc.h"
#include "pdf/PageAccess.h"
#include "pdf/stamps/PageStamps.h"

namespace {

constexpr char kCopyKey[] = "Work:CopyPDDoc";

// Closes the copy unless it was handed on.
struct CopyHolder {
  PDDoc doc = nullptr;
  ~CopyHolder() {
    if (doc) PDDocClose(doc);
  }
  PDDoc Release() {
    PDDoc d = doc;
    doc = nullptr;
    return d;
  }
};

// Ends the status box's progress and closes the box, also when an error passes.
struct StatusBoxProgress {
  ASProgressMonitor monitor = nullptr;
  void* data = nullptr;
  StatusBoxProgress() { monitor = StatusBoxGetProgressMonitor(&data, false); }
  ~StatusBoxProgress() {
    if (monitor && monitor->endOperation) monitor->endOperation(data);
    CloseStatusBox();
  }
};

}  // namespace

void ProcessControlNewdocCopierCheckSource(SZvCab* process, SZvCab* argument) {
  PDDoc source = ProcManGetSourcePDDoc(process);
  if (ZvCabGetBool(process, "Params:NewDoc", false) && source != nullptr) {
    CopyHolder copy;
    copy.doc = PDDocCreatePerhapsClonePDFX(source);
    if (copy.doc == nullptr) {
      ErrMessageUTF8(GetSystemMessage("pagemg.6.err.nocopy"));
      ProcManMarkCancelProcess(process, nullptr);
      return;
    }
    const ASInt32 count = PDDocGetNumPages(source);
    bool cancelled = false;
    {
      StatusBoxProgress progress;
      SetStatusBoxTextUtf8(GetSystemMessage("pagemg.6.status.copyingpages"));
      void* cancelData = nullptr;
      ASCancelProc cancel = StatusBoxGetCancelProc(&cancelData);
      if (count > 0)
        PDDocInsertAndStampPages(copy.doc, -1, source, 0, count, PDInsertAll, progress.monitor, progress.data,
                                 cancel, cancelData, nullptr, false, false, gRemoveStructureInNewDoc != 0);
      // The host stops an insertion the user cancelled without an error: a
      // copy that did not receive every page is a cancel.
      cancelled = PDDocGetNumPages(copy.doc) != count;
    }
    if (cancelled) {
      ProcManMarkCancelProcess(process, GetSystemMessage("procmgr.1.a.1"));
      return;
    }
    ProcManCheckSourceChangeDoc(process, nullptr, copy.doc);
    ZvCabPutPointerNamedType(process, kCopyKey, kTypeZvPDDoc, copy.Release(), nullptr);
  }
  VFCommandCheckSource(process, argument);
}

void ProcessControlNewdocCopierCancelled(SZvCab* process, SZvCab* /*argument*/) {
  if (auto* copy = static_cast<PDDoc>(ZvCabDetachPointerNamedType(process, kCopyKey, kTypeZvPDDoc)))
    PDDocClose(copy);
}

void ProcessControlNewdocCopierFinish(SZvCab* process, SZvCab* /*argument*/, const char* title) {
  CopyHolder copy;
  // Taken out of the cabinet first: once a window holds it, no later stage may close it.
  copy.doc = static_cast<PDDoc>(ZvCabDetachPointerNamedType(process, kCopyKey, kTypeZvPDDoc));
  if (copy.doc == nullptr) return;
  if (PDDocGetNumPages(copy.doc) == 0) {
    ErrMessageUTF8("Internal error: created a new document but no pages were added");
    ProcManMarkCancelProcess(process, nullptr);
    return;  // the holder closes the empty copy
  }
  AVDocOpenFromPDDocUTF8(copy.doc, title);
  copy.Release();
}

bool ProcessControlNewdocCopierIsNewDoc(SZvCab* process, SZvCab* /*argument*/) {
  return ZvCabGetPointerNamedType(process, kCopyKey, kTypeZvPDDoc) != nullptr;
}
