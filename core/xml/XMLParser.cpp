// The system's own forgiving XML reader: items, pairing, child search,
// attributes and element texts. Entities are in XMLEntities.cpp.
#include "core/xml/XMLParser.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/xml/XMLEntities.h"
#include "core/files/ZvWholeFile.h"
#include "core/text/Utf16.h"
#include "core/text/Utf8.h"

namespace {

// Content of a tag that the text ends inside of.
constexpr char kBadTag[] = "BADBAD";

bool IsXMLSpace(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Position of the first occurrence of pattern at or after from, or end.
std::size_t FindText(const char* text, std::size_t from, std::size_t end, const char* pattern) {
  const std::size_t n = std::strlen(pattern);
  for (std::size_t i = from; i + n <= end; ++i)
    if (std::memcmp(text + i, pattern, n) == 0) return i;
  return end;
}

bool StartsWith(const char* text, std::size_t at, std::size_t end, const char* pattern) {
  const std::size_t n = std::strlen(pattern);
  return at + n <= end && std::memcmp(text + at, pattern, n) == 0;
}

enum MarkupEnd { kTagEnd, kDeclarationEnd, kProcessingEnd };

// Position of the end of a tag (">"), a declaration (">" outside nested
// square brackets) or a processing instruction ("?" of "?>"), outside single
// and double quotes; end when there is none.
std::size_t FindMarkupEnd(const char* t, std::size_t from, std::size_t end, MarkupEnd kind) {
  char quote = 0;
  int brackets = 0;
  for (std::size_t i = from; i < end; ++i) {
    const char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (kind == kDeclarationEnd && c == '[') {
      ++brackets;
    } else if (kind == kDeclarationEnd && c == ']') {
      if (brackets > 0) --brackets;
    } else if (kind == kProcessingEnd) {
      if (c == '?' && i + 1 < end && t[i + 1] == '>') return i;
    } else if (c == '>' && brackets == 0) {
      return i;
    }
  }
  return end;
}

}  // namespace

// What an item needs only when a reader asks: its attributes and its text.
struct SXMLItemExtra {
  SXMLKeyValueListItem* attributes = nullptr;  // newest first, once loaded
  bool attributesLoaded = false;
  std::string text;  // start tags only: the element text, once made
  bool textMade = false;
};

// Items are made in blocks so that each costs its own size and nothing more.
struct SXMLItemBlock {
  static constexpr std::size_t kItems = 4096;
  SXMLElement items[kItems];
  std::size_t used = 0;
};

namespace {

SXMLItemExtra* ExtraOf(SXMLElement* item) {
  if (item->extra == nullptr) item->extra = new SXMLItemExtra;
  return item->extra;
}

SXMLElement* AppendItem(SXMLDoc* doc, std::int32_t kind, const char* start, std::size_t length) {
  if (doc->blocks.empty() || doc->blocks.back()->used == SXMLItemBlock::kItems)
    doc->blocks.push_back(std::make_unique<SXMLItemBlock>());
  SXMLItemBlock& block = *doc->blocks.back();
  SXMLElement* item = &block.items[block.used++];
  ++doc->itemCount;
  item->kind = kind;
  item->start = start;
  item->length = static_cast<std::uint32_t>(length);  // the text is below 4 GiB
  if (kind == kXMLStartTag || kind == kXMLEndTag || kind == kXMLEmptyTag) {
    std::size_t n = 0;
    while (n < length && !IsXMLSpace(start[n])) ++n;
    item->name = std::string_view(start, n);
    if (doc->root == nullptr && kind != kXMLEndTag) doc->root = item;
  }
  if (doc->last) doc->last->next = item;
  else doc->first = item;
  doc->last = item;
  return item;
}

// Pairs start and end tags: an end tag closes the nearest open start tag of
// the same name; the tags opened above it stay unpaired. Each name keeps the
// stack positions of its open tags, so an end tag finds its partner without
// searching the whole stack, and every tag is pushed and popped once: the
// pairing stays linear however many tags are left unmatched.
//
// Tags are paired as the parse makes them, so the start tags open at any
// moment are known while parsing (the depth limit counts them).
class TagPairer {
 public:
  void Add(SXMLElement* item) {
    if (item->kind == kXMLStartTag) {
      openByName_[item->name].push_back(open_.size());
      open_.push_back(item);
    } else if (item->kind == kXMLEndTag) {
      const auto found = openByName_.find(item->name);
      if (found == openByName_.end() || found->second.empty()) return;
      const std::size_t k = found->second.back();
      open_[k]->partner = item;
      item->partner = open_[k];
      // Closes the partner and every tag opened above it; each of them is the
      // newest open tag of its name.
      while (open_.size() > k) {
        openByName_[open_.back()->name].pop_back();
        open_.pop_back();
      }
    }
  }
  std::size_t Depth() const { return open_.size(); }

