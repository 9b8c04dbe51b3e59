// The Qt face on the offscreen platform: a screenshot of the windowed host
// shows the page as pdftoppm renders it, client drawing lands on the page,
// a tool's rectangle drag follows the mouse with a rubber band, and the
// script runner answers a modal dialog that a menu item opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QRubberBand>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "PdfFixtures.h"
#include "ViewTestSupport.h"
#include "host/HostView.h"
#include "host/HostViewUi.h"
#include "host/qt/QtHostUi.h"
#include "host/qt/QtPageWidget.h"
#include "host/qt/QtPdfRender.h"
#include "host/qt/QtScript.h"

namespace {

// Share of pixels whose colour differs by more than a small amount.
double DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  long differ = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const int d = std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                    std::abs(qBlue(p[col]) - qBlue(q[col]));
      if (d > 48) ++differ;
    }
  }
  return static_cast<double>(differ) / (static_cast<double>(x.width()) * x.height());
}

class QtFace : public testing::Test {
 protected:
  void SetUp() override { viewtest::EnsureQtApp(); }
  void TearDown() override { viewtest::CloseAll(); }
};

TEST_F(QtFace, AScreenshotOfTheWindowShowsThePageAsPdftoppmRendersIt) {
  zvhost::QtHostUi ui(false);
  const std::string pdf = pdftest::MakePdf(pdftest::ScratchDir("screenshot") + "/fixture.pdf", 2);
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(pdf, &error);
  ASSERT_NE(doc, nullptr) << error;
  QApplication::processEvents();
  zvhost::QtPageWidget* page = ui.PageWidget(doc);
  ASSERT_NE(page, nullptr);
  const QImage shot = page->grab().toImage();

  const std::string dir = pdftest::ScratchDir("screenshot-ref");
  ASSERT_EQ(pdftest::RunCommand("pdftoppm -r 72 -f 1 -l 1 -png '" + pdf + "' '" + dir + "/ref'"), 0);
  QImage reference;
  ASSERT_TRUE(reference.load(QString::fromStdString(dir + "/ref-1.png")) ||
              reference.load(QString::fromStdString(dir + "/ref-01.png")));
  EXPECT_EQ(shot.size(), reference.size());
  EXPECT_LT(DifferentPixels(shot, reference), 0.01);
  // Kept beside the reference for a look when the comparison fails.
  shot.save(QString::fromStdString(dir + "/shot.png"));
  ui.Window()->grab().save(QString::fromStdString(dir + "/window.png"));

  // The rotated second page at zoom 2: the widget takes the rotated size.
  AVPageView view = AVDocGetPageView(doc);
  AVPageViewGoTo(view, 1);
  AVPageViewZoomTo(view, kAVZoomNone, 2 * fixedOne);
  QApplication::processEvents();
  EXPECT_EQ(page->Composed().width(), 1584);
  EXPECT_EQ(page->Composed().height(), 1226);
}

// A two-page layout shows the sheet's pages side by side, the gap between
// them in the window's dark.
TEST_F(QtFace, TwoPagesSideBySide) {
  zvhost::QtHostUi ui(false);
  const std::string pdf = pdftest::MakePdf(pdftest::ScratchDir("two-up") + "/fixture.pdf", 4);
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(pdf, &error);
  ASSERT_NE(doc, nullptr) << error;
  AVPageView view = AVDocGetPageView(doc);
  AVPageViewSetLayoutMode(view, kPDLayoutTwoPageLeft);
  QApplication::processEvents();
  zvhost::QtPageWidget* page = ui.PageWidget(doc);
  ASSERT_NE(page, nullptr);
  // Page 0 (612 wide) and page 1 (613 x 792 turned a quarter: 792 wide).
  const QImage shown = page->Composed();
  EXPECT_EQ(shown.width(), 612 + 8 + 792);
  EXPECT_EQ(shown.height(), 792);
  EXPECT_EQ(shown.pixel(612 + 4, 10), page->Area()->palette().color(QPalette::Dark).rgb());
  EXPECT_EQ(shown.pixel(612 + 8 + 5, 5), QColor(Qt::white).rgb());
  shown.save(QString::fromStdString(pdftest::ScratchDir("two-up") + "/two-up.png"));
}

int gIdleCalls = 0;
void CountIdle(void*) { ++gIdleCalls; }

