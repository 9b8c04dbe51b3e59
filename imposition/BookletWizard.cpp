// The booklet command's five-page wizard: preparation and advanced
// settings, sheet size, binding, fronts and backs, alignment.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdParamsCheck.h"
#include "engine/ImposeParamRanges.h"
#include "dialogs/ZvCtlBuild.h"
#include "engine/CropMarks.h"
#include "engine/Booklet.h"
#include "engine/BookletParams.h"
#include "core/cabinet/ZvCabParams.h"
#include "core/glue/Holders.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlLayout.h"
#include "dialogs/ZvCtlPlatform.h"
#include "imposition/BookletCommand.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/DialogValues.h"
#include "imposition/ImpositionServices.h"
#include "imposition/NupParams.h"
#include "pdf/Units.h"
#include "shell/GeneralPrefs.h"

namespace {

// Collects the parameters of a booklet run through five modal pages that all load from and store
// into one cabinet. CmdMgrBookletUI prepares that cabinet, has EnsurePages build or reuse the page
// dialogs, then shows one page at a time and moves by the id of the button that closed it.
// Callbacks look at the page's present choices through DialogCurrentValues, or at what is already
// stored through the export cabinet, and return a code that keeps the page open or stores and
// closes it. BookletGetMaxSize measures the front document, and its result drives the fit texts
// and sheet checks of page 2 and the crop mark check of page 5.
constexpr short kNextId = 1, kCancelId = 2, kBackId = 10;
// Page 1.
constexpr short kNewDocId = 90, kNoQuestionsId = 91, kCropMarksId = 92, kNoScaleId = 93, kMarginId = 94,
                kAdvancedId = 95, kCropSetupId = 96, kSimplePaneId = 99, kAdvancedPaneId = 100;
// Page 2.
constexpr short kTitleId = 101, kLetterId = 102, kA4Id = 103, kCustomFitId = 104, kSheetSizeId = 110;
// Page 5.
constexpr short kBottomLeftId = 120;
// Each alignment's pane holds its folded sheet's picture and its sheet of
// pages in order; the page shows the one its binding makes.
constexpr short kFoldedPaneIds[] = {121, 122, 123}, kInOrderPaneIds[] = {124, 125, 126};
constexpr int kIcon = 105;
// The same index picks a radio in BuildPage5, its two pane ids and its two pictures, so these five
// lists must keep one order: CentrePages, CentreSpine, BottomLeft.
constexpr int kAlignPictures[] = {10003, 10004, 10005};
// The same sheets with the pages in order, not folded (1 | 2 rather than 4 | 1).
constexpr int kAlignPicturesInOrder[] = {10007, 10008, 10009};
// The largest source page (points), kept in the wizard's run cabinet once measured.
constexpr char kMaxWidthKey[] = "MaxWidth";
// The cached height is read once the width key is known, with no test of its own, so the two must
// be stored together.
constexpr char kMaxHeightKey[] = "MaxHeight";

SZvCtlDialog* NewPage(const char* titleKey) {
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage(titleKey), 0);
  // The id -1 is given to elements that no callback looks up by number.
  ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, 0, -1, kIcon, nullptr);
  return d;
}

// Next (or Finish), Back and Cancel.
SZvCtlElem* Buttons(SZvCtlDialog* d, const char* nextKey, bool backEnabled, ZvCtlActionCallback next) {
  SZvCtlElem* ok =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_SameRow | zvCtlFlag_VerifyStoreClose,
                         kNextId, GetSystemMessage(nextKey), nullptr);
  // A page with its own check passes a callback, whose return code decides whether the page
  // closes. Without one, the button's action verifies, stores and ends with kNextId, the id the
  // page loop waits for.
  if (next) ZvCtlSetActionCallback(ok, zvCtlTrigClick, next, nullptr);
  else ZvCtlSetActionId(ok, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kNextId);
  SZvCtlElem* back = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_SameRow | (backEnabled ? 0 : zvCtlFlag_Disabled),
                                        kBackId, GetSystemMessage("common.button.back"), nullptr);
  // Back verifies and stores too, so choices made on a page are still there when the user comes
  // forward again.
  ZvCtlSetActionId(back, zvCtlTrigClick, zvCtlActVerifyStoreEnd, kBackId);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId, kCancelId,
                                          GetSystemMessage("common.button.cancel"), nullptr);
  // Cancel ends without verifying, so a half-typed number cannot keep the user in the wizard.
  ZvCtlSetActionId(cancel, zvCtlTrigClick, zvCtlActEnd, kCancelId);
  return ok;
}

// A missing flag counts as interactive, but a window without dialog data does not.
bool Interactive(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return data != nullptr && ZvCabGetBool(data->runCab, booklet_key::kInteractive, true);
}

// ---- Page 1

SZvCtlElem* gOverridesFeedback = nullptr;  // the overrides information of the page-1 description

// Only the label changes: the button keeps the id kNextId, and CmdMgrBookletUI decides after page
// 1 whether the remaining pages are skipped. The same function serves the checked and unchecked
// triggers, so it reads the box instead of being told its state.
int NoQuestionsChanged(SMacDialogInfo* window, int, int, void*) {
  DialogSetText(window, kNextId,
                GetSystemMessage(MacCocoaDialogItemIsChecked(window, kNoQuestionsId) ? "common.button.finish"
                                                                                     : "common.button.next"));
  return zvCtlCbGoOn;
}

