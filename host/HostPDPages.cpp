// Page operations of PD documents: count, acquire, create, insert from
// another (or the same) document, delete, move and replace, each raising the
// host's will/did notifications synchronously around the change.
//
// Pages are inserted and deleted one at a time, so that a failure part way
// (a damaged source page, or a failure a test injects) leaves the pages
// handled before it in place, as a desktop host does; the did-notification
// then carries the error. qpdf copies foreign pages with everything they
// reach (annotations included; /Parent, bookmarks and article threads not)
// and pushes inherited page attributes down onto the pages it touches; links
// among the pages of one insertion are made to lead to the copies, named
// destinations they use come along (and the outline with
// PDInsertBookmarks), links elsewhere go (HostInsertFollow.cpp). Page
// labels, the destinations and the fields of deleted or replaced pages
// follow their pages (HostPageFollow.cpp) after every operation, and the
// sweep (HostPageSweep.cpp) takes out or points at their successors whatever
// still refers to pages that left the tree.
#include <algorithm>
#include <map>
#include <set>

#include "HostDocument.h"
#include "HostPageFollow.h"
#include "HostPageSweep.h"
#include "host/api/PDInsertOptions.h"

namespace zvhost {
namespace {

const std::vector<QPDFObjectHandle>& AllPages(_t_PDDoc* doc) {
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged,
                   [&]() -> const std::vector<QPDFObjectHandle>& { return doc->cos.qpdf->getAllPages(); });
}

ASInt32 PageCount(_t_PDDoc* doc) { return static_cast<ASInt32>(AllPages(doc).size()); }

// Page operations change the page tree, which the document's permissions
// may refuse for an encrypted document opened without its owner password.
void CheckAssemblyAllowed(_t_PDDoc* doc) {
  const PDPerms perms = PDDocGetPermissions(doc);
  if (!(perms & (pdPermDocAssembly | pdPermEdit))) RaiseHost(ErrSysPDDoc, pdErrOpNotPermitted);
}

// Copying pages out of an encrypted document into another one writes them
// unprotected: the source's permissions must allow copying its content,
// whatever they allow of assembly (which is rearranging its own pages).
void CheckCopyOutAllowed(_t_PDDoc* src, _t_PDDoc* doc) {
  if (src == doc) return;
  const PDPerms perms = PDDocGetPermissions(src);
  if (!(perms & pdPermCopy)) RaiseHost(ErrSysPDDoc, pdErrCopyNotPermitted);
}

// The page at index; raises when a listener has changed the document so
// that the index no longer names a page.
QPDFObjectHandle PageAt(QPDF& q, ASInt32 index) {
  const auto& pages = q.getAllPages();
  if (index < 0 || index >= static_cast<ASInt32>(pages.size())) RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  return pages[static_cast<std::size_t>(index)];
}

// Deletes count pages from index first at once. qpdf's own removal renumbers
// every later page for each page removed, which made deleting the pages in
// front of a large document's new sheets take quadratic time. One page goes
// by qpdf's removal all the same: it renumbers only the pages after it,
// where a list made anew has the library read the whole tree again, so that
// a command deleting pages one at a time from the last (every other page)
// costs per page what follows it.
void RemovePageRange(QPDF& q, ASInt32 first, ASInt32 count) {
  QPDFObjectHandle page = PageAt(q, first);
  if (count == 1) {
    q.removePage(page);
    return;
  }
  PageAt(q, first + count - 1);
  q.findPage(page);  // flattens the page tree: the root's /Kids then lists every page in order
  QPDFObjectHandle pages = q.getRoot().getKey("/Pages");
  std::vector<QPDFObjectHandle> kids = pages.getKey("/Kids").getArrayAsVector();
  if (static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > kids.size())
    RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  kids.erase(kids.begin() + first, kids.begin() + first + count);
  const auto remaining = static_cast<long long>(kids.size());
  pages.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
  pages.replaceKey("/Count", QPDFObjectHandle::newInteger(remaining));
  q.updateAllPagesCache();
}

// Inserts page at index (0 = first; count or more = after the last) and
// answers the inserted page as it now is in the document.
QPDFObjectHandle InsertAt(_t_PDDoc* doc, QPDFObjectHandle page, ASInt32 index) {
  QPDF& q = *doc->cos.qpdf;
  const auto& pages = q.getAllPages();
  if (index >= static_cast<ASInt32>(pages.size())) {
    q.addPage(page, false);
    return q.getAllPages().back();
  }
  q.addPageAt(page, true, pages[static_cast<std::size_t>(index)]);
  return q.getAllPages()[static_cast<std::size_t>(index)];
}

// A copy of a page of the same document: its dictionary copied (shared
// contents and resources), its annotations copied so that the two pages do
// not share annotation dictionaries.
QPDFObjectHandle CopyWithinDoc(QPDF& q, QPDFObjectHandle page) {
  QPDFObjectHandle copy = q.makeIndirectObject(page.shallowCopy());
  QPDFObjectHandle annots = DictValue(page, "/Annots");
  if (annots.isArray()) {
    QPDFObjectHandle newAnnots = QPDFObjectHandle::newArray();
    for (auto& annot : annots.getArrayAsVector()) {
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle a = annot.shallowCopy();
      if (a.hasKey("/P")) a.replaceKey("/P", copy);
      a.removeKey("/Popup");
      a.removeKey("/Parent");  // a copied widget is no field of the form
      newAnnots.appendItem(q.makeIndirectObject(a));
    }
    copy.replaceKey("/Annots", newAnnots);
  }
  copy.removeKey("/B");  // article beads stay with the original
  PageSweepUntagCopy(copy);
  return copy;
}

// Copies of pages of another document: qpdf remembers, per pair of
// documents, the copy it made of each object and hands that copy out again.
// The first insertion from a document copies straight from it, since nothing
// is remembered yet; every later one comes through a new intermediate
// document, since without it a page inserted a second time would be the
// first copy as the client has since changed (or deleted) it, sharing its
// annotations. Going straight spares a second copy of every page.
// Answers the intermediate document, or null to copy straight.
QPDF* NewCopyRoute(_t_PDDoc* doc, _t_PDDoc* src) {
  doc->objectStreams = doc->objectStreams || src->objectStreams;
  if (std::find(doc->sources.begin(), doc->sources.end(), src->cos.qpdf) == doc->sources.end())
    doc->sources.push_back(src->cos.qpdf);
  if (doc->copiedFrom.insert(src->cos.qpdf->getUniqueId()).second) return nullptr;
  auto bridge = std::make_unique<QPDF>();
  bridge->setSuppressWarnings(true);
  bridge->emptyPDF();
  doc->bridges.push_back(std::move(bridge));
  return doc->bridges.back().get();
}

// Puts pages (indirect objects of doc, not yet in its page tree) into the
// tree before the page at index (the count or more: after the last), all at
// once: qpdf renumbers every later page for each page it inserts, which made
// inserting thousands of pages in front of others take quadratic time. A
// page object the tree already holds goes in as a copy of itself; pages[i]
// is then what went in.
void SpliceAt(_t_PDDoc* doc, std::vector<QPDFObjectHandle>& pages, ASInt32 index) {
  if (pages.empty()) return;
  QPDF& q = *doc->cos.qpdf;
  if (!q.getAllPages().empty()) {
    QPDFObjectHandle first = q.getAllPages().front();
    q.findPage(first);  // flattens the page tree
  }
  std::vector<QPDFObjectHandle> all = q.getAllPages();
  std::set<QPDFObjGen> present;
  for (auto& page : all) present.insert(page.getObjGen());
  QPDFObjectHandle root = q.getRoot().getKey("/Pages");
  for (auto& page : pages) {
    if (!present.insert(page.getObjGen()).second) {
      page = q.makeIndirectObject(page.shallowCopy());
      present.insert(page.getObjGen());
    }
    page.replaceKey("/Parent", root);
  }
  const auto at = static_cast<std::size_t>(std::clamp<ASInt32>(index, 0, static_cast<ASInt32>(all.size())));
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), pages.begin(), pages.end());
  const auto count = static_cast<long long>(all.size());
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(all));
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
  q.updateAllPagesCache();
}

