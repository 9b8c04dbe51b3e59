// The n-up and step-and-repeat commands: see NupCommand.h.
#include "imposition/NupCommand.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "commands/CmdTypes.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "engine/ImposeParamRanges.h"
#include "engine/ImposeSettings.h"
#include "engine/NupSheets.h"
#include "imposition/CropMarkSetup.h"
#include "imposition/ImpositionServices.h"
#include "imposition/NupLayout.h"
#include "imposition/NupParams.h"
#include "imposition/NupWizard.h"
#include "shell/DescriberPhrases.h"
#include "shell/GeneralPrefs.h"

namespace {

// Copies text into the buffer: at most size - 1 bytes, whole characters.
void CopyOut(const std::string& text, char* buffer, std::size_t size) {
  // The zero size has to be caught here: size - 1 below would wrap round to a huge limit.
  if (buffer == nullptr || size == 0) return;
  // The limit of size - 1 keeps one byte for the terminator, so a buffer of 1000 takes at most 999
  // bytes of text. A longer text is cut silently.
  const std::size_t n = UTF8CutLength(text.c_str(), text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

// Goes through FormatNupFlowFeedback, so the describer shows the same words as any other caller of
// that function.
std::string FlowPhrase(SZvCab* params) {
  char text[1000];
  FormatNupFlowFeedback(params, text, sizeof text);
  return text;
}

// Both commands are built here and differ in their names, start procedure, wizard entry and
// describer entry. They share the default parameters and the check, so a change to
// NupDefaultParams or NupCheckParams reaches both.
SZvCab* NewNupManager(const char* nameKey, const char* key, ProcManCallback start, CmdMgrUIProc ui,
                      CmdMgrDescriberProc describer) {
  SZvCab* manager = NewCmdMgr(nameKey, key);
  SZvCab* defaults = NupDefaultParams();
  // The source belongs to the command and not to the n-up record, so it is added on top of what
  // NupDefaultParams writes.
  ZvCabPutAtom(defaults, "Source:SourceType", ASAtomFromString("CurrentAVDoc"));
  ZvCabPutCab(manager, "DefaultParams", defaults);
  CmdPutCallback(manager, "Control:Start", start);
  CmdMgrSetUI(manager, ui);
  CmdMgrSetDescriber(manager, describer);
  CmdMgrSetParamsCheck(manager, NupCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  return manager;
}

// A gutter list's numbers, each a length of 0 or more.
void CheckGutters(SZvCab* params, const char* key, const std::vector<double>& gaps, CmdParamRefusals* refusals) {
  // The first gap out of range refuses the whole key and ends the check, so a list of 0, -3, -5
  // gives one refusal and not two. Written as a test for good values, the condition also refuses a
  // NaN.
  for (const double gap : gaps) {
    if (gap >= 0 && gap <= kCmdMaxLength) continue;
    CmdRefuseParam(params, key, CmdParamRangeText(ECmdParamKind::kLength, 0, kCmdMaxLength), refusals);
    return;
  }
}

// Returns kProcManStopped whenever DoNupFromCab returns false, whether the layout failed or the
// user stopped the run. The process gets a "Result" cabinet only after a successful run.
EProcManOutcome StartCommon(SZvCab* process, bool stepAndRepeat) {
  SZvCab* params = ZvCabGetCab(process, "Params");
  // The holder keeps the result cabinet until the run has succeeded. On the early return it is
  // still the owner; release() below gives it up to the process.
  ZvCabPtr result(ZvCabNewInner());
  if (!DoNupFromCab(ProcManGetSourceAVDoc(process), ProcManGetSourcePDDoc(process), params, result.get(),
                    stepAndRepeat))
    return kProcManStopped;
  ZvCabPutCab(process, "Result", result.release());
  return kProcManDone;
}

// Decides the layout again with the run's preferences and imposes. False
// when no layout was found or the run stopped before its sheets were made
// (Escape, a refused background): the command then ends as cancelled, so no
// history record or "Last" parameters are kept for sheets never made.
bool ImposeWithPrefs(const SNupRun& run, PDDoc document, SZvCab* params, SZvCab* result, bool newDoc,
                     bool stepAndRepeat) {
  SNupInfo* active = NupActiveInfo();
  // The sizes go on the record again because DoNupFromCab may have read them afresh from another
  // page box since its own first decision.
  NupInfoSetPageSizes(active, run);
  // The sizes are needed for this decision and the imposition only. The guard drops them from the
  // process-wide record at the end, whether or not sheets were made.
  const ScopeGuard freeSizes([active] { NupInfoFreePageSizes(active); });
  // The first decision in DoNupFromCab used the preferences of the first reading. The run's
  // preferences can differ by now, and with them the layout, so it is decided again before
  // anything is made.
  const bool found = DoPageCountSideEffects(params, run.prefs);
  // The decision just above has already read this flag, as DoNupFromCab left it on the record. It
  // must therefore be right before this function is called, and not only from here on.
  active->spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
  // NupDoLayout is not called when the decision failed, as the record would then hold no complete
  // layout.
  const bool made = found && NupDoLayout(run, document, newDoc, &active->spacing, params, stepAndRepeat);
  // The figures are read from the record after NupDoLayout has had it. NupDecideLayout copies back
  // the row and column counts but neither sheetCount nor the largest and smallest sheet sizes, so
  // reading them earlier would give stale values.
  if (result != nullptr && made) {
    const SNupSpacing& s = active->spacing;
    ZvCabPutInt(result, "NupNumInputPages", s.pageCount);
    ZvCabPutInt(result, "NupNumSheets", s.sheetCount);
    ZvCabPutInt(result, "NupMaxRows", s.maxRows);
    ZvCabPutInt(result, "NupMaxColumns", s.maxColumns);
    ZvCabPutDouble(result, "NupMaxSheetWidth", NupPointsFromFixed(s.maxSheetWidth));
    ZvCabPutDouble(result, "NupMaxSheetHeight", NupPointsFromFixed(s.maxSheetHeight));
    ZvCabPutDouble(result, "NupMinSheetWidth", NupPointsFromFixed(s.minSheetWidth));
    ZvCabPutDouble(result, "NupMinSheetHeight", NupPointsFromFixed(s.minSheetHeight));
  }
  return made;
}

}  // namespace

SZvCab* NewCmdMgrForNup() {
  SZvCab* manager = NewNupManager("impmenu1.cmd.nup", "Nup", NupCallBackStart, CmdMgrNupUI, CmdMgrNupDescriber);
  // This property is set for n-up alone; step-and-repeat goes without it.
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  return manager;
}

SZvCab* NewCmdMgrForStepAndRepeat() {
  return NewNupManager("impmenu1.cmd.stepandrepeat", "StepAndRepeat", StepAndRepeatCallBackStart, CmdMgrStepAndRepeatUI,
                       CmdMgrStepAndRepeatDescriber);
}

void NupCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  // The general ranges are checked even when margins are off. This check only collects refusals;
  // the run itself calls ZvCabToNupSpacing, which brings stored values into range instead.
  ImposeParamsCheckRanges(params, refusals);
  const SNupParams p = SNupParams::FromCab(params);
  // Margins, gutters and marks count only when the layout uses them.
  if (!p.UseMargins()) return;
  static constexpr SCmdParamRange kMargins[] = {{NupKey::kLMgn, ECmdParamKind::kLength, 0, kCmdMaxLength},
                                                {NupKey::kRMgn, ECmdParamKind::kLength, 0, kCmdMaxLength},
                                                {NupKey::kTMgn, ECmdParamKind::kLength, 0, kCmdMaxLength},
                                                {NupKey::kBMgn, ECmdParamKind::kLength, 0, kCmdMaxLength}};
  CmdCheckParamRanges(params, kMargins, refusals);
  // A gutter key holds a list in one string, so it cannot go into the range table above and each
  // of its numbers is tested separately.
  CheckGutters(params, NupKey::kHSpace, p.HGaps(), refusals);
  CheckGutters(params, NupKey::kVSpace, p.VGaps(), refusals);
  CropMarkCheckParams(params, refusals);
}

// The two start procedures differ only in the flag, which decides whether the layout counts sheets
// or cells when it compares a tall sheet with a wide one.
EProcManOutcome NupCallBackStart(SZvCab* process, SZvCab*) { return StartCommon(process, false); }
EProcManOutcome StepAndRepeatCallBackStart(SZvCab* process, SZvCab*) { return StartCommon(process, true); }

ASBool CmdMgrNupUI(SZvCab*, SZvCab* params) { return NupOrStepAndRepeatUI(params, false); }
ASBool CmdMgrStepAndRepeatUI(SZvCab*, SZvCab* params) { return NupOrStepAndRepeatUI(params, true); }

SZvCab* CmdMgrNupDescriber(SZvCab*, SZvCab* params) { return NupOrStepDescriber(params); }
SZvCab* CmdMgrStepAndRepeatDescriber(SZvCab*, SZvCab* params) { return NupOrStepDescriber(params); }

bool DoNupFromCab(AVDoc view, PDDoc document, SZvCab* params, SZvCab* result, bool stepAndRepeat) {
  // Read before ZvCabToNupSpacing brings the stored values into range. Only the yes/no settings
  // are taken from this copy; the counts are read again further down.
  const SNupParams before = SNupParams::FromCab(params);
  const bool newDoc = before.NewDoc();
  SNupInfo* active = NupActiveInfo();
  // The run reads the page sizes once; only a bleed-mode override that
  // changes the box they come from has them read again below.
  SNupRun run = NupRunRead(document);
  // Escape while the sizes were read stops the run before any question.
  if (!run.complete) return false;
  // The sizes must be on the record before the first decision, which passes them to the spacing
  // calculation and takes the first page's size for scale to fit.
  NupInfoSetPageSizes(active, run);
  // Reports problems, insists on a sheet size and clears margins that are switched off, so that
  // the layout sees zeros and not leftover numbers.
  if (!ZvCabToNupSpacing(params, active, true, true, false)) return false;
  // ZvCabToNupSpacing sets neither this flag nor the page count, and the record is shared between
  // runs. Without these two lines the decision would work with the values of the run before.
  active->spacing.stepAndRepeat = stepAndRepeat ? 1 : 0;
  active->spacing.pageCount = PDDocGetNumPages(document);

  // A first decision, made before the view is touched or the bleed mode is checked, so that a
  // hopeless layout ends early. It also supplies the row and column counts for the exact-fit test.
  if (!DoPageCountSideEffects(params, run.prefs)) return false;
  // An exact fit is a demand on the grid only when pages are not scaled; with scaling on the test
  // is skipped.
  if (before.ExactFit() && !before.UseScale()) {
    // Read again: the counts may have been brought into range.
    const SNupParams p = SNupParams::FromCab(params);
    const ASInt32 across = p.FitAcross();
    const ASInt32 down = p.FitDown();
    // A count of 0 makes no demand in its direction. With 3 across and 0 down, a layout whose
    // minColumns is 2 is refused, while any number of rows passes.
    if ((across != 0 && across != active->spacing.minColumns) || (down != 0 && down != active->spacing.minRows)) {
      ErrMessageUTF8(FormatSystemMessage("uiimp.3.nofit", {static_cast<int>(across), static_cast<int>(down)}).c_str());
      return false;
    }
  }
  // Only a run that changes the open document prepares its view. A new document, or a run without
  // a view, leaves it alone.
  if (view != nullptr && !newDoc) NupPrepareInPlaceView(view);
  if (!ImpositionBleedModeCheck(document, nullptr, params)) return false;

  // Declared at function level so that it lasts until ImposeWithPrefs has returned; in a narrower
  // block it would end before the imposition.
  const ImpositionPrefsScope prefs(params);
  const ASInt32 box = ImpositionSizeBox(kNupPageSizeBox, prefs.prefs());
  // Reading the sizes is repeated only when the preferences now in force name a different page
  // box. Otherwise the first reading still holds.
  if (box != ImpositionSizeBox(kNupPageSizeBox, run.prefs)) {
    run = NupRunRead(document);
    if (!run.complete) return false;
  }
  // Must follow the second reading, which replaces the whole run, its preferences included.
  run.prefs = prefs.prefs();
  return ImposeWithPrefs(run, document, params, result, newDoc, stepAndRepeat);
}

void FormatNupAlignFeedback(SZvCab* params, char* buffer, std::size_t size) {
  const ASInt32 front = NupGetFrontAlignment(params);
  const ASInt32 back = NupGetVisualBackAlignment(params);
  std::string text = PageAlignDescription(front);
  // The back is mentioned only when it differs from the front, so a layout aligned alike on both
  // sides gets a single phrase.
  if (back != front) text += FormatSystemMessage("dlg.nup3fixed.40", {PageAlignDescription(back)});
  if (SNupParams::FromCab(params).SheetAlignIndependent()) text += GetSystemMessage("dlg.nup3fixed.41");
  CopyOut(text, buffer, size);
}

void FormatNupFlowFeedback(SZvCab* params, char* buffer, std::size_t size) {
  // Works on the stored name and not on DoubleSide(), which turns an unknown name into "no double
  // sides". Here an unknown name gets a phrase of its own, and only an absent name or "None"
  // counts as single-sided.
  const std::optional<std::string> mode = SNupParams::FromCab(params).doubleSideMode;
  const char* key = !mode || *mode == "None" ? "dlg.nup3flow.feedback.1"
                    : *mode == "Horizontal"  ? "dlg.nup3flow.feedback.3"
                    : *mode == "Vertical"    ? "dlg.nup3flow.feedback.4"
                                             : "common.unknownorbad";
  CopyOut(GetSystemMessage(key), buffer, size);
}

// Adds the lines in a fixed order. Moving, merging or dropping one changes the result for every
// comparison with a stored description.
SZvCab* NupOrStepDescriber(SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const SNupParams p = SNupParams::FromCab(params);
  const bool useMargins = p.UseMargins();
  const bool useScale = p.UseScale();
  const bool doubleSided = p.DoubleSide() != kNupSidesNone;
  const int across = p.FitAcross();
  const int down = p.FitDown();

  if (p.NewDoc()) Line(lines, GetSystemMessage("common.desc.newdoc"));
  Line(lines, FormatSystemMessage("uiimp.3.1", {YesNoDescription(p.Trim())}));
  Line(lines, FormatSystemMessage("uiimp.3.2", {YesNoDescription(useScale)}));
  if (useMargins) {
    Line(lines, FormatSystemMessage("uiimp.3.4", {p.LeftMargin(), p.TopMargin(), p.RightMargin(), p.BottomMargin()}));
    // The gutters are shown as the text that is stored, list and all, and not as parsed numbers.
    Line(lines, FormatSystemMessage("uiimp.3.5", {p.hSpace.value_or("0 ")}));
    Line(lines, FormatSystemMessage("uiimp.3.6", {p.vSpace.value_or("0 ")}));
  } else {
    Line(lines, GetSystemMessage("uiimp.3.3"));
  }
  // Double-sided flow takes precedence: the mirror settings are described only without it.
  // NupSetRequires uses the same precedence.
  if (doubleSided) {
    Line(lines, std::string(GetSystemMessage("uiimp.3.13")) + FlowPhrase(params));
  } else {
    if (p.EvenMirrorHorizontal()) Line(lines, GetSystemMessage("dlg.nupalign.73"));
    if (p.EvenMirrorVertical()) Line(lines, GetSystemMessage("dlg.nupalign.74"));
  }
  // Crop marks and frames depend on the margin switch, since ZvCabToNupSpacing clears both when
  // margins are not used. Describing them without it would promise marks the run does not draw.
  if (useMargins) {
    if (p.CropMarks()) CropMarkDescriber(lines, params);
    Line(lines, FormatSystemMessage("uiimp.3.7", {YesNoDescription(p.Frames())}));
  }
  char size[1000];
  // Orientation is named only for a blank sheet, because the layout ignores the setting for a
  // background, whose own shape decides. With no sheet size stored, neither line is added.
  if (ExportedPageSizeIsBlankPage(params, NupKey::kPage)) {
    ExportedPageSizeFormat(params, NupKey::kPage, 0, size, sizeof size);
    Line(lines, std::string(GetSystemMessage("common.desc.sheetsize")) + size);
    const ENupOrientation orientation = p.Orientation();
    const char* word = orientation == kNupTall   ? "common.orientword.tall"
                       : orientation == kNupWide ? "common.orientword.wide"
                                                 : "common.orientword.best";
    Line(lines, std::string(GetSystemMessage("uiimp.3.8")) + GetSystemMessage(word));
  } else if (ExportedPageSizeExists(params, NupKey::kPage)) {
    ExportedPageSizeFormat(params, NupKey::kPage, 0, size, sizeof size);
    Line(lines, std::string(GetSystemMessage("uiimp.3.9")) + size);
  }
  // One of three lines follows: a fixed scale as a percentage (0.7 shows as 70), the grid for
  // scale to fit, or the grid without scaling. The grid phrases take down before across, the
  // reverse of the "nofit" message in DoNupFromCab.
  const bool fixed = p.Scaling() == kNupFixed;
  if (useScale && fixed) Line(lines, FormatSystemMessage("uiimp.3.12", {p.FixedScale() * 100.0}));
  else if (useScale) Line(lines, FormatSystemMessage("uiimp.3.11", {down, across}));
  else Line(lines, FormatSystemMessage("uiimp.3.10", {down, across}));
  char align[1000];
  FormatNupAlignFeedback(params, align, sizeof align);
  Line(lines, std::string(GetSystemMessage("common.desc.align")) + align);
  // The flow line comes again after the alignment on purpose: the description of a double-sided run names its
  // flow both with the margins and with the placement, and stored descriptions are compared line by line.
  if (doubleSided) Line(lines, std::string(GetSystemMessage("uiimp.3.13")) + FlowPhrase(params));
  PerImpositionOverridesDescriber(lines, params);
  return lines;
}
