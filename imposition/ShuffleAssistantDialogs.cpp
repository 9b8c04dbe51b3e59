// The shuffle assistant's two dialogs (see ShuffleDialogs.h): dialog 1 asks
// for the size of a sheet side and the page count, dialog 2 for the page
// number at each place of the first sheet's front, with a live preview of
// the sheet's front and back. The logic is ShuffleAssistant.h's.
#include <string>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlControlClass.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlWizardPlace.h"
#include "host/api/HostCalls.h"
#include "engine/ShuffleParams.h"
#include "imposition/DialogValues.h"
#include "imposition/ShuffleAssistant.h"
#include "imposition/ShuffleDialogs.h"
#include "pdf/memfile/PdfPreview.h"
#include "pdf/memfile/PdfPreviewElem.h"

namespace {

// Run returns the id of the button that closed the dialog, and DisplayAssistantDialogSequence
// compares it with these. The preview view also has a fixed id, because
// ShuffleAssistantDialog2Regenerate finds it by that number.
constexpr short kNextId = 1, kCancelId = 2, kBackId = 3, kLivePreviewId = 120;
constexpr int kIcon = 130;

// Next (or Finish), Back and Cancel of an assistant dialog.
void Buttons(SZvCtlDialog* d, const char* nextKey, ZvCtlActionCallback next, bool backEnabled) {
  SZvCtlElem* ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, kNextId,
                                      GetSystemMessage(nextKey), nullptr);
  ZvCtlSetActionCallback(ok, zvCtlTrigClick, next, nullptr);
  // Back stays in place but disabled on dialog 1, so both pages show the same row of buttons. It
  // ends through verify and store with its own id, unlike Cancel, so what was typed in dialog 2 is
  // there again on return.
  SZvCtlElem* back = ZvCtlAddNewElement(d, zvCtlPushButton, backEnabled ? 0 : zvCtlFlag_Disabled, kBackId,
                                        GetSystemMessage("common.button.back"), nullptr);
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kBackId);
  ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId, kCancelId, GetSystemMessage("common.button.cancel"),
                     nullptr);
}

// The fields accept 1 to 999999, far more than the assistant does (sides up to 8, page counts
// below 100000). The narrower limits are applied in ShuffleAssistantDialog1ClickNext, which can
// then explain a refusal beside the field.
SZvCtlDialog* BuildDialog1() {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.shufass.1.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kIcon, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.shufass.1.1"), nullptr);
  SZvCtlElem* size = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.shufass.1.2"), nullptr);
  ZvCtlStock_PromptCount(d, zvCtlFlag_SameRow, size, GetSystemMessage("dlg.shufflepreview.7"), "  ",
                         ShuffleKey::kPreviewCols, 1, 999999, nullptr);
  ZvCtlStock_PromptCount(d, 0, size, GetSystemMessage("dlg.shufflepreview.8"), nullptr, ShuffleKey::kPreviewRows, 1,
                         999999, nullptr);
  SZvCtlElem* pages = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.shufass.1.3"), nullptr);
  ZvCtlStock_PromptCount(d, 0, pages, GetSystemMessage("dlg.shufass.1.3"), "  ", ShuffleKey::kPageCount, 1, 999999,
                         nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.shufass.1.5"), pages);
  Buttons(d, "common.button.next", ShuffleAssistantDialog1ClickNext, false);
  ZvCtlDialogSuggestSize(d, 400, 400);
  return d;
}

// The number of cells is fixed when the dialog is built, from the size stored in params. It must
// therefore be built anew after every pass through dialog 1.
SZvCtlDialog* BuildDialog2(SZvCab* params) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.shufass.2.title"), 0);
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, kIcon, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.shufass.2.1"), nullptr);
  const SShuffleGridParams grid = SShuffleGridParams::FromCab(params);
  ShuffleAssistantDialog2Core(d, nullptr, grid.rows.value_or(kShuffleDefaultPreviewSide),
                              grid.cols.value_or(kShuffleDefaultPreviewSide),
                              grid.pageCount.value_or(kShuffleDefaultPageCount), grid.singleSided.value_or(false));
  Buttons(d, "common.button.finish", ShuffleAssistantDialog2ClickNext, true);
  ZvCtlDialogSuggestSize(d, 400, 400);
  return d;
}

