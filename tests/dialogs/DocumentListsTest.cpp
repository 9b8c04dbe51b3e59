// The open-document services of the dialog framework against a host of fake
// document windows: the title list through opening, closing and saving
// under a new name, the window-list pull-down and its export procedure, and
// the count of pages a page-scope choice selects.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "core/cabinet/ZvCabArray.h"
#include "core/cabinet/ZvCabArrayIndex.h"
#include "core/messages/MessageTable.h"
#include "dialogs/AVDocTitleList.h"
#include "dialogs/ZvCtlExport.h"
#include "dialogs/ZvCtlPageScope.h"
#include "host/api/HostCalls.h"

namespace {

struct FakeDoc {
  std::string title;
  ASInt32 pages = 10;
  ASInt32 current = 0;
  std::string path;
  char pdTag = 0;  // its address stands for the window's PDF document
};

AVDoc AsAVDoc(FakeDoc* d) { return reinterpret_cast<AVDoc>(d); }
PDDoc AsPDDoc(FakeDoc* d) { return reinterpret_cast<PDDoc>(&d->pdTag); }

// A host whose windows open, come to the front, close and save as the real
// host's do: each step raises the notification the real host raises.
class DocHost : public FakeHost {
 public:
  int version = 15;
  bool dec2015 = false;
  std::list<FakeDoc> docs;  // stable addresses
  std::vector<FakeDoc*> open;
  FakeDoc* front = nullptr;
  DocProc closedProc = nullptr;
  PDDocProc savedProc = nullptr;

  FakeDoc* Open(const std::string& title, ASInt32 pages = 10) {
    FakeDoc* d = &docs.emplace_back();
    d->title = title;
    d->pages = pages;
    open.push_back(d);
    ToFront(d);
    return d;
  }
  void ToFront(FakeDoc* d) {
    front = d;
    FrontDocChanged(d ? AsAVDoc(d) : nullptr);
  }
  void Close(FakeDoc* d) {
    open.erase(std::find(open.begin(), open.end(), d));
    if (closedProc) closedProc(AsAVDoc(d), nullptr);
    if (front == d) ToFront(open.empty() ? nullptr : open.back());
  }
  void SaveAs(FakeDoc* d, const std::string& path) {
    d->path = path;
    if (savedProc) savedProc(AsPDDoc(d), nullptr);
  }

