// PD pages: the page records that PDDocAcquirePage hands out and the calls
// on one page (Cos object, number, boxes with inheritance, rotation, default
// matrix, resources, contents, annotations, contents-changed notification).
//
// A page record names its page by object number and generation and is
// shared by every acquirer of the same page (reference counted). It keeps the
// index its page was last found at: while qpdf's page list still holds the
// page there, that is the answer (constant time); otherwise (pages were
// inserted, moved or deleted) the index is asked from qpdf's page index
// (logarithmic) and kept again. So numbers stay right after every change.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <unordered_set>

#include "HostDocument.h"
#include "HostViewUi.h"

namespace zvhost {
namespace {

std::unordered_set<_t_PDPage*>& LivePages() {
  static std::unordered_set<_t_PDPage*> pages;
  return pages;
}

ASFixed ToFixed(double v) {
  if (!std::isfinite(v)) return 0;
  const double f = v * 65536.0;
  if (f >= 2147483647.0) return 0x7FFFFFFF;
  if (f <= -2147483647.0) return -0x7FFFFFFF;
  return static_cast<ASFixed>(std::lround(f));
}

double FromFixed(ASFixed f) { return static_cast<double>(f) / 65536.0; }

// The value of a key on the page or, for inheritable keys, on the nearest
// ancestor that has it. The walk goes up at most as many levels as a page
// tree may have (a deeper one is refused as the document opens), which also
// ends a /Parent chain that loops.
QPDFObjectHandle Inherited(QPDFObjectHandle node, const std::string& key, bool inheritable) {
  for (std::size_t level = 0; level <= kLibraryNestingLimit && node.isDictionary(); ++level) {
    QPDFObjectHandle value = DictValue(node, key);
    if (!value.isNull()) return value;
    if (!inheritable) break;
    node = DictValue(node, "/Parent");
  }
  return SharedNull();
}

bool ReadRect(QPDFObjectHandle array, ASFixedRect* rect) {
  if (!array.isArray() || array.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
  }
  rect->left = ToFixed(std::min(v[0], v[2]));
  rect->right = ToFixed(std::max(v[0], v[2]));
  rect->bottom = ToFixed(std::min(v[1], v[3]));
  rect->top = ToFixed(std::max(v[1], v[3]));
  return true;
}

QPDFObjectHandle RectArray(_t_CosDoc* doc, const ASFixedRect& r) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  const double left = FromFixed(std::min(r.left, r.right)), right = FromFixed(std::max(r.left, r.right));
  const double bottom = FromFixed(std::min(r.bottom, r.top)), top = FromFixed(std::max(r.bottom, r.top));
  for (double v : {left, bottom, right, top}) a.appendItem(BoxNumber(doc, v));
  return a;
}

ASFixedRect MediaBoxOf(QPDFObjectHandle page) {
  ASFixedRect r{};
  if (!ReadRect(Inherited(page, "/MediaBox", true), &r)) r = ASFixedRect{0, 792 * fixedOne, 612 * fixedOne, 0};
  return r;
}

ASFixedRect CropBoxOf(QPDFObjectHandle page) {
  const ASFixedRect media = MediaBoxOf(page);
  ASFixedRect crop{};
  if (!ReadRect(Inherited(page, "/CropBox", true), &crop)) return media;
  // The visible area never extends beyond the media box.
  crop.left = std::max(crop.left, media.left);
  crop.bottom = std::max(crop.bottom, media.bottom);
  crop.right = std::min(crop.right, media.right);
  crop.top = std::min(crop.top, media.top);
  if (crop.left >= crop.right || crop.bottom >= crop.top) return media;
  return crop;
}

// The page's rotation as viewers read it: any whole number of degrees,
// however large, reduced modulo 360 (in 64 bits, so nothing overflows); a
// value that is not a multiple of 90, not whole or not a number counts as 0.
PDRotate RotateOf(QPDFObjectHandle page) {
  QPDFObjectHandle r = Inherited(page, "/Rotate", true);
  long long reduced = 0;
  if (r.isInteger()) {
    reduced = r.getIntValue() % 360;
  } else if (r.isReal()) {
    const double value = r.getNumericValue();
    if (!std::isfinite(value) || value != std::floor(value)) return 0;
    reduced = static_cast<long long>(std::fmod(value, 360.0));
  } else {
    return 0;
  }
  if (reduced < 0) reduced += 360;
  return reduced % 90 == 0 ? static_cast<PDRotate>(reduced) : 0;
}

std::string BoxKey(ASAtom boxName) {
  const char* name = ASAtomGetString(boxName);
  if (name == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const std::string key = std::string("/") + name;
  if (key != "/MediaBox" && key != "/CropBox" && key != "/TrimBox" && key != "/BleedBox" && key != "/ArtBox")
    RaiseHost(ErrSysNone, genErrBadParm);
  return key;
}

void PutOnPage(_t_PDPage* page, const std::string& key, QPDFObjectHandle value) {
  QPDFObjectHandle h = PageHandle(page);
  GuardQpdf(ErrSysPDPage, pageErrBadPage, [&] { h.replaceKey(key, value); });
  CosMarkDirty(&page->doc->cos);
}

}  // namespace

// ---- records ----

_t_PDPage* CheckPage(PDPage page) {
  if (page == nullptr || !LivePages().count(page) || page->doc == nullptr) RaiseHost(ErrSysPDPage, pageErrBadPage);
  return page;
}

namespace {

// The page list entry at the record's remembered index when it still holds
// the record's page, else null. Only an index that qpdf's page index gave is
// remembered, so the page tree has been read and flattened by then.
const QPDFObjectHandle* RememberedPage(_t_PDPage* page) {
  if (page->indexHint < 0) return nullptr;
  try {
    const std::vector<QPDFObjectHandle>& pages = page->doc->cos.qpdf->getAllPages();
    const auto at = static_cast<std::size_t>(page->indexHint);
    if (at < pages.size() && pages[at].getObjGen() == page->og) return &pages[at];
  } catch (const std::exception&) {
  }
  return nullptr;
}

}  // namespace

ASInt32 PageRecordIndex(_t_PDPage* page) {
  if (RememberedPage(page) != nullptr) return page->indexHint;
  page->indexHint = PageIndexOf(page->doc, page->og);
  return page->indexHint;
}

QPDFObjectHandle PageHandle(_t_PDPage* page) {
  if (const QPDFObjectHandle* known = RememberedPage(page)) return *known;
  if (PageRecordIndex(page) < 0) RaiseHost(ErrSysPDPage, pageErrBadPage);
  return page->doc->cos.qpdf->getObject(page->og);
}

_t_PDPage* AcquirePageRecord(_t_PDDoc* doc, QPDFObjGen og) {
  auto it = doc->pages.find(og);
  if (it != doc->pages.end()) {
    ++it->second->refs;
    return it->second;
  }
  auto* page = new _t_PDPage;
  page->doc = doc;
  page->og = og;
  page->refs = 1;
  doc->pages.emplace(og, page);
  LivePages().insert(page);
  return page;
}

ASInt32 PageIndexOf(_t_PDDoc* doc, QPDFObjGen og) {
  try {
    const ASInt32 index = doc->cos.qpdf->findPage(og);
    doc->pageIndexBuilt = true;
    return index;
  } catch (const std::exception&) {
    return -1;
  }
}

_t_PDPage* AcquirePageRecordAt(_t_PDDoc* doc, QPDFObjGen og, ASInt32 index) {
  _t_PDPage* page = AcquirePageRecord(doc, og);
  // Before qpdf's page index was first asked, the record asks it (which
  // flattens the page tree, as every earlier page access did).
  if (doc->pageIndexBuilt) page->indexHint = index;
  return page;
}

void InvalidateAllPages(_t_PDDoc* doc) {
  for (auto& [og, page] : doc->pages) LivePages().erase(page), delete page;
  doc->pages.clear();
}

PDPage PDPageAcquire(PDPage page) {
  ++CheckPage(page)->refs;
  return page;
}

void PDPageRelease(PDPage page) {
  // Releasing a page of a closed document, or one already gone, does nothing.
  if (page == nullptr || !LivePages().count(page)) return;
  if (--page->refs > 0) return;
  if (page->doc != nullptr) page->doc->pages.erase(page->og);
  LivePages().erase(page);
  delete page;
}

CosObj PDPageGetCosObj(PDPage pdPage) {
  _t_PDPage* page = CheckPage(pdPage);
  return CosWrap(&page->doc->cos, PageHandle(page), true);
}

PDDoc PDPageGetDoc(PDPage page) { return CheckPage(page)->doc; }

ASInt32 PDPageGetNumber(PDPage pdPage) { return ReportedPageNumber(PageRecordIndex(CheckPage(pdPage))); }

ASInt32 PDPageNumFromCosObj(CosObj pageObj) {
  if (pageObj.id == 0) return -1;
  _t_CosDoc* doc = nullptr;
  CosEntry& entry = CosEntryOf(pageObj, &doc);
  if (!entry.handle.isIndirect()) return -1;
  // A page acquired now knows where it was last.
  const auto record = doc->pd->pages.find(entry.handle.getObjGen());
  if (record != doc->pd->pages.end()) return ReportedPageNumber(PageRecordIndex(record->second));
  return ReportedPageNumber(PageIndexOf(doc->pd, entry.handle.getObjGen()));
}

// ---- boxes, rotation, matrix ----

void PDPageGetMediaBox(PDPage page, ASFixedRect* mediaBox) {
  if (mediaBox == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  QPDFObjectHandle h = PageHandle(CheckPage(page));
  *mediaBox = GuardQpdf(ErrSysPDPage, pageErrBadBox, [&] { return MediaBoxOf(h); });
}

void PDPageGetCropBox(PDPage page, ASFixedRect* cropBox) {
  if (cropBox == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  QPDFObjectHandle h = PageHandle(CheckPage(page));
  *cropBox = GuardQpdf(ErrSysPDPage, pageErrBadBox, [&] { return CropBoxOf(h); });
}

ASBool PDPageGetBox(PDPage page, ASAtom boxName, ASFixedRect* box) {
  if (box == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  const std::string key = BoxKey(boxName);
  QPDFObjectHandle h = PageHandle(CheckPage(page));
  return GuardQpdf(ErrSysPDPage, pageErrBadBox, [&]() -> ASBool {
    if (key == "/MediaBox") {
      *box = MediaBoxOf(h);
      ASFixedRect stored{};
      return ReadRect(Inherited(h, key, true), &stored);
    }
    if (key == "/CropBox") {
      *box = CropBoxOf(h);
      return Inherited(h, key, true).isArray();
    }
    // Trim, bleed and art boxes are not inherited; missing, they equal the crop box.
    ASFixedRect r{};
    if (ReadRect(DictValue(h, key), &r)) {
      *box = r;
      return true;
    }
    *box = CropBoxOf(h);
    return false;
  });
}

void PDPageSetBox(PDPage page, ASAtom boxName, ASFixedRect box) {
  _t_PDPage* p = CheckPage(page);
  PutOnPage(p, BoxKey(boxName), RectArray(&p->doc->cos, box));
}

void PDPageSetMediaBox(PDPage page, ASFixedRect mediaBox) {
  _t_PDPage* p = CheckPage(page);
  PutOnPage(p, "/MediaBox", RectArray(&p->doc->cos, mediaBox));
}

void PDPageSetCropBox(PDPage page, ASFixedRect cropBox) {
  _t_PDPage* p = CheckPage(page);
  PutOnPage(p, "/CropBox", RectArray(&p->doc->cos, cropBox));
}

PDRotate PDPageGetRotate(PDPage page) {
  QPDFObjectHandle h = PageHandle(CheckPage(page));
  return GuardQpdf(ErrSysPDPage, pageErrBadPage, [&] { return RotateOf(h); });
}

void PDPageSetRotate(PDPage page, PDRotate angle) {
  if (angle % 90 != 0) RaiseHost(ErrSysNone, genErrBadParm);
  const int normal = ((angle % 360) + 360) % 360;
  PutOnPage(CheckPage(page), "/Rotate", QPDFObjectHandle::newInteger(normal));
}

// Maps user space to the page's display space at 100%: origin at the top
// left of the crop box as displayed, y growing downwards, rotation applied.
void PDPageGetDefaultMatrix(PDPage page, ASFixedMatrix* matrix) {
  if (matrix == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  QPDFObjectHandle h = PageHandle(CheckPage(page));
  const ASFixedRect c = GuardQpdf(ErrSysPDPage, pageErrBadBox, [&] { return CropBoxOf(h); });
  const PDRotate rotate = GuardQpdf(ErrSysPDPage, pageErrBadPage, [&] { return RotateOf(h); });
  const ASFixed one = fixedOne;
  switch (rotate) {
    case 90: *matrix = ASFixedMatrix{0, one, one, 0, -c.bottom, -c.left}; break;
    case 180: *matrix = ASFixedMatrix{-one, 0, 0, one, c.right, -c.bottom}; break;
    case 270: *matrix = ASFixedMatrix{0, -one, -one, 0, c.top, c.right}; break;
    default: *matrix = ASFixedMatrix{one, 0, 0, -one, -c.left, c.top}; break;
  }
}

// ---- resources, contents, annotations ----

CosObj PDPageGetCosResources(PDPage pdPage) {
  _t_PDPage* page = CheckPage(pdPage);
  QPDFObjectHandle h = PageHandle(page);
  return GuardQpdf(ErrSysPDPage, pageErrBadPage, [&] {
    QPDFObjectHandle resources = Inherited(h, "/Resources", true);
    return resources.isDictionary() ? CosWrap(&page->doc->cos, resources, true) : CosObj{};
  });
}

void PDPageSetCosContents(PDPage pdPage, CosObj contents) {
  _t_PDPage* page = CheckPage(pdPage);
  if (contents.id == 0) {
    PutOnPage(page, "/Contents", QPDFObjectHandle::newNull());
    return;
  }
  _t_CosDoc* doc = nullptr;
  CosEntry& entry = CosEntryOf(contents, &doc);
  if (doc != &page->doc->cos) RaiseHost(ErrSysCos, cosErrDocMismatch);
  if (!entry.handle.isStream() && !entry.handle.isArray()) RaiseHost(ErrSysCos, cosErrExpectedType);
  if (!entry.handle.isIndirect() && entry.contained) {
    QPDFObjectHandle current = DictValue(PageHandle(page), "/Contents");
    if (current.getObjectPtr() != entry.handle.getObjectPtr()) RaiseHost(ErrSysCos, cosErrAlreadyInContainer);
  }
  entry.contained = true;
  PutOnPage(page, "/Contents", entry.handle);
}

void PDPageNotifyContentsDidChange(PDPage page) { NotifyContentsDidChange(CheckPage(page), true); }

void PDPageNotifyContentsDidChangeEx(PDPage page, ASBool invalidateViews) {
  NotifyContentsDidChange(CheckPage(page), invalidateViews);
}

ASInt32 PDPageGetNumAnnots(PDPage page) {
  QPDFObjectHandle h = PageHandle(CheckPage(page));
  return GuardQpdf(ErrSysPDPage, pageErrBadPage, [&] {
    QPDFObjectHandle annots = DictValue(h, "/Annots");
    return annots.isArray() ? static_cast<ASInt32>(annots.getArrayNItems()) : 0;
  });
}

void PDPageRemoveAnnot(PDPage pdPage, ASInt32 annotIndex) {
  _t_PDPage* page = CheckPage(pdPage);
  QPDFObjectHandle h = PageHandle(page);
  GuardQpdf(ErrSysPDPage, pageErrBadPage, [&] {
    QPDFObjectHandle annots = DictValue(h, "/Annots");
    if (!annots.isArray() || annotIndex < 0 || annotIndex >= annots.getArrayNItems())
      RaiseHost(ErrSysNone, genErrBadParm);
    CosForget(&page->doc->cos, annots.getArrayItem(annotIndex));
    annots.eraseItem(annotIndex);
  });
  CosMarkDirty(&page->doc->cos);
}

bool HostPageAsPdf(PDDoc doc, ASInt32 pageNum, std::vector<unsigned char>* pdf) {
  _t_PDDoc* record = CheckDoc(doc);
  try {
    QPDFPageDocumentHelper source(*record->cos.qpdf);
    const std::vector<QPDFPageObjectHelper> pages = source.getAllPages();
    if (pageNum < 0 || static_cast<std::size_t>(pageNum) >= pages.size()) return false;
    // Copying a page brings what it reaches (resources, contents,
    // annotations) but never other pages.
    record->cos.qpdf->pushInheritedAttributesToPage();
    CopyNesting().Check(pages[static_cast<std::size_t>(pageNum)].getObjectHandle());
    QPDF single;
    single.emptyPDF();
    QPDFPageDocumentHelper(single).addPage(pages[static_cast<std::size_t>(pageNum)], false);
    QPDFWriter writer(single);
    // Streams as stored, never decoded (and so never past the host's limit).
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    pdf->assign(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace zvhost
