// Test main shared by every test program: starts the in-process host so that
// the code under test can call the host tables as the plug-in does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/HostControl.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The fonts of the test build only (tests/CMakeLists.txt), for this program
  // and the programs it starts.
  setenv("FONTCONFIG_FILE", ZV_TEST_FONTS_CONF, 1);
  zvhost::HostStartInProcess();
  return RUN_ALL_TESTS();
}
