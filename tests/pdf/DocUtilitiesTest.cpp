// Document utilities: the document cache and its conversion, Cos array and
// string helpers, save versions, page boxes, the page-size clamp and
// balancing the page tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "pdf/PageSizeLimits.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/FileAttachments.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/docutil/PageTreeBalance.h"

namespace {

// Runs the document utilities on small generated PDFs and checks what they leave in the Cos
// objects; for the page tree it also saves the file and reads it back. Tests that need a document
// call Open first, which fills the handles the fixture shares. Rotation reduction and the
// page-size clamp are plain arithmetic and run from tables without a document. Several tests call
// a utility twice, or ask a second question after it, because the return value tells whether there
// was anything to change.
std::vector<FixturePage> NumberedPages(int count) {
  std::vector<FixturePage> pages;
  // The content is only a PDF comment, so it draws nothing but gives each page a text of its own;
  // a page out of order then shows up when contents are compared.
  for (int i = 0; i < count; ++i) pages.push_back({"<< /MediaBox [0 0 200 200] >>", {"% page " + std::to_string(i)}});
  return pages;
}

// One document at a time, with its Cos document and catalog kept beside it. Both belong to doc_,
// so they hold only as long as that document stays open.
class DocUtilitiesTest : public ::testing::Test {
 protected:
  // The atom table comes first because the tests read names through atom. A second call in the
  // same test replaces doc_ and then refreshes cos_ and catalog_; Cos objects taken from the
  // earlier document must not be used after that.
  void Open(const std::string& name, const std::vector<FixturePage>& pages) {
    InitGlobalAtomTable();
    UseEnglishMessages();
    folder_ = TestFolder(name);
    path_ = MakeFixturePdf(folder_ + "/in.pdf", pages);
    doc_ = OpenPdf(path_);
    cos_ = PDDocGetCosDoc(doc_.get());
    catalog_ = CosDocGetRoot(cos_);
  }
  CosObj Name(const char* n) { return CosNewName(cos_, false, ASAtomFromString(n)); }
  ASAtom A(const char* n) { return ASAtomFromString(n); }
  std::string folder_, path_;
  DocPtr doc_;
  CosDoc cos_ = nullptr;
  CosObj catalog_;
};

// A font dictionary of the old cache with an encoding dictionary.
CosObj OldCacheFont(CosDoc cos, bool withDifferences) {
  CosObj font = CosNewDict(cos, true, 4);
  CosDictPut(font, atom.Type, CosNewName(cos, false, atom.Font));
  CosObj encoding = CosNewDict(cos, false, 2);
  CosDictPut(encoding, atom.BaseEncoding, CosNewName(cos, false, atom.WinAnsiEncoding));
  // Even an empty Differences array makes the encoding more than its base name, so the conversion
  // has to leave it a dictionary. Without the key it can shrink to the name WinAnsiEncoding.
  if (withDifferences) CosDictPut(encoding, atom.Differences, CosNewArray(cos, false, 0));
  CosDictPut(font, atom.Encoding, encoding);
  return font;
}

TEST_F(DocUtilitiesTest, OldCacheIsConvertedAndMoved) {
  Open("docutil_cache", NumberedPages(1));
  CosObj old = CosNewDict(cos_, true, 3);
  CosObj plain = OldCacheFont(cos_, false), differences = OldCacheFont(cos_, true);
  CosDictPut(old, A("Helvetica"), plain);
  CosDictPut(old, A("Times-Roman"), differences);
  CosDictPut(catalog_, A("VELM_cache"), old);

  // This lookup is what sets off the conversion and the move to the new key; the checks below rely
  // on it having run.
  EXPECT_TRUE(CosObjEqual(CachedDocObject(cos_, A("Helvetica")), plain));
  EXPECT_EQ(CosObjGetType(CosDictGet(plain, atom.Encoding)), CosName);
  EXPECT_EQ(CosNameValue(CosDictGet(plain, atom.Encoding)), atom.WinAnsiEncoding);
  EXPECT_EQ(CosObjGetType(CosDictGet(differences, atom.Encoding)), CosDict);
  EXPECT_FALSE(CosDictKnown(catalog_, A("VELM_cache")));
  // The same indirect dictionary now hangs under the new key, not a copy, so references to it
  // still hold.
  EXPECT_TRUE(CosObjEqual(CosDictGet(catalog_, A("VELM_cache_2")), old));
  EXPECT_FALSE(FixCacheEncodings(cos_));  // nothing left to convert
}

TEST_F(DocUtilitiesTest, BothCacheKeysStayAndTheOldOneIsFixedInPlace) {
  Open("docutil_cache2", NumberedPages(1));
  CosObj old = CosNewDict(cos_, true, 3);
  CosObj font = OldCacheFont(cos_, false);
  CosDictPut(old, A("Helvetica"), font);
  CosObj seps = CosNewArray(cos_, false, 4);
  // Slot 3 starts as null and is the one checked below: the fix has to put a function stream
  // there.
  for (int i = 0; i < 4; ++i) CosArrayPut(seps, i, CosNewNull());
  CosDictPut(old, A("AllSepsColor"), seps);
  CosDictPut(catalog_, A("VELM_cache"), old);
  // Storing a value starts the second cache beside the old one and leaves the old fonts
  // unconverted, so FixCacheEncodings still has work and returns true.
  SetCachedDocObject(cos_, A("Other"), CosNewInteger(cos_, false, 5));
  EXPECT_TRUE(FixCacheEncodings(cos_));
  EXPECT_TRUE(CosDictKnown(catalog_, A("VELM_cache")));
  EXPECT_EQ(CosObjGetType(CosDictGet(font, atom.Encoding)), CosName);
  CosObj function = CosArrayGet(seps, 3);
  ASSERT_EQ(CosObjGetType(function), CosStream);
  std::string data;
  ASSERT_TRUE(ReadStreamDecoded(function, 100, &data));
  // The length is given because the data starts with zero bytes, which would end a C string at
  // once. Range holds a pair for each output, so its 8 numbers mean four outputs; at one byte
  // each, the data is two samples, all 0 and then all 255.
  EXPECT_EQ(data, std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(CosArrayLength(CosDictGet(CosStreamDict(function), atom.Range)), 8u);
  EXPECT_EQ(CosIntegerValue(CachedDocObject(cos_, A("Other"))), 5);
  EXPECT_EQ(CosObjGetType(CachedDocObject(cos_, A("Missing"))), CosNull);
}

TEST_F(DocUtilitiesTest, UnusedKeysAndStringComparison) {
  Open("docutil_keys", NumberedPages(1));
  CosObj dict = CosNewDict(cos_, false, 3);
  EXPECT_STREQ(ASAtomGetString(GenerateUnusedKey(dict)), "S1");
  for (const char* k : {"S1", "S7", "Sx", "S", "T9", "S3a"}) CosDictPut(dict, A(k), CosNewNull());
  // PDF takes an entry whose value is null as absent, so the two keys that must count get real
  // values. The new key follows the highest number, not the first gap: S1 and S7 give S8 although
  // S2 is free.
  CosDictPut(dict, A("S1"), CosNewInteger(cos_, false, 1));
  CosDictPut(dict, A("S7"), CosNewInteger(cos_, false, 1));
  EXPECT_STREQ(ASAtomGetString(GenerateUnusedKey(dict)), "S8");

  struct Case {
    std::string bytes;
    bool equal;
    // clang-format off
  } cases[] = {
      {"Pages", true},
      {std::string("\xFE\xFF\0P\0a\0g\0e\0s", 12), true},
      {std::string("\xFE\xFF\0P\0a\0g\0e\0s\0\0", 14), false},  // a terminator is not part of the text
      {std::string("\xFF\xFE" "P\0a\0g\0e\0s\0", 12), false},
      {"Page", false},
      {"Pagesx", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The size is passed separately because the UTF-16 cases contain zero bytes: a two-byte mark
    // and five two-byte characters make 12. Big-endian text matches, the little-endian form does
    // not.
    CosObj s = CosNewString(cos_, false, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(CosObjIsStringEqualTo(s, "Pages"), c.equal) << c.bytes.size();
  }
  // The characters agree, but a name object is not a string.
  EXPECT_FALSE(CosObjIsStringEqualTo(Name("Pages"), "Pages"));
}

TEST_F(DocUtilitiesTest, ArraysKeepElementsAndIndirectness) {
  Open("docutil_arrays", NumberedPages(1));
  CosObj shared = CosNewDict(cos_, true, 1);
  CosObj array = CosNewArray(cos_, true, 2);
  CosArrayPut(array, 0, CosNewInteger(cos_, false, 1));
  CosArrayPut(array, 1, shared);
  CosObj added = CosNewInteger(cos_, false, 9), out;
  ConcatenateToArray(cos_, array, &out, added);
  ASSERT_EQ(CosArrayLength(out), 3u);
  // The result follows the array passed in: indirect here, direct for the PrefixToArray call
  // below.
  EXPECT_TRUE(CosObjIsIndirect(out));
  EXPECT_TRUE(CosObjEqual(CosArrayGet(out, 1), shared));
  EXPECT_EQ(CosIntegerValue(CosArrayGet(out, 2)), 9);
  PrefixToArray(cos_, CosNewArray(cos_, false, 0), &out, shared);
  ASSERT_EQ(CosArrayLength(out), 1u);
  EXPECT_FALSE(CosObjIsIndirect(out));
  EXPECT_TRUE(IsObjectInArray(out, shared));
  // Indirect objects are matched by identity, so another new dictionary is not found even though
  // it is as empty as shared.
  EXPECT_FALSE(IsObjectInArray(out, CosNewDict(cos_, true, 1)));
}

TEST_F(DocUtilitiesTest, SaveVersionOnlyRises) {
  Open("docutil_version", NumberedPages(1));
  // Without a version set by InitPDFSaveVersion there is nothing to raise: the call returns false
  // and leaves the catalog untouched.
  EXPECT_FALSE(AddPDFSaveVersion(doc_.get(), 1, 7));
  EXPECT_FALSE(CosDictKnown(catalog_, A("VELM_SaveMajorVersion")));
  InitPDFSaveVersion(doc_.get(), 1, 4);
  // Asking for less than the stored 1.4 still returns true, but the stored version stays.
  EXPECT_TRUE(AddPDFSaveVersion(doc_.get(), 1, 3));
  EXPECT_EQ(CosIntegerValue(CosDictGet(catalog_, A("VELM_SaveMinorVersion"))), 4);
  EXPECT_TRUE(AddPDFSaveVersion(doc_.get(), 1, 6));
  EXPECT_EQ(CosIntegerValue(CosDictGet(catalog_, A("VELM_SaveMajorVersion"))), 1);
  EXPECT_EQ(CosIntegerValue(CosDictGet(catalog_, A("VELM_SaveMinorVersion"))), 6);
  // The major number decides first, so going from 1.6 to 2.0 is a rise although the minor number
  // falls from 6 to 0.
  EXPECT_TRUE(AddPDFSaveVersion(doc_.get(), 2, 0));
  EXPECT_EQ(CosIntegerValue(CosDictGet(catalog_, A("VELM_SaveMajorVersion"))), 2);
  EXPECT_EQ(CosIntegerValue(CosDictGet(catalog_, A("VELM_SaveMinorVersion"))), 0);
}

TEST_F(DocUtilitiesTest, CloningBoxesWritesOnlyDifferences) {
  Open("docutil_boxes", {{"<< /MediaBox [0 0 300 400] /TrimBox [10 10 290 390] /Rotate 90 >>", {"q Q"}},
                         {"<< /MediaBox [0 0 300 400] /BleedBox [0 0 300 400] >>", {"q Q"}},
                         {"<< /MediaBox [0 0 300 400] /TrimBox [10 10 290 390] /Rotate 90 >>", {"q Q"}}});
  // False means nothing had to be written: page 0 onto itself, then onto page 2, which has the
  // same boxes and rotation. Page 1 differs and is the one changed.
  EXPECT_FALSE(ClonePageBoxAndRotationByPageNum(doc_.get(), 0, 0));
  EXPECT_FALSE(ClonePageBoxAndRotationByPageNum(doc_.get(), 0, 2));
  EXPECT_TRUE(ClonePageBoxAndRotationByPageNum(doc_.get(), 0, 1));
  PagePtr page(PDDocAcquirePage(doc_.get(), 1));
  CosObj dict = PDPageGetCosObj(page.get());
  EXPECT_EQ(PDPageGetRotate(page.get()), 90);
  // The source has no BleedBox, so the target's own is removed, not kept.
  EXPECT_FALSE(CosDictKnown(dict, atom.BleedBox));
  ASSERT_EQ(CosObjGetType(CosDictGet(dict, atom.TrimBox)), CosArray);
  EXPECT_EQ(CosFixedValue(CosArrayGet(CosDictGet(dict, atom.TrimBox), 2)), 290 * fixedOne);
  // After the first clone the pages agree, so a repeat finds nothing to write.
  EXPECT_FALSE(ClonePageBoxAndRotationByPageNum(doc_.get(), 0, 1));
}

TEST_F(DocUtilitiesTest, InheritedLookupStopsOnCycles) {
  Open("docutil_cycle", NumberedPages(1));
  CosObj a = CosNewDict(cos_, true, 2), b = CosNewDict(cos_, true, 2);
  CosDictPut(a, atom.Parent, b);
  CosDictPut(b, atom.Parent, a);
  // Neither dictionary has Rotate, so the walk goes from a to b and back to a, and must end there
  // with null. Once b has a value, it is found before the cycle closes.
  EXPECT_EQ(CosObjGetType(FindInheritedPageObject(a, atom.Rotate)), CosNull);
  CosDictPut(b, atom.Rotate, CosNewInteger(cos_, false, 180));
  EXPECT_EQ(CosIntegerValue(FindInheritedPageObject(a, atom.Rotate)), 180);
}

// A page tree may be as deep as the host reads it (thousands of levels):
// the lookups up from a page and the counts down from a node reach every
// level, where they stopped at 64.
TEST_F(DocUtilitiesTest, InheritedLookupAndLeafCountReachEveryLevel) {
  Open("docutil_deep", NumberedPages(1));
  const int levels = 300;
  const CosObj page = CosNewDict(cos_, true, 2);
  CosDictPut(page, atom.Type, CosNewName(cos_, false, atom.Page));
  // The chain grows upward from the page: each round wraps the last object in a new parent, so
  // after 300 rounds root is the topmost node.
  CosObj below = page, root = CosNewNull();
  for (int i = 0; i < levels; ++i) {
    const CosObj node = CosNewDict(cos_, true, 4);
    CosDictPut(node, atom.Type, CosNewName(cos_, false, atom.Pages));
    const CosObj kids = CosNewArray(cos_, false, 1);
    CosArrayPut(kids, 0, below);
    CosDictPut(node, atom.Kids, kids);
    CosDictPut(node, atom.Count, CosNewInteger(cos_, false, 1));
    CosDictPut(below, atom.Parent, node);
    below = root = node;
  }
  // Set only at the top, so the lookup from the page has to climb all 300 levels to find it. The
  // count is 1 because the nodes between are not leaves.
  CosDictPut(root, atom.Rotate, CosNewInteger(cos_, false, 180));
  EXPECT_EQ(CosIntegerValue(FindInheritedPageObject(page, atom.Rotate)), 180);
  EXPECT_EQ(GetTotalKidsForPagesElement(root), 1);
}

// Whole turns are dropped, negatives are brought up into 0 to 270, and what is not a quarter turn
// becomes 0. So -450 leaves -90, which is 270, while 2147483647 leaves 127 and gives 0. The input
// is 64 bits wide: 3600000000090 is ten billion turns and 90.
TEST(PageRotation, ReducedAsViewersReadIt) {
  struct Case {
    ASInt64 degrees;
    ASInt32 expected;
    // clang-format off
  } cases[] = {
      {0, 0},           {90, 90},         {450, 90},          {-90, 270},         {-450, 270},
      {45, 0},          {359, 0},         {2147483647, 0},    {-2147483647 - 1, 0}, {3600000000090, 90},
      {1000000000000, 0}, {INT64_MIN, 0}, {INT64_MAX, 0},     {-3600000000270, 90},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(NormalisePageRotation(c.degrees), c.expected) << c.degrees;
}

TEST_F(DocUtilitiesTest, ViewRotationNeverOverflows) {
  // Whatever the first page (or its tree) stores, the host's reading and the
  // stored value agree, so no view rotation is added on top.
  Open("docutil_viewrotate", NumberedPages(1));
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  CosObj dict = PDPageGetCosObj(page.get());
  CosObj pages = CosDictGet(catalog_, atom.Pages);
  for (const char* stored : {"2147483647", "-2147483648", "450", "45", "90.0", "-90"}) {
    SCOPED_TRACE(stored);
    const std::string text(stored);
    // The text with a point is stored as a fixed-point 90, so a Rotate that is not an integer is
    // covered too.
    const CosObj value = text.find('.') != std::string::npos
                             ? CosNewFixed(cos_, false, 90 * fixedOne)
                             : CosNewInteger(cos_, false, static_cast<ASInt32>(std::stoll(text)));
    CosDictPut(dict, atom.Rotate, value);
    EXPECT_EQ(GetDocumentViewRotate(doc_.get()), 0);
    // The page's own value has to go before the tree gets one, or it would hide the inherited
    // value in the second check.
    CosDictRemove(dict, atom.Rotate);
    CosDictPut(pages, atom.Rotate, value);
    EXPECT_EQ(GetDocumentViewRotate(doc_.get()), 0);
    CosDictRemove(pages, atom.Rotate);
  }
}

TEST_F(DocUtilitiesTest, IgnoringInheritedAttributes) {
  Open("docutil_inherit", NumberedPages(1));
  CosObj pages = CosDictGet(catalog_, atom.Pages);
  CosDictPut(pages, atom.Rotate, CosNewInteger(cos_, false, 90));
  CosObj crop = CosNewArray(cos_, false, 4);
  // Gives [0 0 100 100], smaller than the 200 x 200 media box, so the two can be told apart below.
  for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(crop, i, CosNewInteger(cos_, false, i >= 2 ? 100 : 0));
  CosDictPut(pages, atom.CropBox, crop);
  PagePtr page(PDDocAcquirePage(doc_.get(), 0));
  CosObj dict = PDPageGetCosObj(page.get());
  // Without entries of its own the page would take the tree's 90 degrees and small crop box, which
  // is what the call has to prevent.
  CosDictRemove(dict, atom.Rotate);
  CosDictRemove(dict, atom.CropBox);
  ForceIgnoreInheritedPageObjects(page.get());
  EXPECT_EQ(PDPageGetRotate(page.get()), 0);
  EXPECT_EQ(CosObjGetType(CosDictGet(dict, atom.Resources)), CosDict);
  ASFixedRect box{};
  PDPageGetCropBox(page.get(), &box);
  // 200 is the media box's width; 100 would mean that the inherited crop box still applied.
  EXPECT_EQ(box.right, 200 * fixedOne);
}

TEST_F(DocUtilitiesTest, StreamsFromDataCompressAbove30Bytes) {
  Open("docutil_stream", NumberedPages(1));
  // 30 is the last length stored plain and 31 the first to get a Filter; both must read back
  // unchanged.
  for (std::size_t n : {30u, 31u}) {
    const std::string bytes(n, 'x');
    CosObj s = MakeStreamFromData(cos_, bytes.data(), n);
    EXPECT_EQ(CosObjGetType(CosDictGet(CosStreamDict(s), atom.Filter)), n > 30 ? CosName : CosNull);
    std::string back;
    ASSERT_TRUE(ReadStreamDecoded(s, 100, &back));
    EXPECT_EQ(back, bytes);
  }
}

TEST_F(DocUtilitiesTest, NullProgressAndCancel) {
  ASProgressMonitor monitor = GetNullProgressMonitor(nullptr);
  // The same monitor is handed out each time, so callers share it.
  EXPECT_EQ(monitor, GetNullProgressMonitor(nullptr));
  EXPECT_EQ(monitor->size, 64u);
  monitor->beginOperation(nullptr);
  monitor->setDuration(10, nullptr);
  // The duration of 10 set above is ignored: duration and current value both read 1.
  EXPECT_EQ(monitor->getDuration(nullptr), 1);
  EXPECT_EQ(monitor->getCurrValue(nullptr), 1);
  // This callback is left null, so code that reports text must test it before calling.
  EXPECT_EQ(monitor->setText, nullptr);
  EXPECT_FALSE(GetNullCancelProc(nullptr)(nullptr));
}

TEST(PageSizeClamp, EachSideIsBroughtIntoRangeOnItsOwn) {
  const ASFixed p = fixedOne;
  struct Case {
    ASFixedRect media;
    ASFixedRect expected;
    // clang-format off
  } cases[] = {
      {{10 * p, 510 * p, 60 * p, 10 * p}, {10 * p, 510 * p, 82 * p, 10 * p}},     // 50 x 500 -> 72 x 500
      {{0, 50 * p, 500 * p, 0}, {0, 72 * p, 500 * p, 0}},                          // 500 x 50 -> 500 x 72
      {{0, 40 * p, 40 * p, 0}, {0, 72 * p, 72 * p, 0}},                            // both short
      {{0, 792 * p, 612 * p, 0}, {0, 792 * p, 612 * p, 0}},                        // in range: unchanged
  };
  // clang-format on
  for (const Case& c : cases) {
    ASFixedRect media = c.media;
    // A short side grows from its left or bottom edge, which stays put: left 10 and right 60 are
    // 50 apart, so right becomes 10 + 72 = 82. The null means that there is no crop box to fall
    // back on.
    ConstrainMediaAndCropBox(&media, nullptr);
    EXPECT_EQ(media.left, c.expected.left);
    EXPECT_EQ(media.bottom, c.expected.bottom);
    EXPECT_EQ(media.right, c.expected.right);
    EXPECT_EQ(media.top, c.expected.top);
  }
  // Too large: the crop box takes its place, and is clamped in turn.
  ASFixedRect media{0, 20000 * p, 500 * p, 0};
  // This box is out of range both ways: its width of 50 has to grow to 72 and its height of 30000
  // has to come down. The checks fix the width but hold the height only to a range.
  const ASFixedRect crop{0, 30000 * p, 50 * p, 0};
  ConstrainMediaAndCropBox(&media, &crop);
  EXPECT_EQ(media.right, 72 * p);
  EXPECT_LE(media.top, 14400 * p);
  EXPECT_GE(media.top, 3240 * p);
}

// The decoded content of every page, in order, as the file holds them.
std::vector<std::string> PageContents(const std::string& path, int count) {
  std::vector<std::string> all;
  // PageContentText counts from 1 while NumberedPages counts from 0, so page 1 holds "% page 0".
  for (int i = 1; i <= count; ++i) all.push_back(PageContentText(path, i));
  return all;
}

TEST_F(DocUtilitiesTest, BalancingKeepsPageOrderAndPassesCheck) {
  struct Case {
    int kids;
    ASTArraySize groups;
    ASTArraySize lastGroup;
  } cases[] = {{25, 9, 1}, {30, 10, 3}, {20, 20, 0}};
  // Pages are grouped in threes here: 25 makes eight full groups and one of 1, 30 makes ten full
  // groups. With 20 the pages stay directly under the root, which a lastGroup of 0 marks, so the
  // group checks are skipped.
  for (const Case& c : cases) {
    Open("docutil_balance" + std::to_string(c.kids), NumberedPages(c.kids));
    const std::vector<std::string> before = PageContents(path_, c.kids);
    // This is only advice: the tree is judged too small to bother with, yet BalancePagesTree still
    // does the work when called.
    EXPECT_FALSE(BalancePagesTreeWorthwhile(doc_.get()));
    EXPECT_TRUE(BalancePagesTree(doc_.get()));
    CosObj kids = CosDictGet(CosDictGet(catalog_, atom.Pages), atom.Kids);
    ASSERT_EQ(CosArrayLength(kids), c.groups) << c.kids;
    if (c.lastGroup > 0) {
      CosObj last = CosArrayGet(kids, c.groups - 1);
      EXPECT_EQ(CosArrayLength(CosDictGet(last, atom.Kids)), c.lastGroup);
      // Count must match the pages below the new node, since readers use it to find a page by
      // number.
      EXPECT_EQ(CosIntegerValue(CosDictGet(last, atom.Count)), static_cast<ASInt32>(c.lastGroup));
      EXPECT_EQ(GetTotalKidsForPagesElement(CosDictGet(catalog_, atom.Pages)), c.kids);
    }
    const std::string out = folder_ + "/balanced.pdf";
    SavePdf(doc_.get(), out);
    EXPECT_TRUE(QpdfCheck(out)) << c.kids;
    EXPECT_EQ(PageContents(out, c.kids), before) << c.kids;
  }
}

TEST_F(DocUtilitiesTest, BalancingSurvivesACyclicTree) {
  Open("docutil_balance_cycle", NumberedPages(21));
  CosObj root = CosDictGet(catalog_, atom.Pages);
  CosObj kids = CosDictGet(root, atom.Kids);
  // Slot 20 is the last of the 21, so the walk meets the cycle after twenty real pages. Both calls
  // have to return, not follow the root into itself for ever.
  CosArrayPut(kids, 20, root);  // the root is its own kid
  EXPECT_TRUE(BalancePagesTree(doc_.get()));
  EXPECT_FALSE(BalancePagesTreeWorthwhile(doc_.get()));
}

TEST_F(DocUtilitiesTest, BalancingIsWorthwhileForLargeFlatTrees) {
  Open("docutil_balance_large", NumberedPages(101));
  EXPECT_TRUE(BalancePagesTreeWorthwhile(doc_.get()));
  EXPECT_TRUE(BalancePagesTree(doc_.get()));
  // Balancing must settle the question, or a caller that asks before each save would rebuild the
  // tree every time.
  EXPECT_FALSE(BalancePagesTreeWorthwhile(doc_.get()));
  const std::string out = folder_ + "/balanced.pdf";
  SavePdf(doc_.get(), out);
  EXPECT_TRUE(QpdfCheck(out));
  // The balanced tree was saved under another name, so path_ still holds the pages in their first
  // order to compare with.
  EXPECT_EQ(PageContents(out, 101), PageContents(path_, 101));
}

}  // namespace
