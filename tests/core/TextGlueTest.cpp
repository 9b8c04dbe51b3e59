// The text glue of the core: host texts from native and UTF-8 text, UTF-8
// path names, the metadata glue (never none for a property) and names made
// from string and name objects.
#include <gtest/gtest.h>

#include <memory>

#include "core/glue/TextGlue.h"

namespace {

using TextPtr = std::unique_ptr<_t_ASText, ASTextDeleter>;

std::string Utf8(ASText text) {
  char* bytes = ASTextGetEncodedCopy(text, kASHostEncodingUTF8);
  std::string out = bytes;
  ASfree(bytes);
  return out;
}

}  // namespace

TEST(TextGlue, TextsFromNativeAndUtf8) {
  const char* text =
      "Stra\xC3\x9F"
      "e";
  TextPtr native(ASTextNewFromNative(text));
  TextPtr utf8(ASTextNewFromUTF8(text));
  EXPECT_EQ(Utf8(native.get()), text);  // native text is UTF-8 here
  EXPECT_EQ(ASTextCmp(native.get(), utf8.get()), 0);
  TextPtr empty(ASTextNewFromUTF8(nullptr));
  EXPECT_TRUE(ASTextIsEmpty(empty.get()));
}

TEST(TextGlue, PathNameFromUtf8) {
  ASPathName path = ASFileSysCreatePathNameUtf8(nullptr, "/tmp/caf\xC3\xA9.pdf");
  ASSERT_NE(path, nullptr);
  char* di = ASFileSysDIPathFromPath(nullptr, path, nullptr);
  EXPECT_STREQ(di, "/tmp/caf\xC3\xA9.pdf");
  ASfree(di);
  ASFileSysReleasePath(nullptr, path);
  EXPECT_EQ(ASFileSysCreatePathNameUtf8(nullptr, nullptr), nullptr);
}

TEST(TextGlue, MetadataPropertyIsNeverNone) {
  PDDoc doc = PDDocCreate();
  TextPtr ns(ASTextNewFromUTF8("http://ns.adobe.com/xap/1.0/"));
  TextPtr prefix(ASTextNewFromUTF8("xmp"));
  TextPtr name(ASTextNewFromUTF8("CreatorTool"));
  TextPtr missing(ZvGluePDDocGetXAPMetadataProperty(doc, ns.get(), name.get()));
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(ASTextIsEmpty(missing.get()));
  // A host error (here a bad parameter) is caught and gives an empty text too.
  TextPtr failed(ZvGluePDDocGetXAPMetadataProperty(doc, nullptr, name.get()));
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(ASTextIsEmpty(failed.get()));
  TextPtr value(ASTextNewFromUTF8("Tool"));
  ZvGluePDDocSetXAPMetadataProperty(doc, ns.get(), prefix.get(), name.get(), value.get());
  TextPtr read(ZvGluePDDocGetXAPMetadataProperty(doc, ns.get(), name.get()));
  EXPECT_EQ(Utf8(read.get()), "Tool");
  TextPtr packet(ZvGluePDDocGetXAPMetadata(doc));
  ASSERT_NE(packet, nullptr);
  ZvGluePDDocSetXAPMetadata(doc, packet.get());
  PDDocClose(doc);
}

TEST(TextGlue, NameFromStringOrNameObject) {
  PDDoc doc = PDDocCreate();
  CosDoc cos = PDDocGetCosDoc(doc);
  CosObj fromString = ZvZvCosNewNameFromObj(cos, false, CosNewString(cos, false, "Helvetica", 9));
  EXPECT_STREQ(ASAtomGetString(CosNameValue(fromString)), "Helvetica");
  CosObj fromName = ZvZvCosNewNameFromObj(cos, true, CosNewName(cos, false, ASAtomFromString("Courier")));
  EXPECT_STREQ(ASAtomGetString(CosNameValue(fromName)), "Courier");
  EXPECT_TRUE(CosObjIsIndirect(fromName));
  EXPECT_THROW(ZvZvCosNewNameFromObj(cos, false, CosNewInteger(cos, false, 1)), HostException);
  PDDocClose(doc);
}
