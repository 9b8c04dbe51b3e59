// Pages through the host calls: boxes with inheritance, rotation and the
// default matrix; insertion from another document (checked by rendering),
// deletion, moves and replacement with their notifications in order;
// injected failures part way; misreported page numbers; a thousand pages.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "PdfFixtures.h"
#include "host/HostControl.h"
#include "host/api/PDInsertOptions.h"

using namespace pdftest;

namespace {

// Records every page notification as a line of text, in the order raised.
struct Recorder {
  std::vector<std::string> events;
  ASAtom owner = ASAtomFromString("HostTests");

  static std::string N(ASInt32 v) { return std::to_string(v); }

  Recorder() {
    Reg(PDDocWillInsertPagesNSEL,
        reinterpret_cast<void*>(+[](PDDoc, ASInt32 after, PDDoc, ASInt32 f, ASInt32 t, void* d) {
          Self(d)->events.push_back("WillInsert " + N(after) + " " + N(f) + "-" + N(t));
        }));
    Reg(PDDocDidInsertPagesNSEL,
        reinterpret_cast<void*>(+[](PDDoc, ASInt32 after, PDDoc, ASInt32 f, ASInt32 t, ASErrorCode e, void* d) {
          Self(d)->events.push_back("DidInsert " + N(after) + " " + N(f) + "-" + N(t) + (e ? " error" : ""));
        }));
    Reg(PDDocWillDeletePagesNSEL, reinterpret_cast<void*>(+[](PDDoc, ASInt32 f, ASInt32 t, void* d) {
          Self(d)->events.push_back("WillDelete " + N(f) + "-" + N(t));
        }));
    Reg(PDDocDidDeletePagesNSEL, reinterpret_cast<void*>(+[](PDDoc, ASInt32 f, ASInt32 t, ASErrorCode e, void* d) {
          Self(d)->events.push_back("DidDelete " + N(f) + "-" + N(t) + (e ? " error" : ""));
        }));
    Reg(PDDocWillMovePagesNSEL, reinterpret_cast<void*>(+[](PDDoc, ASInt32 after, ASInt32 f, ASInt32 t, void* d) {
          Self(d)->events.push_back("WillMove " + N(after) + " " + N(f) + "-" + N(t));
        }));
    Reg(PDDocDidMovePagesNSEL,
        reinterpret_cast<void*>(+[](PDDoc, ASInt32 after, ASInt32 f, ASInt32 t, ASErrorCode e, void* d) {
          Self(d)->events.push_back("DidMove " + N(after) + " " + N(f) + "-" + N(t) + (e ? " error" : ""));
        }));
    Reg(PDDocWillReplacePagesNSEL,
        reinterpret_cast<void*>(+[](PDDoc, ASInt32 f, ASInt32 l, PDDoc, ASInt32 sf, ASInt32 st, void* d) {
          Self(d)->events.push_back("WillReplace " + N(f) + "-" + N(l) + " " + N(sf) + "-" + N(st));
        }));
    Reg(PDDocDidReplacePagesNSEL, reinterpret_cast<void*>(+[](PDDoc, ASInt32 f, ASInt32 l, PDDoc, ASInt32 sf,
                                                              ASInt32 st, ASErrorCode e, void* d) {
          Self(d)->events.push_back("DidReplace " + N(f) + "-" + N(l) + " " + N(sf) + "-" + N(st) +
                                    (e ? " error" : ""));
        }));
    Reg(PDDocWillSaveNSEL, reinterpret_cast<void*>(+[](PDDoc, void* d) { Self(d)->events.push_back("WillSave"); }));
    Reg(PDDocDidSaveNSEL, reinterpret_cast<void*>(+[](PDDoc, ASErrorCode e, void* d) {
          Self(d)->events.push_back(std::string("DidSave") + (e ? " error" : ""));
        }));
    Reg(PDPageContentsDidChangeExNSEL, reinterpret_cast<void*>(+[](PDPage p, ASBool inv, void* d) {
          Self(d)->events.push_back("ContentsDidChange " + N(PDPageGetNumber(p)) + (inv ? " invalidate" : ""));
        }));
  }
  ~Recorder() {
    for (auto& [nsel, proc] : registered) AVAppUnregisterNotification(nsel, owner, proc, this);
  }
  static Recorder* Self(void* d) { return static_cast<Recorder*>(d); }
  void Reg(NSelector nsel, void* proc) {
    AVAppRegisterNotification(nsel, owner, proc, this);
    registered.emplace_back(nsel, proc);
  }
  std::vector<std::pair<NSelector, void*>> registered;
};

ASInt32 PageWidth(PDDoc doc, ASInt32 n) {
  PDPage page = PDDocAcquirePage(doc, n);
  ASFixedRect media{};
  PDPageGetMediaBox(page, &media);
  PDPageRelease(page);
  return (media.right - media.left) / fixedOne;
}

// The source page index each page of the document came from, read from its width (612 + i).
std::vector<ASInt32> Widths(PDDoc doc) {
  std::vector<ASInt32> out;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc); ++i) out.push_back(PageWidth(doc, i) - 612);
  return out;
}

}  // namespace

