// The even/odd, reverse and join commands (see PageOrderCommands.h).
#include "imposition/PageOrderCommands.h"

#include <algorithm>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/AVDocTitleList.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "engine/JoinPlace.h"
#include "engine/PageOrderParams.h"
#include "core/cabinet/ZvCabParams.h"
#include "engine/ReverseEvenOdd.h"
#include "host/api/HostCalls.h"
#include "imposition/DialogValues.h"
#include "shell/DescriberPhrases.h"

namespace {

// Builds the managers of three page-order commands and supplies the callbacks those managers
// carry. Data travels in cabinets: a manager's UI proc fills a params cabinet from a dialog or
// prompt, and the describer and start callback read the same keys back through the SEvenOddParams
// and SReverseParams records. The even/odd dialog runs its pane switch and its OK check on values
// taken from the window at that moment, not on the run's params. No state is kept between calls; a
// refused check or a cancelled prompt answers false, and a start callback without a document stops
// the process.
constexpr short kOkId = 1;
constexpr short kOptionsPaneId = 101, kMergePaneId = 102, kSplitPaneId = 103;
constexpr int kEvenOddIcon = 113;

// The text often lives in a temporary std::string that dies when the statement ends, so a put that
// kept the pointer would leave it dangling.
void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

void YesNoLine(SZvCab* lines, const char* key, bool flag) {
  Line(lines, std::string(GetSystemMessage(key)) + YesNoDescription(flag));
}

// The current page of the window (0 when it shows none).
ASInt32 CurrentPage(AVDoc view) {
  AVPageView pageView = AVDocGetPageView(view);
  // Raising a negative page number to 0 lets callers add 1 or pass the result as a zero-based page
  // index without a test of their own.
  return pageView ? std::max<ASInt32>(0, AVPageViewGetPageNum(pageView)) : 0;
}

// ---- The even/odd dialog

// Shows the pane of the chosen action: the options for "No" and "OddsFirst",
// the two window lists for "Merge", nothing for "Split".
int EvenOddActionShown(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  const ASInt32 action = EvenOddActionFromParams(values.get());
  const short pane = action == kEvenOddMerge ? kMergePaneId : action == kEvenOddSplit ? kSplitPaneId : kOptionsPaneId;
  ZvCtlShowOrHideElemById(window, ZvCtlDataForDialog(window), pane, true);
  return zvCtlCbGoOn;
}

// Order matters for nesting: each pane or group is created before the elements that take it as
// parent. With interactive false, Split, Merge and the new-document box are disabled.
SZvCtlDialog* BuildEvenOddDialog(bool interactive) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.evenodd1.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kEvenOddIcon, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.evenodd1.1"), nullptr);
  struct {
    const char* label;
    ASInt32 action;
    bool needsUser;
  } const kActions[] = {{"dlg.evenodd1.2", kEvenOddNo, false},
                        {"dlg.evenodd1.3", kEvenOddOddsFirst, false},
                        {"dlg.evenodd1.4", kEvenOddSplit, true},
                        {"dlg.evenodd1.5", kEvenOddMerge, true}};
  for (const auto& a : kActions) {
    std::uint32_t flags = a.action == kEvenOddNo ? zvCtlFlag_Initially : 0;
    if (a.needsUser && !interactive) flags |= zvCtlFlag_Disabled;
    SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, flags, -1, GetSystemMessage(a.label), nullptr);
    ZvCtlRadioButtonSetGroup2(ASAtomFromString(evenodd_key::kAction), d, radio);
    // The exported value is the name found at the action's own number, so kEvenOddActionNames has
    // to stay in the order of the action values.
    ZvCtlSetExportKeyAtom(evenodd_key::kAction, ASAtomFromString(kEvenOddActionNames[a.action]), radio);
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, EvenOddActionShown, nullptr);
  }
  SZvCtlElem* options = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kOptionsPaneId, "", nullptr);
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.evenodd1.6"), options);
  ZvCtlSetExportKey(evenodd_key::kReverseEven,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.evenodd1.9"), group));
  ZvCtlSetExportKey(evenodd_key::kFlipEven,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.evenodd1.11"), group));
  // The new document holds every page, not the even ones only: outside their group.
  SZvCtlElem* newDoc = ZvCtlAddNewElement(d, zvCtlCheckBox, interactive ? 0 : zvCtlFlag_Disabled, -1,
                                          GetSystemMessage("dlg.evenodd1.8"), options);
  ZvCtlSetExportKey(evenodd_key::kNewDoc, newDoc);
  SZvCtlElem* merge = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kMergePaneId, "", nullptr);
  // Each label shares its row with the list it names.
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.evenodd1.7"), merge);
  ZvCtlStock_WindowList(d, 0, merge, evenodd_key::kOddAVDoc);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.evenodd1.10"), merge);
  ZvCtlStock_WindowList(d, 0, merge, evenodd_key::kEvenAVDoc);
  ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kSplitPaneId, "", nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kOkId,
                                      GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, EvenOddClickOk, nullptr);
  // Stored params may select an action other than the default, so the pane is chosen once more
  // after loading. The callback ignores which control called it, which is why it can hang on the
  // OK button.
  ZvCtlSetActionCallback(ok, zvCtlTrigAfterLoad, EvenOddActionShown, nullptr);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 460, 300);
  return d;
}

}  // namespace

