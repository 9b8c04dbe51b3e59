// The trim-and-shift and creep commands' managers, describer and creep
// translations (see TrimShiftCommands.h).
#include "marking/TrimShiftCommands.h"

#include <cmath>
#include <string>

#include "commands/CmdColl.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "marking/PageToolsDialogParts.h"
#include "marking/TrimShiftEngine.h"
#include "shell/DescriberPhrases.h"
#include "shell/ExportedPageSize.h"

using namespace prep;

namespace {

constexpr char kCreepRequires[] = "VF2.9[VF 2.9/VBF 1.1]";

void FillManager(SZvCab* manager) {
  ZvCabPutStringCopy(manager, "Control:Props:StatusTitle", GetSystemMessage("pagemg.6.status.trimshift"));
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdMgrSetDescriber(manager, CmdMgrTrimAndShiftDescriber);
}

void CopyKeyIfPresent(SZvCab* from, SZvCab* to, const char* key) {
  if (ZvCabKnown(from, key)) ZvCabPutBool(to, key, ZvCabGetBool(from, key, false));
}

}  // namespace

void TrimAndShiftFillDefaultParams(SZvCab* params) {
  ZvCabMakeEmpty(params);
  ZvCabPutBool(params, "NewDoc", true);
  ZvCabPutAtom(params, "Trim", ASAtomFromString("None"));
  ZvCabPutAtom(params, "TrimEdge", ASAtomFromString("Top"));
  ZvCabPutDouble(params, "TrimBy", 0);
  ZvCabPutAtom(params, "Shift", ASAtomFromString("None"));
  ZvCabPutAtom(params, "ShiftDir", ASAtomFromString("Up"));
  ZvCabPutDouble(params, "ShiftFrom", 0);
  ZvCabPutDouble(params, "ShiftTo", 0);
  ZvCabPutInt(params, "CreepEvery", 32);
  ZvCabPutAtom(params, "Normalise", ASAtomFromString("No"));
  ZvCabPutAtom(params, "Creep", ASAtomFromString("Shift"));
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
  TrimAndShiftFillDefaultParams(defaults);
  ZvCabPutAtom(defaults, "Shift", ASAtomFromString("Creep"));
  ZvCabRemove(defaults, "Trim");
  ZvCabPutInt(defaults, "CreepEvery", 32);
  ZvCabPutAtom(defaults, "Creep", ASAtomFromString("Shift"));
  CreepFillProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrCreepUI);
  FillManager(manager);
  return manager;
}

void TrimShiftSetIncompatibleFeatures(SZvCab* params) {
  if (ShiftModeFromParams(params) == kShiftCreep && ZvCabGetInt(params, "CreepEvery", 32) < 0)
    ZvCabPutStringCopy(params, "Requires", kCreepRequires);
}

SZvCab* CmdMgrTrimAndShiftDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  const ASInt32 trim = TrimModeFromParams(params), shift = ShiftModeFromParams(params);
  const bool plainCreep = trim == kTrimNone && shift == kShiftCreep && AtomIs(params, "Normalise", "No", "No") &&
                          AtomIs(params, "Source:Range:EvenOdd", "Both", "Both") &&
                          AtomIs(params, "Source:Range:RangeType", "AllDoc", "AllDoc");
  if (!plainCreep) DescribeRange(lines, params);
  if (ZvCabGetBool(params, "NewDoc", false)) Line(lines, GetSystemMessage("common.desc.newdoc"));
  if (!plainCreep) {
    const double by = ZvCabGetDouble(params, "TrimBy", 0.0);
    const char* edge = EdgeDescription(TrimEdgeFromParams(params));
    if (trim == kTrimSmaller) {
      Line(lines, FormatSystemMessage("uiimp.5.3", {edge, by}));
    } else if (trim == kTrimBigger) {
      Line(lines, FormatSystemMessage("uiimp.5.4", {edge, by}));
    } else if (trim == kTrimUniform) {
      char size[1000];
      ExportedPageSizeFormat(params, "FixedSize", true, size, sizeof size);
      Line(lines, (std::string(GetSystemMessage("uiimp.5.5")) + size).substr(0, 999));
    } else {
      Line(lines, GetSystemMessage("uiimp.5.2"));
    }
  }
  const double from = ZvCabGetDouble(params, "ShiftFrom", 0.0), to = ZvCabGetDouble(params, "ShiftTo", 0.0);
  const char* direction = DirectionDescription(ShiftDirectionFromParams(params));
  switch (shift) {
    case kShiftFixed: Line(lines, FormatSystemMessage("uiimp.5.7", {direction, from})); break;
    case kShiftVariable: Line(lines, FormatSystemMessage("uiimp.5.8", {direction, from, to})); break;
    case kShiftCreep: {
      const int every = ZvCabGetInt(params, "CreepEvery", 32);
      const bool oneSided = from >= 0 && to <= 0 && (from == 0 || to == 0);
      if (every == -4 && oneSided)
        Line(lines, from != 0 ? FormatSystemMessage("uiimp.5.9b", {from}) : FormatSystemMessage("uiimp.5.9a", {0.0 - to}));
      else if (every > 0 && oneSided)
        Line(lines, from != 0 ? FormatSystemMessage("uiimp.5.9d", {every, from})
                              : FormatSystemMessage("uiimp.5.9c", {every, 0.0 - to}));
      else
        Line(lines, FormatSystemMessage("uiimp.5.9", {every, 0.0 - from, 0.0 - to}));  // towards the spine
      break;
    }
    default: Line(lines, GetSystemMessage("uiimp.5.6")); break;
  }
  Line(lines, GetSystemMessage(AtomIs(params, "Normalise", "No", "No") ? "uiimp.5.10" : "uiimp.5.11"));
  Line(lines, FormatSystemMessage("uiimp.5.12", {YesNoDescription(ZvCabGetBool(params, "KeepBleedMargin", false))}));
  return lines;
}

