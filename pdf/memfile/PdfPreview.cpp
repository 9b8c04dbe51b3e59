// Preview records and preview pictures (see PdfPreview.h).
#include "pdf/memfile/PdfPreview.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/glue/Holders.h"
#include "host/api/HostException.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PdfAtoms.h"
#include "pdf/fonts/BaseFonts.h"

namespace {

// Turns what a dialog element shows into a one-page PDF in memory and passes the bytes to the
// registered sink. The content setters find or create the record of a window and id, drop what it
// showed and store the new content; PDFCtlChanged then picks the route: a kept or new picture for
// a text, a page copy for a page, a form drawing for an object. Records, sink, shared document and
// kept pictures live in one static state. Store the size with PDFCtlSetDrawMode before
// PDFCtlSetStream, which makes its picture at once; the other setters leave that to PDFCtlChanged.
struct SPDFCtlInfo {
  SMacDialogInfo* window = nullptr;
  ASInt16 id = 0;
  CosObj object{};
  ASBool ownsObject = false;
  // Held from ZvPDDocAcquirePage until ReplaceShown releases it. A record shows a page or an
  // object, not both, because the setters clear the old content through ReplaceShown first.
  PDPage page = nullptr;
  ASBool hasPage = false;
  ASFixedRect rect{};
  ASBool useRect = false;
  EPDFCtlDrawMode drawMode = 0;
  ASInt32 width = 0;
  ASInt32 height = 0;
  bool fromText = false;  // the object is a stream PDFCtlSetStream made of streamText
  std::string streamText;
};

// A picture made of a content stream given as text: it depends on nothing
// but the text and the size (the stream's resources are the shared ones).
struct STextPicture {
  std::string text;
  ASInt32 width = 0;
  ASInt32 height = 0;
  std::string bytes;
};
// Pictures of texts kept: dialogs show the same colour swatch or sample
// again and again, and making one saves a whole document into memory.
constexpr std::size_t kTextPictures = 8;

struct SPreviewState {
  // Held by pointer so that a record keeps its address when the vector grows or an earlier entry
  // is erased; the lookups hand out raw pointers, which last until the record itself is erased.
  std::vector<std::unique_ptr<SPDFCtlInfo>> records;  // in order of creation
  PDFCtlImageSink sink = nullptr;
  PDDoc anonDoc = nullptr;
  CosObj anonResources{};
  std::vector<STextPicture> textPictures;  // newest first
};

SPreviewState& State() {
  static SPreviewState state;
  return state;
}

struct DocCloser {
  PDDoc doc;
  ~DocCloser() {
    if (doc) PDDocClose(doc);
  }
};

SPDFCtlInfo* FindPDFCtlInfo(SMacDialogInfo* window, ASInt16 id) {
  for (auto& r : State().records)
    if (r->window == window && r->id == id) return r.get();
  return nullptr;
}

// The one place that adds records, and only after a failed search, so a window and id pair occurs
// at most once. A new record has size 0 x 0 and shows nothing.
SPDFCtlInfo* FindOrNewPDFCtlInfo(SMacDialogInfo* window, ASInt16 id) {
  if (SPDFCtlInfo* found = FindPDFCtlInfo(window, id)) return found;
  auto record = std::make_unique<SPDFCtlInfo>();
  record->window = window;
  record->id = id;
  State().records.push_back(std::move(record));
  return State().records.back().get();
}

// Lets go of what the record shows.
void ReplaceShown(SPDFCtlInfo* record) {
  if (record->ownsObject) {
    CosObjDestroy(record->object);
    record->ownsObject = false;
  }
  // Clearing fromText matters as much as clearing the object: PDFCtlChanged tests it first and
  // would otherwise go on showing the old text. Draw mode and size stay, as they belong to the
  // element and not to its content.
  record->object = CosObj{};
  record->fromText = false;
  record->streamText.clear();
  if (record->hasPage) {
    PDPageRelease(record->page);
    record->page = nullptr;
    record->hasPage = false;
  }
}

void ForgetRecords(SMacDialogInfo* window, bool all, ASInt16 id) {
  auto& records = State().records;
  for (auto it = records.begin(); it != records.end();) {
    if ((*it)->window == window && (all || (*it)->id == id)) {
      try {
        ReplaceShown(it->get());
      } catch (const HostException&) {
        // The object's document may be gone already; the record goes anyway.
      }
      // erase answers the next record, so the iterator advances only in the other branch.
      it = records.erase(it);
    } else {
      ++it;
    }
  }
}

// Rounds to the nearest integer, halves upwards: 1.5 (0x18000) gives 2 and -1.5 gives -1. The sum
// is made in 64 bits because adding 0x8000 to the largest fixed value would overflow 32.
ASInt32 RoundFixed(ASFixed value) { return static_cast<ASInt32>((static_cast<ASInt64>(value) + 0x8000) >> 16); }

}  // namespace

