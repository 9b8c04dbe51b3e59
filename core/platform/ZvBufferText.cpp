// Bounded copies of texts into caller buffers (see ZvBufferText.h).
#include "core/platform/ZvBufferText.h"

#include <cstring>

#include "core/text/Utf8.h"

std::size_t ZvCopyTextToBuffer(char* buffer, std::size_t size, std::string_view text) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = UTF8CutLength(text.data(), text.size(), size - 1);
  if (n > 0) std::memmove(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}
