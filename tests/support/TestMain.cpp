// Test main shared by every test program: starts the in-process host so that
// the code under test can call the host tables as the plug-in does.
#include <gtest/gtest.h>

#include "host/HostControl.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zvhost::HostStartInProcess();
  return RUN_ALL_TESTS();
}