// Runs a page of the assistant: each opens where the user left the one
// before (the two are sized on their own, so they form no dialog group).
int Run(SZvCtlDialog* dialog, SZvCab* params, bool interactive, ZvCtlFilterProc filter) {
  // The run data lives only for this call, while the dialog belongs to the caller's pointer and
  // outlives it. What the user enters survives in params alone, which is how the next page gets
  // it.
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetWizard(data.get(), "ShuffleAssistant");
  ZvCtlDataSetExportCab(data.get(), params, nullptr);
  ZvCabPutBool(data->runCab, "Interactive", interactive);
  return ZvCtlPlatformTestModal(data.get(), filter);
}

// The elements verify (with feedback); false keeps the dialog open.
bool ElementsVerify(SMacDialogInfo* window) { return ZvCtlVerifyElements(window, ZvCtlDataForDialog(window)) != 0; }

}  // namespace

// Runs the two dialogs as a loop over a state, 1 or 2: Next goes from 1 to 2, Back from 2 to 1,
// and Next in 2 ends with true. The page count and perhaps two cells are written to params before
// the first dialog opens, so a false result does not mean that params is unchanged.
bool DisplayAssistantDialogSequence(SZvCab* params, bool interactive) {
  // The document's own count (dialog 1 says when the sheets cannot hold it
  // exactly), else 8.
  const ASInt32 front = interactive ? FrontDocumentPageCount() : -1;
  const ASInt32 pages = front >= 0 ? front : kShuffleDefaultPageCount;
  UpdateParamRecord<SShuffleGridParams>(params, [&](SShuffleGridParams& g) { g.pageCount = pages; });
  // The first place starts as the last page; while it still shows the count
  // it was given, it follows a count changed in dialog 1.
  ASInt32 lastPagePlace = -1;
  // Only a grid whose first cell was never stored gets starting values. With 8 pages the first two
  // cells become 8 and 1, the front of a booklet's outer sheet. For a stored grid lastPagePlace
  // stays -1, which switches off the follow-up after dialog 1.
  if (!ZvCabKnown(params, ShuffleCellKey(0).c_str())) {
    UpdateParamRecord<SShuffleGridParams>(params, [&](SShuffleGridParams& g) {
      g.cells[0] = pages;
      g.cells[1] = 1;
    });
    lastPagePlace = pages;
  }
  int state = 1;
  for (;;) {
    if (state == 1) {
      ZvCtlDialogPtr dialog(BuildDialog1());
      if (Run(dialog.get(), params, interactive, nullptr) != kNextId) return false;
      SShuffleGridParams stored = SShuffleGridParams::FromCab(params);
      const ASInt32 chosen = stored.pageCount.value_or(pages);
      // Example: the first cell was given 8 and the count is changed to 16. The cell still holds
      // 8, so it becomes 16, and 16 is remembered for another trip through Back. Had the user
      // typed 5 there, 5 would stay.
      if (lastPagePlace >= 1 && stored.cells[0].value_or(0) == lastPagePlace) {
        stored.cells[0] = chosen;
        stored.ToCab(params);
        lastPagePlace = chosen;
      }
      state = 2;
    } else {
      // Dialog 2 is built for the size and page count dialog 1 accepted.
      ZvCtlDialogPtr dialog(BuildDialog2(params));
      const int result = Run(dialog.get(), params, interactive, PDFCtlDialogFilter);
      if (result == kNextId) return true;
      // Any result other than Next and Back counts as cancelling the whole assistant, not just
      // this page.
      if (result != kBackId) return false;
      state = 1;
    }
  }
}

