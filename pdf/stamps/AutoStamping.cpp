// Automatic page identity stamps: see AutoStamping.h.
#include "pdf/stamps/AutoStamping.h"

#include <forward_list>

#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "host/api/HostException.h"
#include "host/api/Notifications.h"

namespace {

// Stamps pages with their identity around page changes, driven by host notifications. Before pages
// are inserted, deleted or moved, the whole document is stamped unless it is on the list of
// finished documents; after an insertion or replacement from another document, the arriving pages
// are stamped with a record of their source. Saving or closing takes a document off the list. Each
// stamping path asks Active() first, and host errors raised while stamping are reported to the
// user instead of being passed on.
bool gAutoStamping = true;
const SStampStatusBox* gStatusBox = nullptr;
bool (*gReadGeneralPrefs)() = nullptr;

// Documents whose pages have all been stamped since they were opened or
// saved. At most kHappyDocs entries; nodes are reused, never freed.
constexpr int kHappyDocs = 20;
std::forward_list<PDDoc>& HappyDocs() {
  static std::forward_list<PDDoc> docs;
  return docs;
}

// Nulls the entry but keeps the node as a free slot. Without this, a later document that happened
// to get the same handle would pass for already stamped.
void Forget(PDDoc doc) {
  for (PDDoc& entry : HappyDocs())
    if (entry == doc) entry = nullptr;
}

bool IsHappy(PDDoc doc) {
  for (PDDoc entry : HappyDocs())
    if (entry == doc) return true;
  return false;
}

void AddHappy(PDDoc doc) {
  auto& docs = HappyDocs();
  int used = 0, nodes = 0;
  for (PDDoc entry : docs) {
    ++nodes;
    if (entry != nullptr) ++used;
  }
  // With 20 documents listed, the next one clears them all and takes the first slot. The cleared
  // ones lose only the shortcut and are gone through again before their next page change.
  if (used >= kHappyDocs)
    for (PDDoc& entry : docs) entry = nullptr;
  for (PDDoc& entry : docs)
    if (entry == nullptr) {
      entry = doc;
      return;
    }
  (void)nodes;
  docs.push_front(doc);
}

// Three conditions must hold: no suspension, a preferences reader that succeeds if one is set, and
// the switch itself. The switch is read last, so a change made by the reader takes effect at once.
bool Active() {
  if (suspendAutoStamping != 0) return false;
  if (gReadGeneralPrefs != nullptr && !gReadGeneralPrefs()) return false;
  return gAutoStamping;
}

void Report(const char* taskKey, const HostException& e) {
  AutoExceptionMessageUTF8(GetSystemMessage(taskKey), e.code());
}

// Runs before the change, while the pages still stand at their old positions.
void OnWillChangePages(PDDoc doc) {
  if (Active()) AutoStampWholeDocument(doc);
}
void WillInsert(PDDoc doc, ASInt32, PDDoc, ASInt32, ASInt32, void*) { OnWillChangePages(doc); }
void WillDelete(PDDoc doc, ASInt32, ASInt32, void*) { OnWillChangePages(doc); }
void WillMove(PDDoc doc, ASInt32, ASInt32, ASInt32, void*) { OnWillChangePages(doc); }

void StampArrivals(PDDoc target, PDDoc source, ASInt32 first, ASInt32 count, ASInt32 offset, bool overwrite,
                   const char* taskKey) {
  // Creating the source record can raise too, so it is inside the try block; the error then ends
  // in a message and not in the host's notification code.
  try {
    StampPageDocInfoPtr record(CreateStampPageDocInfo(source));
    AutoStampPageRange(target, first, count, record.get(), offset, overwrite);
  } catch (const HostException& e) {
    Report(taskKey, e);
  }
}

void DidInsert(PDDoc doc, ASInt32 insertAfter, PDDoc source, ASInt32 from, ASInt32 to, ASErrorCode error, void*) {
  if (!Active() || source == nullptr || doc == nullptr || source == doc || error != 0) return;
  // The offset leads from a target page to its source page. Inserting source pages 5 to 7 after
  // page 2 gives first page 3, count 3 and offset 5 - 2 - 1 = 2, so target page 3 belongs to
  // source page 5.
  StampArrivals(doc, source, insertAfter + 1, to - from + 1, from - insertAfter - 1, false,
                ZV_MSGKEY("stamp2.task.addingtoinsertedpages"));
}

void DidReplace(PDDoc doc, ASInt32 first, ASInt32, PDDoc source, ASInt32 from, ASInt32 to, ASErrorCode error, void*) {
  if (!Active() || source == nullptr || doc == nullptr || source == doc || error != 0) return;
  // Replacement starts at first itself, so the offset has no extra 1: source pages 10 to 12 put at
  // page 4 give count 3 and offset 6. Unlike for insertions, overwrite is set.
  StampArrivals(doc, source, first, to - from + 1, from - first, true, ZV_MSGKEY("stamp2.task.addingtoreplacedpages"));
}

void DidClose(AVDoc avDoc, void*) {
  // A document closed without a window is forgotten when it closes (below).
  try {
    PDDoc doc = avDoc ? AVDocGetPDDoc(avDoc) : nullptr;
    if (doc != nullptr) Forget(doc);
  } catch (const HostException&) {
  }
}

void DidSave(PDDoc doc, ASErrorCode, void*) { Forget(doc); }

void DidClosePDDoc(PDDoc doc, void*) { Forget(doc); }

}  // namespace

