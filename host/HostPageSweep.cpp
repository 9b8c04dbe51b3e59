// The one sweep after every change of a document's page list: every page
// operation of the host (HostPDPages.cpp) hands over the pages that left the
// tree, each with the page that stands for it now (PageFate), and the sweep
// takes what still refers to them out of the document. Inside a command the
// operations add to the document's pending sweep instead, which runs once
// at the command's end or at a save (PageSweepAfter).
//
// What refers to a page is found by a walk, not from a list of places: one
// walk over every object the trailer reaches, each object once (an explicit
// stack and a set of the objects met, so a file nested to any depth or
// looping back on itself costs one visit per object), notes every reference
// to a page object outside the tree: the pages that left in this operation
// and any other page object something still reaches. The walk does not
// enter such a page, so what only it reaches is not walked. Each reference
// found is then dealt with by the rule of what holds it:
//
// - a destination ([page /XYZ ...], also under "D" or by name): it leads to
//   the page's successor, at the same place on a copy or a replacement, the
//   whole page (/Fit) on a page that holds it; without one it goes, with
//   what holds it: an outline item without items under it leaves the
//   outline (one with items stays as their heading, without the dead
//   destination), a named destination leaves its store and what names it
//   goes, a go-to action leaves its chain, a link left leading nowhere
//   leaves its page (and, as an annotation no page lists, the structure),
//   the open action goes;
// - an annotation's page ("P"): the page of the tree whose "Annots" lists it;
//   an annotation no page of the tree lists is gone: a widget leaves the
//   form (a field left without widgets with it), a structure element's
//   reference to it goes;
// - a structure element's page ("Pg", in an element or in a marked-content or
//   object reference): with a copy the element follows it (the copy takes
//   the original's key into the parent tree); otherwise what the element
//   held on that page goes, an element left holding nothing leaves the
//   tree, and the parent tree loses the page's and its annotations' entries
//   (the ID tree its elements);
// - an article bead ("P"): with a copy it follows (the copy lists it in its
//   "B"); otherwise it leaves its thread, and a thread left without beads
//   leaves the catalogue's "Threads";
// - anything else: the successor takes the page's place, or the reference
//   goes (a dictionary's entry is removed, an array's item becomes null).
//
// Destinations given by page number ([4 /Fit], 0 for the first page; in a
// link, an outline item, a named destination, a go-to action or the open
// action, not in an action that opens another file) count the pages as they
// were before the first change of the page list: that change makes each
// name its page itself, and one past the last page ([999 /Fit], [-1 /Fit])
// leads nowhere and goes. Pages of other documents arrive with theirs named
// so (HostInsertFollow.cpp).
//
// Copies have no place in the structure tree (PageSweepUntagCopy): a page
// copied within its document or from another loses its and its
// annotations' keys into the parent tree, so it never claims the
// original's elements.
#include "HostPageSweep.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "HostDestWalk.h"
#include "HostDocument.h"
#include "HostObjGenHash.h"

namespace zvhost {
namespace {

using ObjGenSet = std::unordered_set<QPDFObjGen, ObjGenHash>;
// The annotations of a page that left, each with the one at its place on
// the copy that stands for the page.
using AnnotSuccessors = std::unordered_map<QPDFObjGen, QPDFObjectHandle, ObjGenHash>;

bool IsName(QPDFObjectHandle h, const char* name) { return h.isName() && h.getName() == name; }

// The place of a destination's view in its array: one of the names a
// destination array holds after its page.
bool IsFitName(QPDFObjectHandle h) {
  static const std::set<std::string> kFits{"/XYZ", "/Fit", "/FitH", "/FitV", "/FitR", "/FitB", "/FitBH", "/FitBV"};
  return h.isName() && kFits.count(h.getName()) != 0;
}

// An array shaped as an explicit destination: something, then a view.
bool IsDestinationArray(QPDFObjectHandle a) {
  return a.isArray() && a.getArrayNItems() >= 2 && IsFitName(a.getArrayItem(1));
}

// Where a value stands: under key of a dictionary, or at index of an array.
struct Place {
  mutable QPDFObjectHandle container;
  std::string key;
  int index = -1;

  bool Valid() const { return container.isDictionary() || container.isArray(); }
  QPDFObjectHandle Get() const {
    if (container.isArray()) {
      return index >= 0 && index < container.getArrayNItems() ? container.getArrayItem(index) : SharedNull();
    }
    return Entry(container, key);
  }
  void Set(QPDFObjectHandle value) const {
    if (container.isArray()) {
      if (index >= 0 && index < container.getArrayNItems()) container.setArrayItem(index, value);
    } else if (container.isDictionary()) {
      container.replaceKey(key, value);
    }
  }
  // A dictionary loses the entry; an array's item becomes null, so that
  // the items after it keep their places.
  void Remove() const {
    if (container.isArray()) Set(QPDFObjectHandle::newNull());
    else if (container.isDictionary()) container.removeKey(key);
  }
};

// A reference to a page outside the tree: where it stands, and where what
// holds it stands.
struct Hit {
  Place at;
  Place holder;
  QPDFObjGen page;
};

// A destination that names its page by number, and where it stands.
struct Numbered {
  QPDFObjectHandle dest;
  Place at;
};

// The walk over everything the trailer reaches (see the top of the file).
class ReferenceWalk {
 public:
  ReferenceWalk(const ObjGenSet& live, const PageFates& fates, bool numbers)
      : live_(live), fates_(fates), numbers_(numbers) {}

  std::vector<Hit> hits;
  std::vector<Numbered> numbered;
  ObjGenSet outside;  // page objects outside the tree that something reaches