// Checks the fields one by one first, then size and page count together, on a fresh copy of the
// dialog's values. A refusal therefore stops before this dialog's entries are stored. Missing
// sides fall back to the default, but a missing page count becomes 0.
int ShuffleAssistantDialog1ClickNext(SMacDialogInfo* window, int, int, void*) {
  if (!ElementsVerify(window)) return zvCtlCbStop;
  ZvCabPtr values = DialogCurrentValues(window);
  const SShuffleGridParams grid = SShuffleGridParams::FromCab(values.get());
  if (const char* error =
          ShuffleAssistantDialog1Error(grid.rows.value_or(kShuffleDefaultPreviewSide),
                                       grid.cols.value_or(kShuffleDefaultPreviewSide), grid.pageCount.value_or(0))) {
    // Said beside the field it is about, which takes the focus: the rows,
    // the columns (also for a side of one page), else the page count.
    const std::string which = error;
    const char* key = which == "uivf.shuf.assistant.4"   ? ShuffleKey::kPreviewRows
                      : which == "uivf.shuf.assistant.5" ? ShuffleKey::kPreviewCols
                      : which == "uivf.shuf.assistant.6" ? ShuffleKey::kPreviewCols
                                                         : ShuffleKey::kPageCount;
    // When the message cannot be placed beside the field, it is shown as an ordinary error, so the
    // click is not refused silently.
    if (!ZvCtlRefuseKey(window, ZvCtlDataForDialog(window), key, GetSystemMessage(error)))
      ErrMessageUTF8(GetSystemMessage(error));
    return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

// The first place of the grid without a page number, refused beside it (it
// takes the focus); false when every place has one.
static bool RefusedAnEmptyPlace(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr) return false;
  for (SZvCtlElem* e = data->dialog->firstCreated; e != nullptr; e = e->nextCreated) {
    // The number fields are recognised by their export callback, since they are created without
    // ids of their own. Elements are visited in creation order, so the first hit is the first
    // empty place row by row from the top left.
    if (e->type != zvCtlEditText || e->exportInfo == nullptr ||
        e->exportInfo->proc != ShuffleAssistant2PageNumberExportCallback)
      continue;
    ASInt32 value = 0;
    const int id = ZvCtlPlatformGetElemControlId(data, e);
    // Text that is no number is skipped here, because ElementsVerify has to run first and refuses
    // it. An empty field and "?" parse successfully as 0, so they pass that check and are caught
    // here, as is a typed 0.
    if (!ShuffleAssistantParseCell(MacCocoaDialogGetItemTextString(window, id).c_str(), &value) || value >= 1) continue;
    ZvCtlRefuseElem(window, data, e, GetSystemMessage("uivf.shuf.assistant.11"));
    return true;
  }
  return false;
}

// Builds the grid of number fields and 180° boxes, the sheet switches and, where it applies, the
// live preview. Elements flow in creation order, and one without the same-row flag ends its line,
// so reordering the calls changes the layout.
void ShuffleAssistantDialog2Core(SZvCtlDialog* d, SZvCtlElem* parent, ASInt32 rows, ASInt32 cols, ASInt32 pages,
                                 bool singleSided) {
  // Dialog 1 accepted the size; stored sizes outside 1..8 make no grid.
  rows = rows < 1 || rows > kShuffleGridMaxSide ? 1 : rows;
  cols = cols < 1 || cols > kShuffleGridMaxSide ? 1 : cols;
  // Both sides are at most 8 here, so the product is at most 64. A 2 x 4 grid with 8 pages holds
  // the whole document and gets neither the back switch nor a preview; a 2 x 2 grid with 8 pages
  // can get both.
  const bool gridHoldsAll = rows * cols >= pages;
  SZvCtlElem* grid = ZvCtlAddNewElement(d, zvCtlGroupBox, zvCtlFlag_SameRow, -1,
                                        GetSystemMessage(gridHoldsAll ? "dlg.shufass.2.2" : "dlg.shufass.2.3"), parent);
  for (ASInt32 r = 0; r < rows; ++r) {
    for (ASInt32 c = 0; c < cols; ++c) {
      // Cells are numbered row by row, as in the stored keys: with 3 columns, row 1 and column 2
      // give 1 x 3 + 2 = 5.
      const ASInt32 k = r * cols + c;
      SZvCtlElem* cell = ZvCtlAddNewElement(
          d, zvCtlGroupBox, zvCtlFlag_SameRow | zvCtlFlag_NoHGapAfter | zvCtlFlag_NoGapAfter, -1, "", grid);
      SZvCtlElem* number = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "999999", cell);
      // The key passed next is a temporary string that ends with its statement, so the element
      // must own a copy, and the flag is set before the key. The whole-sheet switches use constant
      // keys and need no flag.
      number->flags |= zvCtlFlag_OwnsExportKey;
      ZvCtlSetExportKeyProc(ShuffleCellKey(k).c_str(), ShuffleAssistant2PageNumberExportCallback, nullptr, number);
      ZvCtlSetActionCallback(number, zvCtlTrigTextChanged, ShuffleAssistantDialog2Regenerate, nullptr);
      SZvCtlElem* turned = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, "180°", cell);
      turned->flags |= zvCtlFlag_OwnsExportKey;  // the key is copied
      ZvCtlSetExportKey(ShuffleCellTurnKey(k).c_str(), turned);
      ZvCtlSetActionCallback(turned, zvCtlTrigChecked, ShuffleAssistantDialog2Regenerate, nullptr);
      ZvCtlSetActionCallback(turned, zvCtlTrigUnchecked, ShuffleAssistantDialog2Regenerate, nullptr);
    }
    // This hidden element lacks the same-row flag and so closes the row of cells; without it the
    // next row would continue to the right.
    ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", grid);
  }
  // The two whole-sheet switches each take a line of their own, so that
  // their labels are never cut by a narrow grid.
  SZvCtlElem* front90 = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.shufass.2.10"), grid);
  ZvCtlSetExportKey(ShuffleKey::kFront90, front90);
  ZvCtlSetActionCallback(front90, zvCtlTrigChecked, ShuffleAssistantDialog2Regenerate, nullptr);
  ZvCtlSetActionCallback(front90, zvCtlTrigUnchecked, ShuffleAssistantDialog2Regenerate, nullptr);
  if (!singleSided && !gridHoldsAll) {
    SZvCtlElem* back180 = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("dlg.shufass.2.11"), grid);
    ZvCtlSetExportKey(ShuffleKey::kBack180, back180);
    ZvCtlSetActionCallback(back180, zvCtlTrigChecked, ShuffleAssistantDialog2Regenerate, nullptr);
    ZvCtlSetActionCallback(back180, zvCtlTrigUnchecked, ShuffleAssistantDialog2Regenerate, nullptr);
  } else {
    ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", grid);
  }
  // Up to 4 rows, this ends the line so that the preview goes below the grid, wide and low (300 x
  // 100). A taller grid keeps the preview beside it, narrow and high (100 x 250).
  if (rows <= 4) ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", parent);
  // Leaving here means no preview view exists. The cells still call
  // ShuffleAssistantDialog2Regenerate on every change, and it returns at once when it does not
  // find the view.
  if (gridHoldsAll) {
    ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", parent);
    return;
  }
  SZvCtlElem* live = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.shufass.2.20"), parent);
  SZvCtlElem* view = ZvCtlAddNewElement(d, zvCtlCustomView, zvCtlFlag_SameRow, kLivePreviewId, " ", live);
  view->controlClass = ZvCtlCocoaControlNSImageViewClass();
  if (rows <= 4) ZvCtlForceElementSize(300, 100, view);
  else ZvCtlForceElementSize(100, 250, view);
  // Draws the first picture once the fields are filled; the changes made during loading are
  // ignored.
  ZvCtlSetActionCallback(view, zvCtlTrigAfterLoad, ShuffleAssistantDialog2Regenerate, nullptr);
  if (rows > 4) ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Hidden, -1, " ", live);
  else ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Hidden | zvCtlFlag_SameRow, -1, "  ", live);
  SZvCtlElem* more =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_LoneButton, -1, GetSystemMessage("common.button.more"), live);
  ZvCtlSetActionCallback(more, zvCtlTrigClick, ShuffleAssistantDialog2ClickPreview, nullptr);
}

