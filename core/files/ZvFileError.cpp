// Error texts for files (see ZvFileError.h).
#include "core/files/ZvFileError.h"

#include <cstring>
#include <string_view>

#include "core/platform/ZvBufferText.h"
#include "core/platform/ZvPlatformMessages.h"

std::string ZvFormatFileErrorText(const char* format, const char* path) {
  const std::string_view p = path ? path : "";
  const std::size_t slash = p.rfind('/');
  std::string_view name = p;
  std::string_view folder;
  if (slash != std::string_view::npos) {
    name = p.substr(slash + 1);
    folder = p.substr(0, ZvUtf8CutLength(p.substr(0, slash), 999));
  }
  const std::string_view args[2] = {name, folder};
  int used = 0;
  std::string out;
  for (const char* f = format ? format : ""; *f; ++f) {
    if (f[0] == '%' && f[1] == '%') {
      out += '%';
      ++f;
    } else if (f[0] == '%' && f[1] == 's' && used < 2) {
      out += args[used++];
      ++f;
    } else {
      out += *f;
    }
  }
  return out;
}

void FormatFileError(char* buffer, std::size_t size, const char* format, const char* path, int /*nativeFlag*/) {
  // The system's encoding for paths is UTF-8, so a native path needs no
  // conversion.
  ZvCopyTextToBuffer(buffer, size, ZvFormatFileErrorText(format, path));
}

void ZvFileOpenFailureMessage(int errorNumber, const char* path, char* buffer, std::size_t size) {
  const std::string format = ZvPlatformMessageText("common.err.cannotopen");
  std::string text = std::strerror(errorNumber);
  text += '\n';
  text += ZvFormatFileErrorText(format.c_str(), path);
  ZvCopyTextToBuffer(buffer, size, text);
}