TEST(HostPages, BoxesInheritanceRotationAndMatrix) {
  const std::string dir = ScratchDir("boxes");
  MakePdf(dir + "/in.pdf", 3, false, true);
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  PDPage p0 = PDDocAcquirePage(doc.get(), 0);
  PDPage p1 = PDDocAcquirePage(doc.get(), 1);
  ASFixedRect crop{};
  PDPageGetCropBox(p0, &crop);  // inherited from the page tree's root
  EXPECT_EQ(crop.left, 20 * fixedOne);
  EXPECT_EQ(crop.top, 600 * fixedOne);
  ASFixedRect trim{};
  EXPECT_FALSE(PDPageGetBox(p0, A("TrimBox"), &trim));  // missing: the crop box
  EXPECT_EQ(trim.right, crop.right);
  EXPECT_TRUE(PDPageGetBox(p1, A("TrimBox"), &trim));
  EXPECT_EQ(trim.right, 500 * fixedOne);
  EXPECT_EQ(PDPageGetRotate(p0), 0);
  EXPECT_EQ(PDPageGetRotate(p1), 90);

  ASFixedMatrix m{};
  PDPageGetDefaultMatrix(p0, &m);
  EXPECT_EQ(m.a, fixedOne);
  EXPECT_EQ(m.d, -fixedOne);
  EXPECT_EQ(m.h, -20 * fixedOne);
  EXPECT_EQ(m.v, 600 * fixedOne);
  // Rotated by 90: the crop box's bottom left corner shows at the top left.
  PDPageGetDefaultMatrix(p1, &m);
  const double x = 20, y = 20;  // crop box corner (left, bottom)
  EXPECT_DOUBLE_EQ((m.a * x + m.c * y) / 65536.0 + m.h / 65536.0, 0.0);
  EXPECT_DOUBLE_EQ((m.b * x + m.d * y) / 65536.0 + m.v / 65536.0, 0.0);

  PDPageSetRotate(p0, 270);
  EXPECT_EQ(PDPageGetRotate(p0), 270);
  EXPECT_THROW(PDPageSetRotate(p0, 45), HostException);
  PDPageSetCropBox(p0, ASFixedRect{0, 500 * fixedOne, 300 * fixedOne, 0});
  EXPECT_TRUE(CosObjGetType(PDPageGetCosResources(p0)) == CosDict);
  PDPageRelease(p0);
  PDPageRelease(p1);
  SaveDoc(doc.get(), dir + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  EXPECT_EQ(QpdfPageKey(dir + "/out.pdf", 0, "/Rotate"), "270");
  EXPECT_EQ(QpdfPageKey(dir + "/out.pdf", 0, "/CropBox"), "[0, 0, 300, 500]");
  EXPECT_EQ(QpdfPageKey(dir + "/out.pdf", 2, "/CropBox"), "[20, 20, 400, 600]");  // pushed down, same value
}

TEST(HostPages, InsertFromAnotherDocumentRendersLikeTheSource) {
  const std::string dir = ScratchDir("insert");
  MakePdf(dir + "/target.pdf", 2);
  MakePdf(dir + "/source.pdf", 4, true);
  DocPtr target(OpenDoc(dir + "/target.pdf"));
  DocPtr source(OpenDoc(dir + "/source.pdf"));
  Recorder rec;
  PDDocInsertPages(target.get(), 0, source.get(), 1, 3, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"WillInsert 0 1-3", "DidInsert 0 1-3"}));
  EXPECT_EQ(Widths(target.get()), (std::vector<ASInt32>{0, 1, 2, 3, 1}));
  // Annotations come along.
  PDPage copy = PDDocAcquirePage(target.get(), 1);
  EXPECT_EQ(PDPageGetNumAnnots(copy), 1);
  EXPECT_EQ(PDPageGetRotate(copy), 90);
  PDPageRelease(copy);

  rec.events.clear();
  SaveDoc(target.get(), dir + "/out.pdf");
  EXPECT_EQ(rec.events, (std::vector<std::string>{"WillSave", "DidSave"}));
  ASSERT_TRUE(QpdfCheck(dir + "/out.pdf"));
  for (int i = 0; i < 3; ++i) {
    const std::string inserted = RenderPage(dir + "/out.pdf", 2 + i);
    ASSERT_FALSE(inserted.empty());
    EXPECT_EQ(inserted, RenderPage(dir + "/source.pdf", 2 + i)) << "page " << i;
  }
  EXPECT_EQ(QpdfPageKey(dir + "/out.pdf", 1, "/TrimBox"), "[10, 10, 500, 700]");
}

