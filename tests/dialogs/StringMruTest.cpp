// Recent-item lists: order and limits, caseless entries, a list committed to
// the settings file and read back, transforms, and the pull-down element.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/persist/ZvCabPersist.h"
#include "dialogs/StringMru.h"
#include "dialogs/ZvCtlExport.h"
#include "host/api/HostCalls.h"

namespace {

// Index 0 is the entry added last, so the vector runs from newest to oldest.
std::vector<std::string> Entries(SStringMru* mru) {
  std::vector<std::string> out;
  for (int i = 0; i < StringMruCurrentEntries(mru); ++i) out.push_back(StringMruGetString(mru, i));
  return out;
}

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a literal pointer. Each test gets a folder of its own, removed with its
    // contents at the end.
    char pattern[] = "/tmp/zv_mru_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
};

TEST(StringMru, OrderAndMaximum) {
  StringMruPtr mru(NewStringMru(nullptr, nullptr, 3, 0));
  for (const char* s : {"C", "B", "A"}) StringMruAddString(mru.get(), s);
  EXPECT_EQ(Entries(mru.get()), (std::vector<std::string>{"A", "B", "C"}));
  // The list is full at 3, so adding "D" pushes out "C", the oldest. Adding "B" again below moves
  // it to the front instead: D, A, B becomes B, D, A with nothing lost.
  StringMruAddString(mru.get(), "D");
  EXPECT_EQ(Entries(mru.get()), (std::vector<std::string>{"D", "A", "B"}));
  StringMruAddString(mru.get(), "B");
  EXPECT_EQ(Entries(mru.get()), (std::vector<std::string>{"B", "D", "A"}));
  EXPECT_EQ(StringMruGetStringIndex(mru.get(), "A"), 2);
  // Without kStringMruIgnoreCase the case counts, and -1 means not found.
  EXPECT_EQ(StringMruGetStringIndex(mru.get(), "a"), -1);
  EXPECT_EQ(StringMruCurrentEntries(nullptr), 0);
  StringMruAddString(nullptr, "x");  // ignored
}

TEST(StringMru, CaselessReplacesTheEntry) {
  StringMruPtr mru(NewStringMru(nullptr, nullptr, 5, kStringMruIgnoreCase));
  StringMruAddString(mru.get(), "Report.pdf");
  StringMruAddString(mru.get(), "other");
  // The match ignores case, so the old entry goes and the new spelling takes the front. The count
  // stays at two.
  StringMruAddString(mru.get(), "REPORT.PDF");
  EXPECT_EQ(Entries(mru.get()), (std::vector<std::string>{"REPORT.PDF", "other"}));
}

TEST(StringMru, CommittedToTheSettingsFileAndReadBack) {
  ScratchFolder folder;
  {
    ZvCabPersistPtr persist(NewZvCabPersist("DialogsMru"));
    ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(persist.get(), folder.path.c_str(), nullptr));
    // Nothing is committed by hand in this test: the store-on-add flag makes the additions reach
    // the file.
    StringMruPtr mru(NewStringMru(persist.get(), "RecentFiles", 4, kStringMruStoreOnAdd));
    StringMruAddString(mru.get(), "/tmp/a.pdf");
    StringMruAddString(mru.get(), "/tmp/b.pdf");
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/DialogsMru.xml"));
  // The block above has destroyed the first list and its store, so this second pair has to get the
  // entries from the file.
  ZvCabPersistPtr again(NewZvCabPersist("DialogsMru"));
  ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(again.get(), folder.path.c_str(), nullptr));
  StringMruPtr read(NewStringMru(again.get(), "RecentFiles", 4, 0));
  EXPECT_EQ(Entries(read.get()), (std::vector<std::string>{"/tmp/b.pdf", "/tmp/a.pdf"}));
}

