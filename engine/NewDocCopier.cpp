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
#include "engine/PageOrderPages.h"
#include "pdf/PageAccess.h"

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

// Closes the status box when the scope ends, also when an error passes.
struct StatusBoxCloser {
  ~StatusBoxCloser() { CloseStatusBox(); }
};

}  // namespace

void ProcessControlNewdocCopierCheckSource(SZvCab* process, SZvCab* argument) {
  PDDoc source = ProcManGetSourcePDDoc(process);
  if (ZvCabGetBool(process, "Params:NewDoc", false) && source != nullptr) {
    CopyHolder copy;
    bool cancelled = false;
    {
      StatusBoxCloser closer;
      copy.doc = CopyAllPagesToNewDoc(source, "pagemg.6.status.copyingpages", gRemoveStructureInNewDoc != 0,
                                      &cancelled);
    }
    if (copy.doc == nullptr) {
      if (!cancelled) ErrMessageUTF8(GetSystemMessage("pagemg.6.err.nocopy"));
      ProcManMarkCancelProcess(process, cancelled ? GetSystemMessage("procmgr.1.a.1") : nullptr);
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
