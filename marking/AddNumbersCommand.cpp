// The add page numbers and text command (see AddNumbersCommand.h).
#include "marking/AddNumbersCommand.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "marking/AddNumbersParams.h"
#include "commands/CmdTypes.h"
#include "commands/ExecuteCommand.h"
#include "commands/ProcMan.h"
#include "core/cabinet/ZvCab.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvUuid.h"
#include "engine/Alignment.h"
#include "engine/ImposeSettings.h"
#include "engine/PageMerge.h"
#include "marking/AddNumbersDialog.h"
#include "marking/AddNumbersParams.h"
#include "marking/FontSamples.h"
#include "marking/StickOnText.h"
#include "marking/StripOff.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/colour/ImpCol.h"
#include "pdf/fonts/FontEmbed.h"
#include "pdf/fonts/FontLists.h"
#include "pdf/textsub/TxtSub.h"
#include "shell/DescriberPhrases.h"

namespace {

// Sets page numbers and text on a range of pages as a command run by callbacks. Initialise makes
// the page merge record and a group id, Start prepares the text substitution and the font, PerPage
// sets the text on one page, and Terminate releases the records and reports the changed pages. The
// callbacks share state only through the process cabinet, under "Work:" and "Result:" keys, so
// Start must come before PerPage and Terminate after it. Two special "Before" texts turn the run
// into one that writes font samples. The describer and the transforms at the end work on a
// parameter cabinet alone, without a run.
constexpr char kTypeTxtSubInfo[] = "PTxtSubInfo";
constexpr char kTypeFontEmbedInfo[] = "PFontEmbedInfo";
constexpr char kFontSample[] = "[Special:FontSample]";
constexpr char kAllFontSamples[] = "[Special:AllFontSamples]";

// Reads the parameters afresh at each call, so a caller gets its own copy and changes to it do not
// reach the process.
SAddNumbersParams RunParams(SZvCab* process) { return SAddNumbersParams::FromCab(ZvCabGetCab(process, "Params")); }

// The whole text must match. A missing "Before" compares as empty and so matches neither special
// text.
bool BeforeIs(SZvCab* process, const char* special) { return RunParams(process).before.value_or("") == special; }

// The type name given here must be the one Start stores the record under. The record stays owned
// by the process cabinet, so callers must not destroy it.
STxtSubInfo* WorkSubstitution(SZvCab* process) {
  return static_cast<STxtSubInfo*>(ZvCabGetPointerNamedType(process, "Work:TxtSubInfo", kTypeTxtSubInfo));
}
SFontEmbedInfo* WorkFont(SZvCab* process) {
  return static_cast<SFontEmbedInfo*>(ZvCabGetPointerNamedType(process, "Work:FontEmbedInfo", kTypeFontEmbedInfo));
}

// Every character the run's texts can produce.
std::string RunCharacters(const SAddNumbersParams& params, STxtSubInfo* substitution) {
  // Joins both texts, then lets the substitution work out the characters they can turn into.
  // Without a substitution the digits are added unless numbering is off: "Page " gives "Page
  // 0123456789". Repeated characters are left in.
  std::string chars = params.before.value_or("") + params.after.value_or("");
  if (substitution != nullptr) {
    FontBusyCursor busy;
    chars = TxtSubAllStringChars(chars.c_str(), 0, -1, substitution);
  } else if (!params.noNum.value_or(false)) {
    chars += "0123456789";
  }
  return chars;
}

// False (said, before any page changes) when the standard font of the run
// cannot set a character of its texts.
bool BaseFontCanSetRun(SZvCab* process, STxtSubInfo* substitution) {
  const SAddNumbersParams params = RunParams(process);
  // An empty refusal means the font can set everything; any other text is the message for the
  // user.
  const std::string refusal =
      BaseFontRefusalMessage(AddNumbersFontCode(params.font), RunCharacters(params, substitution).c_str());
  if (refusal.empty()) return true;
  ErrMessageUTF8(refusal.c_str());
  return false;
}

// The system font of the run: embedded with every character the texts can
// produce. Null (said) when it cannot be prepared.
SFontEmbedInfo* PrepareRunFont(SZvCab* process, PDDoc doc, STxtSubInfo* substitution) {
  const SAddNumbersParams params = RunParams(process);
  const std::string chars = RunCharacters(params, substitution);
  char error[1000] = "";
  // The font is made for exactly these characters, so RunCharacters must cover whatever PerPage
  // will set. A change to how texts are expanded has to be matched there.
  SFontEmbedInfo* font =
      NewFontEmbedInfo(doc, AddNumbersFontName(params.font).c_str(), chars.c_str(), 0, false, error, sizeof error);
  if (font == nullptr) {
    ErrMessageUTF8(error);
    return nullptr;
  }
  // Finished here, before the measuring pass and the first page use it. The caller takes ownership
  // of the result.
  FontEmbedInfoFinaliseFont(font);
  return font;
}

// The number of the first page of the run whose text, measured as it will
// be set, runs past the page's edge along its line; 0 when every text fits.
ASInt32 FirstPageWithTextOffThePage(SZvCab* process, PDDoc doc, SFontEmbedInfo* font, STxtSubInfo* substitution) {
  SAddTextRect rect;
  // A measuring pass with the same parameters, font, substitution and page offset as PerPage, so
  // that the measured text is the text that will be set. The plan gets a rectangle to fill and no
  // merge record.
  SAddNumberPlan plan{RunParams(process)};
  plan.font = font;
  plan.substitution = substitution;
  plan.firstPageOffset = ProcManGetFirstPageToDoIgnoreEvenOdd(process);
  plan.rect = &rect;
  ASInt32 offThePage = 0;
  ProcManForEachPageToDo(process, [&](ASInt32 index) {
    PDPagePtr held(ZvPDDocAcquirePage(doc, index));
    // Page indexes start at 0, so index 4 is answered as page 5 and 0 stays free to mean that
    // every text fits. A page for which the processor answers false is passed over.
    if (AddNumberProcessor(held.get(), plan) && AddTextRunsOffThePage(plan.params, rect)) offThePage = index + 1;
    // Answering false ends the loop at the first page found.
    return offThePage == 0;
  });
  return offThePage;
}

// Asks before the run whether to go on when a text runs off its page; false
// for a "no", before any page changes.
bool AskTextOffThePage(SZvCab* process, PDDoc doc, SFontEmbedInfo* font, STxtSubInfo* substitution) {
  // Without a document there is nothing to measure, so the run is not held up.
  if (doc == nullptr) return true;
  const ASInt32 page = FirstPageWithTextOffThePage(process, doc, font, substitution);
  return page == 0 || ConfirmTextOffThePage(page);
}

void Line(SZvCab* description, const std::string& text) { ZvCabPutStringCopy(description, "", text.c_str()); }

}  // namespace

