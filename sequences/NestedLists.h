// What the composite commands (Condition, split and merge) share about the
// command lists they hold under "Subcommands": the play control a nested
// replay gets, the description lines of a nested list, and whether a list
// has anything to play.
#pragma once

#include <string>

#include "core/cabinet/ZvCab.h"

// A new play control for the nested replays of a run: a copy of the
// params' ".PlayControl" (an empty one without it) with "Interactive" false
// and no "UseActiveAVDoc", so nested commands run without their dialogs. The
// caller's own play control is never changed (it steers the rest of the
// enclosing list). With batch, "OverrideUI" becomes Batch. Caller owns it.
ZvCabPtr NewNestedPlayControl(SZvCab* params, bool batch);

// Appends a line under the next numeric key of lines: as many spaces as the
// indent's absolute value, then the text (cut to 1,999 bytes, whole characters).
void DescriberAppendLine(SZvCab* lines, const char* text, int indent);
// Appends the short description of the list (a list without records, or a
// missing one, gives the "no commands" line), one level in.
void DescriberAppendShortList(SZvCab* lines, SZvCab* list);

// True when the list is missing, has no numeric keys or holds nothing playable.
bool NestedListEmpty(SZvCab* list);

// Text cut to limit - 1 bytes without a split UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t limit);
