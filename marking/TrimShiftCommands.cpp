// The trim-and-shift and creep commands' managers, describer and creep
// translations (see TrimShiftCommands.h).
#include "marking/TrimShiftCommands.h"

#include <cmath>
#include <string>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8Cut.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/TrimShiftEngine.h"
#include "marking/TrimShiftParams.h"
#include "shell/DescriberPhrases.h"
#include "shell/ExportedPageSize.h"

using namespace prep;

namespace {

// Builds the command managers for trimming with shifting and for creep, and turns their parameters
// into checks, descriptions and creep assistant values. Both managers start from one set of
// defaults and share one describer and one parameter check; they differ in the shift mode, the
// trim entry, the dialog and the title. The describer turns a parameter cabinet into a cabinet of
// text lines. The two translations at the end are counterparts: one opens the assistant on stored
// parameters, the other stores its answer. Parameters travel as cabinets and are read into
// STrimShiftParams wherever several of them are needed.
constexpr char kCreepRequires[] = "VF2.9[VF 2.9/VBF 1.1]";

void FillManager(SZvCab* manager) {
  // Both commands get these same entries, so a change to the describer or the check here reaches
  // trim-and-shift and creep alike.
  ZvCabPutStringCopy(manager, "Control:Props:StatusTitle", GetSystemMessage("pagemg.6.status.trimshift"));
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetDescriber(manager, CmdMgrTrimAndShiftDescriber);
  CmdMgrSetParamsCheck(manager, TrimShiftCheckParams);
}

// "NewDoc" passes between the command's and the assistant's values when
// the source has it (a value of another type passes as false).
std::optional<bool> NewDocToPass(SZvCab* from, const std::optional<bool>& value, const std::optional<bool>& kept) {
  // When the source lacks the key, the target keeps its own value, so a dialog without that choice
  // does not reset it.
  return ZvCabKnown(from, kTrimShiftNewDocKey) ? std::optional<bool>(value.value_or(false)) : kept;
}

// The creep values are filled in although the shift is "None"; they take effect once the shift
// becomes "Creep". The bleed margin entry is left unset, which its readers here take as false.
STrimShiftParams Defaults() {
  STrimShiftParams p;
  p.newDoc = true;
  p.trim = ASAtomFromString("None");
  p.trimEdge = ASAtomFromString("Top");
  p.trimBy = 0;
  p.shift = ASAtomFromString("None");
  p.shiftDir = ASAtomFromString("Up");
  p.shiftFrom = p.shiftTo = 0;
  p.creepEvery = 32;
  p.normalise = ASAtomFromString("No");
  p.creep = ASAtomFromString("Shift");
  return p;
}

}  // namespace

void TrimAndShiftFillDefaultParams(SZvCab* params) {
  ZvCabMakeEmpty(params);
  Defaults().ToCab(params);
}

void TrimShiftCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  CmdCheckParamRange(params, kTrimShiftCreepEveryKey, ECmdParamKind::kWhole, -9999999, 99999999, refusals);
  // Creep needs a signature of at least 4 pages, or the whole document (-4 and below).
  const STrimShiftParams p = STrimShiftParams::FromCab(params);
  // A missing signature size counts as 32 and so passes.
  const ASInt32 every = p.creepEvery.value_or(32);
  // Sizes from -3 to 2 are refused: 3 passes, and so does -4, which stands for the whole document.
  // TrimShiftPrepareCreep draws the same limits at run time, so change both together. The type
  // test limits this message to a size stored as an integer.
  if (ShiftModeFromParams(p) == kShiftCreep && every >= -3 && every <= 2 &&
      ZvCabGetType(params, kTrimShiftCreepEveryKey) == zvCabTypeInt)
    CmdRefuseParam(params, kTrimShiftCreepEveryKey, GetSystemMessage("uiimp.5.creeptoofewpages"), refusals);
}

SZvCab* NewCmdMgrForTrimAndShift() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.shiftandtrim", "TrimAndShift");
  TrimAndShiftFillDefaultParams(ZvCabGetCab(manager, "DefaultParams"));
  TrimAndShiftFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrTrimAndShiftUI);
  FillManager(manager);
  return manager;
}

