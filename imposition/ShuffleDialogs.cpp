// The shuffle dialog, its binding-type options and the preview dialog (see
// ShuffleDialogs.h); the assistant's dialogs are in ShuffleAssistantDialogs.cpp.
#include "imposition/ShuffleDialogs.h"

#include <string>
#include <vector>

#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlControlClass.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "engine/OrderList.h"
#include "engine/ShuffleParams.h"
#include "host/api/HostCalls.h"
#include "imposition/DialogValues.h"
#include "imposition/ShuffleAssistant.h"
#include "imposition/ShuffleCommand.h"
#include "pdf/memfile/PdfPreview.h"
#include "pdf/memfile/PdfPreviewElem.h"
#include "shell/GeneralPrefs.h"

namespace {

// The run of a dialog returns the number of the item that ended it, so comparing with this one
// tells OK from any other way out.
constexpr short kOkId = 1;
// The two feedback numbers are used in both the shuffle dialog and the preview dialog, which lets
// ShowGroupFeedback and ShuffleAdvancedFeedback serve either window. Keep them the same in both
// builders.
constexpr short kGroupFeedbackId = 101, kPreviewId = 102, kPreviousId = 103, kNextId = 104, kTypeFeedbackId = 110;
constexpr int kIcon = 130;
// The feedback texts fill their row.
constexpr std::uint32_t kFeedbackFlags = zvCtlFlag_FillRight;

// Set while the shuffle dialog's elements are reloaded after the assistant
// (or a proposed group size) wrote into its cabinet: the reload's own edits
// are not the user's.
bool gReloadingFromAssistant = false;

// Reloads the elements from cab without the reload counting as the user's edit.
void ReloadElements(SMacDialogInfo* window, SZvCab* cab) {
  // The earlier value is put back rather than false, so a reload started inside another one does
  // not end the outer one's protection. The guard restores it on every way out of the function.
  const bool was = gReloadingFromAssistant;
  gReloadingFromAssistant = true;
  const auto restore = ScopeGuard([was] { gReloadingFromAssistant = was; });
  ZvCtlLoadElementsFromSpecificCab(window, cab);
}

// The group-count line at its longest (seven-digit counts), the text its
// element is laid out for: the line itself is set once the values load.
std::string LongestGroupFeedback() {
  // 9999999 pages in groups of 9999998 make 2 groups with 9999997 pages missing. That picks the
  // longer "not exact" wording, with plural words and seven-digit numbers for the pages and the
  // missing pages.
  ZvCabPtr values(ZvCabNewInner());
  SShuffleParams{.groupSize = 9999998}.ToCab(values.get());
  return ShuffleGroupSizeFeedback(values.get(), true, 9999999);
}

// Refreshes both feedback lines from what the elements show now, not from the dialog's cabinet,
// which may not have the latest typing yet. An empty line is set as a single space.
void ShowGroupFeedback(SMacDialogInfo* window) {
  ShuffleAdvancedFeedback(window);
  ZvCabPtr values = DialogCurrentValues(window);
  const std::string text = ShuffleGroupSizeFeedback(values.get(), DialogInteractive(window), FrontDocumentPageCount());
  DialogSetText(window, kGroupFeedbackId, text.empty() ? " " : text);
}

// Builds the dialog in reading order; gVFClassic picks between two layouts. The classic one has
// neither the assistant's button nor the binding-type line, and places the options button ahead of
// the group count instead of beside it.
SZvCtlDialog* BuildShuffleDialog() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.shuffle1.title"), zvCtlDialogFlag_Resizable);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kIcon, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.shuffle1.1");
  ZvCtlSetExportKey(ShuffleKey::kNewDoc,
                    ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.shuffle1.2"), nullptr));
  if (!gVFClassic) {
    ZvCtlBuildMessageButton(d, nullptr, "dlg.shuffle1.20", zvCtlFlag_LoneButton | zvCtlFlag_SameRow, -1,
                            ShuffleAssistantClick);
    ZvCtlBuildMessageText(d, nullptr, "dlg.shuffle1.21");
  }
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.shuffle1.3"), nullptr);
  ZvCtlBuildMessageText(d, group, "dlg.shuffle1.4");
  ZvCtlBuildMessageText(d, group, "dlg.shuffle1.6", zvCtlFlag_SameRow);
  SZvCtlElem* size = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "99999", group);
  ZvCtlSetExportKeyEditInt(ShuffleKey::kGroupSize, 1, 9999999, size);
  // Registered for any trigger because the feedback is wanted both after loading and on typing;
  // the callback itself drops the other triggers.
  ZvCtlSetActionCallback(size, zvCtlTrigAny, ShuffleFeedbackGroupSize, nullptr);
  if (gVFClassic) ZvCtlBuildMessageButton(d, group, "dlg.shuffle1.5", zvCtlFlag_LoneButton, -1, ShuffleRepeatClick);
  else ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group);
  ZvCtlBuildText(d, group, LongestGroupFeedback().c_str(), kFeedbackFlags, kGroupFeedbackId);
  if (!gVFClassic) {
    ZvCtlBuildMessageButton(d, group, "dlg.shuffle1.22", zvCtlFlag_LoneButton | zvCtlFlag_SameRow, -1,
                            ShuffleRepeatClick);
    // This element exists in the newer layout only, which is why ShuffleAdvancedFeedback returns
    // at once in the classic one.
    ZvCtlBuildText(d, group, " ", kFeedbackFlags, kTypeFeedbackId);
  }
  SZvCtlElem* rule =
      ZvCtlAddNewElement(d, zvCtlGroupBox, zvCtlFlag_BottomAnchor, -1, GetSystemMessage("dlg.shuffle1.8"), nullptr);
  ZvCtlOrFlags2(rule, zvCtlFlag2_Stretch);
  ZvCtlBuildMessageText(d, rule, "dlg.shuffle1.9");
  ZvCtlBuildMessageText(d, rule, "dlg.shuffle1.10");
  SZvCtlElem* order = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_FillRight | zvCtlFlag_Multi, -1, "99999", rule);
  ZvCtlOrFlags2(order, zvCtlFlag2_Stretch);
  ZvCtlSetExportKeyEditString(ShuffleKey::kOrder, 0, order);
  ZvCtlForceElementSize(300, 60, order);
  // Limited to text changes, so ShuffleEditChange need not look at the trigger.
  ZvCtlSetActionCallback(order, zvCtlTrigTextChanged, ShuffleEditChange, nullptr);
  ZvCtlBuildMessageButton(d, nullptr, "dlg.shuffle1.11", zvCtlFlag_BottomAnchor, -1, ShufflePreviewClick);
  // The flag asks for verify, store and close, but ShuffleClickOk runs as the button's action and
  // decides: it either lets that sequence go on or stops it with the dialog still open.
  ZvCtlBuildMessageButton(d, nullptr, "common.button.ok", zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kOkId,
                          ShuffleClickOk);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 400, 0);
  // Finds the parameter check by command name, so this must stay the name that NewCmdMgrForShuffle
  // registers.
  CmdDialogCheckParams(d, ASAtomFromString("Shuffle"), true);
  return d;
}

}  // namespace

