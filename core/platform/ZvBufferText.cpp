// Bounded copies of texts into caller buffers (see ZvBufferText.h).
#include "core/platform/ZvBufferText.h"

#include <cstring>

std::size_t ZvUtf8CutLength(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  // Back off over continuation bytes (10xxxxxx) to the start of the character
  // that the limit falls into; that character is left out whole.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::size_t ZvCopyTextToBuffer(char* buffer, std::size_t size, std::string_view text) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = ZvUtf8CutLength(text, size - 1);
  if (n > 0) std::memmove(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}
