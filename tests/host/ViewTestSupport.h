// Helpers for the tests of the host's view layer: the offscreen Qt
// application, and documents opened in windows from fixtures.
#pragma once

#include <string>

#include "host/api/HostCalls.h"

namespace viewtest {

// The process's QApplication on Qt's offscreen platform, made on first use
// and kept for the life of the process.
void EnsureQtApp();

// Opens a fixture of n pages (pdftest::MakePdf) in a window in front; the
// caller closes it (AVDocClose with noSave).
AVDoc OpenFixture(const std::string& name, int pages);

// Closes every document window without saving.
void CloseAll();

}  // namespace viewtest
