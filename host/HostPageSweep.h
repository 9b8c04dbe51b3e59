// The one sweep after every change of a document's page list
// (HostPageSweep.cpp says how): every reference to a page that is no longer
// in the page tree, wherever the document holds it, is pointed at the page
// that stands for it now or removed by the rule of what holds it, so that a
// saved document holds no page outside its page tree and nothing that
// refers to one.
#pragma once

#include <map>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

struct _t_PDDoc;

namespace zvhost {

// How a page that left the tree is stood for.
enum class PageSuccession {
  kNone,         // by nothing: what refers to it goes
  kCopy,         // by a copy of it (same content and annotations): everything follows
  kReplacement,  // by the page that replaced it: what leads to it keeps its place there; structure and beads go
  kHolder,       // by a page that holds it (a sheet it was placed on): what leads to it leads to the whole page
};

// What became of a page that left the tree in one page operation.
struct PageFate {
  PageSuccession kind = PageSuccession::kNone;
  QPDFObjectHandle successor;  // a page of the tree (null with kNone)
};
using PageFates = std::map<QPDFObjGen, PageFate>;

// What the sweep needs from before a page operation changes the page list:
// the pages in their order, while the document may still hold destinations
// that name their page by its number (they count the pages as they were).
struct SPageSweepSnapshot {
  bool numbers = false;
  std::vector<QPDFObjGen> pages;
};
SPageSweepSnapshot PageSweepSnapshot(_t_PDDoc* doc);

// The fates of pages that left the tree: each stood for by the successor
// noted for it (PageSweepNoteSuccessor; a successor that left too hands on
// to its own, so notes stay while the document is open), else by nothing.
PageFates PageSweepFatesOf(_t_PDDoc* doc, const std::vector<QPDFObjGen>& removed);

// Notes that successor (a page of the tree) stands for page once page leaves
// the tree: a copy of it when sameContent, else a page that holds it. The
// first note for a page holds, unless replace.
void PageSweepNoteSuccessor(_t_PDDoc* doc, QPDFObjGen page, QPDFObjGen successor, bool sameContent,
                            bool replace = false);

// After a page operation: the sweep over everything the document's trailer
// reaches, for the pages that left the tree (fates) and any other page
// outside it that something still reaches, and for destinations given by
// page number while the snapshot has the pages. A sweep with nothing to do
// (no page left, no numbers pending) walks nothing. Errors of the PDF
// library leave what they stopped at as it was.
void PageSweep(_t_PDDoc* doc, const SPageSweepSnapshot& before, const PageFates& fates);

// A copy of a page (of its own document or of another) has no place in a
// structure tree: its keys into the parent tree go, the page's
// "StructParents" and its annotations' "StructParent", so that it never
// claims the original's structure elements.
void PageSweepUntagCopy(QPDFObjectHandle copy);

}  // namespace zvhost
