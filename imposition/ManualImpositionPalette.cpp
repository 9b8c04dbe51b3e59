// The manual imposition palette (see ManualImpositionPalette.h): building
// it, its three screens (main, pick source, select target), refreshing the
// texts and buttons from the state, and the actions of its buttons.
#include "imposition/ManualImpositionPalette.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "commands/ExecuteCommand.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/glue/ViewGlue.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/mfutil/PageUnits.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/DocHelpers.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlBuild.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPlatform.h"
#include "dialogs/ZvCtlStockInputs.h"
#include "dialogs/ZvCtlStockTabs.h"
#include "dialogs/status/StatusBox.h"
#include "host/api/AVTypes.h"
#include "host/api/HostException.h"
#include "commands/CommandSeams.h"
#include "engine/ImposeSettings.h"
#include "imposition/DialogValues.h"
#include "imposition/ManualImpositionCommands.h"
#include "imposition/ManualImpositionOverlay.h"
#include "imposition/ManualImpositionRepeat.h"
#include "imposition/ManualImpositionUndo.h"
#include "imposition/ManualImpositionPaletteParts.h"
#include "imposition/ManualImpositionParams.h"
#include "imposition/ManualImpositionPlan.h"
#include "pdf/Units.h"
#include "shell/ExportedPageSize.h"
#include "shell/ImpCommands.h"
#include "shell/ImpositionChecks.h"
#include "shell/InsertPages.h"
#include "shell/PageSizePicker.h"
#include "shell/TabbedDialogs.h"
#include "shell/Templates.h"