int Booklet1AfterLoad(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // Without interaction the option to skip the questions is taken off the page.
  if (!Interactive(window)) ZvCtlShowOrHideElemById(window, data, kNoQuestionsId, false);
  const bool advanced = MacCocoaDialogItemIsChecked(window, kAdvancedId) != 0;
  // Only the wanted pane is asked for; the code relies on the two alternative pages giving way to
  // each other.
  ZvCtlShowOrHideElemById(window, data, advanced ? kAdvancedPaneId : kSimplePaneId, true);
  // Called directly so that the button's first label agrees with the value just loaded into the
  // check box.
  NoQuestionsChanged(window, 0, 0, nullptr);
  return zvCtlCbGoOn;
}

SZvCtlDialog* BuildPage1() {
  SZvCtlDialog* d = NewPage("dlg.bookletprepare.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.bookletprepare.1");
  SZvCtlElem* simple = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kSimplePaneId, "", nullptr);
  ZvCtlBuildMessageText(d, simple, "dlg.bookletprepare.2");
  // Built disabled: the hidden box below enables it once a stored set of parameters has been
  // through the whole wizard.
  SZvCtlElem* noQuestions = ZvCtlBuildMessageCheckBox(d, simple, booklet_key::kNoQuestions, "dlg.bookletprepare.5",
                                                      zvCtlFlag_Disabled, kNoQuestionsId);
  ZvCtlSetActionCallback(noQuestions, zvCtlTrigChecked, NoQuestionsChanged, nullptr);
  ZvCtlSetActionCallback(noQuestions, zvCtlTrigUnchecked, NoQuestionsChanged, nullptr);
  // This box is never seen. It loads the stored kValid flag, which CmdMgrBookletUI sets when the
  // last page is finished, only so that its checked state can enable the no-questions box.
  SZvCtlElem* valid = ZvCtlBuildCheckBox(d, simple, booklet_key::kValid, "Valid", zvCtlFlag_Hidden);
  ZvCtlSetActionEnabledIfCheckedElem(valid, noQuestions);

  SZvCtlElem* advancedPane = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kAdvancedPaneId, "", nullptr);
  SZvCtlElem* group =
      ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, GetSystemMessage("dlg.bookletprepare.10"), advancedPane);
  ZvCtlBuildMessageCheckBox(d, group, booklet_key::kNewDoc, "dlg.shuffle1.2", 0, kNewDocId);
  ZvCtlBuildMessageCheckBox(d, group, booklet_key::kNoScale, "dlg.bookletprepare.12", 0, kNoScaleId);
  SZvCtlElem* marginEdit = nullptr;
  ZvCtlStock_PromptPageUnits(d, 0, group, kMarginId, GetSystemMessage("dlg.nup2.4"), booklet_key::kMargin, &marginEdit);
  // Has the dialog refuse a negative margin while the page is verified, before anything is stored.
  ZvCtlStockNonNegativeLength(marginEdit);
  SZvCtlElem* crops =
      ZvCtlBuildMessageCheckBox(d, group, booklet_key::kCropMarks, "dlg.nup2.11", zvCtlFlag_SameRow, kCropMarksId);
  SZvCtlElem* cropSetup =
      ZvCtlAddNewElement(d, zvCtlPushButton, 0, kCropSetupId, GetSystemMessage("dlg.nup2.10"), group);
  ZvCtlSetActionCallback(cropSetup, zvCtlTrigClick, Booklet1CropMarkSetupClick, nullptr);
  ZvCtlSetActionEnabledIfCheckedElem(crops, cropSetup);
  // On a rebuild the old value points into a page that has been destroyed, so it is cleared before
  // the new controls are made. Booklet1OverridePreferencesInit does nothing while it is null.
  gOverridesFeedback = nullptr;
  PerImpositionPrefsControls(d, group, 0, Booklet1OverridePreferences, nullptr, Booklet1OverridePreferencesInit,
                             nullptr, &gOverridesFeedback);

  // In classic mode there is no way into the advanced pane, and CmdMgrBookletUI resets the
  // advanced parameters to match. The choice is fixed into the built page, which is why
  // EnsurePages rebuilds when the mode changes.
  if (!gVFClassic) {
    SZvCtlElem* advanced =
        ZvCtlBuildMessageCheckBox(d, nullptr, booklet_key::kAdvanced, "dlg.bookletprepare.11", 0, kAdvancedId);
    ZvCtlSetActionCallback(advanced, zvCtlTrigChecked, Booklet1AdvancedChecked, nullptr);
    ZvCtlSetActionCallback(advanced, zvCtlTrigUnchecked, Booklet1AdvancedUnchecked, nullptr);
  }
  SZvCtlElem* next = Buttons(d, "common.button.next", false, Booklet1NextClick);
  // The after-load step concerns the whole page; it is hung on the Next button because a callback
  // needs some element to belong to. Pages 2, 4 and 5 use a text element for this.
  ZvCtlSetActionCallback(next, zvCtlTrigAfterLoad, Booklet1AfterLoad, nullptr);
  ZvCtlDialogSuggestSize(d, 370, 0);
  return d;
}