TEST_F(QtFace, TheWindowedFaceRunsIdleProceduresOnTheRealClock) {
  zvhost::QtHostUi ui(false);
  gIdleCalls = 0;
  AVAppRegisterIdleProc(&CountIdle, nullptr, 1);
  QElapsedTimer clock;
  clock.start();
  while (gIdleCalls < 3 && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  AVAppUnregisterIdleProc(&CountIdle, nullptr);
  EXPECT_GE(gIdleCalls, 3);
}

void DrawGreenBox(AVPageView view, AVDevRect*, void*) {
  AVColorRec green{1, {0, fixedOne, 0, 0}};
  AVPageViewSetColor(view, &green);
  AVDevRect box{10, 10, 30, 30};
  AVPageViewDrawRect(view, &box);
}

TEST_F(QtFace, ClientDrawingAndDrawingProceduresPaintOnThePage) {
  zvhost::QtHostUi ui(false);
  AVDoc doc = viewtest::OpenFixture("drawing", 1);
  ASSERT_NE(doc, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  zvhost::QtPageWidget* page = ui.PageWidget(doc);
  ASSERT_NE(page, nullptr);

  AVColorRec red{1, {fixedOne, 0, 0, 0}};
  AVPageViewSetColor(view, &red);
  AVDevRect outline{100, 100, 200, 150};
  AVPageViewDrawRectOutline(view, &outline, 1, nullptr, 0);
  EXPECT_EQ(page->Composed().pixel(100, 120), qRgb(255, 0, 0));
  AVPageViewInvertRect(view, &outline, true);
  EXPECT_EQ(page->Composed().pixel(150, 120), qRgb(0, 0, 0));  // white page inverted
  AVPageViewInvalidateRect(view, nullptr);
  AVPageViewDrawNow(view);
  EXPECT_EQ(page->Composed().pixel(150, 120), qRgb(255, 255, 255));

  const ASInt32 xs[] = {300, 340, 340}, ys[] = {300, 300, 340};
  AVPageViewDrawPolyLine(view, xs, ys, 3, false);
  EXPECT_EQ(page->Composed().pixel(320, 300), qRgb(255, 0, 0));
  EXPECT_EQ(page->Composed().pixel(340, 320), qRgb(255, 0, 0));
  EXPECT_EQ(page->Composed().pixel(320, 320), qRgb(255, 255, 255));  // open: no closing edge

  AVAppRegisterForPageViewDrawing(&DrawGreenBox, nullptr);
  // After the drawing procedures the view tells that it was drawn (13);
  // what a listener draws then lands on the page too.
  struct Drawn {
    AVPageView view = nullptr;
    int count = 0;
    static void Proc(AVPageView v, void* data) {
      auto* d = static_cast<Drawn*>(data);
      d->view = v;
      ++d->count;
      AVDevRect mark{40, 40, 50, 50};
      AVPageViewDrawRect(v, &mark);
    }
  } drawn;
  AVAppRegisterNotification(zvhost::AVPageViewDidDrawNSEL, ASAtomFromString("drawtest"),
                            reinterpret_cast<void*>(&Drawn::Proc), &drawn);
  AVPageViewInvalidateRect(view, nullptr);
  AVPageViewDrawNow(view);
  EXPECT_EQ(page->Composed().pixel(20, 20), qRgb(0, 255, 0));
  EXPECT_EQ(drawn.count, 1);
  EXPECT_EQ(drawn.view, view);
  EXPECT_NE(page->Composed().pixel(45, 45), qRgb(255, 255, 255));
  AVAppUnregisterNotification(zvhost::AVPageViewDidDrawNSEL, ASAtomFromString("drawtest"),
                              reinterpret_cast<void*>(&Drawn::Proc), &drawn);
  AVAppUnregisterForPageViewDrawing(&DrawGreenBox);
}

// An outline lies inside its rectangle, whatever its line width, so that
// invalidating the rectangle takes all of it away (a preview outline of the
// page-number windows left its right and bottom edge on the page).
TEST_F(QtFace, AnOutlineLiesInsideItsRectangleAndGoesWithIt) {
  zvhost::QtHostUi ui(false);
  AVDoc doc = viewtest::OpenFixture("outline", 1);
  ASSERT_NE(doc, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  zvhost::QtPageWidget* page = ui.PageWidget(doc);
  ASSERT_NE(page, nullptr);
  AVColorRec red{1, {fixedOne, 0, 0, 0}};
  AVPageViewSetColor(view, &red);
  const AVDevRect outline{100, 100, 200, 150};
  const QRgb kRed = qRgb(255, 0, 0), kWhite = qRgb(255, 255, 255);
  auto redPixels = [&] {
    const QImage& image = page->Composed();
    int count = 0;
    for (int y = 90; y < 160; ++y)
      for (int x = 90; x < 210; ++x) count += image.pixel(x, y) == kRed;
    return count;
  };
  for (int width : {1, 2, 3}) {
    SCOPED_TRACE(width);
    AVPageViewDrawRectOutline(view, &outline, width, nullptr, 0);
    const QImage& image = page->Composed();
    // Each edge is width pixels thick, the last of them the rectangle's last pixel.
    EXPECT_EQ(image.pixel(100, 120), kRed);
    EXPECT_EQ(image.pixel(199, 120), kRed);
    EXPECT_EQ(image.pixel(150, 100), kRed);
    EXPECT_EQ(image.pixel(150, 149), kRed);
    EXPECT_EQ(image.pixel(100 + width - 1, 120), kRed);
    EXPECT_EQ(image.pixel(100 + width, 120), kWhite);
    EXPECT_EQ(image.pixel(199 - width, 120), kWhite);
    EXPECT_EQ(image.pixel(200, 120), kWhite);
    EXPECT_EQ(image.pixel(150, 150), kWhite);
    EXPECT_EQ(image.pixel(99, 120), kWhite);
    EXPECT_EQ(image.pixel(150, 99), kWhite);
    AVPageViewInvalidateRect(view, &outline);
    AVPageViewDrawNow(view);
    EXPECT_EQ(redPixels(), 0);
  }
}

// A tool whose click drags out a rectangle (the host's AVPageViewDragRect),
// as the masking-tape tool does; what it saw.
struct DragSeen {
  ASInt32 clickX = 0, clickY = 0;
  AVDevRect rect{};
  int drags = 0;
};
DragSeen gDrag;
ASAtom DragToolType(AVTool) { return ASAtomFromString("Test:DragTool"); }
ASBool DragToolClick(AVTool, AVPageView view, ASInt32 x, ASInt32 y, ASInt16, ASInt16) {
  gDrag.clickX = x;
  gDrag.clickY = y;
  AVPageViewDragRect(view, x, y, &gDrag.rect);
  ++gDrag.drags;
  return true;
}

// The windowed face follows the mouse from the press to the release with a
// rubber band over the page, and the drag answers the rectangle between the
// two points in device space; the band is gone afterwards.
TEST_F(QtFace, ARectangleDragFollowsTheMouseWithARubberBand) {
  zvhost::QtHostUi ui(false);
  AVDoc doc = viewtest::OpenFixture("drag", 1);
  ASSERT_NE(doc, nullptr);
  zvhost::QtPageWidget* page = ui.PageWidget(doc);
  ASSERT_NE(page, nullptr);
  ui.Window()->show();
  QApplication::processEvents();
  ASSERT_TRUE(page->isVisible());
  // The host keeps the record: registered once for the process.
  static AVToolRec tool{};
  if (tool.size == 0) {
    tool.size = sizeof tool;
    tool.GetType = &DragToolType;
    tool.DoClick = &DragToolClick;
    AVAppRegisterTool(&tool);
  }
  AVAppSetActiveTool(&tool, false);
  gDrag = DragSeen{};

  QWindow* window = page->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const auto at = [&](QPoint p) { return window->mapFromGlobal(page->mapToGlobal(p)); };
  const QPoint start(100, 120), middle(180, 160), end(250, 300);
  // While the drag runs its own loop: the mouse moves (the band follows),
  // then the button comes up.
  QRect band;
  bool bandShown = false;
  QTimer::singleShot(0, [&] {
    QTest::mouseMove(window, at(middle));
    for (QRubberBand* b : page->findChildren<QRubberBand*>()) {
      bandShown = bandShown || b->isVisible();
      band = b->geometry();
    }
    QTimer::singleShot(0, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at(end)); });
  });
  QTest::mousePress(window, Qt::LeftButton, {}, at(start));

  EXPECT_EQ(gDrag.drags, 1);
  EXPECT_TRUE(bandShown);
  EXPECT_EQ(band, QRect(start, middle).normalized());
  // Device points are widget points less the scroll position: the click's
  // point is the press, and the rectangle runs to the release.
  const AVDevRect expected{gDrag.clickX, gDrag.clickY, gDrag.clickX + (end.x() - start.x()),
                           gDrag.clickY + (end.y() - start.y())};
  EXPECT_EQ(gDrag.rect.left, expected.left);
  EXPECT_EQ(gDrag.rect.top, expected.top);
  EXPECT_EQ(gDrag.rect.right, expected.right);
  EXPECT_EQ(gDrag.rect.bottom, expected.bottom);
  EXPECT_TRUE(page->findChildren<QRubberBand*>().isEmpty());

  // A drag whose button is already up (a click that ends at once) is the
  // single point of the click.
  AVDevRect single{};
  AVPageViewDragRect(AVDocGetPageView(doc), 40, 50, &single);
  EXPECT_EQ(single.left, 40);
  EXPECT_EQ(single.top, 50);
  EXPECT_EQ(single.right, 40);
  EXPECT_EQ(single.bottom, 50);
  AVAppSetActiveTool(AVAppGetDefaultTool(), true);
}

TEST_F(QtFace, IconsFromPdfPagesAndAnnotationsUnderThePointer) {
  zvhost::QtHostUi ui(true);
  const std::string pdf = pdftest::MakePdf(pdftest::ScratchDir("icons") + "/annots.pdf", 1, true);
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(pdf, &error);
  ASSERT_NE(doc, nullptr) << error;

  // An icon is rendered when first drawn, not when made: a headless run
  // whose window nobody asks for never starts the renderer for it.
  const long rendersBefore = zvhost::QtRenderGetCounts().pageRenders;
  AVIcon icon = AVIconCreateFromPDF(AVDocGetPDDoc(doc), 0, 32, 24);
  ASSERT_NE(icon, nullptr);
  AVToolBar bar = AVToolBarNew("Test_IconBar", "Icon bar");
  AVToolButton button = AVToolButtonNew(ASAtomFromString("Test_IconButton"), icon, false, false);
  AVToolBarAddButton(bar, button, false, nullptr);
  QCoreApplication::processEvents();  // the rebuild the new button asked for
  EXPECT_EQ(zvhost::QtRenderGetCounts().pageRenders, rendersBefore);
  // Asking for the window builds its toolbars, which draws the icon once.
  QAction* action = ui.Window()->findChild<QAction*>("Test_IconButton");
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->icon().isNull());
  EXPECT_EQ(zvhost::QtRenderGetCounts().pageRenders, rendersBefore + 1);
  QImage image;
  const std::vector<unsigned char>& png = zvhost::HostIconPng(icon);
  ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(image.size(), QSize(32, 24));
  EXPECT_EQ(zvhost::QtRenderGetCounts().pageRenders, rendersBefore + 1);
  AVToolButtonRemove(button);
  AVToolButtonDestroy(button);
  AVIconDestroy(icon);
  EXPECT_EQ(AVIconCreateFromPDF(AVDocGetPDDoc(doc), 5, 32, 32), nullptr);

  // The square annotation covers [50 50 150 150] of the 612 x 792 page.
  AVPageView view = AVDocGetPageView(doc);
  ASFixedPoint inside{100 * fixedOne, 100 * fixedOne}, outside{300 * fixedOne, 300 * fixedOne};
  ASInt32 x, y;
  AVPageViewPointToDevice(view, &inside, &x, &y);
  EXPECT_TRUE(AVPageViewIsAnnotAtPoint(view, x, y));
  AVPageViewPointToDevice(view, &outside, &x, &y);
  EXPECT_FALSE(AVPageViewIsAnnotAtPoint(view, x, y));
}

