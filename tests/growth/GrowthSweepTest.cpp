// Growth of the sweep after a page operation (host/HostPageSweep.cpp): one
// walk of the whole document per change of the page list, never one per
// page, over what refers to pages: structure trees wide (an element per
// page) and deep (each element inside the one before), an article thread
// with a bead on every page, destinations by page number on every page, a
// page order that copies every page and deletes the originals, a command
// that deletes pages one at a time, and a file of many named destinations
// appended to one that uses the same names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GrowthSupport.h"
#include "PdfTestSupport.h"

namespace {

constexpr std::size_t kLargestSweep = 16000;

std::string SweepRef(std::size_t object) { return std::to_string(object) + " 0 R"; }

// What a generated document holds besides its pages.
enum class Refers {
  kStructureWide,  // on every page `depth` structure elements (at least one), each with a marked-content kid
  kStructureDeep,  // each element inside the one before, the innermost on page 1
  kThread,         // a thread with a bead on every page
  kNumbers,        // on every page a link to the next page by its number
  kNames,          // a named destination and a link by name on every page
};

// A document of `pages` pages (objects 3 ...) holding what refers to them.
std::string SweepDocument(Refers refers, std::size_t pages, std::size_t depth) {
  std::vector<std::string> bodies = {"", ""};
  std::string kids;
  const std::size_t firstPage = 3, firstExtra = firstPage + pages;
  std::vector<std::string> pageExtras(pages);
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
  std::vector<std::string> extras;
  const auto name = [](std::size_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "(n%08zu)", i);
    return std::string(text);
  };
  switch (refers) {
    case Refers::kStructureWide: {
      // Objects: the root, the parent tree, then the elements page by page.
      const std::size_t perPage = std::max<std::size_t>(depth, 1);
      std::string elements, nums;
      for (std::size_t p = 0; p < pages; ++p) {
        nums += std::to_string(p) + " [";
        for (std::size_t e = 0; e < perPage; ++e) {
          const std::size_t self = firstExtra + 2 + p * perPage + e;
          elements += SweepRef(self) + " ";
          nums += SweepRef(self) + " ";
        }
        nums += "] ";
        pageExtras[p] = " /StructParents " + std::to_string(p);
      }
      extras.push_back("<< /Type /StructTreeRoot /K [" + elements + "] /ParentTree " + SweepRef(firstExtra + 1) +
                       " /ParentTreeNextKey " + std::to_string(pages) + " >>");
      extras.push_back("<< /Nums [" + nums + "] >>");
      for (std::size_t p = 0; p < pages; ++p)
        for (std::size_t e = 0; e < perPage; ++e)
          extras.push_back("<< /Type /StructElem /S /Span /P " + SweepRef(firstExtra) + " /Pg " +
                           SweepRef(firstPage + p) + " /K " + std::to_string(e) + " >>");
      catalog += " /StructTreeRoot " + SweepRef(firstExtra);
      break;
    }
    case Refers::kStructureDeep: {
      extras.push_back("<< /Type /StructTreeRoot /K " + SweepRef(firstExtra + 2) + " /ParentTree " +
                       SweepRef(firstExtra + 1) + " >>");
      extras.push_back("<< /Nums [0 [" + SweepRef(firstExtra + 1 + depth) + "]] >>");
      for (std::size_t i = 0; i < depth; ++i) {
        const std::size_t self = firstExtra + 2 + i;
        const std::string parent = SweepRef(i == 0 ? firstExtra : self - 1);
        const std::string k = i + 1 < depth ? SweepRef(self + 1) : "0";
        extras.push_back("<< /Type /StructElem /S /Div /P " + parent + " /Pg " + SweepRef(firstPage) + " /K " + k +
                         " >>");
      }
      pageExtras[0] = " /StructParents 0";
      catalog += " /StructTreeRoot " + SweepRef(firstExtra);
      break;
    }
    case Refers::kThread: {
      extras.push_back("<< /Type /Thread /F " + SweepRef(firstExtra + 1) + " >>");
      for (std::size_t p = 0; p < pages; ++p) {
        const std::size_t self = firstExtra + 1 + p;
        const std::size_t next = firstExtra + 1 + (p + 1) % pages, previous = firstExtra + 1 + (p + pages - 1) % pages;
        extras.push_back("<< /Type /Bead" + std::string(p == 0 ? " /T " + SweepRef(firstExtra) : "") + " /N " +
                         SweepRef(next) + " /V " + SweepRef(previous) + " /P " + SweepRef(firstPage + p) +
                         " /R [0 0 100 100] >>");
        pageExtras[p] = " /B [" + SweepRef(self) + "]";
      }
      catalog += " /Threads [" + SweepRef(firstExtra) + "]";
      break;
    }
    case Refers::kNumbers:
      for (std::size_t p = 0; p < pages; ++p)
        pageExtras[p] = " /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [" +
                        std::to_string((p + 1) % pages) + " /Fit] >> >>]";
      break;
    case Refers::kNames: {
      std::string names;
      for (std::size_t p = 0; p < pages; ++p) {
        names += name(p) + " [" + SweepRef(firstPage + (p + 1) % pages) + " /Fit] ";
        pageExtras[p] = " /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest " + name(p) + " >>]";
      }
      extras.push_back("<< /Names [" + names + "] /Limits [" + name(0) + " " + name(pages - 1) + "] >>");
      catalog += " /Names << /Dests " + SweepRef(firstExtra) + " >>";
      break;
    }
  }
  for (std::size_t p = 0; p < pages; ++p) {
    kids += SweepRef(firstPage + p) + " ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]" + pageExtras[p] + " >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  bodies[0] = catalog + " >>";
  bodies.insert(bodies.end(), extras.begin(), extras.end());
  return PdfFileFromBodies(bodies);
}

std::shared_ptr<DocPtr> OpenedForSweep(Refers refers, std::size_t pages, std::size_t depth, const char* name) {
  const std::string path = TestFolder("growth_sweep") + "/" + name + ".pdf";
  std::ofstream(path, std::ios::binary) << SweepDocument(refers, pages, depth);
  auto doc = std::make_shared<DocPtr>(OpenPdf(path));
  EXPECT_TRUE(*doc != nullptr);
  return doc;
}

// Appends a page for every page, each noted as its original's copy, and
// deletes the originals: the fast page orders' way (they append each copy
// as a new page and give it the original's entries).
void ReverseByNotedCopies(PDDoc doc) {
  const ASInt32 n = PDDocGetNumPages(doc);
  for (ASInt32 i = n - 1; i >= 0; --i) {
    const PagePtr copy(PDDocCreatePage(doc, PDDocGetNumPages(doc) - 1, ASFixedRect{0, 200 << 16, 200 << 16, 0}));
    const PagePtr original(PDDocAcquirePage(doc, i));
    PDDocSetPageSuccessor(doc, PDPageGetCosObj(original.get()), PDPageGetCosObj(copy.get()), true);
  }
  PDDocDeletePages(doc, 0, n - 1, nullptr, nullptr);
}

}  // namespace

