// Cos objects through the host calls: types and values, identity versus
// equal content, dictionary enumeration order, the one-container rule for
// direct objects, arrays, streams read decoded and encoded, new streams with
// a filter (laid out where the PDF library reads them without a warning),
// object numbers.
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "host/HostDocument.h"

using namespace pdftest;

namespace {

ASInt32 CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const HostException& e) {
    return ErrGetCode(e.code());
  }
  return -1;
}

std::string ReadAll(ASStm stm) {
  std::string out;
  char buffer[1000];
  for (ASTArraySize got; (got = ASStmRead(buffer, 1, sizeof buffer, stm)) > 0;) out.append(buffer, got);
  ASStmClose(stm);
  return out;
}

std::vector<std::string> Keys(CosObj dict) {
  std::vector<std::string> keys;
  CosObjEnum(
      dict,
      [](CosObj key, CosObj, void* data) -> ASBool {
        static_cast<std::vector<std::string>*>(data)->push_back(ASAtomGetString(CosNameValue(key)));
        return true;
      },
      &keys);
  return keys;
}

}  // namespace

TEST(HostCos, TypesAndValues) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  struct Case {
    CosObj obj;
    CosType type;
  } cases[] = {
      {CosNewNull(), CosNull},
      {CosNewInteger(cos, false, -42), CosInteger},
      {CosNewFixed(cos, false, fixedOne / 2), CosFixed},
      {CosNewFloat(cos, false, 1e6f), CosReal},
      {CosNewBoolean(cos, false, true), CosBoolean},
      {CosNewName(cos, false, A("Page")), CosName},
      {CosNewString(cos, false, "a\0b", 3), CosString},
      {CosNewArray(cos, false, 0), CosArray},
      {CosNewDict(cos, true, 0), CosDict},
  };
  for (const Case& c : cases) EXPECT_EQ(CosObjGetType(c.obj), c.type);
  EXPECT_EQ(CosIntegerValue(cases[1].obj), -42);
  EXPECT_EQ(CosFixedValue(cases[2].obj), fixedOne / 2);
  EXPECT_FLOAT_EQ(CosFloatValue(cases[3].obj), 1e6f);
  EXPECT_TRUE(CosBooleanValue(cases[4].obj));
  EXPECT_STREQ(ASAtomGetString(CosNameValue(cases[5].obj)), "Page");
  ASTArraySize n = 0;
  const char* s = CosStringValue(cases[6].obj, &n);
  EXPECT_EQ(std::string(s, n), std::string("a\0b", 3));
  EXPECT_EQ(CodeOf([&] { CosIntegerValue(cases[5].obj); }), cosErrExpectedType);
  EXPECT_EQ(CodeOf([&] { CosDictGet(cases[7].obj, A("X")); }), cosErrExpectedType);
  EXPECT_FALSE(CosObjIsIndirect(cases[1].obj));
  EXPECT_TRUE(CosObjIsIndirect(cases[8].obj));
  EXPECT_GT(CosObjGetID(cases[8].obj), 0u);
  EXPECT_EQ(CosObjGetGeneration(cases[8].obj), 0u);
  EXPECT_EQ(CosObjGetDoc(cases[8].obj), cos);
}

TEST(HostCos, IdentityVersusContent) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj a = CosNewDict(cos, true, 1);
  CosObj b = CosNewDict(cos, true, 1);
  EXPECT_FALSE(CosObjEqual(a, b));  // equal content, two objects
  CosObj holder = CosNewDict(cos, false, 2);
  CosDictPut(holder, A("A"), a);
  // Reading the entry back gives the very same object, by value.
  EXPECT_TRUE(CosObjEqual(CosDictGet(holder, A("A")), a));
  EXPECT_EQ(CosObjHash(CosDictGet(holder, A("A"))), CosObjHash(a));
  // The same indirect object found by number is the same object too.
  EXPECT_TRUE(CosObjEqual(CosDocGetObjByID(cos, CosObjGetID(a)), a));
  CosObj inner = CosNewArray(cos, false, 0);
  CosDictPut(holder, A("L"), inner);
  EXPECT_TRUE(CosObjEqual(CosDictGet(holder, A("L")), inner));
}

