// Document windows: notification order when windows open, come to the front
// and close; page-view change flags; titles (also through the newer table
// position and the UTF-8 glue); closing a changed document; selection
// servers; enumeration.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "ViewTestSupport.h"
#include "host/HostView.h"

namespace {

// Checks document windows, largely by logging what the host announces and comparing the log with
// an exact list. The On... callbacks append lines to gEvents; the DocNotifications fixture
// registers them before a test and removes them after it, while OpenTitled and TitleOf supply
// windows and readable names. The DocWindows tests do without that fixture and judge titles,
// saving, closing, quitting and selections by return values, queued prompt answers and files on
// disk. Open windows and queued answers outlive a test, so a test has to close its windows and use
// up its answers.
std::vector<std::string> gEvents;

// Null is a real case here: when the last window closes, the front-document notification carries
// no document and is logged as "front null".
std::string TitleOf(AVDoc doc) {
  if (doc == nullptr) return "null";
  ASText text = ASTextNew();
  AVWindowGetTitle(AVDocGetAVWindow(doc), text);
  ASUTF16Val* utf8 = ASTextGetUnicodeCopy(text, kUTF8);
  // The string takes its own copy of the bytes, so the UTF-8 copy and the host text can both be
  // released before returning.
  std::string title = reinterpret_cast<const char*>(utf8);
  ASfree(utf8);
  ASTextDestroy(text);
  return title;
}

void OnFront(AVDoc doc, void*) { gEvents.push_back("front " + TitleOf(doc)); }
void OnOpen(AVDoc doc, ASErrorCode error, void*) {
  gEvents.push_back("open " + TitleOf(doc) + " " + std::to_string(error));
}
void OnWillClose(AVDoc doc, void*) { gEvents.push_back("willclose " + TitleOf(doc)); }
void OnDidClose(AVDoc doc, void*) {
  // The window and its document are still there.
  gEvents.push_back("didclose " + TitleOf(doc) + (AVDocGetPDDoc(doc) ? " with doc" : ""));
}
void OnActivate(AVDoc doc, void*) { gEvents.push_back("activate " + TitleOf(doc)); }
void OnDeactivate(AVDoc doc, void*) { gEvents.push_back("deactivate " + TitleOf(doc)); }
// The change flags are logged as one decimal number, so flags that arrive together show up as
// their sum.
void OnViewChange(AVPageView view, ASInt32 how, void*) {
  gEvents.push_back("view " + TitleOf(AVPageViewGetAVDoc(view)) + " " + std::to_string(how));
}
void OnQuit(void*) { gEvents.push_back("quit"); }

// Callbacks of different signatures share one pointer type here, so the compiler cannot check the
// pairing: a procedure listed under the wrong selector would be called with the wrong arguments.
struct Registration {
  NSelector nsel;
  void* proc;
};
// SetUp and TearDown both walk this table, so a row added here is registered and unregistered
// without further changes.
const Registration kRegistrations[] = {
    {AVAppFrontDocDidChangeNSEL, reinterpret_cast<void*>(&OnFront)},
    {AVDocDidOpenNSEL, reinterpret_cast<void*>(&OnOpen)},
    {AVDocWillCloseNSEL, reinterpret_cast<void*>(&OnWillClose)},
    {AVDocDidCloseNSEL, reinterpret_cast<void*>(&OnDidClose)},
    {AVDocDidActivateNSEL, reinterpret_cast<void*>(&OnActivate)},
    {AVDocDidDeactivateNSEL, reinterpret_cast<void*>(&OnDeactivate)},
    {AVPageViewDidChangeNSEL, reinterpret_cast<void*>(&OnViewChange)},
    {AVAppWillQuitNSEL, reinterpret_cast<void*>(&OnQuit)},
};

class DocNotifications : public testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    for (const auto& r : kRegistrations) AVAppRegisterNotification(r.nsel, ASAtomFromString("Test"), r.proc, nullptr);
  }
  void TearDown() override {
    // Unregisters with the same selector, owner atom, procedure and data as at registration. This
    // comes before CloseAll, so closing leftover windows no longer reaches the callbacks.
    for (const auto& r : kRegistrations) AVAppUnregisterNotification(r.nsel, ASAtomFromString("Test"), r.proc, nullptr);
    viewtest::CloseAll();
  }
};