  void Run(QPDFObjectHandle trailer) {
    stack_.push_back({trailer, Place{}});
    while (!stack_.empty()) {
      Frame frame = std::move(stack_.back());
      stack_.pop_back();
      QPDFObjectHandle h = frame.value;
      if (h.isIndirect() && !seen_.insert(h.getObjGen()).second) continue;
      QPDFObjectHandle container = h.isStream() ? h.getDict() : h;
      if (container.isDictionary()) {
        // One copy of the entries (iterating ditems() lists the keys twice
        // and looks each one up again).
        for (auto& [key, value] : container.getDictAsMap())
          Consider([&, &k = key] { return Place{container, k, -1}; }, value, frame.at);
      } else if (container.isArray()) {
        const int n = container.getArrayNItems();
        if (numbers_ && n >= 2 && container.getArrayItem(0).isInteger() && IsFitName(container.getArrayItem(1)))
          numbered.push_back({container, frame.at});
        for (int i = 0; i < n; ++i)
          Consider([&container, i] { return Place{container, {}, i}; }, container.getArrayItem(i), frame.at);
      }
    }
  }

  // True when an indirect object is a page outside the tree.
  bool Outside(QPDFObjectHandle h) {
    const QPDFObjGen og = h.getObjGen();
    if (live_.count(og) != 0) return false;
    if (fates_.count(og) != 0 || outside.count(og) != 0) return true;
    if (seen_.count(og) != 0) return false;
    if (h.isDictionary() && IsName(Entry(h, "/Type"), "/Page")) {
      outside.insert(og);
      return true;
    }
    return false;
  }

 private:
  struct Frame {
    QPDFObjectHandle value;
    Place at;
  };
  const ObjGenSet& live_;
  const PageFates& fates_;
  const bool numbers_;
  ObjGenSet seen_;
  std::vector<Frame> stack_;

  // at makes the value's place, only for a value that is kept: most values
  // met (numbers, names, objects walked already) are not.
  template <class MakePlace>
  void Consider(const MakePlace& at, QPDFObjectHandle value, const Place& holder) {
    if (value.isIndirect()) {
      if (Outside(value)) {
        hits.push_back({at(), holder, value.getObjGen()});
        return;
      }
      if (seen_.count(value.getObjGen()) != 0) return;
    } else if (!value.isDictionary() && !value.isArray()) {
      return;
    }
    stack_.push_back({value, at()});
  }
};

// What to do with a destination, a structure element's page or a bead's
// page that leads to a page outside the tree.
class Verdicts {
 public:
  Verdicts(const PageFates& fates, const ObjGenSet& outside) : fates_(fates), outside_(outside) {}

  // The fate of a page (kNone for a page outside the tree without one; a
  // page of the tree, or anything else, answers null).
  const PageFate* Of(QPDFObjectHandle page) const {
    static const PageFate kGone;
    if (!page.isIndirect()) return nullptr;
    const auto found = fates_.find(page.getObjGen());
    if (found != fates_.end()) return &found->second;
    return outside_.count(page.getObjGen()) != 0 ? &kGone : nullptr;
  }

  // The page that now stands for page where everything of it follows (a
  // copy); null when it does not follow.
  QPDFObjectHandle Copy(QPDFObjectHandle page) const {
    const PageFate* fate = Of(page);
    return fate != nullptr && fate->kind == PageSuccession::kCopy ? fate->successor : QPDFObjectHandle{};
  }
  // True when what belongs to page goes with it (it left without a copy).
  bool Gone(QPDFObjectHandle page) const {
    const PageFate* fate = Of(page);
    return fate != nullptr && fate->kind != PageSuccession::kCopy;
  }

 private:
  const PageFates& fates_;
  const ObjGenSet& outside_;
};

// Destinations that lead to pages outside the tree, and the fields of gone
// widgets (see the top of the file).
class DestinationFollower {
 public:
  DestinationFollower(QPDF& q, const Verdicts& verdicts, const std::set<const QPDFObject*>& unnumbered)
      : q_(q), verdicts_(verdicts), unnumbered_(unnumbered) {}

  bool changed = false;
  std::vector<QPDFObjectHandle> removedLinks;  // links Pages took off their pages

  DestFate Judge(QPDFObjectHandle dest) {
    if (dest.isName() || dest.isString()) {
      const bool removed = dest.isName() ? removedDictNames_.count(dest.getName().substr(1)) != 0
                                         : removedTreeNames_.count(dest.getStringValue()) != 0;
      if (!removed) return {};
      changed = true;
      return {DestFate::kDrop, {}};
    }
    if (dest.isDictionary()) dest = Entry(dest, "/D");
    if (!dest.isArray() || dest.getArrayNItems() < 1) return {};
    if (unnumbered_.count(dest.getObjectPtr()) != 0) {
      changed = true;
      return {DestFate::kDrop, {}};
    }
    const PageFate* fate = verdicts_.Of(dest.getArrayItem(0));
    if (fate == nullptr) return {};
    changed = true;
    switch (fate->kind) {
      case PageSuccession::kNone: return {DestFate::kDrop, {}};
      case PageSuccession::kHolder:
        dest.setArrayFromVector({fate->successor, QPDFObjectHandle::newName("/Fit")});
        return {};
      case PageSuccession::kCopy:
      case PageSuccession::kReplacement: dest.setArrayItem(0, fate->successor); return {};
    }
    return {};
  }

