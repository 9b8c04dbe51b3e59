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

// What page operations left to a sweep that has not run yet: the pages
// before the first of them (for destinations by number), the pages they
// deleted, and the pages they replaced with their replacements.
struct SPageSweepPending {
  bool pending = false;
  SPageSweepSnapshot before;
  std::vector<QPDFObjGen> removed;
  PageFates replaced;
};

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
// reaches, for the pages that left the tree and any other page outside it
// that something still reaches, and for destinations given by page number
// while the snapshot has the pages. removed: the pages the operation
// deleted (each stood for as the notes say, PageSweepFatesOf); replaced: the
// pages it replaced, each with its replacement. A sweep with nothing to do
// (no page left, no numbers pending) walks nothing. Errors of the PDF
// library leave what they stopped at as it was.
//
// While a batch is open (a command runs) the sweep waits: each operation
// adds what it changed to the document's pending sweep, which runs once,
// for all of them, when the batch ends or the document is saved. A command
// that deletes every other page of a long document so walks the document
// once, not once per page. (Pages copied out of a document in the meantime
// take nothing the sweep would take out: an insertion leaves behind what
// leads to pages that did not come, and copies claim no structure.)
void PageSweepAfter(_t_PDDoc* doc, const SPageSweepSnapshot& before, const std::vector<QPDFObjGen>& removed,
                    const PageFates& replaced);

// Runs the document's pending sweep now, if it has one.
void PageSweepSettle(_t_PDDoc* doc);

// Batches nest; the end of the outermost settles every open document.
void PageSweepBeginBatch();
void PageSweepEndBatch();

// A copy of a page (of its own document or of another) has no place in a
// structure tree: its keys into the parent tree go, the page's
// "StructParents" and its annotations' "StructParent", so that it never
// claims the original's structure elements.
void PageSweepUntagCopy(QPDFObjectHandle copy);

}  // namespace zvhost
