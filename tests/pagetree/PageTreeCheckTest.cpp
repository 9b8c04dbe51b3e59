// The page-tree check: every command that adds, copies, removes or reorders
// pages runs headless (pdfhost --headless --script) over small real files of
// several producers, tagged, threaded, layered, linked and with forms
// (tests/fixtures/), and each file it saves must hold no page object outside
// its page tree, nothing that refers to one and no key into the structure's
// parent tree claimed twice (tests/support/PageTreeCheck.h: every object of
// the file, reachable or not, and the trailer). A command added that adds,
// copies, removes or reorders pages gets a row here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include "ImposeTestSupport.h"
#include "PdfTestSupport.h"
#include "tests/support/PageTreeCheck.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(ZV_SOURCE_DIR) + "/tests/fixtures/" + name; }

// The files every command runs over, by what they hold.
struct FixtureFile {
  const char* what;
  const char* path;
};
const FixtureFile kFixtures[] = {
    {"tagged WeasyPrint pages, outline and named destinations", "weasyprint/tagged.pdf"},
    {"tagged LibreOffice Impress slides, outline, open action", "libreoffice/slides.pdf"},
    {"pdfTeX thread, destinations by page number", "pdftex/threads.pdf"},
    {"pdfTeX layer and a field of two widgets", "pdftex/layers.pdf"},
    {"LaTeX links, outline and named destinations", "pdftex/alpha.pdf"},
};

// A command as a script's steps after "open in.pdf" (the script then waits
// and saves the front document). The folder also holds other.pdf (tagged
// slides) and art.pdf (a layered page with fields) and data.csv (two names)
// for the commands that take them.
struct Command {
  const char* name;
  const char* steps;
};
const Command kCommands[] = {
    {"DeletePages",
     "answer OK Action=DeletePages Source:Range:RangeType=SubDoc Source:Range:From=2 Source:Range:To=3\n"
     "menu VELM:FolidorPlus5:ImpDoc\n"},
    {"DuplicatePages",
     "answer OK Action=DuplicatePages Copies=2 Collate=0 Source:Range:RangeType=SubDoc Source:Range:From=1 "
     "Source:Range:To=2\nmenu VELM:FolidorPlus5:ImpDoc\n"},
    {"MovePages",
     "answer OK Action=MovePages MoveWhere=AfterNum MoveAfterPage=3 Source:Range:From=1 Source:Range:To=2\n"
     "menu VELM:FolidorPlus5:ImpDoc\n"},
    {"InsertBlankPages", "answer OK Count=2 Where=AfterNum PageNum=1\nmenu VELM:FolidorPlus5:InsertBlankPages\n"},
    {"InsertPagesFromAFile",
     "menu VELM:FolidorPlus5:InsertBlankPages\nanswer - Action=File\nanswer Open file=other.pdf\n"
     "answer - Path=Browse...\nanswer OK Where=AfterNum PageNum=1\n"},
    {"ReverseInPlace", "answer 2\nmenu VELM:FolidorPlus5:ReversePages\n"},
    {"ReverseIntoANewDocument", "answer 1\nmenu VELM:FolidorPlus5:ReversePages\n"},
    {"OddPagesFirst", "menu VELM:FolidorPlus5:ShuffleEvenOdd\nanswer OK Action=OddsFirst\n"},
    {"ShufflePagesForImposing",
     "answer OK NewDoc=0 Order=\"4 1 2 3\"\nmenu VELM:FolidorPlus5:ShufflePagesForImposing\n"},
    {"SplitPages", "menu VELM:FolidorPlus5:SplitPages\nanswer OK Cols=2 Rows=1\n"},
    {"JoinTwoPages", "menu NextPage\nmenu VELM:FolidorPlus5:JoinTwoPages\n"},
    {"BookletInPlace",
     "menu VELM:FolidorPlus5:Booklet\nanswer - Advanced=1\nanswer Next NewDoc=0\nanswer Next\n"
     "answer Next Paginate=Single\nanswer Next\nanswer Finish\n"},
    {"BookletIntoANewDocument",
     "menu VELM:FolidorPlus5:Booklet\nanswer Next NewDoc=1\nanswer Next\nanswer Next Paginate=Single\nanswer Next\n"
     "answer Finish\n"},
    {"NupInPlace",
     "menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1 NewDoc=0\nanswer Next\n"
     "answer Finish Page=\"US Letter\" DoScaling=ToFit FitAcross=2 FitDown=2\n"},
    {"NupIntoANewDocument",
     "menu VELM:FolidorPlus5:nUpPages\nanswer Next UseScale=1 NewDoc=1\nanswer Next\n"
     "answer Finish Page=\"US Letter\" DoScaling=ToFit FitAcross=2 FitDown=2\n"},
    {"StepAndRepeatInPlace",
     "menu VELM:FolidorPlus5:StepAndRepeat\nanswer Next NewDoc=0\nanswer Next\nanswer Finish Page=\"US Letter\"\n"},
    {"DataMergeOfMasterCopies",
     "answer OK Action=DeletePages Source:Range:RangeType=SubDoc Source:Range:From=2 Source:Range:To=9\n"
     "menu VELM:FolidorPlus5:ImpDoc\nwait\nmenu VELM:FolidorPlus5:VariableData\n"
     "answer Next MasterMode=Master NewDoc=0\nanswer Next File=Browse...\nanswer Open file=data.csv\n"
     "answer \"Add text...\"\nanswer OK FieldName=Name\nanswer Finish\n"},
    {"StickOnArt",
     "menu VELM:FolidorPlus5:StickOnArt\nanswer Open file=art.pdf\n"
     "press @StickOnArtModelessClass - Path=Browse...\npress Apply\npress Close\n"},
    {"ManualImpositionOntoNewSheets",
     "menu VELM:FolidorPlus5:ManualImposition\npress @ManualImpositionModelessClass Pick...\n"
     "press @ManualImpositionModelessClass \"Use this\"\npress @ManualImpositionModelessClass Change...\n"
     "answer @ManualImpositionModelessClass - NewTarget=1 Sheets=2 Size=\"US Letter\"\n"
     "press @ManualImpositionModelessClass OK\nanswer @ManualImpositionModelessClass - E1=1 E2=1\n"},
};

