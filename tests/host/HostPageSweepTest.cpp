// The sweep after every page operation, on files of real producers
// (tests/fixtures/: WeasyPrint's tagged pages, LibreOffice Impress's tagged
// slides, pdfTeX's article thread and destinations by page number, its
// layers and a field of two widgets): what referred to a page that left the
// tree follows its successor or goes, and the saved file holds no page
// outside its tree (tests/support/PageTreeCheck.h).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include "PdfFixtures.h"
#include "tests/support/PageTreeCheck.h"

using namespace pdftest;

namespace page_sweep_test {

std::string Fixture(const std::string& name) { return std::string(ZV_SOURCE_DIR) + "/tests/fixtures/" + name; }

const char* const kWeasy = "weasyprint/tagged.pdf";
const char* const kSlides = "libreoffice/slides.pdf";
const char* const kThreads = "pdftex/threads.pdf";
const char* const kLayers = "pdftex/layers.pdf";

// Where a destination leads: the page's index in the tree, "#N" for a page
// number, "-" for none, "gone" for a page outside the tree; a view other
// than the destination's own place, "/Fit" of a page that holds it, is
// added ("2/Fit").
class Reader {
 public:
  explicit Reader(const std::string& path) {
    q_.setSuppressWarnings(true);
    q_.processFile(path.c_str());
    pages_ = q_.getAllPages();
    for (std::size_t i = 0; i < pages_.size(); ++i) index_[pages_[i].getObjGen()] = static_cast<int>(i);
    root_ = q_.getRoot();
  }

  QPDF& q() { return q_; }
  const std::vector<QPDFObjectHandle>& pages() const { return pages_; }

  std::string PageOf(QPDFObjectHandle d, bool withView = false) {
    if (d.isName() && root_.getKey("/Dests").isDictionary()) d = root_.getKey("/Dests").getKey(d.getName());
    if (d.isString()) {
      QPDFObjectHandle found;
      QPDFNameTreeObjectHelper tree(root_.getKey("/Names").getKey("/Dests"), q_);
      d = tree.findObject(d.getUTF8Value(), found) ? found : QPDFObjectHandle::newNull();
    }
    if (d.isDictionary()) d = d.getKey("/D");
    if (!d.isArray() || d.getArrayNItems() < 1) return "-";
    QPDFObjectHandle page = d.getArrayItem(0);
    std::string view = withView && d.getArrayNItems() >= 2 ? d.getArrayItem(1).unparse() : "";
    if (page.isInteger()) return "#" + std::to_string(page.getIntValue()) + view;
    if (!page.isIndirect()) return "null";
    const auto found = index_.find(page.getObjGen());
    return (found == index_.end() ? std::string("gone") : std::to_string(found->second)) + view;
  }

  // The destination of an outline item or link: its "Dest", else its go-to action's "D".
  QPDFObjectHandle DestOf(QPDFObjectHandle holder) {
    if (holder.hasKey("/Dest")) return holder.getKey("/Dest");
    QPDFObjectHandle action = holder.getKey("/A");
    return action.isDictionary() ? action.getKey("/D") : QPDFObjectHandle::newNull();
  }

  // "open:P outline:Title:P,... names:name:P,... links:pI:P,..." (items
  // under an item after it, marked by ">").
  std::string Navigation(bool withView = false) {
    std::string out = "open:";
    QPDFObjectHandle open = root_.getKey("/OpenAction");
    out += open.isArray() ? PageOf(open, withView) : open.isDictionary() ? PageOf(open.getKey("/D"), withView) : "-";
    out += " outline:";
    std::function<void(QPDFObjectHandle, const std::string&)> walk = [&](QPDFObjectHandle node,
                                                                         const std::string& indent) {
      for (QPDFObjectHandle it = node.getKey("/First"); it.isDictionary(); it = it.getKey("/Next")) {
        out += indent + it.getKey("/Title").getUTF8Value() + ":" + PageOf(DestOf(it), withView) + ",";
        walk(it, indent + ">");
      }
    };
    walk(root_.getKey("/Outlines"), "");
    out += " names:";
    if (root_.getKey("/Names").isDictionary()) {
      QPDFNameTreeObjectHelper tree(root_.getKey("/Names").getKey("/Dests"), q_);
      for (auto& [key, value] : tree) out += key + ":" + PageOf(value, withView) + ",";
    }
    out += " links:";
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      QPDFObjectHandle annots = pages_[i].getKey("/Annots");
      if (!annots.isArray()) continue;
      for (QPDFObjectHandle annot : annots.getArrayAsVector())
        if (annot.getKey("/Subtype").isName() && annot.getKey("/Subtype").getName() == "/Link")
          out += "p" + std::to_string(i) + ":" + PageOf(DestOf(annot), withView) + ",";
    }
    return out;
  }

