// Tests of the forgiving XML reader and its entity handling.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/xml/XMLEntities.h"
#include "core/xml/XMLParser.h"
#include "tests/core/ScratchFolder.h"

namespace {

// A parsed document together with the text it points into.
struct Parsed {
  // Held on the heap so that the characters keep their address when a Parsed is moved; a short
  // std::string held directly would carry them along inside itself and leave the document pointing
  // at the old place. Declared before doc, it is also destroyed after it.
  std::unique_ptr<std::string> text;
  XMLDocPtr doc;
  SXMLDoc* operator->() const { return doc.get(); }
  SXMLDoc* get() const { return doc.get(); }
};

Parsed Parse(const std::string& text) {
  Parsed parsed{std::make_unique<std::string>(text), nullptr};
  // The document reads from the kept copy, not from the argument, which is often a temporary that
  // ends with the call.
  parsed.doc.reset(NewXMLDocFromBuffer(parsed.text->data(), parsed.text->size()));
  EXPECT_TRUE(parsed.doc);
  EXPECT_EQ(ParseXMLDoc(parsed.doc.get()), 1);
  return parsed;
}

// An item is a start and a length within a larger text, so the length has to bound the copy.
std::string Content(const SXMLElement* item) { return std::string(item->start, item->length); }

// Follows the next links from the first item, so the closing kXMLEndOfDoc item appears in the
// result too.
std::vector<std::pair<int, std::string>> Items(const SXMLDoc* doc) {
  std::vector<std::pair<int, std::string>> items;
  for (const SXMLElement* e = doc->first; e; e = e->next) items.emplace_back(e->kind, Content(e));
  return items;
}

// Every call also checks that the size function agrees with the real output, which counts no
// terminator. The clean flag turns false when some reference could not be expanded.
std::string Expand(const std::string& text, bool* clean = nullptr) {
  std::string out;
  const bool ok = ExpandEntitiesAppend(text.data(), text.size(), out);
  if (clean) *clean = ok;
  EXPECT_EQ(ExpandEntitiesSizeNeeded(text.data(), text.size()), out.size()) << text;
  return out;
}

}  // namespace

TEST(XMLParser, ItemsOfEveryKind) {
  auto doc = Parse(
      "<?xml version=\"1.0\" ?><!DOCTYPE x [<!ENTITY a \"b>\">]><r a='1'>t<!--c-->"
      "<![CDATA[<raw>]]><e/></r>");
  // The ">" inside the quoted entity value does not end the DOCTYPE. CDATA arrives as plain text
  // with its "<raw>" untouched, and the empty tag loses its slash.
  const std::vector<std::pair<int, std::string>> expected = {
      {kXMLDeclaration, "?xml version=\"1.0\" ?"},
      {kXMLDeclaration, "!DOCTYPE x [<!ENTITY a \"b>\">]"},
      {kXMLStartTag, "r a='1'"},
      {kXMLText, "t"},
      {kXMLComment, "c"},
      {kXMLText, "<raw>"},
      {kXMLEmptyTag, "e"},
      {kXMLEndTag, "r"},
      {kXMLEndOfDoc, ""},
  };
  EXPECT_EQ(Items(doc.get()), expected);
  ASSERT_TRUE(doc->root);
  EXPECT_EQ(doc->root->name, "r");
  ASSERT_TRUE(doc->root->partner);
  EXPECT_EQ(doc->root->partner->kind, kXMLEndTag);
  // The comment adds nothing, while the empty element still adds its joining blank, hence the
  // blank at the end.
  EXPECT_STREQ(XMLElementGetText(doc->root), "t <raw> ");
}