  int AppMajorVersion() override { return version; }
  bool ViewMethodsDec2015() override { return dec2015; }
  AVDoc ActiveDoc() override { return front ? AsAVDoc(front) : nullptr; }
  std::vector<AVDoc> Documents() override {
    std::vector<AVDoc> all;
    for (FakeDoc* d : open) all.push_back(AsAVDoc(d));
    return all;
  }
  static FakeDoc* Of(AVDoc doc) { return reinterpret_cast<FakeDoc*>(doc); }
  PDDoc DocPDDoc(AVDoc doc) override { return AsPDDoc(Of(doc)); }
  ASInt32 DocPageCount(AVDoc doc) override { return doc ? Of(doc)->pages : 0; }
  ASInt32 DocCurrentPage(AVDoc doc) override { return doc ? Of(doc)->current : 0; }
  std::string DocTitle(AVDoc doc, std::size_t) override { return Of(doc)->title; }
  std::string PDDocFilePath(PDDoc doc) override {
    for (FakeDoc& d : docs)
      if (AsPDDoc(&d) == doc) return d.path;
    return {};
  }
  void ResolveSubDocRange(SZvCab* params, AVDoc doc, ASInt32* first, ASInt32* last) override {
    *first = ZvCabGetInt(params, "Source:Range:From", 1) - 1;
    *last = ZvCabGetInt(params, "Source:Range:To", DocPageCount(doc)) - 1;
  }
  void* RegisterDocDidClose(DocProc proc, void*) override {
    closedProc = proc;
    return this;
  }
  void* RegisterPDDocDidSave(PDDocProc proc, void*) override {
    savedProc = proc;
    return this;
  }
};

std::vector<std::string> Titles() {
  std::vector<std::string> titles;
  SZvCab* list = AVDocTitleListGet();
  for (ASInt32 i = 0; list && ZvCabArrayGetCab(list, i); ++i)
    titles.push_back(ZvCabGetString(ZvCabArrayGetCab(list, i), "S"));
  return titles;
}

class DocumentLists : public ::testing::Test {
 protected:
  FakePlatform platform;
  DocHost host;
  void SetUp() override { AVDocTitleListDestroy(); }
  void TearDown() override { AVDocTitleListDestroy(); }
};

TEST_F(DocumentLists, TitleListFollowsOpeningClosingAndSavingAs) {
  InitAVDocTitleList();
  ASSERT_NE(AVDocTitleListGet(), nullptr);
  FakeDoc* a = host.Open("Alpha");
  FakeDoc* b = host.Open("Beta");
  FakeDoc* c = host.Open("Gamma");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  SZvCab* first = ZvCabArrayGetCab(AVDocTitleListGet(), 0);
  EXPECT_EQ(ZvCabGetAtom(first, "E", ASAtomNull), ASAtomFromString(".E1"));
  EXPECT_EQ(ZvCabGetPointerNamedType(first, "PDDoc", "ZvPDDoc"), AsPDDoc(a));

  // Following: after the last comes the first; null means after the front window.
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(AsAVDoc(c)), AsAVDoc(a));
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(nullptr), AsAVDoc(a));
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(AsAVDoc(a)), AsAVDoc(b));

  // Coming to the front again adds nothing; a changed title is taken.
  a->title = "Alpha (2)";
  host.ToFront(a);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha (2)", "Beta", "Gamma"}));

  // Closing the second of three: the third moves to index 1.
  host.Close(b);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Alpha (2)", "Gamma"}));
  EXPECT_EQ(AVDocTitleListFindAVDocKey(AsAVDoc(b)), -1);
  EXPECT_EQ(AVDocTitleListFindAVDocKey(AsAVDoc(c)), 1);
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(AsAVDoc(a)), AsAVDoc(c));
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(AsAVDoc(b)), AsAVDoc(a));  // no longer listed: the first

  // A window opened after a close is appended without a gap.
  FakeDoc* d = host.Open("Delta");
  EXPECT_EQ(AVDocTitleListFindAVDocKey(AsAVDoc(d)), 2);
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(AsAVDoc(c)), AsAVDoc(d));

  // Saved under a new name: listed under the file name from then on.
  host.SaveAs(c, "/work/out/Gamma imposed.pdf");
  EXPECT_EQ(Titles()[1], "Gamma imposed.pdf");
  EXPECT_TRUE(ZvCabGetBool(ZvCabArrayGetCab(AVDocTitleListGet(), 1), "SetFromSave", false));
  host.ToFront(c);  // its window title still reads "Gamma"
  EXPECT_EQ(Titles()[1], "Gamma imposed.pdf");

  // A save of a document without a file name, or of one never listed, changes nothing.
  host.SaveAs(d, "/work/out/");
  EXPECT_EQ(Titles()[2], "Delta");
  FakeDoc stray;
  host.savedProc(AsPDDoc(&stray), nullptr);
  EXPECT_EQ(Titles().size(), 3u);

  // Walking the list never meets a closed window.
  host.Close(a);
  AVDoc walk = nullptr;
  for (int i = 0; i < 6; ++i) {
    walk = AVDocTitleListGetAVDocFollowing(walk);
    EXPECT_TRUE(walk == AsAVDoc(c) || walk == AsAVDoc(d));
  }
  host.Close(c);
  host.Close(d);
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(nullptr), nullptr);
}

TEST_F(DocumentLists, OldHostsGetNoTitleList) {
  host.version = 11;
  InitAVDocTitleList();
  EXPECT_EQ(AVDocTitleListGet(), nullptr);
  EXPECT_TRUE(host.frontDoc.empty());
  EXPECT_EQ(host.closedProc, nullptr);
  FakeDoc* a = host.Open("Alpha");
  EXPECT_EQ(AVDocTitleListFindAVDocKey(AsAVDoc(a)), -1);
  EXPECT_EQ(AVDocTitleListGetAVDocFollowing(nullptr), nullptr);
}

TEST_F(DocumentLists, InitialisingTwiceRegistersOnce) {
  InitAVDocTitleList();
  InitAVDocTitleList();
  EXPECT_EQ(host.frontDoc.size(), 1u);
  host.Open("Alpha");
  EXPECT_EQ(Titles().size(), 1u);
}

// A dialog shown modeless over the values cabinet, closed at the end.
class ShownDialog : public DocumentLists {
 protected:
  ZvCabPtr values{ZvCabNewInner()};
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("Dialog", 0)};
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;

  void Show() {
    data.reset(ZvCtlCreateData(dialog.get()));
    ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
    window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (window && ZvCtlDataForDialog(window)) ZvCtlTerminateDialog(window, data.get(), 0);
    DocumentLists::TearDown();
  }
};