// A folder holding the fixture as in.pdf and the other files the commands take.
std::string FolderFor(const std::string& name, const FixtureFile& fixture) {
  const std::string folder = TestFolder(name);
  std::filesystem::copy_file(Fixture(fixture.path), folder + "/in.pdf");
  std::filesystem::copy_file(Fixture("libreoffice/slides.pdf"), folder + "/other.pdf");
  std::filesystem::copy_file(Fixture("pdftex/layers.pdf"), folder + "/art.pdf");
  std::ofstream(folder + "/data.csv") << "Name\nAda\nBo\n";
  return folder;
}

class PageTreeCheck : public ::testing::TestWithParam<Command> {};

// A command's name in the test's report.
[[maybe_unused]] void PrintTo(const Command& command, std::ostream* os) { *os << command.name; }

}  // namespace

TEST_P(PageTreeCheck, NoPageOutsideTheTreeAndNothingThatRefersToOne) {
  const Command& command = GetParam();
  for (std::size_t i = 0; i < std::size(kFixtures); ++i) {
    const FixtureFile& fixture = kFixtures[i];
    SCOPED_TRACE(std::string(command.name) + " on " + fixture.what);
    const std::string folder = FolderFor(std::string(command.name) + "-" + std::to_string(i), fixture);
    const ScriptRun run = RunImposition(folder, command.steps);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(QpdfCheck(run.result)) << run.output;
    EXPECT_EQ(pagetree::Lines(pagetree::PageTreeFaults(run.result)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPageCommand, PageTreeCheck, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

namespace {

// Where the outline items and the named destinations of a file lead: the
// number of each (items, names) and the set of page indices they lead to
// ("gone" for anything but a page of the tree).
struct Leads {
  int items = 0, names = 0;
  std::set<std::string> pages;
};
Leads LeadsOf(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  std::map<QPDFObjGen, int> index;
  for (const QPDFObjectHandle& page : q.getAllPages()) index.emplace(page.getObjGen(), static_cast<int>(index.size()));
  Leads leads;
  const auto lead = [&](QPDFObjectHandle d) {
    if (d.isString()) {
      QPDFObjectHandle found;
      QPDFNameTreeObjectHelper tree(q.getRoot().getKey("/Names").getKey("/Dests"), q);
      d = tree.findObject(d.getUTF8Value(), found) ? found : QPDFObjectHandle::newNull();
    }
    if (d.isDictionary()) d = d.getKey("/D");
    const auto found = d.isArray() ? index.find(d.getArrayItem(0).getObjGen()) : index.end();
    leads.pages.insert(found == index.end() ? std::string("gone") : std::to_string(found->second));
  };
  std::vector<QPDFObjectHandle> stack{q.getRoot().getKey("/Outlines")};
  while (!stack.empty()) {
    QPDFObjectHandle node = stack.back();
    stack.pop_back();
    for (QPDFObjectHandle it = node.getKey("/First"); it.isDictionary(); it = it.getKey("/Next")) {
      ++leads.items;
      lead(it.hasKey("/Dest") ? it.getKey("/Dest") : it.getKey("/A").getKey("/D"));
      stack.push_back(it);
    }
  }
  if (q.getRoot().getKey("/Names").isDictionary())
    for (auto& [name, value] : QPDFNameTreeObjectHelper(q.getRoot().getKey("/Names").getKey("/Dests"), q)) {
      ++leads.names;
      lead(value);
    }
  return leads;
}

// The number of structure elements of a file.
int StructureElements(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  int count = 0;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> stack{q.getRoot().getKey("/StructTreeRoot")};
  while (!stack.empty()) {
    QPDFObjectHandle e = stack.back();
    stack.pop_back();
    if (!e.isDictionary() || (e.isIndirect() && !seen.insert(e.getObjGen()).second)) continue;
    QPDFObjectHandle k = e.getKey("/K");
    for (QPDFObjectHandle kid : k.isArray() ? k.getArrayAsVector() : std::vector<QPDFObjectHandle>{k}) {
      if (!kid.isDictionary()) continue;
      const std::string type = kid.getKey("/Type").isName() ? kid.getKey("/Type").getName() : "";
      if (type == "/MCR" || type == "/OBJR") continue;
      ++count;
      stack.push_back(kid);
    }
  }
  return count;
}

const Command& CommandNamed(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return c;
  throw std::out_of_range(name);
}

}  // namespace

// Booklet, n-up and step and repeat in place: the seven outline items and
// seven named destinations of the WeasyPrint file each lead to a sheet that
// holds their page.
TEST(PageTreeCheckOfImpositions, WhatLedToThePagesLeadsToTheSheetsThatHoldThem) {
  const Leads before = LeadsOf(Fixture("weasyprint/tagged.pdf"));
  ASSERT_EQ(before.items, 7);
  ASSERT_EQ(before.names, 7);
  for (const char* name : {"BookletInPlace", "NupInPlace", "StepAndRepeatInPlace"}) {
    SCOPED_TRACE(name);
    const std::string folder = FolderFor(name, kFixtures[0]);
    const ScriptRun run = RunImposition(folder, CommandNamed(name).steps);
    ASSERT_EQ(run.status, 0) << run.output;
    const Leads after = LeadsOf(run.result);
    EXPECT_EQ(after.items, 7);
    EXPECT_EQ(after.names, 7);
    EXPECT_EQ(after.pages.count("gone"), 0u);
  }
}

// The page orders replace every page by a copy: each structure element of
// the tagged files stays, on a copy (the check above finds none on a page
// outside the tree).
TEST(PageTreeCheckOfPageOrders, EveryStructureElementStaysOnACopy) {
  for (const FixtureFile& fixture : {kFixtures[0], kFixtures[1]}) {
    const int elements = StructureElements(Fixture(fixture.path));
    ASSERT_GT(elements, 0) << fixture.path;
    for (const char* name : {"ReverseInPlace", "OddPagesFirst", "MovePages"}) {
      SCOPED_TRACE(std::string(name) + " on " + fixture.what);
      const std::string folder = FolderFor(std::string("orders-") + name, fixture);
      const ScriptRun run = RunImposition(folder, CommandNamed(name).steps);
      ASSERT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(StructureElements(run.result), elements);
      EXPECT_EQ(pagetree::Lines(pagetree::PageTreeFaults(run.result)), "");
    }
  }
}