// ---- The shuffle dialog

ASBool CmdMgrShuffleUI(SZvCab*, SZvCab* params) {
  if (AVAppGetActiveDoc() != nullptr) ZvCabRemove(params, ShuffleKey::kPageCount);
  ZvCtlDialogPtr dialog(BuildShuffleDialog());
  // An absent "Interactive" means a user is present. Leaving by anything but OK returns false.
  return DialogRunModal(dialog.get(), params, ZvCabGetBool(params, "Interactive", true)) == kOkId;
}

void ShuffleAdvancedFeedback(SMacDialogInfo* window) {
  if (gVFClassic) return;
  ZvCabPtr values = DialogCurrentValues(window);
  std::vector<char> phrase(1000);
  ShuffleOrderDescription(values.get(), phrase.data(), phrase.size());
  DialogSetText(window, kTypeFeedbackId, phrase.data());
}

// Guards a rule that the assistant wrote against edits by hand. True lets the caller go on with
// the edit; false means the edit was taken back and the elements and feedback have already been
// refreshed, so the caller has nothing left to show.
bool ShuffleAssistantOriginOk(SMacDialogInfo* window, SZvCab* cab) {
  // Three cases pass without a question: a reload made by this code, the first loading of the
  // elements, and a rule that is not marked as the assistant's. Without the first two, filling the
  // fields would itself raise the warning.
  if (gReloadingFromAssistant || DialogIsLoading(window) || !SShuffleParams::FromCab(cab).fromAssistant.value_or(false))
    return true;
  // Accepting the warning removes the mark, so the question is not repeated for each further
  // keystroke. It comes back once the assistant has written a rule again.
  if (ConfirmMessageUTF8(GetSystemMessage("uivf.shuf.assistant.warning"), 1)) {
    UpdateParamRecord<SShuffleParams>(cab, [](SShuffleParams& p) { p.fromAssistant = false; });
    return true;
  }
  // Declining leads into the assistant, where the rule can be changed in its own terms. The mark
  // is set again only when that sequence is finished.
  if (DisplayAssistantDialogSequence(cab, DialogInteractive(window)))
    UpdateParamRecord<SShuffleParams>(cab, [](SShuffleParams& p) { p.fromAssistant = true; });
  // Either way the elements show the cabinet again, which also takes back the
  // edit that started the check.
  ReloadElements(window, cab);
  ShowGroupFeedback(window);
  return false;
}