// Builds a document in memory with the given number of 612 by 792 point pages and opens a window
// on it. There is no file behind it, so the title comes from the caller.
AVDoc OpenTitled(const char* title, int pages) {
  PDDoc pd = PDDocCreate();
  // A new page goes after the page numbered i - 1. For the first page that is -1, which means
  // before the first page; the pages therefore end up in creation order.
  for (int i = 0; i < pages; ++i)
    PDPageRelease(PDDocCreatePage(pd, i - 1, ASFixedRect{0, 792 * fixedOne, 612 * fixedOne, 0}));
  ASText text = ASTextNew();
  ASTextSetUnicode(text, reinterpret_cast<const ASUTF16Val*>(title), kUTF8);
  AVDoc doc = AVDocOpenFromPDDoc(pd, text);
  // The window keeps its title after this text is destroyed, as later TitleOf calls show.
  ASTextDestroy(text);
  return doc;
}

// Switching windows deactivates the old one before the new one is activated, and the front
// notification comes last. Closing puts the deactivation between "willclose" and "didclose", and
// only then does the next window become active.
TEST_F(DocNotifications, OpenFrontAndCloseAreAnnouncedInOrder) {
  AVDoc a = OpenTitled("A", 1);
  AVDoc b = OpenTitled("B", 1);
  EXPECT_EQ(AVAppGetActiveDoc(), b);
  EXPECT_TRUE(AVDocBringToFront(a));
  EXPECT_EQ(AVAppGetActiveDoc(), a);
  EXPECT_TRUE(AVDocClose(a, true));
  EXPECT_EQ(AVAppGetActiveDoc(), b);
  EXPECT_TRUE(AVDocClose(b, true));
  EXPECT_EQ(AVAppGetActiveDoc(), nullptr);
  const std::vector<std::string> expected = {
      "open A 0",     "activate A",   "front A",  // A opens
      "deactivate A", "open B 0",     "activate B",
      "front B",                                              // B opens in front
      "deactivate B", "activate A",   "front A",              // A comes to the front
      "willclose A",  "deactivate A", "didclose A with doc",  // A closes
      "activate B",   "front B",                              // B is in front again
      "willclose B",  "deactivate B", "didclose B with doc",
      "front null",
  };
  // Comparing the whole list also catches a notification that is repeated, extra or out of place.
  EXPECT_EQ(gEvents, expected);
}

TEST_F(DocNotifications, PageViewChangesCarryTheirFlagsOnceAnOperationEnds) {
  AVDoc doc = OpenTitled("V", 3);
  AVPageView view = AVDocGetPageView(doc);
  // Drops the notifications from opening the window, so only the view changes below are counted.
  gEvents.clear();
  AVPageViewGoTo(view, 2);
  AVPageViewZoomTo(view, kAVZoomNone, 2 * fixedOne);
  AVPageViewBeginOperation(view);
  AVPageViewGoTo(view, 0);
  AVPageViewZoomTo(view, kAVZoomNone, fixedOne);
  // Still the two entries from before the operation began: the changes made inside it are held
  // back.
  EXPECT_EQ(gEvents.size(), 2u);
  AVPageViewEndOperation(view);
  // Going to a page reports 6 and zooming reports 1. The operation did both, so its single
  // notification carries 6 | 1 = 7.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"view V 6", "view V 1", "view V 7"}));
  // Setting the page number for drawing does not move the view.
  gEvents.clear();
  AVPageViewSetPageNum(view, 1);
  EXPECT_EQ(AVPageViewGetPageNum(view), 1);
  EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), 0);
  EXPECT_FALSE(AVPageViewPageNumIsVisible(view, 1));
  EXPECT_TRUE(gEvents.empty());
  // Three pages are numbered 0 to 2, so 3 is the first number out of range.
  EXPECT_THROW(AVPageViewSetPageNum(view, 3), HostException);
}