// ---- The command manager

void AddNumbersV4FillCoreDefaultParams(SZvCab* cab) {
  // Puts the six values over what the cabinet holds; its other keys stay.
  const SAddNumbersParams core = AddNumbersCoreDefaults();
  SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  params.align = core.align;
  params.font = core.font;
  params.size = core.size;
  params.regInk = core.regInk;
  params.xOff = core.xOff;
  params.yOff = core.yOff;
  // Writes back the whole set that was read, so the texts and the counts in the cabinet survive
  // the reset to core values.
  params.ToCab(cab);
}

// The undo test is not among these: NewCmdMgrForAddNumbers adds it separately, so a manager given
// only these callbacks has no "CanUndo" property from here.
void AddNumberProcessControlCab(SZvCab* manager) {
  CmdPutCallback(manager, "Control:PerPage", AddNumberCallbackPerPage);
  CmdPutCallback(manager, "Control:CheckSource", AddNumberCallbackCheckSource);
  CmdPutCallback(manager, "Control:Initialise", AddNumberCallbackInitialise);
  CmdPutCallback(manager, "Control:Start", AddNumberCallbackStart);
  CmdPutCallback(manager, "Control:Terminate", AddNumberCallbackTerminate);
  CmdPutCallback(manager, "Control:Undo", AddNumberCallbackUndo);
}

void AddNumbersCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  // The upper bound is the largest signed 32-bit number. The checks run one after another on the
  // same refusals, and none of them is skipped because an earlier one refused.
  CmdCheckParamRange(params, "Source:Range:For", ECmdParamKind::kWhole, 1, 2147483647, refusals);
  AddNumbersCheckTextParams(params, "", refusals);
}

SZvCab* NewCmdMgrForAddNumbers() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.stickontext", "AddNumbers");
  AddNumberProcessControlCab(manager);
  SAddNumbersParams defaults = AddNumbersCoreDefaults();
  defaults.before = defaults.after = "";
  // A value of 1 is neutral for all three: the describer leaves out their lines and
  // AddNumbersV4SetRequires asks for no newer version on their account.
  defaults.advanceNumber = defaults.repeatNumber = defaults.everyNPages = 1;
  SZvCab* cab = ZvCabNewInner();
  defaults.ToCab(cab);
  ZvCabPutCab(manager, "DefaultParams", cab);
  CmdMgrSetUI(manager, CmdMgrAddNumbersV4UI);
  CmdMgrSetDescriber(manager, CmdMgrAddNumbersV4Describer);
  CmdMgrSetParamsCheck(manager, AddNumbersCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutStringCopy(manager, "Control:Props:StatusTitle", "");
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", AddNumbersCanUndoCallback);
  return manager;
}

// ---- Process callbacks

EProcManOutcome AddNumberCallbackInitialise(SZvCab* process, SZvCab*) {
  SPageMergeInfo* merge = NewPageMergeInfo();
  // Handed to the process at once, so PerPage can fetch it and Terminate can let it go; the
  // settings below still reach it through the local pointer.
  ProcWorkSetPageMergeInfo(process, merge);
  PageMergeCompressExistingPages(merge);  // every page gets a small stream of its own
  char uuid[100] = "";
  PlatformMakeUUidString(uuid, sizeof uuid);
  ZvCabPutStringCopy(process, "Work:GroupID", uuid);
  // The id is kept twice: the "Result:" copy is the one that undo and the undo test read.
  ZvCabPutStringCopy(process, "Result:GroupID", uuid);
  // Written as a PDF name followed by a string in parentheses. A UUID holds only hexadecimal
  // digits and hyphens, so nothing in it needs escaping. The id ties the marked content to this
  // run, and undo passes the same id to find it.
  PageMergeSetBDCExtra(merge, ("/GroupID(" + std::string(uuid) + ")").c_str());
  return kProcManDone;
}

EProcManOutcome AddNumberCallbackCheckSource(SZvCab* process, SZvCab* argument) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  // Standard fonts are used without being embedded, which PDF/X does not allow, so the user is
  // asked first. The tests run in this order so that the question appears only for a document and
  // a standard font.
  if (doc != nullptr && AddNumbersFontIsBaseFont(RunParams(process).font) && !AllowPDFXBreakingOperation(doc)) {
    ProcManMarkCancelProcess(process, GetSystemMessage("pdfx.err.cancelled"));
    return kProcManStopped;
  }
  return VFCommandCheckSource(process, argument);
}

