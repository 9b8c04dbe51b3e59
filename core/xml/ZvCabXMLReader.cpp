// Reader of the cabinet XML form.
//
// It takes what it can: an element that cannot be read marks the result as
// damaged and ends the reading of that element name, while the other names
// are still read. Numbers are read with std::from_chars, independent of the
// process locale; like the scanf conversions the form was made for, leading
// white space is skipped and anything after the number is ignored.
#include "core/xml/ZvCabXML.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/cabinet/ZvCabHelpers.h"
#include "core/cabinet/ZvCabStoredInput.h"
#include "core/files/ZvWholeFile.h"
#include "core/glue/HostNames.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/xml/XMLParser.h"
#include "host/api/HostCalls.h"

namespace {

const char* SkipSpace(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') ++text;
  return text;
}

// Reads a number at the start of text (after white space, with an optional
// sign); false when there is none or it does not fit the type.
template <typename T>
bool ScanNumber(const char* text, T& value) {
  const char* p = SkipSpace(text);
  if (*p == '+' && p[1] != '-') ++p;
  const char* end = p + std::strlen(p);
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>) result = std::from_chars(p, end, value, std::chars_format::general);
  else result = std::from_chars(p, end, value);
  return result.ec == std::errc() && result.ptr != p;
}

struct ReadContext {
  bool damaged = false;
  int depth = 0;
  std::string firstBad;  // the first element that could not be read, as the reader shows it
};

// An element as a report names it: its name and key, the key cut short.
std::string ElementText(const char* name, const char* key) {
  constexpr std::size_t kShownKeyBytes = 60;
  std::string shown = key != nullptr ? key : "";
  if (shown.size() > kShownKeyBytes) {
    shown.resize(UTF8CutLength(shown.data(), shown.size(), kShownKeyBytes));
    shown += "...";
  }
  return std::string("<") + name + (key != nullptr ? " N=\"" + shown + "\"" : std::string()) + ">";
}

// The element name the form writes a value of the type as.
const char* ElementNameOf(EZvCabValueType type) {
  switch (type) {
    case zvCabTypeBool: return "B";
    case zvCabTypeInt: return "I";
    case zvCabTypeUns: return "U";
    case zvCabTypeInt64: return "I64";
    case zvCabTypeUns64: return "U64";
    case zvCabTypeDouble: return "F";
    case zvCabTypeAtom: return "A";
    case zvCabTypeString: return "S";
    case zvCabTypeBinary: return "BIN";
    case zvCabTypeCab: return "DICT";
    default: return "NULL";
  }
}

// The element a key that the cabinet holds already is named by: of two keys
// naming one index, the one not written as the writer writes an index ("007"
// beside "7"), whichever of them the form holds first.
std::string HeldKeyText(SZvCab* cab, const char* name, const char* key) {
  const ASInt32 number = ZvCabGetNumericKeyFromString(key);
  if (number < 0 || std::to_string(number) != key) return ElementText(name, key);
  struct Find {
    ASInt32 number;
    std::string written;
    std::string found;
    static ASInt32 Proc(SZvCab*, const char* k, EZvCabValueType, void* user) {
      auto* f = static_cast<Find*>(user);
      if (ZvCabGetNumericKeyFromString(k) != f->number || f->written == k) return 1;
      f->found = k;
      return 0;
    }
  } find{number, key, {}};
  ZvCabConstEnum(cab, &Find::Proc, &find);
  if (find.found.empty()) return ElementText(name, key);
  return ElementText(ElementNameOf(ZvCabGetType(cab, find.found.c_str())), find.found.c_str());
}

SZvCab* ReadItems(SXMLElement* items, ReadContext& context);

// The refusal of a whole form: handed to a caller that takes the first bad
// element (it reports once, in its own words), else reported here.
void Refuse(const std::string& refusal, bool* damaged, std::string* firstBad) {
  if (damaged) *damaged = true;
  if (firstBad) *firstBad = refusal;
  else ErrMessageUTF8(refusal.c_str());
}