// Pages copied in may use what a newer version introduced (transparency needs
// 1.4): the target is saved with the highest version of the documents it took
// pages from, never a lower one than its own.
TEST(HostPages, InsertionRaisesTheSavedVersionToTheSources) {
  const std::string dir = ScratchDir("insert-version");
  MakePdf(dir + "/plain.pdf", 2);
  ASSERT_EQ(RunCommand("qpdf --force-version=1.6 '" + dir + "/plain.pdf' '" + dir + "/v16.pdf'"), 0);
  ASSERT_EQ(RunCommand("qpdf --force-version=1.7 '" + dir + "/plain.pdf' '" + dir + "/v17.pdf'"), 0);
  ASSERT_EQ(RunCommand("qpdf --force-version=1.3 '" + dir + "/plain.pdf' '" + dir + "/v13.pdf'"), 0);
  const auto version = [](PDDoc doc) {
    ASInt16 major = 0, minor = 0;
    PDDocGetVersion(doc, &major, &minor);
    return std::to_string(major) + "." + std::to_string(minor);
  };
  const auto saved = [&](const std::string& path) {
    std::string out;
    RunCommand("pdfinfo '" + path + "' | sed -n 's/^PDF version: *//p'", &out);
    return out.substr(0, out.find('\n'));
  };
  struct Case {
    const char* target;  // empty: a new document
    const char* source;
    const char* expected;
  } cases[] = {
      {"", "v16.pdf", "1.6"},         // a new document takes the source's version
      {"v13.pdf", "v16.pdf", "1.6"},  // an older target is raised
      {"v17.pdf", "v16.pdf", "1.7"},  // a newer target keeps its own
      {"v16.pdf", "v13.pdf", "1.6"},
  };
  for (const Case& c : cases) {
    DocPtr target(*c.target ? OpenDoc(dir + "/" + c.target) : PDDocCreate());
    DocPtr source(OpenDoc(dir + "/" + c.source));
    PDDocInsertPages(target.get(), PDLastPage, source.get(), 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(version(target.get()), c.expected) << c.target << " + " << c.source;
    const std::string out = dir + "/out-" + (*c.target ? c.target : "new.pdf");
    SaveDoc(target.get(), out);
    EXPECT_EQ(saved(out), c.expected) << c.target << " + " << c.source;
  }
  // Pages replaced by another document's raise the version too.
  DocPtr target(OpenDoc(dir + "/v13.pdf"));
  DocPtr source(OpenDoc(dir + "/v17.pdf"));
  PDDocReplacePages(target.get(), 0, source.get(), 1, 1, false, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(version(target.get()), "1.7");
}

TEST(HostPages, InsertBeforeFirstAfterLastAndFromItself) {
  const std::string dir = ScratchDir("insert-self");
  MakePdf(dir + "/doc.pdf", 3, true);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  PDDocInsertPages(doc.get(), PDBeforeFirstPage, doc.get(), 2, 1, 0, nullptr, nullptr, nullptr, nullptr);
  PDDocInsertPages(doc.get(), PDLastPage, doc.get(), 1, 2, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{2, 0, 1, 2, 0, 1}));
  // A copy within the document is a page of its own with annotations of its own.
  PDPage a = PDDocAcquirePage(doc.get(), 0);
  PDPage b = PDDocAcquirePage(doc.get(), 3);
  EXPECT_FALSE(CosObjEqual(PDPageGetCosObj(a), PDPageGetCosObj(b)));
  CosObj annotsA = CosDictGet(PDPageGetCosObj(a), A("Annots"));
  CosObj annotsB = CosDictGet(PDPageGetCosObj(b), A("Annots"));
  EXPECT_FALSE(CosObjEqual(CosArrayGet(annotsA, 0), CosArrayGet(annotsB, 0)));
  PDPageRelease(a);
  PDPageRelease(b);
  EXPECT_THROW(PDDocInsertPages(doc.get(), 6, doc.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr), HostException);
  EXPECT_THROW(PDDocInsertPages(doc.get(), 0, doc.get(), 5, 2, 0, nullptr, nullptr, nullptr, nullptr), HostException);
  SaveDoc(doc.get(), dir + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

TEST(HostPages, DeleteMoveReplaceNotifications) {
  const std::string dir = ScratchDir("delete-move");
  MakePdf(dir + "/doc.pdf", 6);
  MakePdf(dir + "/other.pdf", 3);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  DocPtr other(OpenDoc(dir + "/other.pdf"));
  Recorder rec;
  PDDocDeletePages(doc.get(), 1, 2, nullptr, nullptr);
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{0, 3, 4, 5}));
  PDDocMovePage(doc.get(), PDBeforeFirstPage, 3);  // last page to the front
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{5, 0, 3, 4}));
  PDDocMovePage(doc.get(), 2, 0);  // front page after page 2
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{0, 3, 5, 4}));
  PDDocReplacePages(doc.get(), 1, other.get(), 1, 2, false, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{0, 1, 2, 4}));
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"WillDelete 1-2", "DidDelete 1-2", "WillMove -1 3-3", "DidMove -1 3-3",
                                      "WillMove 2 0-0", "DidMove 2 0-0", "WillReplace 1-2 1-2", "DidReplace 1-2 1-2"}));
  EXPECT_THROW(PDDocDeletePages(doc.get(), 2, 9, nullptr, nullptr), HostException);
  SaveDoc(doc.get(), dir + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

TEST(HostPages, ContentsChangedNotification) {
  DocPtr doc(PDDocCreate());
  PDPage page = PDDocCreatePage(doc.get(), -1, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0});
  CosDoc cos = PDDocGetCosDoc(doc.get());
  ASStm stm = ASMemStmRdOpen("0 0 m 10 10 l S", 15);
  CosObj contents = CosNewStream(cos, true, stm, -1, false, CosNewNull(), CosNewNull(), -1);
  ASStmClose(stm);
  Recorder rec;
  PDPageSetCosContents(page, contents);
  PDPageNotifyContentsDidChange(page);
  PDPageNotifyContentsDidChangeEx(page, false);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"ContentsDidChange 0 invalidate", "ContentsDidChange 0"}));
  EXPECT_TRUE(CosObjEqual(CosDictGet(PDPageGetCosObj(page), A("Contents")), contents));
  PDPageRelease(page);
}

TEST(HostPages, InjectedFailuresLeaveHandledPagesInPlace) {
  const std::string dir = ScratchDir("inject");
  MakePdf(dir + "/doc.pdf", 3);
  MakePdf(dir + "/src.pdf", 5);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  Recorder rec;
  const ASErrorCode refused = ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrInsertRefused);
  zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Insert, 2, refused);
  try {
    PDDocInsertPages(doc.get(), 0, src.get(), 0, 5, 0, nullptr, nullptr, nullptr, nullptr);
    FAIL() << "no error";
  } catch (const HostException& e) {
    EXPECT_EQ(e.code(), refused);
  }
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{0, 0, 1, 1, 2}));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"WillInsert 0 0-4", "DidInsert 0 0-4 error"}));
  // The failure fires once.
  PDDocInsertPages(doc.get(), PDLastPage, src.get(), 4, 1, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 6);

  rec.events.clear();
  const ASErrorCode inUse = ErrBuildCode(ErrAlways, ErrSysPDDoc, pdErrPageInUse);
  zvhost::HostFailPageOperationAfter(zvhost::PageOperation::Delete, 1, inUse);
  EXPECT_THROW(PDDocDeletePages(doc.get(), 1, 3, nullptr, nullptr), HostException);
  EXPECT_EQ(Widths(doc.get()), (std::vector<ASInt32>{0, 1, 1, 2, 4}));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"WillDelete 1-3", "DidDelete 1-3 error"}));
  SaveDoc(doc.get(), dir + "/out.pdf");
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

