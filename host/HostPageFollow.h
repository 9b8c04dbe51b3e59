// What follows a page through the host's page operations: its page label
// (HostPageFollow.cpp says how), and what comes along with pages of another
// document (HostInsertFollow.cpp); what refers to pages that left the tree
// is the sweep's (HostPageSweep.h). Each page operation takes a snapshot
// before it changes the page list and calls the follow-ups after it, whether
// or not it failed part way.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "HostObjGenHash.h"

struct _t_PDDoc;
class QPDF;

namespace zvhost {

// One page's label: the range's style ("/D", "/r", ...; empty for none), its
// prefix (the string's bytes) and the page's number within the range.
struct PageLabel {
  std::string style;
  std::string prefix;
  long long number = 1;
};

// The page labels of a document before a page operation. labelled is false
// when there is nothing to follow: no label tree, or one the host does not
// rewrite (damaged, or numbering a page past the largest integer).
struct SPageFollowSnapshot {
  // A page whose label is its own (not one the page operations brought in).
  struct OwnPage {
    PageLabel label;
    bool start = false;  // the first page of its range
    QPDFObjGen range;    // the range: the page it starts at
  };
  bool labelled = false;
  std::unordered_map<QPDFObjGen, OwnPage, ObjGenHash> own;
  // Every page -> the page before it (none for the first).
  std::unordered_map<QPDFObjGen, QPDFObjGen, ObjGenHash> before;
  // Each range -> the label of its first page.
  std::unordered_map<QPDFObjGen, PageLabel, ObjGenHash> rangeStarts;

  // Before an insertion into a label tree the host wrote itself, whose ranges
  // all start at pages of the document's own: only the ranges (the page each
  // starts at and its label), the page count and the pages beside the place
  // of the insertion; the maps above stay empty. Pages brought in there only
  // lengthen the range they land in, so the new tree is made from the ranges
  // without a walk of every page.
  struct Range {
    std::size_t first = 0;
    PageLabel label;
  };
  bool rangesOnly = false;
  std::vector<Range> ranges;
  std::size_t pageCount = 0;
  std::size_t insertAt = 0;
  QPDFObjGen pageBefore, pageAfter;  // the pages on either side of insertAt (none at the ends)
};

// The snapshot of doc's page labels before a page operation.
SPageFollowSnapshot PageFollowSnapshot(_t_PDDoc* doc);
// The snapshot before pages are brought in at the index `at` (and nothing
// else changes): its ranges only where that is enough (see above).
SPageFollowSnapshot PageFollowSnapshotForInsertion(_t_PDDoc* doc, std::size_t at);
// Writes doc's label tree for its pages as they now are (replacedBy: old
// page -> the page that replaced it and takes its label).
void PageFollowLabels(_t_PDDoc* doc, const SPageFollowSnapshot& before,
                      const std::map<QPDFObjGen, QPDFObjGen>& replacedBy = {});
// Writes doc's label tree after `count` pages were brought in at the index
// the snapshot was taken for; the same tree PageFollowLabels writes, in time
// that does not grow with the pages of the document.
void PageFollowInsertedLabels(_t_PDDoc* doc, const SPageFollowSnapshot& before, std::size_t count);
// After pages of the document source (sourcePages) came into doc as copies:
// the copies' links and actions that lead to a page of the insertion lead
// to its copy, by explicit destination (or page number) or by a named
// destination brought along under a name doc does not use; those that lead
// elsewhere go. With names, the source's other named destinations that lead
// to a copy come too (an insertion of pages without their annotations,
// which are only drawn, brings none). With outline, the source's outline
// items that lead to the copies come too, after doc's own.
void InsertFollowDestinations(_t_PDDoc* doc, QPDF& source, const std::vector<QPDFObjectHandle>& sourcePages,
                              const std::vector<QPDFObjectHandle>& copies, bool names, bool outline);

}  // namespace zvhost