// Makes `count` changes to the document, half to the contents of its first
// page and half by adding pages, letting the event loop run now and then as
// the progress box of long work does.
void ChangeManyTimes(AVDoc doc, int count) {
  PDDoc pd = AVDocGetPDDoc(doc);
  const ASFixedRect box{0, 792 * fixedOne, 612 * fixedOne, 0};
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      PDPage page = PDDocAcquirePage(pd, 0);
      PDPageNotifyContentsDidChange(page);
      PDPageRelease(page);
    } else {
      PDPageRelease(PDDocCreatePage(pd, PDDocGetNumPages(pd) - 1, box));
    }
    if (i % 10 == 0) QApplication::processEvents();
  }
}

// Runs the event loop for a while, as a user looking at the window would.
void RunEventsFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// Runs the event loop until a page has been rendered (at most 20 s), then a
// while longer to see that nothing else is.
void RunEventsUntilRendered() {
  const long before = zvhost::QtRenderGetCounts().pageRenders;
  QElapsedTimer clock;
  clock.start();
  while (zvhost::QtRenderGetCounts().pageRenders == before && clock.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  RunEventsFor(300);
}

TEST_F(QtFace, AThousandChangesRenderTheShownPageOnceAndTheHeadlessFaceNever) {
  {
    // A long settling time, so that a slow machine between two changes is
    // not taken for the end of the work.
    zvhost::QtPageWidgetSetSettleTime(2000);
    struct Restore {
      ~Restore() { zvhost::QtPageWidgetSetSettleTime(150); }
    } restore;
    zvhost::QtHostUi ui(false);
    AVDoc doc = viewtest::OpenFixture("renders-windowed", 2);
    ASSERT_NE(doc, nullptr);
    RunEventsUntilRendered();
    const zvhost::QtRenderCounts opened = zvhost::QtRenderGetCounts();
    ChangeManyTimes(doc, 1000);
    RunEventsUntilRendered();
    const zvhost::QtRenderCounts after = zvhost::QtRenderGetCounts();
    EXPECT_EQ(after.pageRenders - opened.pageRenders, 1);
    EXPECT_EQ(after.pagesWritten - opened.pagesWritten, 1);
    // The page shown is the first one, as it is now.
    EXPECT_EQ(ui.PageWidget(doc)->Composed().size(), ui.PageWidget(doc)->size());
    EXPECT_EQ(zvhost::QtRenderGetCounts().pageRenders, after.pageRenders);
    viewtest::CloseAll();
  }
  {
    zvhost::QtHostUi ui(true);
    const zvhost::QtRenderCounts before = zvhost::QtRenderGetCounts();
    AVDoc doc = viewtest::OpenFixture("renders-headless", 2);
    ASSERT_NE(doc, nullptr);
    ChangeManyTimes(doc, 1000);
    AVPageViewGoTo(AVDocGetPageView(doc), 1);
    RunEventsFor(600);
    const zvhost::QtRenderCounts after = zvhost::QtRenderGetCounts();
    EXPECT_EQ(after.pageRenders, before.pageRenders);
    EXPECT_EQ(after.pagesWritten, before.pagesWritten);
  }
}

std::string gTyped;

void OpenNameDialog(void*) {
  QDialog dialog;
  dialog.setObjectName("NameDialog");
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("Name");
  layout->addWidget(edit);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setObjectName("OK");
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  if (dialog.exec() == QDialog::Accepted) gTyped = edit->text().toStdString();
}

TEST_F(QtFace, AScriptStepAnswersTheDialogThatThePreviousStepOpened) {
  zvhost::QtHostUi ui(true);
  AVMenu prefs = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Prefs");
  AVMenuItem item = AVMenuItemNew("Name...", "Test:NameDialog", nullptr, false, 0, 0, nullptr, ASAtomNull);
  AVMenuItemSetExecuteProc(item, &OpenNameDialog, nullptr);
  AVMenuAddMenuItem(prefs, item, 9999);

  std::vector<zvhost::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(zvhost::ParseScript("menu Test:NameDialog\nanswer OK \"Name=Sheet 1\"\nidle 5\n", &steps, &error))
      << error;
  gTyped.clear();
  EXPECT_EQ(zvhost::RunScript(ui, "dialog.txt", steps), 0);
  EXPECT_EQ(gTyped, "Sheet 1");

  // A wrong element name fails the run.
  steps.clear();
  ASSERT_TRUE(zvhost::ParseScript("menu Test:NameDialog\nanswer OK Nope=1\n", &steps, &error));
  EXPECT_EQ(zvhost::RunScript(ui, "dialog.txt", steps), 1);

  AVMenuItemRemove(item);
  AVMenuItemRelease(item);
  AVMenuRelease(prefs);
}

// A long command: it deletes the front document's first page, then polls
// the keyboard as the status box does (letting Qt deliver what is pending)
// while a close of the main window arrives as the window system sends it.
int gIdleDuringCommand = 0;
bool gCommandPolling = false;
void CountIdleDuringCommand(void*) {
  if (gCommandPolling) ++gIdleDuringCommand;
}
void LongCommandClosedUnder(void* data) {
  auto* window = static_cast<QWindow*>(data);
  AVDoc front = AVAppGetActiveDoc();
  ASSERT_NE(front, nullptr);
  PDDocDeletePages(AVDocGetPDDoc(front), 0, 0, nullptr, nullptr);
  QCoreApplication::postEvent(window, new QCloseEvent);
  gCommandPolling = true;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, 20);
  gCommandPolling = false;
}