// ---- Page 2

std::string Booklet2TitleString(double width, double height) {
  char size[200];
  // The size is passed on as 16.16 fixed, so it must stay below 32768 points. The placeholder of
  // 14400 becomes 943718400, well under the limit of 2147483648.
  FormatPageSize2(size, sizeof size, FloatToFixed(width), FloatToFixed(height), CurrentUnits());
  return FormatSystemMessage("dlg.bookletpagesize.1", {size});
}

// With a null key the result is the fit text alone, as wanted for the line below the custom radio;
// with a key the radio's own label comes first.
std::string FitLine(const char* key, bool noScale, double sheetWidth, double sheetHeight, double pageWidth,
                    double pageHeight, double margin) {
  std::string text = key ? GetSystemMessage(key) : "";
  Booklet2AppendPercent(&text, noScale, sheetWidth, sheetHeight, pageWidth, pageHeight, margin);
  return text;
}

// The custom sheet's fit text (empty without a largest size or a blank custom size).
void Booklet2CustomStringSet(SMacDialogInfo* window) {
  double pageWidth = 0, pageHeight = 0, sheetWidth = 0, sheetHeight = 0;
  // The sheet is taken from the controls as they stand, since this runs while the user is still
  // choosing and nothing has been stored.
  ZvCabPtr values = DialogCurrentValues(window);
  std::string text;
  if (BookletGetMaxSize(window, &pageWidth, &pageHeight) &&
      ExportedPageSizeGetBlankSizeWithForcedOrientation(values.get(), booklet_key::kPage, &sheetWidth, &sheetHeight)) {
    const SBookletParams p = SBookletParams::FromCab(values.get());
    text = FitLine(nullptr, p.noScale.value_or(false), sheetWidth, sheetHeight, pageWidth, pageHeight,
                   p.margin.value_or(0.0));
  }
  // The text is set on failure too, so a percentage worked out for an earlier choice does not stay
  // beside a sheet it does not describe.
  DialogSetText(window, kCustomFitId, text.empty() ? " " : text);
}

SZvCtlDialog* BuildPage2() {
  SZvCtlDialog* d = NewPage("dlg.bookletpagesize.title");
  // Placeholders as wide as the widest texts, replaced when the page opens.
  SZvCtlElem* title = ZvCtlBuildText(d, nullptr, Booklet2TitleString(14400, 14400).c_str(), 0, kTitleId);
  // The pages are cached between runs, so texts that depend on the document are filled in at each
  // opening and not here.
  ZvCtlSetActionCallback(title, zvCtlTrigAfterLoad, Booklet2InitMessages, nullptr);
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kSizing, "Sufficient", "dlg.bookletpagesize.2",
                             zvCtlFlag_Initially);
  ZvCtlBuildAtomRadio(
      d, nullptr, booklet_key::kSizing, "LetterWide",
      FitLine("dlg.bookletpagesize.3", false, kBookletLetterWideWidth, kBookletLetterWideHeight, 1, 1, 0).c_str(), 0,
      kLetterId);
  ZvCtlBuildAtomRadio(
      d, nullptr, booklet_key::kSizing, "A4Wide",
      FitLine("dlg.bookletpagesize.4", false, kBookletA4WideWidth, kBookletA4WideHeight, 1, 1, 0).c_str(), 0, kA4Id);
  SZvCtlElem* custom = ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kSizing, "Custom", "dlg.bookletpagesize.5");
  SZvCtlElem* under = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  // The list's items come when the page opens: room for the longest size
  // names. The list's sizes are tall; Tall and Wide turn the chosen one.
  ZvCtlForceElementSize(320, 0,
                        ZvCtlElemFromPageSizeCollection(
                            d, 0, under, kPickerMoreChoices | kPickerBlank | kPickerBackgrounds | kPickerOrientation,
                            kSheetSizeId, booklet_key::kPage, Booklet2CustomChange, nullptr));
  ZvCtlBuildText(d, under, FitLine(nullptr, false, 14400, 14400, 1, 1, 0).c_str(), 0, kCustomFitId);
  // The size list and its fit line can be used only while Custom is chosen; Booklet2Next likewise
  // demands a page size only then.
  ZvCtlSetActionEnabledIfCheckedElem(custom, under);
  ZvCtlBuildMessageText(d, nullptr, "dlg.bookletpagesize.9");
  Buttons(d, "common.button.next", true, Booklet2Next);
  return d;
}

// ---- Page 3

