// The shuffle command: manager, parameters, describer, feedback, validation
// and preview drawing (see ShuffleCommand.h); the dialogs are in
// ShuffleDialogs.cpp.
#include "imposition/ShuffleCommand.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/CmdColl.h"
#include "commands/CmdParamsCheck.h"
#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBufferText.h"
#include "core/text/Utf8.h"
#include "engine/OrderList.h"
#include "engine/Shuffle.h"
#include "engine/ShuffleParams.h"
#include "engine/ShufflePreview.h"
#include "imposition/ShuffleDialogs.h"

namespace {

// Bytes of the preview's drawing and of the describer's lines.
constexpr std::size_t kPreviewBytes = 60000;
// Counts the bytes of the finished line, its translated lead-in included, so the rule itself gets
// 999 less the length of that lead-in.
constexpr std::size_t kDescriptionLineBytes = 999;
// The preview draws grids of up to this many rows and columns.
constexpr ASInt32 kPreviewMaxSide = 10;

void Line(SZvCab* lines, const std::string& text) { ZvCabPutStringCopy(lines, "", text.c_str()); }

// Just a count of 1 takes the singular; 0 reads as "0 pages".
const char* PageWord(long long count) { return GetSystemMessage(count == 1 ? "common.page" : "common.pages"); }

}  // namespace

// The page count and the sheet offset are left unset. Their readers in this module fall back to 0,
// which makes the preview count the open document's pages and start at the first sheet side.
SZvCab* NewShuffleDefaultParams() {
  SZvCab* params = ZvCabNewInner();
  SShuffleParams{.newDoc = true,
                 .groupSize = kShuffleDefaultGroupSize,
                 .type = kOrderListNormal,
                 .order = "",
                 .previewRows = kShuffleDefaultPreviewSide,
                 .previewCols = kShuffleDefaultPreviewSide}
      .ToCab(params);
  return params;
}

// Works in two stages: the numeric ranges first, the rule second, because the rule is judged
// against the group size and a size out of range would make that verdict meaningless.
void ShuffleCheckParams(SZvCab* params, PDDoc, CmdParamRefusals* refusals) {
  // The preview's rows and columns may be far larger here than the 10 that ShufflePreviewMake
  // draws. Such a grid is a valid parameter and merely gives a blank drawing.
  static constexpr SCmdParamRange kRanges[] = {
      {ShuffleKey::kGroupSize, ECmdParamKind::kWhole, 1, kOrderListMaxPage},
      {ShuffleKey::kPreviewRows, ECmdParamKind::kWhole, 1, 999999},
      {ShuffleKey::kPreviewCols, ECmdParamKind::kWhole, 1, 999999},
      {ShuffleKey::kPageCount, ECmdParamKind::kWhole, 1, 999999},
  };
  CmdCheckParamRanges(params, kRanges, refusals);
  // Refusals already in the list on entry end the check here too, so the caller should pass an
  // empty list if it wants the rule looked at.
  if (!refusals->empty()) return;
  // The rule must order a group as the run takes it (which may duplicate or
  // leave out pages: the dialog asks about that when a user is there).
  const char* order = ZvCabGetStringR(params, ShuffleKey::kOrder);
  if (order == nullptr || *order == '\0') {
    CmdRefuseParam(params, ShuffleKey::kOrder, GetSystemMessage("uiimp.5.noshufflelist"), refusals);
    return;
  }
  // An empty text back means the rule can order a group of this size; otherwise the text is the
  // reason put beside the rule.
  const std::string problem = OrderListProblem(order, SShuffleParams::FromCab(params).GroupSize(), true);
  if (!problem.empty()) CmdRefuseParam(params, ShuffleKey::kOrder, problem, refusals);
}

SZvCab* NewCmdMgrForShuffle() {
  SZvCab* manager = NewCmdMgr("impmenu1.cmd.shuffle", "Shuffle");
  ShuffleFillProcessControlCab(manager);
  ZvCabPutCab(manager, "DefaultParams", NewShuffleDefaultParams());
  CmdMgrSetUI(manager, CmdMgrShuffleUI);
  CmdMgrSetDescriber(manager, CmdMgrShuffleDescriber);
  CmdMgrSetParamsCheck(manager, ShuffleCheckParams);
  ZvCabPutBool(manager, "Control:Props:CanHandleAToA", true);
  ZvCabPutBool(manager, "Control:Props:WorksOnPages", true);
  ZvCabPutBool(manager, "Control:Props:CloseThumbs", true);
  return manager;
}