TEST(HostPages, CancelStopsInsertionAndReportsWhatArrived) {
  const std::string dir = ScratchDir("cancel");
  MakePdf(dir + "/src.pdf", 4);
  DocPtr doc(PDDocCreate());
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  PDPage page = PDDocCreatePage(doc.get(), -1, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0});
  PDPageRelease(page);
  Recorder rec;
  int polls = 0;
  PDDocInsertPages(
      doc.get(), 0, src.get(), 0, 4, 0, nullptr, nullptr,
      [](void* data) -> ASBool { return ++*static_cast<int*>(data) > 2; }, &polls);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 3);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"WillInsert 0 0-3", "DidInsert 0 0-1"}));
}

TEST(HostPages, MisreportedPageNumbers) {
  DocPtr doc(PDDocCreate());
  PDPage first = PDDocCreatePage(doc.get(), -1, ASFixedRect{0, 100 * fixedOne, 100 * fixedOne, 0});
  zvhost::HostMisreportPageNumbers(1, 5);
  EXPECT_EQ(PDPageGetNumber(first), 5);
  EXPECT_EQ(PDPageGetNumber(first), 0);
  zvhost::HostMisreportPageNumbers(2, -1);
  EXPECT_EQ(PDPageNumFromCosObj(PDPageGetCosObj(first)), -1);
  EXPECT_EQ(PDPageNumFromCosObj(PDPageGetCosObj(first)), -1);
  EXPECT_EQ(PDPageNumFromCosObj(PDPageGetCosObj(first)), 0);
  EXPECT_EQ(PDPageNumFromCosObj(CosNewDict(PDDocGetCosDoc(doc.get()), true, 0)), -1);
  PDPageRelease(first);
}

TEST(HostPages, PageRecordsFollowTheirPages) {
  const std::string dir = ScratchDir("records");
  MakePdf(dir + "/doc.pdf", 4);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  PDPage p2 = PDDocAcquirePage(doc.get(), 2);
  PDPage again = PDDocAcquirePage(doc.get(), 2);
  EXPECT_EQ(p2, again);  // one record per page, counted
  PDPageRelease(again);
  PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
  EXPECT_EQ(PDPageGetNumber(p2), 1);
  PDDocDeletePages(doc.get(), 1, 1, nullptr, nullptr);
  EXPECT_EQ(PDPageGetNumber(p2), -1);  // the page is gone
  EXPECT_THROW(PDPageGetRotate(p2), HostException);
  PDPageRelease(p2);
  EXPECT_THROW(PDDocAcquirePage(doc.get(), 2), HostException);
}

// Page records remember where their page was found: every insertion,
// deletion, move and replacement must be noticed by the number, the page
// object and the page-number-from-object answers of records acquired before.
TEST(HostPages, PageRecordsNoticeEveryChangeOfThePageList) {
  const std::string dir = ScratchDir("record-index");
  MakePdf(dir + "/doc.pdf", 5);
  MakePdf(dir + "/other.pdf", 3);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  DocPtr other(OpenDoc(dir + "/other.pdf"));
  std::vector<PDPage> held;
  std::vector<CosObj> objects;
  for (ASInt32 i = 0; i < 5; ++i) {
    held.push_back(PDDocAcquirePage(doc.get(), i));
    objects.push_back(PDPageGetCosObj(held.back()));
    EXPECT_EQ(PDPageGetNumber(held.back()), i);  // remembered from here on
  }
  const ASFixedRect box{0, 792 * fixedOne, 700 * fixedOne, 0};
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"new page in front", [&] { PDPageRelease(PDDocCreatePage(doc.get(), -1, box)); }},
      {"pages of another document inserted after page 1",
       [&] { PDDocInsertPages(doc.get(), 1, other.get(), 0, 3, 0, nullptr, nullptr, nullptr, nullptr); }},
      {"last page moved to the front",
       [&] { PDDocMovePage(doc.get(), PDBeforeFirstPage, PDDocGetNumPages(doc.get()) - 1); }},
      {"front page moved after page 3", [&] { PDDocMovePage(doc.get(), 3, 0); }},
      {"two pages in front deleted", [&] { PDDocDeletePages(doc.get(), 0, 1, nullptr, nullptr); }},
      {"a held page replaced",
       [&] {
         PDDocReplacePages(doc.get(), PDPageGetNumber(held[2]), other.get(), 0, 1, false, nullptr, nullptr, nullptr,
                           nullptr);
       }},
      {"a held page deleted",
       [&] {
         const ASInt32 n = PDPageGetNumber(held[3]);
         PDDocDeletePages(doc.get(), n, n, nullptr, nullptr);
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Where each held page really is: acquiring by number gives the record of the page there.
    std::vector<ASInt32> where(held.size(), -1);
    for (ASInt32 n = 0; n < PDDocGetNumPages(doc.get()); ++n) {
      PDPage page = PDDocAcquirePage(doc.get(), n);
      for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i] == page) where[i] = n;
      PDPageRelease(page);
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i));
      EXPECT_EQ(PDPageGetNumber(held[i]), where[i]);
      if (where[i] < 0) {
        EXPECT_THROW(PDPageGetCosObj(held[i]), HostException);
        continue;
      }
      EXPECT_TRUE(CosObjEqual(PDPageGetCosObj(held[i]), objects[i]));
      EXPECT_EQ(PDPageNumFromCosObj(objects[i]), where[i]);
      EXPECT_EQ(PageWidth(doc.get(), where[i]), 612 + static_cast<ASInt32>(i));
    }
  }
  for (PDPage page : held) PDPageRelease(page);
}