// A dialog with one window-list pull-down under "Target".
class WindowList : public ShownDialog {
 protected:
  SZvCtlElem* pullDown = nullptr;

  void Build() { pullDown = ZvCtlStock_WindowList(dialog.get(), 0, nullptr, "Target"); }
  FakeControl* Control() { return ControlOf(data.get(), pullDown); }
  int Id() { return ZvCtlPlatformGetElemControlId(data.get(), pullDown); }
};

TEST_F(WindowList, EnumeratedWindowsAreSortedAndNumberedInHostOrder) {
  host.dec2015 = true;
  FakeDoc* z = host.Open("Zulu");
  FakeDoc* a = host.Open("Alpha");
  host.Open("Mike");
  Build();
  EXPECT_EQ(pullDown->type, zvCtlPullDown);
  EXPECT_TRUE(pullDown->flags & zvCtlFlag_OwnsItemList);
  EXPECT_STREQ(pullDown->text, " ");
  ZvCabPutPointerNamedType(values.get(), "Target", "ZvAVDoc", AsAVDoc(z), nullptr);
  Show();
  EXPECT_EQ(Control()->items, (std::vector<std::string>{"Alpha", "Mike", "Zulu"}));
  EXPECT_EQ(Control()->selection, 2);  // the stored window
  EXPECT_EQ(ZvCtlGetSelectedPulldownItemKey(window, Id()), ASAtomFromString("1"));
  MacCocoaMenuEtcSetCurSel(window, Id(), 0);
  EXPECT_EQ(ZvCtlGetSelectedPulldownItemKey(window, Id()), ASAtomFromString("2"));
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_EQ(ZvCabGetPointerNamedType(values.get(), "Target", "ZvAVDoc"), AsAVDoc(a));
}

TEST_F(WindowList, WithoutTheNewerViewMethodsTheItemsCopyTheTitleList) {
  InitAVDocTitleList();
  host.Open("Zulu");
  FakeDoc* a = host.Open("Alpha");
  FakeDoc* closed = host.Open("Closed");
  host.Close(closed);
  Build();
  // A stored window that has closed: the first item is selected.
  ZvCabPutPointerNamedType(values.get(), "Target", "ZvAVDoc", AsAVDoc(closed), nullptr);
  Show();
  EXPECT_EQ(Control()->items, (std::vector<std::string>{"Alpha", "Zulu"}));
  EXPECT_EQ(Control()->selection, 0);
  // Closed while the dialog is open: the store step hands nothing on.
  host.Close(a);
  ZvCabRemove(values.get(), "Target");
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_FALSE(ZvCabKnown(values.get(), "Target"));
}

TEST_F(WindowList, NoListAndNoWindowsGiveAnEmptyPullDown) {
  Build();
  Show();
  EXPECT_TRUE(Control()->items.empty());
  ZvCtlStoreElementsToCab(window, data.get(), false);
  EXPECT_FALSE(ZvCabKnown(values.get(), "Target"));
  EXPECT_EQ(ZvAVDocListExport(window, Id(), zvCtlExportVerify, values.get(), "Target", nullptr), 0);
}

// A dialog holding the four "Source:Range:" values as the page-scope group
// exports them: range-type and parity radios and two page fields.
class PagesToProcess : public DocumentLists {
 protected:
  ASInt32 Count(const char* rangeType, int from, int to, const char* evenOdd, bool interactive = true) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog("Scope", 0));
    SZvCtlDialog* d = dialog.get();
    short id = 1;
    for (const char* type : {"CurrentPage", "AllDoc", "SubDoc"})
      ZvCtlRadioButtonSetGroup(1,
                               ZvCtlSetExportKeyAtom("Source:Range:RangeType", ASAtomFromString(type),
                                                     ZvCtlAddNewElement(d, zvCtlRadioButton, 0, id++, type, nullptr)));
    ZvCtlSetExportKeyEditInt("Source:Range:From", 1, 999999,
                             ZvCtlAddNewElement(d, zvCtlEditText, 0, id++, "", nullptr));
    ZvCtlSetExportKeyEditInt("Source:Range:To", 1, 999999, ZvCtlAddNewElement(d, zvCtlEditText, 0, id++, "", nullptr));
    for (const char* parity : {"Both", "Odd", "Even"})
      ZvCtlRadioButtonSetGroup(
          2, ZvCtlSetExportKeyAtom("Source:Range:EvenOdd", ASAtomFromString(parity),
                                   ZvCtlAddNewElement(d, zvCtlRadioButton, 0, id++, parity, nullptr)));
    ZvCabPtr values(ZvCabNewInner());
    ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString(rangeType));
    ZvCabPutInt(values.get(), "Source:Range:From", from);
    ZvCabPutInt(values.get(), "Source:Range:To", to);
    ZvCabPutAtom(values.get(), "Source:Range:EvenOdd", ASAtomFromString(evenOdd));
    ZvCtlDataPtr data(ZvCtlCreateData(d));
    ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
    ZvCabPutBool(data->runCab, "Interactive", interactive);
    SMacDialogInfo* window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    const ASInt32 count = ZvCtlStock_PageScope2_GetNumPagesToProcess(window);
    ZvCtlTerminateDialog(window, data.get(), 0);
    return count;
  }
};

