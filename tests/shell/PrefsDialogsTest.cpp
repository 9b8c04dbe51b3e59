// The preferences dialogs on the recording fake platform: the overrides
// dialog (reset, confirm, cancel), the preferences dialog's tabs, storing
// and applying, and the more-options dialog behind Shift.
#include <gtest/gtest.h>

#include "../dialogs/FakePlatform.h"
#include "ShellTestSupport.h"
#include "core/cabinet/ZvCabValues.h"
#include "commands/CommandSeams.h"
#include "shell/CustomPanelSettings.h"
#include "shell/GeneralPrefs.h"
#include "shell/PrefsDialogs.h"

namespace {

// A host whose modifier keys the test sets.
class KeysHost : public FakeHost {
 public:
  // Answered as it stands for each query during the test; 0 means that no key is held.
  unsigned keys = 0;
  unsigned ModifierKeys() override { return keys; }
};

class PrefsDialogs : public ::testing::Test {
 protected:
  // The preferences live in globals such as gPDFXMode and gUIOptions, which outlast the fixture,
  // so they are reset on both sides of a test.
  void SetUp() override { ResetGeneralPrefsForTest(); }
  void TearDown() override { ResetGeneralPrefsForTest(); }

  // The element bound to key (with the atom, for radios), found in the shown dialog.
  static int IdOfKey(SMacDialogInfo* w, const char* key, const char* atom = nullptr) {
    // The buttons of a radio group share one key and differ in the atom in intFirst, so without an
    // atom the first button of the group is answered. If nothing matches, the failure is recorded
    // and -1 returned.
    SZvCtlData* data = ZvCtlDataForDialog(w);
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
      if (!e->exportInfo || !e->exportInfo->key || std::string(e->exportInfo->key) != key) continue;
      if (atom && e->exportInfo->intFirst != static_cast<int>(ASAtomFromString(atom))) continue;
      return ZvCtlPlatformGetElemControlId(data, e);
    }
    ADD_FAILURE() << "no element " << key;
    return -1;
  }
  static int IdOfText(SMacDialogInfo* w, const std::string& text) {
    SZvCtlData* data = ZvCtlDataForDialog(w);
    // The text must match exactly, and the first element created with it wins.
    for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated)
      if (e->text && text == e->text) return ZvCtlPlatformGetElemControlId(data, e);
    ADD_FAILURE() << "no element " << text;
    return -1;
  }

  FakePlatform platform;
  KeysHost host;
};

// Each override has a check box next to its value: E1 goes with RegColour, E2 with PDFX, E3 with
// BleedMode and E4 with Flatten. The parameters hold just the overridden keys, while the dialog's
// values always need something to show.
TEST_F(PrefsDialogs, OverrideValuesBothWays) {
  ZvCabPtr params(ZvCabNewInner());
  ZvCabPutAtom(params.get(), "PDFX", ASAtomFromString("PreserveAll"));
  ZvCabPtr values(PerImpositionPrefsValuesFromParams(params.get()));
  // The fallbacks are the opposite of what is expected, so a missing key fails too.
  EXPECT_TRUE(ZvCabGetBool(values.get(), "E2", false));
  EXPECT_FALSE(ZvCabGetBool(values.get(), "E1", true));
  // Not overridden: the general preference in force.
  EXPECT_EQ(ZvCabGetAtom(values.get(), "RegColour", ASAtomNull), ASAtomFromString("AllSeps"));
  EXPECT_EQ(ZvCabGetAtom(values.get(), "PDFX", ASAtomNull), ASAtomFromString("PreserveAll"));
  // A checked box with no choice stores "?"; unchecked ones remove their key.
  ZvCabPutBool(values.get(), "E3", true);
  // Together with the checked E3 this is a box that was ticked without choosing one of its
  // buttons.
  ZvCabRemove(values.get(), "BleedMode");
  PerImpositionPrefsApplyValues(values.get(), params.get());
  EXPECT_EQ(ZvCabGetAtom(params.get(), "BleedMode", ASAtomNull), ASAtomFromString("?"));
  EXPECT_EQ(ZvCabGetAtom(params.get(), "PDFX", ASAtomNull), ASAtomFromString("PreserveAll"));
  // The values do hold a RegColour, the general one, but its box E1 is unchecked, so it must not
  // be written as an override.
  EXPECT_FALSE(ZvCabKnown(params.get(), "RegColour"));
  EXPECT_FALSE(ZvCabKnown(params.get(), "Flatten"));
}

