// The system's own small, forgiving XML reader.
//
// A document is turned into one flat list of items in text order (text runs,
// tags, comments, declarations); start and end tags are paired afterwards.
// Nothing is ever rejected: odd input yields odd items, which the readers
// (the cabinet XML reader, the message-spreadsheet reader) judge. Items point
// into the document's text, which is not copied unless the document had to
// convert or repair it. Attribute lists and element texts are built on first
// request and kept until the document is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/ZvFiles.h"

enum EXMLItemKind : std::int32_t {
  kXMLText = 0,         // text up to the next "<" (CDATA sections too)
  kXMLStartTag = 1,     // between "<" and ">"
  kXMLEndTag = 2,       // between "</" and ">"
  kXMLEmptyTag = 3,     // between "<" and "/>"
  kXMLComment = 4,      // between "<!--" and "-->"
  kXMLDeclaration = 5,  // "!DOCTYPE ..." or "?xml ...?": after "<" up to ">"
  kXMLEndOfDoc = 6,
};

// One attribute; name and value (entities expanded) are owned by the record.
struct SXMLKeyValueListItem {
  std::string name;
  std::string value;
  SXMLKeyValueListItem* next = nullptr;
};

struct SXMLItemExtra;

// One item of the document (see EXMLItemKind). Items are kept small and are
// allocated in blocks by their document: a text of tags can hold one item
// for every three bytes, so their size decides what a hostile text costs.
struct SXMLElement {
  SXMLElement* next = nullptr;
  SXMLElement* partner = nullptr;  // paired start and end tags point at each other
  const char* start = nullptr;     // content, pointing into the document text
  std::string_view name;           // tags only: the content cut at the first white space
  SXMLItemExtra* extra = nullptr;  // attributes and element text, made on first request
  std::uint32_t length = 0;        // of the content (texts above 4 GiB are not parsed)
  std::int32_t kind = kXMLText;
};

// Limits a reader may set on a document before parsing it. A text that would
// pass one stops being parsed there: the document is then over its limits
// (XMLDocOverLimits) and holds only the items made so far. A text of 4 GiB
// or more is always over the limits.
struct SXMLParseLimits {
  std::size_t maxItems = 0;  // 0: no limit
  std::size_t maxDepth = 0;  // start tags open at once; 0: no limit
};

struct SXMLItemBlock;

struct SXMLDoc {
  const char* text = nullptr;
  std::size_t length = 0;
  std::string ownText;  // the document's own copy when it converted or repaired the input
  bool ownsText = false;
  SXMLElement* first = nullptr;
  SXMLElement* last = nullptr;
  SXMLElement* root = nullptr;  // first start or empty-element tag
  SXMLParseLimits limits;
  bool overLimits = false;
  std::size_t itemCount = 0;
  std::vector<std::unique_ptr<SXMLItemBlock>> blocks;  // where the items live
  ~SXMLDoc();
};

// Makes a document over text (not copied: the caller keeps it alive and
// unchanged while the document lives). A UTF-16 big-endian input (FE FF) is
// converted and a UTF-8 byte-order mark skipped; invalid UTF-8 is repaired in
// the document's own copy, never in the caller's buffer. Null for a null text.
SXMLDoc* NewXMLDocFromBuffer(const char* text, std::size_t length);

// Reads a whole file into a document that owns the bytes; null when the file
// cannot be read.
SXMLDoc* NewXMLDocFromFile(const char* path, EZvfopenFunction how);

// Builds the item list, pairs the tags and finds the root. Returns 1; 0 when
// the document's limits stopped the parse (see SXMLParseLimits).
int ParseXMLDoc(SXMLDoc* doc);
// Sets the limits of a document that is not parsed yet.
void XMLDocSetLimits(SXMLDoc* doc, const SXMLParseLimits& limits);
// True when the limits stopped the parse.
bool XMLDocOverLimits(const SXMLDoc* doc);

// Frees the document with every item, name, text and attribute. Null is ignored.
void FreeXMLDoc(SXMLDoc* doc);

struct XMLDocDeleter {
  void operator()(SXMLDoc* doc) const { FreeXMLDoc(doc); }
};
using XMLDocPtr = std::unique_ptr<SXMLDoc, XMLDocDeleter>;

// The next direct child (start or empty-element tag) of a start tag whose
// name equals name (any name when null), searching behind the earlier child
// after (from the first child when null). Null when there is none or parent
// is not a start tag.
SXMLElement* XMLElementFindChildElement(SXMLElement* parent, const char* name, SXMLElement* after);

// The value (entities expanded) of the attribute with exactly that name;
// null when there is none. The document owns the text.
const char* XMLElementSubkeyValue(SXMLElement* element, const char* name);

// Builds the attribute list of a tag or declaration item (once).
void XMLElementLoadSubkeys(SXMLElement* element);

// 1 when the tag has an attribute of that name, its raw value (without the
// double quotes, entities not expanded) copied into buffer, at most size-1
// bytes and terminated; 0 otherwise.
int XMLItemFindSubkey(const SXMLElement* item, const char* name, char* buffer, std::size_t size);

// Frees the attribute list and element text made for an item; they are
// made again when asked for. Readers that walk a large document once call it
// for each element they are done with, so those do not add up.
void XMLElementFreeMade(SXMLElement* element);

// The element text (entities expanded; every child tag, comment or
// declaration inside counts as one blank): "" for an empty-element tag, null
// for anything but a start tag. The document owns the text.
const char* XMLElementGetText(SXMLElement* element);