TEST_F(PagesToProcess, SpanAfterMovingTheEndsToTheChosenParity) {
  FakeDoc* doc = host.Open("Ten pages", 10);
  doc->current = 4;  // page 5
  struct Case {
    const char* rangeType;
    int from, to;
    const char* evenOdd;
    ASInt32 expected;
  } cases[] = {
      {"SubDoc", 3, 9, "Even", 5},  // pages 4 to 8
      {"SubDoc", 3, 3, "Even", 0},      {"SubDoc", 3, 9, "Odd", 7},
      {"SubDoc", 4, 9, "Odd", 5},  // 5 to 9
      {"SubDoc", 4, 4, "Odd", 0},       {"SubDoc", 2, 7, "Both", 6},
      {"SubDoc", 9, 3, "Both", 0},                                         // reversed: nothing
      {"AllDoc", 3, 9, "Both", 10},     {"AllDoc", 3, 9, "Even", 9},       // 2 to 10
      {"AllDoc", 3, 9, "Odd", 9},                                          // 1 to 9
      {"CurrentPage", 1, 1, "Both", 1}, {"CurrentPage", 1, 1, "Even", 0},  // page 5 is odd
      {"CurrentPage", 1, 1, "Odd", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Count(c.rangeType, c.from, c.to, c.evenOdd), c.expected)
        << c.rangeType << " " << c.from << ".." << c.to << " " << c.evenOdd;
}

TEST_F(PagesToProcess, NothingWithoutAFrontDocumentOrOutsideAnInteractiveRun) {
  EXPECT_EQ(Count("AllDoc", 1, 1, "Both"), 0);
  host.Open("Ten pages", 10);
  EXPECT_EQ(Count("AllDoc", 1, 1, "Both", false), 0);
  EXPECT_EQ(Count("AllDoc", 1, 1, "Both", true), 10);
}

TEST_F(PagesToProcess, PageTotalTextShowsTheFrontDocumentOnlyWhenInteractive) {
  auto shown = [](bool interactive) {
    ZvCtlDialogPtr dialog(ZvCtlNewDialog("Scope", 0));
    SZvCtlElem* text = ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, 7, "of 999999", nullptr);
    ZvCtlSetActionCallback(text, zvCtlTrigInit, ZvCtlStock_PageScope2_OfPagesInitialise, nullptr);
    ZvCtlDataPtr data(ZvCtlCreateData(dialog.get()));
    ZvCabPutBool(data->runCab, "Interactive", interactive);
    SMacDialogInfo* window = ZvCtlPlatformTestModeless(data.get(), nullptr);
    std::string result = ControlOf(window, 7)->text;
    ZvCtlTerminateDialog(window, data.get(), 0);
    return result;
  };
  EXPECT_EQ(shown(true), "");  // no front document
  host.Open("Twelve", 12);
  EXPECT_EQ(shown(true), FormatSystemMessage("common.scope.page.of", {12}));
  EXPECT_NE(shown(true), "");
  EXPECT_EQ(shown(false), "");
}