  // Named destinations in the catalogue's dictionary and in the name tree.
  void Names(QPDFObjectHandle root) {
    QPDFObjectHandle dests = Entry(root, "/Dests");
    if (dests.isDictionary())
      for (const std::string& key : dests.getKeys())
        if (Judge(dests.getKey(key)).kind == DestFate::kDrop) {
          dests.removeKey(key);
          removedDictNames_.insert(key.substr(1));
        }
    QPDFObjectHandle names = Entry(root, "/Names");
    for (QPDFObjectHandle leaf : TreeLeaves(Entry(names, "/Dests"))) {
      QPDFObjectHandle pairs = Entry(leaf, "/Names");
      if (!pairs.isArray()) continue;
      std::vector<QPDFObjectHandle> kept;
      const int n = pairs.getArrayNItems();
      for (int i = 0; i + 1 < n; i += 2) {
        QPDFObjectHandle key = pairs.getArrayItem(i), value = pairs.getArrayItem(i + 1);
        if (Judge(value).kind == DestFate::kDrop) {
          if (key.isString()) removedTreeNames_.insert(key.getStringValue());
          continue;
        }
        kept.push_back(key);
        kept.push_back(value);
      }
      if (kept.size() + 1 < static_cast<std::size_t>(n)) leaf.replaceKey("/Names", QPDFObjectHandle::newArray(kept));
    }
  }

  void Outline(QPDFObjectHandle root) {
    QPDFObjectHandle outlines = Entry(root, "/Outlines");
    if (!outlines.isDictionary()) return;
    if (PruneOutline(outlines, [this](QPDFObjectHandle item) { return Holder(item); })) {
      changed = true;
      RecountOutline(outlines);
    }
  }

  // The links and actions of the pages; a link left leading nowhere goes
  // (kept in removedLinks, so that what refers to it goes too).
  void Pages() {
    for (QPDFObjectHandle page : q_.getAllPages()) {
      QPDFObjectHandle annots = Entry(page, "/Annots");
      const std::vector<QPDFObjectHandle> before =
          annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
      JudgePage(
          page, [this](QPDFObjectHandle dest) { return Judge(dest); }, actions_);
      QPDFObjectHandle after = Entry(page, "/Annots");
      if (before.empty() || (after.isArray() && after.getArrayNItems() == static_cast<int>(before.size()))) continue;
      std::set<const QPDFObject*> kept;
      if (after.isArray())
        for (QPDFObjectHandle annot : after.getArrayAsVector()) kept.insert(annot.getObjectPtr());
      for (QPDFObjectHandle annot : before)
        if (annot.isIndirect() && kept.count(annot.getObjectPtr()) == 0) removedLinks.push_back(annot);
    }
  }

  // The catalogue's open action and additional actions.
  void Catalogue(QPDFObjectHandle root) { Holder(root); }

  // The fields of gone widgets leave the form: a field whose widgets all
  // went goes too ("Fields", "CO", a parent's "Kids"). A widget whose copy
  // stands for it gives the copy its place, unless the copy is a field of
  // the form already.
  void Fields(QPDFObjectHandle root, const ObjGenSet& gone, const AnnotSuccessors& successors) {
    QPDFObjectHandle form = Entry(root, "/AcroForm");
    QPDFObjectHandle fields = Entry(form, "/Fields");
    if ((gone.empty() && successors.empty()) || !fields.isArray()) return;
    // The fields in reading order, each once; walking them backwards, a
    // field's kids are decided before the field.
    std::vector<QPDFObjectHandle> order;
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> stack = fields.getArrayAsVector();
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
      QPDFObjectHandle field = stack.back();
      stack.pop_back();
      if (!field.isDictionary() || !FirstVisit(seen, field)) continue;
      order.push_back(field);
      QPDFObjectHandle kids = Entry(field, "/Kids");
      if (!kids.isArray()) continue;
      std::vector<QPDFObjectHandle> items = kids.getArrayAsVector();
      stack.insert(stack.end(), items.rbegin(), items.rend());
    }
    std::set<QPDFObjGen> removed;
    const auto isRemoved = [&](QPDFObjectHandle h) { return h.isIndirect() && removed.count(h.getObjGen()) != 0; };
    // The copy that takes a widget's place in the form, if any.
    const auto successorOf = [&](QPDFObjectHandle h) {
      if (!h.isIndirect()) return QPDFObjectHandle{};
      const auto found = successors.find(h.getObjGen());
      if (found == successors.end() || !found->second.isIndirect() || seen.count(found->second.getObjGen()) != 0)
        return QPDFObjectHandle{};
      return found->second;
    };
    // The items of a list that stay, a successor in its original's place.
    const auto keep = [&](QPDFObjectHandle list, QPDFObjectHandle parent, bool* changedList) {
      std::vector<QPDFObjectHandle> kept;
      for (QPDFObjectHandle item : list.getArrayAsVector()) {
        if (isRemoved(item)) {
          *changedList = true;
        } else if (QPDFObjectHandle copy = successorOf(item); copy.isInitialized()) {
          if (parent.isInitialized()) copy.replaceKey("/Parent", parent);
          kept.push_back(copy);
          *changedList = true;
        } else {
          kept.push_back(item);
        }
      }
      return kept;
    };
    bool changedForm = false;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      QPDFObjectHandle field = *it;
      if (field.isIndirect() && gone.count(field.getObjGen()) != 0) {
        removed.insert(field.getObjGen());
        continue;
      }
      QPDFObjectHandle kids = Entry(field, "/Kids");
      if (!kids.isArray() || kids.getArrayNItems() == 0) continue;
      bool changedKids = false;
      std::vector<QPDFObjectHandle> kept = keep(kids, field, &changedKids);
      if (!changedKids) continue;
      changedForm = true;
      if (kept.empty() && field.isIndirect()) removed.insert(field.getObjGen());
      else field.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
    }
    for (const char* key : {"/Fields", "/CO"}) {
      QPDFObjectHandle list = Entry(form, key);
      if (!list.isArray()) continue;
      bool changedList = false;
      std::vector<QPDFObjectHandle> kept = keep(list, QPDFObjectHandle{}, &changedList);
      if (!changedList) continue;
      changedForm = true;
      form.replaceKey(key, QPDFObjectHandle::newArray(kept));
    }
    if (changedForm) changed = true;
  }

