// Whole-page helpers shared by the page-order operations.
#include "engine/PageOrderPages.h"
#include "core/glue/Holders.h"
#include "pdf/PageBoxes.h"

#include <algorithm>
#include <map>
#include <utility>

#include "pdf/PageAccess.h"
#include "pdf/docutil/DocUtilities.h"
#include "pdf/pageinsert/PageInsertion.h"

namespace {

using Key = std::pair<CosID, CosGeneration>;

// Identifies each page by object number and generation rather than by index, so a key still names
// the same page after others are moved, inserted or deleted around it.
std::vector<Key> CurrentKeys(PDDoc doc) {
  std::vector<Key> keys;
  const ASInt32 n = PDDocGetNumPages(doc);
  keys.reserve(static_cast<std::size_t>(n));
  for (ASInt32 i = 0; i < n; ++i) {
    const PDPagePtr hold(ZvPDDocAcquirePage(doc, i));
    const CosObj page = PDPageGetCosObj(hold.get());
    keys.emplace_back(CosObjGetID(page), CosObjGetGeneration(page));
  }
  return keys;
}

}  // namespace

PageOrderSnapshotPtr NewPageOrderSnapshot(PDDoc doc) {
  PageOrderSnapshotPtr snapshot(new SPageOrderSnapshot());
  snapshot->doc = doc;
  const ASInt32 n = PDDocGetNumPages(doc);
  snapshot->pages.reserve(static_cast<std::size_t>(n));
  for (ASInt32 i = 0; i < n; ++i) {
    const PDPagePtr hold(ZvPDDocAcquirePage(doc, i));
    const CosObj page = PDPageGetCosObj(hold.get());
    snapshot->pages.push_back({CosObjGetID(page), CosObjGetGeneration(page), PDPageGetRotate(hold.get())});
  }
  return snapshot;
}

void DestroyPageOrderSnapshot(SPageOrderSnapshot* snapshot) { delete snapshot; }

// Deletes first and reorders second, keeping the local key list in step with the document so that
// positions can be looked up without acquiring the pages again.
bool PageOrderSnapshotRestore(SPageOrderSnapshot* snapshot) {
  PDDoc doc = snapshot->doc;
  std::map<Key, std::size_t> recorded;
  for (std::size_t i = 0; i < snapshot->pages.size(); ++i)
    recorded.emplace(Key{snapshot->pages[i].id, snapshot->pages[i].generation}, i);

  // Pages added since the snapshot go, in runs from the end.
  std::vector<Key> current = CurrentKeys(doc);
  // Working from the end keeps lower indices valid after a deletion. With A and B recorded and A X
  // Y B present, B is skipped, pages 1 to 2 go in one call, and the walk resumes at 0.
  for (ASInt32 last = static_cast<ASInt32>(current.size()) - 1; last >= 0;) {
    if (recorded.count(current[last])) {
      --last;
      continue;
    }
    ASInt32 first = last;
    while (first > 0 && !recorded.count(current[first - 1])) --first;
    PDDocDeletePagesWithBadStructRecovery(doc, first, last, nullptr, nullptr);
    current.erase(current.begin() + first, current.begin() + last + 1);
    last = first - 1;
  }

  // The recorded pages back into their order: page i is moved to position i.
  bool complete = true;
  ASInt32 placed = 0;
  for (const SPageOrderSnapshot::Page& page : snapshot->pages) {
    const Key key{page.id, page.generation};
    // Positions below placed are settled, so the search starts there and from is never less than
    // placed.
    auto at = std::find(current.begin() + placed, current.end(), key);
    if (at == current.end()) {
      // A page that is gone does not advance placed, so the pages after it close the gap.
      complete = false;
      continue;
    }
    const ASInt32 from = static_cast<ASInt32>(at - current.begin());
    if (from != placed) {
      // The move names the page to go after, hence placed - 1, with -1 for the front. Restoring A
      // B C from C A B moves 1 to the front, giving A C B, then 2 after 0.
      PDDocMovePage(doc, placed - 1, from);
      current.erase(at);
      current.insert(current.begin() + placed, key);
    }
    const PDPagePtr hold(ZvPDDocAcquirePage(doc, placed));
    if (PDPageGetRotate(hold.get()) != page.rotate) PDPageSetRotate(hold.get(), page.rotate);
    ++placed;
  }
  return complete;
}

void InsertBlankPageLike(PDDoc doc, ASInt32 afterPage, ASInt32 like, bool cloneBoxes) {
  ASFixedRect media{}, crop{};
  PDRotate rotate = 0;
  {
    const PDPagePtr hold(ZvPDDocAcquirePage(doc, like));
    PDPageGetMediaBox(hold.get(), &media);
    PDPageGetCropBox(hold.get(), &crop);
    rotate = PDPageGetRotate(hold.get());
  }
  ASFixedRect box{};
  if (cloneBoxes) {
    box = media;
  } else {
    // The visible size, upright.
    ASFixed width = FixedSpan(crop.left, crop.right), height = FixedSpan(crop.bottom, crop.top);
    // The box corners may come in either order, so the spans are made positive.
    if (width < 0) width = -width;
    if (height < 0) height = -height;
    // The new page is left unrotated here, so a 612 by 792 crop shown at 90 degrees needs a box of
    // 792 by 612.
    if (rotate == 90 || rotate == 270) std::swap(width, height);
    box.right = width;
    box.top = height;
  }
  const PDPagePtr created(ZvPDDocCreatePage(doc, afterPage, box));
  if (cloneBoxes) {
    // The insertion shifts later pages up by one: with afterPage 2, a like of 5 is now 6, while a
    // like of 2 stays.
    const ASInt32 likeNow = like > afterPage ? like + 1 : like;
    ClonePageBoxAndRotationByPageNum(doc, likeNow, afterPage + 1);
  }
}
