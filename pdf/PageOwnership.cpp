// What a change of one page may write (see PageOwnership.h).
#include "pdf/PageOwnership.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "core/glue/Holders.h"
#include "host/api/Notifications.h"
#include "pdf/CosCopy.h"

namespace {

ASAtom Key(const char* name) { return ASAtomFromString(name); }

bool IsContainer(CosObj object) {
  const CosType t = CosObjGetType(object);
  return t == CosDict || t == CosArray || t == CosStream;
}

}  // namespace

// Which pages reach each indirect object of the kinds a page change writes
// or draws: for each, the first page that reached it, and whether a second
// one did.
class PageReach {
 public:
  void Walk(PDDoc doc) {
    const ASInt32 pages = PDDocGetNumPages(doc);
    for (ASInt32 i = 0; i < pages; ++i) {
      const PDPagePtr page(PDDocAcquirePage(doc, i));
      Page(PDPageGetCosObj(page.get()));
    }
  }

  // Notes pages (their dictionaries) to take in before the next answer:
  // pages inserted, which their maker goes on filling after the host has
  // announced them, and pages given objects of other pages. What such a page
  // reaches only grows, and is noted as the walk notes it.
  void Pend(CosObj dict) { pending_.push_back(dict); }
  void WalkPending() {
    std::vector<CosObj> pending;
    pending.swap(pending_);
    for (const CosObj dict : pending) Page(dict);
  }

  void Page(CosObj dict) {
    if (CosObjGetType(dict) != CosDict || !CosObjIsIndirect(dict)) return;
    const CosID page = CosObjGetID(dict);
    std::vector<Item> stack{{CosDictGet(dict, Key("Annots")), Role::kAnnots},
                            {CosDictGet(dict, Key("Resources")), Role::kResources}};
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      if (!IsContainer(item.object) || !Note(item.object, page)) continue;
      Below(item, &stack);
    }
  }

  bool OthersReach(CosID object, CosID page) const {
    if (many_.count(object) != 0) return true;
    const auto found = first_.find(object);
    return found != first_.end() && found->second != page;
  }

 private:
  // What an object is to the page that reaches it: its role says which of
  // its entries lead on.
  enum class Role { kAnnots, kAnnot, kInkList, kAppearances, kAppearance, kForm, kResources, kXObjects, kLeaf };
  struct Item {
    CosObj object;
    Role role;
  };

  std::unordered_map<CosID, CosID> first_;  // object -> the first page that reached it
  std::unordered_set<CosID> many_;          // objects a second page reached
  std::vector<CosObj> pending_;             // pages to take in before the next answer

  // Notes that the page reaches the object; true when what lies below it is
  // to be walked: the first time a page reaches it, and the first time a
  // second page does (so that all below is known to be shared too). Each
  // object is walked at most twice however many pages reach it.
  bool Note(CosObj object, CosID page) {
    if (!CosObjIsIndirect(object)) return true;
    const CosID id = CosObjGetID(object);
    if (many_.count(id) != 0) return false;
    const auto [found, added] = first_.emplace(id, page);
    if (added) return true;
    if (found->second == page) return false;
    many_.insert(id);
    return true;
  }

  static void Values(CosObj dict, Role role, std::vector<Item>* stack) {
    for (const CosObj value : DictValues(dict)) stack->push_back({value, role});
  }

  static void Elements(CosObj array, Role role, std::vector<Item>* stack) {
    if (CosObjGetType(array) != CosArray) return;
    for (ASTArraySize i = 0; i < CosArrayLength(array); ++i) stack->push_back({CosArrayGet(array, i), role});
  }

  static void Below(const Item& item, std::vector<Item>* stack) {
    const CosObj o = item.object;
    const auto entry = [&](const char* key, Role role) {
      const CosObj holder = CosObjGetType(o) == CosStream ? CosStreamDict(o) : o;
      if (CosObjGetType(holder) == CosDict) stack->push_back({CosDictGet(holder, Key(key)), role});
    };
    switch (item.role) {
      case Role::kAnnots: Elements(o, Role::kAnnot, stack); break;
      case Role::kAnnot:
        if (CosObjGetType(o) != CosDict) break;
        for (const char* points : {"QuadPoints", "L", "Vertices", "CL", "MK"}) entry(points, Role::kLeaf);
        entry("InkList", Role::kInkList);
        entry("AP", Role::kAppearances);
        entry("Popup", Role::kAnnot);
        break;
      case Role::kInkList: Elements(o, Role::kLeaf, stack); break;
      case Role::kAppearances:
        if (CosObjGetType(o) != CosDict) break;
        for (const char* which : {"N", "R", "D"}) entry(which, Role::kAppearance);
        break;
      case Role::kAppearance:
        if (CosObjGetType(o) == CosStream) Below({o, Role::kForm}, stack);
        else if (CosObjGetType(o) == CosDict) Values(o, Role::kForm, stack);
        break;
      case Role::kForm:
        if (CosObjGetType(o) == CosStream) entry("Resources", Role::kResources);
        break;
      case Role::kResources:
        if (CosObjGetType(o) == CosDict) entry("XObject", Role::kXObjects);
        break;
      case Role::kXObjects:
        if (CosObjGetType(o) == CosDict) Values(o, Role::kForm, stack);
        break;
      case Role::kLeaf: break;
    }
  }
};