// Moves one cell between its field and the cabinet. Load shows 0 as "?", and storing "?" gives 0
// again. An empty place passes verification here, so the user can leave cells open while going
// back or editing; RefusedAnEmptyPlace refuses it when a rule is needed.
int ShuffleAssistant2PageNumberExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab,
                                              const char* key, void*) {
  switch (callType) {
    case zvCtlExportLoad:
      MacCocoaDialogSetItemText(window, controlId, ShuffleAssistantCellText(ZvCabGetInt(cab, key, 0)).c_str());
      return 0;
    case zvCtlExportStore: {
      ASInt32 value = 0;
      const bool ok = ShuffleAssistantParseCell(MacCocoaDialogGetItemTextString(window, controlId).c_str(), &value);
      // The value is written even when parsing fails, as -1, so a reader of the cabinet sees "not
      // a number" instead of an older page number.
      ZvCabPutInt(cab, key, value);
      return ok ? 0 : 1;
    }
    case zvCtlExportVerify:
    case zvCtlExportVerifyOwnFeedback: {
      ASInt32 value = 0;
      if (ShuffleAssistantParseCell(MacCocoaDialogGetItemTextString(window, controlId).c_str(), &value)) return 0;
      if (callType == zvCtlExportVerifyOwnFeedback) {
        DebugBeep();
        MacCocoaDialogSelectEditItem(window, controlId);
      }
      return 1;
    }
    case zvCtlExportRefusal:
      // For this call the cabinet carries the refusal text out under the given key; no page number
      // is stored.
      if (cab != nullptr && key != nullptr)
        ZvCabPutStringCopy(cab, key, GetSystemMessage("common.field.refused.shufflecell"));
      return 0;
    default: return 0;
  }
}