// A close of the main window while a command runs waits for the command's
// end: the document it works on stays open with its change, idle procedures
// do not run inside it, and the save question that the close then asks takes
// its window's close box as Cancel, never as "Don't Save".
TEST_F(QtFace, AMainWindowCloseDuringACommandWaitsAndItsSaveQuestionClosesAsCancel) {
  zvhost::QtHostUi ui(false);
  QMainWindow* main = ui.Window();
  ASSERT_NE(main, nullptr);
  main->show();
  ASSERT_NE(main->windowHandle(), nullptr);
  AVDoc doc = viewtest::OpenFixture("closed-under.pdf", 3);
  ASSERT_NE(doc, nullptr);
  QApplication::processEvents();
  AVMenu prefs = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Prefs");
  AVMenuItem item = AVMenuItemNew("Long...", "Test:LongCommand", nullptr, false, 0, 0, nullptr, ASAtomNull);
  AVMenuItemSetExecuteProc(item, &LongCommandClosedUnder, main->windowHandle());
  AVMenuAddMenuItem(prefs, item, 9999);
  gIdleDuringCommand = 0;
  AVAppRegisterIdleProc(&CountIdleDuringCommand, nullptr, 1);

  // Any question is answered by closing its window, as its title bar does.
  bool asked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&asked] {
    if (QWidget* question = QApplication::activeModalWidget()) {
      asked = true;
      QCoreApplication::postEvent(question->windowHandle(), new QCloseEvent);
    }
  });
  answer.start(20);

  std::string reason;
  ASSERT_TRUE(zvhost::HostRunMenuItem(item, &reason)) << reason;
  EXPECT_FALSE(asked) << "nothing was asked inside the command";
  ASSERT_EQ(zvhost::HostDocs().size(), 1u) << "the document stays open under its command";
  EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(doc)), 2);
  EXPECT_NE(PDDocGetFlags(AVDocGetPDDoc(doc)) & PDDocNeedsSave, 0);
  EXPECT_EQ(gIdleDuringCommand, 0);
  EXPECT_TRUE(main->isVisible());

  // After the command the waiting close asks about the changed document, and
  // the close box of the question cancels it.
  QElapsedTimer clock;
  clock.start();
  while (!asked && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  answer.stop();
  EXPECT_TRUE(asked) << "the close went on after the command";
  ASSERT_EQ(zvhost::HostDocs().size(), 1u) << "Cancel keeps the document";
  EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(doc)), 2);
  EXPECT_NE(PDDocGetFlags(AVDocGetPDDoc(doc)) & PDDocNeedsSave, 0);

  AVAppUnregisterIdleProc(&CountIdleDuringCommand, nullptr);
  AVMenuItemRemove(item);
  AVMenuItemRelease(item);
  AVMenuRelease(prefs);
}

