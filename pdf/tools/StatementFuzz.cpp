// Fuzz target for the statement reader and the operand readers: any byte
// string must be cut into statements that join back to the input's prefix,
// and every malformed input must end in one of the reader's registered
// errors, never in a read past the end. Built for libFuzzer (clang
// -fsanitize=fuzzer) or with the standalone driver StatementFuzzMain.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/HostControl.h"
#include "host/api/HostCalls.h"
#include "pdf/StatementReader.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    __builtin_printf("statement fuzz: invariant broken: %s\n", what);
    std::abort();
  }
}

bool IsReaderError(ASErrorCode code) {
  return code == ContentErrorStatementTooLong() || code == ContentErrorInlineImage();
}

// Runs the operand readers over one statement's text, as callbacks do.
void ExerciseOperands(const char* text, const char* end) {
  for (const char* p = text; p < end; ++p) {
    const char* c = p;
    bool bad = false;
    ParseGetDoubleNoException(&c, end, &bad);
    Check(c <= end, "number cursor past end");
    c = p;
    char value[16];
    const ASInt32 n = ParseGetString(&c, end, value, sizeof value);
    Check(n >= -1 && c <= end, "string cursor past end");
    c = p;
    try {
      ParseGetNameAtom(&c, end);
    } catch (const HostException& e) {
      // Random names can use up the host's 65,535 atoms.
      Check(e.code() == ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory), "only running out of atoms");
    }
    Check(c <= end, "name cursor past end");
    c = p;
    try {
      SZvDoubleMatrix m;
      ParseGetDoubleMatrix(&m, &c, end);
      ASFixedRect r;
      c = p;
      ParseGetFixed4(&r, &c, end);
    } catch (const HostException& e) {
      Check(e.code() == ContentErrorExpectedNumber() || e.code() == ContentErrorNumberRange(), "number error");
    }
  }
  ParseSearchNameValue(text, end, "W");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    zvhost::HostStartInProcess();
    return true;
  }();
  (void)started;
  NextPDFStatementPtr reader(CreateNextPDFStatementInfo());
  OpenBytesForNextPDFStatement(reader.get(), reinterpret_cast<const char*>(data), size);
  ASInt32 capacity = 8;
  char* buffer = static_cast<char*>(ASmalloc(capacity));
  std::string joined;
  bool raw = false;
  try {
    for (;;) {
      ASInt32 length = 0;
      char* verb = nullptr;
      const ASInt32 r = NextPDFStatementExt(&buffer, &capacity, &length, &verb, reader.get(), raw);
      Check(length >= 0 && length <= capacity / 2, "length within the buffer");
      joined.append(buffer, static_cast<std::size_t>(length));
      if (r == 1) {
        Check(joined.size() == size, "trailing text ends the data");
        break;
      }
      Check(verb >= buffer && verb < buffer + length && buffer[length] == '\0', "operator inside the statement");
      ClassifyPDFVerb(verb);
      ExerciseOperands(buffer, buffer + length);
      if (raw && std::string(verb) == "EI") raw = false;
      else if (!raw && std::string(verb) == "ID") raw = true;
    }
    Check(joined == std::string(reinterpret_cast<const char*>(data), size), "statements join to the input");
  } catch (const HostException& e) {
    Check(IsReaderError(e.code()), "only the reader's errors");
    Check(std::string(reinterpret_cast<const char*>(data), joined.size()) == joined, "statements are a prefix");
  }
  ASfree(buffer);
  return 0;
}
