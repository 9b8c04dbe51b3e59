// Documents kept open for others: see RetainedDocs.h.
#include "sequences/RetainedDocs.h"

#include <map>
#include <vector>

#include "host/api/Notifications.h"

namespace {

// Keeps, for each holder, the list of documents it retains and, for each retained document, a
// count of its holders. RetainDocUntilClosed adds to both maps; the will-close notification takes
// a closing holder out, lowers the counts and closes a document whose count reaches zero.
std::map<PDDoc, std::vector<PDDoc>>& Holders() {
  static std::map<PDDoc, std::vector<PDDoc>> holders;
  return holders;
}
std::map<PDDoc, int>& HolderCounts() {
  static std::map<PDDoc, int> counts;
  return counts;
}

void WillClose(PDDoc doc, void*) {
  HolderCounts().erase(doc);  // closed by someone else: nothing to close later
  auto found = Holders().find(doc);
  if (found == Holders().end()) return;
  // Copied and erased before the loop, because PDDocClose below can re-enter this function and
  // change the map.
  const std::vector<PDDoc> retained = found->second;
  Holders().erase(found);
  for (PDDoc r : retained) {
    auto count = HolderCounts().find(r);
    if (count == HolderCounts().end() || --count->second > 0) continue;
    HolderCounts().erase(count);
    PDDocClose(r);  // its own retained documents follow through this notification
  }
}

}  // namespace

void RetainDocUntilClosed(PDDoc holder, PDDoc retained) {
  static bool registered = [] {
    AVAppRegisterNotification(PDDocWillCloseNSEL, ASAtomFromString("VelmarFolidorPlus5"),
                              reinterpret_cast<void*>(&WillClose), nullptr);
    return true;
  }();
  (void)registered;
  if (holder == nullptr || retained == nullptr || holder == retained) return;
  // A pair passed twice is listed and counted twice, so both still balance when the holder closes.
  Holders()[holder].push_back(retained);
  ++HolderCounts()[retained];
}

int RetainedDocCount() { return static_cast<int>(HolderCounts().size()); }
