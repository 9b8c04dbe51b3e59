// Cutting a text to a byte length on a whole character.
#include "core/text/Utf8Cut.h"

#include "core/text/Utf8.h"

std::string UTF8Cut(std::string text, std::size_t limit) {
  text.resize(UTF8CutLength(text.data(), text.size(), limit));
  return text;
}