TEST_F(DocNotifications, AViewWhosePageWasDeletedMovesToAPageThatExists) {
  AVDoc doc = OpenTitled("D", 3);
  AVPageView view = AVDocGetPageView(doc);
  AVPageViewGoTo(view, 2);
  // Fetches page 2 while it still exists, so the check after the deletion shows that the view does
  // not go on handing out the deleted page.
  ASSERT_NE(AVPageViewGetPage(view), nullptr);
  gEvents.clear();
  // Deletes pages 1 to 2, the view's own page among them, and leaves only page 0 for it to move
  // to.
  PDDocDeletePages(AVDocGetPDDoc(doc), 1, 2, nullptr, nullptr);
  EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), 0);
  EXPECT_EQ(AVPageViewGetPageNum(view), 0);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"view D 2"}));
  PDPage page = AVPageViewGetPage(view);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(PDPageGetNumber(page), 0);
}

TEST_F(DocNotifications, QuitIsAnnouncedOnceAndClosesTheWindows) {
  OpenTitled("Q", 1);
  gEvents.clear();
  zvhost::HostQuit();
  // The second call must not announce quitting again; the count below stays at 1.
  zvhost::HostQuit();
  EXPECT_EQ(AVAppGetNumDocs(), 0);
  ASSERT_FALSE(gEvents.empty());
  // The announcement comes ahead of the notifications from closing windows, so a listener hears of
  // it while the documents are still open.
  EXPECT_EQ(gEvents.front(), "quit");
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "quit"), 1);
}

TEST(DocWindows, TitlesFromTheCallerTheFileOrTheNewerTitleCall) {
  AVDoc fromFile = viewtest::OpenFixture("titles", 1);
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(TitleOf(fromFile), "fixture.pdf");
  // The three escaped bytes are an en dash in UTF-8; the title has to come back byte for byte.
  AVDoc titled = OpenTitled("Sheet \xE2\x80\x93 1", 1);
  EXPECT_EQ(TitleOf(titled), "Sheet \xE2\x80\x93 1");

  // Position 596 of the 0xC0003 table fills a host text with the title.
  HFT view = HostClientFindTable("AcroView", 0x000C0003);
  ASText text = ASTextNew();
  // Table entries are untyped, so this cast has to match the real signature of the procedure at
  // that position.
  reinterpret_cast<void (*)(AVDoc, ASText)>(view->procs[596])(fromFile, text);
  ASUTF16Val* utf8 = ASTextGetUnicodeCopy(text, kUTF8);
  EXPECT_STREQ(reinterpret_cast<const char*>(utf8), "fixture.pdf");
  ASfree(utf8);
  ASTextDestroy(text);

  // Enumeration goes front first and stops when asked.
  std::vector<AVDoc> seen;
  AVAppEnumDocs(
      [](AVDoc d, void* data) -> ASBool {
        static_cast<std::vector<AVDoc>*>(data)->push_back(d);
        return true;
      },
      &seen);
  // The document titled by the caller was opened last, so it is in front and comes first.
  EXPECT_EQ(seen, (std::vector<AVDoc>{titled, fromFile}));
  EXPECT_EQ(AVDocFromPDDoc(AVDocGetPDDoc(fromFile)), fromFile);
  viewtest::CloseAll();
}

TEST(DocWindows, ClosingAChangedDocumentAsksAndCancelKeepsIt) {
  AVDoc doc = viewtest::OpenFixture("close", 1);
  ASSERT_NE(doc, nullptr);
  // Marks the document as changed without editing it, which is what makes an unforced close ask.
  PDDocSetFlags(AVDocGetPDDoc(doc), PDDocNeedsSave);
  zvhost::HostQueuePromptAnswer({"Cancel", {}});
  EXPECT_FALSE(AVDocClose(doc, false));
  EXPECT_EQ(AVAppGetActiveDoc(), doc);
  zvhost::HostQueuePromptAnswer({"Don't Save", {}});
  EXPECT_TRUE(AVDocClose(doc, false));
  EXPECT_EQ(AVAppGetNumDocs(), 0);
}

