// Name trees, embedded files and the document-facts cabinet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/DocFacts.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/docinfo/NameTrees.h"

namespace {

// Checks PDF name trees, embedded files and the document-facts cabinet against real files on disk.
// SetUp gives a test its own one-page PDF, and doc_ and cos_ are two views of that open document,
// with cos_ usable only while doc_ is held. Some tests build or change trees in memory and inspect
// the raw Names, Limits and Kids objects. Others save the document, reopen it and look again, so
// that the objects are read back from the file, and the attachment test also asks outside tools
// what they see.
class NameTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalAtomTable();
    UseEnglishMessages();
    // The running test's name is part of the folder, so tests do not overwrite each other's
    // in.pdf.
    folder_ = TestFolder("nametrees_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    path_ = MakeFixturePdf(folder_ + "/in.pdf", {{"<< /MediaBox [0 0 200 200] >>", {"q Q"}}});
    doc_ = OpenPdf(path_);
    cos_ = PDDocGetCosDoc(doc_.get());
  }
  CosObj Str(const std::string& s) { return CosNewString(cos_, false, s.data(), s.size()); }
  // Copies by the stored length, since UTF-16 strings contain zero bytes that would cut a C string
  // short.
  std::string Bytes(CosObj s) {
    ASTArraySize n = 0;
    const char* b = CosStringValue(s, &n);
    return std::string(b, n);
  }
  std::string folder_, path_;
  DocPtr doc_;
  CosDoc cos_ = nullptr;
};

// The sign is that of the given key against the stored string: "ab" sorts before "abc" because it
// is a prefix of it, and after "aa" because of its second byte.
TEST_F(NameTreeTest, KeysCompareByteWiseThenByLength) {
  CosObj abc = Str("abc"), aa = Str("aa"), ab = Str("ab");
  EXPECT_LT(ZvPDNameTreeCompareKeyCosObj("ab", 2, abc), 0);
  EXPECT_GT(ZvPDNameTreeCompareKeyCosObj("ab", 2, aa), 0);
  EXPECT_EQ(ZvPDNameTreeCompareKeyCosObj("ab", 2, ab), 0);
  // The length argument decides, not the terminator: with length 2 only "ab" is compared, which
  // differs from the stored "abc".
  EXPECT_NE(ZvPDNameTreeCompareKeyCosObj("abc", 2, abc), 0);
  EXPECT_GT(ZvPDNameTreeCompareKeyCosObj("\xFF", 1, aa), 0);  // bytes compare unsigned
}

TEST_F(NameTreeTest, PutsKeepLeavesSortedAndLimitsWide) {
  const ASAtom tree = ASAtomFromString("Dests");
  // A plain find does not create the tree; it yields null until FindOrCreate has run.
  EXPECT_EQ(CosObjGetType(ZvPDNameTreeFind(doc_.get(), tree)), CosNull);
  CosObj root = ZvPDNameTreeFindOrCreate(doc_.get(), tree);
  EXPECT_TRUE(CosObjEqual(ZvPDNameTreeFind(doc_.get(), tree), root));
  EXPECT_TRUE(ZvPDNameTreePut(root, Str("m"), CosNewInteger(cos_, false, 1)));
  CosObj kids = CosDictGet(root, atom.Kids);
  ASSERT_EQ(CosArrayLength(kids), 1u);
  CosObj leaf = CosArrayGet(kids, 0);
  CosObj names = CosDictGet(leaf, atom.Names);
  CosObj limits = CosDictGet(leaf, atom.Limits);
  // Names holds key and value alternately, so one entry takes two elements.
  ASSERT_EQ(CosArrayLength(names), 2u);
  EXPECT_EQ(Bytes(CosArrayGet(limits, 0)), "m");
  EXPECT_EQ(Bytes(CosArrayGet(limits, 1)), "m");

  EXPECT_TRUE(ZvPDNameTreePut(root, Str("c"), CosNewInteger(cos_, false, 2)));
  EXPECT_TRUE(ZvPDNameTreePut(root, Str("x"), CosNewInteger(cos_, false, 3)));
  EXPECT_TRUE(ZvPDNameTreePut(root, Str("e"), CosNewInteger(cos_, false, 4)));
  EXPECT_TRUE(ZvPDNameTreePut(root, Str("m"), CosNewInteger(cos_, false, 5)));  // replaces
  // Five puts with four different keys leave 4 x 2 = 8 elements. The handles were fetched after
  // the first put, so this also requires later puts to edit the same leaf and arrays.
  ASSERT_EQ(CosArrayLength(names), 8u);
  std::string order;
  for (ASTArraySize i = 0; i < 8; i += 2) order += Bytes(CosArrayGet(names, i));
  EXPECT_EQ(order, "cemx");
  EXPECT_EQ(Bytes(CosArrayGet(limits, 0)), "c");
  EXPECT_EQ(Bytes(CosArrayGet(limits, 1)), "x");

  CosObj value;
  ASSERT_TRUE(ZvPDNameTreeGet(root, "m", 1, &value));
  EXPECT_EQ(CosIntegerValue(value), 5);
  // "mm" lies between the limits "c" and "x", so only the search inside the leaf can tell that it
  // is absent.
  EXPECT_FALSE(ZvPDNameTreeGet(root, "mm", 2, &value));
  EXPECT_FALSE(ZvPDNameTreeGet(root, "a", 1, &value));  // below the limits
  // A key that is not a string is refused.
  EXPECT_FALSE(ZvPDNameTreePut(root, CosNewInteger(cos_, false, 1), CosNewNull()));
}