 private:
  QPDF& q_;
  const Verdicts& verdicts_;
  const std::set<const QPDFObject*>& unnumbered_;              // destinations by a number past the pages
  std::set<std::string> removedDictNames_, removedTreeNames_;  // named destinations taken out
  ActionMemory actions_;

  bool Holder(QPDFObjectHandle holder) {
    return JudgeHolder(
        holder, [this](QPDFObjectHandle dest) { return Judge(dest); }, actions_);
  }
};

// The kids of a structure element ("K": one item or an array of them).
std::vector<QPDFObjectHandle> KidsOf(QPDFObjectHandle element) {
  QPDFObjectHandle k = Entry(element, "/K");
  if (k.isArray()) return k.getArrayAsVector();
  if (k.isNull()) return {};
  return {k};
}

// The structure tree's part of the sweep (see the top of the file).
class StructureSweep {
 public:
  StructureSweep(const Verdicts& verdicts, const ObjGenSet& goneAnnots, const AnnotSuccessors& annotSuccessors)
      : verdicts_(verdicts), goneAnnots_(goneAnnots), annotSuccessors_(annotSuccessors) {}

  // goneKeys: the parent-tree keys of the pages and annotations that went.
  bool Run(QPDFObjectHandle root, const std::set<long long>& goneKeys) {
    QPDFObjectHandle tree = Entry(root, "/StructTreeRoot");
    if (!tree.isDictionary()) return false;
    Elements(tree);
    if (!removed_.empty()) {
      changed_ = true;
      Trees(tree, goneKeys);
    } else if (!goneKeys.empty()) {
      Trees(tree, goneKeys);
    }
    return changed_;
  }

 private:
  const Verdicts& verdicts_;
  const ObjGenSet& goneAnnots_;
  const AnnotSuccessors& annotSuccessors_;
  std::set<const QPDFObject*> removed_;  // elements that left the tree
  bool changed_ = false;

  struct Frame {
    QPDFObjectHandle element;
    QPDFObjectHandle page;  // the page its marked content is on, from it or the nearest element above
    bool expanded = false;
  };

  static bool IsElement(QPDFObjectHandle kid) {
    return kid.isDictionary() && !IsName(Entry(kid, "/Type"), "/MCR") && !IsName(Entry(kid, "/Type"), "/OBJR");
  }

  // Follows a page reference under "Pg" to a copy; answers true when what is
  // on that page goes.
  bool PageGoes(QPDFObjectHandle holder, QPDFObjectHandle page) {
    if (QPDFObjectHandle copy = verdicts_.Copy(page); copy.isInitialized()) {
      if (Entry(holder, "/Pg").isIndirect()) {
        holder.replaceKey("/Pg", copy);
        changed_ = true;
      }
      return false;
    }
    return verdicts_.Gone(page);
  }