namespace {

// The screen number is kept in the state, not in SPalette, and is read back through CurrentScreen.
// Initialise also stores 0 for a moment, which matches none of the three;
// ManualImpositionUpdateScreenV4 treats a number other than 2 or 3 as the main screen.
constexpr int kMainScreen = 1, kPickSourceScreen = 2, kSelectTargetScreen = 3;
constexpr short kSizePickerId = 41;
// Host page layouts: one page, two pages side by side.
constexpr ASInt32 kLayoutSinglePage = kPDLayoutSinglePage, kLayoutTwoUp = kPDLayoutTwoPageLeft;

// What is known about the open palette. CreateModelessManualImpositionDialogV4 fills in the table
// before the window opens, Initialise sets the window once the elements are loaded, and Closing
// resets the whole record. A null window is therefore the test for "not open" throughout.
struct SPalette {
  SMacDialogInfo* window = nullptr;    // the open palette, or null
  SManualElemInfoV4* table = nullptr;  // its element table (owned by its description)
  // The change callbacks and GroupClosed return at once while this is set. Without it, text put
  // into the fields by the palette itself would be taken for an edit, then verified and stored in
  // the middle of a load.
  bool lock = false;                   // elements are being reloaded from the state
  // Writing the other field may itself report a text change; FromPageChanged sees this flag and
  // does not copy back again.
  bool copyingFromPage = false;        // one FromPage edit is being copied into the other
};

SPalette& Palette() {
  static SPalette palette;
  return palette;
}

// Null when the palette is closed. SetText, Enable and Show rely on this and do nothing then, so
// callers may use them without testing for a window first.
SZvCtlData* Data() { return Palette().window != nullptr ? ZvCtlDataForDialog(Palette().window) : nullptr; }

// This is the same cabinet that the dialog data gets as its export cabinet. What VerifyAndStore
// writes from the elements is thus what Placement, CurrentScreen and the commands read, and a
// value put here directly reaches the elements only after a Reload.
SZvCab* State() { return ManualImpositionPrepareExportCab(); }

void SetText(SZvCtlElem* elem, const std::string& text) {
  if (SZvCtlData* data = Data(); data != nullptr && elem != nullptr)
    ZvCtlPlatformSetControlText(Palette().window, data, elem, text.c_str());
}

// Accepts a null element, which UpdatePickText uses: the target screen passes no button to switch.
void Enable(SZvCtlElem* elem, bool on) {
  if (SZvCtlData* data = Data(); data != nullptr && elem != nullptr)
    ZvCtlEnableOrDisableElem(Palette().window, data, elem, on);
}

void Show(SZvCtlElem* elem, bool on) {
  if (SZvCtlData* data = Data(); data != nullptr && elem != nullptr)
    ZvCtlShowOrHideElem(Palette().window, data, elem, on);
}

void SetFeedback(SZvCtlElem* elem, const std::string& text) {
  if (Palette().window != nullptr && elem != nullptr)
    SetTriangleGroupFeedbackText(Palette().window, elem, text.c_str());
}

// The window's title, cut to at most limit bytes on a whole character.
std::string WindowTitle(AVDoc doc, std::size_t limit) {
  // One byte more than the limit makes room for the terminating zero; with a limit of 100 the host
  // gets a buffer of 101 bytes. The string is then shortened to the text before the first zero, so
  // that the unused rest does not travel along in messages.
  std::string title(limit + 1, '\0');
  AVWindowGetTitleUTF8(AVDocGetAVWindow(doc), title.data(), title.size());
  title.resize(std::strlen(title.c_str()));
  return title;
}

// The host counts pages from 0 while the state and the texts count from 1: the host's page 4 is
// page 5 here.
ASInt32 CurrentPageNumber(AVDoc doc) { return AVPageViewGetPageNum(AVDocGetPageView(doc)) + 1; }

// Whether the elements verify; when they do they are stored into the state.
bool VerifyAndStore() {
  // Returns false without storing when there is no dialog or the check fails, and the state then
  // keeps its former values. Callers that go on regardless work with what was last stored.
  SZvCtlData* data = Data();
  if (data == nullptr) return false;
  if (ZvCtlVerifyElements(Palette().window, data) != 1) return false;
  ZvCtlStoreElementsToCab(Palette().window, data, false);
  return true;
}

int CurrentScreen() { return SManualPaletteSettings::FromCab(State()).screen; }
void PutScreen(SZvCab* state, int screen) {
  // Reads the whole settings record, changes the screen and writes the record back, so that its
  // other settings, such as the PDF/X choice, go back as they were read.
  SManualPaletteSettings settings = SManualPaletteSettings::FromCab(state);
  settings.screen = screen;
  settings.ToCab(state);
}

// The placement settings the palette shows.
SManualAddParams Placement(SZvCab* state) { return SManualAddParams::FromCab(state); }

// ---- Where the palette meets the repeat, undo and preview outline

void RequestTargetRedraw() { ManualImpositionRenewPreview(Palette().window); }
void RequestPreviewRemoval() { ManualImpositionRequestRemovePreview(); }
void RequestTwoPageLayout(AVDoc window) { ManualImpositionRequestTwoPageLayout(window); }
// Also reached from outside through kPaletteLink, at times when no palette may exist; hence the
// test of the table before its button is used.
void ManualImpositionV4EnableOrDisableUndo() {
  if (Palette().table != nullptr) Enable(Palette().table->undoButton, ManualImpositionCanUndo());
}
void UndoClick() { ManualImpositionUndoClickV4(); }
// While a repeat runs, the main screen is not refreshed and the source view does not follow the
// page number.
bool RepeatInProgress() { return gManualRepeatInProgress != 0; }

// ---- Refreshing

// A size in the current units, followed by the document's PDF/X class (also
// "not PDF/X") while PDF/X is preserved, by the preference or by the
// palette's own per-imposition "PDFX".
std::string FormattedSize(double w, double h, PDDoc doc, SZvCab* state) {
  // The sizes come in points and are turned into fixed numbers for the formatter, which writes
  // them in the user's current units. The PDF/X class follows after two spaces, and is left off
  // when the class text comes back empty.
  char size[200] = "";
  FormatPageSize2(size, sizeof size, ManualPointsToFixed(w), ManualPointsToFixed(h), CurrentUnits());
  std::string text = size;
  const bool preserve =
      gPDFXMode == 1 || SManualPaletteSettings::FromCab(state).pdfx == ASAtomFromString("PreserveAll");
  char pdfx[300] = "";
  if (preserve && doc != nullptr) {
    PDFXClassFormat(doc, false, pdfx, sizeof pdfx);
    if (pdfx[0] != '\0') text += std::string("  ") + pdfx;
  }
  return text;
}

// Works out what a repeat would do from the commands recorded in the target, without placing
// anything, and shows it as text. The button is enabled in one case alone: the calculation
// succeeds, no repeat has been done yet and there are pages left to place. The caller must pass an
// existing target and have the table in place.
void UpdateRepeatText(AVDoc target) {
  SManualElemInfoV4* t = Palette().table;
  ZvCabPtr list(ManualImpositionPDDocGetCommandListAsZvCab(AVDocGetPDDoc(target)));
  ASInt32 pages = 0, minReached = -1, maxReached = -1, newSheets = 0;
  short repeatDone = 0;
  SZvCab* repeatRecord = nullptr;
  const bool preview = list && DoManualRepeatCalculations(list.get(), &pages, &minReached, &maxReached, &newSheets,
                                                          &repeatDone, &repeatRecord);
  std::string text;
  bool canRepeat = false;
  if (!preview) {
    text = GetSystemMessage("uiimp.6.repeat.inf.na");
  } else if (repeatDone != 0) {
    // The record of the finished repeat may lack its result. The text with numbers needs all three
    // counts, and its second number adds the new sheets to the overlaid ones; otherwise the text
    // without numbers is used.
    SZvCab* result = repeatRecord != nullptr ? ZvCabGetCab(repeatRecord, "Result") : nullptr;
    const SManualRepeatResult done = SManualRepeatResult::FromCab(result);
    if (result != nullptr && done.pages.present && done.addSheets.present && done.overlaid.present)
      text = FormatSystemMessage("uiimp.6.repeat.done", {done.pages.value, done.addSheets + done.overlaid});
    else text = GetSystemMessage("uiimp.6.repeat.once");
  } else if (pages > 0) {
    // Both ends count. A repeat reaching from 3 to 6 spans 4 sheets: if 4 are new, the shorter
    // text names them once; if only 2 are new, the longer text gives both the 4 and the 2.
    const ASInt32 spanned = maxReached - minReached + 1;
    const char* pageWord = GetSystemMessage(pages == 1 ? "common.page" : "common.pages");
    if (spanned == newSheets)
      text = FormatSystemMessage(
          "uiimp.6.repeat.inf.1",
          {pages, pageWord, newSheets, GetSystemMessage(newSheets == 1 ? "common.sheet" : "common.sheets")});
    else
      text = FormatSystemMessage(
          "uiimp.6.repeat.inf.2",
          {pages, pageWord, spanned, GetSystemMessage(maxReached == minReached ? "common.sheet" : "common.sheets"),
           newSheets, GetSystemMessage(newSheets == 1 ? "common.sheet" : "common.sheets")});
    canRepeat = true;
  } else {
    text = GetSystemMessage("uiimp.6.repeat.nothing");
  }
  SetText(t->repeatText, text);
  Enable(t->repeatButton, canRepeat);
}

// Brings the texts and buttons of the main screen in line with the state and the two chosen
// windows. The elements are not read here, so edits must have been stored before. The table must
// exist; ManualImpositionUpdateScreenV4 and SetSourcePageNumberV4 check that before they call.
void ManualImpositionUpdateMainScreenV4() {
  SManualElemInfoV4* t = Palette().table;
  SZvCab* state = State();
  AVDoc source = ManualImpositionGetSourceAVDoc();
  AVDoc target = ManualImpositionGetTargetAVDoc();
  Show(t->sourceIcon, source == nullptr);
  Show(t->targetIcon, target == nullptr);
  Show(t->targetSizeText, target != nullptr);
  for (SZvCtlElem* e : {t->ofText, t->sourceSizeText}) Show(e, source != nullptr);
  Enable(t->fromPagePrompt, source != nullptr);
  Enable(t->compactFromPagePrompt, source != nullptr);
  double w = 0, h = 0, sheetW = 0, sheetH = 0;
  // The size is asked for only when there is a window, and asking can still fail. The two results
  // are kept apart from the window tests because a known window with an unknown size gets its
  // title but no usable add buttons.
  const bool sheetKnown = target != nullptr && ManualImpositionGetTargetSheetSize(&sheetW, &sheetH, state);
  const bool sourceKnown = source != nullptr && ManualImpositionGetSourceSize(&w, &h, state);
  if (target != nullptr) {
    SetText(t->targetTitleText, FormatSystemMessage("uiimp.6.sourcepageofpage",
                                                    {Placement(state).toPage.value, WindowTitle(target, 300).c_str()}));
    SetText(t->targetSizeText, sheetKnown ? GetSystemMessage("uiimp.6.targetsheetsize") +
                                                FormattedSize(sheetW, sheetH, AVDocGetPDDoc(target), state)
                                          : "");
  } else {
    // The hint once, where the target's title goes; the texts about the
    // target wait for one.
    SetText(t->targetTitleText, GetSystemMessage("uiimp.6.mustselecttarget"));
  }
  if (source != nullptr) {
    SetText(t->sourceTitleText, WindowTitle(source, 500));
    SetText(t->ofText, FormatSystemMessage("common.ofpage", {PDDocGetNumPages(AVDocGetPDDoc(source))}));
    SetText(t->sourceSizeText,
            sourceKnown ? GetSystemMessage("uiimp.6.newpagesize") + FormattedSize(w, h, AVDocGetPDDoc(source), state)
                        : std::string(GetSystemMessage("uiimp.6.nosourcepage")));
  } else {
    SetText(t->sourceTitleText, GetSystemMessage("uiimp.6.mustselectsource"));
  }
  // The summaries and the repeat text describe a placement, so they need both documents. With one
  // of them gone they are emptied, otherwise the texts of the former pairing would stay on
  // display.
  if (source != nullptr && target != nullptr) {
    SetFeedback(t->rotationFeedback, ManualRotationScaleSummary(state));
    SetFeedback(t->positionFeedback, ManualPositionSummary(state));
    SetFeedback(t->mirrorFeedback, ManualImpositionMirrorSummary(state));
    UpdateRepeatText(target);
  } else {
    for (SZvCtlElem* e : {t->rotationFeedback, t->positionFeedback, t->mirrorFeedback}) SetFeedback(e, "");
    SetText(t->repeatText, "");
    Enable(t->repeatButton, false);
  }
  Enable(t->showTargetButton, target != nullptr);
  Enable(t->showSourceButton, source != nullptr);
  // True only when both windows exist and both sizes could be found, as each size flag already
  // includes its window test. The add and next-sheet buttons all hang on this.
  const bool sizes = sheetKnown && sourceKnown;
  Enable(t->nextSheetButton, sizes);
  Enable(t->compactNextSheetButton, sizes);
  // With a source of 8 pages this holds up to from-page 7 and fails at 8, which switches off the
  // back and the front-and-back buttons while the single and front buttons stay on.
  const bool notLast = source != nullptr && Placement(state).fromPage < PDDocGetNumPages(AVDocGetPDDoc(source));
  Enable(t->addButton, sizes);
  Enable(t->frontButton, sizes);
  Enable(t->backButton, sizes && notLast);
  Enable(t->bothButton, sizes && notLast);
}

// The text of a picking screen: the front (or given) window's page and title.
void UpdatePickText(SZvCtlElem* text, const char* key, AVDoc window, SZvCtlElem* enableWith) {
  // A null window means the active document, which is what button actions and reloads pass. The
  // front-document notification passes the window that came to the front.
  if (window == nullptr) window = AVAppGetActiveDoc();
  if (window == nullptr || AVDocGetAVWindow(window) == nullptr) {
    SetText(text, GetSystemMessage("uiimp.6.picksourcenodoc"));
    Enable(enableWith, false);
    return;
  }
  const std::string title = WindowTitle(window, 100);
  // A message-table entry decides whether the title or the page number comes first, because the
  // format takes its arguments in the order given and translations differ in word order.
  const bool titleFirst = std::strcmp(GetSystemMessage("uiimp.6.numberorder"), "1") == 0;
  SetText(text, titleFirst ? FormatSystemMessage(key, {title.c_str(), CurrentPageNumber(window)})
                           : FormatSystemMessage(key, {CurrentPageNumber(window), title.c_str()}));
  Enable(enableWith, true);
}

// The common end of nearly all actions: it refreshes the texts of the current screen and then asks
// for a redraw of the target. The outline is not drawn from here on hosts that use the drawing
// procedure; the idle procedure serves the request later and the outline is painted during that
// redraw. Does nothing while the palette is closed.
void ManualImpositionUpdateScreenV4(AVDoc window) {
  if (Palette().window == nullptr || Palette().table == nullptr) return;
  SManualElemInfoV4* t = Palette().table;
  switch (CurrentScreen()) {
    case kSelectTargetScreen: UpdatePickText(t->selectTargetText, "uiimp.6.changetargetpages", window, nullptr); break;
    // The pick button goes along with the text, as picking needs an open document. The target
    // screen above passes none: its OK must stay usable without a document, because a new target
    // can be made from nothing.
    case kPickSourceScreen: UpdatePickText(t->pickSourceText, "uiimp.6.picksourcedoc", window, t->pickButton); break;
    default:
      if (!RepeatInProgress()) ManualImpositionUpdateMainScreenV4();
      break;
  }
  // Without a source the page field beside the closed source heading could
  // only show a disabled 0 (on the target and source screens, which close
  // the group): it waits for a source.
  if (ManualImpositionGetSourceAVDoc() == nullptr) Show(t->compactFromPagePrompt, false);
  RequestTargetRedraw();
}

// Shows either the single button or the three double-sided ones, never both sets. Must be called
// whenever the mirror mode changes, since the ordinary refresh enables and disables these buttons
// but does not show or hide them.
void ShowAddButtons(bool doubleSided) {
  SManualElemInfoV4* t = Palette().table;
  Show(t->addButton, !doubleSided);
  for (SZvCtlElem* e : {t->frontButton, t->backButton, t->bothButton}) Show(e, doubleSided);
}

// Opens the source group when there is no source and the target group when
// there is no target (on the main screen only).
void ManualImposionPerhapsForceSourceOrTargetOpenV4() {
  // Limited to the main screen because the picking screens keep exactly one group open, and
  // opening another would break their layout.
  if (Palette().window == nullptr || CurrentScreen() != kMainScreen) return;
  if (ManualImpositionGetSourceAVDoc() == nullptr) ShowHideTriangleGroupByKey(Palette().window, "E5", true);
  if (ManualImpositionGetTargetAVDoc() == nullptr) ShowHideTriangleGroupByKey(Palette().window, "E4", true);
}

// Puts the state's values into the elements, the reverse of VerifyAndStore. Whoever changes the
// state directly must call this before the elements are next stored, or the old values in the
// elements overwrite the change.
void Reload() {
  SZvCtlData* data = Data();
  if (data == nullptr) return;
  Palette().lock = true;
  ZvCtlLoadElementsFromCab(Palette().window, data, false);
  Palette().lock = false;
}

// ---- Screens

void SetScreen(int screen, bool force = false) {
  // Switches between the screens. The picking screens live inside the source and target groups:
  // entering one closes the other groups and remembers which were open, and returning to the main
  // screen puts them back. Asking for the current screen does nothing unless forced, which
  // Initialise needs to set up the elements of a new window.
  SMacDialogInfo* window = Palette().window;
  SManualElemInfoV4* t = Palette().table;
  SZvCtlData* data = Data();
  if (data == nullptr) return;
  SZvCab* state = State();
  if (screen == CurrentScreen() && !force) return;
  // Comes before the rest because the open or closed flags of the groups, copied further down, are
  // read from the state and should be those now on screen.
  VerifyAndStore();
  const char* own = screen == kPickSourceScreen ? "E5" : "E4";
  if (screen == kMainScreen) {
    // Undoes the disabling done on entering a picking screen, where all the groups but one were
    // locked.
    ZvCtlEnableOrDisableElemGroupByKey(window, data, true, TopLevelTriangleKeysV4, nullptr);
    // Present only when a picking screen was entered before. The record lives inside the state, so
    // it is loaded first and removed afterwards; leaving it there would bring back outdated flags
    // at the next return to the main screen.
    if (SZvCab* saved = ZvCabGetCab(state, ManualKey::kModeChangeParams)) {
      ZvCtlDialogDeferResize(window, data);
      ZvCtlLoadElementsFromSpecificCab(window, saved);
      ZvCtlDialogResumeResize(window, data);
      ZvCabRemove(state, ManualKey::kModeChangeParams);
    }
    Show(t->pickSourceScreen, false);
    Show(t->selectTargetScreen, false);
    const bool haveSource = ManualImpositionGetSourceAVDoc() != nullptr;
    const bool haveTarget = ManualImpositionGetTargetAVDoc() != nullptr;
    // Both stay usable without a source: their buttons choose one.
    Enable(t->sourceLayout, true);
    // The picking branch below disables both layouts, so both have to be enabled again here.
    Enable(t->targetLayout, true);
    Show(t->sourceLayout, true);
    Show(t->targetLayout, true);
    // Once both documents are chosen this group is opened, whatever the remembered flags said
    // about it.
    if (haveSource && haveTarget) ShowHideTriangleGroupByKey(window, "E1", true);
  } else {
    // Remembers the flags of all the groups except the one that holds the picking screen. With the
    // source screen, E5 is left out, so loading the record later does not touch that group and it
    // stays open.
    SZvCab* saved = ZvCabNewInner();
    for (const char* const* key = TopLevelTriangleKeysV4; *key != nullptr; ++key)
      if (std::strcmp(*key, own) != 0) ZvCabPutBool(saved, *key, ZvCabGetBool(state, *key, false));
    ZvCabPutCab(state, ManualKey::kModeChangeParams, saved);
    // The groups change one after another; holding back the resizing lets the window be laid out
    // for the final arrangement and not for each step between.
    ZvCtlDialogDeferResize(window, data);
    for (const char* const* key = TopLevelTriangleKeysV4; *key != nullptr; ++key)
      ShowHideTriangleGroupByKey(window, *key, std::strcmp(*key, own) == 0);
    ZvCtlDialogResumeResize(window, data);
    ZvCtlEnableOrDisableElemGroupByKey(window, data, false, TopLevelTriangleKeysV4, own);
    Show(screen == kPickSourceScreen ? t->pickSourceScreen : t->selectTargetScreen, true);
    Show(screen == kPickSourceScreen ? t->selectTargetScreen : t->pickSourceScreen, false);
    // On the source screen the source layout gives way to the picking elements, while the target
    // layout keeps its shown state inside its closed group; the target screen does the reverse.
    Show(t->sourceLayout, screen != kPickSourceScreen);
    Show(t->targetLayout, screen != kSelectTargetScreen);
    Enable(t->sourceLayout, false);
    Enable(t->targetLayout, false);
    Show(t->sourceIcon, false);
    Show(t->targetIcon, false);
  }
  // Stored last on purpose. GroupClosed goes back to the main screen when the state names a
  // picking screen, so if the number were stored before the other groups are closed above, closing
  // the target group could end the source screen just being opened.
  PutScreen(state, screen);
  ManualImpositionUpdateScreenV4(nullptr);
}

// ---- Actions

void SetSourcePageNumberV4(ASInt32 page, bool followView) {
  // Writes the state first, so the page number is set even with no palette open. With a palette,
  // both page fields get the number under the lock; otherwise FromPageChanged would verify and
  // store for each of them.
  SZvCab* state = State();
  ManualSetFromPage(state, page);
  SManualElemInfoV4* t = Palette().table;
  if (Palette().window != nullptr && t != nullptr) {
    const std::string text = std::to_string(page);
    Palette().lock = true;
    SetText(t->fromPageEdit, text);
    SetText(t->compactFromPageEdit, text);
    Palette().lock = false;
    ManualImpositionUpdateMainScreenV4();
  }
  AVDoc source = ManualImpositionGetSourceAVDoc();
  // Nothing is scrolled when the caller does not want it, when there is no source, or during a
  // repeat, which would otherwise make the view jump from page to page.
  if (!followView || source == nullptr || RepeatInProgress()) return;
  try {
    const ASInt32 count = PDDocGetNumPages(AVDocGetPDDoc(source));
    ASInt32 shown = Placement(state).fromPage;
    // The page in the state can lie past the end, for instance after the last page was placed. In
    // a source of 8 pages, 9 shows page 8 (host index 7) and 0 shows page 1. The clamping affects
    // the view alone and leaves the state as it is.
    shown = shown < 1 ? 1 : (shown > count ? count : shown);
    AVPageView view = AVDocGetPageView(source);
    AVPageViewGoTo(view, shown - 1);
    AVPageViewZoomTo(view, kAVZoomFitPage, 0);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.showsource"), e.code());
  }
}

// Brings the target to the front at the page the next placement goes to, two pages side by side
// when double-sided so that front and back can both be seen.
void ShowTarget() {
  AVDoc target = ManualImpositionGetTargetAVDoc();
  if (target == nullptr) return DebugBeep();
  try {
    AVDocToFrontIfPossible(target, kDocToFrontSilent, nullptr);
    AVPageView view = AVDocGetPageView(target);
    const SManualAddParams placement = Placement(State());
    AVPageViewSetLayoutMode(view, placement.mirror != kMirrorNone ? kLayoutTwoUp : kLayoutSinglePage);
    AVPageViewGoTo(view, placement.toPage - 1);
    AVPageViewZoomTo(view, kAVZoomFitPage, 0);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.showsource"), e.code());
  }
  // Asked for even after a host error, and needed because moving the view does not by itself
  // guarantee that the outline matches the present settings.
  RequestTargetRedraw();
}

void ShowSource() {
  AVDoc source = ManualImpositionGetSourceAVDoc();
  if (source == nullptr) return DebugBeep();
  try {
    AVDocToFrontIfPossible(source, kDocToFrontSilent, nullptr);
    AVPageView view = AVDocGetPageView(source);
    AVPageViewGoTo(view, Placement(State()).fromPage - 1);
    AVPageViewZoomTo(view, kAVZoomFitPage, 0);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.showsource"), e.code());
  }
}

// A new pairing is recorded in the target's history; Undo then has nothing.
void PairingChanged() {
  // The button is switched off directly here. The table is used without a test, so this may run
  // only while the palette exists, as it does from the button actions.
  ManualImpositionUIUserChangedSourceOrTarget();
  Enable(Palette().table->undoButton, false);
}

// The front window becomes the source; false (with a beep or an error) when
// it cannot.
bool TakeFrontAsSource() {
  // The checks run from cheap to costly, and nothing is changed until all have passed: there must
  // be a front document, it must not be the target, and it must be fit for imposition. The last
  // check is told to report by itself, so no message is added here.
  AVDoc front = AVAppGetActiveDoc();
  if (front == nullptr) {
    DebugBeep();
    return false;
  }
  if (front == ManualImpositionGetTargetAVDoc()) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.no.same"));
    return false;
  }
  if (!ImpositionCompatibleDocument(AVDocGetPDDoc(front), true)) return false;
  // Compared before the source is set, since afterwards the two would be equal. Picking the same
  // source again thus leaves the history and Undo alone.
  const bool changed = front != ManualImpositionGetSourceAVDoc();
  ManualImpositionSetSourceAVDoc(front, true);
  if (changed) PairingChanged();
  return true;
}