namespace {

// The walks kept for open batches, by document.
struct Store {
  int depth = 0;
  std::vector<std::pair<CosDoc, std::shared_ptr<PageReach>>> docs;
  std::size_t walks = 0;
};

Store& State() {
  thread_local Store store;
  return store;
}

void Forget(CosDoc doc) {
  auto& docs = State().docs;
  docs.erase(std::remove_if(docs.begin(), docs.end(), [doc](const auto& d) { return d.first == doc; }), docs.end());
}

// What an open batch keeps of the document; null when nothing.
PageReach* Kept(CosDoc doc) {
  for (const auto& [d, reach] : State().docs)
    if (d == doc) return reach.get();
  return nullptr;
}

// Pages inserted are taken into what is kept (when next asked), so that a
// command that adds a page after every page (split, duplicate) walks the
// document once, not once per page; pages moved reach what they reached.
// Any other change (a deletion, a replacement) is walked anew when next
// asked.
void PagesChanged(PDDoc doc, ASInt32 op, ASInt32 first, ASInt32 last, ASErrorCode, void*) {
  const CosDoc cos = PDDocGetCosDoc(doc);
  if (op == pdOpMovePages) return;
  PageReach* reach = op == pdOpInsertPages ? Kept(cos) : nullptr;
  if (reach == nullptr) {
    Forget(cos);
    return;
  }
  try {
    for (ASInt32 i = first; i <= last; ++i) {
      const PDPagePtr page(PDDocAcquirePage(doc, i));
      reach->Pend(PDPageGetCosObj(page.get()));
    }
  } catch (...) {
    Forget(cos);  // a notification raises nothing: the next question walks anew
  }
}
void WillClose(PDDoc doc, void*) { Forget(PDDocGetCosDoc(doc)); }

void RegisterPageChanges() {
  static const bool registered = [] {
    const ASAtom owner = ASAtomFromString("VelmarFolidorPlus5");
    AVAppRegisterNotification(PDDocDidChangePagesNSEL, owner, reinterpret_cast<void*>(&PagesChanged), nullptr);
    AVAppRegisterNotification(PDDocWillCloseNSEL, owner, reinterpret_cast<void*>(&WillClose), nullptr);
    return true;
  }();
  (void)registered;
}

std::shared_ptr<PageReach> WalkDocument(PDDoc doc) {
  auto reach = std::make_shared<PageReach>();
  reach->Walk(doc);
  ++State().walks;
  return reach;
}

// What the pages of doc reach: kept while a batch is open, else walked now.
std::shared_ptr<const PageReach> ReachOf(PDDoc doc) {
  Store& store = State();
  if (store.depth == 0) return WalkDocument(doc);
  const CosDoc cos = PDDocGetCosDoc(doc);
  for (const auto& [d, reach] : store.docs) {
    if (d != cos) continue;
    reach->WalkPending();
    return reach;
  }
  store.docs.emplace_back(cos, WalkDocument(doc));
  return store.docs.back().second;
}

}  // namespace

