// Page labels and destinations through the host's page operations: a
// document labelled i, ii, 1, 2, 3 with bookmarks, a named destination and a
// link, changed by insertions, deletions, moves and replacements; the saved
// file's labels read back with the PDF library's own label reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "PdfFixtures.h"
#include "host/HostControl.h"
#include "tests/support/CpuTime.h"

using namespace pdftest;

namespace page_follow_test {

// Five pages labelled i, ii, 1, 2, 3; bookmarks "Preface" (page i),
// "Chapter" (page 1) holding "Section" (page 2, through a go-to action) and
// "End" (page 3, by the named destination "end" of the name tree), which the
// catalogue's "Dests" names too ("last"); a link on page i leads to page 3.
std::string MakeLabelledPdf(const std::string& path) {
  MakePdf(path + ".plain", 5);
  QPDF q;
  q.processFile((path + ".plain").c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  const auto dest = [&](int i) {
    QPDFObjectHandle d = QPDFObjectHandle::parse("[null /Fit]");
    d.setArrayItem(0, pages[static_cast<std::size_t>(i)]);
    return d;
  };
  QPDFObjectHandle root = q.getRoot();
  root.replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r >> 2 << /S /D >>] >>"));
  QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 4 >>"));
  const auto item = [&](const char* title) {
    QPDFObjectHandle it = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    it.replaceKey("/Title", QPDFObjectHandle::newString(title));
    return it;
  };
  QPDFObjectHandle preface = item("Preface"), chapter = item("Chapter"), section = item("Section"), end = item("End");
  preface.replaceKey("/Dest", dest(0));
  chapter.replaceKey("/Dest", dest(2));
  QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /GoTo >>");
  action.replaceKey("/D", dest(3));
  section.replaceKey("/A", action);
  end.replaceKey("/Dest", QPDFObjectHandle::newString("end"));
  for (QPDFObjectHandle i : {preface, chapter, end}) i.replaceKey("/Parent", outlines);
  section.replaceKey("/Parent", chapter);
  preface.replaceKey("/Next", chapter);
  chapter.replaceKey("/Prev", preface);
  chapter.replaceKey("/Next", end);
  end.replaceKey("/Prev", chapter);
  chapter.replaceKey("/First", section);
  chapter.replaceKey("/Last", section);
  chapter.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
  outlines.replaceKey("/First", preface);
  outlines.replaceKey("/Last", end);
  root.replaceKey("/Outlines", outlines);
  QPDFObjectHandle names = QPDFObjectHandle::parse("<< /Dests << /Names [(end) null] >> >>");
  names.getKey("/Dests").getKey("/Names").setArrayItem(1, dest(4));
  root.replaceKey("/Names", names);
  QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
  dests.replaceKey("/last", dest(4));
  root.replaceKey("/Dests", dests);
  QPDFObjectHandle link = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Subtype /Link /Rect [0 0 50 50] >>"));
  link.replaceKey("/Dest", dest(4));
  QPDFObjectHandle annots = QPDFObjectHandle::newArray();
  annots.appendItem(link);
  pages[0].replaceKey("/Annots", annots);
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  return path;
}

std::string Roman(long long n) {
  static const std::pair<int, const char*> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                       {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                       {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string out;
  for (const auto& [value, text] : digits)
    for (; n >= value; n -= value) out += text;
  return out;
}

// Every page's label as a reader shows it ("-" for a document without
// labels), separated by blanks.
std::string LabelsOf(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  QPDFPageLabelDocumentHelper labels(q);
  if (!labels.hasPageLabels()) return "-";
  std::string out;
  const auto count = static_cast<long long>(q.getAllPages().size());
  for (long long i = 0; i < count; ++i) {
    QPDFObjectHandle label = labels.getLabelForPage(i);
    std::string text;
    if (label.isDictionary()) {
      const long long n = label.getKey("/St").isInteger() ? label.getKey("/St").getIntValue() : 1;
      const std::string style = label.getKey("/S").isName() ? label.getKey("/S").getName() : "";
      if (label.getKey("/P").isString()) text = label.getKey("/P").getUTF8Value();
      if (style == "/D") text += std::to_string(n);
      if (style == "/r") text += Roman(n);
    }
    out += (out.empty() ? "" : " ") + text;
  }
  return out;
}

// Each destination's holder and the page (0-based) it leads to, "-" for none:
// the outline items as "Title:page" (an item's own items after it, indented
// by ">"), then "link:page" for page 0's links and "name:page" for each named
// destination, followed by the outline's count.
std::string DestinationsOf(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  const auto pageOf = [&](QPDFObjectHandle d) -> std::string {
    if (d.isDictionary()) d = d.getKey("/D");
    if (!d.isArray()) return "-";
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (d.getArrayItem(0).getObjGen() == pages[i].getObjGen()) return std::to_string(i);
    return "gone";
  };
  std::string out;
  std::function<void(QPDFObjectHandle, const std::string&)> walk = [&](QPDFObjectHandle node,
                                                                       const std::string& indent) {
    for (QPDFObjectHandle it = node.getKey("/First"); it.isDictionary(); it = it.getKey("/Next")) {
      QPDFObjectHandle d = it.getKey("/Dest");
      if (d.isString()) {
        QPDFObjectHandle named;
        QPDFNameTreeObjectHelper tree(q.getRoot().getKey("/Names").getKey("/Dests"), q);
        d = tree.findObject(d.getUTF8Value(), named) ? named : QPDFObjectHandle::newNull();
      }
      if (it.getKey("/A").isDictionary()) d = it.getKey("/A").getKey("/D");
      out += indent + it.getKey("/Title").getUTF8Value() + ":" + pageOf(d) + " ";
      walk(it, indent + ">");
    }
  };
  walk(q.getRoot().getKey("/Outlines"), "");
  QPDFObjectHandle annots = pages.empty() ? QPDFObjectHandle::newNull() : pages[0].getKey("/Annots");
  if (annots.isArray())
    for (auto& a : annots.getArrayAsVector()) out += "link:" + pageOf(a.getKey("/Dest")) + " ";
  QPDFNameTreeObjectHelper names(q.getRoot().getKey("/Names").getKey("/Dests"), q);
  for (auto& [key, value] : names) out += key + ":" + pageOf(value) + " ";
  QPDFObjectHandle dests = q.getRoot().getKey("/Dests");
  for (const std::string& key : dests.getKeys()) out += key.substr(1) + ":" + pageOf(dests.getKey(key)) + " ";
  return out + "count " + q.getRoot().getKey("/Outlines").getKey("/Count").unparse();
}

ASFixedRect Letter() { return ASFixedRect{0, 792 << 16, 612 << 16, 0}; }

}  // namespace page_follow_test

using namespace page_follow_test;

TEST(HostPageFollow, LabelsFollowTheirPagesThroughEveryPageOperation) {
  const std::string dir = ScratchDir("pagefollow");
  MakeLabelledPdf(dir + "/in.pdf");
  MakePdf(dir + "/other.pdf", 2);
  ASSERT_EQ(LabelsOf(dir + "/in.pdf"), "i ii 1 2 3");
  const auto create = [](PDDoc d, ASInt32 after) { PDPageRelease(PDDocCreatePage(d, after, Letter())); };
  const struct Case {
    const char* what;
    std::function<void(PDDoc, PDDoc)> change;  // (document, another document)
    const char* labels;
  } cases[] = {
      {"two blanks before the first page: the front matter grows, the chapter still begins at 1",
       [&](PDDoc d, PDDoc) { create(d, -1), create(d, -1); }, "i ii iii iv 1 2 3"},
      {"two blanks after the first page grow its range", [&](PDDoc d, PDDoc) { create(d, 0), create(d, 1); },
       "i ii iii iv 1 2 3"},
      {"a copy of a page inside a range numbers the range on",
       [](PDDoc d, PDDoc) { PDDocInsertPages(d, 2, d, 2, 1, 0, nullptr, nullptr, nullptr, nullptr); }, "i ii 1 2 3 4"},
      {"a page deleted inside a range shrinks it", [](PDDoc d, PDDoc) { PDDocDeletePages(d, 3, 3, nullptr, nullptr); },
       "i ii 1 2"},
      {"a page moved within its range keeps its label", [](PDDoc d, PDDoc) { PDDocMovePage(d, 4, 3); }, "i ii 1 3 2"},
      {"two pages of another document before the chapter continue the front matter",
       [](PDDoc d, PDDoc o) { PDDocInsertPages(d, 1, o, 0, 2, 0, nullptr, nullptr, nullptr, nullptr); },
       "i ii iii iv 1 2 3"},
      {"a copy of a page of itself continues the page before it",
       [](PDDoc d, PDDoc) { PDDocInsertPages(d, 4, d, 2, 1, 0, nullptr, nullptr, nullptr, nullptr); }, "i ii 1 2 3 4"},
      {"a page appended and then moved into place continues where it lands",
       [&](PDDoc d, PDDoc) { create(d, 4), PDDocMovePage(d, 1, 5); }, "i ii iii 1 2 3"},
      {"moved pages keep their labels", [](PDDoc d, PDDoc) { PDDocMovePage(d, -1, 4), PDDocMovePage(d, 4, 1); },
       "3 ii 1 2 i"},
      {"a range whose first page went starts at the next of its pages",
       [](PDDoc d, PDDoc) { PDDocDeletePages(d, 1, 2, nullptr, nullptr); }, "i 1 2"},
      {"a replaced page's replacement takes its label",
       [](PDDoc d, PDDoc o) {
         PDDocReplacePages(d, 2, o, 0, 1, false, nullptr, nullptr, nullptr, nullptr);
         PDDocMovePage(d, -1, 2);
       },
       "1 i ii 2 3"},
      {"sheets that replace every page have no labels",
       [&](PDDoc d, PDDoc) { create(d, 4), create(d, 5), PDDocDeletePages(d, 0, 4, nullptr, nullptr); }, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocPtr doc(OpenDoc(dir + "/in.pdf"));
    DocPtr other(OpenDoc(dir + "/other.pdf"));
    c.change(doc.get(), other.get());
    SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_EQ(LabelsOf(dir + "/out.pdf"), c.labels);
    EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  }
}

TEST(HostPageFollow, LabelsSetByAnyoneElseBecomeThePagesOwn) {
  // A blank appended is a newcomer; once a client relabels the document, the
  // blank keeps the label it was given when it moves.
  const std::string dir = ScratchDir("pagefollowown");
  MakeLabelledPdf(dir + "/in.pdf");
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  PDPageRelease(PDDocCreatePage(doc.get(), 4, Letter()));
  CosDoc cos = PDDocGetCosDoc(doc.get());
  CosObj tree = CosNewDict(cos, true, 1);
  CosObj nums = CosNewArray(cos, false, 4);
  CosObj cover = CosNewDict(cos, false, 1);
  CosDictPut(cover, A("P"), CosNewString(cos, false, "Cover", 5));
  CosArrayPut(nums, 0, CosNewInteger(cos, false, 0));
  CosArrayPut(nums, 1, CosNewDict(cos, false, 1));
  CosArrayPut(nums, 2, CosNewInteger(cos, false, 5));
  CosArrayPut(nums, 3, cover);
  CosDictPut(tree, A("Nums"), nums);
  CosDictPut(CosDocGetRoot(cos), A("PageLabels"), tree);
  PDDocMovePage(doc.get(), -1, 5);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_EQ(LabelsOf(dir + "/out.pdf"), "Cover     ");
}

TEST(HostPageFollow, DestinationsToADeletedPageGo) {
  const std::string dir = ScratchDir("pagefollowdests");
  MakeLabelledPdf(dir + "/in.pdf");
  ASSERT_EQ(DestinationsOf(dir + "/in.pdf"), "Preface:0 Chapter:2 >Section:3 End:4 link:4 end:4 last:4 count 4");
  const struct Case {
    ASInt32 first, last;
    const char* destinations;
  } cases[] = {
      // The bookmark of the last page, the named destinations to it, the
      // bookmark that named one of them and the link (leading nowhere) go.
      {4, 4, "Preface:0 Chapter:2 >Section:3 count 3"},
      // A bookmark with a bookmark under it stays as its heading.
      {2, 2, "Preface:0 Chapter:- >Section:2 End:3 link:3 end:3 last:3 count 4"},
      // A heading whose items all went goes too.
      {2, 3, "Preface:0 End:2 link:2 end:2 last:2 count 2"},
      // Pages without destinations: the rest only move up.
      {1, 1, "Preface:0 Chapter:1 >Section:2 End:3 link:3 end:3 last:3 count 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    DocPtr doc(OpenDoc(dir + "/in.pdf"));
    PDDocDeletePages(doc.get(), c.first, c.last, nullptr, nullptr);
    SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_EQ(DestinationsOf(dir + "/out.pdf"), c.destinations);
    EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  }
  // A replaced page's destinations lead to its replacement.
  MakePdf(dir + "/other.pdf", 1);
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  DocPtr other(OpenDoc(dir + "/other.pdf"));
  PDDocReplacePages(doc.get(), 4, other.get(), 0, 1, false, nullptr, nullptr, nullptr, nullptr);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_EQ(DestinationsOf(dir + "/out.pdf"), "Preface:0 Chapter:2 >Section:3 End:4 link:4 end:4 last:4 count 4");
}

namespace page_follow_test {

// A document of count pages whose label tree is the text nums (its "Nums").
std::string MakeNumsPdf(const std::string& path, int count, const std::string& nums) {
  MakePdf(path + ".plain", count);
  QPDF q;
  q.processFile((path + ".plain").c_str());
  q.getRoot().replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums " + nums + " >>"));
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  return path;
}

std::string NumsOf(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  QPDFObjectHandle tree = q.getRoot().getKey("/PageLabels");
  return tree.isDictionary() ? tree.getKey("/Nums").unparseResolved() : "-";
}

}  // namespace page_follow_test

TEST(HostPageFollow, LabelNumbersPastTheLargestIntegerAreKeptAsReadNeverWrapped) {
  const std::string dir = ScratchDir("pagefollowhuge");
  const std::string largest = "9223372036854775807";
  // The last page begins a range at the largest number: a deletion before it
  // writes the tree anew with that number; a page appended after it would
  // need the next number, so the tree stays as it was.
  MakeNumsPdf(dir + "/last.pdf", 3, "[0 << /S /D >> 2 << /S /D /St " + largest + " >>]");
  {
    DocPtr doc(OpenDoc(dir + "/last.pdf"));
    PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
    SaveDoc(doc.get(), dir + "/deleted.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_EQ(NumsOf(dir + "/deleted.pdf"), "[ 0 << /S /D >> 1 << /S /D /St " + largest + " >> ]");
    PDPageRelease(PDDocCreatePage(doc.get(), 1, Letter()));
    SaveDoc(doc.get(), dir + "/appended.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_EQ(NumsOf(dir + "/appended.pdf"), NumsOf(dir + "/deleted.pdf"));
  }
  // A range that already numbers a page past the largest integer cannot be
  // read: no page operation rewrites it.
  MakeNumsPdf(dir + "/past.pdf", 3, "[0 << /S /D /St " + largest + " >>]");
  const std::string read = NumsOf(dir + "/past.pdf");
  DocPtr doc(OpenDoc(dir + "/past.pdf"));
  PDDocDeletePages(doc.get(), 0, 0, nullptr, nullptr);
  PDPageRelease(PDDocCreatePage(doc.get(), 0, Letter()));
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_EQ(NumsOf(dir + "/out.pdf"), read);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
}

// A deleted page is not kept in the saved file by what pointed at it: the
// open action, a field whose only widget sat on it, the widget a field kept
// there, an outline item 200 levels deep, a named destination in a name
// tree whose kids loop back to its root.
TEST(HostPageFollow, ADeletedPageLeavesNothingThatKeepsItInTheFile) {
  const std::string dir = ScratchDir("pagefollowgone");
  MakePdf(dir + "/plain.pdf", 4);
  {
    QPDF q;
    q.processFile((dir + "/plain.pdf").c_str());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    QPDFObjectHandle gone = pages[2];
    gone.replaceKey("/ZvGoneMarker", QPDFObjectHandle::newBool(true));
    const auto dest = [&](QPDFObjectHandle page) {
      QPDFObjectHandle d = QPDFObjectHandle::parse("[null /Fit]");
      d.setArrayItem(0, page);
      return d;
    };
    QPDFObjectHandle root = q.getRoot();
    root.replaceKey("/OpenAction", dest(gone));
    // Fields: "only" has its one widget on the page; "both" one there and one on page 4.
    const auto widget = [&](QPDFObjectHandle page) {
      QPDFObjectHandle w = q.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [10 10 100 30] >>"));
      w.replaceKey("/P", page);
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) page.replaceKey("/Annots", annots = QPDFObjectHandle::newArray());
      annots.appendItem(w);
      return w;
    };
    QPDFObjectHandle only = widget(gone);
    only.replaceKey("/T", QPDFObjectHandle::newString("only"));
    QPDFObjectHandle both = q.makeIndirectObject(QPDFObjectHandle::parse("<< /FT /Tx /T (both) >>"));
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle page : {gone, pages[3]}) {
      QPDFObjectHandle w = widget(page);
      w.replaceKey("/Parent", both);
      kids.appendItem(w);
    }
    both.replaceKey("/Kids", kids);
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    fields.appendItem(only);
    fields.appendItem(both);
    QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
    form.replaceKey("/Fields", fields);
    root.replaceKey("/AcroForm", form);
    // An outline 200 levels deep whose deepest item leads to the page.
    QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    QPDFObjectHandle parent = outlines;
    for (int level = 0; level < 200; ++level) {
      QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
      item.replaceKey("/Title", QPDFObjectHandle::newString("level " + std::to_string(level)));
      item.replaceKey("/Parent", parent);
      item.replaceKey("/Dest", dest(level == 199 ? gone : pages[0]));
      parent.replaceKey("/First", item);
      parent.replaceKey("/Last", item);
      parent = item;
    }
    root.replaceKey("/Outlines", outlines);
    // A name tree whose root lists itself among its kids.
    QPDFObjectHandle leaf = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Names [(there) null] >>"));
    leaf.getKey("/Names").setArrayItem(1, dest(gone));
    QPDFObjectHandle tree = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    QPDFObjectHandle treeKids = QPDFObjectHandle::newArray();
    treeKids.appendItem(leaf);
    treeKids.appendItem(tree);
    tree.replaceKey("/Kids", treeKids);
    QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
    names.replaceKey("/Dests", tree);
    root.replaceKey("/Names", names);
    const std::string in = dir + "/in.pdf";  // the writer keeps the name until it writes
    QPDFWriter w(q, in.c_str());
    w.setStaticID(true);
    w.write();
  }
  DocPtr doc(OpenDoc(dir + "/in.pdf"));
  PDDocDeletePages(doc.get(), 2, 2, nullptr, nullptr);
  SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
  EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  std::string qdf;
  RunCommand("qpdf --qdf --object-streams=disable '" + dir + "/out.pdf' -", &qdf);
  EXPECT_EQ(qdf.find("/ZvGoneMarker"), std::string::npos) << "the deleted page is still in the file";
  QPDF q;
  q.processFile((dir + "/out.pdf").c_str());
  QPDFObjectHandle root = q.getRoot();
  EXPECT_FALSE(root.hasKey("/OpenAction"));
  QPDFObjectHandle fields = root.getKey("/AcroForm").getKey("/Fields");
  ASSERT_EQ(fields.getArrayNItems(), 1);
  EXPECT_EQ(fields.getArrayItem(0).getKey("/T").getUTF8Value(), "both");
  EXPECT_EQ(fields.getArrayItem(0).getKey("/Kids").getArrayNItems(), 1);
  EXPECT_EQ(root.getKey("/Names").getKey("/Dests").unparseResolved().find("there"), std::string::npos);
}

// From the PDF services' test helpers (tests/pdf/PdfTestSupport.h), whose
// other names clash with the host fixtures'.
std::string LatexFixture(const char* name);
std::string LinkTargetsOf(const std::string& path);

// LaTeX files name their destinations alike ("section.1", "page.1"): a file
// appended to another keeps its links on its own pages, under names of its
// own, and brings its outline when asked; links to pages left behind go.
TEST(HostPageFollow, PagesOfAnotherFileBringTheirDestinationsUnderNamesOfTheirOwn) {
  const std::string dir = ScratchDir("pagefollowlatex");
  const std::string alpha = LatexFixture("alpha.pdf"), beta = LatexFixture("beta.pdf");
  ASSERT_EQ(LinkTargetsOf(alpha), "p0:1,2 p2:1 Alpha one:1 Alpha two:2 ");
  const struct Case {
    const char* what;
    ASInt32 from, count;
    ASUns16 flags;
    const char* links;
  } cases[] = {
      {"the whole file with its outline", 0, 3, PDInsertAll | PDInsertBookmarks,
       "p0:1,2 p2:1 p3:4,5 p5:4 Alpha one:1 Alpha two:2 Beta one:4 Beta two:5 "},
      {"its contents page alone: its links lead nowhere and go", 0, 1, PDInsertAll | PDInsertBookmarks,
       "p0:1,2 p2:1 Alpha one:1 Alpha two:2 "},
      {"its sections without the outline", 1, 2, PDInsertAll, "p0:1,2 p2:1 p4:3 Alpha one:1 Alpha two:2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocPtr doc(OpenDoc(alpha));
    DocPtr other(OpenDoc(beta));
    PDDocInsertPages(doc.get(), PDLastPage, other.get(), c.from, c.count, c.flags, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(doc.get(), dir + "/out.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_EQ(LinkTargetsOf(dir + "/out.pdf"), c.links);
    EXPECT_TRUE(QpdfCheck(dir + "/out.pdf"));
  }
  // Pages of another file that replace pages keep their links among
  // themselves, as inserted pages do: the link on the first page leads to
  // the copy of the page it led to.
  {
    MakePdf(dir + "/five.pdf", 5);
    DocPtr doc(OpenDoc(dir + "/five.pdf"));
    DocPtr other(OpenDoc(MakeLabelledPdf(dir + "/labelled.pdf")));
    PDDocReplacePages(doc.get(), 0, other.get(), 0, 5, false, nullptr, nullptr, nullptr, nullptr);
    SaveDoc(doc.get(), dir + "/replaced.pdf", PDSaveFull | PDSaveCopy);
    EXPECT_EQ(LinkTargetsOf(dir + "/replaced.pdf"), "p0:4 ");
    EXPECT_TRUE(QpdfCheck(dir + "/replaced.pdf"));
  }
  // The names brought along are the source's, numbered where alpha uses them.
  DocPtr doc(OpenDoc(alpha));
  DocPtr other(OpenDoc(beta));
  PDDocInsertPages(doc.get(), PDLastPage, other.get(), 0, 3, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
  SaveDoc(doc.get(), dir + "/names.pdf", PDSaveFull | PDSaveCopy);
  QPDF q;
  q.processFile((dir + "/names.pdf").c_str());
  QPDFNameTreeObjectHelper tree(q.getRoot().getKey("/Names").getKey("/Dests"), q);
  EXPECT_TRUE(tree.hasName("section.1"));
  EXPECT_TRUE(tree.hasName("section.1_2"));
  EXPECT_TRUE(tree.hasName("section.2_2"));
}

namespace page_follow_test {

// The label tree of an open document as it would be saved ("-" for none).
std::string NumsNow(PDDoc doc, const std::string& dir) {
  SaveDoc(doc, dir + "/now.pdf", PDSaveFull | PDSaveCopy);
  return NumsOf(dir + "/now.pdf");
}

// Switches the insertions' label follow to the walk of every page while it lives.
struct WalkEveryPage {
  WalkEveryPage() { zvhost::HostSetLabelRangesFollowed(false); }
  ~WalkEveryPage() { zvhost::HostSetLabelRangesFollowed(true); }
};

}  // namespace page_follow_test

// Insertions into a label tree the host wrote follow its ranges alone; the
// tree they write is the one the walk of every page writes, step by step,
// through runs of insertions mixed with deletions and moves (which walk
// every page and leave pages brought in between the document's own): ranges
// that grow into the next one (1 2 3 then 5 6), prefixes without numbers,
// pages before the first range, numbers near the largest integer.
TEST(HostPageFollow, InsertionsFollowTheRangesAsTheWalkOfEveryPageDoes) {
  const std::string dir = ScratchDir("pagefollowranges");
  MakePdf(dir + "/other.pdf", 2);
  const char* trees[] = {
      "[0 << /S /r >> 2 << /S /D >>]",
      "[0 << /S /D >> 3 << /S /D /St 5 >>]",
      "[0 << /P (A-) >> 2 << /S /D /P (B-) /St 3 >> 4 << /P (C) >>]",
      "[1 << /S /a >> 4 << /S /R /St 9223372036854775800 >>]",
  };
  for (const char* tree : trees) {
    MakeNumsPdf(dir + "/in.pdf", 6, tree);
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(tree) + " seed " + std::to_string(seed));
      DocPtr ranges(OpenDoc(dir + "/in.pdf")), walked(OpenDoc(dir + "/in.pdf"));
      DocPtr other(OpenDoc(dir + "/other.pdf"));
      std::mt19937 random(seed);
      const auto pick = [&](int n) { return static_cast<ASInt32>(random() % static_cast<unsigned>(n)); };
      for (int step = 0; step < 24 && !HasFailure(); ++step) {
        const ASInt32 count = PDDocGetNumPages(ranges.get());
        const int kind = pick(step % 3 == 2 ? 5 : 3);  // mostly insertions
        const ASInt32 at = pick(count + 1) - 1, page = pick(count), pages = 1 + pick(2);
        std::string what;
        const auto apply = [&](PDDoc d) {
          switch (kind) {
            case 0:
              what = "a blank after " + std::to_string(at);
              PDPageRelease(PDDocCreatePage(d, at, Letter()));
              break;
            case 1:
              what = std::to_string(pages) + " copies of its own after " + std::to_string(at);
              PDDocInsertPages(d, at, d, std::min(page, count - pages), pages, 0, nullptr, nullptr, nullptr, nullptr);
              break;
            case 2:
              what = std::to_string(pages) + " of another after " + std::to_string(at);
              PDDocInsertPages(d, at, other.get(), 0, pages, 0, nullptr, nullptr, nullptr, nullptr);
              break;
            case 3:
              what = "page " + std::to_string(page) + " deleted";
              if (count > 2) PDDocDeletePages(d, page, page, nullptr, nullptr);
              break;
            default:
              what = "page " + std::to_string(page) + " moved after " + std::to_string(at);
              PDDocMovePage(d, at, page);
          }
        };
        apply(ranges.get());
        {
          WalkEveryPage walk;
          apply(walked.get());
        }
        SCOPED_TRACE(what);
        ASSERT_EQ(PDDocGetNumPages(ranges.get()), PDDocGetNumPages(walked.get()));
        EXPECT_EQ(NumsNow(ranges.get(), dir), NumsNow(walked.get(), dir));
      }
    }
  }
}

// Pages appended one at a time to a labelled document, as a command that
// makes a page per page does: the processor time grows with the pages, not
// with their square (the label tree was read and written by a walk of every
// page per insertion). The pages go at the end, where the PDF library's own
// page list takes no more time for a longer document.
TEST(HostPageFollow, InsertingAPageCostsTheSameInALongerDocument) {
  const std::string dir = ScratchDir("pagefollowgrowth");
  const auto seconds = [&](int n) {
    MakeNumsPdf(dir + "/in.pdf", n, "[0 << /S /r >> 16 << /S /D >>]");
    DocPtr doc(OpenDoc(dir + "/in.pdf"));
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < n; ++i) PDPageRelease(PDDocCreatePage(doc.get(), PDLastPage, Letter()));
    const double spent = ThreadCpuSeconds() - start;
    EXPECT_EQ(PDDocGetNumPages(doc.get()), 2 * n);
    EXPECT_EQ(NumsNow(doc.get(), dir), "[ 0 << /S /r >> 16 << /S /D >> ]");
    return spent;
  };
  constexpr int kPages = 300;
  double small = seconds(kPages), large = seconds(4 * kPages);
  for (int run = 1; run < 3; ++run) {
    small = std::min(small, seconds(kPages));
    large = std::min(large, seconds(4 * kPages));
  }
  std::printf("growth: page insertion n=%d %.3f s, 4n %.3f s, ratio %.2f\n", kPages, small, large, large / small);
  // Linear work grows about four times, quadratic sixteen.
  EXPECT_LT(large, 8 * small + 0.02);
}