EProcManOutcome AddNumberCallbackStart(SZvCab* process, SZvCab*) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  // Sample pages of every font: done when at least one was written.
  if (BeforeIs(process, kAllFontSamples)) return ProcManOutcome(doc != nullptr && SamplePagesForAllFonts(doc) > 0);
  SZvCab* params = ZvCabGetCab(process, "Params");
  // The process cabinet owns the run's records from the moment they are made:
  // a run that an error ends (Terminate does not run then) frees them when
  // the cabinet goes, with a font that was not finished discarded.
  STxtSubInfo* substitution = doc != nullptr ? NewTxtSubInfoForAddNumberParams(doc, params) : nullptr;
  // The destroy function goes in with the pointer, so the early returns below need no clean-up of
  // their own.
  ZvCabPutPointerNamedType(process, "Work:TxtSubInfo", kTypeTxtSubInfo, substitution,
                           [](void* p) { DestroyTxtSubInfo(static_cast<STxtSubInfo*>(p)); });
  // Sample pages bring their own font, which PerPage passes on for each page, so no run font is
  // prepared and no text is measured.
  if (BeforeIs(process, kFontSample)) return kProcManDone;
  SFontEmbedInfo* font = nullptr;
  if (!AddNumbersFontIsBaseFont(RunParams(process).font)) {
    font = PrepareRunFont(process, doc, substitution);
    if (font == nullptr) return kProcManStopped;
    // The true here discards the font if the run breaks off. Terminate detaches the record first
    // and passes false, which writes the font into the document.
    ZvCabPutPointerNamedType(process, "Work:FontEmbedInfo", kTypeFontEmbedInfo, font,
                             [](void* p) { DestroyFontEmbedInfo(static_cast<SFontEmbedInfo*>(p), true); });
  } else if (!BaseFontCanSetRun(process, substitution)) {
    return kProcManStopped;
  }
  // Asked last because measuring needs the finished font and the substitution. No page has been
  // changed yet, so a no leaves the pages as they were.
  return ProcManOutcome(AskTextOffThePage(process, doc, font, substitution));
}

EProcManOutcome AddNumberCallbackPerPage(SZvCab* process, SZvCab* argument) {
  PDPage page = static_cast<PDPage>(ZvCabGetPointerNamedType(argument, "PDPage", kTypePDPage));
  if (BeforeIs(process, kFontSample)) {
    // The sample of the font on this page: a sample not written (its
    // failure was said) stops the run.
    const SAddNumbersParams run = RunParams(process);
    const char* font = ParamText(run.font);
    if (font == nullptr || page == nullptr) return kProcManStopped;
    return ProcManOutcome(AddFontSamplePageToDoc(PDPageGetDoc(page), font, PDPageGetNumber(page)));
  }
  // Start already wrote the samples of all fonts, so the pages themselves need no work.
  if (BeforeIs(process, kAllFontSamples)) return kProcManDone;
  SPageMergeInfo* merge = ProcWorkGetPageMergeInfo(process);
  if (merge == nullptr || page == nullptr) return kProcManStopped;
  // The plan is built anew for each page from the parameters and the records Start stored; only
  // the merge record makes it differ in purpose from the measuring pass.
  SAddNumberPlan plan{RunParams(process)};
  plan.font = WorkFont(process);
  plan.substitution = WorkSubstitution(process);
  plan.firstPageOffset = ProcManGetFirstPageToDoIgnoreEvenOdd(process);
  plan.merge = merge;
  AddNumberProcessor(page, plan);
  // Keeps the highest zero-based page number reached, whatever the order of the pages: 2, 6, 4
  // leaves 6. Terminate uses it as the end of the changed range. It is stored even when the
  // processor set nothing on the page.
  ZvCabPutInt(process, "Work:LastPage", std::max(ZvCabGetInt(process, "Work:LastPage", 0), PDPageGetNumber(page)));
  VFCommandProcessingPage(process, argument);
  return kProcManDone;
}

EProcManOutcome AddNumberCallbackTerminate(SZvCab* process, SZvCab*) {
  ProcWorkSetPageMergeInfo(process, nullptr);
  ZvCabRemove(process, "Work:TxtSubInfo");
  // A run that got here writes its font into the document.
  if (auto* font =
          static_cast<SFontEmbedInfo*>(ZvCabDetachPointerNamedType(process, "Work:FontEmbedInfo", kTypeFontEmbedInfo)))
    DestroyFontEmbedInfo(font, false);
  // The font was detached and destroyed above, so this only clears what may remain under the key.
  ZvCabRemove(process, "Work:FontEmbedInfo");
  // Every page from the first of the range to the last one written changed;
  // the pages between them that an even/odd filter skipped are told too, so
  // that none is missed.
  PDDoc doc = ProcManGetSourcePDDoc(process);
  // The key is missing when no page went through the numbering path, as in both sample modes, and
  // then there is nothing to report.
  if (doc == nullptr || !ZvCabKnown(process, "Work:LastPage")) return kProcManDone;
  const ASInt32 first = std::max(ProcManGetFirstPageToDoIgnoreEvenOdd(process), 0);
  // Both ends are held within the document. With a range starting at index 2, a last page of 6 and
  // 10 pages, indexes 2 to 6 are told; if the end lies before the start, the loop does nothing.
  const ASInt32 last = std::min(ZvCabGetInt(process, "Work:LastPage", -1), PDDocGetNumPages(doc) - 1);
  for (ASInt32 i = first; i <= last; ++i) {
    PDPagePtr page(ZvPDDocAcquirePage(doc, i));
    PDPageNotifyContentsDidChange(page.get());
  }
  return kProcManDone;
}

