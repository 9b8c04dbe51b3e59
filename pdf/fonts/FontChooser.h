// Font choice in dialogs: the recent-font pull-down (standard and recently
// used fonts, then "choose another font..."), the plain font pull-down, the
// font chooser window that lists every font of the machine that can be
// embedded, searchable by name, the wait window shown while the system
// fonts are read, and the embedded-font records a dialog obtains for the
// font the user picked.
//
// Standard fonts are shown by their display names and stored by their
// export names ("TR", "HB", ...); other fonts by their system font names.
// The recent-font list lives in a persistent store chosen by the selector
// that the plug-in registers at start-up (SetFontListPersistSelector); with
// none registered it is kept in memory only.
#pragma once

#include "dialogs/ZvCtlTypes.h"

struct SZvCabPersist;
struct SStringMru;
struct SFontEmbedInfo;

// ---- Set-up

// Picks the persistent store for a name ("MRU:Font"); may answer null.
using FontListPersistSelector = SZvCabPersist* (*)(const char* name);
// Registers the selector (null withdraws it); used when the recent-font list
// is first made.
void SetFontListPersistSelector(FontListPersistSelector selector);
// The recent-font list of the plug-in (made on first use: at most 10
// entries, written at each addition; lent).
SStringMru* FontListMru();
// Forgets the recent-font list and the chooser's kept values (the plug-in's
// end; tests). The next use makes them anew.
void ReleaseFontChooserState();

// ---- Elements

// The recent-font pull-down under the parent, exporting the chosen font's
// caption under exportKey; with recordKey, the dialog keeps embedded-font
// records under that key. The caller's callback hears selection changes and
// loads. Answers the element.
SZvCtlElem* ZvCtlNewFontListMruElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags,
                                    const char* exportKey, const char* recordKey, ZvCtlActionCallback callback,
                                    void* userData);
// A pull-down of the fonts whose caption contains the search text,
// exporting the chosen caption under the key. Answers the element.
SZvCtlElem* ZvCtlNewFontListElem(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* exportKey,
                                 const char* searchText);

// ---- The chooser

// Runs the font chooser modally. The chosen font's name (a text that lives
// for the process), or null when the user cancelled. The last search and
// choice are kept for the next run.
const char* ZvFontChooser();

// ---- Embedded-font records of a dialog

// The record of the font selected in a recent-font pull-down, for its record
// key; null without a record key, without a selection, or when the font
// cannot be embedded.
SFontEmbedInfo* FontListElemGetSelectedFontEmbedInfo(SMacDialogInfo* window, SZvCtlElem* elem);
// The dialog's record for a font under the record key, made (deferred, for no
// document) on first need; a font that failed once for the key answers null
// without a second try. The dialog's description owns the records. Host
// errors pass on.
SFontEmbedInfo* FontListElemGetFontEmbedInfoForFontNameAndDialog(SMacDialogInfo* window, const char* recordKey,
                                                                 const char* fontName);
// Destroys a record kept in a dialog (without finalising it).
void ZvCabDestroyPFontEmbedInfo(void* info);

// ---- The wait window

// Shows the wait window ("reading fonts"), closing one still open.
void CreateFontWaitDialog();
// Closes the wait window when one is open.
void CloseFontWaitDialog();
// The open wait window, or null.
SMacDialogInfo* FontWaitDialogHandle();

// ---- Callbacks
int FontListMruElemCallback(SMacDialogInfo* window, int controlId, int trigger, void* elem);
int ZvFontChooserDialogSearchStringChanged(SMacDialogInfo* window, int controlId, int trigger, void* listElem);
int ZvFontChooserDialogEnableDisableResetButton(SMacDialogInfo* window, int controlId, int trigger, void* button);
int ZvFontChooserDialogResetSearchString(SMacDialogInfo* window, int controlId, int trigger, void* edit);