// After loading, the feedback is just shown. On typing, the assistant's rule is protected first,
// and the feedback follows if the edit stands.
int ShuffleFeedbackGroupSize(SMacDialogInfo* window, int, int trigger, void*) {
  if (trigger != zvCtlTrigAfterLoad && trigger != zvCtlTrigTextChanged) return zvCtlCbGoOn;
  // No feedback is needed on this path: the refused edit was undone and the lines refreshed inside
  // ShuffleAssistantOriginOk.
  if (trigger == zvCtlTrigTextChanged && !ShuffleAssistantOriginOk(window, ZvCtlExportCabForDialog(window)))
    return zvCtlCbStop;
  ShowGroupFeedback(window);
  return zvCtlCbGoOn;
}

// Guards the rule's text in the same way as the group size. It leaves the feedback alone, since
// neither line depends on the rule: one uses the pages and the group size, the other the binding
// type.
int ShuffleEditChange(SMacDialogInfo* window, int, int, void*) {
  return ShuffleAssistantOriginOk(window, ZvCtlExportCabForDialog(window)) ? zvCtlCbGoOn : zvCtlCbStop;
}

// Changing the binding type alters what the assistant set up, so the same question comes first.
// The options dialog then works directly on the shuffle dialog's cabinet, and the binding-type
// line is refreshed from it afterwards.
int ShuffleRepeatClick(SMacDialogInfo* window, int, int, void*) {
  SZvCab* cab = ZvCtlExportCabForDialog(window);
  // Goes on rather than stops: a button click has no edit to take back.
  if (!ShuffleAssistantOriginOk(window, cab)) return zvCtlCbGoOn;
  ZvCtlDialogPtr options(ShuffleOptionsDialog());
  ShuffleOptionsDialogParamsInput(cab);
  DialogRunModal(options.get(), cab, DialogInteractive(window));
  // Runs whatever button closed the options. If nothing was changed, the flag still agrees with
  // the number, so a restart count above 0 survives.
  ShuffleOptionsDialogParamsOutput(cab);
  ShuffleAdvancedFeedback(window);
  return zvCtlCbGoOn;
}