EProcManOutcome AddNumberCallbackUndo(SZvCab* process, SZvCab*) {
  PDDoc doc = ProcManGetSourcePDDoc(process);
  const char* group = ZvCabGetString(process, "Result:GroupID");
  // A missing document, a missing group id and a failed removal all end in the same message. Only
  // full success marks the process as undone.
  if (doc != nullptr && group != nullptr && UndoStickOn(doc, kStripOffTagPageNumbers, group, UndoStickOnForEachPage)) {
    ZvCabPutBool(process, "ProcMan:Undone", true);
    return kProcManDone;
  }
  ErrMessageUTF8(GetSystemMessage("common.err.undofailed"));
  return kProcManStopped;
}

// Initialise stores the id, so undo is offered once a run has begun and left its result, without
// looking at the document.
ASBool AddNumbersCanUndoCallback(SZvCab* cab, SZvCab*) { return ZvCabGetString(cab, "Result:GroupID") != nullptr; }

// ---- Describer

void AddNumbersCommonParamsDesriber(SZvCab* description, SZvCab* cab) {
  const SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  const std::string font = AddNumbersFontUIString(params.font, false);
  Line(description, FormatSystemMessage("uivfanum.desc.font", {font.c_str(), params.size.value_or(12.0)}));
  // Turns the stored name into its place in the list of 9, with the bottom-left value as the
  // fallback for a name that is missing or not known.
  const ASInt32 align = ParamIndex(params.align, kWhatPageAlignNames, 9, kAlignBL);
  Line(description, FormatSystemMessage("common.desc.origin", {PageAlignDescription(align)}));
  Line(description,
       FormatSystemMessage("uivfanum.desc.offset", {params.xOff.value_or(18.0), params.yOff.value_or(18.0)}));
  const ASInt32 rotate = ParamIndex(params.rotate, kWhatRotateNames, 5, kRotate0);
  // "Other" counts as a full turn: unturned.
  const double degrees = 90.0 * (rotate == kRotateOther ? 4 : rotate);
  // Only a real quarter turn gets a line. The index times 90 gives the degrees, so index 3 is
  // described as 270.
  if (rotate != kRotate0 && rotate != kRotateOther) {
    char turn[100] = "";
    Line(description,
         FormatSystemMessage("uiimp.6.desc.3", {RotateDescriptionFromDegrees(turn, sizeof turn, degrees)}));
  }
  char colour[500] = "";
  ImpColFormat(ParamText(params.textColour), colour, sizeof colour, GetSystemMessage("common.mask.default.black"));
  Line(description, FormatSystemMessage("common.desc.color", {colour}));
  if (params.regInk.value_or(false))
    Line(description, FormatSystemMessage("uivfanum.desc.useregcolor", {YesNoDescription(true)}));
}

