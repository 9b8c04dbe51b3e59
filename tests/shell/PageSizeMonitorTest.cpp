// The page-size monitor in process, offscreen, over the real host: pages
// inserted into or deleted from a document while another one is in front
// are counted anew when that document comes to the front again.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "CocoaTestSupport.h"
#include "PdfTestSupport.h"
#include "ShellTestSupport.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"
#include "host/qt/QtHostUi.h"
#include "shell/PageSizeMonitor.h"
#include "shell/ShellStart.h"

namespace {

class PageSizeMonitorInProcess : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    UseEnglishMessages();
    InstallShellCtlHost();
    ui_ = std::make_unique<zvhost::QtHostUi>(true);
    ResetPageSizeMonitorForTest();
  }
  void TearDown() override {
    ResetPageSizeMonitorForTest();
    zvhost::HostCloseAllDocs();
    ui_.reset();
    CocoaTest::TearDown();
  }
  // Brings the document to the front and lets the monitor scan it.
  static std::string ReportOf(AVDoc doc) {
    AVDocBringToFront(doc);
    QApplication::processEvents();
    for (int i = 0; i < 20; ++i) PageSizeMonitorIdle();
    return PageSizeMonitorReportText();
  }
  std::unique_ptr<zvhost::QtHostUi> ui_;
};

TEST_F(PageSizeMonitorInProcess, ABackgroundDocumentsChangedPagesAreCountedAnew) {
  const std::string dir = ShellTestFolder("monitor-background");
  AVDoc one = OpenInHostWindow(MakeNumberedTextPdf(dir + "/one.pdf", 1, 612, 792));
  AVDoc two = OpenInHostWindow(MakeNumberedTextPdf(dir + "/two.pdf", 2, 595, 842));
  StartPageSizeMonitor();
  ASSERT_TRUE(PageSizeMonitorIsOpen());
  EXPECT_TRUE(Has(ReportOf(one), "Page count: 1\n")) << PageSizeMonitorReportText();
  EXPECT_TRUE(Has(ReportOf(two), "Page count: 2\n")) << PageSizeMonitorReportText();

  // Two A4 pages appended to the first document while the second is in front.
  PDDocInsertPages(AVDocGetPDDoc(one), PDLastPage, AVDocGetPDDoc(two), 0, 2, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(PDDocGetNumPages(AVDocGetPDDoc(one)), 3);
  std::string report = ReportOf(one);
  EXPECT_TRUE(Has(report, "Page count: 3\n")) << report;
  EXPECT_TRUE(Has(report, "595 x 842 pt")) << report;
  EXPECT_FALSE(Has(report, "% scanned")) << report;

  // Deleted again while the second is in front: the A4 pages are no longer listed.
  EXPECT_TRUE(Has(ReportOf(two), "Page count: 2\n"));
  PDDocDeletePages(AVDocGetPDDoc(one), 1, 2, nullptr, nullptr);
  report = ReportOf(one);
  EXPECT_TRUE(Has(report, "Page count: 1\n")) << report;
  EXPECT_FALSE(Has(report, "595 x 842")) << report;
}

}  // namespace
