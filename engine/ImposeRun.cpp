// The run helpers shared by the booklet and n-up productions (see the header).
#include "engine/ImposeRun.h"

#include <algorithm>

#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "engine/FieldAppearance.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "engine/ImposeSettings.h"
#include "host/api/HostException.h"
#include "host/api/PDInsertOptions.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"
#include "pdf/stamps/PageStamps.h"

namespace {
ASCancelProc gBatchCancel = nullptr;
void* gBatchCancelData = nullptr;
}  // namespace

void ImposeSetBatchCancelProc(ASCancelProc proc, void* data) {
  gBatchCancel = proc;
  gBatchCancelData = proc != nullptr ? data : nullptr;
}

SImposeProgress::SImposeProgress(bool isInteractive) : interactive(isInteractive) {
  if (interactive) {
    ZvCancelClearFlag();
    monitor = StatusBoxGetProgressMonitor(&monitorData, false);
    cancel = StatusBoxGetCancelProc(&cancelData);
  } else {
    monitor = GetNullProgressMonitor(&monitorData);
    cancel = GetNullCancelProc(&cancelData);
    if (gBatchCancel != nullptr) {
      cancel = gBatchCancel;
      cancelData = gBatchCancelData;
    }
  }
}

void SImposeProgress::Status(const char* key) const {
  if (interactive) SetStatusBoxTextUtf8(GetSystemMessage(key));
}

void SImposeProgress::Begin(ASInt32 duration) const {
  if (monitor == nullptr) return;
  if (monitor->beginOperation != nullptr) monitor->beginOperation(monitorData);
  if (monitor->setDuration != nullptr) monitor->setDuration(duration, monitorData);
}

void SImposeProgress::Value(ASInt32 value) const {
  if (monitor != nullptr && monitor->setCurrValue != nullptr) monitor->setCurrValue(value, monitorData);
}

void SImposeProgress::End() const {
  if (monitor != nullptr && monitor->endOperation != nullptr) monitor->endOperation(monitorData);
}

void SImposeProgress::Close() const {
  if (interactive) CloseStatusBox();
}

void ImposeDocCloser::operator()(_t_PDDoc* doc) const {
  if (doc == nullptr) return;
  try {
    PDDocClose(doc);
  } catch (...) {
    // Closing a scratch document while another error is on its way must not replace that error.
  }
}

StatusBoxCloser::~StatusBoxCloser() { CloseStatusBox(); }

StatusBoxOperation::StatusBoxOperation(const char* statusKey, ASInt32 duration) {
  progress_.Status(statusKey);
  progress_.Begin(duration);
}

StatusBoxOperation::~StatusBoxOperation() {
  progress_.End();
  progress_.Close();
}