TEST_F(NameTreeTest, MalformedAndCyclicTreesEndTheWalk) {
  CosObj root = ZvPDNameTreeFindOrCreate(doc_.get(), ASAtomFromString("Dests"));
  CosObj kids = CosDictGet(root, atom.Kids);
  // The dictionary must be indirect, because it is made its own only kid and such a loop can be
  // expressed only through a reference. A walk without a bound would descend here forever; the
  // integer put next to it is a kid that is no dictionary at all.
  CosObj loop = CosNewDict(cos_, true, 2);
  CosObj loopKids = CosNewArray(cos_, false, 1);
  CosArrayPut(loopKids, 0, loop);
  CosDictPut(loop, atom.Kids, loopKids);
  CosArrayPut(kids, 0, loop);
  CosArrayPut(kids, 1, CosNewInteger(cos_, false, 7));
  CosObj value;
  EXPECT_FALSE(ZvPDNameTreeGet(root, "k", 1, &value));
  EXPECT_FALSE(ZvPDNameTreePut(root, Str("k"), CosNewNull()));
  EXPECT_FALSE(RemoveFileAttachment(doc_.get(), "k"));
}

TEST_F(NameTreeTest, AttachmentIsListedByOutsideToolsAndFoundAgain) {
  const std::string data = "<history>" + std::string(100, 'h') + "</history>";
  CosObj stream = MakeStreamFromData(cos_, data.data(), data.size());
  ASSERT_TRUE(StoreFileAttachment(doc_.get(), stream, "history.xml", "history", "Command history \xC3\xA9"));
  // Storing again under the same name replaces the entry.
  stream = MakeStreamFromData(cos_, data.data(), data.size());
  ASSERT_TRUE(StoreFileAttachment(doc_.get(), stream, "history.xml", "history", "Command history \xC3\xA9"));
  const std::string out = folder_ + "/attached.pdf";
  SavePdf(doc_.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  std::string listed;
  ASSERT_EQ(RunCommand("qpdf --list-attachments '" + out + "'", &listed), 0);
  EXPECT_NE(listed.find("history"), std::string::npos) << listed;
  // First and last newline coincide when the listing is one line long, which shows that the second
  // store did not add a second entry.
  EXPECT_EQ(listed.find('\n'), listed.rfind('\n')) << "listed once: " << listed;
  ASSERT_EQ(RunCommand("qpdf --show-attachment=history '" + out + "'", &listed), 0);
  EXPECT_EQ(listed, data);
  ASSERT_EQ(RunCommand("pdfdetach -list '" + out + "'", &listed), 0);
  EXPECT_NE(listed.find("1 embedded files"), std::string::npos) << listed;
  EXPECT_NE(listed.find("history.xml"), std::string::npos) << listed;

  DocPtr reopened = OpenPdf(out);
  CosObj description;
  CosObj found = FindFileAttachment(reopened.get(), "history", &description);
  ASSERT_EQ(CosObjGetType(found), CosStream);
  std::string back;
  ASSERT_TRUE(ReadStreamDecoded(found, 10000, &back));
  EXPECT_EQ(back, data);
  char text[64];
  ASSERT_TRUE(UnicodeCosStringToUTF8(description, text, sizeof text));
  EXPECT_STREQ(text, "Command history \xC3\xA9");
  // A prefix of an existing key must not match.
  EXPECT_EQ(CosObjGetType(FindFileAttachment(reopened.get(), "histor", nullptr)), CosNull);
  EXPECT_TRUE(RemoveFileAttachment(reopened.get(), "history"));
  EXPECT_EQ(CosObjGetType(FindFileAttachment(reopened.get(), "history", nullptr)), CosNull);
}

TEST_F(NameTreeTest, UnicodeStringsHaveMarkAndNoTerminator) {
  CosObj s = UnicodeCosStringFromUTF8(cos_, "h\xC3\xA9", true);
  EXPECT_TRUE(CosObjIsIndirect(s));
  // Two bytes of mark plus two for each of the two characters make 6. The length is given
  // explicitly because the literal contains zero bytes.
  EXPECT_EQ(Bytes(s), std::string("\xFE\xFF\0h\0\xE9", 6));
  EXPECT_EQ(Bytes(UnicodeCosStringFromUTF8(cos_, "", false)), std::string("\xFE\xFF", 2));
  // A character beyond U+FFFF is a surrogate pair, and reads back whole.
  CosObj pair = UnicodeCosStringFromUTF8(cos_, "a\xF0\x9F\x98\x80", false);
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00. Mark, "a" and the pair take 2 + 2 + 4 = 8 bytes.
  EXPECT_EQ(Bytes(pair), std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8));
  char whole[16];
  ASSERT_TRUE(UnicodeCosStringToUTF8(pair, whole, sizeof whole));
  EXPECT_STREQ(whole, "a\xF0\x9F\x98\x80");
  char text[8];
  // Text without the FE FF mark is refused, and the buffer is still left as an empty string.
  EXPECT_FALSE(UnicodeCosStringToUTF8(Str("plain"), text, sizeof text));
  EXPECT_STREQ(text, "");
}