// Takes the choice of the target screen. ChangeTarget also calls it directly on a Shift-click,
// without showing that screen, and it then acts on the new-or-existing choice and size already in
// the elements.
void SelectTargetOkClickV4() {
  if (!VerifyAndStore()) return DebugBeep();
  SZvCab* state = State();
  AVDoc chosen = nullptr;
  // The palette's choice: an existing target unless a new one is chosen.
  if (SManualStartParams::FromCab(state).newTarget.Or(false)) {
    // The size is settled before a document is made, so a missing page size ends in a message with
    // no empty document left behind.
    STemplateInfo info{};
    if (!ExportedPageSizeFillTemplateInfo(state, ManualKey::kSize, &info, true)) {
      ErrMessageUTF8(GetSystemMessage("common.err.nopagesize"));
      return;
    }
    try {
      chosen = ManualImpositionMakeNewTarget(&info, ManualImpositionNewTargetSheets(state));
      if (chosen == nullptr) return;
      ManualImpositionSetTargetAVDoc(chosen, true);
      SetScreen(kMainScreen);
    } catch (const HostException& e) {
      AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.createtarget"), e.code());
      return;
    }
    // Reached only after the new target is in place, because both failures above return early. It
    // follows SetScreen so that Undo ends up disabled.
    PairingChanged();
  } else {
    chosen = AVAppGetActiveDoc();
    if (chosen == nullptr) return DebugBeep();
    if (chosen == ManualImpositionGetSourceAVDoc()) {
      ErrMessageUTF8(GetSystemMessage("uiimp.6.no.same"));
      return;
    }
    // Choosing the present target again only moves the destination to the page now in view and
    // keeps the pairing. The Reload has to come before SetScreen: SetScreen stores the elements
    // into the state, and a target page still showing the old number would undo the change.
    if (chosen == ManualImpositionGetTargetAVDoc()) {
      ManualSetToPage(state, CurrentPageNumber(chosen));
      Reload();
      SetScreen(kMainScreen);
    } else {
      if (!ImpositionCompatibleDocument(AVDocGetPDDoc(chosen), true)) return;
      ManualImpositionSetTargetAVDoc(chosen, true);
      SetScreen(kMainScreen);
      PairingChanged();
    }
  }
  // For a double-sided target the layout is left to the idle procedure; the single-page layout is
  // set at once. AVDocClosed drops the pending window if it closes in the meantime.
  if (Placement(state).mirror != kMirrorNone) RequestTwoPageLayout(chosen);
  else AVPageViewSetLayoutMode(AVDocGetPageView(chosen), kLayoutSinglePage);
}