// Reads every child of one element name into cab; the first child that
// cannot be read marks the result damaged and ends the reading of that name.
template <typename Store>
void ReadChildren(SZvCab* cab, SXMLElement* items, const char* name, ReadContext& context, Store store) {
  for (SXMLElement* child = XMLElementFindChildElement(items, name, nullptr); child;
       child = XMLElementFindChildElement(items, name, child)) {
    const char* key = XMLElementSubkeyValue(child, "N");
    // Each part of a key path in front of a colon nests a cabinet, as a DICT
    // does: an element whose key would nest cabinets deeper than the limit is
    // not read, however few DICTs hold it.
    const int nests =
        context.depth + static_cast<int>(ZvCabKeyPathLevels(key)) + (std::strcmp(name, "DICT") == 0 ? 1 : 0);
    const bool deep = key != nullptr && nests > kZvCabXMLMaxNesting;
    // A key the store would refuse (a path part over its limit) is checked
    // here, so that the file gives one report instead of one per element. A
    // key the cabinet holds already (the same key twice, or "007" beside "7",
    // which name one index) cannot be read: a put would replace the first
    // value, and a read by index never reaches the second.
    const bool fits = key != nullptr && !deep && ZvCabKeyPathFits(key);
    const bool held = fits && *key != '\0' && ZvCabKnown(cab, key);
    const int outer = context.depth;
    context.depth = nests;  // where a DICT's own items are read
    const bool stored = fits && !held && store(child, key);
    context.depth = outer;
    if (!stored && context.firstBad.empty()) {
      context.firstBad = held ? HeldKeyText(cab, name, key) : ElementText(name, key);
      if (deep) context.firstBad += FormatSystemMessage("zvcab.xml.toodeep", {nests, kZvCabXMLMaxNesting});
    }
    // The cabinet holds copies: what was made for reading the child goes.
    XMLElementFreeMade(child);
    if (!stored) {
      context.damaged = true;
      return;
    }
  }
}

template <typename T, typename Put>
void ReadNumbers(SZvCab* cab, SXMLElement* items, const char* name, ReadContext& context, Put put) {
  ReadChildren(cab, items, name, context, [&](SXMLElement* child, const char* key) {
    const char* text = XMLElementGetText(child);
    T value{};
    if (text == nullptr || !ScanNumber(text, value)) return false;
    put(cab, key, value);
    return true;
  });
}

SZvCab* ReadItems(SXMLElement* items, ReadContext& context) {
  ZvCabPtr cab(ZvCabNewInner());
  SZvCab* c = cab.get();
  ReadNumbers<ASInt32>(c, items, "I", context, ZvCabPutInt);
  ReadNumbers<ASUns32>(c, items, "U", context, ZvCabPutUns);
  ReadNumbers<double>(c, items, "F", context, ZvCabPutDouble);
  ReadNumbers<ASUns64>(c, items, "U64", context, ZvCabPutUns64);
  ReadNumbers<ASInt64>(c, items, "I64", context, ZvCabPutInt64);
  ReadNumbers<ASInt32>(c, items, "B", context,
                       [](SZvCab* cab, const char* key, ASInt32 v) { ZvCabPutBool(cab, key, static_cast<ASBool>(v)); });
  ReadChildren(c, items, "S", context, [&](SXMLElement* child, const char* key) {
    const char* text = XMLElementGetText(child);
    if (text == nullptr) return false;
    ZvCabPutStringCopy(c, key, text);
    return true;
  });
  ReadChildren(c, items, "A", context, [&](SXMLElement* child, const char* key) {
    const char* text = XMLElementGetText(child);
    if (text == nullptr) return false;
    ZvCabPutAtom(c, key, ZvNameMake(text));
    return true;
  });
  ReadChildren(c, items, "NULL", context, [&](SXMLElement*, const char* key) {
    ZvCabPutNull(c, key);
    return true;
  });
  ReadChildren(c, items, "BIN", context, [&](SXMLElement* child, const char* key) {
    const char* text = XMLElementGetText(child);
    if (text == nullptr) return false;
    ZvCabPutBinaryFromHex(c, key, text);
    return true;
  });
  ReadChildren(c, items, "DICT", context, [&](SXMLElement* child, const char* key) {
    SXMLElement* subItems = XMLElementFindChildElement(child, "ITEMS", nullptr);
    if (subItems == nullptr) return false;
    ZvCabPtr sub;
    if (subItems->kind == kXMLStartTag && subItems->partner) {
      sub.reset(ReadItems(subItems, context));  // nesting no deeper than the limit (ReadChildren)
    } else if (subItems->kind == kXMLEmptyTag) {
      sub.reset(ZvCabNewInner());
    } else {
      return false;
    }
    ZvCabPutCab(c, key, sub.get());
    if (sub->owner != nullptr) sub.release();  // the put took it
    return true;
  });
  return cab.release();
}

}  // namespace