SZvCab* NewCmdMgrForCreep() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.creep", "Creep");
  SZvCab* defaults = ZvCabGetCab(manager, "DefaultParams");
  ZvCabMakeEmpty(defaults);
  STrimShiftParams creep = Defaults();
  creep.shift = ASAtomFromString("Creep");
  // With no trim entry, TrimModeFromParams falls back to kTrimNone, so the creep command leaves
  // the page size alone.
  creep.trim.reset();
  creep.ToCab(defaults);
  CreepFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrCreepUI);
  FillManager(manager);
  return manager;
}

void TrimShiftSetIncompatibleFeatures(SZvCab* cab) {
  STrimShiftParams params = STrimShiftParams::FromCab(cab);
  // The cabinet stays untouched unless the creep has a negative size; a missing size reads as 32
  // and adds no requirement.
  if (ShiftModeFromParams(params) != kShiftCreep || params.creepEvery.value_or(32) >= 0) return;
  params.requiredVersion = kCreepRequires;
  params.ToCab(cab);
}

SZvCab* CmdMgrTrimAndShiftDescriber(SZvCab*, SZvCab* cab) {
  SZvCab* lines = ZvCabNewInner();
  const STrimShiftParams params = STrimShiftParams::FromCab(cab);
  const ASInt32 trim = TrimModeFromParams(params), shift = ShiftModeFromParams(params);
  // A normalising of another type than an atom reads as "No".
  const bool noNormalising = params.normalise.value_or(ASAtomFromString("No")) == ASAtomFromString("No");
  // The creep command's defaults over the whole document meet this test. The range and trim lines
  // are then left out, since they would say nothing beyond "every page, no trim".
  const bool plainCreep = trim == kTrimNone && shift == kShiftCreep && noNormalising &&
                          AtomIs(cab, "Source:Range:EvenOdd", "Both", "Both") &&
                          AtomIs(cab, "Source:Range:RangeType", "AllDoc", "AllDoc");
  if (!plainCreep) DescribeRange(lines, cab);
  if (params.newDoc.value_or(false)) Line(lines, GetSystemMessage("common.desc.newdoc"));
  if (!plainCreep) {
    const double by = params.trimBy.value_or(0.0);
    const char* edge = EdgeDescription(TrimEdgeFromParams(params));
    if (trim == kTrimSmaller) {
      Line(lines, FormatSystemMessage("uiimp.5.3", {edge, by}));
    } else if (trim == kTrimBigger) {
      Line(lines, FormatSystemMessage("uiimp.5.4", {edge, by}));
    } else if (trim == kTrimUniform) {
      char size[1000];
      ExportedPageSizeFormat(cab, kTrimShiftFixedSizeKey, true, size, sizeof size);
      Line(lines, UTF8Cut(std::string(GetSystemMessage("uiimp.5.5")) + size, 999));
    } else {
      Line(lines, GetSystemMessage("uiimp.5.2"));
    }
  }
  const double from = params.shiftFrom.value_or(0.0), to = params.shiftTo.value_or(0.0);
  const char* direction = DirectionDescription(ShiftDirectionFromParams(params));
  switch (shift) {
    case kShiftFixed: Line(lines, FormatSystemMessage("uiimp.5.7", {direction, from})); break;
    case kShiftVariable: Line(lines, FormatSystemMessage("uiimp.5.8", {direction, from, to})); break;
    case kShiftCreep: {
      const int every = params.creepEvery.value_or(32);
      // One amount is zero and the other points the usual way, so a sentence with a single figure
      // is enough. From 0 to -6 is told as 6 through the "a" or "c" text, from 6 to 0 as 6 through
      // "b" or "d". Mixed amounts such as 2 to -4 need the general text with both figures.
      // Subtracting from 0.0 instead of negating keeps a zero from printing as minus zero.
      const bool oneSided = from >= 0 && to <= 0 && (from == 0 || to == 0);
      if (every == -4 && oneSided)
        Line(lines,
             from != 0 ? FormatSystemMessage("uiimp.5.9b", {from}) : FormatSystemMessage("uiimp.5.9a", {0.0 - to}));
      else if (every > 0 && oneSided)
        Line(lines, from != 0 ? FormatSystemMessage("uiimp.5.9d", {every, from})
                              : FormatSystemMessage("uiimp.5.9c", {every, 0.0 - to}));
      else Line(lines, FormatSystemMessage("uiimp.5.9", {every, 0.0 - from, 0.0 - to}));  // towards the spine
      break;
    }
    default: Line(lines, GetSystemMessage("uiimp.5.6")); break;
  }
  // These two closing lines are written for plain creeps too.
  Line(lines, GetSystemMessage(noNormalising ? "uiimp.5.10" : "uiimp.5.11"));
  Line(lines, FormatSystemMessage("uiimp.5.12", {YesNoDescription(params.keepBleedMargin.value_or(false))}));
  return lines;
}

