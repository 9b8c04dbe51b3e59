// The panels submenu of the Imposition menu: reset, new, customise, the
// standard and custom control panels, then one item per saved panel.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/glue/TextGlue.h"
#include "core/glue/ViewGlue.h"
#include "core/messages/MessageTable.h"
#include "shell/ControlPanel.h"
#include "shell/CustomPanelEdit.h"
#include "shell/CustomPanelStore.h"
#include "shell/CustomPanelWindows.h"
#include "shell/GeneralPrefs.h"
#include "shell/ImpMenus.h"
#include "shell/PlugInMain.h"

namespace {

// Rebuilds the panels submenu from the list of saved panels. The small callbacks here each serve
// one fixed item and forward to the shell's panel functions, while the items of saved panels share
// one callback and are told apart by the name passed as its data. Once the preferences are loaded,
// a fill empties the menu before adding to it, so it can be repeated on the same menu; until then
// it adds just the standard panel's item.
void ResetControlPanelFE(void*) { ResetControlPanel(0); }
void StandardControlPanelFE(void*) { OpenStandardControlPanel(); }
void CustomControlPanelFE(void*) { OpenCustomControlPanel(); }
void CreateFlexibuttonsFE(void*) { UserRequestCreatePanel(false); }
void EditFlexibuttonsFE(void*) { UserRequestEditPanel(nullptr); }

}  // namespace

void PanelsSubMenuFill(AVMenu menu) {
  if (!gVFPrefsLoaded) {
    NewItem(menu, StandardControlPanelLabelText(), "VELM:FolidorPlus5:StandardControlPanel", &StandardControlPanelFE,
            nullptr);
    return;
  }
  // Counted once with four to spare, so that the loop ends even if a removal leaves the count as
  // it was: 6 items allow at most 10 passes.
  const ASInt32 bound = AVMenuGetNumMenuItems(menu) + 4;
  for (ASInt32 i = 0; i < bound && AVMenuGetNumMenuItems(menu) > 0; ++i) {
    // The items behind move up after a removal, so the next one is again at index 0.
    AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, 0);
    AVMenuItemRemove(item);
    AVMenuItemRelease(item);
  }
  NewItem(menu, GetSystemMessage("impmenu.menu.reset.panels"), "VELM:FolidorPlus5:ResetControlPanel",
          &ResetControlPanelFE, nullptr);
  NewItem(menu, GetSystemMessage("impmenu.menu.new.panel"), "VELM:FolidorPlus5:NewPanel", &CreateFlexibuttonsFE,
          nullptr);
  NewItem(menu, GetSystemMessage("impmenu.menu.customize.panels"), "VELM:FolidorPlus5:EditPanels", &EditFlexibuttonsFE,
          nullptr);
  Separator(menu);
  NewItem(menu, StandardControlPanelLabelText(), "VELM:FolidorPlus5:StandardControlPanel", &StandardControlPanelFE,
          nullptr);
  NewItem(menu, CustomControlPanelLabelText(), "VELM:FolidorPlus5:CustomControlPanel", &CustomControlPanelFE, nullptr);
  Separator(menu);
  std::vector<std::string> names;
  for (const std::string& name : SavedPanelNames()) names.emplace_back(PanelTranslateInternalToDisplay(name.c_str()));
  // Sorted by the names as shown, in byte order, so capitals come before small letters.
  std::sort(names.begin(), names.end());
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (names[n] == CustomControlPanelLabelText()) continue;  // its number stays taken
    // The name lives as an atom's text for the rest of the run.
    const char* kept = ASAtomGetString(ASAtomFromString(names[n].c_str()));
    const std::string itemName = "VELM:FolidorPlus5:OpenPanel" + std::to_string(n);
    NewItem(menu, kept, itemName.c_str(), &GenericPanelExecuteMenuItem, const_cast<char*>(kept));
  }
}
