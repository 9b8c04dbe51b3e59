// Alert windows built with the dialog framework.
#pragma once

// Shows a modal alert with the text and one to three buttons (buttons[0] is
// the default, the last of two or more the cancel button). Answers the button
// number 1 to 3, or 7 when the window was closed otherwise.
int ZvCtlCocoaAlert(const char* title, const char* text, const char* const* buttons, int count);