// Places the current source page by running the command on a copy of the state, then refreshes the
// palette and moves on. The mode says whether the page goes on a single side, the front, the back,
// or both sides of a sheet.
void AddPage(EManualAddMode mode) {
  SManualElemInfoV4* t = Palette().table;
  VerifyAndStore();
  SZvCab* state = State();
  // The add mode and the removal of the start settings concern this one command. Doing them on a
  // copy keeps them out of the state, where the start settings are still needed by the target
  // screen.
  ZvCabPtr copy(ZvCabDup(state));
  // Off while the command runs, so that a second click cannot start another placement before the
  // first is finished.
  for (SZvCtlElem* e : {t->addButton, t->frontButton, t->backButton, t->bothButton}) Enable(e, false);
  OpenStatusBox();
  SetStatusBoxTextUtf8(GetSystemMessage("uiimp.6.status.imposingmanualpage"));
  // Stays false when the command throws or returns something other than 1, and the source page
  // then does not advance.
  bool placed = false;
  try {
    ManualRemoveStartSettings(copy.get());
    SManualAddParams add = Placement(copy.get());
    add.addMode = mode;
    add.ToCab(copy.get());
    ManualImpositionAddSetRequires(copy.get());
    placed = ExecuteVFCommand(ASAtomFromString("ManualImpositionAdd"), false, false, true, copy.get(), false, false,
                              false, nullptr, nullptr, "Velm:ModelessClick") == 1;
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.addpagetoimposition"), e.code());
  }
  CloseStatusBox();
  if (Palette().window == nullptr) return;  // closed by what the Add did
  // Lifts the block set above. The refresh that follows on the main screen sets the add and repeat
  // buttons again by what is known, for example switching off front-and-back at the last source
  // page.
  for (SZvCtlElem* e : {t->addButton, t->frontButton, t->backButton, t->bothButton, t->undoButton, t->repeatButton})
    Enable(e, true);
  Reload();
  ManualImpositionUpdateScreenV4(nullptr);
  // The palette moves on to the next source page only when the Add placed
  // it: after a refusal (its message said why) the same page is offered again.
  if (placed) SetSourcePageNumberV4(ManualSourcePageAfterAdd(Placement(state).fromPage, mode), true);
}

// Stores the elements first because the action takes its settings from the state, and reloads them
// afterwards so that the fields agree with whatever it changed there.
void NextSheet() {
  AVDoc target = ManualImpositionGetTargetAVDoc();
  if (target == nullptr) return DebugBeep();
  VerifyAndStore();
  try {
    ManualNextOrNewSheetActionV4(target, nullptr, State(), nullptr, false);
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.nextornewsheet"), e.code());
  }
  Reload();
  ManualImpositionUpdateScreenV4(nullptr);
}