  // Each thread's beads by the index of their page ("0,1,2;" a thread).
  std::string Threads() {
    std::string out;
    QPDFObjectHandle threads = root_.getKey("/Threads");
    if (!threads.isArray()) return "none";
    for (QPDFObjectHandle thread : threads.getArrayAsVector()) {
      std::set<QPDFObjGen> seen;
      for (QPDFObjectHandle bead = thread.getKey("/F"); bead.isDictionary() && seen.insert(bead.getObjGen()).second;
           bead = bead.getKey("/N")) {
        const auto found = index_.find(bead.getKey("/P").getObjGen());
        out += (found == index_.end() ? std::string("gone") : std::to_string(found->second)) + ",";
      }
      out += ";";
    }
    return out;
  }

  // The structure tree: "E elements on pages 0 1 2; keys 0 1 2" with the
  // number of elements, the indices of the pages they name ("gone" for
  // one outside the tree) and the keys of the parent tree.
  std::string Structure() {
    QPDFObjectHandle tree = root_.getKey("/StructTreeRoot");
    if (!tree.isDictionary()) return "no tree";
    int elements = 0;
    std::set<std::string> on;
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> stack{tree};
    while (!stack.empty()) {
      QPDFObjectHandle e = stack.back();
      stack.pop_back();
      if (e.isIndirect() && !seen.insert(e.getObjGen()).second) continue;
      if (e.getKey("/Pg").isIndirect()) {
        const auto found = index_.find(e.getKey("/Pg").getObjGen());
        on.insert(found == index_.end() ? "gone" : std::to_string(found->second));
      }
      QPDFObjectHandle k = e.getKey("/K");
      std::vector<QPDFObjectHandle> kids = k.isArray() ? k.getArrayAsVector() : std::vector<QPDFObjectHandle>{k};
      for (QPDFObjectHandle kid : kids)
        if (kid.isDictionary()) {
          stack.push_back(kid);
          const std::string type = kid.getKey("/Type").isName() ? kid.getKey("/Type").getName() : "";
          if (type != "/MCR" && type != "/OBJR") ++elements;
        }
    }
    std::string out = std::to_string(elements) + " elements on pages";
    for (const std::string& p : on) out += " " + p;
    out += "; keys";
    std::vector<QPDFObjectHandle> nodes{tree.getKey("/ParentTree")};
    std::set<long long> keys;
    while (!nodes.empty()) {
      QPDFObjectHandle node = nodes.back();
      nodes.pop_back();
      if (!node.isDictionary()) continue;
      if (node.getKey("/Nums").isArray())
        for (int i = 0; i < node.getKey("/Nums").getArrayNItems(); i += 2)
          keys.insert(node.getKey("/Nums").getArrayItem(i).getIntValue());
      if (node.getKey("/Kids").isArray())
        for (QPDFObjectHandle kid : node.getKey("/Kids").getArrayAsVector()) nodes.push_back(kid);
    }
    for (long long key : keys) out += " " + std::to_string(key);
    return out;
  }

  // The pages' keys into the parent tree ("-" for none), in order.
  std::string PageKeys() {
    std::string out;
    for (QPDFObjectHandle page : pages_) {
      QPDFObjectHandle key = page.getKey("/StructParents");
      out += (key.isInteger() ? std::to_string(key.getIntValue()) : std::string("-")) + " ";
    }
    return out;
  }

 private:
  QPDF q_;
  std::vector<QPDFObjectHandle> pages_;
  std::map<QPDFObjGen, int> index_;
  QPDFObjectHandle root_;
};

// Saves the document and answers the path, having checked the file.
std::string Saved(PDDoc doc, const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  SaveDoc(doc, path, PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(path)) << name;
  EXPECT_EQ(pagetree::Lines(pagetree::PageTreeFaults(path)), "") << name;
  return path;
}

