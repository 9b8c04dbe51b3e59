// The installer tests' main: the installer's own Core table instead of the
// host, and Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "installer/InstallerCore.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The fonts of the test build only (tests/CMakeLists.txt).
  setenv("FONTCONFIG_FILE", ZV_TEST_FONTS_CONF, 1);
  QApplication app(argc, argv);
  InstallerStartCoreTable();
  return RUN_ALL_TESTS();
}