  // Decides every element below the tree's root, each once, those below an
  // element before it.
  void Elements(QPDFObjectHandle tree) {
    std::set<const QPDFObject*> seen;
    std::vector<Frame> stack;
    stack.push_back({tree, QPDFObjectHandle::newNull(), false});
    seen.insert(tree.getObjectPtr());
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (!top.expanded) {
        top.expanded = true;
        QPDFObjectHandle own = Entry(top.element, "/Pg");
        QPDFObjectHandle page = own.isNull() ? top.page : own;
        const std::vector<QPDFObjectHandle> kids = KidsOf(top.element);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
          if (IsElement(*it) && seen.insert(it->getObjectPtr()).second) stack.push_back({*it, page, false});
        continue;
      }
      const Frame frame = top;
      stack.pop_back();
      Decide(frame, stack.empty());
    }
  }

  // Keeps what of the element's kids stays; an element left holding
  // nothing leaves the tree (the root stays).
  void Decide(const Frame& frame, bool isRoot) {
    QPDFObjectHandle element = frame.element;
    QPDFObjectHandle own = Entry(element, "/Pg");
    QPDFObjectHandle page = own.isNull() ? frame.page : own;
    const bool pageGoes = !isRoot && !page.isNull() && PageGoes(element, page);
    const std::vector<QPDFObjectHandle> kids = KidsOf(element);
    std::vector<QPDFObjectHandle> kept;
    for (QPDFObjectHandle kid : kids) {
      if (kid.isInteger()) {
        if (!pageGoes) kept.push_back(kid);
        continue;
      }
      if (!kid.isDictionary()) {
        kept.push_back(kid);
        continue;
      }
      if (IsElement(kid)) {
        if (removed_.count(kid.getObjectPtr()) == 0) kept.push_back(kid);
        continue;
      }
      // A marked-content or object reference, on its own page or the element's.
      QPDFObjectHandle kidPage = Entry(kid, "/Pg");
      const bool goes = kidPage.isNull() ? pageGoes : PageGoes(kid, kidPage);
      QPDFObjectHandle object = Entry(kid, "/Obj");
      if (goes || (object.isIndirect() && goneAnnots_.count(object.getObjGen()) != 0)) continue;
      if (const auto copy = object.isIndirect() ? annotSuccessors_.find(object.getObjGen()) : annotSuccessors_.end();
          copy != annotSuccessors_.end()) {
        kid.replaceKey("/Obj", copy->second);
        changed_ = true;
      }
      kept.push_back(kid);
    }
    if (kept.size() != kids.size()) {
      changed_ = true;
      if (kept.size() == 1 && !Entry(element, "/K").isArray()) element.replaceKey("/K", kept.front());
      else if (kept.empty()) element.removeKey("/K");
      else element.replaceKey("/K", QPDFObjectHandle::newArray(kept));
    }
    if (isRoot) return;
    if ((kept.empty() && !kids.empty()) || (kids.empty() && pageGoes)) {
      removed_.insert(element.getObjectPtr());
      return;
    }
    // What it holds is on other pages: the element names no page of its own.
    if (pageGoes && own.isIndirect()) {
      element.removeKey("/Pg");
      changed_ = true;
    }
  }

  // The parent tree loses the entries of gone pages and annotations and
  // every removed element; the ID tree its removed elements.
  void Trees(QPDFObjectHandle tree, const std::set<long long>& goneKeys) {
    const auto isRemoved = [this](QPDFObjectHandle h) { return removed_.count(h.getObjectPtr()) != 0; };
    for (QPDFObjectHandle leaf : TreeLeaves(Entry(tree, "/ParentTree"))) {
      QPDFObjectHandle nums = Entry(leaf, "/Nums");
      if (!nums.isArray()) continue;
      std::vector<QPDFObjectHandle> kept;
      bool changed = false;
      const int n = nums.getArrayNItems();
      for (int i = 0; i + 1 < n; i += 2) {
        QPDFObjectHandle key = nums.getArrayItem(i), value = nums.getArrayItem(i + 1);
        if ((key.isInteger() && goneKeys.count(key.getIntValue()) != 0) || isRemoved(value)) {
          changed = true;
          continue;
        }
        if (value.isArray()) {
          std::vector<QPDFObjectHandle> items = value.getArrayAsVector();
          bool any = false;
          for (QPDFObjectHandle& item : items)
            if (isRemoved(item)) item = QPDFObjectHandle::newNull(), any = true;
          if (any) value.setArrayFromVector(items), changed = true;
        }
        kept.push_back(key);
        kept.push_back(value);
      }
      if (changed) leaf.replaceKey("/Nums", QPDFObjectHandle::newArray(kept)), changed_ = true;
    }
    if (removed_.empty()) return;
    for (QPDFObjectHandle leaf : TreeLeaves(Entry(tree, "/IDTree"))) {
      QPDFObjectHandle names = Entry(leaf, "/Names");
      if (!names.isArray()) continue;
      std::vector<QPDFObjectHandle> kept;
      const int n = names.getArrayNItems();
      for (int i = 0; i + 1 < n; i += 2)
        if (!isRemoved(names.getArrayItem(i + 1))) {
          kept.push_back(names.getArrayItem(i));
          kept.push_back(names.getArrayItem(i + 1));
        }
      if (kept.size() + 1 < static_cast<std::size_t>(n)) leaf.replaceKey("/Names", QPDFObjectHandle::newArray(kept));
    }
  }
};

// The article threads' part of the sweep (see the top of the file).
class ThreadSweep {
 public:
  explicit ThreadSweep(const Verdicts& verdicts) : verdicts_(verdicts) {}

  // beads: the beads on pages outside the tree (their pages' "B" and the
  // beads the walk found).
  bool Run(QPDFObjectHandle root, const std::vector<QPDFObjectHandle>& beads) {
    QPDFObjectHandle threads = Entry(root, "/Threads");
    std::unordered_map<const QPDFObject*, QPDFObjectHandle> threadOf;
    if (threads.isArray())
      for (QPDFObjectHandle thread : threads.getArrayAsVector()) {
        std::set<QPDFObjGen> seen;
        for (QPDFObjectHandle bead = Entry(thread, "/F"); bead.isDictionary() && FirstVisit(seen, bead);
             bead = Entry(bead, "/N"))
          threadOf.emplace(bead.getObjectPtr(), thread);
      }
    bool changed = false;
    std::set<const QPDFObject*> done;
    std::set<const QPDFObject*> emptied;  // threads without beads now
    for (QPDFObjectHandle bead : beads) {
      if (!bead.isDictionary() || !done.insert(bead.getObjectPtr()).second) continue;
      QPDFObjectHandle page = Entry(bead, "/P");
      if (QPDFObjectHandle copy = verdicts_.Copy(page); copy.isInitialized()) {
        bead.replaceKey("/P", copy);
        QPDFObjectHandle list = Entry(copy, "/B");
        if (!list.isArray()) copy.replaceKey("/B", QPDFObjectHandle::newArray({bead}));
        else if (!Lists(list, bead)) list.appendItem(bead);
        changed = true;
        continue;
      }
      if (!verdicts_.Gone(page)) continue;
      changed = true;
      bead.removeKey("/P");
      const auto owner = threadOf.find(bead.getObjectPtr());
      if (owner == threadOf.end()) continue;
      QPDFObjectHandle thread = owner->second;
      QPDFObjectHandle next = Entry(bead, "/N"), previous = Entry(bead, "/V");
      if (!next.isDictionary() || next.getObjectPtr() == bead.getObjectPtr()) {
        emptied.insert(thread.getObjectPtr());
        continue;
      }
      if (previous.isDictionary()) previous.replaceKey("/N", next);
      next.replaceKey("/V", previous);
      if (Entry(thread, "/F").getObjectPtr() == bead.getObjectPtr()) {
        thread.replaceKey("/F", next);
        next.replaceKey("/T", thread);
      }
      threadOf.erase(owner);
    }
    if (!emptied.empty() && threads.isArray()) {
      std::vector<QPDFObjectHandle> kept;
      for (QPDFObjectHandle thread : threads.getArrayAsVector())
        if (emptied.count(thread.getObjectPtr()) == 0) kept.push_back(thread);
      if (kept.empty()) root.removeKey("/Threads");
      else root.replaceKey("/Threads", QPDFObjectHandle::newArray(kept));
    }
    return changed;
  }