// Works out the repeat afresh from the target's command list instead of relying on the text shown,
// asks for confirmation, runs the command and then moves both page numbers on. Each reason for
// refusing has its own message, and nothing is stored or changed before the user agrees.
void ManualImpositionUIRepeatClickV4() {
  AVDoc target = ManualImpositionGetTargetAVDoc();
  if (target == nullptr) return DebugBeep();
  std::string damaged;
  // The second argument receives the name of a damaged entry. It is tested before the calculation
  // so that the user is told about the damage and not merely that there is nothing to repeat.
  ZvCabPtr list(ManualImpositionPDDocGetCommandListAsZvCab(AVDocGetPDDoc(target), &damaged));
  if (!damaged.empty()) {
    ErrMessageUTF8(FormatSystemMessage("cmdlist.err.damagedkey", {damaged}).c_str());
    return;
  }
  ASInt32 pages = 0, minReached = -1, maxReached = -1;
  short repeatDone = 0;
  if (!list ||
      !DoManualRepeatCalculations(list.get(), &pages, &minReached, &maxReached, nullptr, &repeatDone, nullptr)) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.repeat.none"));
    return;
  }
  // A repeat can be done once for a recorded list; this is tested before the page count so that
  // the message names the true reason.
  if (repeatDone != 0) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.repeat.inf.5"));
    return;
  }
  if (pages <= 0) {
    ErrMessageUTF8(GetSystemMessage("uiimp.6.repeat.inf.6"));
    return;
  }
  // Counted with both ends: from 2 to 2 is one sheet, from 2 to 5 four.
  const ASInt32 spanned = maxReached - minReached + 1;
  const std::string question = FormatSystemMessage(
      "uiimp.6.repeat.inf.75", {pages, GetSystemMessage(pages == 1 ? "common.page" : "common.pages"), spanned,
                                GetSystemMessage(spanned == 1 ? "common.sheet" : "common.sheets")});
  if (ConfirmMessageUTF8(question.c_str(), 1) != 1) return;
  VerifyAndStore();
  SZvCab* state = State();
  // As in AddPage, the command gets a copy without the start settings, so the palette's own state
  // keeps them.
  ZvCabPtr copy(ZvCabDup(state));
  ManualRemoveStartSettings(copy.get());
  ManualImpositionAddSetRequires(copy.get());
  OpenStatusBox();
  SetStatusBoxTextUtf8(GetSystemMessage("uiimp.6.status.imposingmanualpage"));
  try {
    ExecuteVFCommand(ASAtomFromString("ManualImpositionRepeat"), false, false, true, copy.get(), false, false, false,
                     nullptr, nullptr, "Velm:ModelessClick");
  } catch (const HostException& e) {
    AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.addpagetoimposition"), e.code());
  }
  CloseStatusBox();
  // The command can lead to the palette being closed, and the table used just below would be gone
  // with it.
  if (Palette().window == nullptr) return;
  Enable(Palette().table->undoButton, true);
  Reload();
  // The windows are asked for again after the command instead of being kept from before it.
  // Without a source, a page count of 0 is passed on and no source page is set.
  AVDoc source = ManualImpositionGetSourceAVDoc();
  ASInt32 toPage = 1, fromPage = 1;
  ManualPagesAfterRepeat(maxReached, source != nullptr ? PDDocGetNumPages(AVDocGetPDDoc(source)) : 0, &toPage,
                         &fromPage);
  if (AVDoc window = ManualImpositionGetTargetAVDoc()) {
    // The state is changed first and the Reload then brings the elements in line. Without it, the
    // next store would write the old target page back.
    ManualSetToPage(state, toPage);
    AVPageViewGoTo(AVDocGetPageView(window), toPage - 1);
    Reload();
  }
  if (source != nullptr) SetSourcePageNumberV4(fromPage, true);
  ManualImpositionUpdateScreenV4(nullptr);
}

// The callbacks hand the table as user data; the mirror radios their mode.
int Click(SMacDialogInfo*, int, int, void* action) {
  // The user data is the action itself, a function without arguments, cast to a pointer by
  // PaletteButton. An action given to this callback must have exactly that form.
  reinterpret_cast<void (*)()>(action)();
  return zvCtlCbGoOn;
}

// PaletteButton takes functions without arguments, so each add mode needs a small function of its
// own.
void AddSingle() { AddPage(kAddSingleSided); }
void AddFront() { AddPage(kAddFrontOnly); }
void AddBack() { AddPage(kAddBackOnly); }
void AddBoth() { AddPage(kAddFrontAndBack); }
void ToMainScreen() { SetScreen(kMainScreen); }
void NextDocument() {
  if (AVAppGetActiveDoc() != nullptr) ActivateNextAVDoc();
  ManualImpositionUpdateScreenV4(nullptr);
}

void ChangeTarget() {
  // A Shift-click skips the target screen and applies the choice at once, as if OK had been
  // pressed there.
  if ((AVSysGetModifiers() & AV_SHIFT) != 0) return SelectTargetOkClickV4();
  // The screen proposes the front document, which cannot be the source too: another document comes to the
  // front, the present target first.
  AVDoc source = ManualImpositionGetSourceAVDoc();
  if (source != nullptr && AVAppGetActiveDoc() == source) {
    AVDoc target = ManualImpositionGetTargetAVDoc();
    if (target != nullptr && target != source) AVDocBringToFront(target);
    else if (AVAppGetNumDocs() > 1) ActivateNextAVDoc();
  }
  SetScreen(kSelectTargetScreen);
}

// A plain click opens the source screen; with Shift the front document is taken as the source
// straight away.
void PickSourceButton() {
  AVDoc front = AVAppGetActiveDoc();
  if ((AVSysGetModifiers() & AV_SHIFT) != 0) {
    if (front == nullptr) return DebugBeep();
    if (front == ManualImpositionGetTargetAVDoc()) {
      // The target is in front and cannot be its own source. With exactly two documents open the
      // other one must be meant, so it is brought forward; with three or more the choice would be
      // a guess, and with one there is no other.
      if (AVAppGetNumDocs() != 2) {
        ErrMessageUTF8(GetSystemMessage("uiimp.6.no.same"));
        return;
      }
      ActivateNextAVDoc();
    }
    TakeFrontAsSource();
    return;
  }
  // The source screen proposes the front document, so the target is moved out of the way before
  // the screen appears.
  if (front != nullptr && front == ManualImpositionGetTargetAVDoc()) ActivateNextAVDoc();
  SetScreen(kPickSourceScreen);
}

void Pick() {
  // When the document is refused the source screen stays, and the user can choose another.
  if (TakeFrontAsSource()) SetScreen(kMainScreen);
}

// Closing the heading of a picking screen by hand counts as cancelling it, since its buttons would
// otherwise vanish while the other groups stay locked. During a reload the lock keeps this from
// happening.
int GroupClosed(SMacDialogInfo*, int, int, void*) {
  if (!Palette().lock && CurrentScreen() != kMainScreen) SetScreen(kMainScreen);
  return zvCtlCbGoOn;
}

// The button that takes a chooser's choice plays the default button's part:
// Return presses it, and it stands at the right of its row, after Cancel.
// The palette stays open: the click's action changes the screen.
constexpr std::uint32_t kChooserDefault = zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose;

// A push button whose click runs a palette action (through Click).
SZvCtlElem* PaletteButton(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, std::uint32_t flags, void (*action)(),
                          const char* tip = nullptr) {
  return ZvCtlBuildMessageButtonWithTip(d, parent, label, tip, flags, -1, Click, reinterpret_cast<void*>(action));
}

// ---- Notifications of the palette window

int Initialise(SMacDialogInfo* window, int, int, void*) {
  // Has to come first: Data, SetText, Enable and Show do nothing until the window is known.
  Palette().window = window;
  SZvCab* state = State();
  // Read before it is overwritten. The palette is first set up as the main screen and only then,
  // if a picking screen was current when it was last stored, taken on to that one, so that the
  // usual step from main to picking is made in full.
  const int screen = CurrentScreen();
  PutScreen(state, 0);  // so that the screens below are set in full
  SetScreen(kMainScreen, true);
  if (screen != kMainScreen) SetScreen(screen);
  ManualImpositionV4EnableOrDisableUndo();
  ShowAddButtons(Placement(state).mirror != kMirrorNone);
  ManualImposionPerhapsForceSourceOrTargetOpenV4();
  TabbedVFDialogOpening(window, kSwitchedManualImposition);
  return zvCtlCbGoOn;
}

