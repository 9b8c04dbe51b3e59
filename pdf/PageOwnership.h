// What a change of one page may write: only the objects that page alone
// reaches. Pages share objects: stamps on many pages draw one appearance
// stream; a page's copies (Duplicate, Insert pages' copies and repeats, data
// merge's master copies, a shuffle's repeats) share its annotations'
// appearances; a damaged or frugal file lists one annotation, or one
// "Annots" array, on two pages. A transform of one page (a turn, a scale, a
// move of its content and annotations) that wrote such an object in place
// would change the other pages too: a stamp squashed on a page nobody
// turned, a copy's field smeared.
//
// PageOwnership hands the writes of one page change the objects they write,
// from the page dictionary down: each object is the very one when no other
// page reaches it, else a copy made for this page and put in its place (copy
// on write), the same copy wherever this page held the object. What other
// pages reach is decided on what they use: the annotations their "Annots"
// lists, the point arrays, "MK", appearance dictionaries and streams of
// those annotations, and the form XObjects their resources and appearances
// draw. A direct object lives in one container only, so it is its
// container's.
//
// Deciding needs a walk of the document's pages; while a PageReachBatch is
// open (the process manager opens one around every command's run) each
// document is walked once and what the walk found is kept: pages the host
// announces inserted, and a page given annotations of another page
// (PageReachChanged), are walked into it, pages moved change nothing, and
// it is forgotten when pages are deleted or replaced. Without a batch every
// PageOwnership walks anew.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/api/HostCalls.h"

class PageOwnership;
class PageReach;

// An object the page being changed owns: only PageOwnership makes one, so a
// function that takes an OwnedObj cannot be handed an object other pages
// share.
class OwnedObj {
 public:
  CosObj obj() const { return obj_; }
  CosType type() const { return CosObjGetType(obj_); }

 private:
  friend class PageOwnership;
  class PageReach;
  explicit OwnedObj(CosObj obj) : obj_(obj) {}
  CosObj obj_;
};

class PageOwnership {
 public:
  explicit PageOwnership(PDPage page);
  ~PageOwnership();
  PageOwnership(const PageOwnership&) = delete;
  PageOwnership& operator=(const PageOwnership&) = delete;

  // The page dictionary.
  OwnedObj Page() const { return OwnedObj(page_); }
  // The value under key of an owned dictionary (a stream's: of its
  // dictionary), made this page's: a direct value as it is; an indirect
  // dictionary, array or stream that another page reaches is copied (an
  // indirect copy in the same document; a stream's data is shared, not
  // decoded) and the copy put under key. Anything else (a missing entry: the
  // null object) comes back as it is.
  OwnedObj Own(OwnedObj container, ASAtom key);
  // The same for element index of an owned array.
  OwnedObj OwnElement(OwnedObj array, ASTArraySize index);
  // Ends the page's writes: each annotation copied for the page names the
  // page as its "P"; its "Popup", a pop-up's "Parent" and its "IRT" name the
  // page's copies where there are, and a copied widget becomes a further
  // widget of its field (in the field's "Kids"). Host errors pass on.
  void Finish();

  // The copies made for the page so far (for tests).
  std::size_t CopiesMade() const { return copies_.size(); }

 private:
  CosObj page_;
  PDDoc doc_;
  CosID pageId_;
  // Objects copied for this page, by the original's id, and the copies in
  // the order made.
  std::unordered_map<CosID, CosObj> copyOf_;
  std::vector<std::pair<CosObj, CosObj>> copies_;  // original, copy
  std::shared_ptr<const PageReach> reach_;         // what the pages reach, asked for once

  CosObj Owned(CosObj value);
};

// Keeps what the walks of PageOwnership find, per document, for a command's
// run (see above). Batches nest; the outermost one's end forgets.
class PageReachBatch {
 public:
  PageReachBatch();
  ~PageReachBatch();
  PageReachBatch(const PageReachBatch&) = delete;
  PageReachBatch& operator=(const PageReachBatch&) = delete;
};

// The page (its dictionary) was given objects another page reaches
// (annotations copied from another page): what an open batch knows of its
// document takes them in.
void PageReachChanged(CosObj page);

// The walks of the document's pages made on this thread so far (for tests:
// a batch walks each document once).
std::size_t PageReachWalks();
