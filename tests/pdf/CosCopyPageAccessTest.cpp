// Cos object copies, merges and comparison; page access, page loops, the
// seen table and titles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "host/HostControl.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"

namespace {

// Checks the copying, merging, cloning and comparing of Cos objects, then page access, page loops,
// titles and the table of seen elements. Each test gets a newly opened one-page document from
// SetUp and builds its objects in it; deep clones go into a second, empty document. Two kinds of
// equality run through the tests: CosObjEqual asks whether two handles are the same object,
// CosObjContentsEqual whether their contents match, and a correct copy often fails the first and
// passes the second. The page tests open documents of their own with more pages.
class CosCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The atom table comes first, since the tests name dictionary keys through it, and the
    // messages are set to English because some tests compare their wording.
    InitGlobalAtomTable();
    UseEnglishMessages();
    const std::string folder = TestFolder("coscopy");
    path_ = MakeFixturePdf(folder + "/in.pdf", {{"<< /MediaBox [0 0 612 792] >>", {"0 g"}}});
    doc_ = OpenPdf(path_);
    // The Cos document belongs to doc_ and is valid only while that stays open.
    cos_ = PDDocGetCosDoc(doc_.get());
  }
  // Makes an indirect stream. With flate its dictionary names the FlateDecode filter, which lets a
  // test build two streams that decode to the same data but have different dictionaries.
  CosObj Stream(const std::string& data, bool flate) {
    const CosObj dict = CosNewDict(cos_, false, 2);
    if (flate) CosDictPut(dict, atom.Filter, CosNewName(cos_, false, atom.FlateDecode));
    ASStm stm = ASMemStmRdOpen(data.data(), data.size());
    const CosObj s = CosNewStream(cos_, true, stm, 0, false, dict, CosNewNull(), static_cast<ASInt32>(data.size()));
    ASStmClose(stm);
    return s;
  }
  // Reads through the stream's filters until a read returns nothing. Blocks are appended by their
  // count, so zero bytes in the data are kept.
  std::string Decoded(CosObj stream) {
    ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
    std::string all;
    char block[4096];
    for (ASTArraySize n; (n = ASStmRead(block, 1, sizeof block, stm)) > 0;) all.append(block, n);
    ASStmClose(stm);
    return all;
  }
  std::string path_;
  DocPtr doc_;
  CosDoc cos_ = nullptr;
};

TEST_F(CosCopyTest, ShallowCopiesFollowIndirectness) {
  const CosObj number = CosNewInteger(cos_, false, 7);
  // A direct number comes back equal to itself from all three calls, even from the one that asks
  // for an indirect copy.
  EXPECT_TRUE(CosObjEqual(CopyObj(number), number));
  EXPECT_TRUE(CosObjEqual(CopyObjAsDirect(number), number));
  EXPECT_TRUE(CosObjEqual(CopyObjAsIndirect(number), number));
  const CosObj text = CosNewString(cos_, false, "ab", 2);
  // A string, unlike a number, becomes a new object each time, with the same contents.
  for (CosObj copy : {CopyObj(text), CopyObjAsDirect(text), CopyObjAsIndirect(text), CopyObjIfDirect(text)}) {
    EXPECT_FALSE(CosObjEqual(copy, text));
    EXPECT_TRUE(CosObjContentsEqual(copy, text));
  }
  // Going from indirect to direct does make a new object: the value 8 stays, the indirectness
  // goes.
  const CosObj indirectNumber = CosNewInteger(cos_, true, 8);
  const CosObj directCopy = CopyObjAsDirect(indirectNumber);
  EXPECT_FALSE(CosObjIsIndirect(directCopy));
  EXPECT_EQ(CosIntegerValue(directCopy), 8);

  // The dictionary gets one direct child, inner, and one indirect child, shared, because a shallow
  // copy treats the two differently.
  const CosObj shared = CosNewArray(cos_, true, 1);
  CosArrayPut(shared, 0, CosNewInteger(cos_, false, 1));
  const CosObj inner = CosNewDict(cos_, false, 1);
  CosDictPut(inner, atom.N, CosNewInteger(cos_, false, 2));
  const CosObj dict = CosNewDict(cos_, false, 2);
  CosDictPut(dict, atom.A, inner);
  CosDictPut(dict, atom.C, shared);
  const CosObj indirect = CopyObjAsIndirect(dict);
  EXPECT_TRUE(CosObjIsIndirect(indirect));
  EXPECT_FALSE(CosObjEqual(CosDictGet(indirect, atom.A), inner)) << "direct children are new";
  EXPECT_TRUE(CosObjEqual(CosDictGet(indirect, atom.C), shared)) << "indirect children are shared";
  EXPECT_TRUE(CosDictContentsEqual(indirect, dict));
  // The second argument asks for a direct result even though the source is indirect.
  const CosObj forced = CopyDict(indirect, true);
  EXPECT_FALSE(CosObjIsIndirect(forced));
  // What is not a dictionary is handed back unchanged, and counts as having no elements below.
  EXPECT_TRUE(CosObjEqual(CopyDict(number, false), number));
  EXPECT_EQ(DictCountElements(dict), 2);
  EXPECT_EQ(DictCountElements(number), 0);
}