// Readies a page of another document for a copy by the library: its
// inherited attributes pushed down onto it, and the depth of what it
// reaches checked to be within the library's reach.
void MeasureForCopy(QPDFObjectHandle page, CopyNesting& nesting) {
  page.getOwningQPDF()->pushInheritedAttributesToPage();
  nesting.Check(page);
}

// The copy of a page to insert into doc, not yet in its page tree: a page of
// another document (or of the intermediate one) is copied with everything it
// reaches, once measured (MeasureForCopy).
QPDFObjectHandle PreparedCopy(_t_PDDoc* doc, QPDFObjectHandle page, CopyNesting& nesting) {
  QPDF& q = *doc->cos.qpdf;
  if (page.getOwningQPDF() == &q) return page;
  MeasureForCopy(page, nesting);
  // The copy numbers its new objects on from the highest number in use.
  const auto before = static_cast<int>(q.getObjectCount());
  QPDFObjectHandle copy = q.copyForeignObject(page);
  ShareCopiedScalars(&doc->cos, copy.getObjGen(), before + 1, static_cast<int>(q.getObjectCount()));
  return copy;
}

// The page to insert into doc: a copy within doc, the source's page itself,
// or the page carried over into the intermediate document (measured first,
// as the library copies it there). The source's page itself is measured by
// what copies it into doc, on what that copies: a copy without annotations
// never reads the page's links.
QPDFObjectHandle PageToInsert(_t_PDDoc* doc, _t_PDDoc* src, QPDF* bridge, QPDFObjectHandle page, CopyNesting& nesting) {
  if (src == doc) return CopyWithinDoc(*doc->cos.qpdf, page);
  if (bridge == nullptr) return page;
  MeasureForCopy(page, nesting);
  bridge->addPage(page, false);
  return bridge->getAllPages().back();
}