// Opens the assistant on the current rule. A rule already marked as the assistant's is used as the
// cabinet holds it; another is first converted if its shape allows. The elements are reloaded and
// the mark set only when the sequence is finished.
int ShuffleAssistantClick(SMacDialogInfo* window, int, int, void*) {
  SZvCab* cab = ZvCtlExportCabForDialog(window);
  if (!SShuffleParams::FromCab(cab).fromAssistant.value_or(false)) {
    // A hand-written rule of a shape the assistant writes becomes its grid.
    ZvCabPtr values = DialogCurrentValues(window);
    // The conversion reads what the elements show, so a rule typed a moment ago counts, and its
    // result goes into the dialog's cabinet, where the assistant looks.
    const SShuffleParams shown = SShuffleParams::FromCab(values.get());
    const ASInt32 rows = shown.PreviewRows(), cols = shown.PreviewCols();
    ASInt32 fitRows = 0, fitCols = 0, pages = 0;
    // The preview's own grid is tried first because it keeps the rows and columns the user already
    // has. Failing that, the second test looks for a grid that fits and returns its size. If
    // neither fits, the assistant opens without a conversion.
    if (rows != 0 && cols != 0 && ShuffleRuleCouldConvertToAssistant(values.get(), rows, cols))
      ShuffleRuleConvertToAssistant(values.get(), cab, rows, cols, 0, &pages);
    else if (ShuffleRuleCouldConvertToAssistant2(values.get(), &fitRows, &fitCols))
      ShuffleRuleConvertToAssistant(values.get(), cab, fitRows, fitCols, 0, &pages);
  }
  if (DisplayAssistantDialogSequence(cab, DialogInteractive(window))) {
    UpdateParamRecord<SShuffleParams>(cab, [](SShuffleParams& p) { p.fromAssistant = true; });
    ReloadElements(window, cab);
    ShowGroupFeedback(window);
  }
  return zvCtlCbGoOn;
}

// Offers a group size that suits the rule better. Returns true if the size was changed. `stop` is
// written only when the user cancels, so the caller must set it to false beforehand.
bool ShuffleDialogUpdatedGroupSize(SMacDialogInfo* window, bool* stop) {
  ZvCabPtr values = DialogCurrentValues(window);
  ASInt32 proposed = 0;
  if (!OrderListHasBetterGroupSize(values.get(), &proposed)) return false;
  const std::string question = FormatSystemMessage(
      "uiimp.5.groupsize",
      {static_cast<int>(proposed), static_cast<int>(SShuffleParams::FromCab(values.get()).GroupSize())});
  // The answers are numbered in the order of the buttons: 1 is yes, 2 is no. Any other answer
  // counts as cancel, which ends the whole OK or preview action instead of carrying on with the
  // old size.
  const int answer =
      ZvCtlAlertCustomButtons(nullptr, question.c_str(), GetSystemMessage("common.button.yes"),
                              GetSystemMessage("common.button.no"), GetSystemMessage("common.button.cancel"));
  if (answer == 2) return false;
  if (answer != 1) {
    *stop = true;
    return false;
  }
  // The size goes to two places: the dialog's cabinet and, by the reload below, the visible field.
  // Updating just one would leave them in disagreement.
  UpdateParamRecord<SShuffleParams>(ZvCtlExportCabForDialog(window),
                                    [&](SShuffleParams& p) { p.groupSize = proposed; });
  // The reload gets a cabinet with the group size alone. Loading from the dialog's own cabinet
  // could put an older rule over the text the user has just typed.
  ZvCabPtr sizeOnly(ZvCabNewInner());
  SShuffleParams{.groupSize = proposed}.ToCab(sizeOnly.get());
  ReloadElements(window, sizeOnly.get());
  ShowGroupFeedback(window);
  return true;
}