void SetPDFCtlImageSink(PDFCtlImageSink sink) { State().sink = sink; }

bool PDFCtlImageSinkInstalled() { return State().sink != nullptr; }

PDDoc CreateAnonDocNonshared(CosObj* resources) {
  InitGlobalAtomTable();
  DocCloser doc{PDDocCreate()};
  CosDoc cosDoc = PDDocGetCosDoc(doc.doc);
  CosObj res = CosNewDict(cosDoc, true, 2);
  CosObj procSet = CosNewArray(cosDoc, false, 2);
  CosArrayPut(procSet, 0, CosNewName(cosDoc, false, atom.PDF));
  CosArrayPut(procSet, 1, CosNewName(cosDoc, false, atom.Text));
  CosDictPut(res, atom.ProcSet, procSet);
  CosObj fonts = CosNewDict(cosDoc, false, 5);
  static const struct {
    const char* key;
    ASInt32 code;
  } kFonts[] = {
      {"H", kHelvetica}, {"HB", kHelveticaBold}, {"HI", kHelveticaOblique}, {"T", kTimesRoman}, {"C", kCourier}};
  for (const auto& f : kFonts) CosDictPut(fonts, ASAtomFromString(f.key), BaseFontDictEncoded(cosDoc, f.code));
  CosDictPut(res, atom.Font, fonts);
  *resources = res;
  // Until doc.doc is cleared, DocCloser closes the document, so a host error in any step above
  // leaves no document open. Clearing it passes the document to the caller.
  PDDoc result = doc.doc;
  doc.doc = nullptr;
  return result;
}

PDDoc PDFCtlAnonDoc() {
  SPreviewState& state = State();
  if (state.anonDoc == nullptr) state.anonDoc = CreateAnonDocNonshared(&state.anonResources);
  return state.anonDoc;
}

CosObj PDFCtlAnonResources() {
  PDFCtlAnonDoc();
  return State().anonResources;
}

void PDFCtlReleaseAnonDoc() {
  SPreviewState& state = State();
  if (state.anonDoc != nullptr) PDDocClose(state.anonDoc);
  state.anonDoc = nullptr;
  state.anonResources = CosObj{};
  state.textPictures.clear();
}

CosObj PDFCtlNewStreamFromText(const char* text, ASInt32 length) {
  const ASSize_t size = length < 0 ? std::strlen(text) : static_cast<ASSize_t>(length);
  // This call must come before State().anonResources is read below, since it fills the resources
  // when the shared document does not exist yet.
  PDDoc anon = PDFCtlAnonDoc();
  const ASStmPtr stm(ASMemStmRdOpen(text, size));
  CosObj stream = CosNewStream(PDDocGetCosDoc(anon), true, stm.get(), 0, false, CosObj{}, CosObj{}, -1);
  CosDictPut(CosStreamDict(stream), atom.Resources, State().anonResources);
  return stream;
}