// The copy (PreparedCopy) of page (of another document, or carried over into
// the intermediate one) without its annotations and article beads: both are
// taken off the page for the copy and put back afterwards, so the source
// keeps them and the copy never reaches them. A document full of links
// spends most of a page copy on its annotations and their actions.
QPDFObjectHandle CopyWithoutAnnots(_t_PDDoc* doc, QPDFObjectHandle page, CopyNesting& nesting) {
  std::vector<std::pair<std::string, QPDFObjectHandle>> taken;
  for (const char* key : {"/Annots", "/B"}) {
    if (!page.hasKey(key)) continue;
    taken.emplace_back(key, page.getKey(key));
    page.removeKey(key);
  }
  struct PutBack {
    QPDFObjectHandle& page;
    std::vector<std::pair<std::string, QPDFObjectHandle>>& taken;
    ~PutBack() {
      for (auto& [key, value] : taken) page.replaceKey(key, value);
    }
  } putBack{page, taken};
  return PreparedCopy(doc, page, nesting);
}

// qpdf follows no reference from a copied object to a page that is not being
// copied as a page: a link copied before the page it leads to has arrived
// leads to null. Once the pages of one insertion are in, each copy's link
// destinations (a "Dest" array, a go-to action's "D" array) that lead nowhere
// lead to the copy of the page the source's link leads to, when that page came
// along in the same insertion. Annotations are matched by their place in the
// page's list, which the copy keeps.
void RelinkInsertedPages(const std::vector<QPDFObjectHandle>& sources, const std::vector<QPDFObjectHandle>& copies) {
  std::map<QPDFObjGen, QPDFObjectHandle> copyOf;
  for (std::size_t i = 0; i < sources.size() && i < copies.size(); ++i)
    copyOf.emplace(sources[i].getObjGen(), copies[i]);
  const auto destOf = [](QPDFObjectHandle annot) {
    QPDFObjectHandle dest = DictValue(annot, "/Dest");
    if (dest.isArray()) return dest;
    QPDFObjectHandle action = DictValue(annot, "/A");
    return action.isDictionary() ? DictValue(action, "/D") : QPDFObjectHandle::newNull();
  };
  for (std::size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
    QPDFObjectHandle from = DictValue(sources[i], "/Annots"), to = DictValue(copies[i], "/Annots");
    if (!from.isArray() || !to.isArray() || from.getArrayNItems() != to.getArrayNItems()) continue;
    for (int k = 0; k < from.getArrayNItems(); ++k) {
      QPDFObjectHandle source = destOf(from.getArrayItem(k)), copy = destOf(to.getArrayItem(k));
      if (!source.isArray() || !copy.isArray() || source.getArrayNItems() < 1 || copy.getArrayNItems() < 1) continue;
      if (!copy.getArrayItem(0).isNull()) continue;
      const auto found = copyOf.find(source.getArrayItem(0).getObjGen());
      if (found != copyOf.end()) copy.setArrayItem(0, found->second);
    }
  }
}