// The value "X" is no real choice: a key counts as overridden by being there.
TEST_F(PrefsDialogs, ResetAllThenOkRemovesTheFourKeys) {
  ZvCabPtr params(ZvCabNewInner());
  for (const char* key : {"RegColour", "PDFX", "BleedMode", "Flatten"})
    ZvCabPutAtom(params.get(), key, ASAtomFromString("X"));
  ZvCabPutInt(params.get(), "UseFormXObjects", 1);
  bool checkedBefore = false;
  platform.modalScript = [&](SMacDialogInfo* w) {
    // Read before the reset, which unchecks the boxes.
    checkedBefore = ControlOf(w, IdOfKey(w, "E1"))->checked && ControlOf(w, IdOfKey(w, "E4"))->checked;
    Click(w, IdOfText(w, "Reset all"));
    Click(w, 1);
  };
  ASSERT_TRUE(PerImpositionPrefsDialog(params.get()));
  EXPECT_TRUE(checkedBefore);
  EXPECT_FALSE(AnyPerImpositionOverrides(params.get()));
  EXPECT_EQ(ZvCabGetInt(params.get(), "UseFormXObjects", 0), 1);  // not one of the dialog's keys

  // Cancel leaves the parameters alone.
  ZvCabPutAtom(params.get(), "PDFX", ASAtomFromString("IgnoreAll"));
  // The reset changes the dialog's own state, and the parameters are written on OK alone, so the
  // PDFX override outlives Cancel.
  platform.modalScript = [&](SMacDialogInfo* w) {
    Click(w, IdOfText(w, "Reset all"));
    Click(w, 2);
  };
  EXPECT_FALSE(PerImpositionPrefsDialog(params.get()));
  EXPECT_EQ(ZvCabGetAtom(params.get(), "PDFX", ASAtomNull), ASAtomFromString("IgnoreAll"));
}

