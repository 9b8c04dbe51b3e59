// Collecting messages into a cabinet during automated runs (output modes 5
// and 6). Each line of a message becomes an entry of its own, so a report
// reads the same whether it was one message of many lines or many messages.
#include <cstring>
#include <string>

#include "core/cabinet/ZvCab.h"
#include "core/messages/MessageOutput.h"

namespace {

void AddEntry(SZvCab* destination, const std::string& text, EAutoMessageType type) {
  ZvCabPtr entry(ZvCabNewInner());
  ZvCabPutInt(entry.get(), "T", type);
  ZvCabPutStringCopy(entry.get(), "S", text.c_str());
  ZvCabPutCab(destination, "", entry.release());
}

// The cabinet filter: cuts the text at line feeds, carriage returns and the
// line separator U+2028; non-empty pieces become entries {"T", "S"} under the
// next anonymous keys. A text without separators is one entry as it stands.
void CabinetFilter(const char* text, EAutoMessageType type, void* destination) {
  auto* cab = static_cast<SZvCab*>(destination);
  if (!cab) return;
  static const char kLineSeparator[] = "\xE2\x80\xA8";
  if (!std::strpbrk(text, "\r\n") && !std::strstr(text, kLineSeparator)) {
    AddEntry(cab, text, type);
    return;
  }
  std::string piece;
  for (const char* p = text;;) {
    bool end = *p == 0;
    size_t separator = *p == '\n' || *p == '\r' ? 1 : std::strncmp(p, kLineSeparator, 3) == 0 ? 3 : 0;
    if (end || separator) {
      if (!piece.empty()) AddEntry(cab, piece, type);
      piece.clear();
      if (end) break;
      p += separator;
    } else {
      piece += *p++;
    }
  }
}

}  // namespace

void AutoMessageSetZvCabListDest(SZvCab* cab, int confirmations) {
  SAutoMessageState state = {confirmations ? 6 : 5, CabinetFilter, cab};
  RestoreAutoMessageState(&state);
}

SZvCab* AutoMessageGetZvCabListDest(int* confirmations) {
  SAutoMessageState state;
  SaveAutoMessageState(&state);
  if ((state.mode != 5 && state.mode != 6) || state.filter != CabinetFilter) return nullptr;
  if (confirmations) *confirmations = state.mode == 6 ? 1 : 0;
  return static_cast<SZvCab*>(state.destination);
}