void TranslateTrimShiftParamsToCreepAssistantParams(SZvCab* paramsCab, SZvCab* assistantCab) {
  const STrimShiftParams params = STrimShiftParams::FromCab(paramsCab);
  SCreepAssistantParams assistant = SCreepAssistantParams::FromCab(assistantCab);
  const double from = params.shiftFrom.value_or(0.0), to = params.shiftTo.value_or(0.0);
  // The assistant holds one distance and a side, not two amounts. A creep from 2 to -4 becomes 6
  // with "MIM" set, and would come back as 0 to -6.
  const double x = std::fabs(from - to);
  // Here a missing size means the whole document, unlike the 32 used by the check and the
  // describer.
  const ASInt32 every = params.creepEvery.value_or(-4);
  if (every == -4) {
    assistant.useWholeDoc = true;
    assistant.usePT = true;
    assistant.pt = x;
    assistant.sigSize = 16;
  } else {
    assistant.useWholeDoc = false;
    assistant.usePT = false;
    assistant.sigSize = every;
    assistant.ws = x;
    // "WS" is the creep over the whole signature, "PT" its share for a sheet of four pages: 6
    // points over 16 pages give 6 / 16 * 4 = 1.5. A size of zero or below divides by 1, which
    // avoids a division by zero.
    assistant.pt = x / (every <= 0 ? 1.0 : every) * 4;
  }
  assistant.mim = std::fabs(to) > std::fabs(from);
  assistant.newDoc = NewDocToPass(paramsCab, params.newDoc, assistant.newDoc);
  assistant.creepClass = params.creep.value_or(ASAtomFromString("Shift"));
  assistant.ToCab(assistantCab);
}

void TranslateCreepAssistantParamsToTrimShiftParams(SZvCab* assistantCab, SZvCab* paramsCab) {
  const SCreepAssistantParams assistant = SCreepAssistantParams::FromCab(assistantCab);
  // Starting from the stored parameters keeps what the assistant does not hold, such as the trim.
  STrimShiftParams params = STrimShiftParams::FromCab(paramsCab);
  params.shift = ASAtomFromString("Creep");
  double x = 0;
  const bool wholeDoc = assistant.useWholeDoc.value_or(true);
  if (assistant.usePT.value_or(true)) {
    x = assistant.pt.value_or(0.0);
    if (wholeDoc) {
      params.creepEvery = -4;
    } else {
      const ASInt32 size = assistant.sigSize.value_or(16);
      params.creepEvery = size;
      // Undoes the division in the other translation: 1.5 points a sheet with 16 pages give 1.5 *
      // 16 * 0.25 = 6 for the signature. For the whole document the amount stays per sheet,
      // because the page count is known first when the engine starts.
      x = x * size * 0.25;  // the signature's size / 4 sheets
    }
  } else {
    x = assistant.ws.value_or(0.0);
    params.creepEvery = assistant.sigSize.value_or(4);
    if (wholeDoc) {
      ErrMessageUTF8("Internal error 1 in creep assistant");
      // A whole-signature amount has no meaning without a signature size. The 1 lies in the range
      // that TrimShiftCheckParams refuses.
      params.creepEvery = 1;
    }
  }
  const bool mim = assistant.mim.value_or(true);
  // The first amount belongs to the outer pages of a signature and the second to its middle. With
  // "MIM" the outer pages stay and the middle moves by -x; otherwise the outer pages move by x and
  // the middle stays.
  params.shiftFrom = mim ? 0.0 : x;
  params.shiftTo = mim ? -x : 0.0;
  params.newDoc = NewDocToPass(assistantCab, assistant.newDoc, params.newDoc);
  params.creep = assistant.creepClass.value_or(ASAtomFromString("Shift"));
  params.ToCab(paramsCab);
}