ASErrorCode CodeOf(const HostException& e) { return e.code(); }

// Drops the host's records of the direct objects within h (h included), so
// that only their containers keep them alive.
void ForgetDirectTree(_t_CosDoc* cos, QPDFObjectHandle h, int depth) {
  if (depth > 500 || !h.isInitialized() || h.isIndirect()) return;
  if (h.isArray()) {
    for (auto& item : h.getArrayAsVector()) ForgetDirectTree(cos, item, depth + 1);
  } else if (h.isDictionary()) {
    for (auto& [key, value] : h.getDictAsMap()) ForgetDirectTree(cos, value, depth + 1);
  }
  if (const ASUns32 id = cos->directIds.Find(h.getObjectPtr(), cos->objects); id != 0) CosDropEntry(cos, id);
}

// The entries a released page keeps: its place in the tree, what deleting
// it later reads (boxes, annotations, beads, structure), and its resources,
// which the sheets that placed it may share.
bool KeptWhenReleased(const std::string& key) {
  static const std::set<std::string> kept{"/Type",     "/Parent",  "/Resources",    "/MediaBox", "/CropBox",
                                          "/BleedBox", "/TrimBox", "/ArtBox",       "/Rotate",   "/UserUnit",
                                          "/Annots",   "/B",       "/StructParents"};
  return kept.count(key) != 0;
}

}  // namespace

ASInt32 PDDocGetNumPages(PDDoc doc) { return PageCount(CheckDoc(doc)); }

PDPage PDDocAcquirePage(PDDoc pdDoc, ASInt32 pageNum) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  const auto& pages = AllPages(doc);
  if (pageNum < 0 || pageNum >= static_cast<ASInt32>(pages.size())) RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  QPDFObjectHandle page = pages[static_cast<std::size_t>(pageNum)];
  // A page the file's damage made unreadable says why, rather than giving a
  // page record that belongs to no page number.
  const auto damaged = doc->damagedPages.find(page.getObjGen());
  if (damaged != doc->damagedPages.end()) RaiseHost(ErrSysPDDoc, damaged->second);
  if (!page.isDictionary()) RaiseHost(ErrSysPDDoc, pdErrPageDamaged);
  return AcquirePageRecordAt(doc, page.getObjGen(), pageNum);
}

PDPage PDDocCreatePage(PDDoc pdDoc, ASInt32 afterPageNum, ASFixedRect mediaBox) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  const ASInt32 count = PageCount(doc);
  if (afterPageNum == PDLastPage) afterPageNum = count - 1;
  if (afterPageNum < -1 || afterPageNum >= count) RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  CheckAssemblyAllowed(doc);
  NotifyWillInsert(doc, afterPageNum, nullptr, 0, 0);
  const SPageFollowSnapshot labels = PageFollowSnapshotForInsertion(doc, static_cast<std::size_t>(afterPageNum + 1));
  const SPageSweepSnapshot sweep = PageSweepSnapshot(doc);
  QPDFObjectHandle page;
  try {
    GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
      QPDF& q = *doc->cos.qpdf;
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
      QPDFObjectHandle box = QPDFObjectHandle::newArray();
      for (ASFixed v : {mediaBox.left, mediaBox.bottom, mediaBox.right, mediaBox.top})
        box.appendItem(BoxNumber(&doc->cos, static_cast<double>(v) / 65536.0));
      dict.replaceKey("/MediaBox", box);
      dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
      page = q.makeIndirectObject(dict);
      InsertAt(doc, page, afterPageNum + 1);
    });
  } catch (const HostException& e) {
    NotifyDidInsert(doc, afterPageNum, nullptr, 0, 0, CodeOf(e));
    throw;
  }
  CosMarkDirty(&doc->cos);
  PageFollowInsertedLabels(doc, labels, 1);
  PageSweepAfter(doc, sweep, {}, {});
  NotifyDidInsert(doc, afterPageNum, nullptr, 0, 0, 0);
  NotifyDidChangePages(doc, pdOpInsertPages, afterPageNum + 1, afterPageNum + 1, 0);
  return AcquirePageRecordAt(doc, page.getObjGen(), afterPageNum + 1);
}