 private:
  const Verdicts& verdicts_;

  static bool Lists(QPDFObjectHandle list, QPDFObjectHandle item) {
    for (QPDFObjectHandle h : list.getArrayAsVector())
      if (h.getObjectPtr() == item.getObjectPtr()) return true;
    return false;
  }
};

bool IsAnnotation(QPDFObjectHandle h) { return h.isDictionary() && Entry(h, "/Subtype").isName(); }
bool IsBead(QPDFObjectHandle h) {
  return h.isDictionary() && !Entry(h, "/Subtype").isName() &&
         (IsName(Entry(h, "/Type"), "/Bead") || Entry(h, "/N").isDictionary());
}

class PageSweeper {
 public:
  PageSweeper(_t_PDDoc* doc, const SPageSweepSnapshot& before, const PageFates& fates)
      : doc_(doc), q_(*doc->cos.qpdf), before_(before), fates_(fates) {}

  void Run() {
    for (const QPDFObjectHandle& page : q_.getAllPages()) live_.insert(page.getObjGen());
    ReferenceWalk walk(live_, fates_, before_.numbers);
    walk.Run(q_.getTrailer());
    root_ = q_.getRoot();
    if (!root_.isDictionary()) return;
    std::vector<Hit> hits = std::move(walk.hits);
    const std::set<const QPDFObject*> unnumbered = NamePagesOfNumbers(walk, &hits);
    const Verdicts verdicts(fates_, walk.outside);

    // The pages outside the tree that the walk found, with those that left.
    std::vector<QPDFObjectHandle> outsidePages;
    for (const auto& [og, fate] : fates_) outsidePages.push_back(q_.getObject(og));
    for (const QPDFObjGen& og : walk.outside)
      if (fates_.count(og) == 0) outsidePages.push_back(q_.getObject(og));

    // Annotations: on the page of the tree that lists them, else gone.
    std::unordered_map<QPDFObjGen, QPDFObjectHandle, ObjGenHash> listedOn;
    for (const QPDFObjectHandle& page : q_.getAllPages()) {
      QPDFObjectHandle annots = Entry(page, "/Annots");
      if (annots.isArray())
        for (QPDFObjectHandle annot : annots.getArrayAsVector())
          if (annot.isIndirect()) listedOn.emplace(annot.getObjGen(), page);
    }
    AnnotSuccessors annotSuccessors = AnnotationsOfCopies();
    ObjGenSet goneAnnots;
    std::set<long long> goneKeys;
    const auto annotGoes = [&](QPDFObjectHandle annot) {
      if (!annot.isIndirect() || listedOn.count(annot.getObjGen()) != 0) return;
      QPDFObjectHandle key = Entry(annot, "/StructParent");
      if (const auto copy = annotSuccessors.find(annot.getObjGen()); copy != annotSuccessors.end()) {
        if (key.isInteger() && !Entry(copy->second, "/StructParent").isInteger()) {
          copy->second.replaceKey("/StructParent", QPDFObjectHandle::newInteger(key.getIntValue()));
          changed_ = true;
        }
        return;
      }
      if (!goneAnnots.insert(annot.getObjGen()).second) return;
      if (key.isInteger()) goneKeys.insert(key.getIntValue());
    };
    std::vector<QPDFObjectHandle> beads;
    for (QPDFObjectHandle page : outsidePages) {
      QPDFObjectHandle annots = Entry(page, "/Annots");
      if (annots.isArray())
        for (QPDFObjectHandle annot : annots.getArrayAsVector()) annotGoes(annot);
      QPDFObjectHandle list = Entry(page, "/B");
      if (list.isArray())
        for (QPDFObjectHandle bead : list.getArrayAsVector()) beads.push_back(bead);
      QPDFObjectHandle key = Entry(page, "/StructParents");
      if (!key.isInteger()) continue;
      if (QPDFObjectHandle copy = verdicts.Copy(page); copy.isInitialized()) {
        if (!Entry(copy, "/StructParents").isInteger()) {
          copy.replaceKey("/StructParents", QPDFObjectHandle::newInteger(key.getIntValue()));
          changed_ = true;
        }
      } else {
        goneKeys.insert(key.getIntValue());
      }
    }
    bool destinations = !unnumbered.empty(), structure = !goneKeys.empty();
    for (const Hit& hit : hits) {
      QPDFObjectHandle holder = hit.at.container;
      if (holder.isArray() && hit.at.index == 0) {
        destinations = true;
      } else if (hit.at.key == "/Pg") {
        structure = true;
      } else if (hit.at.key == "/P" && IsAnnotation(holder)) {
        if (const auto on = listedOn.find(holder.getObjGen()); holder.isIndirect() && on != listedOn.end()) {
          holder.replaceKey("/P", on->second);
          changed_ = true;
        } else {
          annotGoes(holder);
        }
      } else if (hit.at.key == "/P" && IsBead(holder)) {
        beads.push_back(holder);
      }
    }
    structure = structure || !goneAnnots.empty() || !annotSuccessors.empty();

    // Each part on its own: a damaged outline, name tree or structure tree
    // stays as it was, and the parts after it are still swept.
    const auto part = [](const auto& sweep) {
      try {
        sweep();
      } catch (const std::exception&) {
      }
    };
    DestinationFollower follower(q_, verdicts, unnumbered);
    if (destinations) {
      part([&] { follower.Names(root_); });
      part([&] { follower.Outline(root_); });
      part([&] { follower.Pages(); });
      part([&] { follower.Catalogue(root_); });
    }
    // A link taken off its page is an annotation no page lists: its key into
    // the parent tree and the structure's references to it go.
    for (QPDFObjectHandle link : follower.removedLinks) {
      if (!goneAnnots.insert(link.getObjGen()).second) continue;
      structure = true;
      if (QPDFObjectHandle key = Entry(link, "/StructParent"); key.isInteger()) goneKeys.insert(key.getIntValue());
    }
    part([&] { follower.Fields(root_, goneAnnots, annotSuccessors); });
    if (follower.changed) changed_ = true;
    if (structure)
      part([&] { changed_ = StructureSweep(verdicts, goneAnnots, annotSuccessors).Run(root_, goneKeys) || changed_; });
    if (!beads.empty()) part([&] { changed_ = ThreadSweep(verdicts).Run(root_, beads) || changed_; });
    // Whatever still refers to a page outside the tree, by the rule of a
    // container no part above knows: the successor takes its place, or it goes.
    for (const Hit& hit : hits) {
      try {
        Leftover(hit, verdicts);
      } catch (const std::exception&) {
      }
    }
    if (changed_) CosMarkDirty(&doc_->cos);
  }