namespace {

ImposeDocPtr NewDocWithCopies(PDDoc source, bool removeStructure, ASUns16 insertFlags,
                              const SImposeProgress& progress) {
  ImposeDocPtr target(PDDocCreatePerhapsClonePDFX(source));
  if (target == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  const ASInt32 count = PDDocGetNumPages(source);
  {
    const auto end = ScopeGuard([&progress] { progress.End(); });
    if (count > 0)
      PDDocInsertAndStampPages(target.get(), -1, source, 0, count, insertFlags, progress.monitor, progress.monitorData,
                               progress.cancel, progress.cancelData, nullptr, false, false, removeStructure);
  }
  // The host stops an insertion the user cancelled without an error.
  if (PDDocGetNumPages(target.get()) != count) return nullptr;
  return target;
}

}  // namespace

ImposeDocPtr NewImposeDocWithCopies(PDDoc source, bool removeStructure, const SImposeProgress& progress) {
  return NewDocWithCopies(source, removeStructure, 0, progress);
}

ImposeDocPtr NewImposeDocWithWorkCopies(PDDoc source, bool removeStructure, bool withAnnots,
                                        const SImposeProgress& progress) {
  ImposeDocPtr copies =
      NewDocWithCopies(source, removeStructure, withAnnots ? PDInsertWithoutForm : PDInsertWithoutAnnots, progress);
  // The copies' widgets left their form behind: they keep its defaults, so
  // that their fields print as they do in the source.
  if (copies != nullptr && withAnnots) CarrySourceFormDefaults(copies.get(), 0, PDDocGetNumPages(copies.get()), source);
  return copies;
}

AVDoc OpenImposedDocWindow(PDDoc doc, const std::string& title) {
  AVDoc view = AVDocOpenFromPDDocUTF8(doc, title.c_str());
  if (view != nullptr) {
    if (AVPageView pageView = AVDocGetPageView(view); pageView != nullptr) {
      AVPageViewGoTo(pageView, 0);
      AVPageViewZoomTo(pageView, kAVZoomFitPage, 0);
    }
  }
  return view;
}

void ImposeDeletePagesFrom(PDDoc doc, ASInt32 first) {
  const ASInt32 count = PDDocGetNumPages(doc);
  if (first < 0 || first >= count) return;
  void* data = nullptr;
  ASProgressMonitor monitor = GetNullProgressMonitor(&data);
  PDDocDeletePagesWithBadStructRecovery(doc, first, count - 1, monitor, data);
}

void ImposeTakeBackPagesFrom(PDDoc doc, ASInt32 first) noexcept {
  try {
    ImposeDeletePagesFrom(doc, first);
  } catch (...) {
    try {
      ErrMessageUTF8(GetSystemMessage("pagemg.err.takeback"));
    } catch (...) {
      // Nothing more can be said without replacing the error on its way.
    }
  }
}

namespace {

ImposeWorkReleaser* gActiveReleaser = nullptr;

// The content streams of a page dictionary: its /Contents stream, or the streams of its array.
std::vector<CosObj> ContentStreamsOf(CosObj pageDict) {
  std::vector<CosObj> streams;
  const CosObj contents = CosDictGet(pageDict, atom.Contents);
  if (CosObjGetType(contents) == CosStream) {
    streams.push_back(contents);
  } else if (CosObjGetType(contents) == CosArray) {
    const ASTArraySize n = CosArrayLength(contents);
    for (ASTArraySize i = 0; i < n; ++i)
      if (const CosObj item = CosArrayGet(contents, i); CosObjGetType(item) == CosStream) streams.push_back(item);
  }
  return streams;
}

// The dictionary of the page at index (an indirect object: it outlives the page's acquisition).
CosObj PageDictAt(PDDoc doc, ASInt32 index) {
  const PDPagePtr page(PDDocAcquirePage(doc, index));
  return PDPageGetCosObj(page.get());
}

}  // namespace

ImposeWorkReleaser::ImposeWorkReleaser(PDDoc doc, ASInt32 count)
    : doc_(doc),
      outer_(gActiveReleaser),
      pending_(static_cast<std::size_t>(std::max<ASInt32>(count, 0)), 0),
      entriesLeft_(pending_.size(), 0) {
  InitGlobalAtomTable();
  for (ASInt32 p = 0; p < count; ++p) {
    const CosObj page = PageDictAt(doc, p);
    pageIndex_.emplace(page.id, p);
    for (const CosObj& stream : ContentStreamsOf(page)) ++contentUses_[stream.id];
  }
  gActiveReleaser = this;
}

ImposeWorkReleaser::~ImposeWorkReleaser() {
  if (gActiveReleaser == this) gActiveReleaser = outer_;
}

void ImposeWorkReleaser::Expect(ASInt32 page) {
  if (page < 0 || static_cast<std::size_t>(page) >= pending_.size()) return;
  ++pending_[static_cast<std::size_t>(page)];
  ++entriesLeft_[static_cast<std::size_t>(page)];
}

void ImposeWorkReleaser::Placed(ASInt32 page) {
  if (page < 0 || static_cast<std::size_t>(page) >= pending_.size()) return;
  ASInt32& pending = pending_[static_cast<std::size_t>(page)];
  if (pending <= 0) return;
  if (--pending == 0) Release(page);
}

ASInt32 ImposeWorkReleaser::LastEntry(CosObj pageDict) {
  if (CosObjGetDoc(pageDict) != PDDocGetCosDoc(doc_)) return -1;
  const auto it = pageIndex_.find(pageDict.id);
  if (it == pageIndex_.end()) return -1;
  ASInt32& left = entriesLeft_[static_cast<std::size_t>(it->second)];
  // Entries beyond the expected placements never take the page's values.
  if (left <= 0) return -1;
  return --left == 0 ? it->second : -1;
}

void ImposeWorkReleaser::Release(ASInt32 page) {
  const CosObj dict = PageDictAt(doc_, page);
  const std::vector<CosObj> streams = ContentStreamsOf(dict);
  PDDocReleasePage(doc_, page);
  // The host keeps the resources, which sheets may share when they are
  // indirect; the sheets hold copies of direct ones, so a copy's own direct
  // resource dictionary goes with everything direct inside it.
  const CosObj resources = CosDictGet(dict, atom.Resources);
  if (CosObjGetType(resources) == CosDict && !CosObjIsIndirect(resources)) {
    CosDictRemove(dict, atom.Resources);
    DestroyDirectObject(resources);
  }
  for (const CosObj& stream : streams) {
    auto it = contentUses_.find(stream.id);
    // A stream a page shows twice was counted twice and is let go twice here.
    if (it != contentUses_.end() && --it->second == 0) {
      contentUses_.erase(it);
      CosObjDestroy(stream);
    }
  }
}

void ImposeDeleteWorkCopies(PDDoc doc, ASInt32 count, const SImposeProgress& progress, unsigned flags) {
  if (count <= 0) return;
  InitGlobalAtomTable();
  std::vector<CosObj> pages;
  bool destroy = !DocHasStructure(doc);
  for (ASInt32 p = 0; destroy && p < count; ++p) {
    pages.push_back(PageDictAt(doc, p));
    destroy = !CosDictKnown(pages.back(), atom.Annots);
  }
  PDDocDeletePagesWithErrorChecksAndRecovery(doc, 0, count - 1, progress.monitor, progress.monitorData, flags);
  if (!destroy) return;
  for (const CosObj& page : pages) CosObjDestroy(page);
}

SWorkCopyHandOver ImposeWorkCopyHandOver(CosObj pageDict) {
  SWorkCopyHandOver out{CosNewNull(), CosNewNull()};
  if (gActiveReleaser == nullptr) return out;
  const ASInt32 index = gActiveReleaser->LastEntry(pageDict);
  if (index < 0) return out;
  InitGlobalAtomTable();
  const CosObj stamp = CosDictGet(pageDict, atom.VELM_pageid);
  if (CosObjGetType(stamp) == CosDict && !CosObjIsIndirect(stamp)) {
    CosDictRemove(pageDict, atom.VELM_pageid);
    out.stamp = stamp;
  }
  // Nothing reads a copy's boxes after its last placement (the run measured
  // them before and deletes the copy at its end): its media box goes too.
  const CosObj box = CosDictGet(pageDict, atom.MediaBox);
  if (CosObjGetType(box) == CosArray && !CosObjIsIndirect(box)) {
    CosDictRemove(pageDict, atom.MediaBox);
    out.mediaBox = box;
  }
  return out;
}
