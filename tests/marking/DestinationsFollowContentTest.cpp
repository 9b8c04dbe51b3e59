// Jumps into a page whose content a command moves in place land where they
// did: the links of other pages, the outline items, both stores of named
// destinations and the open action that name the page move with its
// content, each by the command's matrix (a scale, a quarter turn, a move),
// in every kind of destination; a destination into a page the command
// leaves alone stays as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "MarkingTestSupport.h"
#include "PdfTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "marking/FixPageSizesCommand.h"
#include "marking/PageTools.h"
#include "marking/TrimShiftCommands.h"

namespace {

// The places that hold a destination, each with a label.
const char* const kPlaces[] = {"link on page 1",  "action of a link", "link on page 3", "link to page 1",
                               "outline item",    "outline child",    "outline action", "name tree",
                               "old named store", "open action"};

// Three pages; every destination but two (into the first page) names the
// second page, the one the commands move.
std::string MakeLinkedPdf(const std::string& folder) {
  // The pages are alike in size, so a destination that ends up on the wrong page can't be told by
  // its numbers; Text writes the page number for that reason.
  const std::string base = MakeFixturePdf(folder + "/base.pdf", {{"<< /MediaBox [0 0 600 800] >>", {"0 g"}},
                                                                 {"<< /MediaBox [0 0 600 800] >>", {"0 g"}},
                                                                 {"<< /MediaBox [0 0 600 800] >>", {"0 g"}}});
  QPDF q;
  q.processFile(base.c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  // Page indexes count from 0 here, so dest(1, "/FitH 500") names the second page. The text form
  // can't hold a page reference without a document, so a null keeps the first place until the page
  // object is put there.
  auto dest = [&](int page, const std::string& rest) {
    QPDFObjectHandle array = QPDFObjectHandle::parse("[ null " + rest + " ]");
    array.setArrayItem(0, pages.at(page));
    return array;
  };
  // The key is "/Dest" for a destination held by the link itself and "/A" for one inside an
  // action, as the two are looked up along different paths.
  auto link = [&](const char* key, QPDFObjectHandle value) {
    QPDFObjectHandle annot = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] >>");
    annot.replaceKey(key, value);
    return q.makeIndirectObject(annot);
  };
  auto goTo = [&](QPDFObjectHandle d) {
    QPDFObjectHandle action = QPDFObjectHandle::parse("<< /S /GoTo >>");
    action.replaceKey("/D", d);
    return action;
  };
  // DestinationsOf reads these links by index, so their order matters. The third holds the name
  // "chap" and not a destination; what it jumps to is the array in the name tree below, and that
  // is what gets compared.
  QPDFObjectHandle first = QPDFObjectHandle::newArray();
  first.appendItem(link("/Dest", dest(1, "/XYZ 100 700 0")));
  first.appendItem(link("/A", goTo(dest(1, "/FitR 100 100 200 200"))));
  first.appendItem(link("/Dest", QPDFObjectHandle::newString("chap")));
  pages[0].replaceKey("/Annots", first);
  QPDFObjectHandle third = QPDFObjectHandle::newArray();
  // The second link here points into the first page from a page that also links into the moved
  // one, so the choice must be made for each link by its target and not by the page it sits on.
  third.appendItem(link("/Dest", dest(1, "/FitH 500")));
  third.appendItem(link("/Dest", dest(0, "/XYZ 100 100 0")));
  pages[2].replaceKey("/Annots", third);

  QPDFObjectHandle root = q.getRoot();
  QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 2 >>"));
  QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (a) /Count 1 >>"));
  QPDFObjectHandle child = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (c) >>"));
  QPDFObjectHandle second = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (b) >>"));
  // The tree is a first item with one child, then a second item. DestinationsOf walks it by /First
  // and /Next, so a wrong link here would make it read another item's destination.
  outlines.replaceKey("/First", item);
  outlines.replaceKey("/Last", second);
  item.replaceKey("/Parent", outlines);
  item.replaceKey("/Next", second);
  item.replaceKey("/First", child);
  item.replaceKey("/Last", child);
  item.replaceKey("/Dest", dest(1, "/FitV 150"));
  child.replaceKey("/Parent", item);
  // The child names the first page while its parent names the second, so a parent's move must not
  // be applied to what lies under it.
  child.replaceKey("/Dest", dest(0, "/XYZ 100 100 0"));
  second.replaceKey("/Parent", outlines);
  second.replaceKey("/Prev", item);
  // The nulls tell a viewer to keep its current left edge and zoom. They hold no coordinate, so a
  // move has to pass them through or, in a quarter turn, put them where the unknown value now
  // belongs.
  second.replaceKey("/A", goTo(dest(1, "/XYZ null 400 null")));
  root.replaceKey("/Outlines", outlines);

  // This entry wraps its destination in a dictionary with /D, where the old store below holds the
  // bare array; both forms are allowed and both must move. In /Names keys and values alternate,
  // which puts the value of "chap" at index 1.
  QPDFObjectHandle named = QPDFObjectHandle::parse("<< /D null >>");
  named.replaceKey("/D", dest(1, "/FitBH 300"));
  QPDFObjectHandle tree = QPDFObjectHandle::parse("<< /Names [ (chap) null ] >>");
  tree.getKey("/Names").setArrayItem(1, named);
  QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
  names.replaceKey("/Dests", q.makeIndirectObject(tree));
  root.replaceKey("/Names", names);
  QPDFObjectHandle old = QPDFObjectHandle::newDictionary();
  old.replaceKey("/old", dest(1, "/XYZ 50 60 0"));
  root.replaceKey("/Dests", old);
  // The open action is given as a plain destination array, not as a GoTo action.
  root.replaceKey("/OpenAction", dest(1, "/XYZ 10 20 0"));

  // qpdf still reads objects from base.pdf while it writes, so the result needs a file of its own.
  const std::string path = folder + "/in.pdf";
  QPDFWriter w(q, path.c_str());
  w.write();
  return path;
}

// A destination as text: "p2 /FitH 250", numbers to a hundredth, the page by its number.
std::string Text(QPDFObjectHandle dest, std::vector<QPDFObjectHandle>& pages) {
  // Unwraps the dictionary form used in the name tree. A key that is missing reads as null and
  // ends as "not a destination", which shows up as a plain mismatch in the comparison.
  if (dest.isDictionary()) dest = dest.getKey("/D");
  if (!dest.isArray()) return "not a destination";
  std::string text;
  for (int i = 0; i < dest.getArrayNItems(); ++i) {
    QPDFObjectHandle item = dest.getArrayItem(i);
    if (!text.empty()) text += " ";
    if (i == 0) {
      // The page is found by its object number. If none matches, no "p" part is written, and the
      // text can't equal an expected one.
      for (std::size_t p = 0; p < pages.size(); ++p)
        if (pages[p].getObjGen() == item.getObjGen()) text += "p" + std::to_string(p + 1);
    } else if (item.isNumber()) {
      char number[64];
      // Rounding hides the small errors of fixed-point numbers: 349.998 becomes 350. Adding 0.0
      // turns a negative zero, as from -0.001, into a plain 0, which would otherwise print as
      // "-0".
      std::snprintf(number, sizeof number, "%g", std::round(item.getNumericValue() * 100) / 100 + 0.0);
      text += number;
    } else {
      text += item.unparse();
    }
  }
  return text;
}

// The destinations of kPlaces, read back with qpdf.
std::map<std::string, std::string> DestinationsOf(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  QPDFObjectHandle root = q.getRoot();
  // Fixed indexes are enough because the annotations are expected back in the order MakeLinkedPdf
  // put them in.
  QPDFObjectHandle first = pages.at(0).getKey("/Annots"), third = pages.at(2).getKey("/Annots");
  QPDFObjectHandle item = root.getKey("/Outlines").getKey("/First");
  // The keys must be spelled as in kPlaces, since the test looks them up with at(), which throws
  // on a missing key.
  return {
      {"link on page 1", Text(first.getArrayItem(0).getKey("/Dest"), pages)},
      {"action of a link", Text(first.getArrayItem(1).getKey("/A").getKey("/D"), pages)},
      {"link on page 3", Text(third.getArrayItem(0).getKey("/Dest"), pages)},
      {"link to page 1", Text(third.getArrayItem(1).getKey("/Dest"), pages)},
      {"outline item", Text(item.getKey("/Dest"), pages)},
      {"outline child", Text(item.getKey("/First").getKey("/Dest"), pages)},
      {"outline action", Text(item.getKey("/Next").getKey("/A").getKey("/D"), pages)},
      {"name tree", Text(root.getKey("/Names").getKey("/Dests").getKey("/Names").getArrayItem(1), pages)},
      {"old named store", Text(root.getKey("/Dests").getKey("/old"), pages)},
      {"open action", Text(root.getKey("/OpenAction"), pages)},
  };
}

// Takes the parameters over and hands them back with the range set. Pages count from 1 here, so 2
// to 2 is the page that MakeLinkedPdf reaches as pages[1]. With NewDoc off the result stays in the
// opened document, the one the test saves.
ZvCabPtr SecondPageOnly(ZvCabPtr params) {
  ZvCabPutBool(params.get(), "NewDoc", false);
  ZvCabPutAtom(params.get(), "Source:Range:RangeType", ASAtomFromString("SubDoc"));
  ZvCabPutInt(params.get(), "Source:Range:From", 2);
  ZvCabPutInt(params.get(), "Source:Range:To", 2);
  return params;
}

TEST(DestinationsFollowContent, CommandsThatMoveContentMoveTheJumpsIntoIt) {
  UseEnglishMessages();
  struct Case {
    const char* name;
    std::function<bool(PDDoc)> run;
    std::map<std::string, std::string> expected;
  };
  const std::map<std::string, std::string> unmoved = {
      {"link to page 1", "p1 /XYZ 100 100 0"},
      {"outline child", "p1 /XYZ 100 100 0"},
  };
  // Adds the two destinations into page 1 to the eight that move, which gives one entry for each
  // place in kPlaces. An entry already present would win, as insert doesn't overwrite.
  auto with = [&](std::map<std::string, std::string> moved) {
    moved.insert(unmoved.begin(), unmoved.end());
    return moved;
  };
  // In the first case each coordinate halves, so /XYZ 100 700 0 becomes 50 350 0; the last number
  // is a zoom and stays.
  const Case cases[] = {
      {"scaled to half its size (fix page sizes)",
       [](PDDoc doc) {
         ZvCabPtr params = SecondPageOnly(ZvCabPtr(ZvCabNewInner()));
         ZvCabPutAtom(params.get(), "WhatSize", ASAtomFromString("ScaleFactor"));
         ZvCabPutDouble(params.get(), "ScaleFactor", 0.5);
         return RunOnDoc(NewCmdMgrForFixPageSize(), params.get(), doc);
       },
       with({{"link on page 1", "p2 /XYZ 50 350 0"},
             {"action of a link", "p2 /FitR 50 50 100 100"},
             {"link on page 3", "p2 /FitH 250"},
             {"outline item", "p2 /FitV 75"},
             {"outline action", "p2 /XYZ null 200 null"},
             {"name tree", "p2 /FitBH 150"},
             {"old named store", "p2 /XYZ 25 30 0"},
             {"open action", "p2 /XYZ 5 10 0"}})},
      // A quarter turn about the origin: (x, y) goes to (-y, x), a level
      // line becomes an upright one, and a left kept as it is leaves the
      // new top unknown.
      {"turned a quarter (rotate pages by degrees)",
       [](PDDoc doc) {
         // For /FitR 100 100 200 200 the corners go to (-100, 100) and (-200, 200), and must be
         // sorted again into left -200, bottom 100, right -100, top 200. /FitH 500 is the line y =
         // 500, which becomes x = -500 and so /FitV -500.
         ZvCabPtr params(ZvCabNewInner());
         ZvCabPutAtom(params.get(), "Action", ASAtomFromString("RotatePages"));
         params = SecondPageOnly(std::move(params));
         ZvCabPutAtom(params.get(), "Rotate", ASAtomFromString("Other"));
         ZvCabPutDouble(params.get(), "RotateDegrees", 90);
         return RunOnDoc(NewCmdMgrForImpDoc(), params.get(), doc);
       },
       with({{"link on page 1", "p2 /XYZ -700 100 0"},
             {"action of a link", "p2 /FitR -200 100 -100 200"},
             {"link on page 3", "p2 /FitV -500"},
             {"outline item", "p2 /FitH 150"},
             {"outline action", "p2 /XYZ -400 null null"},
             {"name tree", "p2 /FitBV -300"},
             {"old named store", "p2 /XYZ -60 50 0"},
             {"open action", "p2 /XYZ -20 10 0"}})},
      // Trimmed by 50 points at the left and moved back to the origin.
      {"moved to the origin (trim and shift)",
       [](PDDoc doc) {
         // The new left edge at x = 50 becomes 0, so 50 comes off each x and y stays: /FitV 150
         // becomes 100 and /FitH 500 is unchanged. The open action goes from 10 to -40, outside
         // the page, and is not clamped.
         ZvCabPtr params = SecondPageOnly(ZvCabPtr(ZvCabNewInner()));
         ZvCabPutAtom(params.get(), "Shift", ASAtomFromString("None"));
         ZvCabPutAtom(params.get(), "Trim", ASAtomFromString("Smaller"));
         ZvCabPutAtom(params.get(), "TrimEdge", ASAtomFromString("Left"));
         ZvCabPutDouble(params.get(), "TrimBy", 50);
         ZvCabPutAtom(params.get(), "Normalise", ASAtomFromString("Full"));
         return RunOnDoc(NewCmdMgrForTrimAndShift(), params.get(), doc);
       },
       with({{"link on page 1", "p2 /XYZ 50 700 0"},
             {"action of a link", "p2 /FitR 50 100 150 200"},
             {"link on page 3", "p2 /FitH 500"},
             {"outline item", "p2 /FitV 100"},
             {"outline action", "p2 /XYZ null 400 null"},
             {"name tree", "p2 /FitBH 300"},
             {"old named store", "p2 /XYZ 0 60 0"},
             {"open action", "p2 /XYZ -40 20 0"}})},
  };
  const std::string folder = TestFolder("destinations_follow");
  const std::string in = MakeLinkedPdf(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the input again, so no matrix is applied on top of an earlier one.
    DocPtr doc = OpenPdf(in);
    ASSERT_TRUE(c.run(doc.get()));
    const std::string out = folder + "/out.pdf";
    SavePdf(doc.get(), out);
    // The file is checked as a whole before its destinations are read, so a broken save is
    // reported as such. A failed ASSERT leaves the test, and the later cases don't run.
    ASSERT_TRUE(QpdfCheck(out));
    const std::map<std::string, std::string> found = DestinationsOf(out);
    for (const char* place : kPlaces) EXPECT_EQ(found.at(place), c.expected.at(place)) << place;
  }
}

}  // namespace