SPDFMemDesc* PDFCtlMakePictureFromCosObj(CosObj object, ASInt32 width, ASInt32 height) {
  InitGlobalAtomTable();
  CosObj dict = CosObjGetType(object) == CosStream ? CosStreamDict(object) : object;
  // The stored size in points as fixed values: at least one point (a picture
  // needs an area) and at most what a fixed value holds.
  auto fixedSize = [](ASInt32 points) { return static_cast<ASFixed>(std::clamp(points, 1, 32767)) * fixedOne; };
  // The fallback page: 200 x 100 points gives left 0, top 100, right 200, bottom 0, and a size of
  // 0 becomes 1 point. LoadRect replaces it when the object has a BBox, so the stored size then
  // has no effect.
  ASFixedRect rect{0, fixedSize(height), fixedSize(width), 0};
  const bool hasBBox = LoadRect(CosDictGet(dict, atom.BBox), &rect);

  CosObj resources{};
  // Each picture needs a document of its own, because an XObject entry is added to its resources
  // and the whole document is saved.
  DocCloser doc{CreateAnonDocNonshared(&resources)};
  CosDoc cosDoc = PDDocGetCosDoc(doc.doc);
  {
    // The page is held only within this block, so it is released before the document is saved and
    // closed.
    const PDPagePtr page(ZvPDDocCreatePage(doc.doc, -1, rect));
    CosObj pageDict = PDPageGetCosObj(page.get());
    CosDictPut(pageDict, atom.Resources, resources);
    static const char kDraw[] = "/F Do";
    const ASStmPtr stm(ASMemStmRdOpen(kDraw, 5));
    CosDictPut(pageDict, atom.Contents, CosNewStream(cosDoc, true, stm.get(), 0, false, CosObj{}, CosObj{}, -1));
    CosObj xobjects = CosNewDict(cosDoc, false, 1);
    CosDictPut(resources, atom.XObject, xobjects);
    CosObj copy = CloneObject(cosDoc, object);
    CosDictPut(xobjects, ASAtomFromString("F"), copy);
    CosObj copyDict = CosStreamDict(copy);
    CosDictPut(copyDict, atom.Type, CosNewName(cosDoc, false, atom.XObject));
    CosDictPut(copyDict, atom.Subtype, CosNewName(cosDoc, false, atom.Form));
    // The form gets the page's rectangle as its BBox, so the drawing is clipped to exactly the
    // page. Like Type and Subtype, it is put into the copy's dictionary, not the caller's.
    if (!hasBBox) CosDictPut(copyDict, atom.BBox, MakeRectObject(cosDoc, rect));
  }
  return PDDocSaveToMemory(doc.doc, 0, 0);
}

// ---- Records

void PDFCtlSetCosObj(SMacDialogInfo* window, ASInt16 id, CosObj object, ASBool owns) {
  SPDFCtlInfo* record = FindOrNewPDFCtlInfo(window, id);
  ReplaceShown(record);
  record->object = object;
  record->ownsObject = owns;
  // With a BBox of [0 0 100 50] the stored size becomes 100 x 50, and later objects keep it until
  // PDFCtlSetDrawMode stores a negative width again. Without a readable BBox the size stays as it
  // was.
  if (record->width < 0) {
    InitGlobalAtomTable();
    CosObj dict = CosObjGetType(object) == CosStream ? CosStreamDict(object) : object;
    ASFixedRect box{};
    if (LoadRect(CosDictGet(dict, atom.BBox), &box)) {
      record->width = RoundFixed(FixedSpan(box.left, box.right));
      record->height = RoundFixed(FixedSpan(box.bottom, box.top));
    }
  }
}

void PDFCtlSetPDPage(SMacDialogInfo*, ASInt16, PDDoc, ASInt32) {}