// The pages of a PDF file as qpdf reads it.
int PagesInFile(const std::string& path) {
  std::string out;
  if (pdftest::RunCommand("qpdf --show-npages '" + path + "'", &out) != 0) return -1;
  return std::atoi(out.c_str());
}

// Every close and save path waits for a command that no menu item or button
// of the host started (a plug-in's control panel, custom panel, palette or
// sequence marks it through AVAppBeginCommand): during the command nothing is
// asked, closed or written; once it has ended the request goes on, asks about
// the changed document (the close box of the question cancels) or saves the
// complete document.
TEST_F(QtFace, EveryCloseAndSaveWaitsForACommandFromAnySource) {
  zvhost::QtHostUi ui(false);
  QMainWindow* main = ui.Window();
  ASSERT_NE(main, nullptr);
  main->show();
  ASSERT_NE(main->windowHandle(), nullptr);
  struct Path {
    const char* what;
    std::function<void()> request;
    bool asks;   // a question about the changed document follows the command
    bool saves;  // the file holds the complete change afterwards
  };
  auto menu = [](const char* name) {
    return [name] {
      AVMenuItem item = AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), name);
      ASSERT_NE(item, nullptr) << name;
      AVMenuItemExecute(item);
      AVMenuItemRelease(item);
    };
  };
  const Path paths[] = {
      {"the main window's close box", [main] { QCoreApplication::postEvent(main->windowHandle(), new QCloseEvent); },
       true, false},
      {"the tab's close button",
       [main] {
         QTabWidget* tabs = main->findChild<QTabWidget*>();
         ASSERT_NE(tabs, nullptr);
         emit tabs->tabCloseRequested(0);
       },
       true, false},
      {"File > Close", menu("Close"), true, false},
      {"File > Quit", menu("Quit"), true, false},
      {"File > Save", menu("Save"), false, true},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    const std::string file = pdftest::MakePdf(pdftest::ScratchDir("waits-for-command") + "/fixture.pdf", 3);
    std::string error;
    AVDoc doc = zvhost::HostOpenFile(file, &error);
    ASSERT_NE(doc, nullptr) << error;
    QApplication::processEvents();
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
      if (QWidget* question = QApplication::activeModalWidget()) {
        asked = true;
        QCoreApplication::postEvent(question->windowHandle(), new QCloseEvent);
      }
    });
    answer.start(20);
    // The command, started from the event loop as a panel's button starts
    // one: it removes a page, then a second one after the request came.
    bool ran = false;
    QTimer::singleShot(0, [&] {
      AVAppBeginCommand();
      PDDocDeletePages(AVDocGetPDDoc(doc), 0, 0, nullptr, nullptr);
      path.request();
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, 20);
      EXPECT_FALSE(asked) << "nothing was asked inside the command";
      EXPECT_EQ(zvhost::HostDocs().size(), 1u) << "the document stays open under its command";
      EXPECT_EQ(PagesInFile(file), 3) << "nothing was written inside the command";
      PDDocDeletePages(AVDocGetPDDoc(doc), 0, 0, nullptr, nullptr);
      AVAppEndCommand();
      ran = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!ran && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(ran);
    while ((path.asks ? !asked : PagesInFile(file) != 1) && clock.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    answer.stop();
    EXPECT_EQ(asked, path.asks);
    ASSERT_EQ(zvhost::HostDocs().size(), 1u) << "Cancel keeps the document";
    EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(doc)), 1);
    EXPECT_EQ(PagesInFile(file), path.saves ? 1 : 3);
    EXPECT_TRUE(main->isVisible());
    viewtest::CloseAll();
  }
}