TEST(HostCos, DirectObjectLivesInOneContainer) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj first = CosNewDict(cos, false, 1);
  CosObj second = CosNewArray(cos, false, 1);
  CosObj direct = CosNewString(cos, false, "x", 1);
  CosDictPut(first, A("S"), direct);
  EXPECT_EQ(CodeOf([&] { CosArrayPut(second, 0, direct); }), cosErrAlreadyInContainer);
  EXPECT_EQ(CodeOf([&] { CosDictPut(first, A("T"), direct); }), cosErrAlreadyInContainer);
  CosDictPut(first, A("S"), direct);  // back into its own slot is fine
  // Once removed, it may go elsewhere.
  CosDictRemove(first, A("S"));
  CosArrayPut(second, 0, direct);
  EXPECT_EQ(CosArrayLength(second), 1u);
  // Indirect objects are shared by reference.
  CosObj shared = CosNewDict(cos, true, 0);
  CosDictPut(first, A("R"), shared);
  CosArrayInsert(second, 0, shared);
  EXPECT_TRUE(CosObjEqual(CosArrayGet(second, 0), CosDictGet(first, A("R"))));
  // A loop of direct objects and objects of another document are refused.
  CosObj outer = CosNewDict(cos, false, 0);
  CosObj child = CosNewDict(cos, false, 0);
  CosDictPut(outer, A("C"), child);
  EXPECT_EQ(CodeOf([&] { CosDictPut(child, A("Up"), outer); }), cosErrCyclic);
  DocPtr other(PDDocCreate());
  EXPECT_EQ(CodeOf([&] { CosDictPut(first, A("X"), CosNewDict(PDDocGetCosDoc(other.get()), true, 0)); }),
            cosErrDocMismatch);
}

TEST(HostCos, DictionaryEnumerationOrderIsFileThenInsertion) {
  const std::string dir = ScratchDir("enum-order");
  MakePdf(dir + "/in.pdf", 1);
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  PDPage page = PDDocAcquirePage(doc.get(), 0);
  CosObj dict = PDPageGetCosObj(page);
  PDPageRelease(page);
  const std::vector<std::string> before = Keys(dict);
  CosDictPut(dict, A("Zz"), CosNewInteger(PDDocGetCosDoc(doc.get()), false, 1));
  CosDictPut(dict, A("Aa"), CosNewInteger(PDDocGetCosDoc(doc.get()), false, 2));
  std::vector<std::string> expected = before;
  expected.push_back("Zz");
  expected.push_back("Aa");
  EXPECT_EQ(Keys(dict), expected);
  EXPECT_EQ(Keys(dict), expected);  // the same order every time
  CosDictRemove(dict, A("Zz"));
  expected.erase(expected.end() - 2);
  EXPECT_EQ(Keys(dict), expected);
  // Enumeration stops when the procedure answers false.
  int calls = 0;
  EXPECT_FALSE(CosObjEnum(
      dict, [](CosObj, CosObj, void* data) -> ASBool { return ++*static_cast<int*>(data) < 2; }, &calls));
  EXPECT_EQ(calls, 2);
}