void PDDocInsertPages(PDDoc pdDoc, ASInt32 mergeAfterThisPage, PDDoc srcPdDoc, ASInt32 srcFromPage, ASInt32 srcNumPages,
                      ASUns16 insertFlags, ASProgressMonitor progMon, void* progMonClientData, ASCancelProc cancelProc,
                      void* cancelProcClientData) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  _t_PDDoc* src = CheckDoc(srcPdDoc);
  const ASInt32 count = PageCount(doc);
  const ASInt32 srcCount = PageCount(src);
  if (mergeAfterThisPage == PDLastPage) mergeAfterThisPage = count - 1;
  if (srcNumPages == PDAllPages) srcNumPages = srcCount - srcFromPage;
  if (mergeAfterThisPage < -1 || mergeAfterThisPage >= count || srcFromPage < 0 || srcNumPages < 1 ||
      srcFromPage > srcCount - srcNumPages)
    RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  CheckAssemblyAllowed(doc);
  CheckCopyOutAllowed(src, doc);
  const ASInt32 srcTo = srcFromPage + srcNumPages - 1;
  const bool withAnnots = (insertFlags & PDInsertWithoutAnnots) == 0;

  NotifyWillInsert(doc, mergeAfterThisPage, src, srcFromPage, srcTo);
  const SPageFollowSnapshot labels =
      PageFollowSnapshotForInsertion(doc, static_cast<std::size_t>(mergeAfterThisPage + 1));
  const SPageSweepSnapshot sweep = PageSweepSnapshot(doc);
  if (progMon && progMon->beginOperation) progMon->beginOperation(progMonClientData);
  if (progMon && progMon->setDuration) progMon->setDuration(srcNumPages, progMonClientData);
  ASErrorCode error = 0;
  ASInt32 done = 0;
  // The source pages, taken before any insertion changes the list when the
  // source is the target itself.
  std::vector<QPDFObjectHandle> sourcePages;
  std::vector<QPDFObjectHandle> copies;  // the copies, put into the page tree together
  QPDF* bridge = nullptr;
  bool routed = false;
  CopyNesting nesting(&src->cos);  // what it reads of src shares its numbers and names
  // The copies made so far go into the tree, also when a later page fails.
  const auto splice = [&] {
    GuardQpdf(ErrSysPDDoc, pdErrInsertRefused, [&] { SpliceAt(doc, copies, mergeAfterThisPage + 1); });
    if (!copies.empty()) CosMarkDirty(&doc->cos);
  };
  try {
    try {
      // A listener of the will-notification may have changed the source.
      const auto& all = AllPages(src);
      if (srcFromPage + srcNumPages > static_cast<ASInt32>(all.size())) RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
      sourcePages.assign(all.begin() + srcFromPage, all.begin() + srcFromPage + srcNumPages);
      for (; done < srcNumPages; ++done) {
        if (cancelProc && cancelProc(cancelProcClientData)) break;
        if (const ASErrorCode injected = PageFailureBefore(true, done)) ASRaise(injected);
        GuardQpdf(ErrSysPDDoc, pdErrInsertRefused, [&] {
          if (!routed && src != doc) bridge = NewCopyRoute(doc, src);
          routed = true;
          QPDFObjectHandle page = PageToInsert(doc, src, bridge, sourcePages[static_cast<std::size_t>(done)], nesting);
          if (!withAnnots && src != doc) {
            copies.push_back(CopyWithoutAnnots(doc, page, nesting));
          } else {
            QPDFObjectHandle copy = PreparedCopy(doc, page, nesting);
            copy.removeKey("/B");  // article beads refer to threads that are not copied
            copies.push_back(copy);
          }
          PageSweepUntagCopy(copies.back());
        });
        if (progMon && progMon->setCurrValue) progMon->setCurrValue(done + 1, progMonClientData);
      }
    } catch (const HostException&) {
      splice();
      throw;
    }
    splice();
    if (!copies.empty() && src != doc)
      GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
        const std::vector<QPDFObjectHandle> inserted(sourcePages.begin(), sourcePages.begin() + done);
        if (withAnnots) RelinkInsertedPages(inserted, copies);
        InsertFollowDestinations(doc, *src->cos.qpdf, inserted, copies, withAnnots,
                                 (insertFlags & PDInsertBookmarks) != 0);
        CarryDocStructure(doc, src, bridge, sourcePages, copies, withAnnots, (insertFlags & PDInsertWithoutForm) == 0);
      });
  } catch (const HostException& e) {
    error = CodeOf(e);
  }
  if (progMon && progMon->endOperation) progMon->endOperation(progMonClientData);
  if (done > 0) {
    PageFollowInsertedLabels(doc, labels, copies.size());
    PageSweepAfter(doc, sweep, {}, {});
  }
  // A cancelled insertion reports the pages that did arrive.
  const ASInt32 reportedTo = (error == 0 && done < srcNumPages) ? srcFromPage + done - 1 : srcTo;
  NotifyDidInsert(doc, mergeAfterThisPage, src, srcFromPage, reportedTo, error);
  if (done > 0) {
    RaiseDocVersionTo(doc, src);
    NotifyDidChangePages(doc, pdOpInsertPages, mergeAfterThisPage + 1, mergeAfterThisPage + done, error);
  }
  if (error != 0) ASRaise(error);
}