TEST_F(NameTreeTest, LittleEndianKeyIsFound) {
  // A tree written by another program: the key in UTF-16LE with mark FF FE.
  CosObj root = ZvPDNameTreeFindOrCreate(doc_.get(), atom.EmbeddedFiles);
  CosObj leaf = CosNewDict(cos_, true, 1);
  CosObj names = CosNewArray(cos_, false, 2);
  const std::string key("\xFF\xFEh\0i\0\0\0", 8);  // with the 16-bit zero older writers add
  CosObj stream = MakeStreamFromData(cos_, "abc", 3);
  CosObj spec = CosNewDict(cos_, true, 3);
  CosObj ef = CosNewDict(cos_, false, 1);
  CosDictPut(ef, atom.F, stream);
  CosDictPut(spec, atom.EF, ef);
  CosArrayPut(names, 0, Str(key));
  CosArrayPut(names, 1, spec);
  // The leaf gets Names but no Limits, so the lookup has to search a leaf that does not state its
  // range.
  CosDictPut(leaf, atom.Names, names);
  CosArrayPut(CosDictGet(root, atom.Kids), 0, leaf);
  const std::string out = folder_ + "/le.pdf";
  SavePdf(doc_.get(), out);
  DocPtr reopened = OpenPdf(out);
  CosObj found = FindFileAttachment(reopened.get(), "hi", nullptr);
  ASSERT_EQ(CosObjGetType(found), CosStream);
  std::string back;
  ASSERT_TRUE(ReadStreamDecoded(found, 100, &back));
  EXPECT_EQ(back, "abc");
}

TEST(IdentifierText, TwoDigitsPerByteAndASpaceAfterEveryTwo) {
  const unsigned char three[] = {1, 2, 3};
  EXPECT_EQ(IdentifierText(three, 3), "0102 03");
  std::vector<unsigned char> sixteen(16, 0xAB);
  const std::string text = IdentifierText(sixteen.data(), sixteen.size());
  // Sixteen bytes give 32 digits and 7 separating spaces, 39 characters in total, with no space at
  // the end.
  EXPECT_EQ(text.size(), 39u);
  EXPECT_EQ(text.substr(0, 10), "abab abab ");
  EXPECT_EQ(IdentifierText(three, 0), "");
}

TEST_F(NameTreeTest, FactsCabinetHoldsInfoPagesVersionAndIds) {
  // Title in UTF-16BE, Creator in PDFDocEncoding (0xE9 is e acute), no Author.
  const std::string title("\xFE\xFF\0T\0\xEF\0t", 8);
  PDDocSetInfo(doc_.get(), "Title", title.data(), static_cast<ASInt32>(title.size()));
  PDDocSetInfo(doc_.get(), "Creator", "Cr\xE9", 3);
  const std::string out = folder_ + "/facts.pdf";
  SavePdf(doc_.get(), out);
  DocPtr reopened = OpenPdf(out);
  SZvCab* cab = ZvCabNewInner();
  PDFInfoFillZvCabFromPDDoc(reopened.get(), cab);
  EXPECT_STREQ(ZvCabGetString(cab, "Title"), "T\xC3\xAFt");
  EXPECT_STREQ(ZvCabGetString(cab, "Creator"), "Cr\xC3\xA9");
  // A missing entry is stored as an empty string instead of being left out of the cabinet.
  ASSERT_NE(ZvCabGetString(cab, "Author"), nullptr);
  EXPECT_STREQ(ZvCabGetString(cab, "Author"), "");
  EXPECT_EQ(ZvCabGetInt(cab, "Pages", -1), 1);
  EXPECT_GE(ZvCabGetInt(cab, "Major", -1), 1);
  const std::string id1 = ZvCabGetString(cab, "ID1");
  // The same 39 characters as for a 16-byte identifier in IdentifierText.
  EXPECT_EQ(id1.size(), 39u) << id1;
  // The cabinet holds the file size as text, so the 64-bit length is turned into decimal digits
  // before comparing.
  EXPECT_EQ(std::to_string(static_cast<long long>(ASFileGetEOF64(PDDocGetFile(reopened.get())))),
            ZvCabGetString(cab, "Bytes"));
  ZvCabDestroy(cab);
}

}  // namespace
