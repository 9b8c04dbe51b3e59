// The shuffle: executes an order list over a document, group by group.
//
// Both executions keep the document's original pages untouched until the
// output is complete: the copying execution appends the output and deletes
// the originals at the end; the moving execution builds the output from the
// front and leaves the unused pages behind it, deleted at the end. So a
// cancel or an error can put the document back from a snapshot of its page
// order; a shuffle into a new document just closes that document.
#include "engine/Shuffle.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/HostGlue.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/status/StatusBox.h"
#include "engine/ImposePrefs.h"
#include "engine/ImposeRun.h"
#include "engine/OrderList.h"
#include "engine/PageOrderPages.h"
#include "engine/ShuffleParams.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pageinsert/PageDestinations.h"
#include "pdf/pageinsert/PageInsertion.h"

ASInt32 shuffledDocNumber = 1;

namespace {

bool HasWord(const char* list, const char* word) { return StrIStr(list, word) != nullptr; }

[[noreturn]] void RaiseInternal(const char* text) { ASRaise(ASRegisterErrorStringForText(text)); }

bool NamesAPageTwice(const std::vector<ASInt32>& pages) {
  std::vector<ASInt32> sorted;
  for (ASInt32 p : pages)
    if (p >= 1) sorted.push_back(p);
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

bool HasBleedOrTrim(PDDoc doc, ASInt32 page) {
  InitGlobalAtomTable();
  const PDPagePtr hold(ZvPDDocAcquirePage(doc, page));
  const CosObj dict = PDPageGetCosObj(hold.get());
  return CosObjGetType(CosDictGet(dict, atom.BleedBox)) == CosArray ||
         CosObjGetType(CosDictGet(dict, atom.TrimBox)) == CosArray;
}

// One shuffle over a working document.
struct ShuffleRun {
  PDDoc work = nullptr;
  PDDoc slow = nullptr;  // pages to duplicate from, or null
  std::vector<ASInt32> pages, turns;
  EOrderListType type = kOrderListNormal;
  ASInt32 groupSize = 0, inputPages = 0, paddedPages = 0, groups = 0;
  ASInt32 perRepeat = 1, restart = 0;
  ASInt32 outputs = 0;  // output pages made so far
  std::vector<ASInt32> offsets;
  SPageDestinationMap copies;  // each input page's first copy, for its destinations
  std::set<ASInt32> copied;    // the input pages copied so far

  void Offsets(ASInt32 g) {
    offsets.assign(static_cast<std::size_t>(groupSize) + 1, -1);
    for (ASInt32 k = 1; k <= groupSize; ++k)
      offsets[k] = OrderListGroupOffset(type, paddedPages, groupSize, g, k, perRepeat, restart);
  }
  // The document page of an entry, or -1 for a blank.
  ASInt32 SourceOf(std::size_t entry) const {
    const ASInt32 k = pages[entry];
    return k >= 1 && k <= groupSize ? offsets[k] : -1;
  }

  void Pad() {
    const bool clone = HasBleedOrTrim(work, inputPages - 1);
    for (ASInt32 i = inputPages; i < paddedPages; ++i) InsertBlankPageLike(work, i - 1, inputPages - 1, clone);
  }

  // Copying execution: group g's output appended to the end.
  void CopyGroup(ASInt32 g) {
    Offsets(g);
    for (std::size_t e = 0; e < pages.size(); ++e) {
      const ASInt32 last = PDDocGetNumPages(work) - 1;
      const ASInt32 source = SourceOf(e);
      if (source >= 0) {
        // The first copy of an input page takes its annotations (the page
        // goes afterwards); a page used again gets annotations of its own.
        const bool again = !copied.insert(source).second;
        PDDocDuplicatePage(work, source, last, again ? kPageCopyOwnAnnots : kPageCopyMovedAnnots);
        NotePageCopy(&copies, work, source, last + 1);
      } else InsertBlankPageLike(work, last, outputs == 0 ? 0 : last, true);
      OrderListRotatePage(work, last + 1, turns[e]);
      ++outputs;
    }
  }
  void FinishCopying() {
    RetargetPageDestinations(work, copies);
    PDDocDeletePagesWithBadStructRecovery(work, 0, paddedPages - 1, nullptr, nullptr);
    // The copies do not belong to the structure of the pages they came from.
    if (DocHasStructure(work)) RemoveDocStructure(work, 0);
  }

  // Moving execution state: the input pages behind the output, in order.
  std::vector<ASInt32> rest;
  std::vector<ASInt32> outputAt;   // where an input page went, -1 while unused
  std::vector<PDRotate> rotateOf;  // each input page's rotation before the run

  void StartMoving() {
    rest.resize(static_cast<std::size_t>(paddedPages));
    for (ASInt32 i = 0; i < paddedPages; ++i) rest[i] = i;
    outputAt.assign(static_cast<std::size_t>(paddedPages), -1);
    for (ASInt32 i = 0; i < paddedPages; ++i) {
      const PDPagePtr hold(ZvPDDocAcquirePage(work, i));
      rotateOf.push_back(PDPageGetRotate(hold.get()));
    }
  }
  void MoveGroup(ASInt32 g) {
    Offsets(g);
    for (std::size_t e = 0; e < pages.size(); ++e) {
      const ASInt32 at = outputs;  // the output position
      const ASInt32 source = SourceOf(e);
      if (source < 0) {
        InsertBlankPageLike(work, at - 1, at > 0 ? at - 1 : 0, true);
      } else if (outputAt[source] < 0) {
        const auto it = std::find(rest.begin(), rest.end(), source);
        const ASInt32 from = at + static_cast<ASInt32>(it - rest.begin());
        if (from != at) PDDocMovePage(work, at - 1, from);
        rest.erase(it);
        outputAt[source] = at;
      } else if (slow != nullptr && source < inputPages) {
        PDDocInsertPagesWithBadStructRecovery(work, at - 1, slow, source, 1, PDInsertAll, nullptr, nullptr, nullptr,
                                              nullptr);
      } else {
        PDDocDuplicatePage(work, outputAt[source], at - 1, kPageCopyOwnAnnots);  // a second use
        const PDPagePtr hold(ZvPDDocAcquirePage(work, at));
        PDPageSetRotate(hold.get(), rotateOf[source]);  // without the turn the first use got
      }
      OrderListRotatePage(work, at, turns[e]);
      ++outputs;
    }
  }
  void FinishMoving() {
    const ASInt32 count = PDDocGetNumPages(work);
    if (outputs < count) PDDocDeletePagesWithBadStructRecovery(work, outputs, count - 1, nullptr, nullptr);
  }
};

}  // namespace

bool OrderListExecuteFromCab(AVDoc view, PDDoc document, SZvCab* params) {
  if (view != nullptr) document = AVDocGetPDDoc(view);
  const SShuffleParams p = SShuffleParams::FromCab(params);
  const char* list = p.order ? p.order->c_str() : nullptr;
  if (list == nullptr || *list == '\0') {
    ErrMessageUTF8(GetSystemMessage("uiimp.5.noshufflelist"));
    return false;
  }
  if (document == nullptr) return false;
  ShuffleRun run;
  run.inputPages = PDDocGetNumPages(document);
  // Zero or less: one group of the whole document (decided before the check,
  // which refuses groups of no pages).
  run.groupSize = p.GroupSize();
  if (run.groupSize < 1) run.groupSize = run.inputPages;
  // The command asked its questions when the rule was checked: the run asks none.
  if (!OrderListVerify(list, run.groupSize, true, true)) return false;

  const ASInt32 entries = OrderListArrayElementsNeeded(list);
  run.pages.resize(static_cast<std::size_t>(entries));
  run.turns.resize(static_cast<std::size_t>(entries));
  OrderListFillArray(list, run.pages.data(), run.turns.data(), entries);
  const bool namesTwice = run.groupSize <= 999 && NamesAPageTwice(run.pages);
  run.type = run.groupSize == 1 ? kOrderListNormal : p.Type();
  run.perRepeat = p.PagesPerRepeat();
  run.restart = p.RestartAfterGroups();
  run.groups = (run.inputPages + run.groupSize - 1) / run.groupSize;
  run.paddedPages = run.groupSize * run.groups;
  if (static_cast<ASInt64>(entries) * run.groups > kShuffleMaxOutputPages) {
    ErrMessageUTF8(
        FormatSystemMessage("pagemg.7.toomanypages", {static_cast<ASInt32>(kShuffleMaxOutputPages)}).c_str());
    return false;
  }
  const bool copying = (gAllowPageDuplication != 0 || HasWord(list, "test")) && !HasWord(list, "vf3");
  if (!copying && run.type == kOrderListCutStacksAdvanced)
    RaiseInternal("Error: old style shuffle mixed with new options (1)");
  const bool newDoc = p.newDoc.value_or(false);

  ImposeDocPtr slow, created;
  StatusBoxCloser closeBox;
  const SImposeProgress statusBox(true);
  if (HasWord(list, "slowcopy") && !copying && namesTwice && (!newDoc || DocHasStructure(document))) {
    statusBox.Status("pagemg.7.status.copyingdoc");
    slow = NewImposeDocWithCopies(document, true, statusBox);
    if (slow.get() == nullptr) {
      ErrMessageUTF8(GetSystemMessage("pagemg.7.cancelled"));
      return false;
    }
    run.slow = slow.get();
  }
  if (newDoc) {
    statusBox.Status("pagemg.7.status.copyingdoc");
    created = NewImposeDocWithCopies(document, gRemoveStructureInNewDoc != 0, statusBox);
    if (created.get() == nullptr) {
      ErrMessageUTF8(GetSystemMessage("pagemg.7.cancelled"));
      return false;
    }
  }
  run.work = newDoc ? created.get() : document;
  PageOrderSnapshotPtr snapshot(newDoc ? nullptr : NewPageOrderSnapshot(run.work));

  // Puts the user's document back; false when that was not possible.
  auto restore = [&]() {
    try {
      return PageOrderSnapshotRestore(snapshot.get());
    } catch (...) {
      return false;
    }
  };

  // An error puts the user's document back and says how far the shuffle got,
  // then passes on (a new document is closed by its holder).
  auto onError = ScopeGuard([&] {
    try {
      CloseStatusBox();
      if (!newDoc) {
        if (restore()) ErrMessageUTF8(FormatSystemMessage("pagemg.7.errorprogress", {run.outputs}).c_str());
        else ErrMessageUTF8(GetSystemMessage("pagemg.7.errorrestore"));
      }
    } catch (...) {
      // The first error is the one to report.
    }
  });
  bool finished = true;
  {
    StatusBoxOperation progress("pagemg.7.status.shuffling", run.groups);
    run.Pad();
    if (!copying) run.StartMoving();
    for (ASInt32 g = 0; g < run.groups; ++g) {
      if (copying) run.CopyGroup(g);
      else run.MoveGroup(g);
      progress.Set(g + 1);
      if (g + 1 < run.groups && progress.Cancelled()) {
        if (newDoc) {
          ErrMessageUTF8(GetSystemMessage("pagemg.7.cancelled"));
          onError.Dismiss();
          return false;  // the holder closes the new document
        }
        if (ConfirmMessageUTF8(GetSystemMessage("pagemg.7.confirm.cancelshuffle"), 1) == 0) {
          finished = false;
          break;
        }
        progress.Text("pagemg.7.status.continuing");
      }
    }
    if (finished) {
      if (copying) run.FinishCopying();
      else run.FinishMoving();
    }
  }
  onError.Dismiss();
  if (!finished) {
    if (!restore()) ErrMessageUTF8(GetSystemMessage("pagemg.7.errorrestore"));
    return false;
  }

  AVDoc shown = view;
  if (newDoc) {
    const std::string title = FormatSystemMessage("pagemg.7.title.shuffleddoc", {shuffledDocNumber});
    shown = AVDocOpenFromPDDocUTF8(created.get(), title.c_str());
    created.release();  // the window owns it now
    ++shuffledDocNumber;
  }
  if (shown != nullptr) {
    if (AVPageView pageView = AVDocGetPageView(shown)) AVPageViewGoTo(pageView, 0);
  }
  return true;
}

void ShuffleFillProcessControlCab(SZvCab* control) { CmdPutCallback(control, "Control:Start", ShuffleCallBackStart); }

EProcManOutcome ShuffleCallBackStart(SZvCab* process, SZvCab* /*arguments*/) {
  return ProcManOutcome(OrderListExecuteFromCab(ProcManGetSourceAVDoc(process), ProcManGetSourcePDDoc(process),
                                                ZvCabGetCab(process, "Params")));
}