// A settings file that numbers its entries 0, 5 and 999999999 (written by
// hand or damaged): the list reads as three entries in their order, and
// trimming it to the maximum ends.
TEST(StringMru, EntriesNumberedFarApartReadAsTheirOrder) {
  ScratchFolder folder;
  {
    ZvCabPersistPtr persist(NewZvCabPersist("DialogsMru"));
    ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(persist.get(), folder.path.c_str(), nullptr));
    SZvCab* root = ZvCabPersistGetRoot(persist.get());
    ZvCabPutStringCopy(root, "RecentFiles:0", "/tmp/a.pdf");
    ZvCabPutStringCopy(root, "RecentFiles:5", "/tmp/b.pdf");
    // A reader that counted upwards until it met the next number would go through almost a billion
    // steps here, so the entries have to be walked as they are stored.
    ZvCabPutStringCopy(root, "RecentFiles:999999999", "/tmp/c.pdf");
    ASSERT_TRUE(ZvCabPersistCommit(persist.get(), false));
  }
  ZvCabPersistPtr again(NewZvCabPersist("DialogsMru"));
  ASSERT_TRUE(ZvCabPersistSetDirectoryUtf8(again.get(), folder.path.c_str(), nullptr));
  // The maximum is 2 although three entries are stored. Reading does not trim, so all three are
  // seen until the next addition cuts the list to the new entry and "a.pdf".
  StringMruPtr read(NewStringMru(again.get(), "RecentFiles", 2, 0));
  EXPECT_EQ(Entries(read.get()), (std::vector<std::string>{"/tmp/a.pdf", "/tmp/b.pdf", "/tmp/c.pdf"}));
  StringMruAddString(read.get(), "/tmp/d.pdf");
  EXPECT_EQ(Entries(read.get()), (std::vector<std::string>{"/tmp/d.pdf", "/tmp/a.pdf"}));
}

char* Upper(SStringMru*, const char* entry, int direction, void*) {
  // Directions other than 1 give null instead of a string. The result for direction 1 comes from
  // strdup, so it has to be released with free.
  if (direction != 1) return nullptr;
  std::string s = entry;
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return strdup(s.c_str());
}

TEST(StringMru, TransformConvertsForUse) {
  StringMruPtr mru(NewStringMru(nullptr, nullptr, 3, 0));
  StringMruAddString(mru.get(), "abc");
  // Set after the entry was added in lower case, so the capitals can come just from the conversion
  // on reading.
  StringMruSetTransformProc(mru.get(), Upper, nullptr);
  EXPECT_EQ(Entries(mru.get()), (std::vector<std::string>{"ABC"}));
}

TEST(StringMru, PullDownShowsFixedItemsThenEntriesAndRegenerates) {
  FakePlatform platform;
  FakeHost host;
  StringMruPtr mru(NewStringMru(nullptr, nullptr, 5, 0));
  StringMruAddString(mru.get(), "second");
  StringMruAddString(mru.get(), "first");
  ZvCabPtr params(ZvCabNewInner());
  SZvCab* before = ZvCabNewInner();
  ZvCtlAddListItemToCab(before, "(none)", ASAtomFromString("none"));
  // "E1" holds the fixed items placed ahead of the recent entries and "E2" those placed after
  // them. Both stay in place when the list is rebuilt.
  ZvCabPutCab(params.get(), "E1", before);
  SZvCab* after = ZvCabNewInner();
  ZvCtlAddListItemToCab(after, "Browse...", ASAtomFromString("browse"));
  ZvCabPutCab(params.get(), "E2", after);
  ZvCabPutBool(params.get(), "E3", 1);
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("T", 0));
  SZvCtlElem* e = StringMruUIElement(mru.get(), dialog.get(), nullptr, 0, params.get(), "Recent", nullptr, nullptr);
  EXPECT_EQ(e->exportInfo->kind, zvCtlExportListString);
  EXPECT_TRUE(e->flags2 & zvCtlFlag2_TrimEnd);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  FakeControl* c = ControlOf(data.get(), e);
  EXPECT_EQ(c->items, (std::vector<std::string>{"(none)", "first", "second", "Browse..."}));
  StringMruAddString(mru.get(), "newest");
  // Rebuilds the items of the open control in place: the control pointer taken before is still the
  // one compared afterwards, now with "newest" right after the fixed "(none)".
  StringMruUIElementRegenerate(w, e);
  EXPECT_EQ(c->items, (std::vector<std::string>{"(none)", "newest", "first", "second", "Browse..."}));
  EXPECT_EQ(StringMruUIElementGetParams(w, e) != nullptr, true);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

}  // namespace
