// Page labels and destinations that follow pages rebuilt by copying. The
// fast page orders (reversing, even pages to the end, shuffling), the fast
// page mover and the data merge's master pages append copies of pages and
// then delete the originals. Noting each original with its copy before the
// originals go tells the host which page stands for it
// (PDDocSetPageSuccessor): when the original leaves, whatever still refers
// to it (structure elements, article beads, destinations) follows the copy.
// The destinations and page label move to the copy at once, since the
// copies may be used before the originals go (split pieces are taken from
// them).
#pragma once

#include <unordered_map>

#include "host/api/HostCalls.h"

// The copy that replaces each original page, by the original's object number.
struct SPageDestinationMap {
  std::unordered_map<CosID, CosObj> copyOf;
};

// Notes that the page at index copy replaces the page at index original of
// doc, for the host and for RetargetPageDestinations; the first copy noted
// for an original is the one that stands for it.
void NotePageCopy(SPageDestinationMap* map, PDDoc doc, ASInt32 original, ASInt32 copy);

// Gives every noted copy its original's page label (the host's page
// operations give a page the label it carries as its own), and makes every
// destination of doc that names a noted original name its copy, wherever it
// stands (ForEachDestination, pdf/Destinations.h). What else refers to an
// original follows its copy when the original is deleted. Host errors pass
// on.
void RetargetPageDestinations(PDDoc doc, const SPageDestinationMap& map);
