// Growth of the readers of a document's trees: the walk over every
// destination (links, outline items, named destinations) that follows moved
// content, and the host's page operations, which read and write the page
// labels (a number tree) and take destinations to a deleted page away; each
// over trees wide (many items side by side) and deep (each item inside the
// one before), as a file may hold them. The plug-in's own name-tree lookup
// (file attachments) reads a tree of many names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GrowthSupport.h"
#include "PdfTestSupport.h"
#include "pdf/Destinations.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/FileAttachments.h"

namespace {

constexpr std::size_t kLargestDocument = 64000;
constexpr std::size_t kLargestDeep = 4000;

std::string Ref(std::size_t object) { return std::to_string(object) + " 0 R"; }

// What a generated document holds besides its pages.
enum class DocTree {
  kOutlineWide,     // outline items side by side
  kOutlineDeep,     // each outline item inside the one before
  kNamesWide,       // named destinations in one leaf of the name tree
  kNamesDeep,       // a chain of name-tree nodes, a name in each
  kLinks,           // links on the first page
  kLabelsWide,      // a label range for every page
  kLabelsDeep,      // a chain of number-tree nodes down to the leaf
  kAttachmentsWide  // embedded files in one leaf of the name tree
};

// A document of `pages` pages (object 3 the first) whose catalog holds the
// tree with `size` items, each leading to the first page where it leads.
// Documents are kept to kLargestDocument items, the deep ones whose walks
// stop at a depth of their own (outlines, name trees) to kLargestDeep: their
// time would never make them grow further.
std::string Document(DocTree tree, std::size_t size, std::size_t pages) {
  std::vector<std::string> bodies = {"", ""};
  std::string kids;
  for (std::size_t p = 0; p < pages; ++p) {
    kids += Ref(bodies.size() + 1) + " ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  const std::string dest = "[3 0 R /XYZ 10 20 0]";
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
  const std::size_t first = bodies.size() + 1;  // the tree's first object
  const auto key = [](std::size_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "(k%08zu)", i);
    return std::string(text);
  };
  switch (tree) {
    case DocTree::kOutlineWide:
    case DocTree::kOutlineDeep: {
      const bool deep = tree == DocTree::kOutlineDeep;
      bodies.push_back("<< /Type /Outlines /First " + Ref(first + 1) + " /Last " +
                       Ref(deep ? first + 1 : first + size) + " /Count " + std::to_string(size) + " >>");
      for (std::size_t i = 0; i < size; ++i) {
        const std::size_t self = first + 1 + i;
        std::string item = "<< /Title (item) /Dest " + dest + " /Parent " + Ref(deep && i > 0 ? self - 1 : first);
        if (i + 1 < size)
          item += deep ? " /First " + Ref(self + 1) + " /Last " + Ref(self + 1) : " /Next " + Ref(self + 1);
        if (!deep && i > 0) item += " /Prev " + Ref(self - 1);
        bodies.push_back(item + " >>");
      }
      catalog += " /Outlines " + Ref(first);
      break;
    }
    case DocTree::kNamesWide: {
      std::string names;
      for (std::size_t i = 0; i < size; ++i) names += key(i) + " " + dest + " ";
      bodies.push_back("<< /Names [" + names + "] /Limits [" + key(0) + " " + key(size - 1) + "] >>");
      catalog += " /Names << /Dests " + Ref(first) + " >>";
      break;
    }
    case DocTree::kAttachmentsWide: {
      // Keys in UTF-16BE with the mark, as the plug-in stores them; every
      // file specification holds the one embedded file.
      const auto wide = [](std::size_t i) {
        char text[32];
        std::snprintf(text, sizeof text, "k%08zu", i);
        std::string hex = "<FEFF";
        for (const char* c = text; *c; ++c) {
          char unit[8];
          std::snprintf(unit, sizeof unit, "00%02X", static_cast<unsigned>(*c));
          hex += unit;
        }
        return hex + ">";
      };
      std::string names;
      for (std::size_t i = 0; i < size; ++i)
        names += wide(i) + " << /Type /Filespec /F (file) /EF << /F " + Ref(first + 1) + " >> >> ";
      bodies.push_back("<< /Names [" + names + "] /Limits [" + wide(0) + " " + wide(size - 1) + "] >>");
      bodies.push_back("<< /Type /EmbeddedFile /Length 4 >>\nstream\nfile\nendstream");
      catalog += " /Names << /EmbeddedFiles " + Ref(first) + " >>";
      break;
    }
    case DocTree::kNamesDeep:
      for (std::size_t i = 0; i < size; ++i) {
        std::string node = "<< /Names [" + key(i) + " " + dest + "] /Limits [" + key(i) + " " + key(size - 1) + "]";
        if (i + 1 < size) node += " /Kids [" + Ref(first + i + 1) + "]";
        bodies.push_back(node + " >>");
      }
      catalog += " /Names << /Dests " + Ref(first) + " >>";
      break;
    case DocTree::kLinks: {
      std::string annots;
      for (std::size_t i = 0; i < size; ++i) {
        annots += Ref(bodies.size() + 1) + " ";
        bodies.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest " + dest + " >>");
      }
      bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>";
      break;
    }
    case DocTree::kLabelsWide: {
      std::string nums;
      for (std::size_t i = 0; i < pages; ++i) nums += std::to_string(i) + (i % 2 ? " << /S /r >> " : " << /S /D >> ");
      bodies.push_back("<< /Nums [" + nums + "] >>");
      catalog += " /PageLabels " + Ref(first);
      break;
    }
    case DocTree::kLabelsDeep:
      // A chain of intermediate nodes down to the one leaf.
      for (std::size_t i = 0; i < size; ++i) {
        const std::string limits = " /Limits [0 " + std::to_string(pages - 1) + "]";
        bodies.push_back(i + 1 < size ? "<< /Kids [" + Ref(first + i + 1) + "]" + limits + " >>"
                                      : "<< /Nums [0 << /S /r >> 1 << /S /D >>]" + limits + " >>");
      }
      catalog += " /PageLabels " + Ref(first);
      break;
  }
  bodies[0] = catalog + " >>";
  return PdfFileFromBodies(bodies);
}

// Writes the document and opens it; the work keeps it.
std::shared_ptr<DocPtr> Opened(DocTree tree, std::size_t size, std::size_t pages) {
  const std::string path = TestFolder("growth_trees") + "/in.pdf";
  std::ofstream(path, std::ios::binary) << Document(tree, size, pages);
  auto doc = std::make_shared<DocPtr>(OpenPdf(path));
  EXPECT_TRUE(*doc != nullptr);
  return doc;
}

TEST(GrowthTrees, DestinationsOfEveryKind) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  const struct {
    const char* reader;
    DocTree tree;
    std::size_t largest;
  } cases[] = {
      {"destinations of outline items side by side", DocTree::kOutlineWide, kLargestDocument},
      {"destinations of outline items each inside the one before", DocTree::kOutlineDeep, kLargestDeep},
      {"named destinations in one leaf of the name tree", DocTree::kNamesWide, kLargestDocument},
      {"named destinations down a chain of name-tree nodes", DocTree::kNamesDeep, kLargestDeep},
      {"destinations of the links on a page", DocTree::kLinks, kLargestDocument},
  };
  for (const auto& c : cases) {
    growth::ExpectLinear(
        c.reader,
        [tree = c.tree](std::size_t size) {
          auto doc = Opened(tree, size, 2);
          return [doc, size] {
            // Every item is reached, however deep.
            std::size_t visited = 0;
            ForEachDestination(doc->get(), [&visited](CosObj, CosObj) { ++visited; });
            EXPECT_EQ(visited, size);
          };
        },
        500, c.largest);
  }
}

