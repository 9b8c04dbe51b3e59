// The manuals the build makes beside the plug-in bundle from their text
// sources: valid PDFs whose text can be extracted, with page numbers, an
// outline and the expected contents; and a Guide that names every item of
// the plug-in's menus as pdfhost's dump step lists them.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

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
      {"gs", "Velmar Folidor Diri 5: Getting started",
       {"Install the plug-in", "Open a PDF document", "Make a booklet", "Make an n-up sheet", "Save the result",
        "One folded booklet (saddle stitched)", "Number the pages", "Put art on the pages", "Merge data onto pages",
        "Play a sequence"}},
      {"gd", "Velmar Folidor Diri 5: Guide",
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
  for (const std::string& title : titles) EXPECT_NE(guide.find(title), std::string::npos) << "not in the Guide: " << title;
}