// On fresh settings, and for a command that overrides nothing, each radio
// group shows the value in force (on fresh settings the defaults; the bleed
// mode's, "Prompt", is its last button).
TEST_F(PrefsDialogs, FreshSettingsShowTheValueInForceInEveryGroup) {
  ReadGeneralPrefs();
  ZvCabPtr values(ZvCabNewInner());
  FillCabForPerImpositionPrefs(values.get());
  std::vector<std::pair<const char*, std::string>> inForce;
  // BleedMode stands last because the check of "Prompt" below reads inForce.back().
  for (const char* key : {"RegColour", "PDFX", "Flatten", "BleedMode"})
    inForce.emplace_back(key, ASAtomGetString(ZvCabGetAtom(values.get(), key, ASAtomNull)));
  // Goes through all radio buttons of the four groups, also those on a tab that is not in front,
  // and checks that the wanted one is on and that the others are off.
  auto expectInForce = [&](SMacDialogInfo* w, const char* dialog) {
    for (const auto& [key, atom] : inForce) {
      SZvCtlData* data = ZvCtlDataForDialog(w);
      for (SZvCtlElem* e = data->dialog->firstCreated; e; e = e->nextCreated) {
        if (e->type != zvCtlRadioButton || !e->exportInfo || std::string(e->exportInfo->key) != key) continue;
        const bool wanted = e->exportInfo->intFirst == static_cast<int>(ASAtomFromString(atom.c_str()));
        EXPECT_EQ(ControlOf(w, ZvCtlPlatformGetElemControlId(data, e))->checked, wanted)
            << dialog << ": " << key << " " << ASAtomGetString(static_cast<ASAtom>(e->exportInfo->intFirst));
      }
    }
  };
  EXPECT_EQ(inForce.back().second, "Prompt");
  bool promptShown = false;
  platform.modalScript = [&](SMacDialogInfo* w) {
    expectInForce(w, "preferences");
    // The tabs are radio buttons as well, bound to E0: E1 is the first tab and E2 the second.
    Click(w, IdOfKey(w, "E0", "E2"));  // the Imposition tab
    // A button can be checked while its tab is hidden, so being visible is asked for separately.
    promptShown = ControlOf(w, IdOfKey(w, "BleedMode", "Prompt"))->checked &&
                  ControlOf(w, IdOfKey(w, "BleedMode", "Prompt"))->visible;
    Click(w, 2);
  };
  EXPECT_FALSE(DoPrefsDialog(0));
  EXPECT_TRUE(promptShown);
  ZvCabPtr params(ZvCabNewInner());
  platform.modalScript = [&](SMacDialogInfo* w) {
    expectInForce(w, "settings for this command");
    Click(w, 1);
  };
  ASSERT_TRUE(PerImpositionPrefsDialog(params.get()));
  // The groups showed values, but no box was checked, so OK must not turn the shown values into
  // overrides.
  EXPECT_FALSE(AnyPerImpositionOverrides(params.get()));
}

TEST_F(PrefsDialogs, PreferencesAreAppliedAndStored) {
  ZvCabPtr stored(ZvCabNewInner());
  ZvCabPutAtom(stored.get(), "BleedMode", ASAtomFromString("Use"));
  // Committing stores the cabinet, and the read that follows brings the stored values into force
  // before the dialog opens.
  CommitGeneralPrefsCab(stored.get());
  ReadGeneralPrefs();
  bool secondPageShown = false, firstPageHidden = false;
  platform.modalScript = [&](SMacDialogInfo* w) {
    EXPECT_TRUE(ControlOf(w, IdOfKey(w, "BleedMode", "Use"))->checked);
    // 100 and 101 are the controls that hold the two tabs' pages, of which one is visible at a
    // time.
    EXPECT_TRUE(ControlOf(w, 100)->visible);
    EXPECT_FALSE(ControlOf(w, 101)->visible);
    Click(w, IdOfKey(w, "E0", "E2"));
    secondPageShown = ControlOf(w, 101)->visible;
    firstPageHidden = !ControlOf(w, 100)->visible;
    Click(w, IdOfKey(w, "BleedMode", "Ignore"));
    Click(w, IdOfKey(w, "PDFX", "PreserveAll"));
    // Back on the first tab: the second tab's choices are still stored.
    Click(w, IdOfKey(w, "E0", "E1"));
    EXPECT_FALSE(ControlOf(w, 101)->visible);
    Click(w, 1);
  };
  ASSERT_TRUE(DoPrefsDialog(0));
  EXPECT_TRUE(secondPageShown);
  EXPECT_TRUE(firstPageHidden);
  // The choice must reach the running program as well as the store: PreserveAll is 1 in the
  // global.
  EXPECT_EQ(gPDFXMode, 1);
  ZvCabPtr now(LoadGeneralPrefsCab());
  EXPECT_EQ(ZvCabGetAtom(now.get(), "BleedMode", ASAtomNull), ASAtomFromString("Ignore"));
  EXPECT_EQ(ZvCabGetAtom(now.get(), "PDFX", ASAtomNull), ASAtomFromString("PreserveAll"));
  // E0 is the tab that was in front, a state of the dialog and no preference.
  EXPECT_FALSE(ZvCabKnown(now.get(), "E0"));
  // Automatic stamping was not touched, so it stays on.
  EXPECT_TRUE(ZvCabGetBool(now.get(), "AutoStamp", false));

  // Cancelled: nothing is stored.
  platform.modalScript = [&](SMacDialogInfo* w) {
    Click(w, IdOfKey(w, "PDFX", "IgnoreAll"));
    Click(w, 2);
  };
  EXPECT_FALSE(DoPrefsDialog(0));
  // Loaded anew, since the cabinet from before the cancelled dialog could not show a change.
  now.reset(LoadGeneralPrefsCab());
  EXPECT_EQ(ZvCabGetAtom(now.get(), "PDFX", ASAtomNull), ASAtomFromString("PreserveAll"));
}