TEST_F(CosCopyTest, MergesAndDestruction) {
  const CosObj target = CosNewDict(cos_, false, 2);
  CosDictPut(target, atom.A, CosNewInteger(cos_, false, 1));
  const CosObj source = CosNewDict(cos_, false, 2);
  CosDictPut(source, atom.A, CosNewInteger(cos_, false, 5));
  CosDictPut(source, atom.BG, CosNewString(cos_, false, "x", 1));
  // The source wins where both have a key, so /A goes from 1 to 5. The string under /BG is a copy,
  // so the two dictionaries do not share a direct object.
  MergeDict(target, source);
  EXPECT_EQ(CosIntegerValue(CosDictGet(target, atom.A)), 5);
  EXPECT_FALSE(CosObjEqual(CosDictGet(target, atom.BG), CosDictGet(source, atom.BG)));
  const CosObj number = CosNewInteger(cos_, false, 3);
  // A merge with something other than a dictionary on either side does nothing, so the target
  // still has its two keys.
  MergeDict(number, source);
  MergeDict(target, number);
  EXPECT_EQ(DictCountElements(target), 2);
  // Merging the same source again replaces values under existing keys and adds none.
  MergeDictCopyChildren(target, source);
  EXPECT_EQ(DictCountElements(target), 2);
  DestroyDirectObject(target);  // must not raise
}

TEST_F(CosCopyTest, ContentEquality) {
  // An integer and a fixed number are equal when their values are: fixedOne stands for 1.0.
  EXPECT_TRUE(CosObjContentsEqual(CosNewInteger(cos_, false, 1), CosNewFixed(cos_, false, fixedOne)));
  // Numbers compare by their own value, never through 16.16 fixed point.
  struct NumberCase {
    CosObj a, b;
    bool equal;
  } const numbers[] = {
      {CosNewInteger(cos_, false, 65537), CosNewFloat(cos_, false, 1.0f), false},
      {CosNewInteger(cos_, false, 65537), CosNewInteger(cos_, false, 1), false},
      {CosNewFloat(cos_, false, 40000.5f), CosNewFloat(cos_, false, 50000.25f), false},
      {CosNewFloat(cos_, false, 40000.5f), CosNewFloat(cos_, false, 40000.5f), true},
      {CosNewInteger(cos_, false, 40000), CosNewFloat(cos_, false, 40000.0f), true},
      {CosNewInteger(cos_, false, 2000000000), CosNewInteger(cos_, false, 2000000001), false},
  };
  // In 32-bit fixed point, 65537 * 65536 would wrap to 65536, the same as 1.0, and 40000.5 would
  // not fit at all. The last pair differs by 1 at two thousand million, which a 32-bit float
  // cannot tell apart, so integers may not be compared as floats either.
  for (const NumberCase& c : numbers) EXPECT_EQ(CosObjContentsEqual(c.a, c.b), c.equal);
  EXPECT_FALSE(CosObjContentsEqual(CosNewInteger(cos_, false, 1), CosNewString(cos_, false, "1", 1)));
  const CosObj a = CosNewDict(cos_, false, 1);
  CosDictPut(a, atom.A, CosNewInteger(cos_, false, 1));
  const CosObj b = CosNewDict(cos_, false, 2);
  CosDictPut(b, atom.A, CosNewInteger(cos_, false, 1));
  CosDictPut(b, atom.BG, CosNewInteger(cos_, false, 2));
  // Each key of a is in b with an equal value, so looking up only the keys of a would call them
  // equal. Asking in both orders catches that.
  EXPECT_FALSE(CosDictContentsEqual(a, b));
  EXPECT_FALSE(CosDictContentsEqual(b, a));
  const CosObj plain = Stream("0 0 m 10 10 l S", false);
  const CosObj packed = Stream("0 0 m 10 10 l S", true);
  EXPECT_FALSE(CosObjContentsEqual(plain, packed)) << "same decoded data, different filters";
  EXPECT_TRUE(CosObjContentsEqual(plain, Stream("0 0 m 10 10 l S", false)));
  // A cycle: two arrays that refer to themselves compare without end.
  const CosObj loop1 = CosNewArray(cos_, true, 1);
  CosArrayPut(loop1, 0, loop1);
  const CosObj loop2 = CosNewArray(cos_, true, 1);
  CosArrayPut(loop2, 0, loop2);
  // Comparing the first elements leads back to the same pair of arrays. A pair already being
  // compared has to count as equal, or the comparison would not end.
  EXPECT_TRUE(CosObjContentsEqual(loop1, loop2));
}

