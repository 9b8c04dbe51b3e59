// Fuzz target for pdfhost's script reader: any text must be split into
// steps or refused with a message naming a line, never read past its end;
// the steps keep the script's line order and every step has a verb. Built
// for libFuzzer or with the standalone driver (core/tools/FuzzDriverMain.cpp).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/qt/QtScript.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    __builtin_printf("script fuzz: invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<zvhost::ScriptStep> steps;
  std::string error;
  if (!zvhost::ParseScript(text, &steps, &error)) {
    Check(!error.empty(), "a refused script says why");
    return 0;
  }
  int line = 0;
  for (const zvhost::ScriptStep& step : steps) {
    Check(step.line > line, "steps in line order");
    Check(!step.verb.empty(), "every step has a verb");
    line = step.line;
  }
  return 0;
}
