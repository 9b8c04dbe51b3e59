// Stock modal prompts (a line of text, a choice among radio labels),
// elements shown or enabled only in interactive runs, and small services:
// the callback that keeps a feature's "my dialog is open" pointer, and
// cabinet entries that release a host path or close a document when freed.
//
// The prompts run through the framework's modal run, so a headless script
// answers them like any dialog: the text field is named "S", the choices ".E1".
#pragma once

#include <cstddef>

#include "dialogs/ZvCtlTypes.h"

// ---- Modal prompts ----
// Asks for a line of text (initial text shown). True when confirmed: the
// answer is then in buffer, at most size - 1 bytes, terminated (never cut
// inside a UTF-8 character). False when cancelled or size is 0 (buffer unchanged).
// The verify callback, when given, runs on the OK click with userData.
bool ZvCtlStock_RunStringPrompt(char* buffer, std::size_t size, const char* initial, const char* prompt,
                                const char* title, ZvCtlActionCallback verify, void* userData);
// Verify callback refusing an empty answer with "common.err.blank".
int ZvCtlStock_RunStringPrompt_Callback_NotEmpty(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// One radio per label of the null-terminated array; answers the chosen index,
// or -1 when cancelled. prompt and after (text below the radios) may be null.
int ZvCtlStock_RunRadioPrompt(const char* prompt, const char* after, const char* const* labels, int initial,
                              const char* title);

// ---- Interactive-only elements (the run cabinet's "Interactive", default true) ----
void ZvCtlStock_SetElemHiddenUnlessInteractive(SZvCtlDialog* dialog, SZvCtlElem* elem);
void ZvCtlStock_SetElemDisabledUnlessInteractive(SZvCtlDialog* dialog, SZvCtlElem* elem);
// Does nothing: the plug-in is always the host's plug-in here.
void ZvCtlStock_SetElemDisabledUnlessPlugin(SZvCtlDialog* dialog, SZvCtlElem* elem);
// Their initialise callbacks (user data: the element).
int ZvCtlStock_HideUnlessInteractive(SMacDialogInfo* window, int controlId, int trigger, void* userData);
int ZvCtlStock_DisableUnlessInteractive(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// Whether the shown dialog runs interactively (true when unknown).
bool ZvCtlStockDialogIsInteractive(SMacDialogInfo* window);

// ---- Services ----
// Callback keeping *(SMacDialogInfo**)userData set to the window while the
// dialog is open (set on initialise, cleared on closing). Answers 0.
int ZvCtlCallbackAutoActiveDialogPtr(SMacDialogInfo* window, int controlId, int trigger, void* userData);
// Stores the host path as a named pointer "ASPathName" released through the
// default file system when the entry goes. The cabinet takes the path.
void ZvCabPutASPathName(SZvCab* cab, const char* key, ASPathName path);
// Stores the document as a named pointer "ZvPDDoc" closed when the entry
// goes (a null document is never closed). The cabinet takes the document.
void ZvCabPutPDDocCloseOnFree(SZvCab* cab, const char* key, PDDoc doc);