 private:
  std::vector<SXMLElement*> open_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> openByName_;
};

void FreeExtra(SXMLElement* item) {
  if (item->extra == nullptr) return;
  SXMLKeyValueListItem* a = item->extra->attributes;
  while (a) {
    SXMLKeyValueListItem* next = a->next;
    delete a;
    a = next;
  }
  delete item->extra;
  item->extra = nullptr;
}

bool HasContent(const SXMLElement* item) {
  return item && item->kind != kXMLText && item->kind != kXMLEndOfDoc && item->start && item->length > 0;
}

}  // namespace

SXMLDoc* NewXMLDocFromBuffer(const char* text, std::size_t length) {
  if (text == nullptr) return nullptr;
  auto doc = XMLDocPtr(new SXMLDoc);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    const long size = UTF16BEToUTF8BytesNeeded(bytes + 2, static_cast<long>(length - 2)) + 1;
    doc->ownText.resize(static_cast<std::size_t>(size));
    const long n = UTF16BEToUTF8(bytes + 2, static_cast<long>(length - 2), doc->ownText.data(), size);
    doc->ownText.resize(static_cast<std::size_t>(n));
    doc->ownsText = true;
  } else {
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
      text += 3;
      length -= 3;
    }
    if (!ValidUTF8String(text, static_cast<long>(length), 2)) {
      // Repaired in the document's own copy: the caller's text stays as it is.
      doc->ownText.assign(text, length);
      long repaired = static_cast<long>(length);
      RecoverBadUTF8String(doc->ownText.data(), &repaired, '?');
      doc->ownText.resize(static_cast<std::size_t>(repaired));
      doc->ownsText = true;
    }
  }
  if (doc->ownsText) {
    doc->text = doc->ownText.c_str();
    doc->length = doc->ownText.size();
  } else {
    doc->text = text;
    doc->length = length;
  }
  return doc.release();
}

SXMLDoc* NewXMLDocFromFile(const char* path, EZvfopenFunction how) {
  if (path == nullptr) return nullptr;
  std::size_t length = 0;
  char* bytes = GetFileAsBuffer(path, &length, how);
  if (bytes == nullptr) return nullptr;
  std::string text(bytes, length);
  FreeFileBuffer(bytes);
  auto doc = XMLDocPtr(NewXMLDocFromBuffer(text.data(), text.size()));
  if (!doc->ownsText) {
    // The document keeps the bytes it read.
    const std::size_t skipped = text.size() - doc->length;  // a byte-order mark
    doc->ownText = std::move(text);
    doc->ownsText = true;
    doc->text = doc->ownText.c_str() + skipped;
  }
  return doc.release();
}

SXMLDoc::~SXMLDoc() {
  for (SXMLElement* item = first; item; item = item->next) FreeExtra(item);
}

void XMLDocSetLimits(SXMLDoc* doc, const SXMLParseLimits& limits) {
  if (doc != nullptr) doc->limits = limits;
}

bool XMLDocOverLimits(const SXMLDoc* doc) { return doc != nullptr && doc->overLimits; }