// ---- Even/odd

SZvCab* NewEvenOddDefaultParams() {
  SZvCab* params = ZvCabNewInner();
  SEvenOddParams{.action = kEvenOddNo, .reverseEven = false, .flipEven = false}.ToCab(params);
  return params;
}

SZvCab* NewCmdMgrForEvenOddShuffle() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.evenodd", "EvenOddShuffle");
  ZvCabPutCab(manager, "DefaultParams", NewEvenOddDefaultParams());
  EvenOddShuffleFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrEvenOddShuffleUI);
  CmdMgrSetDescriber(manager, CmdMgrEvenOddShuffleDescriber);
  // A callback instead of a fixed flag, because the answer depends on the action: No and OddsFirst
  // qualify, Split and Merge do not.
  CmdPutPropertyProc(manager, "Control:Props:CanHandleAToA", EvenOddPropertyCanHandleAToA);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  return manager;
}

ASBool EvenOddPropertyCanHandleAToA(SZvCab*, SZvCab* params) {
  const ASInt32 action = EvenOddActionFromParams(params);
  return action == kEvenOddNo || action == kEvenOddOddsFirst;
}

ASBool CmdMgrEvenOddShuffleUI(SZvCab*, SZvCab* params) {
  const bool interactive = ZvCabGetBool(params, "Interactive", true);
  ZvCtlDialogPtr dialog(BuildEvenOddDialog(interactive));
  return DialogRunModal(dialog.get(), params, interactive) == kOkId;
}

bool EvenOddValuesOk(SZvCab* values, bool interactive, ASInt32 frontPages) {
  const SEvenOddParams p = SEvenOddParams::FromCab(values);
  const ASInt32 action = ParamChoiceOr(p.action, kEvenOddNo);
  // Odds first leaves a document of one or two pages as it is (1, 2 stays 1, 2), while three pages
  // become 1, 3, 2. A count of -1 means no front document and skips the test, as does a run
  // without a user.
  if (action == kEvenOddOddsFirst && interactive && frontPages >= 0 && frontPages <= 2) {
    ErrMessageUTF8(GetSystemMessage("pagemg.6.lessthanthree"));
    return false;
  }
  if (action != kEvenOddNo) return true;
  // With No, the even pages change only by being reversed or turned. With neither chosen, the run
  // would do nothing in place, which is an error, or make a plain copy in a new document, which
  // the user must confirm.
  if (!p.reverseEven.value_or(false) && !p.flipEven.value_or(false)) {
    if (!p.newDoc.value_or(false)) {
      ErrMessageUTF8(GetSystemMessage("pagemg.6.willdonothing"));
      return false;
    }
    if (ConfirmMessageUTF8(GetSystemMessage("pagemg.6.willjustcopy"), 1) != 1) return false;
  }
  // A single page leaves no even page to reverse or turn. Counts of 0 and -1 pass.
  if (interactive && frontPages == 1) {
    ErrMessageUTF8(GetSystemMessage("pagemg.6.justonepage"));
    return false;
  }
  return true;
}

// A passed check answers with the code that lets the dialog verify, store and end; a failed one
// stops the click and keeps the dialog open for a correction.
int EvenOddClickOk(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  return EvenOddValuesOk(values.get(), DialogInteractive(window), FrontDocumentPageCount()) ? zvCtlCbVerifyStoreEnd
                                                                                            : zvCtlCbStop;
}

SZvCab* CmdMgrEvenOddShuffleDescriber(SZvCab*, SZvCab* params) {
  const SEvenOddParams p = SEvenOddParams::FromCab(params);
  SZvCab* lines = ZvCabNewInner();
  // Split and Merge return after one line since the reverse and turn options belong to a pane they
  // do not show; the other actions go on to the two yes/no lines.
  switch (ParamChoiceOr(p.action, kEvenOddNo)) {
    case kEvenOddSplit: Line(lines, GetSystemMessage("uivf.eodd.desc.3")); return lines;
    case kEvenOddMerge: Line(lines, GetSystemMessage("uivf.eodd.desc.4")); return lines;
    case kEvenOddOddsFirst: Line(lines, GetSystemMessage("uivf.eodd.desc.2")); break;
    default: Line(lines, GetSystemMessage("uivf.eodd.desc.1")); break;
  }
  YesNoLine(lines, "uivf.eodd.desc.10", p.reverseEven.value_or(false));
  YesNoLine(lines, "uivf.eodd.desc.11", p.flipEven.value_or(false));
  return lines;
}

