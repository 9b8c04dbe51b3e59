// Document-level services: see DocUtilities.h.
#include "pdf/docutil/DocUtilities.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/glue/Holders.h"
#include "pdf/Matrices.h"
#include "pdf/PageAccess.h"
#include "pdf/PageBoxes.h"
#include "pdf/PdfAtoms.h"
#include "pdf/docinfo/DocProtection.h"

namespace {

ASAtom Atom(const char* name) { return ASAtomFromString(name); }

bool IsDict(CosObj o) { return CosObjGetType(o) == CosDict; }
bool IsArray(CosObj o) { return CosObjGetType(o) == CosArray; }

CosObj NewIntArray(CosDoc cosDoc, std::initializer_list<ASInt32> values) {
  CosObj array = CosNewArray(cosDoc, false, static_cast<ASTArraySize>(values.size()));
  ASTArraySize i = 0;
  for (ASInt32 v : values) CosArrayPut(array, i++, CosNewInteger(cosDoc, false, v));
  return array;
}

// The order is the one of a PDF rectangle: lower-left corner first, then upper-right.
CosObj NewFixedRectArray(CosDoc cosDoc, const ASFixedRect& r) {
  CosObj array = CosNewArray(cosDoc, false, 4);
  const ASFixed values[4] = {r.left, r.bottom, r.right, r.top};
  for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(array, i, CosNewFixed(cosDoc, false, values[i]));
  return array;
}

// The comparison is exact, with no tolerance, so the smallest fixed-point difference makes two
// boxes differ.
bool SameRect(const ASFixedRect& a, const ASFixedRect& b) {
  return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

// Fonts of the old cache whose encoding dictionary only names a base encoding.
ASBool FixFontEncoding(CosObj /*key*/, CosObj value, void* clientData) {
  // The flag belongs to FixCacheEncodings. It is only ever set here, so one repaired font is
  // enough to report a change. Each path returns true to let the enumeration go on to the next
  // entry.
  bool* fixed = static_cast<bool*>(clientData);
  if (!IsDict(value)) return true;
  CosObj type = CosDictGet(value, atom.Type);
  if (CosObjGetType(type) != CosName || CosNameValue(type) != atom.Font) return true;
  CosObj encoding = CosDictGet(value, atom.Encoding);
  // An encoding with "Differences" says more than a name can, so it stays a dictionary.
  if (!IsDict(encoding) || CosDictKnown(encoding, atom.Differences)) return true;
  CosObj base = CosDictGet(encoding, atom.BaseEncoding);
  if (CosObjGetType(base) != CosName) return true;
  // An /Encoding dictionary holding just /BaseEncoding /WinAnsiEncoding becomes /Encoding
  // /WinAnsiEncoding.
  CosDictPut(value, atom.Encoding, CosNewName(CosObjGetDoc(value), false, CosNameValue(base)));
  *fixed = true;
  return true;
}

// Pages node walk for the ancestors of a page: stops on a repeated indirect
// node (a cycle in a damaged file) and after kMaxPageTreeDepth levels.
struct AncestorWalk {
  std::unordered_set<CosID> seen;
  int levels = 0;
  // Each call counts one level, direct nodes included, so a walk ends even where there is no ID to
  // recognise. Use a new object for each walk.
  bool Enter(CosObj node) {
    if (++levels > kMaxPageTreeDepth) return false;
    return !CosObjIsIndirect(node) || seen.insert(CosObjGetID(node)).second;
  }
};

void NullMonitorProc(void*) {}
void NullMonitorSetProc(ASInt32, void*) {}
// Fills both reading slots of the null monitor and answers 1 whatever was set before.
ASInt32 NullMonitorGetProc(void*) { return 1; }

}  // namespace

// ---- Document cache

bool FixCacheEncodings(CosDoc cosDoc) {
  CosObj catalog = CosDocGetRoot(cosDoc);
  CosObj old = CosDictGet(catalog, Atom("VELM_cache"));
  // Once the dictionary has been moved, the old key is gone and later calls end here.
  if (!IsDict(old)) return false;
  bool fixed = false;
  CosObjEnum(old, FixFontEncoding, &fixed);
  CosObj seps = CosDictGet(old, Atom("AllSepsColor"));
  if (IsArray(seps)) {
    // Element 3 of a Separation array is its tint transform, built the same way as in
    // AllSeparationColourSpace.
    CosArrayPut(seps, 3, AllSeparationFunction(cosDoc));
    fixed = true;
  }
  if (!fixed) return false;
  // The dictionary is moved only while the new key is free, so entries already stored under
  // VELM_cache_2 are not overwritten.
  if (!CosDictKnown(catalog, Atom("VELM_cache_2"))) {
    CosDictPut(catalog, Atom("VELM_cache_2"), old);
    CosDictRemove(catalog, Atom("VELM_cache"));
  }
  return true;
}

// Even a lookup can change the document, because it first runs the repair and move of the old
// cache. A missing cache or key gives the null object.
CosObj CachedDocObject(CosDoc cosDoc, ASAtom key) {
  FixCacheEncodings(cosDoc);
  CosObj cache = CosDictGet(CosDocGetRoot(cosDoc), Atom("VELM_cache_2"));
  if (!IsDict(cache)) return CosNewNull();
  return CosDictGet(cache, key);
}

// Call CachedDocObject before the first store, as AllSeparationColourSpace does. Once VELM_cache_2
// has been created here, FixCacheEncodings no longer moves the old dictionary over.
void SetCachedDocObject(CosDoc cosDoc, ASAtom key, CosObj value) {
  CosObj catalog = CosDocGetRoot(cosDoc);
  CosObj cache = CosDictGet(catalog, Atom("VELM_cache_2"));
  if (!IsDict(cache)) {
    cache = CosNewDict(cosDoc, true, 3);
    CosDictPut(catalog, Atom("VELM_cache_2"), cache);
  }
  CosDictPut(cache, key, value);
}

CosObj AllSeparationColourSpace(CosDoc cosDoc) {
  const CosObj cached = CachedDocObject(cosDoc, Atom("AllSepsColor"));
  // Only the shape of the cached entry is checked. Anything but a four-element array is rebuilt
  // and stored again.
  if (IsArray(cached) && CosArrayLength(cached) == 4) return cached;
  CosObj space = CosNewArray(cosDoc, true, 4);
  CosArrayPut(space, 0, CosNewName(cosDoc, false, Atom("Separation")));
  CosArrayPut(space, 1, CosNewName(cosDoc, false, Atom("All")));
  // Elements 2 and 3 depend on each other: the alternate space has four components, so the
  // function must return four values.
  CosArrayPut(space, 2, CosNewName(cosDoc, false, Atom("DeviceCMYK")));
  CosArrayPut(space, 3, AllSeparationFunction(cosDoc));
  SetCachedDocObject(cosDoc, Atom("AllSepsColor"), space);
  return space;
}

// Builds a sampled function (type 0) with one input and four outputs. Two samples of four outputs
// at 8 bits take 2 x 4 x 1 = 8 bytes, the size of kSamples, so "Size", "Range", "BitsPerSample"
// and the table must change together.
CosObj AllSeparationFunction(CosDoc cosDoc) {
  static const char kSamples[8] = {0, 0, 0, 0, '\xFF', '\xFF', '\xFF', '\xFF'};
  CosObj dict = CosNewDict(cosDoc, false, 5);
  CosDictPut(dict, atom.FunctionType, CosNewInteger(cosDoc, false, 0));
  CosDictPut(dict, atom.Domain, NewIntArray(cosDoc, {0, 1}));
  CosDictPut(dict, atom.Range, NewIntArray(cosDoc, {0, 1, 0, 1, 0, 1, 0, 1}));
  CosDictPut(dict, atom.BitsPerSample, CosNewInteger(cosDoc, false, 8));
  CosDictPut(dict, atom.Size, NewIntArray(cosDoc, {2}));
  const ASStmPtr stm(ASMemStmRdOpen(kSamples, sizeof kSamples));
  return CosNewStream(cosDoc, true, stm.get(), 0, false, dict, CosNewNull(), sizeof kSamples);
}

// ---- Page attributes and boxes

CosObj FindInheritedPageObject(CosObj pageDict, ASAtom key) {
  // The walk starts at the page itself, so its own entry wins, then that of the nearest ancestor.
  // With no /Rotate on the page, 90 on its parent and 180 above that, the answer is 90. A null
  // value counts as absent and the walk goes on.
  AncestorWalk walk;
  for (CosObj node = pageDict; IsDict(node) && walk.Enter(node); node = CosDictGet(node, atom.Parent)) {
    CosObj value = CosDictGet(node, key);
    if (CosObjGetType(value) != CosNull) return value;
  }
  return CosNewNull();
}

// Gives the page its own neutral entry for each attribute that it lacks and some ancestor has,
// which hides the inherited one. Entries the page already has are kept.
void ForceIgnoreInheritedPageObjects(PDPage page) {
  CosObj dict = PDPageGetCosObj(page);
  CosObj parent = CosDictGet(dict, atom.Parent);
  if (!IsDict(parent)) return;
  bool resources = false, crop = false, rotate = false;
  AncestorWalk walk;
  // Entering the page first makes a "Parent" chain that leads back to it stop there.
  walk.Enter(dict);
  for (CosObj node = parent; IsDict(node) && walk.Enter(node); node = CosDictGet(node, atom.Parent)) {
    resources = resources || CosDictKnown(node, atom.Resources);
    crop = crop || CosDictKnown(node, atom.CropBox);
    rotate = rotate || CosDictKnown(node, atom.Rotate);
  }
  if (resources && !CosDictKnown(dict, atom.Resources))
    CosDictPut(dict, atom.Resources, CosNewDict(CosObjGetDoc(dict), false, 2));
  if (crop && !CosDictKnown(dict, atom.CropBox)) {
    // Without a crop box a page is cropped to its media box, so writing that box cancels the
    // inherited crop.
    ASFixedRect media{};
    PDPageGetMediaBox(page, &media);
    PDPageSetBox(page, atom.CropBox, media);
  }
  if (rotate && !CosDictKnown(dict, atom.Rotate)) PDPageSetRotate(page, 0);
}

namespace {

// Trim or bleed box: the source's own box goes to the target; a target box
// without a source box is removed.
bool CloneOneBox(PDPage source, PDPage target, ASAtom key, ASInt32 which) {
  CosObj sourceDict = PDPageGetCosObj(source);
  CosObj targetDict = PDPageGetCosObj(target);
  // Trim and bleed boxes are not inherited in PDF, so only the page's own dictionary decides
  // whether a box exists.
  const bool targetHas = IsArray(CosDictGet(targetDict, key));
  if (IsArray(CosDictGet(sourceDict, key))) {
    ASFixedRect s{}, t{};
    GetPageRect(source, &s, which);
    GetPageRect(target, &t, which);
    // Equal rectangles alone do not end the work: a target without a box of its own still gets one
    // written.
    if (SameRect(s, t) && targetHas) return false;
    CosDictPut(targetDict, key, NewFixedRectArray(CosObjGetDoc(targetDict), s));
    return true;
  }
  if (!targetHas) return false;
  CosDictRemove(targetDict, key);
  return true;
}

}  // namespace

// Only differences are written, and the result tells whether the target was changed at all. The
// media box comes first, so the target's crop box is read with the new media box already in place.
bool ClonePageBoxAndRotation(PDPage source, PDPage target) {
  bool changed = false;
  ASFixedRect s{}, t{};
  PDPageGetMediaBox(source, &s);
  PDPageGetMediaBox(target, &t);
  if (!SameRect(s, t)) {
    PDPageSetMediaBox(target, s);
    changed = true;
  }
  CosObj sourceDict = PDPageGetCosObj(source);
  CosObj targetDict = PDPageGetCosObj(target);
  // The crop box is compared only when either page has one, its own or inherited. Otherwise both
  // pages follow their media boxes and no "CropBox" entry is added.
  if (IsArray(FindInheritedPageObject(sourceDict, atom.CropBox)) ||
      IsArray(FindInheritedPageObject(targetDict, atom.CropBox))) {
    PDPageGetCropBox(source, &s);
    PDPageGetCropBox(target, &t);
    if (!SameRect(s, t)) {
      PDPageSetBox(target, atom.CropBox, s);
      changed = true;
    }
  }
  if (CosObjGetType(FindInheritedPageObject(sourceDict, atom.Rotate)) == CosInteger ||
      CosObjGetType(FindInheritedPageObject(targetDict, atom.Rotate)) == CosInteger) {
    const PDRotate rotate = PDPageGetRotate(source);
    if (rotate != PDPageGetRotate(target)) {
      PDPageSetRotate(target, rotate);
      changed = true;
    }
  }
  // The call stands to the left of || so that it runs even when changed is already true. The other
  // way round, the short circuit would skip the box.
  changed = CloneOneBox(source, target, atom.TrimBox, kSizeTrimBox) || changed;
  changed = CloneOneBox(source, target, atom.BleedBox, kSizeBleedBox) || changed;
  return changed;
}

bool ClonePageBoxAndRotationByPageNum(PDDoc doc, ASInt32 source, ASInt32 target) {
  // A page cloned onto itself cannot change, so this ends before any page is acquired.
  if (source == target) return false;
  PDPagePtr sourcePage(ZvPDDocAcquirePage(doc, source));
  PDPagePtr targetPage(ZvPDDocAcquirePage(doc, target));
  return ClonePageBoxAndRotation(sourcePage.get(), targetPage.get());
}

// ---- Cos operations

bool IsObjectInArray(CosObj array, CosObj object) {
  if (!IsArray(array)) return false;
  for (ASTArraySize i = CosArrayLength(array); i > 0; --i)
    if (CosObjEqual(CosArrayGet(array, i - 1), object)) return true;
  return false;
}

// Builds a new array and leaves the old one as it was, so the caller must store *out wherever the
// old array was referenced. [a b] with c gives [a b c], and anything that is not an array counts
// as empty and gives [c]. The result is indirect exactly when the input array was.
void ConcatenateToArray(CosDoc cosDoc, CosObj array, CosObj* out, CosObj object) {
  const ASTArraySize n = IsArray(array) ? CosArrayLength(array) : 0;
  CosObj result = CosNewArray(cosDoc, IsArray(array) && CosObjIsIndirect(array), n + 1);
  for (ASTArraySize i = 0; i < n; ++i) CosArrayPut(result, i, CosArrayGet(array, i));
  CosArrayPut(result, n, object);
  *out = result;
}

void PrefixToArray(CosDoc cosDoc, CosObj array, CosObj* out, CosObj object) {
  const ASTArraySize n = IsArray(array) ? CosArrayLength(array) : 0;
  CosObj result = CosNewArray(cosDoc, IsArray(array) && CosObjIsIndirect(array), n + 1);
  CosArrayPut(result, 0, object);
  // The old elements move up by one to make room for the new one at index 0.
  for (ASTArraySize i = 0; i < n; ++i) CosArrayPut(result, i + 1, CosArrayGet(array, i));
  *out = result;
}

namespace {

ASBool HighestSKey(CosObj key, CosObj, void* clientData) {
  long* highest = static_cast<long*>(clientData);
  if (CosObjGetType(key) != CosName) return true;
  const char* text = ASAtomGetString(CosNameValue(key));
  // Only S followed by at least one digit and nothing else counts; keys such as "S", "S1a" or
  // "Shading" are passed over.
  if (text == nullptr || text[0] != 'S' || text[1] == 0) return true;
  long value = 0;
  for (const char* p = text + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return true;
    if (value > 100000000) return true;  // no dictionary holds that many keys
    // The test above lets at most 100000000 through, so the result is at most 1000000009 and fits
    // a 32-bit long.
    value = value * 10 + (*p - '0');
  }
  if (value > *highest) *highest = value;
  return true;
}

}  // namespace

// One more than the highest number is free by construction: S1, S7 and Sx give S8, and gaps are
// not filled. An empty dictionary, or an object that is not one, gives S1. The key is not
// reserved, so store under it before asking for the next.
ASAtom GenerateUnusedKey(CosObj dict) {
  long highest = 0;
  if (CosObjGetType(dict) == CosDict) CosObjEnum(dict, HighestSKey, &highest);
  return ASAtomFromString(("S" + std::to_string(highest + 1)).c_str());
}

// Accepts two stored forms: the same bytes, or UTF-16BE with its mark.
bool CosObjIsStringEqualTo(CosObj object, const char* text) {
  if (CosObjGetType(object) != CosString || text == nullptr) return false;
  ASTArraySize n = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(CosStringValue(object, &n));
  const std::size_t length = std::strlen(text);
  if (bytes == nullptr) return length == 0 && n == 0;
  if (n == length && std::memcmp(bytes, text, length) == 0) return true;
  // Two mark bytes and two bytes per character are expected: "AB" needs 2 x 2 + 2 = 6 bytes, FE FF
  // 00 41 00 42. Each byte of text is compared as one unit, so a multi-byte UTF-8 character does
  // not match its Unicode form.
  if (n != 2 * length + 2 || bytes[0] != 0xFE || bytes[1] != 0xFF) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (bytes[2 + 2 * i] != 0 || bytes[3 + 2 * i] != static_cast<unsigned char>(text[i])) return false;
  return true;
}

void ZvPDPageReplaceCosContents(PDPage page, CosObj contents, bool invalidate) {
  // The contents are set before the notification, so whoever reacts to it finds the new ones.
  PDPageSetCosContents(page, contents);
  PDPageNotifyContentsDidChangeEx(page, invalidate);
}

// ---- Documents

ASInt32 GetDocumentViewRotate(PDDoc doc) {
  // Works out how far the host's rotation of the first page differs from the one stored in the
  // document. Page 0 stands for the whole document.
  PDPagePtr page(ZvPDDocAcquirePage(doc, 0));
  ASInt32 host = PDPageGetRotate(page.get());
  if (host != 90 && host != 180 && host != 270) host = 0;
  // The stored value is read as viewers read it (reduced modulo 360, a value
  // that is no multiple of 90 counts as 0). Integers beyond 32 bits reach
  // this side clamped to the ends of the range, and reals are not stored
  // rotations: for those the host's reading is the document's own.
  const CosObj stored = FindInheritedPageObject(PDPageGetCosObj(page.get()), atom.Rotate);
  ASInt32 own = 0;
  if (CosObjGetType(stored) == CosInteger) {
    const ASInt32 value = CosIntegerValue(stored);
    own = value == std::numeric_limits<ASInt32>::max() || value == std::numeric_limits<ASInt32>::min()
              ? host
              : NormalisePageRotation(value);
  } else if (CosObjGetType(stored) == CosFixed || CosObjGetType(stored) == CosReal) {
    own = host;
  }
  // A host reading of 180 over a stored 90 gives 90, and 0 over 90 gives -90, which is normalised
  // to 270. The subtraction is done in 64 bits, so it cannot overflow.
  return NormalisePageRotation(static_cast<ASInt64>(host) - own);
}

ASInt32 NormalisePageRotation(ASInt64 degrees) {
  // The remainder keeps the sign of the dividend, hence the correction below: -90 becomes 270. 450
  // becomes 90, and 45 becomes 0 because it is no quarter turn.
  ASInt64 reduced = degrees % 360;
  if (reduced < 0) reduced += 360;
  return reduced % 90 == 0 ? static_cast<ASInt32>(reduced) : 0;
}

void ExceptionIfXFA(PDDoc doc) {
  // ASRaise does not return, so the code after a call of this function runs only for documents
  // without XFA. The caller needs a handler or must let the error pass on.
  if (PDDocIsXFA(doc)) ASRaise(Util1ErrorXFA());
}

void InitPDFSaveVersion(PDDoc doc, ASInt32 major, ASInt32 minor) {
  // A major of 0 asks for the document's current version, and the minor argument is then ignored.
  // Values stored earlier are overwritten, unlike in AddPDFSaveVersion.
  if (major == 0) {
    ASInt16 ma = 0, mi = 0;
    PDDocGetVersion(doc, &ma, &mi);
    major = ma;
    minor = mi;
  }
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosObj catalog = CosDocGetRoot(cosDoc);
  CosDictPut(catalog, Atom("VELM_SaveMajorVersion"), CosNewInteger(cosDoc, false, major));
  CosDictPut(catalog, Atom("VELM_SaveMinorVersion"), CosNewInteger(cosDoc, false, minor));
}

bool AddPDFSaveVersion(PDDoc doc, ASInt32 major, ASInt32 minor) {
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosObj catalog = CosDocGetRoot(cosDoc);
  CosObj oldMajor = CosDictGet(catalog, Atom("VELM_SaveMajorVersion"));
  // Without the major entry that InitPDFSaveVersion writes there is nothing to raise, and false
  // says so.
  if (CosObjGetType(oldMajor) == CosNull) return false;
  CosObj oldMinor = CosDictGet(catalog, Atom("VELM_SaveMinorVersion"));
  // An entry that is not an integer counts as 0, so a real version replaces it.
  const ASInt32 ma = CosObjGetType(oldMajor) == CosInteger ? CosIntegerValue(oldMajor) : 0;
  const ASInt32 mi = CosObjGetType(oldMinor) == CosInteger ? CosIntegerValue(oldMinor) : 0;
  // The stored version only ever goes up. Over 1.7, a request for 2.0 is stored because the major
  // number decides first, while 1.6 changes nothing. The result is true in both cases.
  if (major > ma || (major == ma && minor > mi)) {
    CosDictPut(catalog, Atom("VELM_SaveMajorVersion"), CosNewInteger(cosDoc, false, major));
    CosDictPut(catalog, Atom("VELM_SaveMinorVersion"), CosNewInteger(cosDoc, false, minor));
  }
  return true;
}

bool AddPDFSaveVersionFromDoc(PDDoc target, PDDoc source) {
  ASInt16 major = 0, minor = 0;
  PDDocGetVersion(source, &major, &minor);
  return AddPDFSaveVersion(target, major, minor);
}

// ---- Progress and cancel

ASProgressMonitor GetNullProgressMonitor(void** /*clientData*/) {
  // One static record is shared by all callers, and its procedures keep no state. The client data
  // pointer is not written, so the caller's variable keeps its value.
  static ASProgressMonitorRec monitor = {64,
                                         NullMonitorProc,
                                         NullMonitorProc,
                                         NullMonitorSetProc,
                                         NullMonitorSetProc,
                                         NullMonitorGetProc,
                                         NullMonitorGetProc,
                                         nullptr};
  return &monitor;
}

// False means "not cancelled", so the operation runs to its end.
ASBool NullCancelProc(void* /*clientData*/) { return false; }

ASCancelProc GetNullCancelProc(void** /*clientData*/) { return NullCancelProc; }
