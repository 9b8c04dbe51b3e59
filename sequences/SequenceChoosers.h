// Two small modal choosers over the sequences library: a category and a
// sequence, or a category alone (the custom panel editor offers them). Each
// remembers its last choice for the run of the host.
#pragma once

#include <cstddef>

// Shows the chooser with the title (and, when given, the text under the
// sequences picture). True on OK with a choice: the category's name and the
// sequence's name are copied out, each cut to its buffer on a whole UTF-8
// character. OK without a choice keeps the chooser open with a message.
bool ChooseCategoryAndSequence(const char* title, const char* text, char* category, std::size_t categorySize,
                               char* sequence, std::size_t sequenceSize);
bool ChooseSequenceCategory(const char* title, const char* text, char* category, std::size_t categorySize);