// Shared by OK and Preview. The group-size question comes first, because a yes changes the size
// that the rule is then verified against.
bool ShuffleRuleValidationForDialog(SMacDialogInfo* window, bool preview) {
  bool stop = false;
  ShuffleDialogUpdatedGroupSize(window, &stop);
  if (stop) return false;
  // Read after the question above, so that a size accepted there is included.
  ZvCabPtr values = DialogCurrentValues(window);
  // A rule that cannot be used is refused beside it, and it takes the focus.
  std::string refusal;
  if (ShuffleRuleValidationForCab(values.get(), preview, DialogInteractive(window), false, &refusal)) return true;
  // The message box is the fallback for when the text cannot be shown beside the field. An empty
  // text means there is nothing to add, and the dialog simply stays open.
  if (!refusal.empty() && !ZvCtlRefuseKey(window, ZvCtlDataForDialog(window), ShuffleKey::kOrder, refusal.c_str()))
    ErrMessageUTF8(refusal.c_str());
  return false;
}

// Passes preview as false, so a run in place is held to the strict reading of duplicated and lost
// pages; the Preview button is more lenient.
int ShuffleClickOk(SMacDialogInfo* window, int, int, void*) {
  return ShuffleRuleValidationForDialog(window, false) ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

// Works on a scratch copy of the values, so paging and trying out grid sizes leave the shuffle
// dialog as it was unless the preview is closed with OK.
int ShufflePreviewClick(SMacDialogInfo* window, int, int, void*) {
  if (!ShuffleRuleValidationForDialog(window, true)) return zvCtlCbGoOn;
  ZvCabPtr scratch = DialogCurrentValues(window);
  const ASInt32 pages = FrontDocumentPageCount();
  // Each preview starts at the first sheet side. An open document's page count replaces a stored
  // one; without a document the stored count is kept, and 0 or none becomes the default.
  UpdateParamRecord<SShuffleParams>(scratch.get(), [&](SShuffleParams& p) {
    p.sheetOffset = 0;
    if (pages >= 0) p.pageCount = pages;
    else if (p.pageCount.value_or(0) == 0) p.pageCount = kShuffleDefaultPageCount;
  });
  if (RunShufflePreviewDialog(scratch.get(), true)) {
    const SShuffleParams chosen = SShuffleParams::FromCab(scratch.get());
    // Takes over the grid and the page count alone. The sheet position is not copied back, as it
    // matters only while the preview is open.
    UpdateParamRecord<SShuffleParams>(ZvCtlExportCabForDialog(window), [&](SShuffleParams& p) {
      p.previewRows = chosen.PreviewRows();
      p.previewCols = chosen.PreviewCols();
      p.pageCount = chosen.pageCount.value_or(kShuffleDefaultPageCount);
    });
  }
  return zvCtlCbGoOn;
}

// ---- The options dialog

SZvCtlDialog* ShuffleOptionsDialog() {
  // Offers the binding types as one radio group that writes "Type". The caller owns the dialog
  // returned.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.shuffleoptions.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kIcon, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.shuffleoptions.1");
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.shuffleoptions.2"), nullptr);
  ZvCtlBuildMessageText(d, group, "dlg.shuffleoptions.3");
  // The last column tells whether the classic layout offers the type too: it shows the first two,
  // the newer layout all four.
  struct {
    const char* label;
    EOrderListType type;
    bool classic;
  } const kTypes[] = {{"dlg.shuffleoptions.4", kOrderListNormal, true},
                      {"dlg.shuffleoptions.6", kOrderListSaddleStitch, true},
                      {"dlg.shuffleoptions.8", kOrderListCutStacksSingle, false},
                      {"dlg.shuffleoptions.9", kOrderListCutStacksDouble, false}};
  for (const auto& type : kTypes) {
    if (gVFClassic && !type.classic) continue;
    SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, type.type == kOrderListNormal ? zvCtlFlag_Initially : 0,
                                           -1, GetSystemMessage(type.label), group);
    ZvCtlRadioButtonSetGroup2(ASAtomFromString(ShuffleKey::kType), d, radio);
    // The type is stored by name, as an atom, not by number. The name is looked up with the enum
    // value as index, so kOrderListTypeNames must keep the order of EOrderListType.
    ZvCtlSetExportKeyAtom(ShuffleKey::kType, ASAtomFromString(kOrderListTypeNames[type.type]), radio);
  }
  ZvCtlStock_OkButton(d);
  ZvCtlStock_CancelButton(d);
  ZvCtlDialogSuggestSize(d, 400, 0);
  return d;
}

