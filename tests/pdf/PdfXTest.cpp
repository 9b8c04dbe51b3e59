// PDF/X handling: classification from Info (PDFDocEncoding and UTF-16) and
// from XMP, compatibility and validation tables, copying the settings, the
// trim box for pages and the XMP prefix rewrite.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "PdfTestSupport.h"
#include "core/glue/TextGlue.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pdfx/PdfX.h"

namespace {

using TextPtr = std::unique_ptr<std::remove_pointer_t<ASText>, ASTextDeleter>;

// Writes the byte order mark FE FF and then two bytes per character, high byte first: "PD" becomes
// FE FF 00 50 00 44. The high byte is zero throughout, so this holds for ASCII input only. The
// result contains zero bytes and must be passed on with its length.
std::string Utf16(const std::string& ascii) {
  std::string out("\xFE\xFF", 2);
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

// Gives the tests documents in a folder of their own and short ways to set Info, XMP, trapping and
// output intents. The setters change the open document in memory, not the file it came from.
class PdfXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the tests run, as SetIntent and the trim box test read members of atom.
    InitGlobalAtomTable();
    UseEnglishMessages();
    folder_ = TestFolder("pdfx_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  // A one-page document with the Info entries (raw bytes) given.
  DocPtr Doc(const std::string& name, std::initializer_list<std::pair<const char*, std::string>> info) {
    DocPtr doc = OpenPdf(MakeFixturePdf(folder_ + "/" + name + ".pdf", {{"<< /MediaBox [0 0 200 200] >>", {"q Q"}}}));
    // The length is passed along because a UTF-16 value holds zero bytes and would be cut short as
    // a C string.
    for (const auto& [key, value] : info)
      PDDocSetInfo(doc.get(), key, value.data(), static_cast<ASInt32>(value.size()));
    return doc;
  }
  void SetXmp(PDDoc doc, const char* ns, const char* prefix, const char* property, const char* value) {
    // The holders own the four texts and free them on return, also when the call raises.
    TextPtr n(ASTextNewFromUTF8(ns)), p(ASTextNewFromUTF8(prefix)), path(ASTextNewFromUTF8(property)),
        v(ASTextNewFromUTF8(value));
    ZvGluePDDocSetXAPMetadataProperty(doc, n.get(), p.get(), path.get(), v.get());
  }
  std::string GetXmp(PDDoc doc, const char* ns, const char* property) {
    TextPtr n(ASTextNewFromUTF8(ns)), path(ASTextNewFromUTF8(property));
    TextPtr v(ZvGluePDDocGetXAPMetadataProperty(doc, n.get(), path.get()));
    // The copy belongs to the caller and is given back with ASfree after its bytes are in the
    // string. With kUTF8 it holds single bytes, hence the cast.
    ASUTF16Val* u = ASTextGetUnicodeCopy(v.get(), kUTF8);
    std::string s(reinterpret_cast<const char*>(u));
    ASfree(u);
    return s;
  }
  // Written straight into the Info dictionary because the value is a name object, while the
  // entries made by Doc go in as text.
  void SetTrapped(PDDoc doc, const char* name) {
    CosDoc cos = PDDocGetCosDoc(doc);
    CosDictPut(CosDocGetInfoDict(cos), ASAtomFromString("Trapped"), CosNewName(cos, false, ASAtomFromString(name)));
  }
  // Puts a new one-item array into the catalog, so a second call on the same document replaces the
  // earlier intent instead of adding to it.
  void SetIntent(PDDoc doc, const char* identifier) {
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj intent = CosNewDict(cos, true, 3);
    CosDictPut(intent, atom.S, CosNewName(cos, false, ASAtomFromString("GTS_PDFX")));
    CosDictPut(intent, ASAtomFromString("OutputConditionIdentifier"),
               CosNewString(cos, false, identifier, std::strlen(identifier)));
    CosObj intents = CosNewArray(cos, false, 1);
    CosArrayPut(intents, 0, intent);
    CosDictPut(CosDocGetRoot(cos), atom.OutputIntents, intents);
  }
  std::string folder_;
};

TEST_F(PdfXTest, ClassificationFromInfoAndXmp) {
  // An empty conformance means that the key is left out. The version "PDF/X-1:2001" does not
  // decide by itself: with conformance "PDF/X-1a:2001" it is kPDFX1a2001, with "PDF/X-1:2001" it
  // is unknown.
  struct Case {
    std::string version, conformance;
    ASInt32 expected;
  } cases[] = {
      {Utf16("PDF/X-3:2003"), "", kPDFX32003},
      {"PDF/X-3:2002", "", kPDFX32002},
      {"PDF/X-1a:2003", "", kPDFX1a2003},
      {"PDF/X-1:2001", "PDF/X-1a:2001", kPDFX1a2001},
      {"PDF/X-1:2001", Utf16("PDF/X-1a:2001"), kPDFX1a2001},
      {"PDF/X-1:2001", "PDF/X-1:2001", kPDFXUnknown},
      {Utf16("PDF/X-4"), "", kPDFX4},
      {"PDF/X-5pg", "", kPDFX5pg},
      {"PDF/X-9", "", kPDFXUnknown},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each document its own file: c0 to c8 here, then xmp9 to xmp11 below.
    DocPtr doc = c.conformance.empty() ? Doc("c" + std::to_string(n++), {{"GTS_PDFXVersion", c.version}})
                                       : Doc("c" + std::to_string(n++),
                                             {{"GTS_PDFXVersion", c.version}, {"GTS_PDFXConformance", c.conformance}});
    EXPECT_EQ(GetFilePDFXClassification(doc.get()), c.expected) << c.version << " " << c.conformance;
  }
  DocPtr plain = Doc("plain", {{"Title", "x"}});
  // A document without the version key is kPDFXNone, which differs from kPDFXUnknown for a key
  // with an unrecognised value such as "PDF/X-9".
  EXPECT_EQ(GetFilePDFXClassification(plain.get()), kPDFXNone);
  // XMP only: PDF/X-4 and later are read from the identification namespace.
  for (const auto& [text, expected] :
       {std::pair<const char*, ASInt32>{"PDF/X-4p", kPDFX4p}, {"PDF/X-5n", kPDFX5n}, {"PDF/X-3:2003", kPDFXNone}}) {
    // Info stays without a version here, so the result can come from XMP only. "PDF/X-3:2003" is
    // recognised in Info but not from this namespace.
    DocPtr xmp = Doc(std::string("xmp") + std::to_string(n++), {});
    SetXmp(xmp.get(), kPDFXIdNamespace, "pdfxid", "GTS_PDFXVersion", text);
    EXPECT_EQ(GetFilePDFXClassification(xmp.get()), expected) << text;
  }
}

TEST_F(PdfXTest, CompatibilityTable) {
  // The values are passed as plain numbers. Compatibility is more than equality, as 1 with 2 and 8
  // with 4 show, yet it can't be worked out from the distance: 16 with 32 is refused.
  EXPECT_TRUE(PDFXVersionCompatible(1, 2));
  EXPECT_TRUE(PDFXVersionCompatible(8, 4));
  EXPECT_TRUE(PDFXVersionCompatible(16, 16));
  EXPECT_FALSE(PDFXVersionCompatible(1, 8));
  EXPECT_FALSE(PDFXVersionCompatible(16, 32));
  EXPECT_FALSE(PDFXVersionCompatible(0, 1));
}

TEST_F(PdfXTest, ValidationTable) {
  DocPtr x1a2001 = Doc("a", {{"GTS_PDFXVersion", "PDF/X-1:2001"}, {"GTS_PDFXConformance", "PDF/X-1a:2001"}});
  DocPtr x1a2003 = Doc("b", {{"GTS_PDFXVersion", "PDF/X-1a:2003"}});
  DocPtr x3 = Doc("c", {{"GTS_PDFXVersion", Utf16("PDF/X-3:2003")}});
  DocPtr unknown = Doc("d", {{"GTS_PDFXVersion", "PDF/X-7"}});
  DocPtr plain = Doc("e", {});
  DocPtr plain2 = Doc("f", {});
  // Has no page, unlike the plain documents made by Doc. That difference decides whether it can
  // still take on the settings of a source.
  DocPtr empty(PDDocCreate());
  EXPECT_TRUE(EmptyFileCandidateForPDFX(empty.get()));
  EXPECT_FALSE(EmptyFileCandidateForPDFX(plain.get()));
  // The first argument is the source and the second the target, as the results kPDFXValTargetOnly
  // and kPDFXValSourceOnly below show. The two X-1a years go together, X-1a with X-3 does not.
  EXPECT_EQ(PDFXImpositionValidation(x1a2001.get(), x1a2003.get()), 0);
  EXPECT_EQ(PDFXImpositionValidation(x1a2001.get(), x3.get()), kPDFXValIncompatible);
  EXPECT_EQ(PDFXImpositionValidation(plain.get(), x3.get()), kPDFXValTargetOnly);
  EXPECT_EQ(PDFXImpositionValidation(x3.get(), plain.get()), kPDFXValSourceOnly);
  // The same source is refused with a plain target that has a page, but accepted with the empty
  // one.
  EXPECT_EQ(PDFXImpositionValidation(x3.get(), empty.get()), 0);
  // An unknown version in the source is reported even though the target is empty.
  EXPECT_EQ(PDFXImpositionValidation(unknown.get(), empty.get()), kPDFXValUnknownVersion);
  EXPECT_EQ(PDFXImpositionValidation(plain.get(), plain2.get()), kPDFXValNeither);

  // A second X-3 document whose version is compatible with the first, so that from here on only
  // trapping and output intents can make a difference.
  DocPtr x3b = Doc("g", {{"GTS_PDFXVersion", "PDF/X-3:2002"}});
  SetTrapped(x3.get(), "True");
  EXPECT_EQ(PDFXImpositionValidation(x3.get(), x3b.get()), 0);  // target Unknown
  EXPECT_EQ(PDDocTrappedValue(x3b.get()), ASAtomFromString("Unknown"));
  // An unset value read as Unknown and was accepted above; only two stated values that contradict
  // each other are refused.
  SetTrapped(x3b.get(), "False");
  EXPECT_EQ(PDFXImpositionValidation(x3.get(), x3b.get()), kPDFXValTrapped);
  // Trapping is made equal again, so that the next two results depend on the intents alone.
  SetTrapped(x3b.get(), "True");
  SetIntent(x3.get(), "FOGRA39");
  SetIntent(x3b.get(), "FOGRA39");
  EXPECT_EQ(PDFXImpositionValidation(x3.get(), x3b.get()), 0);
  // Replaces the target's intent, so the two identifiers now differ.
  SetIntent(x3b.get(), "GRACoL");
  EXPECT_EQ(PDFXImpositionValidation(x3.get(), x3b.get()), kPDFXValOutputIntents);
}

TEST_F(PdfXTest, OutputIntentEqualityByProfile) {
  DocPtr doc = Doc("intents", {});
  CosDoc cos = PDDocGetCosDoc(doc.get());
  // Builds new objects on every call, so two results can be equal only by their contents. The
  // checksum is the same throughout, which leaves the profile name to decide.
  auto intentWithRef = [&](const char* name) {
    CosObj intent = CosNewDict(cos, false, 2);
    CosObj ref = CosNewDict(cos, false, 2);
    CosDictPut(ref, ASAtomFromString("ProfileName"), CosNewString(cos, false, name, std::strlen(name)));
    CosDictPut(ref, ASAtomFromString("CheckSum"), CosNewString(cos, false, "0123", 4));
    CosDictPut(intent, ASAtomFromString("DestOutputProfileRef"), ref);
    return intent;
  };
  // The order of the arguments matters: a null first argument equals anything, even an integer,
  // while an intent compared with null is unequal.
  EXPECT_TRUE(OutputIntentsEqual(CosNewNull(), CosNewInteger(cos, false, 1)));
  EXPECT_FALSE(OutputIntentsEqual(intentWithRef("a"), CosNewNull()));
  EXPECT_TRUE(OutputIntentsEqual(intentWithRef("a"), intentWithRef("a")));
  EXPECT_FALSE(OutputIntentsEqual(intentWithRef("a"), intentWithRef("b")));
  // An intent with a profile reference does not equal a dictionary that lacks one.
  EXPECT_FALSE(OutputIntentsEqual(intentWithRef("a"), CosNewDict(cos, false, 1)));
}

TEST_F(PdfXTest, SettingsAreCopiedIntoTheImposedDocument) {
  // The title is set in both documents to show what is not copied: the target must keep its own.
  DocPtr source =
      Doc("source", {{"GTS_PDFXVersion", Utf16("PDF/X-3:2003")}, {"Creator", "Layout app"}, {"Title", "Source"}});
  SetTrapped(source.get(), "True");
  SetIntent(source.get(), "FOGRA39");
  // This value exists in XMP only, so finding it in the target proves that XMP properties are
  // carried over as well.
  SetXmp(source.get(), kXmpMMNamespace, "xmpMM", "VersionID", "7");
  DocPtr target = Doc("target", {{"Title", "Kept"}});
  EXPECT_TRUE(PDFXImpositionDocumentSetting(source.get(), target.get()));
  EXPECT_EQ(GetFilePDFXClassification(target.get()), kPDFX32003);
  EXPECT_EQ(PDDocTrappedValue(target.get()), ASAtomFromString("True"));
  EXPECT_EQ(CosObjGetType(PDDocOutputIntent(target.get())), CosDict);
  char title[16] = {};
  // One byte less than the array is offered, so the last zero from the initialiser stays and the
  // text is terminated.
  PDDocGetInfo(target.get(), "Title", title, sizeof title - 1);
  EXPECT_STREQ(title, "Kept");
  // The source has this value only as Creator in Info; in the target it must appear in XMP under
  // the name CreatorTool.
  EXPECT_EQ(GetXmp(target.get(), kXmpBasicNamespace, "CreatorTool"), "Layout app");
  // Trapping has to arrive in both places, the Info dictionary checked above and XMP.
  EXPECT_EQ(GetXmp(target.get(), kPdfNamespace, "Trapped"), "True");
  EXPECT_EQ(GetXmp(target.get(), kXmpMMNamespace, "VersionID"), "7");
  const std::string out = folder_ + "/imposed.pdf";
  // The checks above read the document in memory. Writing it out in full and running qpdf on it
  // also covers the copied objects as they end up in the file.
  SavePdf(target.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(PdfXTest, TrimBoxForPages) {
  // One page for each case: an ArtBox, a CropBox without ArtBox, and a MediaBox alone.
  DocPtr doc =
      OpenPdf(MakeFixturePdf(folder_ + "/pages.pdf", {{"<< /MediaBox [0 0 200 200] /ArtBox [1 1 199 199] >>", {"q Q"}},
                                                      {"<< /MediaBox [0 0 200 200] /CropBox [5 5 195 195] >>", {"q Q"}},
                                                      {"<< /MediaBox [0 0 300 300] >>", {"q Q"}}}));
  for (ASInt32 i = 0; i < 3; ++i) {
    PagePtr page(PDDocAcquirePage(doc.get(), i));
    EXPECT_TRUE(PDFXImpositionPageSetting(page.get()));
    CosObj dict = PDPageGetCosObj(page.get());
    CosObj trim = CosDictGet(dict, atom.TrimBox);
    // A page that has an ArtBox gets no TrimBox, yet the call still reports success.
    if (i == 0) {
      EXPECT_EQ(CosObjGetType(trim), CosNull);
      continue;
    }
    ASSERT_EQ(CosObjGetType(trim), CosArray);
    // The new box must be an array of the page's own, not a reference to a shared object.
    EXPECT_FALSE(CosObjIsIndirect(trim));
    // Item 2 is the right edge. The second page takes it from its CropBox (195), not its MediaBox
    // (200); the third has only the MediaBox (300).
    EXPECT_EQ(CosFixedValue(CosArrayGet(trim, 2)), (i == 1 ? 195 : 300) * fixedOne);
  }
}

TEST(XapPrefixes, OnlyNamesInsideTagsChange) {
  // Puts "xap:" in places where it must stay: an attribute value, running text and a comment. The
  // prefix xapGImg only begins with the same letters and must stay too. The second description
  // declares both xap and xmp for one namespace.
  const std::string packet =
      "<?xpacket begin='' id='x'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF>"
      "<rdf:Description xmlns:xap=\"u1\" xmlns:xapMM=\"u2\" xmlns:xapGImg=\"u3\" xap:CreatorTool=\"a xap:b\">"
      "<xap:CreateDate>say xap: and <!-- <xap:no> --> text</xap:CreateDate>"
      "<xapMM:VersionID>1</xapMM:VersionID><xapGImg:width>5</xapGImg:width>"
      "</rdf:Description>"
      "<rdf:Description xmlns:xap=\"u1\" xmlns:xmp=\"u1\" xap:Label=\"l\" xmp:Label=\"m\"/>"
      "</rdf:RDF></x:xmpmeta>";
  const std::string out = MungeXapPrefixes(packet);
  // The old and new prefixes are equally long, so the packet keeps its size.
  EXPECT_EQ(out.size(), packet.size());
  EXPECT_NE(out.find("xmlns:xmp=\"u1\" xmlns:xmpMM=\"u2\" xmlns:xapGImg=\"u3\" xmp:CreatorTool=\"a xap:b\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<xmp:CreateDate>say xap: and <!-- <xap:no> --> text</xmp:CreateDate>"), std::string::npos) << out;
  EXPECT_NE(out.find("<xmpMM:VersionID>1</xmpMM:VersionID><xapGImg:width>"), std::string::npos) << out;
  // Renaming would duplicate attributes: both stay as they were.
  EXPECT_NE(out.find("xmlns:xap=\"u1\" xmlns:xmp=\"u1\" xap:Label=\"l\" xmp:Label=\"m\""), std::string::npos) << out;

  // A writable array, since the text is changed in place. Both matches are replaced, with a text
  // of the same length.
  char text[] = "a xap:b xap:c";
  FindAndChange(text, " xap:", " xmp:");
  EXPECT_STREQ(text, "a xmp:b xmp:c");
}

TEST_F(PdfXTest, MetadataOfANewDocumentIsRewritten) {
  DocPtr doc = Doc("munge", {});
  // Stores the property under the prefix xap, so that the packet has something to rewrite.
  SetXmp(doc.get(), kXmpBasicNamespace, "xap", "CreatorTool", "tool");
  MungeMetadataAfterPDDocCreate(doc.get());
  TextPtr packet(ZvGluePDDocGetXAPMetadata(doc.get()));
  // Stops the test here when there is no packet, before the text is used.
  ASSERT_TRUE(packet);
  ASUTF16Val* u = ASTextGetUnicodeCopy(packet.get(), kUTF8);
  const std::string text(reinterpret_cast<const char*>(u));
  ASfree(u);
  EXPECT_EQ(text.find("xap:"), std::string::npos) << text;
  // The property is looked up by namespace, so it must still be found after its prefix has
  // changed.
  EXPECT_EQ(GetXmp(doc.get(), kXmpBasicNamespace, "CreatorTool"), "tool");
}

}  // namespace
