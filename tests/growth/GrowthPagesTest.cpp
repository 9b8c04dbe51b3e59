// Growth of the readers of a document's pages, measured at n and 16n: a
// page tree each node of which is the only kid of the one above (opened, its
// page counted and its inherited values looked up), a page whose objects are
// nested each inside the one before (inserted into another document), and a
// run that changes and copies every page of pages that all list one /Annots
// array (each change asks which objects other pages reach).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GrowthSupport.h"
#include "PdfTestSupport.h"
#include "engine/AnnotFlatten.h"
#include "pdf/PageOwnership.h"
#include "pdf/PdfAtoms.h"
#include "pdf/pageinsert/PageInsertion.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/docutil/PageTreeBalance.h"

namespace {

// The deepest page tree and copy the host reads (its nesting limit).
constexpr std::size_t kDeepest = 5000;

std::string PagesRef(std::size_t object) { return std::to_string(object) + " 0 R"; }

std::string Written(const std::string& name, const std::vector<std::string>& bodies) {
  // A folder per file: a test folder is emptied as it is asked for.
  const std::string path = TestFolder("growth_pages_" + name) + "/in.pdf";
  std::ofstream(path, std::ios::binary) << PdfFileFromBodies(bodies);
  return path;
}

// A page tree of `levels` nodes each the only kid of the one above, the
// media box on the root, one page at the bottom (object 3).
std::string DeepPageTree(std::size_t levels) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "", ""};
  const auto node = [](std::size_t level) { return level == 0 ? std::size_t{2} : 3 + level; };
  for (std::size_t level = 0; level < levels; ++level) {
    const std::string kid = PagesRef(level + 1 < levels ? node(level + 1) : 3);
    std::string body = "<< /Type /Pages /Kids [" + kid + "] /Count 1";
    if (level == 0) body += " /MediaBox [0 0 300 200]";
    else body += " /Parent " + PagesRef(node(level - 1));
    body += " >>";
    if (level == 0) bodies[1] = body;
    else bodies.push_back(body);
  }
  bodies[2] = "<< /Type /Page /Parent " + PagesRef(node(levels - 1)) + " >>";
  return Written("deep-tree", bodies);
}

// One page whose /Deep entry holds arrays `arrays` deep, each an object of
// its own holding the next, written under the name.
std::string DeepArrays(std::size_t arrays, const std::string& name) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Deep 4 0 R >>"};
  for (std::size_t i = 0; i < arrays; ++i)
    bodies.push_back(i + 1 < arrays ? "[" + PagesRef(bodies.size() + 2) + "]" : "[1]");
  return Written(name, bodies);
}

// `pages` landscape pages that all list one /Annots array of four links.
std::string SharedAnnots(std::size_t pages) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "", ""};
  std::string annots;
  for (int i = 0; i < 4; ++i) {
    annots += PagesRef(bodies.size() + 1) + " ";
    bodies.push_back("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(10 + 90 * i) + " 10 " +
                     std::to_string(60 + 90 * i) + " 30] /A << /S /URI /URI (http://example.com/) >> >>");
  }
  bodies[2] = "[" + annots + "]";
  bodies.push_back("<< /Length 17 >> stream\n0 0 m 400 200 l S\nendstream");
  const std::size_t contents = bodies.size();
  std::string kids;
  for (std::size_t p = 0; p < pages; ++p) {
    kids += PagesRef(bodies.size() + 1) + " ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents " + PagesRef(contents) +
                     " /Annots 3 0 R >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return Written("shared-annots", bodies);
}

TEST(GrowthPages, DeepPageTreesAndCopies) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  // Read many times over: one input of the largest depth is read in a few
  // milliseconds.
  growth::ExpectLinearOver16(
      "a page tree each node inside the one before: opened, counted, its values inherited",
      growth::Times(5,
                    [](std::size_t levels) {
                      const std::string path = DeepPageTree(levels);
                      return [path] {
                        DocPtr doc = OpenPdf(path);
                        ASSERT_TRUE(doc);
                        EXPECT_EQ(PDDocGetNumPages(doc.get()), 1);
                        PagePtr page(PDDocAcquirePage(doc.get(), 0));
                        ASFixedRect media{};
                        PDPageGetMediaBox(page.get(), &media);
                        EXPECT_EQ(media.right, 300 * fixedOne);
                        const CosObj dict = PDPageGetCosObj(page.get());
                        EXPECT_EQ(CosObjGetType(FindInheritedPageObject(dict, atom.MediaBox)), CosArray);
                        const CosObj root = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc.get())), atom.Pages);
                        EXPECT_EQ(GetTotalKidsForPagesElement(root), 1);
                      };
                    }),
      300, kDeepest);
  growth::ExpectLinearOver16(
      "a page whose objects are nested each inside the one before, inserted into another document",
      growth::Times(5,
                    [](std::size_t arrays) {
                      const std::string path = DeepArrays(arrays, "deep-arrays");
                      const std::string target = DeepArrays(1, "target");
                      return [path, target] {
                        DocPtr doc = OpenPdf(path);
                        DocPtr into = OpenPdf(target);
                        PDDocInsertPages(into.get(), PDLastPage, doc.get(), 0, 1, 0, nullptr, nullptr, nullptr,
                                         nullptr);
                        EXPECT_EQ(PDDocGetNumPages(into.get()), 2);
                      };
                    }),
      300, kDeepest - 1);
}

// A run that changes each page and adds a page (split pages, duplicate):
// every change asks which objects other pages reach, which the pages sharing
// one /Annots array all do. The pages added go at the end here, so that the
// reader measured is what the run knows of its pages, not where the host
// puts a page in its list.
TEST(GrowthPages, PageChangesOfARunThatAddsPagesSharingOneAnnotsArray) {
  InitGlobalAtomTable();
  UseEnglishMessages();
  growth::ExpectLinearOver16(
      "a page change and a copy of the page for every page, all pages listing one /Annots array",
      [](std::size_t pages) {
        auto doc = std::make_shared<DocPtr>(OpenPdf(SharedAnnots(pages)));
        return [doc, pages] {
          // As a command runs: one batch of what the pages reach for the run.
          const PageReachBatch batch;
          const std::size_t walks = PageReachWalks();
          for (ASInt32 n = 0; n < static_cast<ASInt32>(pages); ++n) {
            {
              PagePtr page(PDDocAcquirePage(doc->get(), n));
              RemovedFieldsFromPage(page.get(), kFieldsOnlyForms);
            }
            PDDocDuplicatePage(doc->get(), n, PDDocGetNumPages(doc->get()) - 1, kPageCopyOwnAnnots);
          }
          EXPECT_EQ(PDDocGetNumPages(doc->get()), static_cast<ASInt32>(2 * pages));
          EXPECT_EQ(PageReachWalks() - walks, 1u);
        };
      },
      50);
}

}  // namespace
