// XML entities: the five named entities, numeric character references, and
// escaping of the special characters for writing.
//
// Expansion is forgiving (an unknown entity becomes "?", a bare "&" stays)
// but reports through its result that the text was not clean, so that the
// readers can judge it. Numeric references must name a character XML allows:
// a reference to NUL, a surrogate or a code point above U+10FFFF would
// otherwise put invalid UTF-8 into the system's texts.
#include "core/xml/XMLEntities.h"

#include <cstring>

#include "core/text/Utf8.h"

namespace {

bool IsEntityStop(char c) {
  return c == ';' || c == '&' || c == '<' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of text up to length bytes or its first NUL.
std::size_t BoundedLength(const char* text, std::size_t length) {
  if (text == nullptr) return 0;
  const void* nul = std::memchr(text, 0, length);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : length;
}

// Counts the bytes of an expansion without storing them.
struct CountingSink {
  std::size_t count = 0;
  void Add(char) { ++count; }
  void Add(const char*, std::size_t n) { count += n; }
};

struct StringSink {
  std::string& out;
  void Add(char c) { out.push_back(c); }
  void Add(const char* bytes, std::size_t n) { out.append(bytes, n); }
};

// One pass over the text, shared by the size count and the expansion so
// that both always agree.
template <typename Sink>
bool Expand(const char* text, std::size_t length, Sink& sink) {
  const std::size_t end = BoundedLength(text, length);
  bool clean = true;
  std::size_t i = 0;
  while (i < end) {
    const char* amp = static_cast<const char*>(std::memchr(text + i, '&', end - i));
    const std::size_t runEnd = amp ? static_cast<std::size_t>(amp - text) : end;
    sink.Add(text + i, runEnd - i);
    i = runEnd;
    if (i >= end) break;

    std::size_t j = i + 1;
    while (j < end && j - i <= kXMLMaxEntityLength && !IsEntityStop(text[j])) ++j;
    if (j >= end || text[j] != ';' || j - i > kXMLMaxEntityLength) {
      // A bare "&": keep it and go on with the rest of the text.
      sink.Add('&');
      clean = false;
      ++i;
      continue;
    }

    const char* entity = text + i;
    const std::size_t entityLength = j - i;
    auto is = [&](const char* name) {
      return entityLength == std::strlen(name) && std::memcmp(entity, name, entityLength) == 0;
    };
    unsigned code = 0;
    if (is("&amp")) {
      sink.Add('&');
    } else if (is("&lt")) {
      sink.Add('<');
    } else if (is("&gt")) {
      sink.Add('>');
    } else if (is("&quot")) {
      sink.Add('"');
    } else if (is("&apos")) {
      sink.Add('\'');
    } else if (entityLength >= 2 && entity[1] == '#' && HandleNumber(entity, entityLength, &code)) {
      char utf8[8];
      const int n = UnicodeOrdinalToUTF8(code, utf8);
      sink.Add(utf8, static_cast<std::size_t>(n));
    } else {
      sink.Add('?');
      clean = false;
    }
    i = j + 1;
  }
  return clean;
}

const char* EntityFor(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

}  // namespace

bool ExpandEntitiesAppend(const char* text, std::size_t length, std::string& out) {
  StringSink sink{out};
  return Expand(text, length, sink);
}

bool ExpandEntities(const char* text, std::size_t length, char* buffer, std::size_t size, std::size_t* count) {
  std::string expanded;
  bool clean = ExpandEntitiesAppend(text, length, expanded);
  std::size_t n = 0;
  if (buffer != nullptr && size > 0) {
    n = expanded.size();
    if (n > size - 1) {
      n = UTF8CutLength(expanded.data(), expanded.size(), size - 1);
      clean = false;
    }
    std::memcpy(buffer, expanded.data(), n);
    buffer[n] = 0;
  }
  if (count) *count = n;
  return clean;
}

std::size_t ExpandEntitiesSizeNeeded(const char* text, std::size_t length) {
  CountingSink sink;
  Expand(text, length, sink);
  return sink.count;
}

int HandleNumber(const char* entity, std::size_t length, unsigned* code) {
  if (entity == nullptr || length < 2 || entity[0] != '&' || entity[1] != '#') return 0;
  unsigned long value = 0;
  // Only a lowercase "x" starts a hexadecimal number, as in XML: "&#X41;" is no reference.
  if (length >= 3 && entity[2] == 'x') {
    if (length > 11 || length == 3) return 0;
    for (std::size_t i = 3; i < length; ++i) {
      const char c = entity[i];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return 0;
      value = value * 16 + digit;
    }
    if (value & 0x8000000ul) return 0;
  } else {
    if (length == 2) return 0;
    for (std::size_t i = 2; i < length; ++i) {
      const char c = entity[i];
      if (c < '0' || c > '9') return 0;
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > 0x7FFFFFFul) return 0;
    }
  }
  // Control characters and the non-characters FFFE and FFFF expand as they are. Refused: NUL,
  // which would cut every C string the cabinet hands out (a name would silently lose its tail),
  // and surrogate halves or values beyond U+10FFFF, which have no UTF-8 form: the text would
  // leave the parser as invalid UTF-8 after the document's own repair of invalid bytes.
  const bool allowed = value != 0 && !(value >= 0xD800 && value <= 0xDFFF) && value <= 0x10FFFF;
  if (!allowed) return 0;
  if (code) *code = static_cast<unsigned>(value);
  return 1;
}

bool MakeEntitiesNeeded(const char* text, std::size_t length) {
  const std::size_t end = BoundedLength(text, length);
  for (std::size_t i = 0; i < end; ++i)
    if (EntityFor(text[i])) return true;
  return false;
}

std::size_t MakeEntitiesSizeNeeded(const char* text, std::size_t length) {
  const std::size_t end = BoundedLength(text, length);
  std::size_t size = 1;
  for (std::size_t i = 0; i < end; ++i) {
    const char* entity = EntityFor(text[i]);
    size += entity ? std::strlen(entity) : 1;
  }
  return size;
}

void MakeEntitiesAppend(const char* text, std::size_t length, std::string& out) {
  const std::size_t end = BoundedLength(text, length);
  for (std::size_t i = 0; i < end; ++i) {
    if (const char* entity = EntityFor(text[i])) out.append(entity);
    else out.push_back(text[i]);
  }
}

bool MakeEntities(const char* text, std::size_t length, char* buffer, std::size_t size, std::size_t* count) {
  std::size_t written = 0;
  bool complete = true;
  if (buffer != nullptr && size > 0) {
    const std::size_t room = size - 1;
    const std::size_t end = BoundedLength(text, length);
    for (std::size_t i = 0; i < end; ++i) {
      const char* entity = EntityFor(text[i]);
      const std::size_t n = entity ? std::strlen(entity) : 1;
      if (written + n > room) {
        complete = false;
        continue;
      }
      if (entity) std::memcpy(buffer + written, entity, n);
      else buffer[written] = text[i];
      written += n;
    }
    buffer[written] = 0;
  } else {
    complete = BoundedLength(text, length) == 0;
  }
  if (count) *count = written;
  return complete;
}