// The page-scope group itself, bound to the "Source:Range:" keys.
class PageScopeGroup : public ShownDialog {
 protected:
  void SetUp() override {
    ShownDialog::SetUp();
    InitSystemMessageTable();
    if (!KnownMessageInTableByKey(gSystemMessageTable, "common.scope.page.of"))
      AddMessage("common.scope.page.of", "of %d", gSystemMessageTable, 1);
  }
  // The texts of every element, for finding the page total.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    ZvCtlForEachInTree(dialog->firstElem, [&](SZvCtlElem* e) { texts.push_back(ControlOf(data.get(), e)->text); });
    return texts;
  }
  bool Shows(const std::string& text) {
    std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(PageScopeGroup, WithoutADocumentTheTotalFollowsTheFrontDocumentOnceOpen) {
  host.Open("Ten pages", 10);
  ZvCtlStock_PageScope2(dialog.get(), 0, nullptr, nullptr, 0x2, nullptr, nullptr);
  ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(values.get(), "Source:Range:From", 3);
  ZvCabPutInt(values.get(), "Source:Range:To", 9);
  ZvCabPutAtom(values.get(), "Source:Range:EvenOdd", ASAtomFromString("Even"));
  Show();
  EXPECT_TRUE(Shows("of 10"));
  EXPECT_FALSE(Shows("of 999999"));
  EXPECT_EQ(ZvCtlStock_PageScope2_GetNumPagesToProcess(window), 5);  // pages 4 to 8

  // The store step writes the four keys the commands read.
  ZvCabPtr stored(ZvCabNewInner());
  ZvCtlAdvanceExport(window, stored.get(), 0);
  EXPECT_EQ(ZvCabGetAtom(stored.get(), "Source:Range:RangeType", ASAtomNull), ASAtomFromString("SubDoc"));
  EXPECT_EQ(ZvCabGetInt(stored.get(), "Source:Range:From", 0), 3);
  EXPECT_EQ(ZvCabGetInt(stored.get(), "Source:Range:To", 0), 9);
  EXPECT_EQ(ZvCabGetAtom(stored.get(), "Source:Range:EvenOdd", ASAtomNull), ASAtomFromString("Even"));
}

// An open palette's total follows the documents as they come to the front
// and shows none once the last one has closed (it kept the first document's
// count).
TEST_F(PageScopeGroup, WithoutADocumentTheTotalFollowsEachFrontDocument) {
  FakeDoc* ten = host.Open("Ten pages", 10);
  ZvCtlStock_PageScope2(dialog.get(), 0, nullptr, nullptr, 0x2, nullptr, nullptr);
  Show();
  EXPECT_TRUE(Shows("of 10"));
  FakeDoc* four = host.Open("Four pages", 4);
  EXPECT_TRUE(Shows("of 4"));
  EXPECT_FALSE(Shows("of 10"));
  host.ToFront(ten);
  EXPECT_TRUE(Shows("of 10"));
  host.Close(ten);
  EXPECT_TRUE(Shows("of 4"));
  host.Close(four);
  EXPECT_FALSE(Shows("of 4"));
}

// The count stops a range at the front document's last page, as the runs
// do: pages 1 to 3 of a one-page document are one page to process.
TEST_F(PageScopeGroup, TheCountStopsARangeAtTheLastPage) {
  host.Open("One page", 1);
  ZvCtlStock_PageScope2(dialog.get(), 0, nullptr, nullptr, 0x2, nullptr, nullptr);
  ZvCabPutAtom(values.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(values.get(), "Source:Range:From", 1);
  ZvCabPutInt(values.get(), "Source:Range:To", 3);
  Show();
  EXPECT_EQ(ZvCtlStock_PageScope2_GetNumPagesToProcess(window), 1);
}

TEST_F(PageScopeGroup, WithADocumentTheTotalIsItsPageCount) {
  FakeDoc* doc = host.Open("Twelve pages", 12);
  ZvCtlStock_PageScope2Triangle(dialog.get(), 0, nullptr, AsAVDoc(doc), 0x1, nullptr, nullptr, nullptr);
  host.Open("Thirty pages", 30);  // the front document changes before the dialog opens
  Show();
  EXPECT_TRUE(Shows("of 12"));
  EXPECT_FALSE(Shows("of 30"));
  EXPECT_EQ(ZvCtlStock_PageScope2_GetNumPagesToProcess(window), 30);  // whole front document
}

TEST_F(PageScopeGroup, NonInteractiveRunsShowNoTotal) {
  host.Open("Ten pages", 10);
  ZvCtlStock_PageScope2(dialog.get(), 0, nullptr, nullptr, 0x2, nullptr, nullptr);
  data.reset(ZvCtlCreateData(dialog.get()));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  ZvCabPutBool(data->runCab, "Interactive", false);
  window = ZvCtlPlatformTestModeless(data.get(), nullptr);
  EXPECT_FALSE(Shows("of 10"));
  EXPECT_FALSE(Shows("of 999999"));
  EXPECT_EQ(ZvCtlStock_PageScope2_GetNumPagesToProcess(window), 0);
}

}  // namespace