// While a command runs (the host's one busy mark), no save writes the
// document it is changing, whatever asks: Save As to a path (a script's
// saveas), Save, and the question before closing a changed document, which
// is not asked; the document stays open and unchanged on disk. Once the
// command has ended, each goes through.
TEST(DocWindows, NoSaveOrCloseQuestionWhileACommandRuns) {
  AVDoc doc = viewtest::OpenFixture("busy-save", 2);
  ASSERT_NE(doc, nullptr);
  PDDocSetFlags(AVDocGetPDDoc(doc), PDDocNeedsSave);
  const std::string out = pdftest::ScratchDir("busy-save-out") + "/saved.pdf";
  std::string error;
  AVAppBeginCommand();
  // The checks up to AVAppEndCommand are EXPECT ones: a failed ASSERT would return early and leave
  // the command running for later tests.
  EXPECT_FALSE(zvhost::HostSaveDocAs(doc, out, &error));
  EXPECT_NE(error.find("a command is still changing it"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(zvhost::HostSaveDoc(doc, false));
  zvhost::HostQueuePromptAnswer({"Don't Save", {}});  // would close it, were the question asked
  // The close is refused although "Don't Save" is waiting, so the refusal comes from the running
  // command and the answer stays queued.
  EXPECT_FALSE(AVDocClose(doc, false));
  EXPECT_EQ(AVAppGetActiveDoc(), doc);
  AVAppEndCommand();
  EXPECT_TRUE(AVDocClose(doc, false));  // the queued answer, now asked
  EXPECT_EQ(AVAppGetNumDocs(), 0);
  // The first window is gone after the close above, so saving once the command has ended is tried
  // on a freshly opened one.
  AVDoc again = viewtest::OpenFixture("busy-save", 2);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(zvhost::HostSaveDocAs(again, out, &error)) << error;
  EXPECT_TRUE(pdftest::QpdfCheck(out));
  viewtest::CloseAll();
}

TEST(DocWindows, QuittingAsksAboutChangedDocumentsAndCancelKeepsTheHostRunning) {
  AVDoc doc = viewtest::OpenFixture("quit", 1);
  ASSERT_NE(doc, nullptr);
  PDDocSetFlags(AVDocGetPDDoc(doc), PDDocNeedsSave);
  std::string reason;
  zvhost::HostQueuePromptAnswer({"Cancel", {}});
  // The menu item counts as run even when the user cancels; whether the host went on quitting
  // shows only in the documents left open.
  EXPECT_TRUE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("Quit"), &reason)) << reason;
  EXPECT_EQ(AVAppGetActiveDoc(), doc);
  zvhost::HostQueuePromptAnswer({"Don't Save", {}});
  EXPECT_TRUE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("Quit"), &reason)) << reason;
  EXPECT_EQ(AVAppGetNumDocs(), 0);
}

