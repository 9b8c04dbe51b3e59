// The registered link to the imposition engine's all-separations resource
// name (see PageMergeSeam.h).
#include "pdf/colour/PageMergeSeam.h"

#include "core/glue/HostGlue.h"
#include "host/api/HostCalls.h"

namespace {

// Keeps the one procedure pointer through which a registration colour gets its resource name from
// the imposition engine, and turns a missing procedure or a null answer into a raised host error.
PageMergeAllSepsNameProc gAllSepsNameProc = nullptr;

ASErrorCode NoEngineError() {
  static ASErrorCode code = 0;
  // The error is registered on first use and its code kept, so repeated failures raise the same
  // code.
  if (code == 0)
    code = ASRegisterErrorStringUTF8(ErrAlways, "Internal error, no page-merge engine for registration colour");
  return code;
}

}  // namespace

void SetPageMergeAllSepsNameProc(PageMergeAllSepsNameProc proc) { gAllSepsNameProc = proc; }

const char* PageMergeGetAllSepsResourceName(SPageMergeInfo* merge) {
  const char* name = gAllSepsNameProc ? gAllSepsNameProc(merge) : nullptr;
  if (name == nullptr) ASRaise(NoEngineError());
  return name;
}