void PDDocDeletePages(PDDoc pdDoc, ASInt32 firstPage, ASInt32 lastPage, ASProgressMonitor progMon,
                      void* progMonClientData) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  const ASInt32 count = PageCount(doc);
  if (lastPage == PDLastPage) lastPage = count - 1;
  if (firstPage < 0 || lastPage < firstPage || lastPage >= count) RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  CheckAssemblyAllowed(doc);
  const ASInt32 n = lastPage - firstPage + 1;
  NotifyWillDelete(doc, firstPage, lastPage);
  const SPageFollowSnapshot labels = PageFollowSnapshot(doc);
  const SPageSweepSnapshot sweep = PageSweepSnapshot(doc);
  std::vector<QPDFObjGen> deleted;
  if (progMon && progMon->beginOperation) progMon->beginOperation(progMonClientData);
  if (progMon && progMon->setDuration) progMon->setDuration(n, progMonClientData);
  ASErrorCode error = 0;
  ASInt32 done = 0;
  try {
    // A failure the tests arm fires after the pages before it are deleted.
    ASInt32 upTo = n;
    ASErrorCode injected = 0;
    for (ASInt32 i = 0; i < n && injected == 0; ++i)
      if ((injected = PageFailureBefore(false, i)) != 0) upTo = i;
    if (upTo > 0) {
      GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
        const auto& pages = doc->cos.qpdf->getAllPages();
        for (ASInt32 i = firstPage; i < firstPage + upTo && i < static_cast<ASInt32>(pages.size()); ++i)
          deleted.push_back(pages[static_cast<std::size_t>(i)].getObjGen());
        RemovePageRange(*doc->cos.qpdf, firstPage, upTo);
      });
      done = upTo;
      CosMarkDirty(&doc->cos);
      if (progMon && progMon->setCurrValue) progMon->setCurrValue(done, progMonClientData);
    }
    if (injected != 0) ASRaise(injected);
  } catch (const HostException& e) {
    error = CodeOf(e);
  }
  if (progMon && progMon->endOperation) progMon->endOperation(progMonClientData);
  if (done > 0) {
    PageFollowLabels(doc, labels);
    PageSweepAfter(doc, sweep, deleted, {});
  }
  NotifyDidDelete(doc, firstPage, lastPage, error);
  if (done > 0) NotifyDidChangePages(doc, pdOpDeletePages, firstPage, firstPage + done - 1, error);
  if (error != 0) ASRaise(error);
}