// Switching custom panels off in the preferences switches the custom
// control panel off too.
TEST_F(PrefsDialogs, NoCustomPanelsTurnsTheCustomControlPanelOff) {
  ReadGeneralPrefs();
  // Switched on first, so that the check at the end sees a real change.
  SetUseCustomControlPanel(true);
  platform.modalScript = [&](SMacDialogInfo* w) {
    Click(w, IdOfKey(w, "NoCustomPanels"));
    Click(w, 1);
  };
  ASSERT_TRUE(DoPrefsDialog(0));
  EXPECT_EQ(gNoCustomPanels, 1);
  EXPECT_FALSE(UseCustomControlPanel());
}

// The key counts as held for the whole test. OK in the first dialog opens the second one, which
// calls the script again with two titles collected.
TEST_F(PrefsDialogs, ShiftOnOkShowsTheMoreOptions) {
  ReadGeneralPrefs();
  host.keys = 1;
  std::vector<std::string> titles;
  platform.modalScript = [&](SMacDialogInfo* w) {
    SZvCtlData* data = ZvCtlDataForDialog(w);
    titles.emplace_back(data->dialog->title);
    if (titles.size() == 2) {
      EXPECT_FALSE(ControlOf(w, IdOfKey(w, ".E1"))->checked);
      Click(w, IdOfKey(w, ".E1"));
      Click(w, 1);
      return;
    }
    Click(w, 1);
  };
  ASSERT_TRUE(DoPrefsDialog(0));
  EXPECT_EQ(titles, (std::vector<std::string>{"Preferences", "More preferences"}));
  // The mask 6 takes the two bits of this dialog: .E1 gives 2, and .E2, left unchecked, gives no
  // 4.
  EXPECT_EQ(gUIOptions & 6, 2);
  ZvCabPtr now(LoadGeneralPrefsCab());
  EXPECT_EQ(ZvCabGetInt(now.get(), "UIOptions", 0), 2);
  // The check boxes are folded into UIOptions and must not be stored under their own keys.
  EXPECT_FALSE(ZvCabKnown(now.get(), ".E1"));
}

TEST_F(PrefsDialogs, MoreOptionBits) {
  // .E1 stands for bit 2 and .E2 for bit 4, and other bits are kept: old 1 with both on gives 1 +
  // 2 + 4 = 7. With both keys absent the old value stays as it is, but if .E1 is there, an absent
  // .E2 counts as off, so 6 becomes 0.
  struct Case {
    int e1, e2;  // -1 absent
    ASInt32 old, expected;
  } const cases[] = {
      {-1, -1, 7, 7}, {1, 0, 0, 2}, {0, 1, 2, 4}, {1, 1, 1, 7}, {0, 0, 6, 0}, {0, -1, 6, 0},
  };
  for (const Case& c : cases) {
    ZvCabPtr values(ZvCabNewInner());
    // A value of -1 leaves the key out altogether, which is not the same as storing false.
    if (c.e1 >= 0) ZvCabPutBool(values.get(), ".E1", c.e1 != 0);
    if (c.e2 >= 0) ZvCabPutBool(values.get(), ".E2", c.e2 != 0);
    EXPECT_EQ(PrefsMoreOptions(values.get(), c.old), c.expected) << c.e1 << c.e2 << c.old;
  }
}

}  // namespace