TEST(XMLParser, ByteOrderMarksAndInvalidUTF8) {
  // A UTF-8 mark is skipped.
  auto marked = Parse("\xEF\xBB\xBF<a>x</a>");
  EXPECT_EQ(marked->root->name, "a");
  // Skipping the mark needs no copy, so the document still points into the caller's text.
  EXPECT_FALSE(marked->ownsText);

  // UTF-16 big-endian is converted into the document's own text.
  const char utf16[] = "\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>";
  // The length is given because the text is full of zero bytes; a plain C string would end at the
  // first one. The subtraction drops the literal's own terminator.
  auto wide = Parse(std::string(utf16, sizeof utf16 - 1));
  EXPECT_TRUE(wide->ownsText);
  EXPECT_STREQ(XMLElementGetText(wide->root), "\xC3\xA9");

  // Invalid UTF-8 is repaired in a copy; the caller's bytes stay as they were.
  std::string bad =
      "<a>a\xC3\xC3\xA9"
      "b</a>";
  const std::string before = bad;
  auto repaired = Parse(bad);
  EXPECT_EQ(bad, before);
  EXPECT_TRUE(repaired->ownsText);
  // The three bytes C3 C3 A9 become a single question mark, although the last two alone would
  // spell "é".
  EXPECT_STREQ(XMLElementGetText(repaired->root), "a?b");

  EXPECT_EQ(NewXMLDocFromBuffer(nullptr, 3), nullptr);
}

TEST(XMLParser, PairingLeavesInnerTagsUnpaired) {
  auto doc = Parse("<a><b></a>");
  SXMLElement* a = doc->root;
  SXMLElement* b = a->next;
  ASSERT_TRUE(a->partner);
  EXPECT_EQ(a->partner->name, "a");
  // The end tag of a reaches past the open b to find its partner, and b is left without one.
  EXPECT_EQ(b->partner, nullptr);
  EXPECT_EQ(XMLElementFindChildElement(a, "b", nullptr), b);
  EXPECT_EQ(XMLElementFindChildElement(a, nullptr, nullptr), b);
  // The search for another name stops at the unpaired b.
  EXPECT_EQ(XMLElementFindChildElement(a, "c", nullptr), nullptr);
}

TEST(XMLParser, ChildSearchSkipsGrandchildren) {
  auto doc = Parse("<r><x><y/></x><y n='1'/><z>q</z><y n='2'></y></r>");
  SXMLElement* r = doc->root;
  SXMLElement* y1 = XMLElementFindChildElement(r, "y", nullptr);
  ASSERT_TRUE(y1);
  // The value "1" proves that the y inside x was passed over; that one comes first in the text but
  // has no n.
  EXPECT_STREQ(XMLElementSubkeyValue(y1, "n"), "1");
  // The previous find is passed in, and the search goes on behind it.
  SXMLElement* y2 = XMLElementFindChildElement(r, "y", y1);
  ASSERT_TRUE(y2);
  EXPECT_STREQ(XMLElementSubkeyValue(y2, "n"), "2");
  EXPECT_EQ(XMLElementFindChildElement(r, "y", y2), nullptr);
  SXMLElement* x = XMLElementFindChildElement(r, "x", nullptr);
  EXPECT_EQ(XMLElementFindChildElement(r, "z", x)->name, "z");
  EXPECT_EQ(XMLElementFindChildElement(y1, nullptr, nullptr), nullptr);  // not a start tag
}

TEST(XMLParser, ElementTextJoinsChildrenWithBlanks) {
  auto doc = Parse("<a>x<b>y</b>z</a>");
  EXPECT_STREQ(XMLElementGetText(doc->root), "x y z");
  auto empty = Parse("<e/>");
  EXPECT_STREQ(XMLElementGetText(empty->root), "");
  // Null marks an item that has no element text at all, as opposed to the empty string of an empty
  // element.
  EXPECT_EQ(XMLElementGetText(empty->last), nullptr);
  auto entities = Parse("<a>1 &lt; 2 &amp;&amp; &#65;&#x41;</a>");
  EXPECT_STREQ(XMLElementGetText(entities->root), "1 < 2 && AA");
}