int Closing(SMacDialogInfo* window, int, int, void*) {
  SZvCab* state = State();
  // Asks for the data by the window it was given and stores without verifying, unlike
  // VerifyAndStore, so that the last edits go into the state even if one of them would not pass.
  if (SZvCtlData* data = ZvCtlDataForDialog(window)) ZvCtlStoreElementsToCab(window, data, false);
  VFUIParamsMergeOut(state, "ManualImpositionStart", TopLevelTriangleKeysV4);
  // The settings for the next run: windows and screens mean nothing there.
  ZvCabPtr last(ZvCabDup(state));
  for (const char* key : {ManualKey::kFromDoc, ManualKey::kToDoc, ManualKey::kModeChangeParams, ManualKey::kActive})
    ZvCabRemove(last.get(), key);
  MergeAndStoreVFParameters(kManualLastSettingsName, last.get());
  TabbedVFDialogClosing(window);
  // The table is deleted together with the dialog description, so the pointer to it must not
  // outlive this call. From here on the palette counts as closed, which also stops the page-view
  // drawing procedure from painting an outline again before the idle procedure removes the old
  // one.
  Palette() = SPalette{};
  RequestPreviewRemoval();
  return zvCtlCbGoOn;
}

// ---- Building

// Elements that show only at times take room only while they show: the add
// buttons of one double-sided mode (hidden, they would leave gaps in their
// row and widen it) and the texts about a target or source while there is
// none.
SZvCtlElem* ShownOnly(SZvCtlElem* elem) { return ZvCtlOrFlags2(elem, zvCtlFlag2_Dynamic); }

// A heading's summary that the compact element beside the closed heading
// follows in its row: it keeps to its text rather than reaching the right
// edge, so that the element after it stays within the palette's width
// (reaching the edge, it pushed that element past it, and every layout
// widened the palette by it again). The compact element keeps its room while
// hidden: it ends the heading's row.
void BesideHeading(SZvCtlElem* feedback) {
  feedback->flags = (feedback->flags | zvCtlFlag_SameRow) & ~zvCtlFlag_FillRight;
}

// Builds the heading with its compact button, then two alternative contents under one group: the
// layout of the main screen and the target screen. SetScreen shows one and hides the other, so
// both hang on the same parent.
void TargetGroup(SZvCtlDialog* d, SManualElemInfoV4* t) {
  SZvCtlElem* feedback = nullptr;
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, nullptr, 0, GetSystemMessage("dlg.addpage1.6"), "E4", &t->targetToggle, &feedback);
  BesideHeading(feedback);
  ZvCtlSetActionCallback(t->targetToggle, zvCtlTrigUnchecked, GroupClosed, nullptr);
  // Does the same as the next-sheet button inside the group. It is tied to the heading so that it
  // appears only while the group is closed and the other cannot be reached.
  t->compactNextSheetButton =
      PaletteButton(d, nullptr, "dlg.addpage1.7", zvCtlFlag_Hidden, NextSheet, "uiimp.6.tip.nextornewsheet");
  ZvCtlSetActionInvisibleIfCheckedElem(t->targetToggle, t->compactNextSheetButton);
  t->targetLayout = ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group), zvCtlFlag2_Dynamic);
  SZvCtlElem* column = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", t->targetLayout);
  t->targetTitleText = ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "?\n?\n?", column));
  t->targetSizeText =
      ShownOnly(ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "?\n?", column)));
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", t->targetLayout);
  // Lone buttons keep the row: a run of buttons would end it and leave the
  // icon on a row of its own, away from them.
  t->nextSheetButton = PaletteButton(d, row, "dlg.addpage1.7", zvCtlFlag_SameRow | zvCtlFlag_LoneButton, NextSheet,
                                     "uiimp.6.tip.nextornewsheet");
  // Shown only while there is no target; the main refresh and SetScreen switch it.
  t->targetIcon = ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, 10006, row);
  ZvCtlForceElementSize(32, 32, t->targetIcon);
  PaletteButton(d, row, "dlg.addpage1.9", zvCtlFlag_LoneButton, ChangeTarget, "uiimp.6.tip.target");

  t->selectTargetScreen =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", group), zvCtlFlag2_Dynamic);
  SZvCtlElem* s = t->selectTargetScreen;
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1,
                     (std::string("\n") + GetSystemMessage("dlg.selecttarget1.1") + "\n").c_str(), s);
  // The two radio buttons share one key, which is false for an existing target and true for a new
  // one. This one starts out selected, in agreement with SelectTargetOkClickV4, which takes a
  // missing value as false.
  SZvCtlElem* existing =
      ZvCtlAddNewElement(d, zvCtlRadioButton, zvCtlFlag_Initially, -1, GetSystemMessage("dlg.selecttarget1.2"), s);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(ManualKey::kNewTarget), d, existing);
  ZvCtlSetExportKeyBoolean(ManualKey::kNewTarget, false, existing);
  t->selectTargetText = ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "?\n?", s));
  SZvCtlElem* fresh = ZvCtlAddNewElement(d, zvCtlRadioButton, 0, -1, GetSystemMessage("dlg.selecttarget1.4"), s);
  ZvCtlRadioButtonSetGroup2(ASAtomFromString(ManualKey::kNewTarget), d, fresh);
  ZvCtlSetExportKeyBoolean(ManualKey::kNewTarget, true, fresh);
  SZvCtlElem* sheetsRow = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", s);
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage("dlg.selecttarget1.5"), sheetsRow);
  // Kept in the table because ManualImpositionMirrorChanged adjusts the number when the target
  // changes between single- and double-sided.
  t->sheetsEdit = ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_SameRow, -1, "999999", sheetsRow);
  ZvCtlSetExportKeyEditInt(ManualKey::kSheets, 1, 999999, t->sheetsEdit);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.selecttarget1.6"), sheetsRow);
  SZvCtlElem* picker = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", s);
  // The chosen size is stored under the key from which SelectTargetOkClickV4 later fills in the
  // template for the new document.
  ZvCtlForceElementSize(220, 0,
                        ZvCtlElemFromPageSizeCollection(d, 0, picker, kPickerBlankWithOrientation, kSizePickerId,
                                                        ManualKey::kSize, nullptr, nullptr));
  SZvCtlElem* buttons = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", s);
  PaletteButton(d, buttons, "common.button.ok", zvCtlFlag_SameRow | kChooserDefault, SelectTargetOkClickV4);
  PaletteButton(d, buttons, "dlg.picksource1.4", zvCtlFlag_SameRow, NextDocument);
  PaletteButton(d, buttons, "common.button.cancel", 0, ToMainScreen);
}

// Declared ahead because the fields built next attach it, while its body uses
// ManualImpositionControlChanged, defined outside this namespace further down.
int FromPageChanged(SMacDialogInfo* window, int controlId, int trigger, void* table);

// Builds a page field with an optional label and hands back its row, which is what gets shown or
// enabled as a whole; the field itself is returned through edit.
SZvCtlElem* FromPageEdit(SZvCtlDialog* d, SZvCtlElem* parent, const char* label, std::uint32_t flags, SZvCtlElem** edit,
                         SManualElemInfoV4* t) {
  SZvCtlElem* row = ZvCtlAddNewElement(d, zvCtlLayoutGroup, flags, -1, "", parent);
  if (label != nullptr) ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_SameRow, -1, GetSystemMessage(label), row);
  *edit = ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "999999", row);
  // Called for two fields with the same key. Both therefore load the same page and both store to
  // it, so they must hold the same text whenever the elements are stored; FromPageChanged sees to
  // that. The lower limit is 0, not 1.
  ZvCtlSetExportKeyEditInt(ManualKey::kFromPage, 0, 999999, *edit);
  ZvCtlSetActionCallback(*edit, zvCtlTrigTextChanged, FromPageChanged, t);
  return row;
}