// Copies every page to the end, noting each copy as its original's
// successor, then deletes the originals: the pages in reverse order, each
// a copy, as the fast page orders make them.
void ReverseByCopies(PDDoc doc) {
  const ASInt32 n = PDDocGetNumPages(doc);
  for (ASInt32 i = n - 1; i >= 0; --i) {
    PDDocInsertPages(doc, PDLastPage, doc, i, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    PDPage original = PDDocAcquirePage(doc, i), copy = PDDocAcquirePage(doc, PDDocGetNumPages(doc) - 1);
    PDDocSetPageSuccessor(doc, PDPageGetCosObj(original), PDPageGetCosObj(copy), true);
    PDPageRelease(original);
    PDPageRelease(copy);
  }
  PDDocDeletePages(doc, 0, n - 1, nullptr, nullptr);
}

// Appends a sheet and notes it as holding every page, then deletes the
// pages: what an imposition in place does.
void ImposeOnOneSheet(PDDoc doc) {
  const ASInt32 n = PDDocGetNumPages(doc);
  PDPage sheet = PDDocCreatePage(doc, n - 1, ASFixedRect{0, 792 << 16, 612 << 16, 0});
  for (ASInt32 i = 0; i < n; ++i) {
    PDPage page = PDDocAcquirePage(doc, i);
    PDDocSetPageSuccessor(doc, PDPageGetCosObj(page), PDPageGetCosObj(sheet), false);
    PDPageRelease(page);
  }
  PDPageRelease(sheet);
  PDDocDeletePages(doc, 0, n - 1, nullptr, nullptr);
}

}  // namespace page_sweep_test

using namespace page_sweep_test;