 private:
  _t_PDDoc* doc_;
  QPDF& q_;
  const SPageSweepSnapshot& before_;
  const PageFates& fates_;
  ObjGenSet live_;
  QPDFObjectHandle root_;
  bool changed_ = false;

  // Each destination by page number of this document names its page now (a
  // hit when that page left); answers those past the pages, which go.
  std::set<const QPDFObject*> NamePagesOfNumbers(ReferenceWalk& walk, std::vector<Hit>* hits) {
    std::set<const QPDFObject*> unnumbered;
    for (Numbered& n : walk.numbered) {
      if (!Local(n.at)) continue;
      const long long index = n.dest.getArrayItem(0).getIntValue();
      changed_ = true;
      if (index < 0 || static_cast<unsigned long long>(index) >= before_.pages.size()) {
        unnumbered.insert(n.dest.getObjectPtr());
        continue;
      }
      QPDFObjectHandle page = q_.getObject(before_.pages[static_cast<std::size_t>(index)]);
      n.dest.setArrayItem(0, page);
      if (walk.Outside(page)) hits->push_back({Place{n.dest, {}, 0}, n.at, page.getObjGen()});
    }
    return unnumbered;
  }

  // A copy that stands for its page holds the page's annotations at their
  // places (copied with it): each stands for its original.
  AnnotSuccessors AnnotationsOfCopies() {
    AnnotSuccessors successors;
    for (const auto& [og, fate] : fates_) {
      if (fate.kind != PageSuccession::kCopy) continue;
      QPDFObjectHandle from = Entry(q_.getObject(og), "/Annots"), to = Entry(fate.successor, "/Annots");
      if (!from.isArray() || !to.isArray() || from.getArrayNItems() != to.getArrayNItems()) continue;
      for (int i = 0; i < from.getArrayNItems(); ++i) {
        QPDFObjectHandle a = from.getArrayItem(i), b = to.getArrayItem(i);
        if (a.isIndirect() && b.isIndirect() && a.getObjGen() != b.getObjGen() && a.isDictionary() &&
            b.isDictionary() && Entry(a, "/Subtype").unparse() == Entry(b, "/Subtype").unparse())
          successors.emplace(a.getObjGen(), b);
      }
    }
    return successors;
  }

  // True when a destination by number at the place is one of this document:
  // in a link or outline item ("Dest"), the open action, a named destination
  // (the catalogue's "Dests", a name tree's pairs, a dictionary's "D"), or a
  // go-to action; not in an action that opens another file.
  bool Local(const Place& at) const {
    if (at.key == "/Dest" || at.key == "/OpenAction") return true;
    if (at.key == "/D") {
      QPDFObjectHandle s = Entry(at.container, "/S");
      return (s.isNull() || IsName(s, "/GoTo")) && !at.container.hasKey("/F");
    }
    if (at.container.isDictionary()) return at.container.getObjectPtr() == Entry(root_, "/Dests").getObjectPtr();
    return at.container.isArray() && at.index % 2 == 1;  // a name tree's value
  }

  void Leftover(const Hit& hit, const Verdicts& verdicts) {
    QPDFObjectHandle now = hit.at.Get();
    if (!now.isIndirect() || now.getObjGen() != hit.page) return;
    changed_ = true;
    const PageFate* fate = verdicts.Of(now);
    if (fate != nullptr && fate->kind != PageSuccession::kNone) {
      hit.at.Set(fate->successor);
      return;
    }
    // A destination goes from what holds it; a name or number tree's value
    // with its key.
    QPDFObjectHandle container = hit.at.container;
    if (container.isArray() && hit.at.index == 0 && IsDestinationArray(container) && hit.holder.Valid()) {
      hit.holder.Remove();
      return;
    }
    if (container.isArray() && hit.at.index % 2 == 1 && (hit.holder.key == "/Names" || hit.holder.key == "/Nums")) {
      std::vector<QPDFObjectHandle> items = container.getArrayAsVector();
      const auto at = static_cast<std::size_t>(hit.at.index);
      if (at < items.size()) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at) - 1,
                    items.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        container.setArrayFromVector(items);
        return;
      }
    }
    hit.at.Remove();
  }
};

}  // namespace

