// Three small page-order commands whose work the engine does
// (ReverseEvenOdd.h, JoinPlace.h): even/odd ("EvenOddShuffle": odd pages
// first, reversing or turning the even pages, splitting into an odd and an
// even document, merging the two), reverse ("ReversePageOrder", in place or
// into a new document) and join ("Join2Pages": the current page and the next
// side by side on one sheet). This module holds their command managers,
// dialogs or prompts, checks, describers and start callbacks.
#pragma once

#include "commands/CmdTypes.h"
#include "host/api/ASTypes.h"

struct SZvCab;
struct SMacDialogInfo;

// ---- Even/odd
SZvCab* NewCmdMgrForEvenOddShuffle();
// "Action" "No", "ReverseEven" and "FlipEven" false (the caller owns it).
SZvCab* NewEvenOddDefaultParams();
// The dialog; 1 to run, 0 to cancel.
ASBool CmdMgrEvenOddShuffleUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrEvenOddShuffleDescriber(SZvCab* manager, SZvCab* params);
// True when "Action" is "No" or "OddsFirst" (an unknown action counts as "No").
ASBool EvenOddPropertyCanHandleAToA(SZvCab* control, SZvCab* params);
// The OK check on the exported values: an error (or a refused question)
// keeps the dialog open (false). frontPages is the front document's page
// count (-1: none).
bool EvenOddValuesOk(SZvCab* values, bool interactive, ASInt32 frontPages);
// The OK button's callback (EvenOddValuesOk on the dialog's current values).
int EvenOddClickOk(SMacDialogInfo* window, int controlId, int trigger, void* userData);

// ---- Reverse
SZvCab* NewCmdMgrForReverseDocument();
// The prompt: new document, same document or cancel; stores "NewDoc".
ASBool CmdMgrReverseDocumentUI(SZvCab* manager, SZvCab* params);
SZvCab* CmdMgrReverseDocumentDescriber(SZvCab* manager, SZvCab* params);
// Reverses the whole source document, in place or into a new one ("NewDoc").
EProcManOutcome ReverseDocumentCallBackStart(SZvCab* process, SZvCab* arguments);

// ---- Join
SZvCab* NewCmdMgrForJoin2Pages();
// Refuses when the front document's current page is its last; else asks.
ASBool CmdMgrJoin2PagesUI(SZvCab* manager, SZvCab* params);
// No lines.
SZvCab* CmdMgrJoin2PagesDescriber(SZvCab* manager, SZvCab* params);
// Joins the window's current page and the next; without a window (a replay)
// only a 2-page document is joined, else the process is cancelled. The last
// page current is refused and cancelled too.
EProcManOutcome Join2PagesCallBackStart(SZvCab* process, SZvCab* arguments);