TEST_F(CosCopyTest, DeepCloneIntoAnotherDocument) {
  DocPtr other(PDDocCreate());
  const CosDoc target = PDDocGetCosDoc(other.get());
  const CosObj shared = CosNewArray(cos_, true, 1);
  CosArrayPut(shared, 0, CosNewFixed(cos_, false, fixedOne / 2));
  const CosObj dict = CosNewDict(cos_, true, 3);
  CosDictPut(dict, atom.A, shared);
  CosDictPut(dict, atom.BG, shared);
  CosDictPut(dict, atom.N, CosNewName(cos_, false, atom.Form));
  const CosObj clone = CloneObject(target, dict);
  EXPECT_TRUE(CosObjIsIndirect(clone));
  // The clone keeps no record of shared objects, so sharing in the source becomes separate copies
  // in the target.
  EXPECT_FALSE(CosObjEqual(CosDictGet(clone, atom.A), CosDictGet(clone, atom.BG)))
      << "an object reached twice is cloned twice";
  // The number is 32768, or 0.5, and must arrive unchanged.
  EXPECT_EQ(CosFixedValue(CosArrayGet(CosDictGet(clone, atom.A), 0)), fixedOne / 2);
  EXPECT_EQ(CosNameValue(CosDictGet(clone, atom.N)), atom.Form);

  // The sizes lie just below, at and well above 60000 bytes; the data must come through whole at
  // each.
  for (std::size_t size : {59999u, 60000u, 150001u}) {
    std::string data(size, 'x');
    // Each seventh byte becomes a letter that depends on its position, 'h' at 7 and 'o' at 14, so
    // a lost or misplaced piece can show in the comparison.
    for (std::size_t i = 0; i < size; i += 7) data[i] = static_cast<char>('a' + i % 26);
    const CosObj source = Stream(data, true);
    const CosObj copy = CloneObject(target, source);
    EXPECT_EQ(Decoded(copy), data) << size;
    EXPECT_TRUE(CosDictKnown(CosStreamDict(copy), atom.Filter));
    // CopyStream stays within the document, and there the copy must match the source in its
    // dictionary as well as its data.
    const CosObj local = CopyStream(source);
    EXPECT_EQ(Decoded(local), data) << size;
    EXPECT_TRUE(CosObjContentsEqual(local, source));
  }
  // A reference cycle in a damaged file ends in a null object, not a crash.
  const CosObj loop = CosNewDict(cos_, true, 1);
  CosDictPut(loop, atom.Next, loop);
  const CosObj cloned = CloneObject(target, loop);
  EXPECT_EQ(CosObjGetType(CosDictGet(cloned, atom.Next)), CosNull);
}