// A menu item that changes documents and so is disabled for a protected one.
ASBool NeverEnabled(void*) { return false; }

// The disabled items of a protected front document say why in their
// tooltips; with an unprotected document they have none.
TEST_F(QtFace, DisabledItemsOfAProtectedDocumentSayWhyInTheirTooltips) {
  const std::string dir = pdftest::ScratchDir("protected-menus");
  pdftest::MakePdf(dir + "/plain.pdf", 1);
  ASSERT_EQ(pdftest::RunCommand("qpdf --encrypt '' owner 256 --modify=none -- '" + dir + "/plain.pdf' '" + dir +
                                "/protected.pdf'"),
            0);
  zvhost::QtHostUi ui(true);
  AVMenu prefs = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Prefs");
  AVMenuItem item = AVMenuItemNew("Change...", "Test:Change", nullptr, false, 0, 0, nullptr, ASAtomNull);
  AVMenuItemSetComputeEnabledProc(item, &NeverEnabled, nullptr);
  AVMenuAddMenuItem(prefs, item, 9999);
  const auto tooltipOf = [&](const std::string& file) {
    std::string error;
    AVDoc doc = zvhost::HostOpenFile(dir + "/" + file, &error);
    EXPECT_NE(doc, nullptr) << error;
    ui.RebuildMenusAndToolBars();
    QString tip = "(no item)";
    for (QMenu* menu : ui.Window()->menuBar()->findChildren<QMenu*>()) emit menu->aboutToShow();
    for (QAction* action : ui.Window()->menuBar()->findChildren<QAction*>())
      if (QString(action->text()).remove(QChar('&')) == "Change...") {  // the menu's letter marked with &
        EXPECT_FALSE(action->isEnabled());
        tip = action->toolTip();
      }
    if (doc) AVDocClose(doc, true);
    return tip.toStdString();
  };
  const std::string tip = tooltipOf("protected.pdf");
  EXPECT_NE(tip.find("The front document is protected: its permissions do not allow changing the document"),
            std::string::npos)
      << tip;
  EXPECT_EQ(tooltipOf("plain.pdf").find("protected"), std::string::npos);
  AVMenuItemRemove(item);
  AVMenuItemRelease(item);
  AVMenuRelease(prefs);
}