int ParseXMLDoc(SXMLDoc* doc) {
  if (doc->first) return doc->overLimits ? 0 : 1;  // parsed already
  const char* t = doc->text;
  const std::size_t end = doc->length;
  const SXMLParseLimits limits = doc->limits;
  std::size_t pos = 0;
  // Start tags still open, known as the tags come: deep nesting (and a
  // flood of tags never closed) is refused before it is all made.
  TagPairer pairer;
  if (end > 0xFFFFFFFFu) {
    doc->overLimits = true;
    return 0;
  }
  while (pos < end) {
    if ((limits.maxItems != 0 && doc->itemCount >= limits.maxItems) ||
        (limits.maxDepth != 0 && pairer.Depth() > limits.maxDepth)) {
      doc->overLimits = true;
      break;
    }
    if (t[pos] != '<') {
      const void* lt = std::memchr(t + pos, '<', end - pos);
      const std::size_t stop = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - t) : end;
      AppendItem(doc, kXMLText, t + pos, stop - pos);
      pos = stop;
    } else if (StartsWith(t, pos, end, "<!--")) {
      const std::size_t from = pos + 4;
      const std::size_t stop = FindText(t, from, end, "-->");
      AppendItem(doc, kXMLComment, t + from, stop - from);
      pos = stop < end ? stop + 3 : end;
    } else if (StartsWith(t, pos, end, "<![CDATA[")) {
      const std::size_t from = pos + 9;
      const std::size_t stop = FindText(t, from, end, "]]>");
      AppendItem(doc, kXMLText, t + from, stop - from);
      pos = stop < end ? stop + 3 : end;
    } else if (StartsWith(t, pos, end, "<!")) {
      // Ends at the first ">" outside quotes and (nested) square brackets.
      const std::size_t i = FindMarkupEnd(t, pos + 1, end, kDeclarationEnd);
      AppendItem(doc, kXMLDeclaration, t + pos + 1, i - pos - 1);
      pos = i < end ? i + 1 : end;
    } else if (StartsWith(t, pos, end, "<?")) {
      // Ends at the first "?>" outside quotes; the content keeps the "?"s.
      const std::size_t i = FindMarkupEnd(t, pos + 2, end, kProcessingEnd);
      const std::size_t contentEnd = i < end ? i + 1 : end;
      AppendItem(doc, kXMLDeclaration, t + pos + 1, contentEnd - pos - 1);
      pos = i < end ? i + 2 : end;
    } else {
      const std::size_t i = FindMarkupEnd(t, pos + 1, end, kTagEnd);
      if (i >= end) {
        AppendItem(doc, kXMLEmptyTag, kBadTag, sizeof kBadTag - 1);
        pos = end;
      } else if (pos + 1 < end && t[pos + 1] == '/') {
        pairer.Add(AppendItem(doc, kXMLEndTag, t + pos + 2, i - pos - 2));
        pos = i + 1;
      } else if (i > pos + 1 && t[i - 1] == '/') {
        AppendItem(doc, kXMLEmptyTag, t + pos + 1, i - pos - 2);
        pos = i + 1;
      } else {
        pairer.Add(AppendItem(doc, kXMLStartTag, t + pos + 1, i - pos - 1));
        pos = i + 1;
      }
    }
  }
  if (doc->overLimits) return 0;
  AppendItem(doc, kXMLEndOfDoc, t + end, 0);
  return 1;
}

void FreeXMLDoc(SXMLDoc* doc) { delete doc; }

SXMLElement* XMLElementFindChildElement(SXMLElement* parent, const char* name, SXMLElement* after) {
  if (parent == nullptr || parent->kind != kXMLStartTag) return nullptr;
  SXMLElement* item;
  if (after) {
    if (after->kind == kXMLStartTag) {
      if (after->partner == nullptr) return nullptr;
      item = after->partner->next;
    } else {
      item = after->next;
    }
  } else {
    item = parent->next;
  }
  for (; item && item != parent->partner; item = item->next) {
    const bool matches = name == nullptr || item->name == name;
    if (item->kind == kXMLEmptyTag) {
      if (matches) return item;
    } else if (item->kind == kXMLStartTag) {
      if (matches) return item;
      if (item->partner == nullptr) return nullptr;
      item = item->partner;
    }
  }
  return nullptr;
}