// Indirect arrays each holding the next one twice: 2^40 paths to the last.
// Comparison meets each pair once; a clone stops at its budget of containers
// with nulls instead of walking every path.
TEST_F(CosCopyTest, ObjectsReachedOverDoublingPathsEndInTime) {
  // Builds 41 indirect arrays from the bottom up: one holding the number, then 40 that each refer
  // twice to the one before. Two chains differ only in that number.
  const auto chain = [this](ASInt32 last) {
    CosObj next = CosNewArray(cos_, true, 1);
    CosArrayPut(next, 0, CosNewInteger(cos_, false, last));
    for (int i = 0; i < 40; ++i) {
      const CosObj pair = CosNewArray(cos_, true, 2);
      CosArrayPut(pair, 0, next);
      CosArrayPut(pair, 1, next);
      next = pair;
    }
    return next;
  };
  const CosObj a = chain(1), b = chain(1), c = chain(2);
  EXPECT_TRUE(CosObjContentsEqual(a, b));
  // The only difference lies at the very bottom, so remembering pairs already met must not hide
  // it.
  EXPECT_FALSE(CosObjContentsEqual(a, c));
  DocPtr other(PDDocCreate());
  // Only the first path is checked below, since the clone may hold nulls elsewhere once its budget
  // is spent.
  const CosObj clone = CloneObject(PDDocGetCosDoc(other.get()), a);
  ASSERT_EQ(CosObjGetType(clone), CosArray);
  // The first path down is copied whole, to the number at its end.
  CosObj down = clone;
  // Forty steps through element 0 pass the 40 pairs and arrive at the array that holds the number.
  for (int i = 0; i < 40; ++i) down = CosArrayGet(down, 0);
  EXPECT_EQ(CosIntegerValue(CosArrayGet(down, 0)), 1);
}

// A stream past the clone's limits (its depth, its budget of entries) is
// copied as null, as any reference there is; never as its data without its
// dictionary, which loses /Filter and has the compressed bytes compressed
// again when written. One within them keeps its dictionary whole.
TEST_F(CosCopyTest, AStreamPastTheCloneLimitsIsNullNeverWithoutItsDictionary) {
  DocPtr other(PDDocCreate());
  const CosDoc target = PDDocGetCosDoc(other.get());
  const std::string data = "0 0 m 100 100 l S 0 0 m 100 100 l S";
  // What the clone holds where the stream was: "whole" (its /Filter kept, its
  // data decoding as the source's) or "null".
  const auto judge = [&](CosObj copy) -> std::string {
    // The filter is looked at before the data, so a stream copied without its dictionary is
    // reported as that and not as changed data.
    if (CosObjGetType(copy) == CosNull) return "null";
    if (CosObjGetType(copy) != CosStream) return "not a stream";
    if (CosNameValue(CosDictGet(CosStreamDict(copy), atom.Filter)) != atom.FlateDecode) return "without its filter";
    return Decoded(copy) == data ? "whole" : "data changed";
  };
  // A chain of dictionaries, each an object under the one before's /Next,
  // with the stream under the last one's /S at the given depth (the first
  // dictionary's depth 0).
  const struct {
    int depth;
    const char* expected;
  } depths[] = {{kCloneMaxDepth - 1, "whole"}, {kCloneMaxDepth, "whole"}, {kCloneMaxDepth + 1, "null"}};
  for (const auto& c : depths) {
    SCOPED_TRACE(c.depth);
    const CosObj stream = Stream(data, true);
    CosObj first = CosNewNull(), last = CosNewNull();
    // The dictionaries take depths 0 to c.depth - 1, which puts the stream exactly at c.depth. In
    // the last case the deepest dictionary is still at the limit and only the stream is beyond it.
    for (int i = 0; i < c.depth; ++i) {
      const CosObj next = CosNewDict(cos_, true, 1);
      if (i == 0) first = next;
      else CosDictPut(last, atom.Next, next);
      last = next;
    }
    CosDictPut(last, atom.S, stream);
    CosObj copy = CloneObject(target, first);
    // Takes c.depth - 1 steps to the last dictionary, but stops early if the clone was cut short,
    // so that the assertion below reports it.
    for (int i = 1; i < c.depth && CosObjGetType(copy) == CosDict; ++i) copy = CosDictGet(copy, atom.Next);
    ASSERT_EQ(CosObjGetType(copy), CosDict);
    EXPECT_EQ(judge(CosDictGet(copy, atom.S)), c.expected);
  }
  // An array of references to one empty array, then the stream, so that the
  // budget has room for the stream but not for its dictionary's entries.
  const CosObj stream = Stream(data, true);
  // Forty more keys beside /Filter make the stream's dictionary larger than the 20 entries that
  // will be left.
  for (int i = 0; i < 40; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "K%d", i);
    CosDictPut(CosStreamDict(stream), ASAtomFromString(key), CosNewInteger(cos_, false, i));
  }
  const CosObj empty = CosNewArray(cos_, true, 0);
  // The list costs its length and one, each empty array one: the stream
  // meets 20 entries of budget left.
  const auto references = static_cast<ASTArraySize>((kCloneMaxEntries - 22) / 2);
  // With n references the list has n + 1 elements and costs n + 2, and the empty arrays cost n.
  // For an even limit, 2n + 2 is kCloneMaxEntries - 20, which leaves 20.
  const CosObj list = CosNewArray(cos_, true, references + 1);
  for (ASTArraySize i = 0; i < references; ++i) CosArrayPut(list, i, empty);
  CosArrayPut(list, references, stream);
  const CosObj copy = CloneObject(target, list);
  ASSERT_EQ(CosObjGetType(copy), CosArray);
  // The reference just before the stream is still copied, which shows that the budget had not run
  // out before the stream was reached.
  EXPECT_EQ(CosObjGetType(CosArrayGet(copy, references - 1)), CosArray);
  EXPECT_EQ(judge(CosArrayGet(copy, references)), "null");
}

