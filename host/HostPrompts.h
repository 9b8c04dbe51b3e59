// The scripted answers a run without a person queues for the prompts to come:
// plain records shared by the host's view layer (its alerts, file panels and
// popup menus take them) and the script reader of host/qt/QtScript.h, which
// the installer links without the rest of the host.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zvhost {

// A scripted choice for the next popup menu, the host's (AVMenuDoPopUp) or a
// dialog's: the item's title (without "&", ignoring case), its
// language-independent name (host menus) or its tag (dialog menus).
struct PopupChoice {
  std::string item;
  int line = 0;  // the script line that gave it (0: none)
};

// A scripted answer for the next prompt (alert, open or save dialog, or a
// dialog of the plug-in): the button to press and element values to set.
struct PromptAnswer {
  std::string button;
  std::vector<std::pair<std::string, std::string>> values;
  int line = 0;  // the script line that gave it (0: none), for messages about it
};

}  // namespace zvhost