// A thousand-page document: every page keeps its number through a large
// insertion, and both results save as valid files. (Timing is measured
// outside the test suite; timed assertions are unreliable on a shared machine.)
TEST(HostPages, AThousandPagesOpenInsertAndSave) {
  const std::string dir = ScratchDir("thousand");
  MakePdf(dir + "/big.pdf", 1000);
  DocPtr doc(OpenDoc(dir + "/big.pdf"));
  DocPtr copy(PDDocCreate());
  PDDocInsertPages(copy.get(), PDBeforeFirstPage, doc.get(), 0, 1000, 0, nullptr, nullptr, nullptr, nullptr);
  PDDocInsertPages(doc.get(), 499, doc.get(), 0, 1000, 0, nullptr, nullptr, nullptr, nullptr);
  ASInt32 sum = 0;
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc.get()); ++i) {
    PDPage page = PDDocAcquirePage(doc.get(), i);
    sum += PDPageGetNumber(page) == i;
    PDPageRelease(page);
  }
  EXPECT_EQ(sum, 2000);
  SaveDoc(doc.get(), dir + "/out.pdf");
  SaveDoc(copy.get(), dir + "/copy.pdf");
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  EXPECT_TRUE(QpdfCheck(dir + "/copy.pdf"));
}

TEST(HostPages, DisplayedSizeThroughTheDefaultMatrix) {
  // The width and height as displayed: the box's diagonal transformed by
  // the default matrix without its translation, both made positive.
  DocPtr doc(PDDocCreate());
  PDPage page = PDDocCreatePage(doc.get(), -1, ASFixedRect{0, 300 * fixedOne, 200 * fixedOne, 0});
  struct Case {
    PDRotate rotate;
    ASFixed width, height;
  } cases[] = {{0, 200, 300}, {90, 300, 200}, {180, 200, 300}, {270, 300, 200}};
  for (const Case& c : cases) {
    PDPageSetRotate(page, c.rotate);
    ASFixedMatrix m{};
    PDPageGetDefaultMatrix(page, &m);
    m.h = m.v = 0;
    const ASFixedPoint diagonal{200 * fixedOne, 300 * fixedOne};
    ASFixedPoint size{};
    ASFixedMatrixTransform(&size, &m, &diagonal);
    EXPECT_EQ(std::abs(size.h), c.width * fixedOne) << c.rotate;
    EXPECT_EQ(std::abs(size.v), c.height * fixedOne) << c.rotate;
  }
  PDPageRelease(page);
  // Saturation instead of overflow.
  const ASFixedMatrix big{0x7FFFFFFF, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0};
  const ASFixedPoint far{0x7FFFFFFF, -0x7FFFFFFF};
  ASFixedPoint out{};
  ASFixedMatrixTransform(&out, &big, &far);
  EXPECT_EQ(out.h, INT32_MAX);
  EXPECT_EQ(out.v, -INT32_MAX);
}

