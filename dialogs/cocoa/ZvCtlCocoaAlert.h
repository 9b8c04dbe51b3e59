// Alert windows built with the dialog framework: the text and one to three
// buttons. The description holds the alert icon element (resource 104) in
// front of the text; icon elements have no view of their own on this
// platform, so no picture is drawn for it.
#pragma once

struct SZvCab;

// Shows a modal alert with the text and one to three buttons (buttons[0] is
// the default, the last of two or more the cancel button). Answers the button
// number 1 to 3, or 7 when the window was closed otherwise.
int ZvCtlCocoaAlert(const char* title, const char* text, const char* const* buttons, int count);
// The same, opening where the last alert using the position cabinet was
// left and storing its place there when it ends with its first button (the
// cabinet is lent; null keeps no place).
int ZvCtlCocoaAlertWithPositions(const char* title, const char* text, const char* const* buttons, int count,
                                 SZvCab* positions);
