// The limits of a stored cabinet form: see ZvCabFormLimits.h.
#include "core/xml/ZvCabFormLimits.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/messages/MessageTable.h"
#include "core/xml/XMLParser.h"
#include "core/xml/ZvCabXML.h"
#include "host/api/HostCalls.h"

namespace {

bool IsEntryElement(std::string_view name) {
  static const char* const kNames[] = {"I", "U", "F", "U64", "I64", "B", "S", "A", "NULL", "BIN", "DICT"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

}  // namespace

// The names (every part of a key path and every atom value) the form's
// reading makes, and how deep it nests cabinets: those of the entry elements
// directly inside an ITEMS element, which are the only ones the reader reads.
// A key path nests a cabinet for each part in front of a colon, as a DICT
// nests one. Counted in one pass over the document, before anything is
// made, so that an absurd form costs no atoms at all; paired elements are
// properly nested, so their parents are kept on a stack.
SZvCabFormMeasure ZvCabFormMeasureDoc(SXMLDoc* doc, bool allNew) {
  SZvCabFormMeasure measure;
  if (doc == nullptr) return measure;
  measure.bytes = doc->length;
  std::unordered_set<std::string> names;
  std::size_t& fresh = measure.names;
  auto count = [&](std::string_view text) {
    auto [name, added] = names.emplace(text);
    if (added && (allNew || !ASAtomExistsForString(name->c_str()))) ++fresh;
  };
  // An entry without a name (N="", or an empty part in front of a colon)
  // takes the next free number of its cabinet as its key: an ITEMS of k such
  // entries among n entries makes names among "0" to "n-1" (with k up to n).
  // The widest such ITEMS is counted after the walk.
  struct Open {
    const SXMLElement* element;
    int depth = 0;  // the cabinets the reading nests this element's entries in
    std::size_t entries = 0;
    bool anonymous = false;
  };
  std::vector<Open> open;
  std::size_t anonymousSpan = 0;
  for (SXMLElement* item = doc->first; item; item = item->next) {
    if (!open.empty() && item == open.back().element->partner) {
      if (open.back().anonymous) anonymousSpan = std::max(anonymousSpan, open.back().entries);
      open.pop_back();
      continue;
    }
    const bool inItems = !open.empty() && open.back().element->name == "ITEMS";
    int depth = open.empty() ? 0 : open.back().depth;
    if (inItems && (item->kind == kXMLStartTag || item->kind == kXMLEmptyTag) && IsEntryElement(item->name)) {
      const char* key = XMLElementSubkeyValue(item, "N");
      ++open.back().entries;
      for (const char* part = key; part != nullptr;) {
        const char* colon = std::strchr(part, ':');
        const std::string_view name(part, colon ? static_cast<std::size_t>(colon - part) : std::strlen(part));
        if (colon != nullptr) ++depth;
        if (name.empty()) open.back().anonymous = true;
        else count(name);
        part = colon ? colon + 1 : nullptr;
      }
      // The text of an atom element becomes a name too; an unpaired one
      // (whose text runs to the end) is counted unseen.
      if (item->name == "A") {
        if (item->partner || item->kind == kXMLEmptyTag) {
          const char* text = XMLElementGetText(item);
          if (text) count(text);
        } else {
          ++fresh;
        }
      }
      if (item->name == "DICT") ++depth;
      measure.nesting = std::max(measure.nesting, depth);
      XMLElementFreeMade(item);
    }
    if (item->kind == kXMLStartTag && item->partner) open.push_back(Open{item, depth});
  }
  for (std::size_t n = 0; n < anonymousSpan && fresh <= kZvCabFormLimits.names; ++n) count(std::to_string(n));
  return measure;
}

SZvCabFormMeasure ZvCabFormMeasureText(std::string_view form) {
  SZvCabFormMeasure measure;
  measure.bytes = form.size();
  if (form.size() > kZvCabFormLimits.bytes) return measure;  // refused unread, as the reader refuses it
  XMLDocPtr doc(NewXMLDocFromBuffer(form.data(), form.size()));
  if (!doc) {
    measure.parsed = false;
    return measure;
  }
  XMLDocSetLimits(doc.get(), ZvCabXMLParseLimits(doc->length));
  if (ParseXMLDoc(doc.get()) == 0) {
    measure.parsed = false;
    return measure;
  }
  measure = ZvCabFormMeasureDoc(doc.get(), true);
  measure.bytes = form.size();
  return measure;
}

std::string ZvCabFormOverLimits(const SZvCabFormMeasure& measure) {
  if (measure.bytes > kZvCabFormLimits.bytes)
    return FormatSystemMessage("zvcab.limit.bytes", {static_cast<unsigned long>(measure.bytes),
                                                     static_cast<unsigned long>(kZvCabFormLimits.bytes)});
  if (!measure.parsed) return GetSystemMessage("zvcab.limit.form");
  if (measure.nesting > kZvCabFormLimits.nesting)
    return FormatSystemMessage("zvcab.limit.nesting", {measure.nesting, kZvCabFormLimits.nesting});
  return ZvCabFormNamesOverLimit(measure.names);
}

std::string ZvCabFormNamesOverLimit(std::size_t names) {
  if (names <= kZvCabFormLimits.names) return {};
  return FormatSystemMessage("zvcab.limit.names",
                             {static_cast<unsigned long>(names), static_cast<unsigned long>(kZvCabFormLimits.names)});
}