void PDDocReleasePage(PDDoc pdDoc, ASInt32 pageNum) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  _t_CosDoc* cos = &doc->cos;
  GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
    QPDFObjectHandle page = PageAt(*cos->qpdf, pageNum);
    std::vector<ASAtom> removed;
    for (const std::string& key : page.getKeys()) {
      if (KeptWhenReleased(key)) continue;
      QPDFObjectHandle value = page.getKey(key);
      // Indirect objects may be shared with other pages or the sheets; only the contents' link goes.
      if (value.isIndirect() && key != "/Contents") continue;
      ForgetDirectTree(cos, value, 0);
      page.removeKey(key);
      removed.push_back(ASAtomFromString(key.c_str() + 1));
    }
    // Keys put in this session are remembered in the page's record, which must forget them too.
    if (const ASUns32 id = cos->indirectIds.Find(page.getObjGen()); id != 0)
      for (ASAtom key : removed) ForgetAddedKey(cos, cos->objects[id], key);
  });
  CosMarkDirty(cos);
}

void PDDocMovePage(PDDoc pdDoc, ASInt32 moveToAfterThisPage, ASInt32 pageToMove) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  const ASInt32 count = PageCount(doc);
  if (moveToAfterThisPage == PDLastPage) moveToAfterThisPage = count - 1;
  if (pageToMove < 0 || pageToMove >= count || moveToAfterThisPage < -1 || moveToAfterThisPage >= count)
    RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  CheckAssemblyAllowed(doc);
  if (const ASErrorCode injected = PageMoveFailureNow()) ASRaise(injected);
  NotifyWillMove(doc, moveToAfterThisPage, pageToMove, pageToMove);
  const SPageFollowSnapshot labels = PageFollowSnapshot(doc);
  const SPageSweepSnapshot sweep = PageSweepSnapshot(doc);
  ASErrorCode error = 0;
  try {
    if (moveToAfterThisPage != pageToMove && moveToAfterThisPage != pageToMove - 1) {
      GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
        QPDF& q = *doc->cos.qpdf;
        QPDFObjectHandle page = PageAt(q, pageToMove);
        q.removePage(page);
        // After the removal, the page that was after moveToAfterThisPage
        // sits one place earlier when it followed the moved page.
        const ASInt32 index = moveToAfterThisPage < pageToMove ? moveToAfterThisPage + 1 : moveToAfterThisPage;
        InsertAt(doc, page, index);
      });
      CosMarkDirty(&doc->cos);
      PageFollowLabels(doc, labels);
      PageSweepAfter(doc, sweep, {}, {});
    }
  } catch (const HostException& e) {
    error = CodeOf(e);
  }
  NotifyDidMove(doc, moveToAfterThisPage, pageToMove, pageToMove, error);
  if (error == 0) NotifyDidChangePages(doc, pdOpMovePages, pageToMove, pageToMove, 0);
  if (error != 0) ASRaise(error);
}

void PDDocSetPageSuccessor(PDDoc pdDoc, CosObj page, CosObj successor, ASBool sameContent) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  QPDFObjectHandle from = CosHandle(page), to = CosHandle(successor);
  // Both must be page dictionaries of the document (whether the successor
  // is in the tree counts when the page leaves it).
  if (!from.isIndirect() || !to.isIndirect() || from.getOwningQPDF() != doc->cos.qpdf.get() ||
      to.getOwningQPDF() != doc->cos.qpdf.get() || !from.isDictionary() || !to.isDictionary())
    RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  PageSweepNoteSuccessor(doc, from.getObjGen(), to.getObjGen(), sameContent != 0);
}

