// The roles push buttons play for the keyboard and the button order: the
// default button (Return, drawn as the default, at the right of its row) and
// the Cancel button (Escape, just before it). One rule for every dialog, so
// that no dialog lacks either where it has a button that can play it.
#pragma once

#include "dialogs/ZvCtlTypes.h"

enum class EZvCtlButtonRole { Default, Cancel };

// The index within buttons (push buttons of one dialog or one row) of the one
// that plays the role, -1 when none does.
// - Default: the button that verifies, stores and closes (flag 0x1), else the
//   one numbered 1.
// - Cancel: the one numbered 2, else one titled Cancel or Close, else the one
//   button that closes with its number (flag 0x2) when only one does: several
//   such buttons (About's Help and More) are choices, not a way out.
int ZvCtlButtonWithRole(SZvCtlElem* const* buttons, int count, EZvCtlButtonRole role);