SZvCab* ZvCabFromXMLElement(SXMLElement* items, bool* damaged, std::string* firstBad) {
  ReadContext context;
  SZvCab* cab = ReadItems(items, context);
  if (damaged) *damaged = context.damaged;
  if (firstBad) *firstBad = context.firstBad;
  return cab;
}

SZvCab* ZvCabFromParsedXML(SXMLDoc* doc, bool* damaged, std::string* firstBad) {
  if (damaged) *damaged = false;
  if (firstBad) firstBad->clear();
  if (doc == nullptr) return nullptr;
  SXMLElement* root = doc->root;
  if (root == nullptr || root->kind != kXMLStartTag || root->partner == nullptr || root->name != "RIZOVUREZ")
    return nullptr;
  char uri[100];
  if (XMLItemFindSubkey(root, "xmlns", uri, sizeof uri) && std::strcmp(uri, kZvCabXMLNamespace) != 0) return nullptr;
  SXMLElement* items = XMLElementFindChildElement(root, "ITEMS", nullptr);
  if (items == nullptr) return nullptr;
  // The new names the reading would make, each part of a key path one, are
  // counted before any is made: against the limit of one file, and against
  // what the run's table of names has left for outside input.
  const std::size_t fresh = ZvCabFormMeasureDoc(doc, false).names;
  std::string refusal;
  if (fresh > kZvCabXMLMaxNewNames)
    refusal = FormatSystemMessage("zvcab.xml.toomanynames", {static_cast<unsigned long>(fresh),
                                                             static_cast<unsigned long>(kZvCabXMLMaxNewNames)});
  else refusal = ZvNamesInputRefusal(fresh, GetSystemMessage("zvnames.input.form"));
  if (!refusal.empty()) {
    Refuse(refusal, damaged, firstBad);
    return nullptr;
  }
  return ZvCabFromXMLElement(items, damaged, firstBad);
}

SZvCab* ZvCabReadFromBuffer(const char* text, std::size_t length, bool* damaged, std::string* firstBad) {
  if (damaged) *damaged = false;
  if (firstBad) firstBad->clear();
  XMLDocPtr doc(NewXMLDocFromBuffer(text, length));
  if (!doc) return nullptr;
  XMLDocSetLimits(doc.get(), ZvCabXMLParseLimits(doc->length));
  if (ParseXMLDoc(doc.get()) == 0) {
    // Not the form as the writer makes it: refused before it costs more.
    Refuse(GetSystemMessage("zvcab.xml.overlimits"), damaged, firstBad);
    return nullptr;
  }
  return ZvCabFromParsedXML(doc.get(), damaged, firstBad);
}

SZvCab* ZvCabReadListFromBuffer(const char* text, std::size_t length, bool* damaged, std::string* firstBad) {
  const std::string_view view(text != nullptr ? text : "", text != nullptr ? length : 0);
  if (view.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
    if (damaged) *damaged = false;
    if (firstBad) firstBad->clear();
    return ZvCabNewInner();
  }
  return ZvCabReadFromBuffer(text, length, damaged, firstBad);
}

std::string ZvCabFirstBadSentence(const std::string& firstBad) {
  if (firstBad.empty()) return {};
  // An element starts with "<"; anything else is the refusal of the whole form.
  if (firstBad.front() != '<') return " " + firstBad;
  return " " + FormatSystemMessage("zvcab.xml.firstbad", {firstBad});
}

SXMLParseLimits ZvCabXMLParseLimits(std::size_t length) {
  SXMLParseLimits limits;
  // The writer's densest entry, "<I N=''>0</I>" and its line end, makes 4
  // items in 14 bytes; indentation and longer keys make fewer.
  limits.maxItems = length / 7 * 2 + 64;
  // Each nested DICT opens two elements (DICT and ITEMS) below the root's two.
  limits.maxDepth = 4 * static_cast<std::size_t>(kZvCabXMLMaxNesting) + 16;
  return limits;
}

SZvCab* ZvCabReadFromZvFileName(const SZvFileName* fileName, EZvfopenFunction how, bool* damaged,
                                std::string* firstBad) {
  if (damaged) *damaged = false;
  if (firstBad) firstBad->clear();
  if (fileName == nullptr) return nullptr;
  std::size_t length = 0;
  std::unique_ptr<char, decltype(&FreeFileBuffer)> bytes(GetFileAsBuffer(fileName->path.c_str(), &length, how),
                                                         FreeFileBuffer);
  if (!bytes) return nullptr;
  return ZvCabReadFromBuffer(bytes.get(), length, damaged, firstBad);
}