TEST_F(CosCopyTest, KeyListsAndInheritedResources) {
  const CosObj dict = CosNewDict(cos_, false, 21);
  for (int i = 0; i < 21; ++i)
    CosDictPut(dict, ASAtomFromString(("K" + std::to_string(i)).c_str()), CosNewInteger(cos_, false, i));
  DictKeyListPtr list(NewDictKeyList(dict));
  EXPECT_EQ(list->count, 21);
  // The capacity is not cut to the number of keys: 21 keys get room for 50.
  EXPECT_EQ(list->capacity, 50);
  // Something other than a dictionary gives an empty list, not a null pointer, so callers can read
  // count without a check.
  DictKeyListPtr none(NewDictKeyList(CosNewInteger(cos_, false, 1)));
  EXPECT_EQ(none->count, 0);
  DestroyDictKeyList(nullptr);

  // Resources on the root of the page tree are inherited by pages that have none of their own. The
  // entry starts out direct, and the call must replace it with an indirect object.
  const CosObj pages = CosDictGet(CosDocGetRoot(cos_), atom.Pages);
  CosDictPut(pages, atom.Resources, CosNewDict(cos_, false, 1));
  UpdateGlobalInheritedResourcesToIndirect(doc_.get());
  EXPECT_TRUE(CosObjIsIndirect(CosDictGet(pages, atom.Resources)));
  UpdateGlobalInheritedResourcesToIndirect(nullptr);
}

// Returning true asks for the next page. The limit of 100 ends a loop that would otherwise not
// advance, so a fault fails the test instead of hanging it.
ASBool Visit(PDPage page, void* data) {
  auto* visited = static_cast<std::vector<ASInt32>*>(data);
  visited->push_back(PDPageGetNumber(page));
  return visited->size() < 100;
}

// Stops at the second page only if the vector was empty at the start, so it is cleared before each
// use.
ASBool StopAtSecond(PDPage page, void* data) {
  auto* visited = static_cast<std::vector<ASInt32>*>(data);
  visited->push_back(PDPageGetNumber(page));
  return visited->size() < 2;
}

// The progress callback is a plain function pointer and its lambda can capture nothing, so it
// counts here. The tests set it to 0 before each loop they measure.
int gMonitorCalls = 0;

