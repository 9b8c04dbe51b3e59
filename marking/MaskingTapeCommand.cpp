// The masking-tape command (see MaskingTapeCommand.h).
#include "marking/MaskingTapeCommand.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdTypes.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "engine/Alignment.h"
#include "marking/MaskingTapeDialog.h"
#include "marking/MaskingTapeEngine.h"
#include "marking/MaskingTapeParams.h"
#include "marking/PageToolsDialogParts.h"
#include "pdf/colour/ImpCol.h"
#include "shell/DescriberPhrases.h"

using prep::Line;

namespace {

// Builds the masking-tape command's manager and supplies the callbacks for its dialog, description
// and parameter check. These share no state beyond the parameter cabinet, read through SMaskParams
// and MaskListValues. Boxes come either as x, y, width and height under kXYWHList or as corner
// pairs under kPositions, and the describer prefers the first form when it is present. Drawing and
// undo are left to the process callbacks that AddMaskProcessControlCab adds.
constexpr size_t kBoxLineMax = 999;

// The null test comes first because strcmp must not be given a null pointer.
bool CallerIs(const char* caller, const char* name) { return caller != nullptr && std::strcmp(caller, name) == 0; }

// A box line, cut to its size on a whole character.
std::string BoxLine(const char* box) {
  // The message text comes on top of a description that may already fill its buffer, so the sum
  // can exceed kBoxLineMax.
  std::string line = std::string(GetSystemMessage("uimask.desc.1")) + box;
  line.resize(UTF8CutLength(line.data(), line.size(), kBoxLineMax));
  return line;
}

}  // namespace

void AddMaskCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals) {
  CmdCheckSourceRange(params, doc, refusals);
  // Each box's width and height are lengths of 0 or more.
  const std::vector<double> values = MaskListValues(params, MaskKey::kXYWHList);
  // Only whole groups are looked at: with six values, box 1 is checked and the last two values are
  // ignored.
  for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
    // Asking for >= 0, rather than rejecting < 0, also refuses a value that is not a number.
    if (values[i + 2] >= 0 && values[i + 3] >= 0) continue;
    // Boxes are counted from 1 for the user: i = 8 is reported as box 3. Checking ends there, so
    // one bad list gives one refusal.
    CmdRefuseParam(params, MaskKey::kXYWHList, FormatSystemMessage("cmdcheck.mask.size", {static_cast<int>(i / 4 + 1)}),
                   refusals);
    return;
  }
}

SZvCab* NewCmdMgrForAddMaskingTape() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.stickontape", kMaskCommandKey);
  AddMaskProcessControlCab(manager);
  CmdMgrSetUI(manager, CmdMgrAddMaskUI);
  CmdMgrSetDescriber(manager, CmdMgrAddMaskDescriber);
  CmdMgrSetParamsCheck(manager, AddMaskCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  CmdPutPropertyProc(manager, "Control:Props:CanUndo", MaskCanUndoCallback);
  return manager;
}

ASBool CmdMgrAddMaskUI(SZvCab*, SZvCab* params) {
  const char* caller =
      ZvCabGetString(static_cast<SZvCab*>(ZvCabGetPointerNamedType(params, ".PlayControl", kTypeZvCab)), "Caller");
  const bool direct = CallerIs(caller, "Velm:DirectUI");
  if (SMaskParams::FromCab(params).InteractiveOrDefault() &&
      (direct || CallerIs(caller, "Velm:ModelessClick") || CallerIs(caller, "Velm:PlaybackItem"))) {
    // The modeless dialog outlives this call and takes ownership of the cabinet it gets, so it
    // needs a copy, without the pointer to this run's play control.
    SZvCab* copy = ZvCabDup(params);
    ZvCabRemove(copy, ".PlayControl");
    StartAddMaskModelessDialog(copy, !direct);
    return false;
  }
  if (!RunAddMaskModalDialog(params)) return false;
  // Done after the dialog, because the user may have changed the colour in it.
  AddMaskSetRequires(params);
  return true;
}

SZvCab* CmdMgrAddMaskDescriber(SZvCab*, SZvCab* params) {
  SZvCab* lines = ZvCabNewInner();
  DescribeRange(lines, params);
  const SMaskParams p = SMaskParams::FromCab(params);
  char box[1000] = "";
  if (ZvCabKnown(params, MaskKey::kXYWHList)) {
    const std::vector<double> values = MaskListValues(params, MaskKey::kXYWHList);
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
      Line(lines, BoxLine(XYWHDescription(box, sizeof box, values[i], values[i + 1], values[i + 2], values[i + 3])));
    // Corner pairs get no such line, since the origin is used only when boxes of the width and
    // height form are drawn.
    Line(lines, FormatSystemMessage("common.desc.origin", {PageAlignDescription(p.OriginOrDefault())}));
  } else {
    const std::vector<double> values = MaskListValues(params, MaskKey::kPositions);
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
      Line(lines, BoxLine(RectDescription(box, sizeof box, values[i], values[i + 1], values[i + 2], values[i + 3])));
  }
  char colour[500] = "";
  ImpColFormat(p.ColourText(), colour, sizeof colour, GetSystemMessage("common.mask.default.white"));
  Line(lines, FormatSystemMessage("common.desc.color", {colour}));
  return lines;
}

void AddMaskSetRequires(SZvCab* params) {
  SMaskParams p = SMaskParams::FromCab(params);
  // With the default colour the cabinet is left untouched, so a label already in it stays.
  if (!p.HasOwnColour()) return;
  p.requiredVersion = kMaskColourRequires;
  p.ToCab(params);
}