SZvCtlDialog* BuildPage3() {
  SZvCtlDialog* d = NewPage("dlg.bookletbinding.title");
  ZvCtlBuildMessageText(d, nullptr, "dlg.bookletbinding.1");
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kPaginate, "Consec", "dlg.bookletbinding.2", zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kPaginate, "Single", "dlg.bookletbinding.3");
  SZvCtlElem* multiple =
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kPaginate, "Multiple", "dlg.bookletbinding.4");
  SZvCtlElem* signatures = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  SZvCtlElem* count = nullptr;
  // The prompt takes its limits from the shared range table, so the dialog accepts what the
  // parameter's range allows. The result is used without a null test: the table must have an entry
  // for this key.
  const SImposeParamRange* range = ImposeParamRange(booklet_key::kPagesPerSig);
  ZvCtlStock_PromptCount(d, 0, signatures, GetSystemMessage("dlg.bookletbinding.5"), nullptr, booklet_key::kPagesPerSig,
                         static_cast<ASInt32>(range->minimum), static_cast<ASInt32>(range->maximum), &count);
  ZvCtlBuildMessageCheckBox(d, signatures, booklet_key::kAddBlanks, "dlg.bookletbinding.6");
  // Signature size and added blanks matter only for Multiple, so their group follows that radio;
  // the single-sided box follows CutStacks in the same way.
  ZvCtlSetActionEnabledIfCheckedElem(multiple, signatures);
  SZvCtlElem* stacks =
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kPaginate, "CutStacks", "dlg.bookletbinding.7");
  SZvCtlElem* stackGroup = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  ZvCtlBuildMessageCheckBox(d, stackGroup, booklet_key::kSingleSided, "dlg.bookletbinding.8");
  ZvCtlSetActionEnabledIfCheckedElem(stacks, stackGroup);
  Buttons(d, "common.button.next", true, Booklet3ClickOk);
  return d;
}

// ---- Page 4

int Booklet4AfterLoad(SMacDialogInfo* window, int, int, void* user) {
  // An interactive run keeps all the choices. Otherwise the elements collected by BuildPage4 are
  // disabled, which leaves the two separate-backs radios visible but out of reach.
  if (Interactive(window)) return zvCtlCbGoOn;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  for (SZvCtlElem* elem : *static_cast<std::vector<SZvCtlElem*>*>(user))
    ZvCtlEnableOrDisableElem(window, data, elem, false);
  return zvCtlCbGoOn;
}

SZvCtlDialog* BuildPage4() {
  // The after-load callback keeps this vector's address for as long as the page exists, so it must
  // outlive the function. It is emptied at each build because the old entries point to elements of
  // a destroyed page.
  static std::vector<SZvCtlElem*> separate;
  separate.clear();
  SZvCtlDialog* d = NewPage("dlg.bookletfrontsbacks.title");
  SZvCtlElem* intro = ZvCtlBuildMessageText(d, nullptr, "dlg.bookletfrontsbacks.1");
  ZvCtlBuildMessageText(d, nullptr, "dlg.bookletfrontsbacks.2");
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kBacks, "Inline", "dlg.bookletfrontsbacks.3",
                             zvCtlFlag_Initially);
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kBacks, "InlineInvert", "dlg.bookletfrontsbacks.4");
  ZvCtlBuildMessageText(d, nullptr, "dlg.bookletfrontsbacks.5");
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kBacks, "After", "dlg.bookletfrontsbacks.6");
  ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kBacks, "AfterReverse", "dlg.bookletfrontsbacks.7");
  separate.push_back(ZvCtlBuildMessageText(d, nullptr, "dlg.bookletfrontsbacks.8"));
  separate.push_back(
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kBacks, "Separate", "dlg.bookletfrontsbacks.9"));
  separate.push_back(
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kBacks, "SeparateReverse", "dlg.bookletfrontsbacks.10"));
  ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, Booklet4AfterLoad, &separate);
  // This page has no rule of its own to check, so the button's plain verify and store action is
  // enough.
  Buttons(d, "common.button.next", true, nullptr);
  return d;
}

// ---- Page 5

SZvCtlDialog* BuildPage5() {
  SZvCtlDialog* d = NewPage("dlg.bookletalign.title");
  SZvCtlElem* intro = ZvCtlBuildMessageText(d, nullptr, "dlg.bookletalign.1");
  ZvCtlSetActionCallback(intro, zvCtlTrigAfterLoad, Booklet5Initialise, nullptr);
  SZvCtlElem* radios[3] = {
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kAlign, "CentrePages", "dlg.bookletalign.2",
                                 zvCtlFlag_Initially),
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kAlign, "CentreSpine", "dlg.bookletalign.3"),
      ZvCtlBuildMessageAtomRadio(d, nullptr, booklet_key::kAlign, "BottomLeft", "dlg.bookletalign.4", 0, kBottomLeftId),
  };
  // Two levels of panes are nested here. The outer one follows the alignment radio; inside it, the
  // folded or in-order picture follows the binding chosen on page 3. Keeping them apart lets
  // either change without the other.
  for (int i = 0; i < 3; ++i) {
    SZvCtlElem* pane = ZvCtlAddNewElement(d, zvCtlAlternativePage, i == 0 ? zvCtlFlag_Initially : 0, -1, "", nullptr);
    SZvCtlElem* folded = ZvCtlAddNewElement(d, zvCtlAlternativePage, zvCtlFlag_Initially, kFoldedPaneIds[i], "", pane);
    ZvCtlForceElementSize(213, 143, ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, 0, -1, kAlignPictures[i], folded));
    SZvCtlElem* inOrder = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, kInOrderPaneIds[i], "", pane);
    ZvCtlForceElementSize(213, 143,
                          ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, 0, -1, kAlignPicturesInOrder[i], inOrder));
    // The outer pane is reached through its pointer by this action and needs no id, whereas the
    // inner panes have ids because Booklet5Initialise finds them by number.
    ZvCtlSetActionElem(radios[i], zvCtlTrigChecked, zvCtlActShow, pane);
  }
  Buttons(d, "common.button.finish", true, Booklet5Finish);
  return d;
}

