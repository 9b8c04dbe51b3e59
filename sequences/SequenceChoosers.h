// Two small modal choosers over the sequences library: a category and a
// sequence, or a category alone (the custom panel editor offers them). Each
// remembers its last choice for the run of the host.
#pragma once

#include <string>

#include "host/api/ASTypes.h"

// Shows the chooser with the title (and, when given, the text under the
// sequences picture). True on OK with a choice: the category's key in the
// category list ("*" + key for the extra library) and the sequence's whole
// name. OK without a choice keeps the chooser open with a message.
bool ChooseCategoryAndSequence(const char* title, const char* text, ASAtom* category, std::string* sequence);
bool ChooseSequenceCategory(const char* title, const char* text, ASAtom* category);
