// The shuffle: reorders the pages of a document group by group by an order
// list (OrderList.h), in the document or in a new one ("NewDoc"). Pages are
// copied to the end and the originals deleted when the "AllowPageDuplication"
// preference allows it, else moved one by one. A cancel or a failure leaves
// the document as it was (a new document is closed instead).
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// The most pages a shuffle may produce (list entries times groups).
inline constexpr ASInt64 kShuffleMaxOutputPages = 1000000;

// The number in the title of the next shuffled new document (starts at 1).
extern ASInt32 shuffledDocNumber;

// Runs a shuffle on the view's document (when a view is given) or on the
// document, with the parameters "Order", "GroupSize", "Type",
// "PagesPerRepeat", "RestartAfterGroups" and "NewDoc". True on success;
// false after a refusal (shown), a cancel or "no" to a question. Host errors
// pass on after the document was put back.
bool OrderListExecuteFromCab(AVDoc view, PDDoc document, SZvCab* params);

// Stores ShuffleCallBackStart as the command's "Control:Start".
void ShuffleFillProcessControlCab(SZvCab* control);
// Runs the shuffle on the process's source and "Params"; stopped when it
// does not succeed.
EProcManOutcome ShuffleCallBackStart(SZvCab* process, SZvCab* arguments);
