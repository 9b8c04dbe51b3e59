// Content of the editing layer: text runs in editable fonts, gathered in a
// content and written as a page's contents stream and resources. The
// entries PDEContentCreate, PDEContentAddElem, PDEContentToCosObj,
// PDETextCreate, PDETextAdd and PDEColorSpaceCreateFromName.
//
// Only what adding text needs: each run is one text object with its font,
// size, matrix and a black fill in its colour space.
#include <cstdio>
#include <vector>

#include "HostDocument.h"
#include "HostFonts.h"

namespace zvhost {
namespace {

// Only checks and carries a name: PDETextAdd copies the family string into the run, so a run keeps
// no link to the colour space object.
struct HostPDEColorSpace : _t_PDEObject {
  HostPDEColorSpace() : _t_PDEObject(Kind::ColorSpace) {}
  std::string family;  // DeviceGray, DeviceRGB or DeviceCMYK
};

// A run is a plain value without a destructor. Copying or moving it leaves the font's reference
// count alone; PDETextAdd takes the reference and HostPDEText gives it back.
struct TextRun {
  std::string codes;
  PDEFont font = nullptr;  // one reference held
  std::string family;
  ASFixed size = fixedOne;
  ASFixedMatrix matrix{fixedOne, 0, 0, fixedOne, 0, 0};
};

struct HostPDEText : _t_PDEObject {
  HostPDEText() : _t_PDEObject(Kind::Text) {}
  // One release per run, so a font used by three runs is released three times, matching the retain
  // made for each in PDETextAdd.
  ~HostPDEText() override {
    for (TextRun& run : runs) PDERelease(run.font);
  }
  std::vector<TextRun> runs;
};

struct HostPDEContent : _t_PDEObject {
  HostPDEContent() : _t_PDEObject(Kind::Content) {}
  ~HostPDEContent() override {
    for (PDEObject e : elems) PDERelease(e);
  }
  std::vector<PDEObject> elems;  // one reference held each
};

// Turns a 16.16 fixed number into a short PDF number: 98304 gives "1.5000", then "1.5". Trimming
// stops at the decimal point, so 10 stays "10". A tiny negative such as -1 rounds to "-0.0000" and
// comes out as "0".
std::string Number(ASFixed v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v / 65536.0);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Hex strings need no escaping of parentheses or backslashes in the codes. The loop variable is
// unsigned so that byte E9 indexes digits 14 and 9 instead of going negative.
std::string HexCodes(const std::string& codes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "<";
  for (unsigned char c : codes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s + ">";
}

const char* BlackFill(const std::string& family) {
  if (family == "DeviceRGB") return "0 0 0 rg";
  if (family == "DeviceCMYK") return "0 0 0 1 k";
  return "0 g";
}

}  // namespace

PDEContent PDEContentCreate() { return RegisterPDEObject(std::make_unique<HostPDEContent>()); }

PDEText PDETextCreate() { return RegisterPDEObject(std::make_unique<HostPDEText>()); }

PDEColorSpace PDEColorSpaceCreateFromName(ASAtom name) {
  const char* text = ASAtomGetString(name);
  // A null string becomes an empty one, which the next test refuses like any other unknown name.
  const std::string family = text ? text : "";
  if (family != "DeviceGray" && family != "DeviceRGB" && family != "DeviceCMYK") RaiseHost(ErrSysNone, genErrBadParm);
  auto cs = std::make_unique<HostPDEColorSpace>();
  cs->family = family;
  return RegisterPDEObject(std::move(cs));
}

void PDETextAdd(PDEText text, ASInt32 index, const ASUns8* codes, ASInt32 length, PDEFont font, PDEColorSpace fill,
                ASFixed size, const ASFixedMatrix* matrix) {
  auto* t = static_cast<HostPDEText*>(CheckPDEObject(text, _t_PDEObject::Kind::Text));
  CheckPDEObject(font, _t_PDEObject::Kind::Font);
  TextRun run;
  run.family = "DeviceGray";
  if (fill != nullptr)
    run.family = static_cast<HostPDEColorSpace*>(CheckPDEObject(fill, _t_PDEObject::Kind::ColorSpace))->family;
  // This also rejects a negative length, which the cast to size_t below relies on, and records the
  // glyphs that a subset font must contain.
  PDEFontMarkUsed(font, codes, length);  // raises for a bad code before anything changes
  run.codes.assign(reinterpret_cast<const char*>(codes), static_cast<size_t>(length));
  run.size = size;
  if (matrix != nullptr) run.matrix = *matrix;
  RetainPDEObject(font);
  run.font = font;
  // The run goes before the given index; a negative or too large index appends. With three runs, 1
  // makes it the second, while -1 and 7 make it the last.
  const size_t at = index < 0 || static_cast<size_t>(index) > t->runs.size() ? t->runs.size() : index;
  t->runs.insert(t->runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
}

void PDEContentAddElem(PDEContent content, ASInt32 addAfterIndex, PDEElement elem) {
  auto* c = static_cast<HostPDEContent*>(CheckPDEObject(content, _t_PDEObject::Kind::Content));
  // Only text gets in, which is what lets PDEContentToCosObj cast each element without checking
  // its kind.
  CheckPDEObject(elem, _t_PDEObject::Kind::Text);
  // Here the index names the element to insert after, and a negative one means the front, unlike
  // in PDETextAdd. With three elements, -1 gives position 0, 0 gives 1, and 2 or more gives 3.
  const size_t at = addAfterIndex < 0                                       ? 0
                    : static_cast<size_t>(addAfterIndex) >= c->elems.size() ? c->elems.size()
                                                                            : addAfterIndex + 1;
  // An element added twice holds two references and is drawn twice.
  RetainPDEObject(elem);
  c->elems.insert(c->elems.begin() + static_cast<std::ptrdiff_t>(at), elem);
}

void PDEContentToCosObj(PDEContent content, ASUns32 flags, CosDoc cosDoc, CosObj* contents, CosObj* resources) {
  auto* c = static_cast<HostPDEContent*>(CheckPDEObject(content, _t_PDEObject::Kind::Content));
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  if (contents == nullptr || resources == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  std::vector<PDEFont> fonts;  // resource name Fn is fonts[n]
  std::string ops;
  for (PDEObject e : c->elems) {
    for (const TextRun& run : static_cast<HostPDEText*>(e)->runs) {
      // Fonts are numbered by first use and compared by handle: runs in fonts A, B, A use /F0,
      // /F1, /F0.
      size_t n = 0;
      while (n < fonts.size() && fonts[n] != run.font) ++n;
      if (n == fonts.size()) fonts.push_back(run.font);
      const ASFixedMatrix& m = run.matrix;
      // Each run stands alone: q and Q keep its colour and font from reaching the next one, and Tm
      // sets its position outright. A run may read "q 0 g BT /F0 12 Tf 1 0 0 1 72 700 Tm <0041> Tj
      // ET Q".
      ops += "q " + std::string(BlackFill(run.family)) + " BT /F" + std::to_string(n) + " " + Number(run.size) +
             " Tf " + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.h) +
             " " + Number(m.v) + " Tm " + HexCodes(run.codes) + " Tj ET Q\n";
    }
  }
  // The font dictionaries first: making one may raise, and nothing is left half made.
  std::vector<CosObj> dicts;
  for (PDEFont f : fonts) dicts.push_back(PDEFontGetCosObj(f, cosDoc));
  GuardQpdf(ErrSysPDFEdit, pdeErrWrongObject, [&] {
    QPDFObjectHandle fontDict = QPDFObjectHandle::newDictionary();
    // The dictionaries were gathered in the order of fonts, so index n yields the same name that
    // the operators already use.
    for (size_t n = 0; n < dicts.size(); ++n) fontDict.replaceKey("/F" + std::to_string(n), CosHandle(dicts[n]));
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", fontDict);
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc->qpdf.get(), ops);
    *contents = CosWrap(doc, stream, false);
    *resources = CosWrap(doc, res, false);
  });
  CosMarkDirty(doc);
}

}  // namespace zvhost
