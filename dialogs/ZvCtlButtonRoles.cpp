// The roles push buttons play for the keyboard and the button order.
#include "dialogs/ZvCtlButtonRoles.h"

#include <cstring>

#include "core/messages/MessageTable.h"

namespace {

// Compares the shown text with the message as it reads now. A button without text, or a missing or
// empty message, matches nothing.
bool Titled(const SZvCtlElem* button, const char* key) {
  const char* caption = GetSystemMessage(key);
  return button->text && caption && *caption && std::strcmp(button->text, caption) == 0;
}

}  // namespace

int ZvCtlButtonWithRole(SZvCtlElem* const* buttons, int count, EZvCtlButtonRole role) {
  if (!buttons) return -1;
  if (role == EZvCtlButtonRole::Default) {
    // The flag is sought in the whole row before any number, so a flagged button at index 3 wins
    // over number 1 at index 0.
    for (int i = 0; i < count; ++i)
      if (buttons[i]->flags & zvCtlFlag_VerifyStoreClose) return i;
    for (int i = 0; i < count; ++i)
      if (buttons[i]->controlId == 1) return i;
    return -1;
  }
  for (int i = 0; i < count; ++i)
    if (buttons[i]->controlId == 2) return i;
  // Keys form the outer loop: a Cancel title anywhere beats an earlier Close title.
  for (const char* key : {"common.button.cancel", "common.button.close"})
    for (int i = 0; i < count; ++i)
      if (Titled(buttons[i], key)) return i;
  int closing = -1;
  for (int i = 0; i < count; ++i) {
    if (!(buttons[i]->flags & zvCtlFlag_CloseWithId)) continue;
    // Flagged buttons at 1 and 4 give -1; one at 1 alone gives 1.
    if (closing >= 0) return -1;
    closing = i;
  }
  return closing;
}
