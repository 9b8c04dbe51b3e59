// The Message command's dialog, run against the dialog framework's recording
// fake platform: OK only with a text, the kind chosen, the feature required.
#include <gtest/gtest.h>

#include "../dialogs/FakePlatform.h"
#include "CommandsTestSupport.h"
#include "commands/CmdColl.h"
#include "commands/MessageCommand.h"

namespace {

// Reads the state from the control data behind the window; control 1 is OK, the one the scripts
// click to accept.
bool OkEnabled(SMacDialogInfo* window) {
  SZvCtlData* data = ZvCtlDataForDialog(window);
  return ControlOf(data, ZvCtlElemFromId(data, 1))->enabled;
}

// The script acts while the dialog is open and notes the state of OK three times: on opening,
// after typing and after emptying the field. Type replaces the whole text, so typing "" empties
// it.
TEST(MessageDialog, OkNeedsATextAndTheKindIsStored) {
  FakePlatform platform;
  std::vector<bool> okStates;
  platform.modalScript = [&](SMacDialogInfo* w) {
    okStates.push_back(OkEnabled(w));
    Type(w, 3, "Check the sheet");
    okStates.push_back(OkEnabled(w));
    Type(w, 3, "");
    okStates.push_back(OkEnabled(w));
    Type(w, 3, "Check the sheet");
    // Choosing control 5 is what gives the type "Note" below; the text is typed again first
    // because OK is disabled without one.
    Click(w, 5);
    Click(w, 1);
  };
  SZvCab* manager = CmdCollFindCommand(nullptr, ASAtomFromString("Message"));
  ZvCabPtr params(ZvCabNewInner());
  EXPECT_TRUE(CmdMgrMessageCommandUI(manager, params.get()));
  EXPECT_EQ(okStates, (std::vector<bool>{false, true, false}));
  EXPECT_STREQ(ZvCabGetString(params.get(), "Message"), "Check the sheet");
  EXPECT_EQ(ZvCabGetAtom(params.get(), "Type", 0), ASAtomFromString("Note"));
  // Written when the dialog is accepted, together with the text and the type; the next test shows
  // that cancelling leaves it out.
  EXPECT_STREQ(ZvCabGetString(params.get(), "Requires"), "vf5base2[VF 5.0/VBF 5.0 alpha]");
}

// Types a new text and leaves through control 2. The dialog must not write while it is being
// edited, so the old message stays and no requirement is added.
TEST(MessageDialog, CancelLeavesTheParameters) {
  FakePlatform platform;
  platform.modalScript = [](SMacDialogInfo* w) {
    Type(w, 3, "changed");
    Click(w, 2);
  };
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutStringCopy(params.get(), "Message", "kept");
  EXPECT_FALSE(CmdMgrMessageCommandUI(CmdCollFindCommand(nullptr, ASAtomFromString("Message")), params.get()));
  EXPECT_STREQ(ZvCabGetString(params.get(), "Message"), "kept");
  EXPECT_FALSE(ZvCabKnown(params.get(), "Requires"));
}

}  // namespace
