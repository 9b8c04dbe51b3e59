// The colour dialog: the window in which the user picks a colour string (the
// forms of ImpCol.h) by mode (Default, CMYK, RGB, hexadecimal, gray,
// registration), with a live preview drawn as a PDF picture and the system
// colour picker. Its elements can also be placed inside other dialogs, and
// its preview element beside their colour buttons.
//
// The dialog edits the display keys of ImpCol.h in the caller's cabinet;
// ".E1" holds the colour string of the current values, rewritten at every
// change (the preview reads it). Element callbacks never raise: host errors
// while drawing a preview are reported as warnings.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// Runs the colour dialog modally on the cabinet, whose string under the key
// is the colour (the current colour is put there when the key is absent;
// null means "Default"). defaultCaption labels the Default choice (null: the
// message "impcol.fmt.default"); previewFallback is the colour the preview
// shows for Default (may be null). True when the user pressed OK: the new
// colour string is then under the key. The display keys and ".E1" stay in
// the cabinet either way.
ASBool ImpColSelect(const char* current, const char* key, const char* defaultCaption, const char* previewFallback,
                    SZvCab* cab);

// The colour dialog's description: title "impcol.dlg.title", the colour
// elements, OK (id 1) and Cancel (id 2). The caller owns it.
SZvCtlDialog* ImpColSimpleDialog(void* ignored, const char* defaultCaption, const char* previewFallback);

// Adds the colour elements under the parent (null: top level): the mode
// radios (".ColMode"), one page of fields per mode, the picker button and
// the preview of ".E1" (400 x 50 points). Answers the Default radio.
SZvCtlElem* ImpColElements(SZvCtlDialog* dialog, SZvCtlElem* parent, void* ignored, const char* defaultCaption,
                           const char* previewFallback);

// Adds a colour preview element of width x height points that fills itself
// with the colour under the key in the dialog's current values (the fallback
// for an empty or "Default" colour). Answers the element.
SZvCtlElem* ImpColPDFCtlPreview(SZvCtlDialog* dialog, SZvCtlElem* parent, std::uint32_t flags, const char* key,
                                const char* fallback, ASInt16 width, ASInt16 height);

// ---- Element callbacks (user data: the dialog's slot holding the preview
// element, or for the preview the private cabinet of ImpColPDFCtlPreview)

// Writes the colour string of the current display values under ".E1" of the
// run's value cabinet and sends the refresh trigger to every element.
int ImpColDialogRegeneratePreview(SMacDialogInfo* window, int controlId, int trigger, void* slot);
// Switching to RGB from a hexadecimal colour carries its channels over.
int ImpColDialogModeChangedToRGB(SMacDialogInfo* window, int controlId, int trigger, void* slot);
// Switching to hexadecimal (or registration) from an RGB colour carries it over as ".Web".
int ImpColDialogModeChangedToWeb(SMacDialogInfo* window, int controlId, int trigger, void* slot);
// Runs the system colour picker from the current RGB (or hexadecimal)
// colour; a picked colour switches the dialog to RGB with its channels.
int ImpColourPicker(SMacDialogInfo* window, int controlId, int trigger, void* slot);
// Redraws a colour preview from the current values.
int ImpColPDFCtlRegenerate(SMacDialogInfo* window, int controlId, int trigger, void* previewCab);

// The export procedure of the hexadecimal field ".Web": loads the text (or
// "ffffff"), stores it trimmed, and verifies six hexadecimal digits (with
// its own feedback, the error "impcol.err.hex").
int ImpColWebColourExportCallback(SMacDialogInfo* window, int controlId, int callType, SZvCab* cab, const char* key,
                                  void* userData);