TEST_F(CosCopyTest, PageAccessAndLoops) {
  const std::string folder = TestFolder("pageloops");
  std::vector<FixturePage> specs(7, FixturePage{"<< /MediaBox [0 0 612 792] >>", {"0 g"}});
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/in.pdf", specs));
  PagePtr page(ZvPDDocAcquirePage(doc.get(), 3));
  EXPECT_EQ(PDPageGetNumber(page.get()), 3);
  EXPECT_THROW(ZvPDDocAcquirePage(doc.get(), 99), HostException);

  std::vector<ASInt32> visited;
  // A last page of -1 means the end of the document, so a step of 2 over seven pages visits 0, 2,
  // 4 and 6.
  EXPECT_TRUE(ForEachPage(doc.get(), 0, -1, 2, nullptr, &Visit, &visited, nullptr));
  EXPECT_EQ(visited, (std::vector<ASInt32>{0, 2, 4, 6}));
  visited.clear();
  // The result is false when the callback ends the loop, and the page it stopped on has been
  // visited.
  EXPECT_FALSE(ForEachPage(doc.get(), 0, -1, 1, "Working", &StopAtSecond, &visited, nullptr));
  EXPECT_EQ(visited.size(), 2u);
  try {
    // A step of 0 would stay on the same page. If it were accepted, Visit would end the loop at
    // its limit and the next line would record the failure.
    ForEachPage(doc.get(), 0, -1, 0, nullptr, &Visit, &visited, nullptr);
    ADD_FAILURE() << "a step of 0 must be refused";
  } catch (const HostException&) {
  }
  // A caller's progress record of at least 40 bytes is used.
  ASProgressMonitorRec monitor{};
  monitor.size = sizeof monitor;
  monitor.setCurrValue = [](ASInt32, void*) { ++gMonitorCalls; };
  // The first field is the record's size, which decides whether the loop uses the record. The
  // cancel callback always answers no, and monitor must outlive the loops that use it.
  SCancelStatusInfo info{40, [](void*) -> ASBool { return false; }, nullptr, &monitor, nullptr};
  visited.clear();
  gMonitorCalls = 0;
  EXPECT_TRUE(ForEachPage(doc.get(), 1, 3, 1, nullptr, &Visit, &visited, &info));
  // Pages 1 to 3 are both included, with one progress call for each.
  EXPECT_EQ(gMonitorCalls, 3);
  info.size = 32;
  gMonitorCalls = 0;
  EXPECT_TRUE(ForEachPage(doc.get(), 1, 3, 1, nullptr, &Visit, &visited, &info));
  EXPECT_EQ(gMonitorCalls, 0) << "a record smaller than 40 bytes is not used";

  // A status text closes the status box at the end of the loop, also when a cancel record drives the
  // progress; an error closes it only when the loop itself showed the text.
  static int closes = 0;
  // The box and its counter are static: the lambdas can use closes without capturing it, and the
  // registered pointer stays valid until it is taken back.
  static const SPageLoopStatusBox statusBox{[](void**) -> ASProgressMonitor { return nullptr; },
                                            [](void**) -> ASCancelProc { return nullptr; },
                                            [](const char*) {},
                                            [] { ++closes; },
                                            nullptr,
                                            nullptr};
  SetPageLoopStatusBox(&statusBox);
  // Back to a usable size after the test with 32, so that the cancel record drives the progress
  // again.
  info.size = 40;
  visited.clear();
  EXPECT_TRUE(ForEachPage(doc.get(), 1, 3, 1, "Working", &Visit, &visited, &info));
  EXPECT_EQ(closes, 1);
  visited.clear();
  EXPECT_FALSE(ForEachPage(doc.get(), 0, -1, 1, "Working", &StopAtSecond, &visited, nullptr));
  EXPECT_EQ(closes, 2);
  // The document's last page is 6, so a range up to 99 raises.
  EXPECT_THROW(ForEachPage(doc.get(), 5, 99, 1, "Working", &Visit, &visited, &info), HostException);
  EXPECT_EQ(closes, 2) << "the loop did not show the text";
  EXPECT_THROW(ForEachPage(doc.get(), 5, 99, 1, "Working", &Visit, &visited, nullptr), HostException);
  EXPECT_EQ(closes, 3);
  // The status box is registered outside this test, so it is removed before later loops could call
  // it.
  SetPageLoopStatusBox(nullptr);

  ASFixedRect box{};
  // False means the page has no such box; after it is set, the same call succeeds.
  EXPECT_FALSE(ZvPDPageGetBox(page.get(), atom.TrimBox, &box));
  ZvPDPageSetBox(page.get(), atom.TrimBox, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0});
  EXPECT_TRUE(ZvPDPageGetBox(page.get(), atom.TrimBox, &box));
  EXPECT_EQ(box.right, 100 * fixedOne);

  const ASFixedRect media{0, 500 * fixedOne, 400 * fixedOne, 0};
  // The number names the page to insert after: -1 puts the new page first, as 0, and 3 makes it
  // page 4. The seven pages become nine.
  PagePtr atStart(ZvPDDocCreatePage(doc.get(), -1, media));
  EXPECT_EQ(PDPageGetNumber(atStart.get()), 0);
  PagePtr inMiddle(ZvPDDocCreatePage(doc.get(), 3, media));
  EXPECT_EQ(PDPageGetNumber(inMiddle.get()), 4);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 9);

  char title[64];
  PDDocGetTrimmedTitleUTF8(doc.get(), title, sizeof title);
  EXPECT_STREQ(title, "in.pdf");
  PDDocGetTrimmedTitleUTF8(nullptr, title, sizeof title);
  EXPECT_STREQ(title, "unknown or damaged document");
  // A buffer of one byte has room only for the terminator, so the 'x' must be overwritten with it.
  char one[1] = {'x'};
  PDDocGetTrimmedTitleUTF8(doc.get(), one, sizeof one);
  EXPECT_EQ(one[0], '\0');
  // Without a document this variant gives "?", not the longer text of the PDDoc call.
  AVDocGetTrimmedTitleUTF8(nullptr, title, sizeof title);
  EXPECT_STREQ(title, "?");
}