void SourceGroup(SZvCtlDialog* d, SManualElemInfoV4* t) {
  SZvCtlElem* feedback = nullptr;
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, nullptr, 0, GetSystemMessage("dlg.addpage1.11"), "E5", &t->sourceToggle, &feedback);
  BesideHeading(feedback);
  ZvCtlSetActionCallback(t->sourceToggle, zvCtlTrigUnchecked, GroupClosed, nullptr);
  // The page field beside the closed heading keeps its label: alone it
  // would be a bare number with nothing to say whose page it is.
  t->compactFromPagePrompt = FromPageEdit(d, nullptr, "dlg.addpage1.15", zvCtlFlag_Hidden, &t->compactFromPageEdit, t);
  // The compact page field stands in for the full one and is visible only while the source group
  // is closed.
  ZvCtlSetActionInvisibleIfCheckedElem(t->sourceToggle, t->compactFromPagePrompt);
  t->sourceLayout = ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", group), zvCtlFlag2_Dynamic);
  SZvCtlElem* top = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", t->sourceLayout);
  SZvCtlElem* column = ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_SameRow, -1, "", top);
  t->sourceTitleText = ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "?\n?", column));
  t->fromPagePrompt = FromPageEdit(d, column, "dlg.addpage1.15", 0, &t->fromPageEdit, t);
  t->ofText =
      ShownOnly(ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "of ??????\n?", column)));
  SZvCtlElem* icons = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", top);
  t->sourceIcon = ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, zvCtlFlag_SameRow, -1, 10006, icons);
  ZvCtlForceElementSize(32, 32, t->sourceIcon);
  PaletteButton(d, icons, "dlg.addpage1.13", zvCtlFlag_LoneButton, PickSourceButton, "uiimp.6.tip.source");
  t->sourceSizeText =
      ShownOnly(ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "?\n?", t->sourceLayout)));

  // Hidden at first; SetScreen shows it in place of the source layout beside it.
  t->pickSourceScreen =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlLayoutGroup, zvCtlFlag_Hidden, -1, "", group), zvCtlFlag2_Dynamic);
  SZvCtlElem* s = t->pickSourceScreen;
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("dlg.picksource1.1"), s);
  t->pickSourceText = ZvCtlForceElementSize(250, 0, ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "?\n?\n?", s));
  SZvCtlElem* buttons = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", s);
  // Kept in the table so that UpdatePickText can disable it while no document is open.
  t->pickButton = PaletteButton(d, buttons, "dlg.picksource1.3", zvCtlFlag_SameRow | kChooserDefault, Pick);
  PaletteButton(d, buttons, "dlg.picksource1.4", zvCtlFlag_SameRow, NextDocument);
  PaletteButton(d, buttons, "common.button.cancel", 0, ToMainScreen);
}

void RepeatGroup(SZvCtlDialog* d, SManualElemInfoV4* t) {
  SZvCtlElem* group =
      ZvCtlStockTriangleGroup(d, nullptr, 0, GetSystemMessage("dlg.addpage1.44"), "E7", nullptr, nullptr);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("uiimp.6.repeat.30"), group);
  // Starts disabled and is switched on by UpdateRepeatText once a calculation has found pages to
  // place.
  t->repeatButton = PaletteButton(d, group, "common.button.repeat", zvCtlFlag_SameRow | zvCtlFlag_Disabled,
                                  ManualImpositionUIRepeatClickV4);
  t->repeatText = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, GetSystemMessage("common.blanklines.2"), group);
  ZvCtlForceElementSize(250, 0, t->repeatText);
}

// The add, undo and show buttons stay in sight below the groups when the open groups make the
// palette scroll.
void ButtonRow(SZvCtlDialog* d, SManualElemInfoV4* t) {
  SZvCtlElem* row =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr), zvCtlFlag2_BelowScroller);
  t->addButton = ShownOnly(PaletteButton(d, row, "dlg.addpage1.33", zvCtlFlag_SameRow, AddSingle));
  // Starts hidden like the two after it, which matches a single-sided target. Initialise then
  // shows the set that fits the stored mirror mode.
  t->frontButton =
      ShownOnly(PaletteButton(d, row, "uiimp.6.add.front", zvCtlFlag_SameRow | zvCtlFlag_Hidden, AddFront));
  t->backButton = ShownOnly(PaletteButton(d, row, "uiimp.6.add.back", zvCtlFlag_SameRow | zvCtlFlag_Hidden, AddBack));
  t->bothButton = ShownOnly(PaletteButton(d, row, "uiimp.6.add.both", zvCtlFlag_SameRow | zvCtlFlag_Hidden, AddBoth));
  t->undoButton = PaletteButton(d, row, "common.button.undo", zvCtlFlag_SameRow, UndoClick);
  t->showTargetButton =
      PaletteButton(d, row, "dlg.addpage1.34", zvCtlFlag_SameRow, ShowTarget, "uiimp.6.tip.show.target");
  t->showSourceButton = PaletteButton(d, row, "dlg.addpage1.35", 0, ShowSource, "uiimp.6.tip.show.source");
}

// The functions are matched to the hook record by position, so their order must follow its
// members. Those that refresh return at once when the palette is closed, as the hooks stay
// installed after that.
const SManualImpositionPaletteHooks kPaletteHooks = {
    [] {
      if (Palette().window == nullptr) return;
      // Writes the stored page number back so that both page fields show it, without moving the
      // source view.
      SetSourcePageNumberV4(Placement(State()).fromPage, false);
      ManualImpositionUpdateScreenV4(nullptr);
    },
    [] {
      if (Palette().window == nullptr) return;
      if (Data() != nullptr) {
        // Loads the target page alone, through a small cabinet made for it. A full Reload would
        // also replace entries in other fields that have not been stored yet.
        ZvCabPtr page(ZvCabNewInner());
        ManualSetToPage(page.get(), Placement(State()).toPage);
        Palette().lock = true;
        ZvCtlLoadElementsFromSpecificCab(Palette().window, page.get());
        Palette().lock = false;
      }
      ManualImpositionUpdateScreenV4(nullptr);
    },
    [] {
      if (Palette().window != nullptr) VerifyAndStore();
    },
    [] { ManualImposionPerhapsForceSourceOrTargetOpenV4(); },
};

ASBool StartPalette(ASInt16) { return CreateModelessManualImpositionDialogV4(); }

// Follows the member order of SManualPaletteLink. It is a constant of the whole program, so the
// overlay may keep the pointer after the palette has closed; isOpen tells it whether there is
// anything to refresh.
const SManualPaletteLink kPaletteLink = {
    [] { return Palette().window != nullptr; },
    [](AVDoc window) { ManualImpositionUpdateScreenV4(window); },
    [] { UpdateModelessManualImpositionDialogFromParamsV4(); },
    [](ASInt32 page, bool followView) { SetSourcePageNumberV4(page, followView); },
    [] { ManualImpositionV4EnableOrDisableUndo(); },
};

}  // namespace

// ---- Callbacks the settings groups attach

int ManualImpositionControlChanged(SMacDialogInfo* window, int, int, void*) {
  // Ignores changes that the palette makes itself and those that arrive before the window is
  // known.
  if (window != Palette().window || Palette().lock) return zvCtlCbGoOn;
  // While the data is not ready the elements do not yet hold the state's values, and storing them
  // would overwrite the state with initial texts.
  if (SZvCtlData* data = Data(); data == nullptr || !data->ready) return zvCtlCbGoOn;
  // Values that do not verify, such as a half-typed number, change neither the state nor the
  // outline.
  if (VerifyAndStore()) ManualImpositionUpdateScreenV4(nullptr);
  return zvCtlCbGoOn;
}

int ManualImpositionEditChanged(SMacDialogInfo* window, int controlId, int trigger, void* table) {
  // Works on the text as typed, since the change is reported at every keystroke and the field may
  // for a moment hold no number at all.
  char text[64] = "";
  MacCocoaDialogGetItemText(window, controlId, text, sizeof text);
  // An empty text or a lone minus is not a number yet: it is stored with the
  // next action that stores the elements.
  if (text[0] == '\0' || text[0] == '-') return zvCtlCbGoOn;
  return ManualImpositionControlChanged(window, controlId, trigger, table);
}

namespace {

// Keeps the two source page fields equal, then treats the edit like a change to an ordinary
// element. The copy comes before the store because both fields write the same key: with 12 typed
// in one and 11 still in the other, the result would depend on which is stored last.
int FromPageChanged(SMacDialogInfo* window, int controlId, int trigger, void* table) {
  SPalette& p = Palette();
  if (window != p.window || p.lock || p.copyingFromPage || p.table == nullptr) return zvCtlCbGoOn;
  char text[64] = "";
  MacCocoaDialogGetItemText(window, controlId, text, sizeof text);
  if (text[0] == '\0' || text[0] == '-') return zvCtlCbGoOn;
  SZvCtlData* data = Data();
  if (data == nullptr || !data->ready) return zvCtlCbGoOn;
  // The field that reported the change is found by its control number; the other of the pair gets
  // the text.
  SZvCtlElem* other =
      ZvCtlElemFromId(data, controlId) == p.table->fromPageEdit ? p.table->compactFromPageEdit : p.table->fromPageEdit;
  p.copyingFromPage = true;
  SetText(other, text);
  p.copyingFromPage = false;
  return ManualImpositionControlChanged(window, controlId, trigger, table);
}

}  // namespace