void PDDocReplacePages(PDDoc pdDoc, ASInt32 startPage, PDDoc srcPdDoc, ASInt32 srcStartPage, ASInt32 numPages,
                       ASBool /*mergeTextAnnots*/, ASProgressMonitor progMon, void* progMonClientData,
                       ASCancelProc cancelProc, void* cancelProcClientData) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  _t_PDDoc* src = CheckDoc(srcPdDoc);
  const ASInt32 count = PageCount(doc);
  const ASInt32 srcCount = PageCount(src);
  if (numPages == PDAllPages) numPages = srcCount - srcStartPage;
  if (startPage < 0 || numPages < 1 || startPage > count - numPages || srcStartPage < 0 ||
      srcStartPage > srcCount - numPages)
    RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
  CheckAssemblyAllowed(doc);
  CheckCopyOutAllowed(src, doc);
  const ASInt32 last = startPage + numPages - 1;
  const ASInt32 srcLast = srcStartPage + numPages - 1;
  NotifyWillReplace(doc, startPage, last, src, srcStartPage, srcLast);
  const SPageFollowSnapshot labels = PageFollowSnapshot(doc);
  const SPageSweepSnapshot sweep = PageSweepSnapshot(doc);
  std::map<QPDFObjGen, QPDFObjGen> replacedBy;
  PageFates fates;                                        // each replaced page -> its replacement
  std::vector<QPDFObjectHandle> replacing, replacements;  // the source's pages and their copies
  if (progMon && progMon->beginOperation) progMon->beginOperation(progMonClientData);
  if (progMon && progMon->setDuration) progMon->setDuration(numPages, progMonClientData);
  ASErrorCode error = 0;
  std::vector<QPDFObjectHandle> sourcePages;
  QPDF* bridge = nullptr;
  bool routed = false;
  CopyNesting nesting(&src->cos);  // what it reads of src shares its numbers and names
  try {
    // Listeners of the will-notification may have changed either document.
    const auto& all = AllPages(src);
    if (srcStartPage + numPages > static_cast<ASInt32>(all.size()) || startPage + numPages > PageCount(doc))
      RaiseHost(ErrSysPDDoc, pdErrBadPageRange);
    sourcePages.assign(all.begin() + srcStartPage, all.begin() + srcStartPage + numPages);
    for (ASInt32 i = 0; i < numPages; ++i) {
      if (cancelProc && cancelProc(cancelProcClientData)) break;
      // The new page takes the old one's place: inserted before it, then the
      // old one removed. Its contents, resources and boxes are the source's.
      GuardQpdf(ErrSysPDDoc, pdErrInsertRefused, [&] {
        QPDF& q = *doc->cos.qpdf;
        if (!routed && src != doc) bridge = NewCopyRoute(doc, src);
        routed = true;
        QPDFObjectHandle page = PageToInsert(doc, src, bridge, sourcePages[static_cast<std::size_t>(i)], nesting);
        // The library copies the source's own page as it takes it in.
        if (src != doc && bridge == nullptr) MeasureForCopy(page, nesting);
        QPDFObjectHandle old = PageAt(q, startPage + i);
        q.addPageAt(page, true, old);
        QPDFObjectHandle fresh = PageAt(q, startPage + i);
        q.removePage(old);
        PageSweepUntagCopy(fresh);
        replacedBy.emplace(old.getObjGen(), fresh.getObjGen());
        fates.emplace(old.getObjGen(), PageFate{PageSuccession::kReplacement, fresh});
        // Pages noted to be stood for by the replaced one are stood for by its replacement.
        PageSweepNoteSuccessor(doc, old.getObjGen(), fresh.getObjGen(), false, true);
        replacing.push_back(sourcePages[static_cast<std::size_t>(i)]);
        replacements.push_back(fresh);
      });
      CosMarkDirty(&doc->cos);
      if (progMon && progMon->setCurrValue) progMon->setCurrValue(i + 1, progMonClientData);
    }
  } catch (const HostException& e) {
    error = CodeOf(e);
  }
  if (progMon && progMon->endOperation) progMon->endOperation(progMonClientData);
  if (!fates.empty()) {
    PageFollowLabels(doc, labels, replacedBy);
    PageSweepAfter(doc, sweep, {}, fates);
    if (src != doc) {
      try {
        GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
          // Links among the pages brought in lead among their copies,
          // as an insertion's do.
          RelinkInsertedPages(replacing, replacements);
          InsertFollowDestinations(doc, *src->cos.qpdf, replacing, replacements, true, false);
        });
      } catch (const HostException& e) {
        if (error == 0) error = CodeOf(e);
      }
    }
  }
  RaiseDocVersionTo(doc, src);
  NotifyDidReplace(doc, startPage, last, src, srcStartPage, srcLast, error);
  NotifyDidChangePages(doc, pdOpReplacePages, startPage, last, error);
  if (error != 0) ASRaise(error);
}

}  // namespace zvhost