// A tagged page deleted takes its structure elements, their parent-tree
// entries and its links' entries with it, and what led to it (an outline
// item with items under it that went too goes, and so does a link of
// another page to it, with its parent-tree entry); the file keeps no copy of
// it.
TEST(HostPageSweep, TaggedPagesThatGoTakeTheirStructureWithThem) {
  const std::string dir = ScratchDir("pagesweeptagged");
  const struct Case {
    const char* fixture;
    ASInt32 first, last;
    const char* before;
    const char* after;
    const char* navigation;
  } cases[] = {
      {kWeasy, 1, 1, "31 elements on pages 0 1 2 3; keys 0 1 2 3 4 5 6", "24 elements on pages 0 1 2; keys 0 2 3 4 5",
       "open:- outline:One:0,>One A:0,Three:1,>Three A:1,Four:2, names:four:2,one:0,one-a:0,three:1,three-a:1, "
       "links:p0:1,p1:0,"},
      {kSlides, 1, 1, "19 elements on pages 0 1 2 3; keys 0 1 2 3", "14 elements on pages 0 1 2; keys 0 2 3",
       "open:0 outline:Alpha:0,Gamma:1,Delta:2, names: links:p0:1,p1:0,"},
      {kWeasy, 0, 2, "31 elements on pages 0 1 2 3; keys 0 1 2 3 4 5 6", "7 elements on pages 0; keys 3",
       "open:- outline:Four:0, names:four:0, links:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.first) + "-" + std::to_string(c.last));
    EXPECT_EQ(Reader(Fixture(c.fixture)).Structure(), c.before);
    DocPtr doc(OpenDoc(Fixture(c.fixture)));
    PDDocDeletePages(doc.get(), c.first, c.last, nullptr, nullptr);
    Reader out(Saved(doc.get(), dir, "out.pdf"));
    EXPECT_EQ(out.Structure(), c.after);
    EXPECT_EQ(out.Navigation(), c.navigation);
  }
}

// A copy is in no structure element: it claims no key of its original (or
// of the pages it joins), as a page or through its annotations.
TEST(HostPageSweep, CopiesClaimNoKeyOfTheirOriginals) {
  const std::string dir = ScratchDir("pagesweepcopies");
  const struct Case {
    const char* what;
    std::function<void(PDDoc weasy, PDDoc slides)> change;
    const char* keys;
  } cases[] = {
      {"a page copied within its document",
       [](PDDoc d, PDDoc) {
         PDDocInsertPages(d, PDLastPage, d, 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
       },
       "0 1 2 3 - "},
      {"pages of another tagged file",
       [](PDDoc d, PDDoc s) { PDDocInsertPages(d, 1, s, 0, 2, PDInsertAll, nullptr, nullptr, nullptr, nullptr); },
       "0 1 - - 2 3 "},
      {"a page replaced by one of another tagged file",
       [](PDDoc d, PDDoc s) { PDDocReplacePages(d, 3, s, 0, 1, false, nullptr, nullptr, nullptr, nullptr); },
       "0 1 2 - "},
      {"a page replaced by another of its own",
       [](PDDoc d, PDDoc) { PDDocReplacePages(d, 3, d, 0, 1, false, nullptr, nullptr, nullptr, nullptr); }, "0 1 2 - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocPtr weasy(OpenDoc(Fixture(kWeasy))), slides(OpenDoc(Fixture(kSlides)));
    c.change(weasy.get(), slides.get());
    Reader out(Saved(weasy.get(), dir, "out.pdf"));
    EXPECT_EQ(out.PageKeys(), c.keys);
  }
}

// Pages replaced by their copies (the fast page orders, a data merge's
// master pages) hand everything to the copies: structure elements, keys,
// beads and destinations, also those given by page number.
TEST(HostPageSweep, ACopyNotedAsSuccessorTakesEverythingOfItsOriginal) {
  const std::string dir = ScratchDir("pagesweepsuccessor");
  const struct Case {
    const char* fixture;
    const char* structure;
    const char* keys;
    const char* threads;
    const char* navigation;
  } cases[] = {
      {kWeasy, "31 elements on pages 0 1 2 3; keys 0 1 2 3 4 5 6", "3 2 1 0 ", "none",
       "open:- outline:One:3,>One A:3,Two:2,>Two A:2,Three:1,>Three A:1,Four:0, "
       "names:four:0,one:3,one-a:3,three:1,three-a:1,two:2,two-a:2, links:p1:3,p1:2,p3:1,"},
      {kSlides, "19 elements on pages 0 1 2 3; keys 0 1 2 3", "3 2 1 0 ", "none",
       "open:3 outline:Alpha:3,Beta:2,Gamma:1,Delta:0, names: links:p1:3,p3:1,"},
      {kThreads, "no tree", "- - - - ", "3,2,1,;",
       "open:2 outline:Page one:3,Page three:1,Page four:0, names: links:p1:3,p2:0,p3:1,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    DocPtr doc(OpenDoc(Fixture(c.fixture)));
    ReverseByCopies(doc.get());
    Reader out(Saved(doc.get(), dir, "out.pdf"));
    EXPECT_EQ(out.Structure(), c.structure);
    EXPECT_EQ(out.PageKeys(), c.keys);
    EXPECT_EQ(out.Threads(), c.threads);
    EXPECT_EQ(out.Navigation(), c.navigation);
  }
}

// An imposition in place: what led to its pages leads to the sheet that
// holds them, as a whole; their structure elements and beads go.
TEST(HostPageSweep, ASheetNotedAsHolderTakesWhatLedToItsPages) {
  const std::string dir = ScratchDir("pagesweepholder");
  const struct Case {
    const char* fixture;
    const char* navigation;
    const char* structure;
  } cases[] = {
      {kWeasy,
       "open:- outline:One:0/Fit,>One A:0/Fit,Two:0/Fit,>Two A:0/Fit,Three:0/Fit,>Three A:0/Fit,Four:0/Fit, "
       "names:four:0/Fit,one:0/Fit,one-a:0/Fit,three:0/Fit,three-a:0/Fit,two:0/Fit,two-a:0/Fit, links:",
       "0 elements on pages; keys"},
      {kSlides,
       "open:0/Fit outline:Alpha:0/Fit,Beta:0/Fit,Gamma:0/Fit,Delta:0/Fit, names: links:", "0 elements on pages; keys"},
      {kThreads, "open:0/Fit outline:Page one:0/Fit,Page three:0/Fit,Page four:0/Fit, names: links:", "no tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    DocPtr doc(OpenDoc(Fixture(c.fixture)));
    ImposeOnOneSheet(doc.get());
    Reader out(Saved(doc.get(), dir, "out.pdf"));
    EXPECT_EQ(out.Navigation(true), c.navigation);
    EXPECT_EQ(out.Structure(), c.structure);
    EXPECT_EQ(out.Threads(), "none");
  }
}

// A bead on a page that goes leaves its thread; a thread left without beads
// leaves the document.
TEST(HostPageSweep, BeadsOfAPageThatGoesLeaveTheirThread) {
  const std::string dir = ScratchDir("pagesweepbeads");
  ASSERT_EQ(Reader(Fixture(kThreads)).Threads(), "0,1,2,;");
  const struct Case {
    ASInt32 first, last;
    const char* threads;
  } cases[] = {{1, 1, "0,1,;"}, {0, 0, "0,1,;"}, {0, 2, "none"}, {3, 3, "0,1,2,;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    DocPtr doc(OpenDoc(Fixture(kThreads)));
    PDDocDeletePages(doc.get(), c.first, c.last, nullptr, nullptr);
    EXPECT_EQ(Reader(Saved(doc.get(), dir, "out.pdf")).Threads(), c.threads);
  }
}

// Destinations given by page number (pdfTeX's [n /Fit]) count the pages as
// they were before the first change: each then names its page itself; one
// past the pages leads nowhere and goes. Pages of another file count their
// own file's pages.
TEST(HostPageSweep, DestinationsByPageNumberLeadToThePageTheyCounted) {
  const std::string dir = ScratchDir("pagesweepnumbers");
  MakePdf(dir + "/other.pdf", 2);
  ASSERT_EQ(Reader(Fixture(kThreads)).Navigation(),
            "open:#1 outline:Page one:#0,Page three:#2,Page four:#3,Past the end:#999, names: "
            "links:p0:#2,p0:#999,p0:#-1,p1:#3,p2:#0,");
  const ASFixedRect letter{0, 792 << 16, 612 << 16, 0};
  const struct Case {
    const char* what;
    std::function<void(PDDoc threads, PDDoc other)> change;
    const char* which;  // the document saved: "threads" or "other"
    const char* navigation;
  } cases[] = {
      {"a blank before the first page", [&](PDDoc d, PDDoc) { PDPageRelease(PDDocCreatePage(d, -1, letter)); },
       "threads", "open:2 outline:Page one:1,Page three:3,Page four:4, names: links:p1:3,p2:4,p3:1,"},
      {"the first page moved to the end", [](PDDoc d, PDDoc) { PDDocMovePage(d, 3, 0); }, "threads",
       "open:0 outline:Page one:3,Page three:1,Page four:2, names: links:p0:2,p1:3,p3:1,"},
      {"page two deleted", [](PDDoc d, PDDoc) { PDDocDeletePages(d, 1, 1, nullptr, nullptr); }, "threads",
       "open:- outline:Page one:0,Page three:1,Page four:2, names: links:p0:1,p1:0,"},
      {"pages two and three inserted into another file",
       [](PDDoc d, PDDoc o) {
         PDDocInsertPages(o, PDLastPage, d, 1, 2, PDInsertAll | PDInsertBookmarks, nullptr, nullptr, nullptr, nullptr);
       },
       "other", "open:- outline:Page three:3, names: links:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocPtr threads(OpenDoc(Fixture(kThreads))), other(OpenDoc(dir + "/other.pdf"));
    c.change(threads.get(), other.get());
    PDDoc saved = std::string(c.which) == "threads" ? threads.get() : other.get();
    EXPECT_EQ(Reader(Saved(saved, dir, "out.pdf")).Navigation(), c.navigation);
  }
}

// Pages of another file bring every named destination that leads to them,
// also those no link of theirs uses; a field of two widgets brings only the
// widget of a page that came.
TEST(HostPageSweep, PartOfAFileBringsTheNamesAndWidgetsOfItsPages) {
  const std::string dir = ScratchDir("pagesweeppart");
  MakePdf(dir + "/other.pdf", 2);
  {
    DocPtr doc(OpenDoc(dir + "/other.pdf")), weasy(OpenDoc(Fixture(kWeasy)));
    PDDocInsertPages(doc.get(), PDLastPage, weasy.get(), 2, 2, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Reader(Saved(doc.get(), dir, "names.pdf")).Navigation(),
              "open:- outline: names:four:3,three:2,three-a:2, links:");
  }
  DocPtr doc(OpenDoc(dir + "/other.pdf")), layers(OpenDoc(Fixture(kLayers)));
  PDDocInsertPages(doc.get(), PDLastPage, layers.get(), 0, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
  Reader out(Saved(doc.get(), dir, "widgets.pdf"));
  QPDFObjectHandle fields = out.q().getRoot().getKey("/AcroForm").getKey("/Fields");
  ASSERT_TRUE(fields.isArray());
  std::string form;
  for (QPDFObjectHandle field : fields.getArrayAsVector())
    form += field.getKey("/T").getUTF8Value() + ":" + std::to_string(field.getKey("/Kids").getArrayNItems()) + " ";
  EXPECT_EQ(form, "shared:1 ");
}

// The page operations of a command leave the sweep to its end: one sweep
// for all of them makes what a sweep after each makes, also where a later
// operation takes away the successor an earlier one named or the pages
// that destinations by number counted have moved; a save and a copy of
// pages out of the document in the middle of the command find nothing of
// the pages that left.
TEST(HostPageSweep, ACommandsPageOperationsAreSweptOnceAtItsEnd) {
  const std::string dir = ScratchDir("pagesweepbatch");
  MakePdf(dir + "/other.pdf", 2);
  const auto deleteOne = [](PDDoc d, ASInt32 i) { PDDocDeletePages(d, i, i, nullptr, nullptr); };
  const auto copyToEndAsSuccessor = [](PDDoc d, ASInt32 i) {
    PDDocInsertPages(d, PDLastPage, d, i, 1, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
    PDPage original = PDDocAcquirePage(d, i), copy = PDDocAcquirePage(d, PDDocGetNumPages(d) - 1);
    PDDocSetPageSuccessor(d, PDPageGetCosObj(original), PDPageGetCosObj(copy), true);
    PDPageRelease(original);
    PDPageRelease(copy);
  };
  const struct Case {
    const char* what;
    const char* fixture;
    std::function<void(PDDoc doc, PDDoc other)> change;
  } cases[] = {
      {"every other page deleted one at a time", kWeasy,
       [&](PDDoc d, PDDoc) {
         deleteOne(d, 3);
         deleteOne(d, 1);
       }},
      {"pages reversed by copies", kSlides, [](PDDoc d, PDDoc) { ReverseByCopies(d); }},
      {"pages imposed on one sheet", kThreads, [](PDDoc d, PDDoc) { ImposeOnOneSheet(d); }},
      {"the first page moved to the end, then page two deleted", kThreads,
       [&](PDDoc d, PDDoc) {
         PDDocMovePage(d, 3, 0);
         deleteOne(d, 1);
       }},
      {"a page replaced by one of another file, then the replacement deleted", kWeasy,
       [&](PDDoc d, PDDoc o) {
         PDDocReplacePages(d, 1, o, 0, 1, false, nullptr, nullptr, nullptr, nullptr);
         deleteOne(d, 1);
       }},
      {"a page copied as its successor, the copy copied as its own, both originals deleted", kWeasy,
       [&](PDDoc d, PDDoc) {
         copyToEndAsSuccessor(d, 0);
         deleteOne(d, 0);
         copyToEndAsSuccessor(d, PDDocGetNumPages(d) - 1);
         deleteOne(d, PDDocGetNumPages(d) - 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected[4], batched[4];
    for (const bool inCommand : {false, true}) {
      DocPtr doc(OpenDoc(Fixture(c.fixture))), other(OpenDoc(dir + "/other.pdf"));
      if (inCommand) AVAppBeginCommand();
      c.change(doc.get(), other.get());
      if (inCommand) AVAppEndCommand();
      Reader out(Saved(doc.get(), dir, "out.pdf"));
      std::string* into = inCommand ? batched : expected;
      into[0] = out.Navigation(true), into[1] = out.Structure(), into[2] = out.PageKeys(), into[3] = out.Threads();
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(batched[i], expected[i]);
  }

  // In the middle of a command: a save, and pages copied into another file.
  DocPtr doc(OpenDoc(Fixture(kWeasy))), other(OpenDoc(dir + "/other.pdf"));
  AVAppBeginCommand();
  deleteOne(doc.get(), 1);
  EXPECT_EQ(Reader(Saved(doc.get(), dir, "middle.pdf")).Structure(), "24 elements on pages 0 1 2; keys 0 2 3 4 5");
  deleteOne(doc.get(), 1);
  PDDocInsertPages(other.get(), PDLastPage, doc.get(), 0, 2, PDInsertAll | PDInsertBookmarks, nullptr, nullptr, nullptr,
                   nullptr);
  Saved(other.get(), dir, "copied.pdf");
  AVAppEndCommand();
}
