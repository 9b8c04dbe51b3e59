// Alert windows built with the dialog framework: an icon of the alert's
// kind, the text and one to three buttons. The icon element is resource 104
// (the plug-in's icon, a question mark: questions show it); a note, a
// warning and an error name their own pictures ("alert-note.svg",
// "alert-caution.svg", "alert-stop.svg").
#pragma once

#include <QString>

#include "core/messages/MessageOutput.h"

struct SZvCab;

// Shows a modal alert with the text, the icon of its kind and one to three
// buttons (buttons[0] is the default, the last of two or more the cancel
// button). Answers the button number 1 to 3, or 7 when the window was closed
// otherwise. The kind has no default: every caller says what its alert is.
int ZvCtlCocoaAlert(const char* title, const char* text, const char* const* buttons, int count, EAutoMessageType kind);
// The same, opening where the last alert using the position cabinet was
// left and storing its place there when it ends with its first button (the
// cabinet is lent; null keeps no place).
int ZvCtlCocoaAlertWithPositions(const char* title, const char* text, const char* const* buttons, int count,
                                 SZvCab* positions, EAutoMessageType kind);
// The name filters of a file panel for its type flags (kZvPanelType... of
// core/platform): the types named, no "All files"; empty for any file.
QString ZvCtlCocoaPanelFilter(unsigned flags);
// The bundle picture an alert of that kind shows in its icon element (empty:
// the element's own resource).
const char* ZvCtlCocoaAlertPicture(EAutoMessageType kind);
