// Notifications: registration of client procedures per selector and their
// synchronous raising by the document and page operations; plus the test
// controls that make page operations fail part way or misreport numbers.
//
// Procedures run in the order of registration. A procedure registered or
// removed while a notification is being raised takes effect from the next
// raise: the list is copied before the calls. A procedure that raises is
// reported and skipped; the others and the operation go on.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "HostControl.h"
#include "HostDocument.h"

namespace zvhost {
namespace {

struct Registration {
  ASAtom owner;
  void* proc;
  void* clientData;
};

std::map<NSelector, std::vector<Registration>>& Registry() {
  static std::map<NSelector, std::vector<Registration>> registry;
  return registry;
}

std::vector<Registration> Listeners(NSelector nsel) {
  auto& registry = Registry();
  auto it = registry.find(nsel);
  return it == registry.end() ? std::vector<Registration>{} : it->second;
}

template <class Proc, class... Args>
void Raise(NSelector nsel, Args... args) {
  ForEachListener(nsel, [&](void* proc, void* clientData) { reinterpret_cast<Proc>(proc)(args..., clientData); });
}

struct PageFailure {
  ASInt32 after = 0;
  ASErrorCode error = 0;
};
PageFailure gInsertFailure, gDeleteFailure, gMoveFailure;
ASInt32 gMovesDone = 0;  // moves since the move failure was set

int gMisreportTimes = 0;
int gMisreportOffset = 0;

}  // namespace

void AVAppRegisterNotification(NSelector nsel, ASAtom owner, void* proc, void* clientData) {
  if (proc == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  Registry()[nsel].push_back(Registration{owner, proc, clientData});
}

void AVAppUnregisterNotification(NSelector nsel, ASAtom owner, void* proc, void* clientData) {
  auto& list = Registry()[nsel];
  auto it = std::find_if(list.begin(), list.end(), [&](const Registration& r) {
    return r.owner == owner && r.proc == proc && r.clientData == clientData;
  });
  if (it != list.end()) list.erase(it);
}

// The view layer raises its notifications through this (HostAVNotify.cpp).
// A listener that raises does not stop the others nor the operation that
// notified: the error is reported on standard error, as the host has no one
// else to hand it to.
void ForEachListener(NSelector nsel, const std::function<void(void*, void*)>& f) {
  for (const Registration& r : Listeners(nsel)) {
    try {
      f(r.proc, r.clientData);
    } catch (...) {
      HostReportProcedureFailure("a procedure of notification " + std::to_string(static_cast<int>(nsel)));
    }
  }
}

void HostReportProcedureFailure(const std::string& what) {
  try {
    std::string text;
    try {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const HostException& e) {
      char buffer[512] = "";
      ASGetErrorString(e.code(), buffer, sizeof buffer);
      char code[16];
      std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(e.code()));
      text = buffer[0] != '\0' ? std::string(buffer) + " (" + code + ")" : std::string("error ") + code;
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
      text = "an error of no known kind";
    }
    std::fprintf(stderr, "pdfhost: %s raised: %s\n", what.c_str(), text.c_str());
  } catch (const std::bad_alloc&) {
    throw;  // the program's own end for running out of memory
  } catch (...) {
    // Nothing more can be said.
  }
}

void NotifyDoc(NSelector nsel, PDDoc doc) { Raise<PDDocProc>(nsel, doc); }

void NotifyWillInsert(PDDoc doc, ASInt32 after, PDDoc src, ASInt32 from, ASInt32 to) {
  Raise<PDDocWillInsertPagesProc>(PDDocWillInsertPagesNSEL, doc, after, src, from, to);
}

void NotifyDidInsert(PDDoc doc, ASInt32 after, PDDoc src, ASInt32 from, ASInt32 to, ASErrorCode err) {
  Raise<PDDocDidInsertPagesProc>(PDDocDidInsertPagesNSEL, doc, after, src, from, to, err);
}

void NotifyWillReplace(PDDoc doc, ASInt32 first, ASInt32 last, PDDoc src, ASInt32 from, ASInt32 to) {
  Raise<PDDocWillReplacePagesProc>(PDDocWillReplacePagesNSEL, doc, first, last, src, from, to);
}

void NotifyDidReplace(PDDoc doc, ASInt32 first, ASInt32 last, PDDoc src, ASInt32 from, ASInt32 to, ASErrorCode err) {
  Raise<PDDocDidReplacePagesProc>(PDDocDidReplacePagesNSEL, doc, first, last, src, from, to, err);
}

void NotifyWillMove(PDDoc doc, ASInt32 after, ASInt32 from, ASInt32 to) {
  Raise<PDDocWillMovePagesProc>(PDDocWillMovePagesNSEL, doc, after, from, to);
}

void NotifyDidMove(PDDoc doc, ASInt32 after, ASInt32 from, ASInt32 to, ASErrorCode err) {
  Raise<PDDocDidMovePagesProc>(PDDocDidMovePagesNSEL, doc, after, from, to, err);
}

void NotifyWillDelete(PDDoc doc, ASInt32 from, ASInt32 to) {
  Raise<PDDocWillDeletePagesProc>(PDDocWillDeletePagesNSEL, doc, from, to);
}

void NotifyDidDelete(PDDoc doc, ASInt32 from, ASInt32 to, ASErrorCode err) {
  Raise<PDDocDidDeletePagesProc>(PDDocDidDeletePagesNSEL, doc, from, to, err);
}

void NotifyDidChangePages(PDDoc doc, ASInt32 op, ASInt32 from, ASInt32 to, ASErrorCode err) {
  Raise<PDDocDidChangePagesProc>(PDDocDidChangePagesNSEL, doc, op, from, to, err);
}

void NotifyContentsDidChange(PDPage page, ASBool invalidateViews) {
  Raise<PDPageContentsDidChangeProc>(PDPageContentsDidChangeNSEL, page);
  Raise<PDPageContentsDidChangeExProc>(PDPageContentsDidChangeExNSEL, page, invalidateViews);
}

void NotifyDidSave(PDDoc doc, ASErrorCode err) { Raise<PDDocDidSaveProc>(PDDocDidSaveNSEL, doc, err); }

// ---- test controls ----

void HostFailPageOperationAfter(PageOperation op, int k, ASErrorCode error) {
  PageFailure& f = op == PageOperation::Insert   ? gInsertFailure
                   : op == PageOperation::Delete ? gDeleteFailure
                                                 : gMoveFailure;
  f.after = k < 0 ? 0 : k;
  f.error = error;
  if (op == PageOperation::Move) gMovesDone = 0;
}

ASErrorCode PageFailureBefore(bool insertion, ASInt32 pagesDone) {
  PageFailure& f = insertion ? gInsertFailure : gDeleteFailure;
  if (f.error == 0 || pagesDone < f.after) return 0;
  const ASErrorCode error = f.error;
  f.error = 0;  // fires once
  return error;
}

ASErrorCode PageMoveFailureNow() {
  if (gMoveFailure.error == 0) return 0;
  if (gMovesDone++ < gMoveFailure.after) return 0;
  const ASErrorCode error = gMoveFailure.error;
  gMoveFailure.error = 0;  // fires once
  return error;
}

void HostMisreportPageNumbers(int times, int offset) {
  gMisreportTimes = times < 0 ? 0 : times;
  gMisreportOffset = offset;
}

ASInt32 ReportedPageNumber(ASInt32 n) {
  if (gMisreportTimes <= 0 || n < 0) return n;
  --gMisreportTimes;
  return n + gMisreportOffset;
}

}  // namespace zvhost