// The phrase is collected in a string and cut to the caller's buffer once at the end, so no case
// has to care about size. A type without a case of its own gets the normal binding's phrase.
void ShuffleOrderDescription(SZvCab* params, char* buffer, std::size_t size) {
  const SShuffleParams p = SShuffleParams::FromCab(params);
  std::string text;
  switch (p.Type()) {
    case kOrderListSaddleStitch: text = GetSystemMessage("uivf.shuf.bindingsaddle"); break;
    case kOrderListCutStacksSingle: text = GetSystemMessage("uivf.shuf.bindingsinglecut"); break;
    case kOrderListCutStacksDouble: text = GetSystemMessage("uivf.shuf.bindingdoublecut"); break;
    case kOrderListCutSignatures: text = "Cut signatures"; break;
    case kOrderListCutStacksAdvanced: {
      // The longest result fits: 21 characters of lead-in, two numbers of at most 11 characters, a
      // comma, a bracket and the terminator make 46 bytes. With 4 pages per repeat and no restart
      // the text is "Advanced cut stacks (4,0)".
      char advanced[80];
      std::snprintf(advanced, sizeof advanced, "Advanced cut stacks (%d,%d)",
                    static_cast<int>(p.pagesPerRepeat.value_or(0)), static_cast<int>(p.RestartAfterGroups()));
      text = advanced;
      break;
    }
    default: text = GetSystemMessage("uivf.shuf.bindingnormal"); break;
  }
  ZvCopyTextToBuffer(buffer, size, text);
}

