// Helpers for the view-layer tests.
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "PdfFixtures.h"
#include "host/HostView.h"

namespace viewtest {

void EnsureQtApp() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "host_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // lives until the process ends
  (void)app;
}

AVDoc OpenFixture(const std::string& name, int pages) {
  const std::string path = pdftest::MakePdf(pdftest::ScratchDir(name) + "/fixture.pdf", pages);
  std::string error;
  AVDoc doc = zvhost::HostOpenFile(path, &error);
  EXPECT_NE(doc, nullptr) << error;
  return doc;
}

void CloseAll() { zvhost::HostCloseAllDocs(); }

}  // namespace viewtest

// fontconfig, which Qt and poppler use to find fonts, keeps caches that it
// never frees; those are not leaks of this system.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