void SetStampStatusBox(const SStampStatusBox* box) { gStatusBox = box; }
void SetGeneralPrefsReader(bool (*readGeneralPrefs)()) { gReadGeneralPrefs = readGeneralPrefs; }

bool SetAutoStamping(bool on) {
  const bool previous = gAutoStamping;
  gAutoStamping = on;
  // Page changes made while stamping is off go unnoticed, so the list is emptied and every
  // document is gone through again once it is back on.
  if (!on)
    for (PDDoc& entry : HappyDocs()) entry = nullptr;
  return previous;
}

void AutoStampPageRange(PDDoc doc, ASInt32 firstPage, ASInt32 count, SStampPageDocInfo* record, ASInt32 offset,
                        bool overwrite) {
  if (!Active()) return;
  // Progress and cancelling are offered from 51 pages up; for fewer, or without a registered box,
  // the monitor and cancel procedures stay null.
  const SStampStatusBox* box = count > 50 ? gStatusBox : nullptr;
  ASProgressMonitor monitor = nullptr;
  void* monitorData = nullptr;
  ASCancelProc cancel = nullptr;
  void* cancelData = nullptr;
  if (box != nullptr) {
    box->push();
    box->setText(GetSystemMessage(ZV_MSGKEY("stamp2.status.addinginfo")));
    monitor = box->getProgressMonitor(&monitorData);
    cancel = box->getCancelProc(&cancelData);
  }
  try {
    StampPageRange(doc, firstPage, count, monitor, monitorData, cancel, cancelData, record, offset, overwrite, true);
  } catch (const HostException& e) {
    Report(ZV_MSGKEY("stamp2.task.addinginfo"), e);
  }
  // Placed after the catch block, so a host error during stamping still leaves push and pop
  // balanced.
  if (box != nullptr) box->pop();
}

void AutoStampWholeDocument(PDDoc doc) {
  if (doc == nullptr || IsHappy(doc)) return;
  AutoStampPageRange(doc, 0, PDDocGetNumPages(doc), nullptr, 0, false);
  AddHappy(doc);
}

bool InitAutoStamping() {
  const ASAtom owner = ASAtomFromString("VELM_VelmarFolidorPlus5");  // the plug-in's extension name
  // The casts to void* remove type checking, so each handler's parameters must match what its
  // notification passes; the compiler will not report a mismatch.
  AVAppRegisterNotification(PDDocWillInsertPagesNSEL, owner, reinterpret_cast<void*>(&WillInsert), nullptr);
  AVAppRegisterNotification(PDDocWillDeletePagesNSEL, owner, reinterpret_cast<void*>(&WillDelete), nullptr);
  AVAppRegisterNotification(PDDocWillMovePagesNSEL, owner, reinterpret_cast<void*>(&WillMove), nullptr);
  AVAppRegisterNotification(PDDocDidInsertPagesNSEL, owner, reinterpret_cast<void*>(&DidInsert), nullptr);
  AVAppRegisterNotification(PDDocDidReplacePagesNSEL, owner, reinterpret_cast<void*>(&DidReplace), nullptr);
  AVAppRegisterNotification(AVDocDidCloseNSEL, owner, reinterpret_cast<void*>(&DidClose), nullptr);
  AVAppRegisterNotification(PDDocDidSaveNSEL, owner, reinterpret_cast<void*>(&DidSave), nullptr);
  AVAppRegisterNotification(PDDocWillCloseNSEL, owner, reinterpret_cast<void*>(&DidClosePDDoc), nullptr);
  return true;
}