TEST(GrowthTrees, PageOperationsOverLabelsAndDestinations) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  const struct {
    const char* reader;
    DocTree tree;
    bool byPages;  // the size is the number of pages
    std::size_t largest;
  } cases[] = {
      {"deleting a page: a label range for every page", DocTree::kLabelsWide, true, kLargestDocument},
      {"deleting a page: labels under a chain of number-tree nodes", DocTree::kLabelsDeep, false, kLargestDocument},
      {"deleting a page: outline items side by side", DocTree::kOutlineWide, false, kLargestDocument},
      {"deleting a page: outline items each inside the one before", DocTree::kOutlineDeep, false, kLargestDeep},
      {"deleting a page: named destinations in one leaf", DocTree::kNamesWide, false, kLargestDocument},
      {"deleting a page: named destinations down a chain of nodes", DocTree::kNamesDeep, false, kLargestDeep},
  };
  for (const auto& c : cases) {
    growth::ExpectLinear(
        c.reader,
        [tree = c.tree, byPages = c.byPages](std::size_t size) {
          const std::size_t pages = byPages ? size : 3;
          auto doc = Opened(tree, size, pages);
          return [doc, pages] {
            // The first page goes, the one every destination leads to:
            // every label is read and written again, every destination
            // taken away, however deep it lies.
            const CosObj first = PDPageGetCosObj(PagePtr(PDDocAcquirePage(doc->get(), 0)).get());
            PDDocDeletePages(doc->get(), 0, 0, nullptr, nullptr);
            EXPECT_EQ(PDDocGetNumPages(doc->get()), static_cast<ASInt32>(pages) - 1);
            std::size_t left = 0;
            ForEachDestination(doc->get(), [&left, first](CosObj, CosObj page) { left += CosObjEqual(page, first); });
            EXPECT_EQ(left, 0u);
          };
        },
        200, c.largest);
  }
}

TEST(GrowthTrees, NameTreeLookups) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  growth::ExpectLinear(
      "finding file attachments in a name tree of many names",
      [](std::size_t size) {
        auto doc = Opened(DocTree::kAttachmentsWide, size, 1);
        return [doc, size] {
          // A hundred lookups spread over the names.
          for (std::size_t i = 0; i < 100; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "k%08zu", i * size / 100);
            CosObj description;
            EXPECT_EQ(CosObjGetType(FindFileAttachment(doc->get(), name, &description)), CosStream) << name;
          }
        };
      },
      500, kLargestDocument);
}

}  // namespace