TEST(HostPages, EachInsertionMakesFreshCopies) {
  // Inserting the same source page again, after the first copy was changed
  // or deleted, gives a new copy of the source as it is, not the old copy.
  const std::string dir = ScratchDir("fresh-copies");
  MakePdf(dir + "/src.pdf", 2, true);
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  PDDocInsertPages(doc.get(), -1, src.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  PDPage first = PDDocAcquirePage(doc.get(), 0);
  CosDictPut(PDPageGetCosObj(first), A("VELM_Mark"), CosNewInteger(cos, false, 1));
  CosObj firstResources = PDPageGetCosResources(first);
  CosDictPut(firstResources, A("VELM_Res"), CosNewInteger(cos, false, 1));
  CosObj firstAnnot = CosArrayGet(CosDictGet(PDPageGetCosObj(first), A("Annots")), 0);
  PDPageRelease(first);

  PDDocInsertPages(doc.get(), 0, src.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  PDPage second = PDDocAcquirePage(doc.get(), 1);
  CosObj secondDict = PDPageGetCosObj(second);
  EXPECT_FALSE(CosDictKnown(secondDict, A("VELM_Mark")));
  EXPECT_FALSE(CosDictKnown(PDPageGetCosResources(second), A("VELM_Res")));
  EXPECT_FALSE(CosObjEqual(CosArrayGet(CosDictGet(secondDict, A("Annots")), 0), firstAnnot));
  PDPageRelease(second);

  PDDocDeletePages(doc.get(), 0, 1, nullptr, nullptr);
  PDDocInsertPages(doc.get(), -1, src.get(), 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  PDPage third = PDDocAcquirePage(doc.get(), 0);
  EXPECT_FALSE(CosDictKnown(PDPageGetCosObj(third), A("VELM_Mark")));
  PDPageRelease(third);
  // The copies keep their data after the source is closed.
  src.reset();
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  EXPECT_EQ(RenderPage(dir + "/out.pdf", 1), RenderPage(dir + "/src.pdf", 1));
}

TEST(HostPages, LinksAmongInsertedPagesLeadToTheCopies) {
  // Links of the source lead forwards and backwards among its pages; in each
  // insertion of all of them (straight from the source, then again through an
  // intermediate document) every copied link leads to the copy of its page.
  const std::string dir = ScratchDir("relink");
  MakePdf(dir + "/src.pdf", 3);
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  CosDoc srcCos = PDDocGetCosDoc(src.get());
  const auto pageObj = [](PDDoc d, ASInt32 i) {
    PDPage p = PDDocAcquirePage(d, i);
    CosObj o = PDPageGetCosObj(p);
    PDPageRelease(p);
    return o;
  };
  // {page with the link, page it leads to, through a go-to action}
  const struct Link {
    ASInt32 on, to;
    bool action;
  } links[] = {{0, 2, false}, {1, 2, true}, {2, 0, false}, {2, 1, true}};
  for (const Link& l : links) {
    CosObj dest = CosNewArray(srcCos, false, 2);
    CosArrayPut(dest, 0, pageObj(src.get(), l.to));
    CosArrayPut(dest, 1, CosNewName(srcCos, false, A("Fit")));
    CosObj annot = CosNewDict(srcCos, true, 3);
    CosDictPut(annot, A("Subtype"), CosNewName(srcCos, false, A("Link")));
    if (l.action) {
      CosObj action = CosNewDict(srcCos, false, 2);
      CosDictPut(action, A("S"), CosNewName(srcCos, false, A("GoTo")));
      CosDictPut(action, A("D"), dest);
      CosDictPut(annot, A("A"), action);
    } else {
      CosDictPut(annot, A("Dest"), dest);
    }
    CosObj page = pageObj(src.get(), l.on);
    CosObj annots = CosDictGet(page, A("Annots"));
    if (CosObjGetType(annots) != CosArray) {
      annots = CosNewArray(srcCos, false, 2);
      CosDictPut(page, A("Annots"), annots);
      annots = CosDictGet(page, A("Annots"));
    }
    CosArrayInsert(annots, CosArrayLength(annots), annot);
  }
  DocPtr doc(PDDocCreate());
  for (ASInt32 round = 0; round < 2; ++round) {
    PDDocInsertPages(doc.get(), PDDocGetNumPages(doc.get()) - 1, src.get(), 0, 3, 0, nullptr, nullptr, nullptr,
                     nullptr);
    std::vector<ASInt32> seen(3, 0);
    for (const Link& l : links) {
      CosObj annot = CosArrayGet(CosDictGet(pageObj(doc.get(), 3 * round + l.on), A("Annots")), seen[l.on]++);
      CosObj dest = l.action ? CosDictGet(CosDictGet(annot, A("A")), A("D")) : CosDictGet(annot, A("Dest"));
      EXPECT_TRUE(CosObjEqual(CosArrayGet(dest, 0), pageObj(doc.get(), 3 * round + l.to)))
          << "round " << round << ": link on " << l.on << " to " << l.to;
    }
  }
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

TEST(HostPages, CopiesWithoutAnnotationsLeaveTheSourcesAnnotationsInPlace) {
  // The first insertion copies straight from the source, the second through
  // an intermediate document: neither copy has annotations, the source keeps
  // its own, and the copies save as a sound file.
  const std::string dir = ScratchDir("no-annots");
  MakePdf(dir + "/src.pdf", 2, true);
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  DocPtr doc(PDDocCreate());
  for (int round = 0; round < 2; ++round) {
    PDDocInsertPages(doc.get(), PDDocGetNumPages(doc.get()) - 1, src.get(), 0, 2, PDInsertWithoutAnnots, nullptr,
                     nullptr, nullptr, nullptr);
    for (ASInt32 i = 0; i < 2; ++i) {
      PDPage copy = PDDocAcquirePage(doc.get(), 2 * round + i);
      EXPECT_EQ(PDPageGetNumAnnots(copy), 0) << "round " << round << " page " << i;
      PDPageRelease(copy);
    }
    PDPage original = PDDocAcquirePage(src.get(), 0);
    EXPECT_EQ(PDPageGetNumAnnots(original), 1) << "round " << round;
    PDPageRelease(original);
  }
  EXPECT_FALSE(PDDocGetFlags(src.get()) & PDDocNeedsSave);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

TEST(HostPages, ARaisingListenerStopsNeitherOthersNorTheOperation) {
  const std::string dir = ScratchDir("raising-listener");
  MakePdf(dir + "/doc.pdf", 3);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  void* raising = reinterpret_cast<void*>(
      +[](PDDoc, ASInt32, ASInt32, void*) { ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrGeneral)); });
  AVAppRegisterNotification(PDDocWillDeletePagesNSEL, A("HostTests"), raising, nullptr);
  {
    Recorder rec;
    PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"WillDelete 0-0", "DidDelete 0-0"}));
  }
  AVAppUnregisterNotification(PDDocWillDeletePagesNSEL, A("HostTests"), raising, nullptr);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 2);
}