// The lines come in a fixed order: new document, group size, binding type, rule. The first is left
// out when the shuffle works in place, which an absent "NewDoc" also means.
SZvCab* CmdMgrShuffleDescriber(SZvCab*, SZvCab* params) {
  const SShuffleParams p = SShuffleParams::FromCab(params);
  SZvCab* lines = ZvCabNewInner();
  if (p.newDoc.value_or(false)) Line(lines, GetSystemMessage("common.desc.newdoc"));
  Line(lines, FormatSystemMessage("uivf.shuf.groupsize", {static_cast<int>(p.GroupSize())}));
  std::vector<char> phrase(1000);
  ShuffleOrderDescription(params, phrase.data(), phrase.size());
  Line(lines, std::string(GetSystemMessage("uivf.shuf.type")) + phrase.data());
  // A rule stored as an atom is described too.
  const char* order = ZvCabGetStringR(params, ShuffleKey::kOrder);
  std::string rule = std::string(GetSystemMessage("uivf.shuf.ruledesc")) + (order ? order : "");
  rule.resize(UTF8CutLength(rule.c_str(), rule.size(), kDescriptionLineBytes));
  // The rule's edit field takes several lines, but a description line must stay one line. Each
  // break becomes one space, so the length fixed by the cut above still holds, and as both break
  // characters are ASCII no multi-byte UTF-8 character is touched.
  std::replace_if(
      rule.begin(), rule.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  Line(lines, rule);
  return lines;
}

// Divides the pages into groups, rounding up, and reports how many pages the last group lacks.
// With 10 pages and a group size of 4 there are 3 groups and 2 missing pages; with 12 pages the 3
// groups come out exact.
std::string ShuffleGroupSizeFeedback(SZvCab* values, bool interactive, ASInt32 documentPages) {
  if (!interactive) return {};
  if (documentPages < 0) return GetSystemMessage("uiimp.5.noactivedoc");
  // A page count that the preview or the assistant stored stands for the
  // document (the dialog removes it when it opens on a document).
  const SShuffleParams p = SShuffleParams::FromCab(values);
  const ASInt32 stored = p.pageCount.value_or(0);
  const long long pages = stored >= 1 ? stored : documentPages;
  const long long groupSize = p.GroupSize();
  // The sum is made in 64 bits, so a large page count plus a large group size cannot overflow. A
  // group size of 0 or less gives 0 groups instead of a division by zero, and then the "exact"
  // line is used.
  const long long groups = groupSize > 0 ? (pages + groupSize - 1) / groupSize : 0;
  const char* groupWord = GetSystemMessage(groups == 1 ? "uiimp.5.group" : "uiimp.5.groups");
  if (groupSize > 0 && pages != groups * groupSize) {
    const long long missing = groups * groupSize - pages;
    return FormatSystemMessage("uiimp.5.notexactgroups",
                               {static_cast<int>(pages), PageWord(pages), static_cast<int>(groups), groupWord,
                                static_cast<int>(missing), PageWord(missing)});
  }
  return FormatSystemMessage("uiimp.5.exactgroups",
                             {static_cast<int>(pages), PageWord(pages), static_cast<int>(groups), groupWord});
}

bool ShuffleRuleValidationForCab(SZvCab* params, bool preview, bool interactive, bool quiet, std::string* refusal) {
  // A rule stored as an atom counts as written here (the run itself refuses it).
  const char* order = ZvCabGetStringR(params, ShuffleKey::kOrder);
  // Tested before OrderListVerify, so that a missing rule gets its own message and the verifier is
  // never handed a null pointer.
  if (order == nullptr || *order == '\0') {
    if (refusal != nullptr) *refusal = GetSystemMessage("uiimp.5.noshufflelist");
    else ErrMessageUTF8(GetSystemMessage("uiimp.5.noshufflelist"));
    return false;
  }
  // An absent "NewDoc" means in place, as the shuffle itself reads it.
  const SShuffleParams p = SShuffleParams::FromCab(params);
  // False in one case alone: a real run, in place, with a user present. There duplicated or lost
  // pages would change the user's own document, so the verifier is not told to let them pass.
  const bool allow = p.newDoc.value_or(false) || preview || !interactive;
  return OrderListVerify(order, p.GroupSize(), allow, quiet, refusal);
}

// Call this before the options dialog runs and ShuffleOptionsDialogParamsOutput after it. The flag
// is derived from the number each time, so a stale flag in the cabinet has no effect.
void ShuffleOptionsDialogParamsInput(SZvCab* params) {
  UpdateParamRecord<SShuffleParams>(params, [](SShuffleParams& p) { p.restartSwitch = p.RestartAfterGroups() > 0; });
}

void ShuffleOptionsDialogParamsOutput(SZvCab* params) {
  UpdateParamRecord<SShuffleParams>(params, [](SShuffleParams& p) {
    // An absent flag counts as off. Without the matching input call before it, this would
    // therefore wipe a valid "RestartAfterGroups".
    if (!p.restartSwitch.value_or(false)) p.restartAfterGroups = 0;
  });
}

// Works out the position, page count and button states without touching the cabinet or a window;
// the caller stores the offset. A picture returned early keeps its blank defaults and has both
// buttons disabled.
SShufflePreviewPicture ShufflePreviewMake(SZvCab* values, ASInt32 delta, ASInt32 documentPages) {
  SShufflePreviewPicture picture;
  const SShuffleParams p = SShuffleParams::FromCab(values);
  const ASInt32 groupSize = p.GroupSize();
  const ASInt32 rows = p.PreviewRows(), cols = p.PreviewCols();
  const char* order = ZvCabGetStringR(values, ShuffleKey::kOrder);  // text or atom
  picture.offset = std::max<ASInt32>(0, p.sheetOffset.value_or(0));
  if (rows < 1 || rows > kPreviewMaxSide || cols < 1 || cols > kPreviewMaxSide || order == nullptr) return picture;
  ASInt32 pages = p.pageCount.value_or(0);
  if (pages < 1 && documentPages >= 0) pages = documentPages;
  if (pages < 1) pages = 8;
  // Added in 64 bits and clamped at both ends: offset 1 moved by -2 gives 0, offset 4 moved by 2
  // gives 6. The upper cap stays 15 below the largest 32-bit value, which leaves room for small
  // additions to the offset.
  const long long offset = std::max<long long>(0, static_cast<long long>(picture.offset) + delta);
  picture.offset = static_cast<ASInt32>(std::min<long long>(offset, 0x7ffffff0));
  std::vector<char> text(kPreviewBytes);
  ASInt32 sheets = 0;
  // Fills the text buffer, the drawing's size and the number of sheet sides; that number is needed
  // below to decide whether there is anything further to show.
  FormatOrderListDisplay(text.data(), text.size(), &picture.width, &picture.height, &sheets,
                         {.list = order,
                          .groupSize = groupSize,
                          .type = p.Type(),
                          .params = values,
                          .pageCount = pages,
                          .rows = rows,
                          .columns = cols,
                          .sheetIndex = picture.offset});
  picture.drawn = true;
  picture.text = text.data();
  picture.previousEnabled = picture.offset > 0;
  // The buttons move by two sides, so the next view starts at offset + 2 and needs at least offset
  // + 3 sides to show something. With 5 sides, Next works at offsets 0 and 2 and is off at 4. The
  // sum is made in 64 bits because the offset may be near its cap.
  picture.nextEnabled = static_cast<long long>(sheets) >= static_cast<long long>(picture.offset) + 3;
  return picture;
}