TEST(XMLParser, Attributes) {
  auto doc = Parse("<t a=\"1\" b = 'x&amp;y' c=bare d=\"q'q\" a=\"2\" e='p\"p'/>");
  SXMLElement* t = doc->root;
  EXPECT_STREQ(XMLElementSubkeyValue(t, "a"), "2");  // the later one wins
  EXPECT_STREQ(XMLElementSubkeyValue(t, "b"), "x&y");
  // The parsed attributes need quotes around a value; the raw search below accepts c without them.
  EXPECT_EQ(XMLElementSubkeyValue(t, "c"), nullptr);
  EXPECT_STREQ(XMLElementSubkeyValue(t, "d"), "q'q");
  EXPECT_EQ(XMLElementSubkeyValue(t, "A"), nullptr);

  char buffer[8];
  // The raw search returns the first a, where the parsed lookup returns the last.
  EXPECT_EQ(XMLItemFindSubkey(t, "a", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(XMLItemFindSubkey(t, "c", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "bare");
  EXPECT_EQ(XMLItemFindSubkey(t, "b", buffer, sizeof buffer), 0);  // blank before "="
  EXPECT_EQ(XMLItemFindSubkey(t, "zz", buffer, sizeof buffer), 0);

  auto decl = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><r xmlns=\"http://example.invalid/a-long-name/\"/>");
  EXPECT_EQ(XMLItemFindSubkey(decl->first, "encoding", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "UTF-8");
  // A long raw value is cut to the buffer and terminated.
  EXPECT_EQ(XMLItemFindSubkey(decl->root, "xmlns", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "http://");
}

TEST(XMLParser, TruncatedTagBecomesBadBad) {
  // In the first text the quoted ">" does not close b, in the second nothing follows the "<", and
  // in the third the open quote swallows the final ">".
  for (const char* text : {"<a><b x='>'", "<a><", "<a>text<c attr=\"unterminated>"}) {
    auto doc = Parse(text);
    SXMLElement* lastTag = nullptr;
    // The end-of-document item is passed over, since the broken tag is the item before it.
    for (SXMLElement* e = doc->first; e; e = e->next)
      if (e->kind != kXMLEndOfDoc) lastTag = e;
    ASSERT_TRUE(lastTag) << text;
    EXPECT_EQ(lastTag->kind, kXMLEmptyTag) << text;
    EXPECT_EQ(lastTag->name, "BADBAD") << text;
  }
  auto comment = Parse("<a><!-- never closed");
  EXPECT_EQ(comment->first->next->kind, kXMLComment);
  EXPECT_EQ(Content(comment->first->next), " never closed");
}

TEST(XMLEntities, Expansion) {
  struct Case {
    const char* text;
    const char* expanded;
    bool clean;
  } cases[] = {
      {"plain", "plain", true},
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'", true},
      {"&#65;&#x41;", "AA", true},
      {"&#X41;", "?", false},  // only a lowercase x makes a hexadecimal reference
      {"&#1;&#x1F;&#xFFFE;", "\x01\x1F\xEF\xBF\xBE", true},
      {"&#233;&#x1F600;", "\xC3\xA9\xF0\x9F\x98\x80", true},
      {"a&nbsp;b", "a?b", false},
      {"&#0;&#xD800;&#x110000;&#x8000000;", "????", false},
      {"&#;&#x;&#12a;", "???", false},
      // A bare "&" stays, and the rest of the text is kept.
      {"Smith & Sons; done", "Smith & Sons; done", false},
      {"tail &", "tail &", false},
      {"a&b&amp;c", "a&b&c", false},
  };
  // A reference that is closed but unusable becomes one "?", while a "&" that starts no reference
  // is copied. Either one makes the whole text unclean, yet expansion goes on: "a&b&amp;c" still
  // gives "a&b&c". Control characters such as &#1; count as clean.
  for (const Case& c : cases) {
    bool clean = true;
    EXPECT_EQ(Expand(c.text, &clean), c.expanded) << c.text;
    EXPECT_EQ(clean, c.clean) << c.text;
  }
  // An entity longer than the limit is not an entity.
  const std::string longName = "&" + std::string(120, 'x') + ";rest";
  // Unlike the unknown &nbsp;, which turns into "?", this one is copied unchanged.
  EXPECT_EQ(Expand(longName), longName);

  // The buffer form stops at the buffer's end, whole characters only.
  char buffer[4];
  // Starts at a value no result here has, so a count left unset would show.
  std::size_t count = 99;
  // "ab", the two bytes of "é" and the terminator need five bytes, one more than there are; the
  // count covers only what was written.
  EXPECT_FALSE(ExpandEntities("ab&#233;", 8, buffer, sizeof buffer, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(buffer, "ab");
  // Three characters and the terminator fill the four bytes exactly, which still succeeds.
  EXPECT_TRUE(ExpandEntities("a&amp;b", 7, buffer, sizeof buffer, &count));
  EXPECT_STREQ(buffer, "a&b");
}

TEST(XMLEntities, HandleNumberLimits) {
  unsigned code = 0;
  // The reference is passed without its semicolon, and the length covers the "&#".
  EXPECT_EQ(HandleNumber("&#65", 4, &code), 1);
  EXPECT_EQ(code, 65u);
  // Eight digits are still accepted, leading zeros included.
  EXPECT_EQ(HandleNumber("&#x0010FFFF", 11, &code), 1);
  EXPECT_EQ(code, 0x10FFFFu);
  // The number of digits decides, not the value: this would be just 0x41.
  EXPECT_EQ(HandleNumber("&#x000000041", 12, &code), 0);  // more than eight digits
  EXPECT_EQ(HandleNumber("&#99999999999", 13, &code), 0);
  EXPECT_EQ(HandleNumber("&#xg", 4, &code), 0);
}

TEST(XMLEntities, Escaping) {
  const std::string text = "a\"b'c&d<e>f";
  EXPECT_TRUE(MakeEntitiesNeeded(text.data(), text.size()));
  EXPECT_FALSE(MakeEntitiesNeeded("plain", 5));
  const std::string escaped = "a&quot;b&apos;c&amp;d&lt;e&gt;f";
  // This size includes the terminator, unlike the one for expansion; the count written, checked
  // below, leaves it out.
  EXPECT_EQ(MakeEntitiesSizeNeeded(text.data(), text.size()), escaped.size() + 1);
  std::vector<char> buffer(escaped.size() + 1);
  std::size_t count = 0;
  EXPECT_TRUE(MakeEntities(text.data(), text.size(), buffer.data(), buffer.size(), &count));
  EXPECT_EQ(count, escaped.size());
  EXPECT_EQ(std::string(buffer.data()), escaped);
  // Too small: what does not fit is left out, later smaller pieces still go in.
  char small[6];
  // "ab" leaves room for three more characters, so the five of "&amp;" are dropped but "c" still
  // fits. The count may be null.
  EXPECT_FALSE(MakeEntities("ab&c", 4, small, sizeof small, nullptr));
  EXPECT_STREQ(small, "abc");
  // Round trip through the reader's expansion.
  EXPECT_EQ(Expand(escaped), text);
}

TEST(XMLParser, DocumentFromFileOwnsItsText) {
  ScratchFolder scratch;
  const std::string path = scratch / "doc.xml";
  WriteWholeFile(path, "\xEF\xBB\xBF<r a='1'>text</r>");
  XMLDocPtr doc(NewXMLDocFromFile(path.c_str(), kZvfopenDefault));
  ASSERT_TRUE(doc);
  // No caller holds the bytes of a file, so the document owns them, even where a buffer with the
  // same mark would be used in place.
  EXPECT_TRUE(doc->ownsText);
  ParseXMLDoc(doc.get());
  ASSERT_TRUE(doc->root);
  EXPECT_EQ(doc->root->name, "r");
  EXPECT_STREQ(XMLElementGetText(doc->root), "text");
  // A file that cannot be opened gives null instead of an empty document.
  EXPECT_EQ(NewXMLDocFromFile((scratch / "missing.xml").c_str(), kZvfopenDefault), nullptr);
}