TEST(HostPages, ListenersThatChangeTheDocumentCannotMisleadTheOperation) {
  // A will-listener that deletes pages leaves the operation with a page
  // range that no longer exists: a host error, not a crash.
  const std::string dir = ScratchDir("meddling-listener");
  MakePdf(dir + "/doc.pdf", 4);
  DocPtr doc(OpenDoc(dir + "/doc.pdf"));
  DocPtr other(OpenDoc(dir + "/doc.pdf"));
  static bool busy = false;
  void* meddler = reinterpret_cast<void*>(+[](PDDoc d, ASInt32, ASInt32, void*) {
    if (busy || PDDocGetNumPages(d) < 2) return;
    busy = true;
    PDDocDeletePages(d, 1, PDDocGetNumPages(d) - 1, nullptr, nullptr);
    busy = false;
  });
  AVAppRegisterNotification(PDDocWillDeletePagesNSEL, A("HostTests"), meddler, nullptr);
  EXPECT_THROW(PDDocDeletePages(doc.get(), 2, 3, nullptr, nullptr), HostException);
  AVAppUnregisterNotification(PDDocWillDeletePagesNSEL, A("HostTests"), meddler, nullptr);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);

  void* shrinkSource = reinterpret_cast<void*>(+[](PDDoc, ASInt32, PDDoc src, ASInt32, ASInt32, void*) {
    if (PDDocGetNumPages(src) > 1) PDDocDeletePages(src, 1, PDDocGetNumPages(src) - 1, nullptr, nullptr);
  });
  AVAppRegisterNotification(PDDocWillInsertPagesNSEL, A("HostTests"), shrinkSource, nullptr);
  EXPECT_THROW(PDDocInsertPages(doc.get(), 0, other.get(), 1, 3, 0, nullptr, nullptr, nullptr, nullptr), HostException);
  AVAppUnregisterNotification(PDDocWillInsertPagesNSEL, A("HostTests"), shrinkSource, nullptr);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
}

TEST(HostPages, ReleasedPageKeepsItsPlaceBoxesResourcesAndAnnotations) {
  // A released work copy loses its contents and private entries (and the
  // host's records of them), keeps what its place, deletion and the sheets
  // that share its resources need; the page after it keeps its number and
  // its content, and the document saves and renders as before.
  const std::string dir = ScratchDir("release-page");
  MakePdf(dir + "/src.pdf", 3, true);
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  DocPtr doc(PDDocCreate());
  CosDoc cos = PDDocGetCosDoc(doc.get());
  PDDocInsertPages(doc.get(), -1, src.get(), 0, 3, 0, nullptr, nullptr, nullptr, nullptr);
  PDPage first = PDDocAcquirePage(doc.get(), 0);
  const CosObj dict = PDPageGetCosObj(first);
  const CosObj stamp = CosNewDict(cos, false, 2);
  const CosObj stampTime = CosNewString(cos, false, "D:2026", 6);
  CosDictPut(stamp, A("D"), stampTime);
  CosDictPut(dict, A("VELM_pageid"), stamp);
  const CosObj resources = PDPageGetCosResources(first);
  const CosObj contents = CosDictGet(dict, A("Contents"));
  ASFixedRect media{};
  PDPageGetMediaBox(first, &media);
  PDPageRelease(first);
  ASSERT_NE(CosObjGetType(contents), CosNull);

  PDDocReleasePage(doc.get(), 0);
  EXPECT_EQ(PDDocGetNumPages(doc.get()), 3);
  EXPECT_FALSE(CosDictKnown(dict, A("Contents")));
  EXPECT_FALSE(CosDictKnown(dict, A("VELM_pageid")));
  for (const char* kept : {"Type", "Parent", "Resources", "MediaBox", "Annots"})
    EXPECT_TRUE(CosDictKnown(dict, A(kept))) << kept;
  EXPECT_TRUE(CosObjEqual(CosDictGet(dict, A("Resources")), resources));
  // The removed direct values are no longer the host's to hand out; the
  // content stream stays until its last user destroys it.
  EXPECT_THROW(CosObjGetType(stamp), HostException);
  EXPECT_THROW(CosObjGetType(stampTime), HostException);
  EXPECT_EQ(CosObjGetType(contents), CosStream);
  // Keys put in this session are forgotten by the enumeration too.
  int seen = 0;
  CosObjEnum(
      dict,
      [](CosObj key, CosObj, void* d) -> ASBool {
        if (CosNameValue(key) == A("VELM_pageid")) ++*static_cast<int*>(d);
        return true;
      },
      &seen);
  EXPECT_EQ(seen, 0);
  first = PDDocAcquirePage(doc.get(), 0);
  ASFixedRect after{};
  PDPageGetMediaBox(first, &after);
  PDPageRelease(first);
  EXPECT_EQ(after.right, media.right);
  EXPECT_EQ(after.top, media.top);
  EXPECT_THROW(PDDocReleasePage(doc.get(), 3), HostException);

  CosObjDestroy(contents);
  PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  EXPECT_EQ(RenderPage(dir + "/out.pdf", 1), RenderPage(dir + "/src.pdf", 2));
}

namespace {

// A document whose pages each draw with a font of their own, as a producer
// of subset fonts writes them: the widths and descriptor of every font repeat
// the same numbers and names, and each page has /Rotate 90 of its own.
std::string MakeOwnFontsPdf(const std::string& path, int n) {
  QPDF q;
  q.emptyPDF();
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle descriptor = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /Sub+Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] /ItalicAngle 0 "
        "/Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 >>"));
    QPDFObjectHandle font = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 36 "
        "/Widths [278 278 556 556.0 556.5] /Encoding << /Differences [32 /space /exclam] >> >>"));
    font.replaceKey("/FontDescriptor", descriptor);
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Rotate 90 >>");
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "BT /F1 24 Tf 72 700 Td ( !\"#$) Tj ET"));
    q.addPage(q.makeIndirectObject(page), false);
  }
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  return path;
}

// The font F1 of every page as written (its widths, encoding and
// descriptor), with the page's rotation.
std::vector<std::string> FontTexts(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  std::vector<std::string> texts;
  for (QPDFObjectHandle page : q.getAllPages()) {
    QPDFObjectHandle font = page.getKey("/Resources").getKey("/Font").getKey("/F1");
    texts.push_back(font.getKey("/Widths").unparse() + font.getKey("/Encoding").unparse() +
                    font.getKey("/FontDescriptor").unparseResolved() + page.getKey("/Rotate").unparse());
  }
  return texts;
}