SZvCab* CmdMgrAddNumbersV4Describer(SZvCab*, SZvCab* cab) {
  // Lines are added in reading order: the range, the shared text settings, then the texts and
  // counts of this command. The new cabinet is handed to the caller.
  SZvCab* description = ZvCabNewInner();
  DescribeRange(description, cab);
  AddNumbersCommonParamsDesriber(description, cab);
  const SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  // A "Before" or "After" of another type than text is described as empty.
  if (ZvCabKnown(cab, kAddNumbersBeforeKey))
    Line(description, FormatSystemMessage("uivfanum.desc.prefix", {params.before.value_or("").c_str()}));
  if (ZvCabKnown(cab, kAddNumbersAfterKey))
    Line(description, FormatSystemMessage("uivfanum.desc.suffix", {params.after.value_or("").c_str()}));
  const ASInt32 advance = params.advanceNumber.value_or(1), repeat = params.repeatNumber.value_or(1);
  // One phrase carries both counts, so it appears when either differs from 1, with the repeat
  // count first. A repeat of 2 with an advance of 1 is still described in full.
  if (advance != 1 || repeat != 1)
    Line(description,
         FormatSystemMessage("uivfanum.desc.advance", {static_cast<int>(repeat), static_cast<int>(advance)}));
  const ASInt32 every = params.everyNPages.value_or(1);
  if (every != 1) Line(description, FormatSystemMessage("uivfanum.desc.every", {static_cast<int>(every)}));
  return description;
}

// ---- Transforms

void AddNumbersV4TransformParamsPreUI(SZvCab* cab) {
  SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  // A ";" list of fonts is shown as its first entry, while the font itself keeps the whole list:
  // "A;B" is shown as "A". A font stored as an atom is shown unchanged, and without a font the
  // shown one is left alone.
  if (params.font && !params.font->atom) {
    char first[1000] = "";
    ReduceMultipleFontsToFirst(params.font->text.c_str(), first, sizeof first);
    params.shownFont = SAtomOrString{first, false};
  } else if (ParamText(params.font) != nullptr) {
    params.shownFont = params.font;
  }
  params.ToCab(cab);
}

void AddNumbersV4TransformParamsPostUI(SZvCab* cab) {
  // The counterpart of the transform before the dialog: it carries the shown font back into the
  // real one. With "A;B" stored, choosing "A" keeps the list, while choosing "C" replaces it.
  SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  if (params.shownFont && !params.shownFont->atom) {
    const std::string& chosen = params.shownFont->text;
    const bool fontIsText = params.font && !params.font->atom;
    char first[1000] = "";
    if (fontIsText) ReduceMultipleFontsToFirst(params.font->text.c_str(), first, sizeof first);
    // A ";" list survives as long as its first entry was kept.
    if (!fontIsText || chosen != first) params.font = SAtomOrString{chosen, false};
  } else if (ParamText(params.shownFont) != nullptr) {
    params.font = params.shownFont;
  }
  if (params.font && !params.font->atom) {
    const char* font = params.font->text.c_str();
    char full[1000] = "";
    // Only a single name outside the standard fonts is expanded to its full form. A list is left
    // as it is, and so is a name that cannot be expanded.
    if (!FontNameStringIsBaseFont(font) && std::strchr(font, ';') == nullptr &&
        ExpandedFontName(font, full, sizeof full))
      params.font->text = full;
  }
  params.ToCab(cab);
}

void AddNumbersV4SetRequires(SZvCab* cab) {
  SAddNumbersParams params = SAddNumbersParams::FromCab(cab);
  // Any count other than 1 asks for the first version below. The test after it may overwrite that
  // with the later one, so the order must stay: an advance of 2 with a non-standard font ends with
  // the second value.
  if (params.advanceNumber.value_or(1) != 1 || params.repeatNumber.value_or(1) != 1 ||
      params.everyNPages.value_or(1) != 1)
    params.requiredVersion = "vf3alphabase[VF 3.0/VBF 3.0 alpha]";
  // A colour counts only when it is not empty and does not contain "Default", compared with case.
  // If neither test applies, the version that was read is written back unchanged.
  const char* colour = ParamText(params.textColour);
  if (!AddNumbersFontIsBaseFont(params.font) ||
      (colour != nullptr && *colour != '\0' && std::strstr(colour, "Default") == nullptr))
    params.requiredVersion = "vf4alphabase[VF 4.0/VBF 4.0 alpha]";
  params.ToCab(cab);
}
