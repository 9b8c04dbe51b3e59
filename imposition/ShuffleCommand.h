// The shuffle command ("Shuffle"): reorders, duplicates, blanks and turns the
// pages of the front document group by group by an order list (the engine's
// OrderList.h and Shuffle.h do the work). This module holds its command
// manager and default parameters, the describer, the binding-type phrase,
// the group-size feedback, rule validation and what the preview draws; the
// dialogs are in ShuffleDialogs.h and the assistant's logic in
// ShuffleAssistant.h.
#pragma once

#include <cstddef>
#include <string>

#include "commands/CmdParamsCheck.h"
#include "host/api/ASTypes.h"

struct SZvCab;

// ---- The command
// The command manager (the caller owns it until the registry adopts it);
// "Control:Start" is the engine's shuffle.
// The command's check of its parameters (its dialog's too): the group size
// and the preview's counts, and a rule that orders a group.
void ShuffleCheckParams(SZvCab* params, PDDoc doc, CmdParamRefusals* refusals);
SZvCab* NewCmdMgrForShuffle();
// A new cabinet of the default parameters (the caller owns it).
SZvCab* NewShuffleDefaultParams();
// "Describer": a new cabinet of description lines (the caller owns it).
SZvCab* CmdMgrShuffleDescriber(SZvCab* manager, SZvCab* params);
// The binding-type phrase of the parameters' "Type", at most size - 1 bytes,
// always terminated.
void ShuffleOrderDescription(SZvCab* params, char* buffer, std::size_t size);

// ---- What the dialogs show and check (pure)
// The group-size feedback line for the values: empty when not interactive,
// "uiimp.5.noactivedoc" without a document (documentPages below 0), else the
// page and group counts of "PageCount" when it is at least 1, else of the
// document's pages.
std::string ShuffleGroupSizeFeedback(SZvCab* values, bool interactive, ASInt32 documentPages);
// Validates the rule of params: an empty "Order" is refused, then the list is
// verified against "GroupSize". Duplicated and lost pages are allowed (at most
// a question, none when quiet) with "NewDoc" (absent: in place), for the preview,
// or without a user. True when the rule may run. A refusal is shown, or, with
// `refusal` given, its text put there for the dialog to say beside the rule.
bool ShuffleRuleValidationForCab(SZvCab* params, bool preview, bool interactive, bool quiet,
                                 std::string* refusal = nullptr);
// The options dialog's working flag: ".UI.RestartAfterGroups" is whether
// "RestartAfterGroups" is above 0; afterwards, unless the flag is set,
// "RestartAfterGroups" becomes 0.
void ShuffleOptionsDialogParamsInput(SZvCab* params);
void ShuffleOptionsDialogParamsOutput(SZvCab* params);

// What the preview dialog shows for the values moved by delta sheet sides.
struct SShufflePreviewPicture {
  bool drawn = false;      // false: a blank 10 x 10 drawing
  ASInt32 offset = 0;      // the first sheet side shown (to store as ".SheetOffset")
  std::string text = " ";  // the content stream
  ASInt32 width = 10, height = 10;
  bool previousEnabled = false, nextEnabled = false;
};
// Draws for rows and columns of 1..10 and an existing "Order"; the page count
// is "PageCount", else documentPages (when at least 0), 0 becoming 8.
SShufflePreviewPicture ShufflePreviewMake(SZvCab* values, ASInt32 delta, ASInt32 documentPages);
