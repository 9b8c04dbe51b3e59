// Per-document caches, the base-font list and bringing documents to the front.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FakePlatform.h"
#include "core/cabinet/ZvCabItemList.h"
#include "dialogs/AVDocTitleList.h"
#include "dialogs/DocHelpers.h"
#include "host/api/HostCalls.h"

namespace {

AVDoc Doc(int n) { return reinterpret_cast<AVDoc>(static_cast<std::intptr_t>(n)); }

struct Freed {
  std::vector<std::pair<int, int>> calls;  // (data, closing)
};

void FreeEntry(AVDoc, ASUns16 closing, SAVDocCacheEntryData* data, void* user) {
  static_cast<Freed*>(user)->calls.push_back({static_cast<int>(reinterpret_cast<std::intptr_t>(data)), closing});
}

SAVDocCacheEntryData* Data(int n) { return reinterpret_cast<SAVDocCacheEntryData*>(static_cast<std::intptr_t>(n)); }

TEST(DocCache, ReplacingAndClosing) {
  Freed freed;
  SAVDocCacheList* list = NewAVDocCacheList(FreeEntry, &freed);
  RegisterAVDocCacheEntry(list, Doc(1), Data(10));
  RegisterAVDocCacheEntry(list, Doc(1), Data(11));
  EXPECT_EQ(freed.calls, (std::vector<std::pair<int, int>>{{10, 0}}));
  EXPECT_EQ(FindAVDocCacheEntry(list, Doc(1)), Data(11));
  AVDocClosed(Doc(1));
  EXPECT_EQ(freed.calls.back(), (std::pair<int, int>{11, 1}));
  EXPECT_EQ(FindAVDocCacheEntry(list, Doc(1)), nullptr);
  RegisterAVDocCacheEntry(list, Doc(2), Data(20));
  DestroyAVDocCacheList(list);
  EXPECT_EQ(freed.calls.back(), (std::pair<int, int>{20, 0}));
}

std::vector<std::pair<SMacDialogInfo*, AVDoc>> gPaletteTold;
void PaletteTold(SMacDialogInfo* palette, AVDoc closing) { gPaletteTold.emplace_back(palette, closing); }

// A palette keeps its document until that document closes: then the
// binding is cleared first and the palette told, once; another document's
// close leaves it alone, and the binding goes with the palette's window.
TEST(PaletteDocuments, ForgottenWhenTheirDocumentCloses) {
  FakePlatform platform;
  FakeHost host;
  gPaletteTold.clear();
  ZvCtlDialogPtr dialog(ZvCtlNewDialog("Palette", 0));
  ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, 0, 1, "Apply", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
  SMacDialogInfo* palette = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(PaletteDocument(palette), nullptr);
  PaletteSetDocument(palette, Doc(1), PaletteTold);
  EXPECT_EQ(PaletteDocument(palette), Doc(1));
  PaletteSetDocument(palette, Doc(2), PaletteTold);  // the work moved to another document
  AVDocClosed(Doc(1));
  EXPECT_EQ(PaletteDocument(palette), Doc(2));
  EXPECT_TRUE(gPaletteTold.empty());
  AVDocClosed(Doc(2));
  EXPECT_EQ(PaletteDocument(palette), nullptr);
  EXPECT_EQ(gPaletteTold, (std::vector<std::pair<SMacDialogInfo*, AVDoc>>{{palette, Doc(2)}}));
  AVDocClosed(Doc(2));
  EXPECT_EQ(gPaletteTold.size(), 1u);
  PaletteSetDocument(palette, Doc(3), PaletteTold);
  ZvCtlTerminateDialog(palette, data.get(), 0);
  AVDocClosed(Doc(3));
  EXPECT_EQ(gPaletteTold.size(), 1u);
  PaletteSetDocument(nullptr, Doc(4), PaletteTold);  // no palette: nothing kept
  EXPECT_EQ(PaletteDocument(nullptr), nullptr);
}

TEST(BaseFonts, TwelveFourteenOrFifteen) {
  struct Case {
    bool symbols, japanese;
    int count;
  } cases[] = {{false, false, 12}, {true, false, 14}, {true, true, 15}};
  for (const Case& c : cases) {
    ZvCabPtr list(ZvCabNewInner());
    FillBaseFontCab(list.get(), c.symbols, c.japanese);
    EXPECT_EQ(ZvCabNumEntries(list.get()), c.count);
  }
  ZvCabPtr list(ZvCabNewInner());
  FillBaseFontCab(list.get(), true, false);
  EXPECT_STREQ(ZvCtlSearchItemListForKeyGetString(list.get(), ASAtomFromString("HBO")), "Helvetica-BoldOblique");
}

class Docs : public FakeHost {
 public:
  std::vector<AVDoc> docs;
  AVDoc active = nullptr;
  bool windows = true;
  std::vector<std::string> steps;
  AVDoc ActiveDoc() override { return active; }
  std::vector<AVDoc> Documents() override { return docs; }
  bool DocHasWindow(AVDoc) override { return windows; }
  void DocWindowToFront(AVDoc d) override {
    steps.push_back("window");
    active = d;
  }
};

TEST(DocToFront, WindowStepAndFailureModes) {
  Docs host;
  host.docs = {Doc(1), Doc(2)};
  host.active = Doc(1);
  EXPECT_EQ(AVDocToFrontIfPossible(Doc(2), kDocToFrontSilent, nullptr), 1);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"window"}));
  EXPECT_EQ(AVDocToFrontIfPossible(nullptr, kDocToFrontSilent, nullptr), 0);
  host.windows = false;
  host.active = Doc(1);
  EXPECT_EQ(AVDocToFrontIfPossible(Doc(2), kDocToFrontRaise, nullptr), 0);  // no window: silent
}

TEST(DocToFront, NextWindowWrapsRound) {
  Docs host;
  host.docs = {Doc(1)};
  host.active = Doc(1);
  EXPECT_EQ(ActivateNextAVWindow(), 1);  // one document: brought to the front again
  host.docs = {Doc(1), Doc(2), Doc(3)};
  host.active = Doc(3);
  ActivateNextAVDoc();
  EXPECT_EQ(host.active, Doc(1));
  EXPECT_EQ(NumberOfNonExternalAVDocs(), 3);
}

// A host that keeps its windows front first, as a real one does: the next
// window after the front one is always the one that was in front before.
class FrontFirstDocs : public Docs {
 public:
  std::vector<AVDoc> Documents() override {
    std::vector<AVDoc> ordered{active};
    for (AVDoc d : docs)
      if (d != active) ordered.push_back(d);
    return ordered;
  }
};

TEST(DocToFront, NextDocumentCyclesThroughTheTitleList) {
  FrontFirstDocs host;
  host.docs = {Doc(1), Doc(2), Doc(3)};
  host.active = Doc(1);
  AVDocTitleListDestroy();
  for (int n : {1, 2, 3}) AVDocTitleList_FrontDocDidChange(Doc(n), nullptr);
  std::vector<AVDoc> seen;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ActivateNextAVDoc(), 1);
    seen.push_back(host.active);
  }
  EXPECT_EQ(seen, (std::vector<AVDoc>{Doc(2), Doc(3), Doc(1), Doc(2)}));
  // Without a title list, the host's next window: the one in front before.
  AVDocTitleListDestroy();
  ActivateNextAVDoc();
  EXPECT_EQ(host.active, Doc(1));
}

}  // namespace