TEST(HostCos, CopyMakesNewDirectValuesSharesTheRestAndKeepsTheOrder) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj shared = CosNewDict(cos, true, 0);
  CosObj inner = CosNewDict(cos, false, 2);  // keys put out of sorted order
  CosDictPut(inner, A("Z"), CosNewInteger(cos, false, 1));
  CosDictPut(inner, A("A"), CosNewString(cos, false, "in", 2));
  CosObj list = CosNewArray(cos, false, 3);
  CosArrayPut(list, 0, CosNewString(cos, false, "x", 1));
  CosArrayPut(list, 2, inner);  // index 1 stays null
  CosObj dict = CosNewDict(cos, false, 5);
  CosDictPut(dict, A("S"), CosNewString(cos, false, "s", 1));
  CosDictPut(dict, A("L"), list);
  CosDictPut(dict, A("R"), shared);
  CosDictPut(dict, A("N"), CosNewName(cos, false, A("Page")));
  CosDictPut(dict, A("Gone"), CosNewInteger(cos, false, 7));
  CosDocSetDirty(cos, false);
  const ASAtom leaveOut[] = {A("Gone"), A("Missing")};
  CosObj copy = CosNewCopy(dict, false, leaveOut, 2);
  EXPECT_TRUE(CosDocIsDirty(cos));
  EXPECT_FALSE(CosObjEqual(copy, dict));
  EXPECT_FALSE(CosObjIsIndirect(copy));
  EXPECT_EQ(Keys(copy), (std::vector<std::string>{"S", "L", "R", "N"}));
  // Direct strings, arrays and dictionaries are new objects of equal value;
  // indirect objects are the same objects.
  CosObj s = CosDictGet(copy, A("S"));
  EXPECT_FALSE(CosObjEqual(s, CosDictGet(dict, A("S"))));
  ASTArraySize n = 0;
  EXPECT_EQ(std::string(CosStringValue(s, &n), 1), "s");
  EXPECT_TRUE(CosObjEqual(CosDictGet(copy, A("R")), shared));
  EXPECT_EQ(CosNameValue(CosDictGet(copy, A("N"))), A("Page"));
  CosObj listCopy = CosDictGet(copy, A("L"));
  EXPECT_FALSE(CosObjEqual(listCopy, list));
  ASSERT_EQ(CosArrayLength(listCopy), 3u);
  EXPECT_EQ(CosObjGetType(CosArrayGet(listCopy, 1)), CosNull);
  EXPECT_FALSE(CosObjEqual(CosArrayGet(listCopy, 0), CosArrayGet(list, 0)));
  CosObj innerCopy = CosArrayGet(listCopy, 2);
  EXPECT_FALSE(CosObjEqual(innerCopy, inner));
  EXPECT_EQ(Keys(innerCopy), (std::vector<std::string>{"Z", "A"}));
  // The copy's values sit in the copy; the copy itself in no container yet.
  CosObj holder = CosNewDict(cos, false, 2);
  EXPECT_EQ(CodeOf([&] { CosDictPut(holder, A("X"), s); }), cosErrAlreadyInContainer);
  EXPECT_EQ(CodeOf([&] { CosDictPut(holder, A("X"), innerCopy); }), cosErrAlreadyInContainer);
  CosDictPut(holder, A("C"), copy);
  // Changing the copy leaves the original as it was.
  CosDictPut(innerCopy, A("B"), CosNewInteger(cos, false, 3));
  CosArrayRemoveNth(listCopy, 0);
  EXPECT_EQ(Keys(innerCopy), (std::vector<std::string>{"Z", "A", "B"}));
  EXPECT_EQ(Keys(inner), (std::vector<std::string>{"Z", "A"}));
  EXPECT_EQ(CosArrayLength(list), 3u);
  // A destroyed object's reference is copied as null.
  CosObj gone = CosNewDict(cos, true, 0);
  CosArrayPut(list, 1, gone);
  CosDictPut(holder, A("G"), gone);
  EXPECT_TRUE(CosDictKnown(holder, A("G")));
  CosObjDestroy(gone);
  EXPECT_EQ(CosObjGetType(CosArrayGet(CosNewCopy(list, false, nullptr, 0), 1)), CosNull);
  // A key leading to it is not known, reads as null and is not copied.
  EXPECT_FALSE(CosDictKnown(holder, A("G")));
  EXPECT_EQ(CosObjGetType(CosDictGet(holder, A("G"))), CosNull);
  EXPECT_EQ(Keys(CosNewCopy(holder, false, nullptr, 0)), (std::vector<std::string>{"C"}));
  // Indirect when asked; other objects answer themselves.
  CosObj indirectCopy = CosNewCopy(list, true, nullptr, 0);
  EXPECT_TRUE(CosObjIsIndirect(indirectCopy));
  EXPECT_EQ(CosArrayLength(indirectCopy), 3u);
  EXPECT_TRUE(CosObjEqual(CosNewCopy(s, false, nullptr, 0), s));
  EXPECT_EQ(CosObjGetType(CosNewCopy(CosNewNull(), false, nullptr, 0)), CosNull);
  EXPECT_EQ(CodeOf([&] { CosNewCopy(dict, false, nullptr, 1); }), genErrBadParm);
  // A dictionary of the file enumerates file keys first, then keys put: the copy too.
  const std::string dir = ScratchDir("copy-order");
  MakePdf(dir + "/in.pdf", 1);
  DocPtr file(OpenDoc(dir + "/in.pdf"));
  PDPage page = PDDocAcquirePage(file.get(), 0);
  CosObj pageDict = PDPageGetCosObj(page);
  PDPageRelease(page);
  CosDictPut(pageDict, A("Aa"), CosNewInteger(PDDocGetCosDoc(file.get()), false, 1));
  CosObj pageCopy = CosNewCopy(pageDict, true, nullptr, 0);
  EXPECT_TRUE(CosObjIsIndirect(pageCopy));
  EXPECT_EQ(Keys(pageCopy), Keys(pageDict));
  EXPECT_EQ(Keys(pageCopy).back(), "Aa");
  CosObj stale = CosNewCopy(dict, false, nullptr, 0);
  doc.reset();
  EXPECT_EQ(CodeOf([&] { CosNewCopy(stale, false, nullptr, 0); }), cosErrInvalidObj);
}