TEST(GrowthSweep, PageOperationsSweepTheDocumentOnce) {
  UseEnglishMessages();
  const struct {
    const char* reader;
    Refers refers;
    bool deep;  // the size is the depth of the structure tree (3 pages)
    void (*change)(PDDoc);
  } cases[] = {
      {"the sweep deleting a page: a structure element on every page", Refers::kStructureWide, false,
       [](PDDoc d) { PDDocDeletePages(d, 0, 0, nullptr, nullptr); }},
      {"the sweep deleting a page: structure elements each inside the one before", Refers::kStructureDeep, true,
       [](PDDoc d) { PDDocDeletePages(d, 0, 0, nullptr, nullptr); }},
      {"the sweep deleting a page: a bead on every page", Refers::kThread, false,
       [](PDDoc d) { PDDocDeletePages(d, 0, 0, nullptr, nullptr); }},
      {"the sweep after a blank before the first page: destinations by number on every page", Refers::kNumbers, false,
       [](PDDoc d) {
         PDPageRelease(PDDocCreatePage(d, -1, ASFixedRect{0, 792 << 16, 612 << 16, 0}));
       }},
      {"the sweep of a page order that copies every page: a structure element on every page", Refers::kStructureWide,
       false, ReverseByNotedCopies},
      {"the sweep of a page order that copies every page: a bead on every page", Refers::kThread, false,
       ReverseByNotedCopies},
  };
  for (const auto& c : cases) {
    growth::ExpectLinear(
        c.reader,
        [c](std::size_t size) {
          auto doc = OpenedForSweep(c.refers, c.deep ? 3 : size, c.deep ? size : 0, "in");
          return [doc, change = c.change] { change(doc->get()); };
        },
        200, kLargestSweep);
  }
}

// A command that deletes pages one page per call (Page tools' Delete of the
// even pages) has the sweep walk the document once, when the command ends,
// not once per page. The document holds n structure elements over about
// the square root of n pages, and the command deletes the second half of
// them, the last first: each deletion's own renumbering of the page list
// (the PDF library rewrites it) then adds up to about n, and a walk of the
// whole document per deletion would cost n times the square root of n.
TEST(GrowthSweep, ACommandDeletingPageByPageSweepsOnce) {
  UseEnglishMessages();
  growth::ExpectLinearOver16(
      "a command deleting half the pages page by page: structure elements on every page",
      [](std::size_t size) {
        std::size_t pages = 4;
        while ((pages + 1) * (pages + 1) <= size) ++pages;
        auto doc = OpenedForSweep(Refers::kStructureWide, pages, size / pages, "dense");
        return [doc] {
          AVAppBeginCommand();
          const ASInt32 n = PDDocGetNumPages(doc->get());
          for (ASInt32 i = n - 1; i >= n / 2; --i) PDDocDeletePages(doc->get(), i, i, nullptr, nullptr);
          AVAppEndCommand();
          EXPECT_EQ(PDDocGetNumPages(doc->get()), n / 2);
        };
      },
      400, 16 * kLargestSweep);
}

// A file of many named destinations, each used by a link of its pages,
// appended to a document that uses the same names: each name is brought
// under a free one, found without a search of every name taken.
TEST(GrowthSweep, AFileOfManyNamesAppendedToOneThatUsesThem) {
  UseEnglishMessages();
  growth::ExpectLinear(
      "inserting a file of named destinations into one of the same names",
      [](std::size_t size) {
        auto doc = OpenedForSweep(Refers::kNames, size, 0, "target");
        auto source = OpenedForSweep(Refers::kNames, size, 0, "source");
        return [doc, source, size] {
          PDDocInsertPages(doc->get(), PDLastPage, source->get(), 0, static_cast<ASInt32>(size), PDInsertAll, nullptr,
                           nullptr, nullptr, nullptr);
          EXPECT_EQ(PDDocGetNumPages(doc->get()), static_cast<ASInt32>(2 * size));
        };
      },
      200, kLargestSweep);
}