// ---- The preview dialog

SZvCtlDialog* ShufflePreviewDialog(bool sizes) {
  // With `sizes` false the prompts for columns, rows and page count are left out, and the drawing
  // uses the values it was given.
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.shufflepreview.title"), zvCtlDialogFlag_Resizable);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kIcon, nullptr);
  ZvCtlBuildMessageText(d, nullptr, "dlg.shufflepreview.1");
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.shufflepreview.2"), nullptr);
  ZvCtlBuildMessageText(d, group, "dlg.shufflepreview.3", zvCtlFlag_SameRow);
  ZvCtlSetExportKeyEditInt(ShuffleKey::kGroupSize, 0, 0, ZvCtlBuildText(d, group, "999999"));
  SZvCtlElem* feedback = ZvCtlBuildText(d, group, LongestGroupFeedback().c_str(), kFeedbackFlags, kGroupFeedbackId);
  // This dialog shows the group size as plain text, so loading is the one moment at which its
  // feedback must be filled in.
  ZvCtlSetActionCallback(feedback, zvCtlTrigAfterLoad, ShuffleFeedbackGroupSize, nullptr);
  if (!gVFClassic) {
    ZvCtlBuildMessageText(d, group, "dlg.shuffle1.50", zvCtlFlag_SameRow);
    ZvCtlBuildText(d, group, " ", kFeedbackFlags, kTypeFeedbackId);
  }
  SZvCtlElem* order = ZvCtlBuildText(d, group, "999999?", kFeedbackFlags);
  // Bound to the rule's key but built as text, so the preview shows the rule without letting it be
  // edited.
  ZvCtlSetExportKeyEditString(ShuffleKey::kOrder, 0, order);
  ZvCtlForceElementSize(300, 60, order);
  if (sizes) {
    struct {
      const char* prompt;
      const char* suffix;
      const char* key;
      std::uint32_t flags;
    } const kPrompts[] = {{"dlg.shufflepreview.7", "  ", ShuffleKey::kPreviewCols, zvCtlFlag_SameRow},
                          {"dlg.shufflepreview.8", nullptr, ShuffleKey::kPreviewRows, 0},
                          {"dlg.shufass.1.3", "  ", ShuffleKey::kPageCount, 0}};
    for (const auto& prompt : kPrompts) {
      SZvCtlElem* input = nullptr;
      ZvCtlStock_PromptCount(d, prompt.flags, nullptr, GetSystemMessage(prompt.prompt), prompt.suffix, prompt.key, 1,
                             999999, &input);
      // Each change to a prompt redraws at once. A grid above 10 by 10 passes the prompt's range
      // yet draws blank.
      ZvCtlSetActionCallback(input, zvCtlTrigTextChanged, ShufflePreviewGenerateCallback, nullptr);
    }
  }
  ZvCtlBuildMessageButton(d, nullptr, "dlg.shufflepreview.9", zvCtlFlag_LoneButton | zvCtlFlag_SameRow, kPreviousId,
                          ShufflePreviewPrev);
  ZvCtlBuildMessageButton(d, nullptr, "dlg.shufflepreview.10", zvCtlFlag_LoneButton | zvCtlFlag_SameRow, kNextId,
                          ShufflePreviewNext);
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_AlignRight | zvCtlFlag_LoneButton | zvCtlFlag_VerifyStoreClose,
                         kOkId, GetSystemMessage("common.button.ok"), nullptr);
  ZvCtlForceElementSize(100, 0, ok);
  SZvCtlElem* drawing = ZvCtlAddNewElement(d, zvCtlCustomView, zvCtlFlag_Centre, kPreviewId, " ", nullptr);
  drawing->controlClass = ZvCtlCocoaControlNSImageViewClass();
  ZvCtlForceElementSize(360, 150, drawing);
  // The first picture is drawn by this after-load trigger, once the values are in place;
  // RunShufflePreviewDialog does no drawing of its own.
  ZvCtlSetActionCallback(drawing, zvCtlTrigAfterLoad, ShufflePreviewGenerateCallback, nullptr);
  ZvCtlDialogSuggestSize(d, 400, 0);
  return d;
}