// The host finds the records of many objects again (direct ones by address,
// indirect ones by number) while some are destroyed among them.
TEST(HostCos, IdentityHoldsAcrossManyObjectsAndDestroys) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj array = CosNewArray(cos, false, 0);
  CosObj indirect = CosNewArray(cos, true, 0);
  std::vector<CosObj> direct, numbered;
  for (int i = 0; i < 5000; ++i) {
    direct.push_back(CosNewDict(cos, false, 0));
    CosArrayPut(array, static_cast<ASTArraySize>(i), direct.back());
    numbered.push_back(CosNewDict(cos, true, 0));
    CosArrayPut(indirect, static_cast<ASTArraySize>(i), numbered.back());
  }
  for (int i = 0; i < 5000; i += 3) {
    CosObjDestroy(direct[static_cast<std::size_t>(i)]);
    CosObjDestroy(numbered[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 5000; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const CosObj again = CosArrayGet(array, static_cast<ASTArraySize>(i));
    const CosObj byNumber = CosArrayGet(indirect, static_cast<ASTArraySize>(i));
    if (i % 3 == 0) {
      // A destroyed direct object is forgotten: it reads back as a new
      // object; a destroyed indirect one as null.
      EXPECT_EQ(CodeOf([&] { CosObjGetType(direct[k]); }), cosErrInvalidObj);
      EXPECT_FALSE(CosObjEqual(again, direct[k]));
      EXPECT_EQ(CosObjGetType(again), CosDict);
      EXPECT_EQ(CosObjGetType(byNumber), CosNull);
    } else {
      EXPECT_TRUE(CosObjEqual(again, direct[k])) << i;
      EXPECT_TRUE(CosObjEqual(byNumber, numbered[k])) << i;
      EXPECT_TRUE(CosObjEqual(CosDocGetObjByID(cos, CosObjGetID(numbered[k])), numbered[k])) << i;
    }
  }
  EXPECT_EQ(CosObjGetType(CosDocGetObjByID(cos, 0x7FFFFFF0)), CosNull);
  // Objects of a file with a far number and with a generation above 0.
  const std::string dir = ScratchDir("far-objects");
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::pair<std::string, std::size_t>> offsets;
  const auto object = [&](const std::string& id, const std::string& body) {
    offsets.emplace_back(id, pdf.size());
    pdf += id + " obj\n" + body + "\nendobj\n";
  };
  object("1 0", "<< /Type /Catalog /Pages 2 0 R /Far 9000000 0 R /Old 4 3 R >>");
  object("2 0", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("3 0", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  object("4 3", "<< /Gen 3 >>");
  object("9000000 0", "<< /Far true >>");
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  char line[32];
  for (std::size_t i = 0; i < 4; ++i) {
    std::snprintf(line, sizeof line, "%010zu %05d n \n", offsets[i].second, i == 3 ? 3 : 0);
    pdf += line;
  }
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[4].second);
  pdf += std::string("9000000 1\n") + line;
  pdf += "trailer\n<< /Size 9000001 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  {
    FILE* f = std::fopen((dir + "/far.pdf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
  }
  DocPtr file(OpenDoc(dir + "/far.pdf"));
  CosDoc fileCos = PDDocGetCosDoc(file.get());
  CosObj root = CosDocGetRoot(fileCos);
  const CosObj far = CosDictGet(root, A("Far"));
  const CosObj old = CosDictGet(root, A("Old"));
  EXPECT_EQ(CosObjGetID(far), 9000000u);
  EXPECT_EQ(CosObjGetGeneration(old), 3u);
  EXPECT_TRUE(CosBooleanValue(CosDictGet(far, A("Far"))));
  EXPECT_TRUE(CosObjEqual(CosDocGetObjByID(fileCos, 9000000), far));
  for (int i = 0; i < 3; ++i) {  // the same objects, however often they are read
    EXPECT_TRUE(CosObjEqual(CosDictGet(root, A("Far")), far));
    EXPECT_TRUE(CosObjEqual(CosDictGet(root, A("Old")), old));
    EXPECT_FALSE(CosObjEqual(far, old));
  }
}

TEST(HostCos, ArraysGrowInsertAndRemove) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj array = CosNewArray(cos, false, 4);
  CosArrayPut(array, 2, CosNewInteger(cos, false, 3));
  EXPECT_EQ(CosArrayLength(array), 3u);
  EXPECT_EQ(CosObjGetType(CosArrayGet(array, 0)), CosNull);
  CosArrayInsert(array, 0, CosNewInteger(cos, false, 0));
  EXPECT_EQ(CosIntegerValue(CosArrayGet(array, 3)), 3);
  CosArrayRemoveNth(array, 0);
  EXPECT_EQ(CosIntegerValue(CosArrayGet(array, 2)), 3);
  EXPECT_EQ(CosObjGetType(CosArrayGet(array, 99)), CosNull);
  EXPECT_EQ(CodeOf([&] { CosArrayInsert(array, 99, CosNewNull()); }), cosErrBadIndex);
  std::vector<CosType> types;
  CosObjEnum(
      array,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        EXPECT_EQ(CosObjGetType(key), CosNull);
        static_cast<std::vector<CosType>*>(data)->push_back(CosObjGetType(value));
        return true;
      },
      &types);
  EXPECT_EQ(types, (std::vector<CosType>{CosNull, CosNull, CosInteger}));
}

TEST(HostCos, StreamsNewWithFilterAndReadInEachMode) {
  const std::string dir = ScratchDir("streams");
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  const std::string text(5000, 'q');
  CosObj attributes = CosNewDict(cos, false, 2);
  CosDictPut(attributes, A("Filter"), CosNewName(cos, false, A("FlateDecode")));
  CosDictPut(attributes, A("VELM_Mark"), CosNewInteger(cos, false, 9));
  ASStm source = ASMemStmRdOpen(text.data(), text.size());
  CosObj stream =
      CosNewStream(cos, true, source, kCosStreamCurrentPos, false, attributes, CosNewNull(), kCosStreamToEnd);
  ASStmClose(source);
  EXPECT_EQ(CosObjGetType(stream), CosStream);
  EXPECT_TRUE(CosObjEqual(CosStreamDict(stream), attributes));
  EXPECT_EQ(ReadAll(CosStreamOpenStm(stream, cosOpenFiltered)), text);
  const std::string encoded = ReadAll(CosStreamOpenStm(stream, cosOpenUnfiltered));
  EXPECT_LT(encoded.size(), text.size());
  EXPECT_EQ(ReadAll(CosStreamOpenStm(stream, cosOpenRaw)), encoded);

  // An encoded source is kept as it is; part of a stream can be taken.
  ASStm again = ASMemStmRdOpen(encoded.data(), encoded.size());
  CosObj attributes2 = CosNewDict(cos, false, 1);
  CosDictPut(attributes2, A("Filter"), CosNewName(cos, false, A("FlateDecode")));
  CosObj copy = CosNewStream(cos, true, again, 0, true, attributes2, CosNewNull(), -1);
  ASStmClose(again);
  EXPECT_EQ(ReadAll(CosStreamOpenStm(copy, cosOpenFiltered)), text);
  ASStm part = ASMemStmRdOpen("0123456789", 10);
  CosObj plain = CosNewStream(cos, true, part, 2, false, CosNewNull(), CosNewNull(), 3);
  ASStmClose(part);
  EXPECT_EQ(ReadAll(CosStreamOpenStm(plain, cosOpenFiltered)), "234");

  // A filter the host cannot encode with is refused.
  CosObj lzw = CosNewDict(cos, false, 1);
  CosDictPut(lzw, A("Filter"), CosNewName(cos, false, A("LZWDecode")));
  ASStm src = ASMemStmRdOpen("abc", 3);
  EXPECT_EQ(CodeOf([&] { CosNewStream(cos, true, src, -1, false, lzw, CosNewNull(), -1); }), cosErrBadFilter);
  ASStmClose(src);

  // The streams survive a save that qpdf accepts.
  CosDictPut(CosDocGetRoot(cos), A("VELM_S"), stream);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

namespace {

// Reads a stream whole, closing it also when a read raises; the error code
// of the raise, 0 when none.
ASInt32 ReadRaising(ASStm stm, std::string* out) {
  struct Closer {
    ASStm s;
    ~Closer() { ASStmClose(s); }
  } closer{stm};
  const ASInt32 code = CodeOf([&] {
    *out = ReadAll(stm);
    closer.s = nullptr;
  });
  return code == -1 ? 0 : code;
}

std::string Compressed(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

std::string Hex(const std::string& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + ">";
}

}  // namespace

TEST(HostCos, EveryFilterAndChainStopsAtTheDecodedLimit) {
  struct Limit {
    Limit() { zvhost::DecodedStreamLimit() = 1 << 20; }
    ~Limit() { zvhost::DecodedStreamLimit() = zvhost::kDefaultDecodedStreamLimit; }
  } limit;
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  // RunLength data of pairs that each make 128 bytes of 0x81, which is again
  // RunLength data that makes 64 times as much: every level multiplies.
  const auto runs = [](std::size_t pairs) {
    std::string out;
    for (std::size_t i = 0; i < pairs; ++i) out += "\x81\x81";
    return out + "\x80";
  };
  struct Case {
    const char* what;
    std::string encoded;
    std::vector<const char*> filters;
    std::size_t decodedSize;  // 0: refused as too large
  } const cases[] = {
      {"RunLength, one level, exactly the limit", runs(8192), {"RunLengthDecode"}, 1 << 20},
      {"RunLength, one level, one run over", runs(8193), {"RunLengthDecode"}, 0},
      {"RunLength, four levels",
       runs(2000),
       {"RunLengthDecode", "RunLengthDecode", "RunLengthDecode", "RunLengthDecode"},
       0},
      {"ASCIIHex over RunLength, three levels",
       Hex(runs(2000)),
       {"ASCIIHexDecode", "RunLengthDecode", "RunLengthDecode", "RunLengthDecode"},
       0},
      {"ASCII85 over Flate", "", {"ASCII85Decode", "FlateDecode"}, 0},
      {"Flate alone", Compressed(std::string(8 << 20, '\0')), {"FlateDecode"}, 0},
      {"Flate over RunLength", Compressed(runs(20000)), {"FlateDecode", "RunLengthDecode", "RunLengthDecode"}, 0},
      {"ASCIIHex, small and sound", Hex("sound data"), {"ASCIIHexDecode"}, 10},
  };
  for (const Case& c : cases) {
    std::string encoded = c.encoded;
    if (encoded.empty()) {
      // qpdf has no ASCII85 encoder: the Flate data is written in base 85
      // here, four bytes to five digits.
      const std::string flate = Compressed(std::string(8 << 20, 'z'));
      for (std::size_t i = 0; i < flate.size(); i += 4) {
        unsigned long word = 0;
        const std::size_t n = std::min<std::size_t>(4, flate.size() - i);
        for (std::size_t k = 0; k < 4; ++k) word = word * 256 + (k < n ? static_cast<unsigned char>(flate[i + k]) : 0);
        char digits[5];
        for (int k = 4; k >= 0; --k) {
          digits[k] = static_cast<char>('!' + word % 85);
          word /= 85;
        }
        encoded.append(digits, n + 1);
      }
      encoded += "~>";
    }
    CosObj attributes = CosNewDict(cos, false, 1);
    CosObj filters = CosNewArray(cos, false, static_cast<ASInt32>(c.filters.size()));
    for (std::size_t i = 0; i < c.filters.size(); ++i)
      CosArrayPut(filters, static_cast<ASInt32>(i), CosNewName(cos, false, A(c.filters[i])));
    CosDictPut(attributes, A("Filter"), filters);
    ASStm source = ASMemStmRdOpen(encoded.data(), encoded.size());
    CosObj stream = CosNewStream(cos, true, source, 0, true, attributes, CosNewNull(), -1);
    ASStmClose(source);
    std::string decoded;
    ASInt32 code = 0;
    const ASInt32 opened = CodeOf([&] { code = ReadRaising(CosStreamOpenStm(stream, cosOpenFiltered), &decoded); });
    if (opened != -1) code = opened;
    if (c.decodedSize == 0) {
      EXPECT_EQ(code, cosErrStreamTooLarge) << c.what;
    } else {
      EXPECT_EQ(code, 0) << c.what;
      EXPECT_EQ(decoded.size(), c.decodedSize) << c.what;
    }
  }
}

namespace {

// True when the PDF library warns while reading compressed as a Flate stream
// of a saved file.
bool QpdfWarnsReading(const std::string& compressed) {
  QPDF q;
  q.emptyPDF();
  q.setSuppressWarnings(true);
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&q);
  stream.replaceStreamData(compressed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
  q.getRoot().replaceKey("/VELM_S", stream);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStreamDataMode(qpdf_s_preserve);
  w.write();
  std::shared_ptr<Buffer> bytes = w.getBufferSharedPointer();
  QPDF r;
  r.setSuppressWarnings(true);
  r.processMemoryFile("saved", reinterpret_cast<char const*>(bytes->getBuffer()), bytes->getSize());
  r.getRoot().getKey("/VELM_S").getStreamData(qpdf_dl_generalized);
  return r.anyWarnings();
}

// Sound zlib data of 65,536 bytes whose stored tail ends at input byte
// 10,240 + shift: zeros compressed, a full flush, then one stored block.
std::string ZlibEndingStoredAt(int shift) {
  std::size_t stored = 10000;
  std::string head;
  for (int round = 0; round < 8; ++round) {
    const std::string zeros(65536 - stored, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    head.assign(deflateBound(&z, zeros.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(head.data());
    z.avail_out = static_cast<uInt>(head.size());
    deflate(&z, Z_FULL_FLUSH);
    head.resize(z.total_out);
    deflateEnd(&z);
    const std::size_t next = static_cast<std::size_t>(10240 + shift) - head.size() - 5;
    if (next == stored) break;
    stored = next;
  }
  std::string data(stored, '\0');
  for (std::size_t i = 0; i < stored; ++i) data[i] = static_cast<char>('a' + i % 26);
  const std::string decoded = std::string(65536 - stored, '\0') + data;
  std::string out = head;
  out += '\x01';  // the last block, stored
  out += static_cast<char>(stored & 0xFF);
  out += static_cast<char>(stored >> 8);
  out += static_cast<char>(~stored & 0xFF);
  out += static_cast<char>((~stored >> 8) & 0xFF);
  out += data;
  const uLong check = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(decoded.data()),
                              static_cast<uInt>(decoded.size()));
  for (int byte = 3; byte >= 0; --byte) out += static_cast<char>((check >> (8 * byte)) & 0xFF);
  return out;
}

}  // namespace

// The PDF library warns about sound Flate data when one of its 10,240-byte
// read pieces is used up just as its 65,536-byte output buffer fills; the
// host tells such data apart (and lays new streams out again when it meets
// it). The library itself judges each case.
TEST(HostCos, FlateDataThePdfLibraryWouldWarnAboutIsTold) {
  // The stored tail ends at input byte 10,240 + shift. Within the checksum
  // that follows it, zlib reads the piece's last bytes into its own state,
  // so a piece ending there warns too; the whole checksum ends the stream.
  const struct {
    int shift;
    bool warns;
  } cases[] = {{0, true}, {-2, true}, {-4, false}, {1, false}};
  for (const auto& [shift, warns] : cases) {
    SCOPED_TRACE(shift);
    const std::string data = ZlibEndingStoredAt(shift);
    uLongf size = 70000;
    std::string decoded(size, '\0');
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(decoded.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                         static_cast<uLong>(data.size())),
              Z_OK);
    ASSERT_EQ(size, 65536u);
    EXPECT_EQ(QpdfWarnsReading(data), warns);
    EXPECT_EQ(zvhost::MeetsQpdfReadBoundary(data, 65536), warns);
    // zlib's own layout of the same bytes.
    decoded.resize(size);
    uLongf packedSize = compressBound(size);
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(decoded.data()),
              size, 1);
    packed.resize(packedSize);
    EXPECT_FALSE(QpdfWarnsReading(packed));
  }
}

// zlib's fastest level lays some data out on that boundary too: zeros and
// then noise, with the noise's stored bytes running across a read piece's
// end just where the output reaches 65,536 bytes. A stream the host makes
// from such data is laid out again, and its saved file reads cleanly.
TEST(HostCos, NewFlateStreamsMissThePdfLibrarysReadBoundary) {
  std::mt19937 rng(7);
  std::string noise(40000, '\0');
  for (char& c : noise) c = static_cast<char>(rng() & 0xFF);
  std::string raw;
  std::string packed;
  for (std::size_t zeros = 55296; zeros < 57296 && raw.empty(); ++zeros) {
    const std::string candidate = std::string(zeros, '\0') + noise;
    uLongf size = compressBound(static_cast<uLong>(candidate.size()));
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(candidate.data()),
              static_cast<uLong>(candidate.size()), 1);
    z.resize(size);
    if (zvhost::MeetsQpdfReadBoundary(z, candidate.size())) {
      raw = candidate;
      packed = z;
    }
  }
  if (raw.empty()) GTEST_SKIP() << "this zlib lays none of the candidates out on the boundary";
  ASSERT_TRUE(QpdfWarnsReading(packed));

  const std::string dir = ScratchDir("stream-boundary");
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj attributes = CosNewDict(cos, false, 1);
  CosDictPut(attributes, A("Filter"), CosNewName(cos, false, A("FlateDecode")));
  ASStm source = ASMemStmRdOpen(raw.data(), raw.size());
  CosObj stream =
      CosNewStream(cos, true, source, kCosStreamCurrentPos, false, attributes, CosNewNull(), kCosStreamToEnd);
  ASStmClose(source);
  EXPECT_TRUE(ReadAll(CosStreamOpenStm(stream, cosOpenFiltered)) == raw);
  const std::string encoded = ReadAll(CosStreamOpenStm(stream, cosOpenUnfiltered));
  EXPECT_TRUE(encoded != packed) << "laid out as before";
  EXPECT_FALSE(zvhost::MeetsQpdfReadBoundary(encoded, raw.size()));
  CosDictPut(CosDocGetRoot(cos), A("VELM_S"), stream);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

TEST(HostCos, ProcedureStreamsAndDestroy) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  struct Source {
    int left = 3;
  } source;
  ASStm stm = ASProcStmRdOpen(
      [](char* data, ASInt32 size, void* client) -> ASInt32 {
        auto* s = static_cast<Source*>(client);
        if (s->left-- <= 0 || size < 2) return 0;
        std::memcpy(data, "ab", 2);
        return 2;
      },
      &source);
  CosObj stream = CosNewStream(cos, true, stm, -1, false, CosNewNull(), CosNewNull(), -1);
  ASStmClose(stm);
  EXPECT_EQ(ReadAll(CosStreamOpenStm(stream, cosOpenFiltered)), "ababab");
  CosObj holder = CosNewDict(cos, true, 1);
  CosDictPut(holder, A("S"), stream);
  CosObjDestroy(stream);
  EXPECT_EQ(CosObjGetType(CosDictGet(holder, A("S"))), CosNull);
  EXPECT_EQ(CodeOf([&] { CosObjGetType(stream); }), cosErrInvalidObj);
}

TEST(HostCos, NameTrees) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  PDNameTree tree = PDDocCreateNameTree(doc.get(), A("EmbeddedFiles"));
  ASSERT_TRUE(PDNameTreeIsValid(tree));
  CosObj value = CosNewDict(cos, true, 0);
  EXPECT_TRUE(PDNameTreePut(tree, CosNewString(cos, false, "k1", 2), value));
  EXPECT_TRUE(CosObjEqual(PDNameTreeGet(tree, "k1", 2), value));
  EXPECT_EQ(CosObjGetType(PDNameTreeGet(tree, "k2", 2)), CosNull);
  // The same tree again.
  EXPECT_TRUE(CosObjEqual(PDDocCreateNameTree(doc.get(), A("EmbeddedFiles")).root, tree.root));
}

TEST(HostCos, InlineImageReader) {
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  struct Case {
    std::string bytes;
    bool ok;  // the image ends after the last "EI" of the bytes; else a host error
  } cases[] = {
      // Known length: the data may hold "EI" itself.
      {" /W 2 /H 1 /BPC 8 /CS /G ID EI EI Q", true},
      {" /W 1 /H 1 /BPC 8 /CS /G ID x\nEI\nQ", true},
      // Filtered: the first free-standing EI ends it.
      {" /W 4 /H 4 /BPC 8 /CS /G /F /AHx ID 0011\n2233>\nEI Q", true},
      {" /W 1 /H 1 /BPC 8 /CS /G ID x", false},
      {" /W 1 /H 1 /BPC 8 /CS /G x EI", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASStm stm = ASMemStmRdOpen(c.bytes.data(), c.bytes.size());
    CosObj image{};
    try {
      const ASInt32 consumed = PDReadInlineImage(stm, cos, CosNewNull(), nullptr, nullptr, &image);
      ASSERT_TRUE(c.ok);
      EXPECT_EQ(consumed, static_cast<ASInt32>(c.bytes.rfind("EI") + 2));
      EXPECT_EQ(CosObjGetType(image), CosStream);
      EXPECT_EQ(CosIntegerValue(CosDictGet(CosStreamDict(image), A("W"))) > 0, true);
      CosObjDestroy(image);
    } catch (const HostException& e) {
      EXPECT_FALSE(c.ok) << std::hex << e.code();
      EXPECT_EQ(e.system(), ErrSysPage);
    }
    ASStmClose(stm);
  }
}

TEST(HostCos, InlineImageReaderIsLinearOnHostileData) {
  // Megabytes of white space and near-misses of EI must not make the
  // search quadratic.
  DocPtr doc(PDDocCreate());
  std::string bytes = " /W 9 /H 9 /F /AHx ID ";
  for (int i = 0; i < 200000; ++i) bytes += "   EIx";
  bytes += std::string(2000000, ' ') + "EI";
  ASStm stm = ASMemStmRdOpen(bytes.data(), bytes.size());
  int calls = 0;
  CosObj image{};
  const ASInt32 consumed = PDReadInlineImage(
      stm, PDDocGetCosDoc(doc.get()), CosNewNull(), [](void* data) -> ASBool { return ++*static_cast<int*>(data) > 0; },
      &calls, &image);
  ASStmClose(stm);
  EXPECT_EQ(consumed, static_cast<ASInt32>(bytes.size()));
  EXPECT_GT(calls, 0);
  CosObjDestroy(image);
}
