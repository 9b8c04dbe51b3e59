// The escapes of message source texts, rewritten when a text is added to a
// table. The scan runs left to right; after each escape it goes on right
// after what the escape produced, except for the kept-text form "\m[...]",
// where it goes on at the start of the kept text so that escapes inside it
// are handled too. Forms meant for the other platform ("\w...") disappear.
#include <string>

#include "core/messages/MessageReports.h"
#include "core/messages/MessageTable.h"

namespace {

// Index of the first "]" at or after from that no backslash precedes, or npos.
size_t ClosingBracket(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] == ']' && (i == 0 || text[i - 1] != '\\')) return i;
  return std::string::npos;
}

void BadEscape(const char* which, const std::string& line) {
  LightReport(std::string("Bad escape character following ") + which + "; next message will show bad line\n" + line);
}

}  // namespace

int GenMsg2HandleEscapes(std::string& text, int* fontCode) {
  size_t i = 0;
  while ((i = text.find('\\', i)) != std::string::npos) {
    char c = i + 1 < text.size() ? text[i + 1] : 0;
    char d = i + 2 < text.size() ? text[i + 2] : 0;
    auto replace = [&](size_t count, const char* with) {
      text.replace(i, count, with);
      i += std::char_traits<char>::length(with);
    };
    // clang-format off
    switch (c) {
      case 'n': replace(2, "\n"); continue;
      case 's': replace(2, " "); continue;
      case 't': replace(2, "\t"); continue;
      case 'z': text.erase(i); return 1;
      case '\\': replace(2, "\\"); continue;
      case '[': replace(2, "["); continue;
      case ']': replace(2, "]"); continue;
      case '&': replace(2, ""); continue;
      case 'm':
        if (d == 's') { replace(3, " "); continue; }
        if (d == 'n') { replace(3, "\n"); continue; }
        if (d == '[') {
          size_t close = ClosingBracket(text, i + 3);
          if (close != std::string::npos) text.erase(close, 1);
          text.erase(i, 3);  // the scan goes on at the kept text
          continue;
        }
        break;
      case 'w':
        if (d == 's') { replace(3, ""); continue; }
        if (d == 'n') { replace(3, " "); continue; }
        if (d == '[') {
          size_t close = ClosingBracket(text, i + 3);
          text.erase(i, close == std::string::npos ? std::string::npos : close + 1 - i);
          continue;
        }
        break;
      case '!':
        if (d == 'm' && i + 3 < text.size() && text[i + 3] == '[') { replace(4, "!["); continue; }
        if (d == 'w' && i + 3 < text.size() && text[i + 3] == '[') {
          size_t close = text.find(']', i + 4);
          text.erase(i, close == std::string::npos ? std::string::npos : close + 1 - i);
          continue;
        }
        break;
      case 'f':
        if (d == 'b' || d == 's' || d == 'n') {
          if (fontCode) *fontCode = d == 'b' ? -3 : d == 's' ? -2 : -1;
          replace(3, "");
          continue;
        }
        BadEscape("\\f", text);
        return 0;
      default:
        BadEscape("\\", text);
        return 0;
    }
    // clang-format on
    // A bad character after "\m", "\w" or "\!": the character after the
    // backslash is dropped and the scan goes on after the backslash.
    const char* which = c == 'm' ? "\\m" : c == 'w' ? "\\w" : "\\!";
    BadEscape(which, text);
    text.erase(i + 1, 1);
    ++i;
  }
  return 1;
}