void PDFCtlSetPDPageWithRect(SMacDialogInfo* window, ASInt16 id, PDDoc doc, ASInt32 pageNumber, const ASFixedRect* rect,
                             ASInt32, ASInt32) {
  SPDFCtlInfo* record = FindOrNewPDFCtlInfo(window, id);
  ReplaceShown(record);
  // hasPage is set only after the page is acquired. If acquiring raises, the record is left
  // showing nothing, and no later release touches a page it does not hold.
  record->page = ZvPDDocAcquirePage(doc, pageNumber);
  record->hasPage = true;
  record->useRect = rect != nullptr;
  if (rect != nullptr) record->rect = *rect;
}

void PDFCtlSetDrawMode(SMacDialogInfo* window, ASInt16 id, EPDFCtlDrawMode mode, ASInt32 width, ASInt32 height) {
  SPDFCtlInfo* record = FindOrNewPDFCtlInfo(window, id);
  record->drawMode = mode;
  record->width = width;
  record->height = height;
}

void PDFCtlSetStream(SMacDialogInfo* window, ASInt16 id, const char* text, ASInt32 length) {
  // The stream is made before the record is touched, so a failure there keeps the old content. The
  // text fields are set afterwards because PDFCtlSetCosObj clears them through ReplaceShown.
  PDFCtlSetCosObj(window, id, PDFCtlNewStreamFromText(text, length), true);
  SPDFCtlInfo* record = FindOrNewPDFCtlInfo(window, id);
  record->fromText = true;
  record->streamText.assign(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
  PDFCtlChanged(window, id);
}

namespace {

// The picture of a record that shows a text: one kept for the same text and
// size, else a new one, kept.
const std::string& TextPicture(const SPDFCtlInfo* record) {
  auto& kept = State().textPictures;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->width != record->width || it->height != record->height || it->text != record->streamText) continue;
    // With pictures A, B, C kept and C wanted, the order becomes C, A, B. The last entry is
    // therefore the one unused for longest, and the one dropped when a ninth picture arrives.
    std::rotate(kept.begin(), it, it + 1);  // the newest first
    return kept.front().bytes;
  }
  // Made before the kept list changes, so an error here loses no kept picture. The bytes are
  // copied out because the memory file is destroyed on return.
  const PDFMemDescPtr picture(PDFCtlMakePictureFromCosObj(record->object, record->width, record->height));
  std::string bytes(PDFMemDescGetData(picture.get()), static_cast<std::size_t>(PDFMemDescGetDataLength(picture.get())));
  if (kept.size() >= kTextPictures) kept.pop_back();
  kept.insert(kept.begin(), STextPicture{record->streamText, record->width, record->height, std::move(bytes)});
  return kept.front().bytes;
}

}  // namespace

void PDFCtlChanged(SMacDialogInfo* window, ASInt16 id) {
  SPDFCtlInfo* record = FindOrNewPDFCtlInfo(window, id);
  if (record->fromText) {
    const std::string bytes = TextPicture(record);  // a copy: the sink may show other pictures
    if (State().sink != nullptr) State().sink(window, id, bytes.data(), bytes.size());
    return;
  }
  PDFMemDescPtr picture;
  if (record->hasPage) {
    // The stored size plays no part for a page: the copy keeps the page's own crop box, or takes
    // the given rectangle.
    picture.reset(PDDocCopyPageToMemory(PDPageGetDoc(record->page), PDPageGetNumber(record->page),
                                        record->useRect ? &record->rect : nullptr, false, 0));
  } else if (!(record->object == CosObj{})) {
    picture.reset(PDFCtlMakePictureFromCosObj(record->object, record->width, record->height));
  } else {
    return;
  }
  if (State().sink != nullptr)
    State().sink(window, id, PDFMemDescGetData(picture.get()), PDFMemDescGetDataLength(picture.get()));
}

void RemovePDFCtl(SMacDialogInfo* window, ASInt16 id) { ForgetRecords(window, id == -1, id); }

ASInt32 PDFCtlDialogProc(SMacDialogInfo* window, ASInt32 event, ASInt16, ASInt32) {
  if (event == 1) return 1;
  if (event == 3) ForgetRecords(window, true, 0);
  return 0;
}

std::size_t PDFCtlRecordCount() { return State().records.size(); }
