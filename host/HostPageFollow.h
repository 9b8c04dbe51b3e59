// What follows a page through the host's page operations: its page label and
// the destinations that lead to it (HostPageFollow.cpp says how). Each page
// operation takes a snapshot before it changes the page list and calls the
// follow-ups after it, whether or not it failed part way.
#pragma once

#include <map>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

struct _t_PDDoc;

namespace zvhost {

// One page's label: the range's style ("/D", "/r", ...; empty for none), its
// prefix (the string's bytes) and the page's number within the range.
struct PageLabel {
  std::string style;
  std::string prefix;
  long long number = 1;
};

// The labels the pages of a document carry as their own, by page object;
// labelled is false when the document has no label tree (nothing to follow).
struct SPageFollowSnapshot {
  bool labelled = false;
  std::map<QPDFObjGen, PageLabel> own;
};

// The snapshot of doc's page labels before a page operation.
SPageFollowSnapshot PageFollowSnapshot(_t_PDDoc* doc);
// Writes doc's label tree for its pages as they now are: pages of the
// snapshot keep their labels, a replacement takes the label of the page it
// replaced (replacedBy: old page -> new page), the rest continue the range
// before them.
void PageFollowLabels(_t_PDDoc* doc, const SPageFollowSnapshot& before,
                      const std::map<QPDFObjGen, QPDFObjGen>& replacedBy = {});
// Destinations of doc (outline items, named destinations, links) that lead to
// a page of fate: to its replacement, or taken away when it maps to null (the
// page was deleted).
void PageFollowDestinations(_t_PDDoc* doc, const std::map<QPDFObjGen, QPDFObjectHandle>& fate);

}  // namespace zvhost
