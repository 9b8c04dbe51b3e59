// The manuals the build makes beside the plug-in bundle from their text
// sources: valid PDFs whose text can be extracted, with page numbers, an
// outline and the expected contents; and a Guide that names every item of
// the plug-in's menus as pdfhost's dump step lists them.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "ShellTestSupport.h"

namespace {

std::string ManualPath(const std::string& word) {
  return std::string(ZV_BIN_DIR) + "/plug_ins/VelmarFolidorPlus5 " + word + " en.pdf";
}

// The manual's text as pdftotext extracts it, flattened: a word broken after
// its hyphen at a line end is joined again and every run of blanks, line
// and page breaks is one space, so that a phrase is found wherever the
// layout broke its lines.
std::string FlatText(const std::string& path) {
  const std::string raw = PdfText(path);
  std::string flat;
  bool blank = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\n' && !flat.empty() && flat.back() == '-') continue;
    if (c == ' ' || c == '\n' || c == '\f' || c == '\t' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !flat.empty()) flat.push_back(' ');
    blank = false;
    flat.push_back(c);
  }
  return flat;
}

// The titles of the plug-in's menu items in pdfhost's dump, without a
// trailing "..." and without separators, each once.
std::vector<std::string> PlugInMenuTitles(const std::string& dump) {
  static const std::regex kItem(R"re(item VELM:FolidorPlus5:[^"]* "([^"]*)")re");
  std::vector<std::string> titles;
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), kItem); it != std::sregex_iterator(); ++it) {
    std::string title = (*it)[1];
    if (title.size() > 3 && title.compare(title.size() - 3, 3, "...") == 0) title.resize(title.size() - 3);
    if (title == "-" || title.empty()) continue;
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) titles.push_back(title);
  }
  return titles;
}

}  // namespace

TEST(HelpManualFiles, AreValidPdfsWithPageNumbersOutlineAndTheirContents) {
  struct Case {
    const char* word;
    const char* title;
    std::vector<std::string> phrases;
  };
  const Case cases[] = {
      {"gs",
       "Velmar Folidor Diri 5: Getting started",
       {"Install the plug-in", "Open a PDF document", "Make a booklet", "Make an n-up sheet", "Save the result",
        "One folded booklet (saddle stitched)", "Number the pages", "Put art on the pages", "Merge data onto pages",
        "Play a sequence"}},
      {"gd",
       "Velmar Folidor Diri 5: Guide",
       {"Paginate=Single", "[Doc:NumPages]", "[Date:FORMAT]", "[Info:Title|untitled]", "Data files",
        "Tab separated files", "Importing and exporting", "Stick on masking tape", "Define bleeds", "Creep",
        "Fix page sizes", "Preferences", "Source:Range:RangeType"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string path = ManualPath(c.word);
    ASSERT_TRUE(QpdfCheck(path)) << path;
    const std::string text = FlatText(path);
    EXPECT_NE(text.find(c.title), std::string::npos) << text.substr(0, 400);
    for (const std::string& phrase : c.phrases) EXPECT_NE(text.find(phrase), std::string::npos) << phrase;

    QPDF pdf;
    pdf.processFile(path.c_str());
    const int pages = pdf.getRoot().getKey("/Pages").getKey("/Count").getIntValueAsInt();
    ASSERT_GE(pages, 1);
    // Every page carries its number and the count.
    const std::string last = "Page " + std::to_string(pages) + " of " + std::to_string(pages);
    EXPECT_NE(text.find("Page 1 of " + std::to_string(pages)), std::string::npos);
    EXPECT_NE(text.find(last), std::string::npos);
    // The outline starts at the title and reaches into the sections.
    QPDFObjectHandle first = pdf.getRoot().getKey("/Outlines").getKey("/First");
    ASSERT_TRUE(first.isDictionary());
    EXPECT_EQ(first.getKey("/Title").getUTF8Value(), c.title);
    EXPECT_TRUE(first.getKey("/First").isDictionary());
    EXPECT_TRUE(first.getKey("/Dest").isArray());
  }
}

TEST(HelpManualFiles, GuideNamesEveryCommandOfThePlugInsMenus) {
  std::string out;
  ASSERT_EQ(RunPdfhostScript("help-dump",
                             "answer OK Count=2\n"
                             "menu VELM:FolidorPlus5:CreateSample\n"
                             "wait\n"
                             "dump\n",
                             &out),
            0)
      << out;
  const std::vector<std::string> titles = PlugInMenuTitles(out);
  // The dump was read: the menu's first commands are among the titles.
  ASSERT_NE(std::find(titles.begin(), titles.end(), "Booklet"), titles.end()) << out;
  ASSERT_NE(std::find(titles.begin(), titles.end(), "Stick on page numbers"), titles.end()) << out;
  const std::string guide = FlatText(ManualPath("gd"));
  for (const std::string& title : titles)
    EXPECT_NE(guide.find(title), std::string::npos) << "not in the Guide: " << title;
}

// Each manual opens with a contents list that gives every section's page,
// no page ends with a section heading (it moves to the page of its text),
// and Getting started shows its pictures of the dialogs.
TEST(HelpManualFiles, ContentsGiveEachSectionsPageAndNoPageEndsWithAHeading) {
  for (const char* word : {"gs", "gd"}) {
    SCOPED_TRACE(word);
    const std::string path = ManualPath(word);
    QPDF pdf;
    pdf.processFile(path.c_str());
    std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    std::string contents;
    ASSERT_EQ(RunCommand("pdftotext -layout -f 1 -l 1 '" + path + "' -", &contents), 0);
    int sections = 0;
    // The sections: the title's children in the outline, and their children.
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle s = pdf.getRoot().getKey("/Outlines").getKey("/First").getKey("/First"); s.isDictionary();
         s = s.getKey("/Next")) {
      items.push_back(s);
      for (QPDFObjectHandle t = s.getKey("/First"); t.isDictionary(); t = t.getKey("/Next")) items.push_back(t);
    }
    for (QPDFObjectHandle& item : items) {
      const std::string title = item.getKey("/Title").getUTF8Value();
      QPDFObjectHandle target = item.getKey("/Dest").getArrayItem(0);
      const auto at = std::find_if(pages.begin(), pages.end(),
                                   [&](QPDFObjectHandle& p) { return p.getObjGen() == target.getObjGen(); });
      ASSERT_NE(at, pages.end()) << title;
      const int page = static_cast<int>(at - pages.begin()) + 1;
      // The contents line: the title, blanks, the page number.
      const std::regex line(std::regex_replace(title, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + " +" +
                            std::to_string(page) + "\n");
      EXPECT_TRUE(std::regex_search(contents, line)) << title << " on page " << page << "\n" << contents;
      // The heading's page goes on after it: the heading is not the page's last line.
      std::string text;
      ASSERT_EQ(RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -",
                           &text),
                0);
      const std::size_t heading = text.find(title + "\n");
      ASSERT_NE(heading, std::string::npos) << title << " not on page " << page;
      const std::size_t footer = text.find("Page " + std::to_string(page) + " of", heading);
      const std::string below = text.substr(heading + title.size(), footer - heading - title.size());
      EXPECT_NE(below.find_first_not_of(" \n\f"), std::string::npos) << title << " ends page " << page;
      ++sections;
    }
    EXPECT_GE(sections, 10);
  }
  // Getting started shows a picture of a dialog beside each of its how-tos.
  QPDF gs;
  gs.processFile(ManualPath("gs").c_str());
  int pictures = 0;
  for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(gs).getAllPages())
    pictures += static_cast<int>(page.getImages().size());
  EXPECT_GE(pictures, 6);
}