void TranslateTrimShiftParamsToCreepAssistantParams(SZvCab* params, SZvCab* assistant) {
  const double from = ZvCabGetDouble(params, "ShiftFrom", 0.0), to = ZvCabGetDouble(params, "ShiftTo", 0.0);
  const double x = std::fabs(from - to);
  const ASInt32 every = ZvCabGetInt(params, "CreepEvery", -4);
  if (every == -4) {
    ZvCabPutBool(assistant, "UseWholeDoc", true);
    ZvCabPutBool(assistant, "UsePT", true);
    ZvCabPutDouble(assistant, "PT", x);
    ZvCabPutInt(assistant, "SigSize", 16);
  } else {
    ZvCabPutBool(assistant, "UseWholeDoc", false);
    ZvCabPutBool(assistant, "UsePT", false);
    ZvCabPutInt(assistant, "SigSize", every);
    ZvCabPutDouble(assistant, "WS", x);
    ZvCabPutDouble(assistant, "PT", x / (every <= 0 ? 1.0 : every) * 4);
  }
  ZvCabPutBool(assistant, "MIM", std::fabs(to) > std::fabs(from));
  CopyKeyIfPresent(params, assistant, "NewDoc");
  ZvCabPutAtom(assistant, "CreepClass", ZvCabGetAtom(params, "Creep", ASAtomFromString("Shift")));
}

void TranslateCreepAssistantParamsToTrimShiftParams(SZvCab* assistant, SZvCab* params) {
  ZvCabPutAtom(params, "Shift", ASAtomFromString("Creep"));
  double x = 0;
  const bool wholeDoc = ZvCabGetBool(assistant, "UseWholeDoc", true);
  if (ZvCabGetBool(assistant, "UsePT", true)) {
    x = ZvCabGetDouble(assistant, "PT", 0.0);
    if (wholeDoc) {
      ZvCabPutInt(params, "CreepEvery", -4);
    } else {
      const ASInt32 size = ZvCabGetInt(assistant, "SigSize", 16);
      ZvCabPutInt(params, "CreepEvery", size);
      x = x * size * 0.25;  // the signature's size / 4 sheets
    }
  } else {
    x = ZvCabGetDouble(assistant, "WS", 0.0);
    ZvCabPutInt(params, "CreepEvery", ZvCabGetInt(assistant, "SigSize", 4));
    if (wholeDoc) {
      ErrMessageUTF8("Internal error 1 in creep assistant");
      ZvCabPutInt(params, "CreepEvery", 1);
    }
  }
  const bool mim = ZvCabGetBool(assistant, "MIM", true);
  ZvCabPutDouble(params, "ShiftFrom", mim ? 0.0 : x);
  ZvCabPutDouble(params, "ShiftTo", mim ? -x : 0.0);
  CopyKeyIfPresent(assistant, params, "NewDoc");
  ZvCabPutAtom(params, "Creep", ZvCabGetAtom(assistant, "CreepClass", ASAtomFromString("Shift")));
}