// Opening a file that is open already brings its window to the front
// instead of making a second, independent copy (whose save would overwrite
// the other's changes): by the same path, another path or a link to it.
TEST(DocWindows, OpeningAnOpenFileAgainBringsItsWindowToTheFront) {
  const std::string folder = pdftest::ScratchDir("open-twice");
  const std::string file = pdftest::MakePdf(folder + "/one.pdf", 2);
  const std::string other = pdftest::MakePdf(folder + "/other.pdf", 1);
  std::filesystem::create_symlink(file, folder + "/link.pdf");
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(file, &error);
  ASSERT_NE(doc, nullptr) << error;
  for (const std::string& again : {file, folder + "/./one.pdf", folder + "/link.pdf"}) {
    // Puts the other file in front first, so that finding doc active afterwards proves the
    // reopening moved it. From the second round on this file is open as well, and the count stays
    // at 2.
    AVDoc second = zvhost::HostOpenFile(other, &error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(AVAppGetActiveDoc(), second);
    EXPECT_EQ(zvhost::HostOpenFile(again, &error), doc) << again;
    EXPECT_EQ(AVAppGetActiveDoc(), doc) << again;
    EXPECT_EQ(AVAppGetNumDocs(), 2) << again;
  }
  viewtest::CloseAll();
}

TEST(DocWindows, SaveAsWritesAFileQpdfAcceptsAndRetitlesTheWindow) {
  AVDoc doc = viewtest::OpenFixture("saveas", 2);
  ASSERT_NE(doc, nullptr);
  const std::string out = pdftest::ScratchDir("saveas-out") + "/saved.pdf";
  std::string error;
  ASSERT_TRUE(zvhost::HostSaveDocAs(doc, out, &error)) << error;
  EXPECT_TRUE(pdftest::QpdfCheck(out));
  // The title follows the new file name.
  EXPECT_EQ(TitleOf(doc), "saved.pdf");
  // A save into a folder that does not exist fails, and the message has to name the path.
  EXPECT_FALSE(zvhost::HostSaveDocAs(doc, "/no/such/folder/x.pdf", &error));
  EXPECT_NE(error.find("/no/such/folder/x.pdf"), std::string::npos) << error;
  viewtest::CloseAll();
}

// A selection server that records the host's calls.
std::vector<std::string> gSelection;
ASAtom SelType() { return ASAtomFromString("Test:Selection"); }
// The data is the string handed to AVDocSetSelection; "hl" is added when the host passes a true
// highlight flag.
void Getting(AVDoc, void* data, ASBool hl) {
  gSelection.push_back("getting " + std::string(static_cast<const char*>(data)) + (hl ? " hl" : ""));
}
void Losing(AVDoc, void* data, ASBool hl) {
  gSelection.push_back("losing " + std::string(static_cast<const char*>(data)) + (hl ? " hl" : ""));
}
void Show(AVDoc, void* data) { gSelection.push_back("show " + std::string(static_cast<const char*>(data))); }

TEST(DocWindows, SelectionServersOfTheOlderShorterRecordAreServed) {
  AVDocSelectionServerRec server{};
  // States the older, shorter size, which tells the host where this record ends.
  server.size = kAVDocSelectionServerRecOldSize;
  server.GetType = &SelType;
  server.GettingSelection = &Getting;
  server.LosingSelection = &Losing;
  server.ShowSelection = &Show;
  server.CanCopy = reinterpret_cast<ASBool (*)(AVDoc, void*)>(0x1);  // beyond size: never read
  ASSERT_TRUE(AVDocRegisterSelectionServer(&server));
  AVDoc doc = OpenTitled("S", 1);
  static char first[] = "first", second[] = "second";
  gSelection.clear();
  // No server is registered for this type, so the call is refused and logs nothing; the expected
  // list starts with the next call.
  EXPECT_FALSE(AVDocSetSelection(doc, ASAtomFromString("Test:Unknown"), first, true));
  EXPECT_TRUE(AVDocSetSelection(doc, SelType(), first, true));
  EXPECT_EQ(AVDocGetSelectionType(doc), SelType());
  // Replacing a selection first tells the server that it loses the old data, then that it gets the
  // new. The highlight argument is false, so neither entry ends in "hl".
  EXPECT_TRUE(AVDocSetSelection(doc, SelType(), second, false));
  AVDocShowSelection(doc);
  EXPECT_EQ(AVDocGetSelection(doc), second);
  AVDocClose(doc, true);  // the selection goes with the window
  EXPECT_EQ(gSelection, (std::vector<std::string>{"getting first hl", "losing first", "getting second", "show second",
                                                  "losing second"}));
}

TEST(DocWindows, ViewModes) {
  AVDoc doc = OpenTitled("M", 1);
  EXPECT_EQ(AVDocGetViewMode(doc), kAVViewModeNone);
  AVDocSetViewMode(doc, kAVViewModeThumbnails);
  EXPECT_EQ(AVDocGetViewMode(doc), kAVViewModeThumbnails);
  // 99 names no view mode, and the call raises instead of ignoring it.
  EXPECT_THROW(AVDocSetViewMode(doc, 99), HostException);
  viewtest::CloseAll();
}

}  // namespace