// ---- The page cache

struct SBookletPages {
  SZvCtlDialog* pages[5] = {};
  SZvCtlDialogGroup* group = nullptr;
  bool built = false;
  // The mode the pages were built for, compared with gVFClassic to tell whether they still fit.
  ASInt16 classic = 0;
};

// Built on first use and kept for the life of the process, so later runs reuse the dialogs.
SBookletPages& Pages() {
  static SBookletPages pages;
  return pages;
}

// Texts and the classic mode are fixed into the dialogs when they are built, so a stale message
// cache or a changed mode means building all five again. It must run before dialog data is made
// from a page, because it may destroy the pages that data would refer to.
void EnsurePages() {
  SBookletPages& p = Pages();
  if (p.built && MessageCacheValid("uivfbklt") && p.classic == gVFClassic) return;
  // The loop takes each slot by reference so that it is cleared along with the dialog; the group
  // is destroyed only after its pages.
  for (SZvCtlDialog*& page : p.pages) {
    if (page) ZvCtlDestroyDialog(page);
    page = nullptr;
  }
  if (p.group) DestroyZvCtlDialogGroup(p.group);
  p.group = NewZvCtlDialogGroup("Booklet");
  p.pages[0] = BuildPage1();
  p.pages[1] = BuildPage2();
  p.pages[2] = BuildPage3();
  p.pages[3] = BuildPage4();
  p.pages[4] = BuildPage5();
  // The last page takes the values for the run; each page refuses what it shows.
  for (SZvCtlDialog* page : p.pages) {
    ZvCtlDialogGroupAddDialog(p.group, page);
    CmdDialogCheckParams(page, ASAtomFromString("SimpleBooklet"), page == p.pages[4]);
  }
  p.built = true;
  p.classic = gVFClassic;
}

}  // namespace

// Gives the largest page size of the front document in points. It returns false without
// interaction, without an open document, without pages or when reading fails; callers must then
// ignore the outputs, and they leave out the fit texts and checks rather than stop the user.
bool BookletGetMaxSize(SMacDialogInfo* window, double* width, double* height) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  if (data == nullptr || !ZvCabGetBool(data->runCab, booklet_key::kInteractive, true)) return false;
  // Measuring goes through every page of the document, so a size found earlier is taken from the
  // run cabinet.
  if (ZvCabKnown(data->runCab, kMaxWidthKey)) {
    *width = ZvCabGetDouble(data->runCab, kMaxWidthKey, 0.0);
    *height = ZvCabGetDouble(data->runCab, kMaxHeightKey, 0.0);
    return true;
  }
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) return false;
  try {
    PDDoc document = AVDocGetPDDoc(front);
    const ASInt32 pages = PDDocGetNumPages(document);
    // An empty document would make the range below run from 0 to -1.
    if (pages < 1) return false;
    ASFixedPoint smallest{}, largest{};
    // Page numbers start at 0 and the last is included: ten pages are measured as 0 to 9.
    GetPageSizesForRangeX(document, kBookletPageSizeBox, 0, pages - 1, &smallest, &largest, nullptr, nullptr, nullptr,
                          nullptr);
    *width = NupPointsFromFixed(largest.h);
    *height = NupPointsFromFixed(largest.v);
  } catch (...) {
    // Any failure in reading the document becomes a plain false, so the wizard can go on without
    // fit information.
    return false;
  }
  // Stored only after success, so a failed measurement is tried again at the next call.
  ZvCabPutDouble(data->runCab, kMaxWidthKey, *width);
  ZvCabPutDouble(data->runCab, kMaxHeightKey, *height);
  return true;
}

int Booklet1CropMarkSetupClick(SMacDialogInfo* window, int, int, void*) {
  // The setup dialog is given the run's own parameter cabinet, so it works on the parameters
  // directly and not through this page's controls.
  CropMarkSetup(ZvCtlExportCabForDialog(window));
  return zvCtlCbGoOn;
}

int Booklet1OverridePreferences(SMacDialogInfo* window, int controlId, int trigger, void* user) {
  PerImpositionPrefsDialog(ZvCtlExportCabForDialog(window));
  // The overrides may have changed in that dialog, so the information line is refreshed by the
  // same function that filled it at first.
  return Booklet1OverridePreferencesInit(window, controlId, trigger, user);
}

int Booklet1OverridePreferencesInit(SMacDialogInfo* window, int, int, void*) {
  if (gOverridesFeedback != nullptr)
    AnyPerImpositionOverridesFeedbackElem(ZvCtlExportCabForDialog(window), window, gOverridesFeedback);
  return zvCtlCbGoOn;
}

