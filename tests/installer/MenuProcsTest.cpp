// Menu choices in an installer dialog go to the menu procedures first and,
// when none handles them, to the dialog's own menu actions.
#include "InstallerTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlActions.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/cocoa/ZvMenu.h"
#include "installer/InstallerUi.h"

namespace {

std::vector<std::string> gHeard;

int DialogMenuAction(SMacDialogInfo* window, int, int, void*) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  gHeard.push_back("dialog:" + std::to_string(ZvCabGetInt(data->runCab, "MenuId", -1)));
  return zvCtlCbGoOn;
}

int Proc(int tag, void* user) {
  gHeard.push_back(std::string(static_cast<const char*>(user)) + ":" + std::to_string(tag));
  return std::string(static_cast<const char*>(user)) == "handles" ? 1 : 0;
}

// Runs a dialog with a menu action, chooses the tags over it, quits.
void ChooseOverADialog(std::vector<int> tags) {
  ZvCtlDialogPtr dialog(InstallerDialogCreateDialog("Menus"));
  SZvCtlElem* text = ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "Text", nullptr);
  ZvCtlSetActionCallback(text, zvCtlTrigDialogMenuItem, DialogMenuAction, nullptr);
  InstallerDialogButtons(dialog.get(), nullptr, kInstallerButtonQuitDefault);
  DialogDriver driver;
  driver.Then([tags](ZvCtlCocoaWindow* w) {
    for (int tag : tags) ZvCtlCocoaExecuteMenuItem(w->Data()->window, nullptr, tag);
    Press("2")(w);
  });
  ZvCabPtr values(ZvCabNewInner());
  EXPECT_EQ(InstallerDialogRun(dialog.get(), values.get()), kInstallerResultQuit);
}

class MenuProcs : public InstallerWorld {};

}  // namespace

TEST_F(MenuProcs, AChoiceReachesTheProceduresFirstThenTheDialog) {
  gHeard.clear();
  ChooseOverADialog({7});
  EXPECT_EQ(gHeard, (std::vector<std::string>{"dialog:7"}));

  static char any[] = "any", handles[] = "handles";
  ZvMenuAddExecProc(Proc, any, -1);
  ZvMenuAddExecProc(Proc, handles, 7);
  gHeard.clear();
  ChooseOverADialog({7, 8});
  // 7: heard by every-tag procedure, handled by its own; 8: nobody handles it.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"any:7", "handles:7", "any:8", "dialog:8"}));
  EXPECT_EQ(ZvMenuCallExecProc(7), 1);
  EXPECT_EQ(ZvMenuCallExecProc(9), 0);
  ZvMenuClearExecProcs();
  EXPECT_EQ(ZvMenuCallExecProc(7), 0);
}