// Item k of the widths of the font F1 of page n.
CosObj WidthOfPage(PDDoc doc, ASInt32 n, ASTArraySize k) {
  PDPage page = PDDocAcquirePage(doc, n);
  const CosObj font = CosDictGet(CosDictGet(PDPageGetCosResources(page), A("Font")), A("F1"));
  PDPageRelease(page);
  return CosArrayGet(CosDictGet(font, A("Widths")), k);
}

// The /Rotate of page n's own dictionary.
CosObj RotateOfPage(PDDoc doc, ASInt32 n) {
  PDPage page = PDDocAcquirePage(doc, n);
  const CosObj rotate = CosDictGet(PDPageGetCosObj(page), A("Rotate"));
  PDPageRelease(page);
  return rotate;
}

}  // namespace

TEST(HostPages, CopiedFontsShareTheirNumbersAndNamesAndWriteTheSame) {
  // Pages copied in from another document hold one object per number and
  // name (an embedded font per page would otherwise bring a hundred numbers
  // of its own), in fonts, their widths, descriptors and encodings alike;
  // numbers of other forms (556 and 556.0) stay apart, the pages keep their
  // own values, and the saved file is the source's text.
  const std::string dir = ScratchDir("copied-scalars");
  MakeOwnFontsPdf(dir + "/src.pdf", 3);
  DocPtr src(OpenDoc(dir + "/src.pdf"));
  DocPtr doc(PDDocCreate());
  PDDocInsertPages(doc.get(), -1, src.get(), 0, 3, 0, nullptr, nullptr, nullptr, nullptr);
  for (ASTArraySize k = 0; k < 5; ++k) {
    EXPECT_TRUE(CosObjEqual(WidthOfPage(doc.get(), 0, k), WidthOfPage(doc.get(), 2, k))) << k;
    EXPECT_FALSE(CosObjEqual(WidthOfPage(doc.get(), 0, k), WidthOfPage(src.get(), 0, k))) << k;
  }
  EXPECT_TRUE(CosObjEqual(WidthOfPage(doc.get(), 0, 0), WidthOfPage(doc.get(), 1, 1)));
  EXPECT_FALSE(CosObjEqual(WidthOfPage(doc.get(), 0, 2), WidthOfPage(doc.get(), 0, 3)));
  EXPECT_EQ(CosFloatValue(WidthOfPage(doc.get(), 2, 4)), 556.5f);
  EXPECT_FALSE(CosObjEqual(RotateOfPage(doc.get(), 0), RotateOfPage(doc.get(), 1)));

  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  EXPECT_EQ(FontTexts(dir + "/out.pdf"), FontTexts(dir + "/src.pdf"));
  EXPECT_EQ(RenderPage(dir + "/out.pdf", 3), RenderPage(dir + "/src.pdf", 3));
}

TEST(HostPages, SourceObjectsReadForACopyShareTheirNumbersAndNamesAndWriteTheSame) {
  // What a copy reads out of the source (its fonts, widths, descriptors and
  // encodings) holds one object per number and name afterwards, in the
  // source too, whether the pages are inserted or replace others: the
  // source's thousands of embedded fonts would otherwise stay read in with a
  // hundred numbers of their own each. A number handed out before keeps its
  // value, the pages keep their own values, and the source saves as before.
  struct Case {
    const char* name;
    bool replace;
  };
  for (const Case& c : {Case{"insert", false}, Case{"replace", true}}) {
    SCOPED_TRACE(c.name);
    const std::string dir = ScratchDir(std::string("read-scalars-") + c.name);
    MakeOwnFontsPdf(dir + "/src.pdf", 3);
    DocPtr src(OpenDoc(dir + "/src.pdf"));
    DocPtr doc(c.replace ? OpenDoc(MakeOwnFontsPdf(dir + "/target.pdf", 3)) : PDDocCreate());
    const CosObj heldBefore = WidthOfPage(src.get(), 2, 4);
    for (ASTArraySize k = 0; k < 5; ++k)
      EXPECT_FALSE(CosObjEqual(WidthOfPage(src.get(), 0, k), WidthOfPage(src.get(), 2, k))) << k;
    if (c.replace) PDDocReplacePages(doc.get(), 0, src.get(), 0, 3, false, nullptr, nullptr, nullptr, nullptr);
    else PDDocInsertPages(doc.get(), -1, src.get(), 0, 3, 0, nullptr, nullptr, nullptr, nullptr);
    for (ASTArraySize k = 0; k < 5; ++k)
      EXPECT_TRUE(CosObjEqual(WidthOfPage(src.get(), 0, k), WidthOfPage(src.get(), 2, k))) << k;
    EXPECT_FALSE(CosObjEqual(WidthOfPage(src.get(), 0, 2), WidthOfPage(src.get(), 0, 3)));
    EXPECT_EQ(CosFloatValue(heldBefore), 556.5f);
    EXPECT_FALSE(CosObjEqual(RotateOfPage(src.get(), 0), RotateOfPage(src.get(), 1)));

    SaveDoc(src.get(), dir + "/src-saved.pdf", PDSaveFull | PDSaveCopy);
    SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_TRUE(QpdfCheck(dir + "/src-saved.pdf"));
    EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
    EXPECT_EQ(FontTexts(dir + "/src-saved.pdf"), FontTexts(dir + "/src.pdf"));
    EXPECT_EQ(FontTexts(dir + "/out.pdf"), FontTexts(dir + "/src.pdf"));
  }
}