// Handles the mirror radio buttons, each of which passes its mode as a number in the user data. It
// writes the mode to the state itself, after preparing the target, because the general change
// callback would store the new mode first and the old one would be lost.
int ManualImpositionMirrorChanged(SMacDialogInfo* window, int, int, void* modeData) {
  SPalette& p = Palette();
  if (window != p.window || p.lock || p.table == nullptr) return zvCtlCbGoOn;
  if (SZvCtlData* data = Data(); data == nullptr || !data->ready) return zvCtlCbGoOn;
  const auto mode = static_cast<EManualMirrorMode>(reinterpret_cast<std::intptr_t>(modeData));
  SZvCab* state = State();
  // The state still holds the former mode here, as nothing has been stored since the click. A
  // click on the mode already in force ends without touching the target.
  const EManualMirrorMode old = Placement(state).mirror;
  if (mode == old) return zvCtlCbGoOn;
  // A double-sided target needs two sheets to start with, and one page each
  // when it goes back to single-sided.
  const ASInt32 sheets = SManualStartParams::FromCab(DialogCurrentValues(window).get()).sheets;
  if (old == kMirrorNone && sheets == 1) SetText(p.table->sheetsEdit, "2");
  if (mode == kMirrorNone && sheets == 2) SetText(p.table->sheetsEdit, "1");
  ShowAddButtons(mode != kMirrorNone);
  AVDoc target = ManualImpositionGetTargetAVDoc();
  if (target != nullptr) {
    // Going double-sided: the current page becomes the front of its sheet; a
    // front that is the last page gets its back, one single-sided next
    // sheet, before the new mode is stored.
    const SManualModeChange change =
        ManualModeChangeSheet(Placement(state).toPage, PDDocGetNumPages(AVDocGetPDDoc(target)), old, mode);
    if (change.appendBack) {
      // The appended sheet must be made as a single-sided one, so the mode is cleared in a copy
      // and the state keeps the old mode until the append is done.
      ZvCabPtr single(ZvCabDup(state));
      SManualAddParams singleSided = Placement(single.get());
      singleSided.mirror = kMirrorNone;
      singleSided.ToCab(single.get());
      try {
        ManualNextOrNewSheetActionV4(target, nullptr, single.get(), nullptr, false);
      } catch (const HostException& e) {
        AutoExceptionMessageUTF8(GetSystemMessage("uiimp.6.task.nextornewsheet"), e.code());
      }
    }
    // Set before ShowTarget runs below, which moves the target's view to this page.
    ManualSetToPage(state, change.toPage);
  }
  // Read again after the page change, so that writing the record back keeps the new target page.
  SManualAddParams mirrored = Placement(state);
  mirrored.mirror = mode;
  mirrored.ToCab(state);
  // The outline of the old mode may cover other pages than the new one. The idle procedure serves
  // a removal first and returns, and the redraw asked for below follows at a later call, so the
  // new outline is not the one removed.
  RequestPreviewRemoval();
  if (target != nullptr) ShowTarget();
  ManualImpositionUpdateScreenV4(nullptr);
  return zvCtlCbGoOn;
}

bool CreateModelessManualImpositionDialogV4() {
  // A second call leaves the open palette as it is and reports success.
  if (ModelessManualImpositionDialogExistsV4()) return true;
  SZvCab* state = State();
  // The hooks and the link are in place before the host callbacks are registered, so a
  // notification that arrives while the palette is being built finds a link that answers "not
  // open".
  SetManualImpositionPaletteHooks(&kPaletteHooks);
  ManualImpositionSetPaletteLink(&kPaletteLink);
  ManualImpositionOverlayRegisterOnce();
  // Brings the remembered open or closed flags of the groups into the state before the elements
  // are created and loaded from it. Closing writes them out again.
  VFUIParamsMergeIn(state, "ManualImpositionStart", TopLevelTriangleKeysV4);
  ManualMirrorSetIfAbsent(state);
  CloseAllTabbedVFDialogs();
  SZvCtlDialog* d = ZvCtlNewDialog(GetSystemMessage("dlg.addpage1.title"),
                                   zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
  d->modelessClassName = kManualImpositionPaletteClass;
  // Handed over to the description's private cabinet, whose delete function frees it when the
  // description is destroyed on closing. Palette and the callbacks merely borrow the pointer.
  auto* table = new SManualElemInfoV4();
  table->modeless = true;
  ZvCabPutPointerNamedType(d->privateCab, "PManualElemInfoV4", "PManualElemInfoV4", table,
                           [](void* p) { delete static_cast<SManualElemInfoV4*>(p); });
  SZvCtlElem* tabs = TabbedVFDialogControl(d, nullptr, kImpManual);
  TargetGroup(d, table);
  SourceGroup(d, table);
  ManualDialogV4Core1(d, nullptr, table);
  RepeatGroup(d, table);
  ButtonRow(d, table);
  // The opening and closing notifications belong to the palette as a whole but need an element to
  // hang on: the tabs if there are any, otherwise the last button, which is present in either
  // case.
  SZvCtlElem* notified = tabs != nullptr ? tabs : table->showSourceButton;
  ZvCtlSetActionCallback(notified, zvCtlTrigAfterLoad, Initialise, nullptr);
  ZvCtlSetActionCallback(notified, zvCtlTrigClosing, Closing, nullptr);
  ZvCtlDialogSuggestSize(d, 350, 0);
  // Its Add verifies the placement with the command's check, beside the fields.
  CmdDialogCheckParams(d, ASAtomFromString("ManualImpositionAdd"), false);
  // The new-target screen's size list shows a size from the start.
  if (!ExportedPageSizeExists(state, ManualKey::kSize)) OfferFirstSheetSize(state);
  SZvCtlData* data = ZvCtlCreateData(d);
  // The state becomes the export cabinet, from which the elements are loaded and into which they
  // are stored; this has to be settled before the window opens.
  ZvCtlDataSetExportCab(data, state, ImposingTabbedVFDialogPosCabinet());
  // Set before the window opens because Initialise, called once the elements are loaded, already
  // uses the table to show and hide elements.
  Palette().table = table;
  ZvCtlPlatformTestModeless(data, nullptr);
  return true;
}

void CloseModelessManualImpositionDialogV4() {
  // The closing notification does the rest: Closing stores the settings and resets Palette. With
  // no palette open nothing happens.
  if (SZvCtlData* data = Data()) ZvCtlTerminateDialog(Palette().window, data, 2);
}

bool ModelessManualImpositionDialogExistsV4() { return Palette().window != nullptr; }

SMacDialogInfo* ModelessManualImpositionDialogHandleV4() { return Palette().window; }

// For changes made to the state from outside, such as an undo through kPaletteLink. Entries not
// stored yet are replaced by the state's values.
void UpdateModelessManualImpositionDialogFromParamsV4() {
  if (Palette().window == nullptr) return;
  Reload();
  ManualImpositionUpdateScreenV4(nullptr);
}

void ManualImpositionUIUpdateScreenIfAnyV4() { ManualImpositionUpdateScreenV4(nullptr); }

// Can be called without an open palette: the state takes the page number, and the source view
// follows if asked.
void ManualImpositionUISetSourcePageNumber(ASInt32 page, bool followView) { SetSourcePageNumberV4(page, followView); }

void InstallManualImpositionPalette() {
  // The existing procedures are fetched, one is replaced and all are set again, so that the other
  // commands keep theirs.
  SImpCommandProcs procs = GetImpCommandProcs();
  procs.manualImposition = StartPalette;
  SetImpCommandProcs(procs);
  // Lets the code that switches between the tabbed dialogs close this palette without knowing
  // about its window.
  SetTabbedVFDialogCloser(kSwitchedManualImposition, &CloseModelessManualImpositionDialogV4);
}