int Booklet1AdvancedChecked(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCtlShowOrHideElemById(window, data, kAdvancedPaneId, true);
  // The no-questions box belongs to the pane now hidden. Left ticked, it could end the wizard
  // after page 1 with no visible sign of why.
  ZvCtlSetOrClearCheckBoxById(window, data, kNoQuestionsId, false);
  return zvCtlCbGoOn;
}

int Booklet1AdvancedUnchecked(SMacDialogInfo* window, int, int, void*) {
  // The unchecked trigger may come while the stored values are being loaded. Acting on it then
  // would ask about, or reset, parameters the user has not touched.
  if (DialogIsLoading(window)) return zvCtlCbGoOn;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  ZvCabPtr values = DialogCurrentValues(window);
  // The question is asked only if there is an advanced setting to lose; with none, the reset goes
  // ahead silently.
  if (!AnyAdvancedParams(values.get()) || ConfirmMessageUTF8(GetSystemMessage("dlg.bookletprepare.confirmreset"), 1)) {
    SZvCab* params = ZvCtlExportCabForDialog(window);
    // Both the cabinet and the controls need resetting. Next stores the controls over the cabinet,
    // so an old margin left in its field would come straight back.
    BookletResetAdvancedParams(params, false);
    ZvCtlSetOrClearCheckBoxById(window, data, kNewDocId, true);
    ZvCtlSetOrClearCheckBoxById(window, data, kCropMarksId, false);
    MacCocoaDialogSetItemText(window, kMarginId, "0");
    ZvCtlSetOrClearCheckBoxById(window, data, kNoScaleId, false);
    Booklet1OverridePreferencesInit(window, 0, 0, nullptr);
    ZvCtlShowOrHideElemById(window, data, kSimplePaneId, true);
  } else {
    // The user kept the settings: the box is ticked again to agree with the advanced pane, which
    // is still showing.
    ZvCtlSetOrClearCheckBoxById(window, data, kAdvancedId, true);
  }
  return zvCtlCbGoOn;
}

