// Shared by the privileged operations' tests.
#pragma once

#include <string>

// The privileged helper built for the tests: its allowed folders lie under
// the folder named by ZV_FILEOPS_TEST_ROOT.
inline const std::string kFileopsHelper = std::string(ZV_BIN_DIR) + "/zv_fileops_for_tests";