// ---- Reverse

SZvCab* NewCmdMgrForReverseDocument() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.reversepages", "ReversePageOrder");
  CmdPutCallback(manager, "Control:Start", ReverseDocumentCallBackStart);
  CmdMgrSetUI(manager, CmdMgrReverseDocumentUI);
  CmdMgrSetDescriber(manager, CmdMgrReverseDocumentDescriber);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  return manager;
}

ASBool CmdMgrReverseDocumentUI(SZvCab*, SZvCab* params) {
  const int answer = ZvCtlAlertCustomButtons(
      nullptr, GetSystemMessage("impmenu1.confirm.reverse"), GetSystemMessage("impmenu1.button.newreverse"),
      GetSystemMessage("impmenu1.button.samereverse"), GetSystemMessage("impmenu1.button.cancelreverse"));
  // Button 1 makes a new document and 2 reverses in place. Every other answer cancels before
  // params is touched.
  if (answer != 1 && answer != 2) return false;
  SReverseParams{.newDoc = answer == 1}.ToCab(params);
  return true;
}

SZvCab* CmdMgrReverseDocumentDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  if (SReverseParams::FromCab(params).newDoc.value_or(false)) Line(lines, GetSystemMessage("common.desc.newdoc"));
  return lines;
}

EProcManOutcome ReverseDocumentCallBackStart(SZvCab* process, SZvCab*) {
  PDDoc document = ProcManGetSourcePDDoc(process);
  if (document == nullptr) return kProcManStopped;
  // A missing NewDoc reads as false, so a run without the prompt's answer reverses the source
  // document itself.
  const bool newDoc = SReverseParams::FromCab(ZvCabGetCab(process, "Params")).newDoc.value_or(false);
  return ProcManOutcome(newDoc ? CopyAndReverseEntireDocument(document) : ReverseEntireDocument(document));
}

// ---- Join

SZvCab* NewCmdMgrForJoin2Pages() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.jointwopages", "Join2Pages");
  CmdPutCallback(manager, "Control:Start", Join2PagesCallBackStart);
  CmdMgrSetUI(manager, CmdMgrJoin2PagesUI);
  CmdMgrSetDescriber(manager, CmdMgrJoin2PagesDescriber);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  return manager;
}

ASBool CmdMgrJoin2PagesUI(SZvCab*, SZvCab* params) {
  if (ZvCabGetBool(params, "Interactive", true)) {
    if (AVDoc front = AVAppGetActiveDoc(); front != nullptr) {
      // Page indexes start at 0, so in a 5-page document index 4 gives 4 + 1 >= 5 and is refused,
      // while index 3 still has a next page. A one-page document is always refused.
      if (CurrentPage(front) + 1 >= PDDocGetNumPages(AVDocGetPDDoc(front))) {
        ErrMessageUTF8(GetSystemMessage("impmenu1.cannotjoinlastpage"));
        return false;
      }
    }
  }
  return ConfirmMessageUTF8(GetSystemMessage("impmenu1.confirm.join"), 1) == 1;
}

SZvCab* CmdMgrJoin2PagesDescriber(SZvCab*, SZvCab*) { return ZvCabNewInner(); }

EProcManOutcome Join2PagesCallBackStart(SZvCab* process, SZvCab*) {
  AVDoc view = ProcManGetSourceAVDoc(process);
  // The window's own document takes precedence, so that the current page and the document it is
  // counted in belong together.
  PDDoc document = view ? AVDocGetPDDoc(view) : ProcManGetSourcePDDoc(process);
  if (document == nullptr) return kProcManStopped;
  const ASInt32 page = view ? CurrentPage(view) : 0;
  const ASInt32 pages = PDDocGetNumPages(document);
  // The window's current page is used when a user is there; a window in a run without one falls
  // through to the two-page rule below, like a run with no window.
  if (view != nullptr && ZvCabGetBool(ZvCabGetCab(process, "Params"), "Interactive", true)) {
    // The prompt refuses the last page; a run that reaches here without it
    // (a stale window, a script) must not join past the end either.
    if (page + 1 >= pages) {
      ErrMessageUTF8(GetSystemMessage("impmenu1.cannotjoinlastpage"));
      return kProcManStopped;
    }
    return ProcManOutcome(JoinTwoPages(view, document, page, true, true) != 0);
  }
  // The only pair of a 2-page document, whichever page a window shows.
  if (pages == 2) return ProcManOutcome(JoinTwoPages(view, document, 0, false, true) != 0);
  // Documents of one page or of three and more end here, as nothing tells which pair is meant.
  ErrMessageUTF8(GetSystemMessage("join.error.twopages"));
  return kProcManStopped;
}