int ShuffleAssistantDialog2Regenerate(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || ZvCtlPlatformGetElemFromControlId(data, kLivePreviewId) == nullptr) return zvCtlCbGoOn;
  // Filling the fields fires their change callbacks one after another. Without this test the
  // picture would be drawn from a half-loaded grid each time.
  if (data->loadingDepth > 0) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  ASInt32 width = 0, height = 0;
  const std::string picture = ShuffleAssistantLivePicture(values.get(), &width, &height);
  // A grid that does not read yields no picture, and the view then keeps the last one.
  if (picture.empty()) return zvCtlCbGoOn;
  PDFCtlSetDrawMode(window, kLivePreviewId, 2, width, height);
  PDFCtlSetStream(window, kLivePreviewId, picture.c_str(), static_cast<ASInt32>(picture.size()));
  PDFCtlChanged(window, kLivePreviewId);
  return zvCtlCbGoOn;
}

// Classifies the current values, generates their rule and opens the shuffle preview on it. Each
// path returns zvCtlCbGoOn, so the assistant stays open whatever happens.
int ShuffleAssistantDialog2ClickPreview(SMacDialogInfo* window, int, int, void*) {
  if (!ElementsVerify(window) || RefusedAnEmptyPlace(window)) return zvCtlCbGoOn;
  ZvCabPtr values = DialogCurrentValues(window);
  std::vector<char> message(300);
  EOrderListType type = kOrderListNormal;
  const EShuffleClassify cls = ClassifyInputWrapper(values.get(), &type, message.data(), message.size());
  if (cls == ShuffleClassRefused) {
    ErrMessageUTF8(message.data());
    return zvCtlCbGoOn;
  }
  SShuffleGrid grid;
  std::string rule, refusal;
  ASInt32 groupSize = 0;
  // The class from ClassifyInputWrapper must come from these same values, since GenerateRule
  // builds the rule for that class. If the grid cannot be read, the refusal text is empty and
  // nothing is shown.
  if (!ShuffleGridRead(values.get(), &grid) || !GenerateRule(grid, cls, &rule, &groupSize, false, &refusal)) {
    if (!refusal.empty()) ErrMessageUTF8(refusal.c_str());
    return zvCtlCbGoOn;
  }
  // The rule goes into a duplicate, so trying the preview changes neither the dialog's values nor
  // params.
  ZvCabPtr copy(ZvCabDup(values.get()));
  UpdateParamRecord<SShuffleParams>(copy.get(), [&](SShuffleParams& p) {
    p.groupSize = groupSize;
    p.type = type;
    p.order = std::move(rule);
  });
  ZvCabRemove(copy.get(), ShuffleKey::kSheetOffset);
  // An odd number of quarter turns exchanges the sides: a 2 x 4 front turned once is previewed as
  // 4 x 2. Half turns keep the size.
  if (grid.rotateFront % 2 != 0) ZvCabSwap(copy.get(), ShuffleKey::kPreviewRows, ShuffleKey::kPreviewCols);
  RunShufflePreviewDialog(copy.get(), false);
  return zvCtlCbGoOn;
}

int ShuffleAssistantDialog2ClickNext(SMacDialogInfo* window, int, int, void*) {
  if (!ElementsVerify(window) || RefusedAnEmptyPlace(window)) return zvCtlCbStop;
  ZvCabPtr values = DialogCurrentValues(window);
  // With no message buffer, the conversion shows a refusal itself. The rule goes straight to the
  // dialog's export cabinet, and the fields are stored afterwards on closing. A refusal or Cancel
  // at the question about backs returns false, which keeps the dialog open with that cabinet
  // unchanged.
  return ShuffleAssistantConvertToRule(values.get(), ZvCtlExportCabForDialog(window), nullptr, 0)
             ? zvCtlCbVerifyStoreEnd
             : zvCtlCbStop;
}