// The windowed face shows where the reader is ("Page N of M"), goes to a
// page typed there or asked for by Go to Page..., turns pages with Page Up,
// Page Down, Home and End, and its View menu chooses the page layouts the
// view has, marking the one shown.
TEST_F(QtFace, ThePageBoxKeysAndTheViewMenuFindTheirWayThroughADocument) {
  zvhost::QtHostUi ui(false);
  const std::string dir = pdftest::ScratchDir("navigate");
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(pdftest::MakePdf(dir + "/fixture.pdf", 12), &error);
  ASSERT_NE(doc, nullptr) << error;
  ui.RebuildMenusAndToolBars();  // the toolbars made before are gone
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  AVPageView view = AVDocGetPageView(doc);
  auto* number = ui.Window()->findChild<QLineEdit*>("PageNumber");
  auto* count = ui.Window()->findChild<QLabel*>("PageCount");
  ASSERT_NE(number, nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(number->text(), "1");
  EXPECT_EQ(count->text(), "of 12");
  number->setText("7");
  emit number->returnPressed();
  EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), 6);
  EXPECT_EQ(number->text(), "7");

  struct Key {
    int key;
    int page;  // shown after it, from 0
  } keys[] = {{Qt::Key_PageDown, 7}, {Qt::Key_End, 11}, {Qt::Key_PageDown, 11},
              {Qt::Key_PageUp, 10},  {Qt::Key_Home, 0}, {Qt::Key_PageUp, 0}};
  for (const Key& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
    QApplication::sendEvent(ui.PageWidget(doc)->Area(), &press);
    EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), k.page) << k.key;
    EXPECT_EQ(number->text().toInt(), k.page + 1) << k.key;
  }

  // The layouts, each marked in the menu once chosen; "with Cover Page"
  // shows the first page alone, so that pages 2 and 3 face each other.
  std::string reason;
  ASSERT_TRUE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("TwoPagesCover"), &reason)) << reason;
  EXPECT_EQ(AVPageViewGetLayoutMode(view), kPDLayoutTwoPageRight);
  ASSERT_TRUE(zvhost::HostRunMenuItem(zvhost::HostFindMenuItem("TwoColumns"), &reason)) << reason;
  EXPECT_EQ(AVPageViewGetLayoutMode(view), kPDLayoutTwoColumnLeft);
  for (QMenu* menu : ui.Window()->menuBar()->findChildren<QMenu*>()) emit menu->aboutToShow();
  for (QAction* action : ui.Window()->menuBar()->findChildren<QAction*>()) {
    if (action->text() == "Two Pages Continuous") {
      EXPECT_TRUE(action->isChecked());
    } else if (action->text() == "Two Pages with Cover Page") {
      EXPECT_FALSE(action->isChecked());
    } else if (action->text() == "Next Page") {
      EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_PageDown));
    }
  }

  // Go to Page... asks for the number; a script answers it.
  std::vector<zvhost::ScriptStep> steps;
  ASSERT_TRUE(zvhost::ParseScript("answer OK page=5\nmenu GoToPage\n", &steps, &error)) << error;
  EXPECT_EQ(zvhost::RunScript(ui, "goto.txt", steps), 0);
  EXPECT_EQ(AVPageViewGetFirstVisiblePageNum(view), 4);
  ui.Window()->grab().save(QString::fromStdString(dir + "/window.png"));
}

// The page box follows the front document, and shows no page once the last
// document has closed (it showed the closed document's "1 of 12").
TEST_F(QtFace, ThePageBoxShowsNoPageWithoutADocument) {
  zvhost::QtHostUi ui(false);
  const std::string dir = pdftest::ScratchDir("pagebox-none");
  std::string error;
  AVDoc three = zvhost::HostOpenFile(pdftest::MakePdf(dir + "/three.pdf", 3), &error);
  ASSERT_NE(three, nullptr) << error;
  AVDoc twelve = zvhost::HostOpenFile(pdftest::MakePdf(dir + "/twelve.pdf", 12), &error);
  ASSERT_NE(twelve, nullptr) << error;
  ui.RebuildMenusAndToolBars();  // the toolbars made before are gone
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* number = ui.Window()->findChild<QLineEdit*>("PageNumber");
  auto* count = ui.Window()->findChild<QLabel*>("PageCount");
  ASSERT_NE(number, nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), "of 12");
  AVDocClose(twelve, true);
  QApplication::processEvents();
  EXPECT_EQ(count->text(), "of 3");
  AVDocClose(three, true);
  QApplication::processEvents();
  EXPECT_EQ(number->text(), "");
  EXPECT_EQ(count->text(), "");
  EXPECT_FALSE(number->parentWidget()->isEnabled());
}

// The menus are in reach of the keyboard: each menubar title has its own
// letter (Alt and the letter), a literal "&" stays one, and F10 opens the
// first menu; each item of a menu has its own letter in that menu, and the
// arrows stop at a disabled item too (Save without a document), so that a
// count of presses reaches the same item whatever is enabled.
TEST_F(QtFace, TheMenusOpenFromTheKeyboard) {
  struct Case {
    std::vector<std::string> titles, marked;
  };
  for (const Case& c : {Case{{"File", "Edit", "View", "Folidor"}, {"&File", "&Edit", "&View", "F&olidor"}},
                        Case{{"Fit & Trim", "Format", "ff"}, {"&Fit && Trim", "F&ormat", "ff"}},
                        Case{{"1-up", "Über"}, {"&1-up", "Ü&ber"}}})
    EXPECT_EQ(zvhost::QtMnemonicTitles(c.titles), c.marked) << c.titles[0];
  zvhost::QtHostUi ui(false);
  ui.RebuildMenusAndToolBars();
  QMenuBar* bar = ui.Window()->menuBar();
  ASSERT_FALSE(bar->actions().isEmpty());
  for (QAction* a : bar->actions()) EXPECT_TRUE(a->text().contains('&')) << a->text().toStdString();
  QApplication::setActiveWindow(ui.Window());  // shortcuts answer in the active window
  QTest::keyClick(ui.Window(), Qt::Key_F10);
  EXPECT_EQ(bar->activeAction(), bar->actions().first());
  QMenu* first = bar->actions().first()->menu();
  EXPECT_TRUE(first->isVisible());
  for (QAction* title : bar->actions()) {
    std::set<QChar> letters;
    for (QAction* item : title->menu()->actions()) {
      if (item->isSeparator()) continue;
      const QString text = item->text();
      const qsizetype mark = text.indexOf(QRegularExpression("&[^&]"));
      ASSERT_GE(mark, 0) << text.toStdString();
      EXPECT_TRUE(letters.insert(text[mark + 1].toLower()).second) << text.toStdString();
    }
  }
  QAction* disabled = nullptr;
  for (QAction* item : first->actions())
    if (!item->isSeparator() && !item->isEnabled() && disabled == nullptr) disabled = item;
  ASSERT_NE(disabled, nullptr);
  first->setActiveAction(first->actions().first());
  for (int presses = 0; presses < first->actions().size() && first->activeAction() != disabled; ++presses)
    QTest::keyClick(first, Qt::Key_Down);
  EXPECT_EQ(first->activeAction(), disabled);
  first->close();
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation), 1);
}

