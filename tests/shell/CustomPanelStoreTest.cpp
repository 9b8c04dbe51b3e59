// Saved custom panels on the scratch settings folder: save, rename,
// duplicate, delete, delete-all with its backup first, unique names.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "core/messages/MessageTable.h"
#include "shell/CustomPanelModel.h"
#include "shell/CustomPanelStore.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gBackupReasons;
int gAutobackups = 0;
// The panels still saved when the internal backup ran.
std::vector<std::string> gNamesAtBackup;

class CustomPanelStore : public ::testing::Test {
 protected:
  void SetUp() override {
    gBackupReasons.clear();
    gAutobackups = 0;
    SetCustomPanelBackupProcs({[] { return ++gAutobackups > 0; },
                               [](const char* reason) {
                                 gBackupReasons.emplace_back(reason);
                                 gNamesAtBackup = SavedPanelNames();
                                 return true;
                               }});
    DeleteAllSavedPanels();
    // Emptying the store can itself ask for a backup when an earlier test left panels behind, so
    // the reasons are cleared a second time. gNamesAtBackup needs no clearing, as each backup
    // overwrites it.
    gBackupReasons.clear();
  }
  void TearDown() override { SetCustomPanelBackupProcs({}); }
};

TEST_F(CustomPanelStore, SaveRenameDuplicateDelete) {
  SavePanelGivenQuadLines("A", "TB\tx\tNup\n");
  SavePanelGivenQuadLines("B", "TB\ty\tAbout\n");
  // Saving under a used name replaces the lines and adds no second entry.
  SavePanelGivenQuadLines("A", "TB\tz\tUndo\n");
  EXPECT_EQ(SavedPanelNames(), (std::vector<std::string>{"A", "B"}));
  ASSERT_TRUE(GetSavedPanelLines("A"));
  EXPECT_EQ(*GetSavedPanelLines("A"), "TB\tz\tUndo\n");
  EXPECT_GT(gAutobackups, 0);

  EXPECT_TRUE(RenameSavedPanel("A", "B"));  // replaces the old B
  EXPECT_EQ(SavedPanelNames(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(*GetSavedPanelLines("B"), "TB\tz\tUndo\n");
  EXPECT_FALSE(RenameSavedPanel("missing", "C"));

  EXPECT_TRUE(DuplicateSavedPanel("B", "C"));
  EXPECT_FALSE(DuplicateSavedPanel("missing", "D"));
  EXPECT_EQ(SavedPanelNames(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(*GetSavedPanelLines("C"), "TB\tz\tUndo\n");

  DeleteSavedPanel("B");
  DeleteSavedPanel("missing");
  EXPECT_EQ(SavedPanelNames(), (std::vector<std::string>{"C"}));
  EXPECT_FALSE(DoesSavedPanelExistWithName("B"));
  EXPECT_TRUE(DoesSavedPanelExistWithName("C"));
  EXPECT_FALSE(GetSavedPanelLines("B"));
  // Saving, renaming, duplicating and deleting single panels must not ask for the backup that
  // carries a reason.
  EXPECT_TRUE(gBackupReasons.empty());
}

TEST_F(CustomPanelStore, DeleteAllBacksUpFirst) {
  SavePanelGivenQuadLines("A", "");
  SavePanelGivenQuadLines(kCustomControlPanelInternalName, FlexibuttonLinesForDefaultPanel().c_str());
  EXPECT_TRUE(CustomControlPanelExists());
  DeleteAllSavedPanels();
  ASSERT_EQ(gBackupReasons.size(), 1u);
  EXPECT_EQ(gBackupReasons[0], GetSystemMessage("uivf.seq.backup.reason.resetpanels"));
  // Both names were still stored when the callback ran, which proves the backup comes before the
  // deletion.
  EXPECT_EQ(gNamesAtBackup.size(), 2u);
  EXPECT_TRUE(SavedPanelNames().empty());
  EXPECT_FALSE(CustomControlPanelExists());
}

TEST_F(CustomPanelStore, UniqueNames) {
  EXPECT_EQ(GetUniquePanelNameNotAlreadySaved("Panel"), "Panel");
  SavePanelGivenQuadLines("Panel", "");
  SavePanelGivenQuadLines("Panel 2", "");
  EXPECT_EQ(GetUniquePanelNameNotAlreadySaved("Panel"), "Panel 3");
  const std::string custom = GetSystemMessage("common.panel.custom");
  EXPECT_EQ(GetUniquePanelNameNotAlreadySaved(custom.c_str()), custom);
  SavePanelGivenQuadLines(kCustomControlPanelInternalName, "");
  // The custom control panel is stored under its internal name, yet its shown name counts as taken
  // once it is saved.
  EXPECT_EQ(GetUniquePanelNameNotAlreadySaved(custom.c_str()), custom + " 2");
  DeleteCustomControlPanelDefinition();
  EXPECT_FALSE(CustomControlPanelExists());
  // Long bases are cut to whole characters.
  std::string longBase;
  for (int i = 0; i < 100; ++i) longBase += "\xC3\xA9";
  // Each character takes two bytes, so the 200-byte base comes back as 99 whole characters, 198
  // bytes.
  EXPECT_EQ(GetUniquePanelNameNotAlreadySaved(longBase.c_str()).size(), 198u);
}

}  // namespace