bool RunShufflePreviewDialog(SZvCab* params, bool sizes) {
  ZvCtlDialogPtr dialog(ShufflePreviewDialog(sizes));
  return DialogRunModal(dialog.get(), params, ZvCabGetBool(params, "Interactive", true), ShufflePreviewDialogProc) ==
         kOkId;
}

ASInt8 ShufflePreviewDialogProc(SMacDialogInfo* window, int eventCode, int item, SMacControlHitInfo* hit) {
  return PDFCtlDialogFilter(window, eventCode, item, hit);
}

// Draws the values moved by `delta` and sets the buttons to match. The item numbers are
// parameters, so a dialog that numbers its items differently can use it as well.
void ShufflePreviewGenerator(SMacDialogInfo* window, ASInt32 delta, short drawingId, short previousId, short nextId) {
  ZvCabPtr values = DialogCurrentValues(window);
  const SShufflePreviewPicture picture = ShufflePreviewMake(values.get(), delta, FrontDocumentPageCount());
  // Storing the offset is what makes the next click continue from here. A blank picture leaves the
  // stored position alone, so it is still there once the grid is valid again.
  if (picture.drawn)
    UpdateParamRecord<SShuffleParams>(ZvCtlExportCabForDialog(window),
                                      [&](SShuffleParams& p) { p.sheetOffset = picture.offset; });
  PDFCtlSetDrawMode(window, drawingId, 2, picture.width, picture.height);
  PDFCtlSetStream(window, drawingId, picture.text.c_str(), static_cast<ASInt32>(picture.text.size()));
  MacCocoaControlEnableIf(window, previousId, picture.previousEnabled);
  MacCocoaControlEnableIf(window, nextId, picture.nextEnabled);
  PDFCtlChanged(window, drawingId);
}

void ShufflePreviewGenerate(SMacDialogInfo* window, ASInt32 delta) {
  ShufflePreviewGenerator(window, delta, kPreviewId, kPreviousId, kNextId);
}

int ShufflePreviewGenerateCallback(SMacDialogInfo* window, int, int trigger, void*) {
  // While the fields are being filled, each would start a drawing from half-loaded values. The
  // drawing's own after-load trigger makes the one that counts.
  if (trigger == zvCtlTrigTextChanged && DialogIsLoading(window)) return zvCtlCbGoOn;
  // A delta of 0 redraws at the current position, so changing the grid or the page count does not
  // jump back to the start.
  ShufflePreviewGenerate(window, 0);
  return zvCtlCbGoOn;
}

// Moves back two sheet sides. ShufflePreviewMake stops at 0, so a step from side 1 lands on the
// first one.
int ShufflePreviewPrev(SMacDialogInfo* window, int, int, void*) {
  ShufflePreviewGenerate(window, -2);
  return zvCtlCbGoOn;
}

int ShufflePreviewNext(SMacDialogInfo* window, int, int, void*) {
  // The step of 2 belongs with the "+ 3" test for the Next button in ShufflePreviewMake; change
  // them together, or the button will be enabled for an empty view or disabled too early.
  ShufflePreviewGenerate(window, 2);
  return zvCtlCbGoOn;
}