PageOwnership::PageOwnership(PDPage page)
    : page_(PDPageGetCosObj(page)), doc_(PDPageGetDoc(page)), pageId_(CosObjGetID(page_)) {}

PageOwnership::~PageOwnership() = default;

CosObj PageOwnership::Owned(CosObj value) {
  if (!CosObjIsIndirect(value) || !IsContainer(value)) return value;
  const CosID id = CosObjGetID(value);
  if (const auto found = copyOf_.find(id); found != copyOf_.end()) return found->second;
  if (!reach_) reach_ = ReachOf(doc_);
  if (!reach_->OthersReach(id, pageId_)) return value;
  const CosType type = CosObjGetType(value);
  const CosObj copy = type == CosStream ? CopyStream(value)
                      : type == CosDict ? CopyDict(value, false)
                                        : CopyArray(value, false);
  copyOf_.emplace(id, copy);
  copies_.emplace_back(value, copy);
  return copy;
}

OwnedObj PageOwnership::Own(OwnedObj container, ASAtom key) {
  const CosObj dict = container.type() == CosStream ? CosStreamDict(container.obj()) : container.obj();
  if (CosObjGetType(dict) != CosDict) return OwnedObj(CosNewNull());
  const CosObj value = CosDictGet(dict, key);
  const CosObj owned = Owned(value);
  if (!CosObjEqual(owned, value)) CosDictPut(dict, key, owned);
  return OwnedObj(owned);
}

OwnedObj PageOwnership::OwnElement(OwnedObj array, ASTArraySize index) {
  if (array.type() != CosArray || index >= CosArrayLength(array.obj())) return OwnedObj(CosNewNull());
  const CosObj value = CosArrayGet(array.obj(), index);
  const CosObj owned = Owned(value);
  if (!CosObjEqual(owned, value)) CosArrayPut(array.obj(), index, owned);
  return OwnedObj(owned);
}

void PageOwnership::Finish() {
  if (copies_.empty()) return;
  const ASAtom subtype = Key("Subtype"), parent = Key("Parent"), kids = Key("Kids"), p = Key("P");
  for (const auto& [original, copy] : copies_) {
    if (CosObjGetType(copy) != CosDict || !CosDictKnown(copy, Key("Rect"))) continue;
    CosDictPut(copy, p, page_);
    // A widget shown on two pages becomes two widgets of its field.
    if (CosNameValue(CosDictGet(copy, subtype)) != Key("Widget")) continue;
    const CosObj field = CosDictGet(copy, parent);
    if (CosObjGetType(field) != CosDict || copyOf_.count(CosObjGetID(field)) != 0) continue;
    const CosObj list = CosDictGet(field, kids);
    if (CosObjGetType(list) != CosArray) continue;
    bool listed = false;
    for (ASTArraySize i = 0; i < CosArrayLength(list) && !listed; ++i) listed = CosObjEqual(CosArrayGet(list, i), copy);
    if (!listed) CosArrayInsert(list, CosArrayLength(list), copy);
  }
  // The links among the page's annotations lead to the page's copies.
  const OwnedObj annots = Own(Page(), Key("Annots"));
  if (annots.type() != CosArray) return;
  for (ASTArraySize i = 0; i < CosArrayLength(annots.obj()); ++i) {
    const CosObj annot = CosArrayGet(annots.obj(), i);
    if (CosObjGetType(annot) != CosDict) continue;
    for (const ASAtom link : {Key("Popup"), parent, Key("IRT")}) {
      const CosObj target = CosDictGet(annot, link);
      if (!CosObjIsIndirect(target)) continue;
      const auto found = copyOf_.find(CosObjGetID(target));
      if (found == copyOf_.end()) continue;
      CosDictPut(OwnElement(annots, i).obj(), link, found->second);
    }
  }
}

PageReachBatch::PageReachBatch() {
  RegisterPageChanges();
  ++State().depth;
}

PageReachBatch::~PageReachBatch() {
  Store& store = State();
  if (--store.depth == 0) store.docs.clear();
}

void PageReachChanged(CosObj page) {
  if (PageReach* reach = Kept(CosObjGetDoc(page))) reach->Pend(page);
}

std::size_t PageReachWalks() { return State().walks; }