SPageSweepSnapshot PageSweepSnapshot(_t_PDDoc* doc) {
  SPageSweepSnapshot snapshot;
  // A pending sweep keeps the pages as they were before its first change.
  if (!doc->pageNumbersPending || doc->sweepPending.before.numbers) return snapshot;
  try {
    const auto& pages = doc->cos.qpdf->getAllPages();
    if (pages.empty()) {
      // A document without pages (a new one) has no destination a number
      // could name: the pages it takes in arrive with theirs named.
      doc->pageNumbersPending = false;
      return snapshot;
    }
    snapshot.pages.reserve(pages.size());
    for (const QPDFObjectHandle& page : pages) snapshot.pages.push_back(page.getObjGen());
    snapshot.numbers = true;
  } catch (const std::exception&) {
    snapshot = SPageSweepSnapshot{};
  }
  return snapshot;
}

void PageSweepNoteSuccessor(_t_PDDoc* doc, QPDFObjGen page, QPDFObjGen successor, bool sameContent, bool replace) {
  if (page == successor) return;
  const _t_PDDoc::SuccessorNote note{successor, sameContent};
  if (replace) doc->successorNotes[page] = note;
  else doc->successorNotes.emplace(page, note);
}

PageFates PageSweepFatesOf(_t_PDDoc* doc, const std::vector<QPDFObjGen>& removed) {
  PageFates fates;
  if (removed.empty()) return fates;
  QPDF& q = *doc->cos.qpdf;
  std::set<QPDFObjGen> live;
  if (!doc->successorNotes.empty())
    for (const QPDFObjectHandle& page : q.getAllPages()) live.insert(page.getObjGen());
  for (const QPDFObjGen& og : removed) {
    PageFate fate;
    bool copy = true;
    std::set<QPDFObjGen> passed{og};
    for (auto note = doc->successorNotes.find(og); note != doc->successorNotes.end();
         note = doc->successorNotes.find(note->second.successor)) {
      copy = copy && note->second.sameContent;
      const QPDFObjGen next = note->second.successor;
      if (live.count(next) != 0) {
        fate.kind = copy ? PageSuccession::kCopy : PageSuccession::kHolder;
        fate.successor = q.getObject(next);
        break;
      }
      if (!passed.insert(next).second) break;
    }
    fates.emplace(og, fate);
  }
  return fates;
}

namespace {

int gBatchDepth = 0;

// The pending sweep of the document, for what its page operations changed
// since the last one. Each page is judged as the document stands now: a
// successor that left the tree in a later operation hands on to its own.
void RunPending(_t_PDDoc* doc) {
  SPageSweepPending pending = std::move(doc->sweepPending);
  doc->sweepPending = SPageSweepPending{};
  if (!pending.pending || (pending.removed.empty() && pending.replaced.empty() && !pending.before.numbers)) return;
  try {
    std::set<QPDFObjGen> live;
    for (const QPDFObjectHandle& page : doc->cos.qpdf->getAllPages()) live.insert(page.getObjGen());
    std::vector<QPDFObjGen> removed;
    for (const QPDFObjGen& og : pending.removed)
      if (live.count(og) == 0 && pending.replaced.count(og) == 0) removed.push_back(og);
    // A replaced page whose replacement left the tree too is stood for by
    // the replacement's own successor, no nearer than a page that holds it:
    // all of them looked up at once.
    std::vector<QPDFObjGen> handedOn;
    for (const auto& [og, fate] : pending.replaced)
      if (live.count(og) == 0 && live.count(fate.successor.getObjGen()) == 0)
        handedOn.push_back(fate.successor.getObjGen());
    const PageFates through = PageSweepFatesOf(doc, handedOn);
    PageFates fates = PageSweepFatesOf(doc, removed);
    for (const auto& [og, fate] : pending.replaced) {
      if (live.count(og) != 0) continue;
      const auto next = through.find(fate.successor.getObjGen());
      PageFate handed = next != through.end() ? next->second : fate;
      if (next != through.end() && handed.kind == PageSuccession::kCopy) handed.kind = PageSuccession::kReplacement;
      fates[og] = handed;
    }
    if (fates.empty() && !pending.before.numbers) return;
    PageSweeper(doc, pending.before, fates).Run();
    doc->pageNumbersPending = false;
  } catch (const std::exception&) {
    // A document whose objects the PDF library cannot read keeps what it has.
  }
}

}  // namespace

void PageSweepAfter(_t_PDDoc* doc, const SPageSweepSnapshot& before, const std::vector<QPDFObjGen>& removed,
                    const PageFates& replaced) {
  SPageSweepPending& pending = doc->sweepPending;
  if (!pending.pending) pending.before = before;
  pending.pending = true;
  pending.removed.insert(pending.removed.end(), removed.begin(), removed.end());
  for (const auto& [og, fate] : replaced) pending.replaced.insert_or_assign(og, fate);
  if (gBatchDepth == 0) RunPending(doc);
}

void PageSweepSettle(_t_PDDoc* doc) { RunPending(doc); }

void PageSweepBeginBatch() { ++gBatchDepth; }

void PageSweepEndBatch() {
  if (gBatchDepth <= 0 || --gBatchDepth > 0) return;
  // A copy: a listener of what a sweep does must not change the list walked.
  const std::vector<_t_PDDoc*> docs = OpenDocs();
  for (_t_PDDoc* doc : docs)
    if (doc->sweepPending.pending) RunPending(doc);
}

void PageSweepUntagCopy(QPDFObjectHandle copy) {
  if (!copy.isDictionary()) return;
  copy.removeKey("/StructParents");
  QPDFObjectHandle annots = Entry(copy, "/Annots");
  if (!annots.isArray()) return;
  for (QPDFObjectHandle annot : annots.getArrayAsVector())
    if (annot.isDictionary() && annot.hasKey("/StructParent")) annot.removeKey("/StructParent");
}

}  // namespace zvhost