// Qt's own dialogs of the windowed face (alerts, file dialogs, Go to Page)
// put their buttons in the plug-in's order: Cancel, then the default button
// at the right, whatever the desktop's own order.
TEST_F(QtFace, QtDialogsPutCancelBeforeTheDefaultButton) {
  zvhost::QtHostUi ui(false);
  for (QDialogButtonBox::StandardButton accept :
       {QDialogButtonBox::Ok, QDialogButtonBox::Save, QDialogButtonBox::Open, QDialogButtonBox::Yes}) {
    QDialog dialog;
    auto* box = new QDialogButtonBox(accept | QDialogButtonBox::Cancel, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(box);
    dialog.show();
    const int cancelAt = box->button(QDialogButtonBox::Cancel)->mapTo(&dialog, QPoint(0, 0)).x();
    EXPECT_LT(cancelAt, box->button(accept)->mapTo(&dialog, QPoint(0, 0)).x())
        << box->button(accept)->text().toStdString();
  }
}

// The windowed face's file dialogs are Qt's own, which a script answers as
// it answers the headless panels: README's Save As example.
TEST_F(QtFace, AScriptAnswersTheWindowedFileDialogs) {
  zvhost::QtHostUi ui(false);
  const std::string dir = pdftest::ScratchDir("windowed-save-as");
  std::filesystem::remove(dir + "/out.pdf");
  std::vector<zvhost::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(zvhost::ParseScript("open " + pdftest::MakePdf(dir + "/in.pdf", 2) + "\nanswer Save file=" + dir +
                                      "/out.pdf\nmenu SaveAs\nwait\nclose\nanswer Open file=" + dir +
                                      "/out.pdf\nmenu Open\n",
                                  &steps, &error))
      << error;
  EXPECT_EQ(zvhost::RunScript(ui, "save-as.txt", steps), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/out.pdf"));
  ASSERT_NE(AVAppGetActiveDoc(), nullptr);
  EXPECT_EQ(AVAppGetActiveDoc()->window->title, "out.pdf");  // opened through the open dialog
}

std::string gChosen;

void OpenListDialog(void*) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("Files");
  list->addItems({"first.pdf", "second.pdf", "third.pdf"});
  layout->addWidget(list);
  auto* ok = new QPushButton("Choose\u2026", &dialog);
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  if (dialog.exec() == QDialog::Accepted && list->currentItem()) gChosen = list->currentItem()->text().toStdString();
}

// A script sets a list box by an item's text, the start of it or its number,
// and presses a button whose caption ends in an ellipsis by three dots too.
TEST_F(QtFace, AScriptChoosesInAListBox) {
  zvhost::QtHostUi ui(true);
  AVMenu prefs = AVMenubarAcquireMenuByName(AVAppGetMenubar(), "Prefs");
  AVMenuItem item = AVMenuItemNew("List...", "Test:ListDialog", nullptr, false, 0, 0, nullptr, ASAtomNull);
  AVMenuItemSetExecuteProc(item, &OpenListDialog, nullptr);
  AVMenuAddMenuItem(prefs, item, 9999);
  for (const auto& [value, chosen] :
       {std::pair<std::string, std::string>{"second.pdf", "second.pdf"}, {"thi", "third.pdf"}, {"0", "first.pdf"}}) {
    std::vector<zvhost::ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(zvhost::ParseScript("menu Test:ListDialog\nanswer Choose... Files=" + value + "\n", &steps, &error));
    gChosen.clear();
    EXPECT_EQ(zvhost::RunScript(ui, "list.txt", steps), 0) << value;
    EXPECT_EQ(gChosen, chosen);
  }
  std::vector<zvhost::ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(zvhost::ParseScript("menu Test:ListDialog\nanswer Choose... Files=nothing.pdf\n", &steps, &error));
  EXPECT_EQ(zvhost::RunScript(ui, "list.txt", steps), 1);
  AVMenuItemRemove(item);
  AVMenuItemRelease(item);
  AVMenuRelease(prefs);
}

}  // namespace