int Booklet1NextClick(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  const SBookletParams p = SBookletParams::FromCab(values.get());
  // The check returns a message key, or null when margin and crop marks go together. An error
  // stops the close, so nothing is stored and the user can correct the margin.
  if (const char* error = BookletMarginCheck(p.cropMarks.value_or(false), p.margin.value_or(0.0))) {
    ErrMessageUTF8(GetSystemMessage(error));
    return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

int Booklet2InitMessages(SMacDialogInfo* window, int, int, void*) {
  // Margin and scaling were stored when page 1 closed, so the export cabinet already has them as
  // this page opens.
  const SBookletParams p = SBookletParams::FromCab(ZvCtlExportCabForDialog(window));
  const bool noScale = p.noScale.value_or(false);
  const double margin = p.margin.value_or(0.0);
  double width = 0, height = 0;
  if (BookletGetMaxSize(window, &width, &height)) {
    DialogSetText(window, kTitleId, Booklet2TitleString(width, height));
    DialogSetText(window, kLetterId,
                  FitLine("dlg.bookletpagesize.3", noScale, kBookletLetterWideWidth, kBookletLetterWideHeight, width,
                          height, margin));
    DialogSetText(
        window, kA4Id,
        FitLine("dlg.bookletpagesize.4", noScale, kBookletA4WideWidth, kBookletA4WideHeight, width, height, margin));
  } else {
    // With no size to compare, the plain labels must still be written, because the placeholders
    // carry made-up percentages.
    DialogSetText(window, kTitleId, GetSystemMessage("dlg.bookletpagesize.1none"));
    DialogSetText(window, kLetterId, GetSystemMessage("dlg.bookletpagesize.3"));
    DialogSetText(window, kA4Id, GetSystemMessage("dlg.bookletpagesize.4"));
  }
  Booklet2CustomStringSet(window);
  return zvCtlCbGoOn;
}

int Booklet2CustomChange(SMacDialogInfo* window, int, int, void*) {
  // Changes during loading are skipped, since Booklet2InitMessages writes this text once the page
  // has loaded.
  if (!DialogIsLoading(window)) Booklet2CustomStringSet(window);
  return zvCtlCbGoOn;
}

namespace {

// The sheet (points) the chosen sizing gives pages of the largest size;
// false for a background sheet, which is not measured here.
bool WizardSheetSize(SZvCab* values, const SBookletParams& p, double pageWidth, double pageHeight, double* sheetWidth,
                     double* sheetHeight) {
  const double margin = p.margin.value_or(0.0);
  // A sizing that was never stored counts as Sufficient, the radio that page 2 selects at first.
  switch (p.sizing.value_or(kBookletSizeSufficient)) {
    case kBookletSizeLetterWide:
      *sheetWidth = kBookletLetterWideWidth;
      *sheetHeight = kBookletLetterWideHeight;
      break;
    case kBookletSizeA4Wide:
      *sheetWidth = kBookletA4WideWidth;
      *sheetHeight = kBookletA4WideHeight;
      break;
    case kBookletSizeCustom:
      return ExportedPageSizeGetBlankSizeWithForcedOrientation(values, booklet_key::kPage, sheetWidth, sheetHeight);
    // The sheet is made to fit two pages side by side, with one margin's width for each page and a
    // margin above and below. Pages of 612 by 792 with a margin of 18 give 2 * (612 + 18) = 1260
    // by 792 + 36 = 828.
    default:
      *sheetWidth = 2 * (pageWidth + margin);
      *sheetHeight = pageHeight + 2 * margin;
      break;
  }
  return true;
}

}  // namespace

int Booklet2Next(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  const SBookletParams p = SBookletParams::FromCab(values.get());
  const bool custom = p.sizing == kBookletSizeCustom;
  // The absence of any size is tested first so that it gets its own message; the blank-sheet test
  // below would also fail but would blame a background file.
  if (custom && !ExportedPageSizeExists(values.get(), booklet_key::kPage)) {
    ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
    return zvCtlCbStop;
  }
  double pageWidth = 0, pageHeight = 0, sheetWidth = 0, sheetHeight = 0;
  // Booklet sheets are blank sheets of a size: a background file's pages are refused here, not by the run.
  if (custom &&
      !ExportedPageSizeGetBlankSizeWithForcedOrientation(values.get(), booklet_key::kPage, &sheetWidth, &sheetHeight)) {
    ErrMessageUTF8(GetSystemMessage("pagemg.2.err.sheetnotblank"));
    return zvCtlCbStop;
  }
  // Nothing is compared when the pages could not be measured, or for Sufficient, whose sheet is
  // worked out from the pages themselves.
  if (!BookletGetMaxSize(window, &pageWidth, &pageHeight) ||
      p.sizing.value_or(kBookletSizeSufficient) == kBookletSizeSufficient)
    return zvCtlCbVerifyStoreEnd;
  if (!WizardSheetSize(values.get(), p, pageWidth, pageHeight, &sheetWidth, &sheetHeight)) return zvCtlCbVerifyStoreEnd;
  // A null result lets the page close. Otherwise the key goes on to BookletSheetRefusal, which
  // words the message with the sizes concerned.
  if (const char* error = BookletSheetCheck(p.noScale.value_or(false), sheetWidth, sheetHeight, pageWidth, pageHeight,
                                            p.margin.value_or(0.0))) {
    ErrMessageUTF8(
        BookletSheetRefusal(error, sheetWidth, sheetHeight, pageWidth, pageHeight, p.margin.value_or(0.0)).c_str());
    return zvCtlCbStop;
  }
  return zvCtlCbVerifyStoreEnd;
}

int Booklet3ClickOk(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  const SBookletParams p = SBookletParams::FromCab(values.get());
  // The signature size has a meaning only for Multiple, so a leftover odd value does not trouble
  // the other bindings.
  if (p.paginate == kBookletMultiple) {
    const ASInt32 n = p.pagesPerSig.value_or(16);
    const ASInt32 m = BookletRoundedSignatureSize(n);
    if (m != n) {
      // The size is never rounded silently: declining keeps the page open so that another number
      // can be entered.
      if (!ConfirmMessageUTF8(
              FormatSystemMessage("uiimp.1.confirm.roundgroupsize", {static_cast<int>(n), static_cast<int>(m)}).c_str(),
              1))
        return zvCtlCbStop;
      ZvCabPtr rounded(ZvCabNewInner());
      SBookletParams{.pagesPerSig = m}.ToCab(rounded.get());
      // Closing the page stores what the controls hold, so the rounded number has to go into the
      // control. The cabinet loaded carries the signature size and nothing else, which leaves the
      // page's other choices as they are.
      ZvCtlLoadElementsFromSpecificCab(window, rounded.get());
    }
  }
  return zvCtlCbVerifyStoreEnd;
}

// Returns the key of a question when the crop marks reach further than the room beside the pages,
// otherwise null. Both outputs are zeroed first, so they are defined on every path. With a reach
// of 27, a room of 26.996 passes, as 27.001 is not below 27, but 26.99 gives 26.995 and raises the
// question.
const char* BookletCropMarkFitCheck(SZvCab* values, double pageWidth, double pageHeight, double* reach, double* room) {
  *reach = *room = 0;
  const SBookletParams p = SBookletParams::FromCab(values);
  if (!p.cropMarks.value_or(false)) return nullptr;
  double sheetWidth = 0, sheetHeight = 0;
  // A sheet that cannot be measured gives no basis for a warning, so it counts as fitting.
  if (!WizardSheetSize(values, p, pageWidth, pageHeight, &sheetWidth, &sheetHeight)) return nullptr;
  SCropMarkDesc desc{};
  // Distance and length are 16.16 fixed, and together they say how far a mark extends from the
  // page. A distance of 9 points (589824) and a length of 18 (1179648) add up to 1769472, or 27
  // points. The sum is made in double so that it cannot overflow an integer.
  FillCropMarkDescFromCab(&desc, values);
  *reach = (static_cast<double>(desc.distance) + desc.length) / 65536.0;
  const ASInt32 align = ParamChoiceOr(p.align, kBookletCentrePages);
  const bool noScale = p.noScale.value_or(false);
  *room = BookletCropMarkRoom(sheetWidth, sheetHeight, p.margin.value_or(0.0), noScale ? 1.0 : 0.0, pageWidth,
                              pageHeight, align);
  // Hundredths of a point are below what a mark's position is written with.
  return *room + 0.005 < *reach ? "dlg.bookletalign.confirm.marksoffsheet" : nullptr;
}

int Booklet5Finish(SMacDialogInfo* window, int, int, void*) {
  ZvCabPtr values = DialogCurrentValues(window);
  double pageWidth = 0, pageHeight = 0, reach = 0, room = 0;
  if (!BookletGetMaxSize(window, &pageWidth, &pageHeight)) return zvCtlCbVerifyStoreEnd;
  const char* key = BookletCropMarkFitCheck(values.get(), pageWidth, pageHeight, &reach, &room);
  if (key == nullptr) return zvCtlCbVerifyStoreEnd;
  // The room can come out negative; the message then shows 0, while the comparison has already
  // used the true value.
  const std::string text = FormatSystemMessage(key, {reach, std::max(room, 0.0)});
  // Marks off the sheet are a matter of choice, not an error: agreeing finishes the wizard,
  // declining leaves the page open.
  return ConfirmMessageUTF8(text.c_str(), 1) ? zvCtlCbVerifyStoreEnd : zvCtlCbStop;
}

int Booklet5Initialise(SMacDialogInfo* window, int, int, void*) {
  // The pictures show the sheet the binding chosen makes: pages in order
  // (1 | 2) or folded (4 | 1).
  const SBookletParams params = SBookletParams::FromCab(ZvCtlExportCabForDialog(window));
  // Consec, also assumed when nothing is stored, is the one binding shown in order; the others use
  // the folded pictures. Page 3 has stored its choice by the time this page opens.
  const bool inOrder = params.paginate.value_or(kBookletConsec) == kBookletConsec;
  SZvCtlData* data = ZvCtlDataForDialog(window);
  // All three alignments are set, not just the visible one, so that choosing another radio later
  // brings up the right picture.
  for (int i = 0; i < 3; ++i) {
    ZvCtlShowOrHideElemById(window, data, kFoldedPaneIds[i], !inOrder);
    ZvCtlShowOrHideElemById(window, data, kInOrderPaneIds[i], inOrder);
  }
  if (gVFClassic) return zvCtlCbGoOn;
  // Outside classic mode the bottom-left choice is withheld, except when it is already the stored
  // alignment, whose radio must stay visible to show what is selected.
  if (params.align != kBookletBottomLeft) ZvCtlShowOrHideElemById(window, data, kBottomLeftId, false);
  return zvCtlCbGoOn;
}

// Returns true when the booklet should be made with the values now in params, false when the user
// cancels. The cabinet is changed in place as each page stores into it.
ASBool CmdMgrBookletUI(SZvCab*, SZvCab* params) {
  // The dialogs start from stored values brought into their ranges.
  ImposeParamsClamp(params, true);
  if (gVFClassic) BookletResetAdvancedParams(params, true);
  SBookletParams shown = SBookletParams::FromCab(params);
  // Whether the advanced pane opens is worked out afresh from the parameters in use, so settings
  // that differ from the simple ones are not hidden from the user.
  shown.advanced = AnyAdvancedParams(params);
  shown.ToCab(params);
  // The advanced pane's state is the wizard's own, not a parameter of the run.
  auto removeAdvanced = ScopeGuard([params] { ZvCabRemove(params, booklet_key::kAdvanced); });
  EnsurePages();
  const bool interactive = ZvCabGetBool(params, booklet_key::kInteractive, true);
  int page = 0;
  for (;;) {
    if (page == 1) {
      // Page 1 has been stored by now, so the skip can be judged from params. It needs the valid
      // flag as well, so a set of parameters that never went through the whole wizard cannot skip
      // the questions.
      const SBookletParams p = SBookletParams::FromCab(params);
      if (p.noQuestions.value_or(false) && p.valid.value_or(false)) return true;
    }
    ZvCtlDataPtr data(ZvCtlCreateData(Pages().pages[page]));
    // The pages share the widest page's width; each keeps its own height, so a
    // short page shows no empty band above its buttons.
    ZvCtlDataSetGroup(data.get(), Pages().group, false);
    ZvCtlDataSetExportCab(data.get(), params, nullptr);
    // Every pass makes new dialog data, so the flag that Interactive and BookletGetMaxSize read
    // has to be put into its run cabinet each time.
    ZvCabPutBool(data->runCab, booklet_key::kInteractive, interactive);
    const int result = ZvCtlPlatformTestModal(data.get(), nullptr);
    // The data refers to the cached page and to the group, so it is let go before another page is
    // opened.
    data.reset();
    if (result == kBackId) {
      if (page > 0) --page;
      continue;
    }
    // Any other result counts as Cancel. Values that earlier pages stored are still in params at
    // this point.
    if (result != kNextId) return false;
    // Holding Shift while pressing Next accepts the remaining pages as they stand. The valid flag
    // is left as it was, since those pages were not seen.
    if (AVSysGetModifiers() & AV_SHIFT) return true;
    if (page == 4) {
      // Only finishing the last page sets the valid flag, which offers the no-questions box when
      // these parameters are next shown.
      SBookletParams finished = SBookletParams::FromCab(params);
      finished.valid = true;
      finished.ToCab(params);
      return true;
    }
    ++page;
  }
}
