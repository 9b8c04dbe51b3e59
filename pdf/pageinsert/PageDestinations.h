// Destinations and page labels that follow pages rebuilt by copying. The fast page orders
// (reversing, even pages to the end, shuffling) append copies of pages and
// then delete the originals; a destination names its page by the page
// object, so links, outline items and named destinations that pointed to an
// original would point to a page no longer in the document (and keep that
// page's dictionary alive in the file). Noting each original with its copy
// before the originals go lets those destinations point to the copies.
#pragma once

#include <unordered_map>

#include "host/api/HostCalls.h"

// The copy that replaces each original page, by the original's object number.
struct SPageDestinationMap {
  std::unordered_map<CosID, CosObj> copyOf;
};

// Notes that the page at index copy replaces the page at index original of
// doc; the first copy noted for an original is the one its destinations get.
void NotePageCopy(SPageDestinationMap* map, PDDoc doc, ASInt32 original, ASInt32 copy);

// Gives every noted copy its original's page label, and makes every
// destination of doc that names a noted original name its copy, wherever
// it stands (ForEachDestination, pdf/Destinations.h: the links and actions
// of the pages, the outline items, both stores of named destinations, the
// open action). Destinations to other pages are left alone. Host errors
// pass on.
void RetargetPageDestinations(PDDoc doc, const SPageDestinationMap& map);