// Returns the message of the host exception f raises, or an empty string if it raises none, so a
// search for the expected words then fails.
std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const HostException& e) {
    char text[300];
    ASGetErrorString(e.code(), text, sizeof text);
    return text;
  }
  return "";
}

TEST_F(CosCopyTest, WrongPageNumbersFromTheHost) {
  const std::string folder = TestFolder("wrongnumbers");
  std::vector<FixturePage> specs(4, FixturePage{"<< /MediaBox [0 0 612 792] >>", {"0 g"}});
  DocPtr doc = OpenPdf(MakeFixturePdf(folder + "/in.pdf", specs));
  // Makes the host give one wrong page number. Acquiring does not try again, so a single wrong
  // answer is enough to raise, unlike creating a page below.
  zvhost::HostMisreportPageNumbers(1, 1);
  EXPECT_NE(ErrorText([&] { ZvPDDocAcquirePage(doc.get(), 2); }).find("(PDDocAcquirePage bad page number)"),
            std::string::npos);
  // One wrong answer: the second attempt succeeds and nothing is left behind.
  const ASFixedRect media{0, 500 * fixedOne, 400 * fixedOne, 0};
  zvhost::HostMisreportPageNumbers(1, 1);
  {
    // The inner block releases the page before the next round of wrong answers.
    PagePtr page(ZvPDDocCreatePage(doc.get(), 1, media));
    EXPECT_EQ(PDPageGetNumber(page.get()), 2);
  }
  // Four pages and the new one: the failed first attempt has not left a page of its own.
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 5);
  // A host that always answers wrongly: every recovery step fails, the
  // creation error is raised and the document keeps its pages.
  zvhost::HostMisreportPageNumbers(1000, 1);
  EXPECT_NE(ErrorText([&] { ZvPDDocCreatePage(doc.get(), 2, media); }).find("(PDDocCreatePage bad page number)"),
            std::string::npos);
  // The false answers are turned off before the check, and before later tests, which would
  // otherwise still get them.
  zvhost::HostMisreportPageNumbers(0, 0);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 5);
}

TEST_F(CosCopyTest, SeenTable) {
  // The table must answer the same with and without the hash call.
  for (bool hash : {false, true}) {
    ElementSeenTablePtr table(NewElementSeenTableWithExtra(2));
    if (hash) ElementSeenTableUseHashCall(table.get());
    // Starts out non-null, so the check after the call shows that the call itself set it to null.
    void* extra = &table;
    const CosObj direct = CosNewDict(cos_, false, 1);
    // A direct object is not recorded: it gets no extra bytes and is not found afterwards.
    AddSeenElementExtra(table.get(), direct, &extra);
    EXPECT_EQ(extra, nullptr);
    EXPECT_FALSE(IsElementSeenExtra(table.get(), direct, &extra));
    const CosObj first = CosNewDict(cos_, true, 1);
    const CosObj second = CosNewDict(cos_, true, 1);
    AddSeenElementExtra(table.get(), first, &extra);
    ASSERT_NE(extra, nullptr);
    // The table was made with two extra bytes for each element, so index 0 is within them.
    static_cast<ASUns8*>(extra)[0] = 42;
    void* found = nullptr;
    EXPECT_TRUE(IsElementSeenExtra(table.get(), first, &found));
    // The lookup returns the very bytes handed out when the element was added, so what a caller
    // writes there can be read back later.
    EXPECT_EQ(found, extra);
    EXPECT_FALSE(IsElementSeenExtra(table.get(), second, &found));
    // The pointer still held the first element's bytes, so a failed lookup has to reset it.
    EXPECT_EQ(found, nullptr);
  }
}

}  // namespace