void XMLElementLoadSubkeys(SXMLElement* element) {
  if (element == nullptr || (element->extra != nullptr && element->extra->attributesLoaded)) return;
  if (!HasContent(element)) return;
  SXMLItemExtra* extra = ExtraOf(element);
  extra->attributesLoaded = true;
  const char* c = element->start;
  const std::size_t n = element->length;
  std::size_t i = 0;
  while (i < n) {
    // Skip to white space outside double quotes (the first time: the name).
    bool inQuotes = false;
    while (i < n && (inQuotes || !IsXMLSpace(c[i]))) {
      if (c[i] == '"') inQuotes = !inQuotes;
      ++i;
    }
    while (i < n && IsXMLSpace(c[i])) ++i;
    if (i >= n) break;
    const std::size_t nameStart = i;
    while (i < n && c[i] != '=' && !IsXMLSpace(c[i])) ++i;
    const std::size_t nameEnd = i;
    while (i < n && IsXMLSpace(c[i])) ++i;
    if (i >= n || c[i] != '=') continue;
    ++i;
    while (i < n && IsXMLSpace(c[i])) ++i;
    if (i >= n || (c[i] != '"' && c[i] != '\'')) continue;  // a value without quotes adds nothing
    const char quote = c[i++];
    const std::size_t valueStart = i;
    while (i < n && c[i] != quote) ++i;
    auto* attribute = new SXMLKeyValueListItem;
    attribute->name.assign(c + nameStart, nameEnd - nameStart);
    if (std::memchr(c + valueStart, '&', i - valueStart))
      ExpandEntitiesAppend(c + valueStart, i - valueStart, attribute->value);
    else attribute->value.assign(c + valueStart, i - valueStart);
    attribute->next = extra->attributes;
    extra->attributes = attribute;
    if (i < n) ++i;  // past the closing quote
  }
}

void XMLElementFreeMade(SXMLElement* element) {
  if (element != nullptr) FreeExtra(element);
}

const char* XMLElementSubkeyValue(SXMLElement* element, const char* name) {
  if (element == nullptr || name == nullptr) return nullptr;
  XMLElementLoadSubkeys(element);
  if (element->extra == nullptr) return nullptr;
  for (SXMLKeyValueListItem* a = element->extra->attributes; a; a = a->next)
    if (a->name == name) return a->value.c_str();
  return nullptr;
}

int XMLItemFindSubkey(const SXMLElement* item, const char* name, char* buffer, std::size_t size) {
  if (!HasContent(item) || name == nullptr) return 0;
  const char* c = item->start;
  const std::size_t n = item->length;
  const std::size_t nameLength = std::strlen(name);
  std::size_t i = 0;
  while (i < n) {
    while (i < n && IsXMLSpace(c[i])) ++i;
    const std::size_t tokenStart = i;
    bool inQuotes = false;
    while (i < n && (inQuotes || !IsXMLSpace(c[i]))) {
      if (c[i] == '"') inQuotes = !inQuotes;
      ++i;
    }
    const std::size_t tokenEnd = i;
    if (tokenEnd - tokenStart > nameLength && std::memcmp(c + tokenStart, name, nameLength) == 0 &&
        c[tokenStart + nameLength] == '=') {
      std::size_t written = 0;
      for (std::size_t k = tokenStart + nameLength + 1; k < tokenEnd; ++k) {
        if (c[k] == '"') continue;
        if (buffer && written + 1 < size) buffer[written++] = c[k];
      }
      if (buffer && size > 0) buffer[written] = 0;
      return 1;
    }
  }
  return 0;
}

const char* XMLElementGetText(SXMLElement* element) {
  if (element == nullptr) return nullptr;
  if (element->kind == kXMLEmptyTag) return "";
  if (element->kind != kXMLStartTag) return nullptr;
  SXMLItemExtra* extra = ExtraOf(element);
  if (!extra->textMade) {
    std::size_t size = 0;
    for (SXMLElement* item = element->next; item && item != element->partner && item->kind != kXMLEndOfDoc;
         item = item->next)
      size += item->kind == kXMLText ? ExpandEntitiesSizeNeeded(item->start, item->length) : 1;
    extra->text.reserve(size);
    for (SXMLElement* item = element->next; item && item != element->partner && item->kind != kXMLEndOfDoc;
         item = item->next) {
      if (item->kind == kXMLText) ExpandEntitiesAppend(item->start, item->length, extra->text);
      else extra->text.push_back(' ');
    }
    extra->textMade = true;
  }
  return extra->text.c_str();
}
