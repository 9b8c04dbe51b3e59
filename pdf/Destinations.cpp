// Destinations into pages whose content moved (see Destinations.h).
#include "pdf/Destinations.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/glue/Holders.h"
#include "host/api/HostException.h"
#include "host/api/Notifications.h"
#include "pdf/AnnotGeometry.h"
#include "pdf/CosCopy.h"
#include "pdf/PageBoxes.h"
#include "pdf/docutil/DocUtilities.h"

namespace {

ASAtom Key(const char* name) { return ASAtomFromString(name); }

CosObj Real(CosDoc doc, double v) {
  // A thousandth of a point, so that no single-precision noise goes into the file.
  return CosNewFloat(doc, false, static_cast<float>(std::round(v * 1000) / 1000));
}

// The point the matrix leaves where it is (the centre of a turn), or the
// origin when there is none (a plain move or a scale by 1 in one direction).
void FixedPoint(const SZvDoubleMatrix& m, double* x, double* y) {
  const double det = (1 - m.a) * (1 - m.d) - m.b * m.c;
  if (std::fabs(det) < 1e-9) {
    *x = *y = 0;
    return;
  }
  *x = (m.h * (1 - m.d) + m.c * m.v) / det;
  *y = ((1 - m.a) * m.v + m.b * m.h) / det;
}

class Walker {
 public:
  Walker(PDDoc doc, const DestinationVisit& visit) : doc_(doc), cos_(PDDocGetCosDoc(doc)), visit_(visit) {}

  void All() {
    const CosObj root = CosDocGetRoot(cos_);
    if (CosObjGetType(root) != CosDict) return;
    const ASInt32 pages = PDDocGetNumPages(doc_);
    for (ASInt32 i = 0; i < pages; ++i) {
      const PDPagePtr page(PDDocAcquirePage(doc_, i));
      const CosObj dict = PDPageGetCosObj(page.get());
      const CosObj annots = CosDictGet(dict, Key("Annots"));
      if (CosObjGetType(annots) == CosArray)
        for (ASTArraySize k = 0; k < CosArrayLength(annots); ++k) Annotation(CosArrayGet(annots, k));
      AdditionalActions(CosDictGet(dict, Key("AA")));
    }
    const CosObj outlines = CosDictGet(root, Key("Outlines"));
    if (CosObjGetType(outlines) == CosDict) Outline(CosDictGet(outlines, Key("First")));
    const CosObj names = CosDictGet(root, Key("Names"));
    if (CosObjGetType(names) == CosDict) NameTree(CosDictGet(names, Key("Dests")));
    for (const CosObj value : DictValues(CosDictGet(root, Key("Dests")))) Destination(value);
    const CosObj open = CosDictGet(root, Key("OpenAction"));
    if (CosObjGetType(open) == CosArray) Destination(open);
    else Action(open);
    AdditionalActions(CosDictGet(root, Key("AA")));
  }

 private:
  PDDoc doc_;
  CosDoc cos_;
  const DestinationVisit& visit_;
  std::unordered_set<CosID> seen_;

  // An indirect object is visited once per walk: a destination or action
  // that several items share moves once.
  bool FirstVisit(CosObj object) { return !CosObjIsIndirect(object) || seen_.insert(CosObjGetID(object)).second; }

  void Annotation(CosObj annot) {
    if (CosObjGetType(annot) != CosDict || !FirstVisit(annot)) return;
    Destination(CosDictGet(annot, Key("Dest")));
    Action(CosDictGet(annot, Key("A")));
    AdditionalActions(CosDictGet(annot, Key("AA")));
  }

  void AdditionalActions(CosObj aa) {
    if (CosObjGetType(aa) != CosDict || !FirstVisit(aa)) return;
    for (const CosObj action : DictValues(aa)) Action(action);
  }

  // An action and the ones after it ("Next": one action or an array of them).
  void Action(CosObj first) {
    std::vector<CosObj> stack{first};
    while (!stack.empty()) {
      const CosObj action = stack.back();
      stack.pop_back();
      if (CosObjGetType(action) != CosDict || !FirstVisit(action)) continue;
      if (CosNameValue(CosDictGet(action, Key("S"))) == Key("GoTo")) Destination(CosDictGet(action, Key("D")));
      const CosObj next = CosDictGet(action, Key("Next"));
      if (CosObjGetType(next) == CosArray) {
        for (ASTArraySize i = CosArrayLength(next); i > 0; --i) stack.push_back(CosArrayGet(next, i - 1));
      } else {
        stack.push_back(next);
      }
    }
  }

  // The items of the outline, each level's items in order and below each
  // its children, to any depth.
  void Outline(CosObj first) {
    std::vector<CosObj> levels{first};  // the first items of the levels still to walk
    while (!levels.empty()) {
      CosObj item = levels.back();
      levels.pop_back();
      for (; CosObjGetType(item) == CosDict && FirstVisit(item); item = CosDictGet(item, Key("Next"))) {
        Destination(CosDictGet(item, Key("Dest")));
        Action(CosDictGet(item, Key("A")));
        levels.push_back(CosDictGet(item, Key("First")));
      }
    }
  }

  void NameTree(CosObj tree) {
    std::vector<CosObj> stack{tree};
    while (!stack.empty()) {
      const CosObj node = stack.back();
      stack.pop_back();
      if (CosObjGetType(node) != CosDict || !FirstVisit(node)) continue;
      const CosObj names = CosDictGet(node, Key("Names"));
      if (CosObjGetType(names) == CosArray)
        for (ASTArraySize i = 1; i < CosArrayLength(names); i += 2) Destination(CosArrayGet(names, i));
      const CosObj kids = CosDictGet(node, Key("Kids"));
      if (CosObjGetType(kids) == CosArray)
        for (ASTArraySize i = CosArrayLength(kids); i > 0; --i) stack.push_back(CosArrayGet(kids, i - 1));
    }
  }

  // An explicit destination, or a dictionary holding one under "D" (as
  // named destinations may be); names and strings are found in the stores.
  void Destination(CosObj dest) {
    if (CosObjGetType(dest) == CosDict) {
      if (!FirstVisit(dest)) return;
      dest = CosDictGet(dest, Key("D"));
    }
    if (CosObjGetType(dest) != CosArray || CosArrayLength(dest) < 2 || !FirstVisit(dest)) return;
    const CosObj page = CosArrayGet(dest, 0);
    if (CosObjGetType(page) != CosDict || !CosObjIsIndirect(page) || CosObjGetDoc(page) != cos_) return;
    visit_(dest, page);
  }
};

// The moves not yet walked, by document, while a batch is open.
struct PendingMoves {
  int depth = 0;  // open batches
  std::vector<std::pair<PDDoc, DestinationMoves>> docs;
};

PendingMoves& Pending() {
  static PendingMoves pending;
  return pending;
}

// Walks the document's pending moves (taking them first, so that a walk that
// fails is not tried again).
void WalkPending(PDDoc doc) {
  auto& docs = Pending().docs;
  const auto it = std::find_if(docs.begin(), docs.end(), [doc](const auto& d) { return d.first == doc; });
  if (it == docs.end()) return;
  const DestinationMoves moves = std::move(it->second);
  docs.erase(it);
  TransformDestinationsToPages(doc, moves);
}

// A document saved or closed inside a batch gets its destinations first.
void BeforeSaveOrClose(PDDoc doc, void*) {
  try {
    WalkPending(doc);
  } catch (const HostException&) {
    // Destinations the walk cannot read stay as they are; the save goes on.
  }
}

void RegisterSaveAndClose() {
  static const bool registered = [] {
    const ASAtom owner = ASAtomFromString("VelmarFolidorPlus5");
    AVAppRegisterNotification(PDDocWillSaveNSEL, owner, reinterpret_cast<void*>(&BeforeSaveOrClose), nullptr);
    AVAppRegisterNotification(PDDocWillCloseNSEL, owner, reinterpret_cast<void*>(&BeforeSaveOrClose), nullptr);
    return true;
  }();
  (void)registered;
}

// The coordinates a matrix makes of a point whose null parts are unknown:
// each output is null when it depends on an unknown input.
struct Maybe {
  bool known;
  double value;
};

Maybe MapX(const SZvDoubleMatrix& m, Maybe x, Maybe y) {
  if ((m.a != 0 && !x.known) || (m.c != 0 && !y.known)) return {false, 0};
  return {true, m.a * (x.known ? x.value : 0) + m.c * (y.known ? y.value : 0) + m.h};
}

Maybe MapY(const SZvDoubleMatrix& m, Maybe x, Maybe y) {
  if ((m.b != 0 && !x.known) || (m.d != 0 && !y.known)) return {false, 0};
  return {true, m.b * (x.known ? x.value : 0) + m.d * (y.known ? y.value : 0) + m.v};
}

Maybe Read(CosObj dest, ASTArraySize i) {
  double v = 0;
  return CosNumberValue(CosArrayGet(dest, i), &v) ? Maybe{true, v} : Maybe{false, 0};
}

void Put(CosObj dest, ASTArraySize i, Maybe v) {
  const CosDoc doc = CosObjGetDoc(dest);
  CosArrayPut(dest, i, v.known ? Real(doc, v.value) : CosNewNull());
}

// The page's crop box (else its media box), inherited values included, in
// points; false when it has neither.
bool PageBoxPoints(CosObj page, double box[4]) {
  if (CosObjGetType(page) != CosDict) return false;
  ASFixedRect r{};
  if (!LoadRect(FindInheritedPageObject(page, Key("CropBox")), &r) &&
      !LoadRect(FindInheritedPageObject(page, Key("MediaBox")), &r))
    return false;
  NormaliseRect(&r);
  box[0] = FixedToFloat(r.left), box[1] = FixedToFloat(r.bottom), box[2] = FixedToFloat(r.right);
  box[3] = FixedToFloat(r.top);
  return box[0] < box[2] && box[1] < box[3];
}

// The line of a FitH top (level) or FitV left at coordinate, moved by the
// matrix, within the page's box as it is now: the highest y of that part
// when the line stays more level than upright (a FitH top), else its
// smallest x (a FitV left). False when the line misses the page.
bool TiltedLineEdge(const SZvDoubleMatrix& m, CosObj page, bool level, double coordinate, bool staysLevel,
                    double* edge) {
  double box[4];
  if (!PageBoxPoints(page, box)) return false;
  // The line's points are (t, coordinate) or (coordinate, t); moved, x0 + dx t and y0 + dy t.
  double x0 = level ? 0 : coordinate, y0 = level ? coordinate : 0;
  TransformDoublePointAsXYByMatrix(&x0, &y0, m);
  const double dx = level ? m.a : m.c, dy = level ? m.b : m.d;
  double lo = -1e300, hi = 1e300;
  for (const auto& [start, step, low, high] :
       {std::tuple{x0, dx, box[0], box[2]}, std::tuple{y0, dy, box[1], box[3]}}) {
    if (step == 0) {
      if (start < low || start > high) return false;
      continue;
    }
    const double a = (low - start) / step, b = (high - start) / step;
    lo = std::max(lo, std::min(a, b));
    hi = std::min(hi, std::max(a, b));
  }
  if (!(lo <= hi)) return false;
  *edge = staysLevel ? std::max(y0 + dy * lo, y0 + dy * hi) : std::min(x0 + dx * lo, x0 + dx * hi);
  return true;
}

}  // namespace

void TransformDestination(CosObj dest, const SZvDoubleMatrix& m) {
  if (CosObjGetType(dest) != CosArray || CosArrayLength(dest) < 2) return;
  const CosObj kindObj = CosArrayGet(dest, 1);
  if (CosObjGetType(kindObj) != CosName) return;
  const ASAtom kind = CosNameValue(kindObj);
  const ASTArraySize n = CosArrayLength(dest);
  const CosDoc doc = CosObjGetDoc(dest);
  const Maybe unknown{false, 0};
  if (kind == Key("XYZ") && n >= 4) {
    const Maybe x = Read(dest, 2), y = Read(dest, 3);
    if (!x.known && !y.known) return;
    const Maybe nx = MapX(m, x, y), ny = MapY(m, x, y);
    Put(dest, 2, nx);
    Put(dest, 3, ny);
  } else if ((kind == Key("FitH") || kind == Key("FitBH") || kind == Key("FitV") || kind == Key("FitBV")) && n >= 3) {
    // A level line (FitH: y = top) or an upright one (FitV: x = left); its
    // point nearest the fixed point stands for it.
    const bool level = kind == Key("FitH") || kind == Key("FitBH");
    const bool bounds = kind == Key("FitBH") || kind == Key("FitBV");
    const Maybe coordinate = Read(dest, 2);
    double px = 0, py = 0;
    FixedPoint(m, &px, &py);
    const Maybe x = level ? Maybe{true, px} : coordinate;
    const Maybe y = level ? coordinate : Maybe{true, py};
    // The direction the line takes: a level line's is (a, b), an upright one's (c, d).
    const double dx = level ? m.a : m.c, dy = level ? m.b : m.d;
    const bool staysLevel = std::fabs(dx) >= std::fabs(dy);
    Maybe out = staysLevel ? MapY(m, x, y) : MapX(m, x, y);
    // A line the matrix tilts (a free turn) opens at its highest point on
    // the page (a left: its leftmost), so that all of what lay along it,
    // such as a heading, is in view; the point nearest the fixed point
    // would leave the part of the heading beyond it above the view.
    double edge = 0;
    if (coordinate.known && dx != 0 && dy != 0 &&
        TiltedLineEdge(m, CosArrayGet(dest, 0), level, coordinate.value, staysLevel, &edge))
      out = {true, edge};
    const char* outKind = staysLevel ? (bounds ? "FitBH" : "FitH") : (bounds ? "FitBV" : "FitV");
    CosArrayPut(dest, 1, CosNewName(doc, false, Key(outKind)));
    Put(dest, 2, coordinate.known ? out : unknown);
  } else if (kind == Key("FitR") && n >= 6) {
    double v[4];
    for (ASTArraySize i = 0; i < 4; ++i)
      if (!CosNumberValue(CosArrayGet(dest, i + 2), &v[i])) return;
    double xs[4] = {v[0], v[2], v[0], v[2]}, ys[4] = {v[1], v[1], v[3], v[3]};
    for (int i = 0; i < 4; ++i) TransformDoublePointAsXYByMatrix(&xs[i], &ys[i], m);
    const double out[4] = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                           *std::max_element(ys, ys + 4)};
    for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(dest, i + 2, Real(doc, out[i]));
  }
}

void ForEachDestination(PDDoc doc, const DestinationVisit& visit) { Walker(doc, visit).All(); }

void TransformDestinationsToPages(PDDoc doc, const DestinationMoves& moves) {
  if (moves.empty()) return;
  ForEachDestination(doc, [&moves](CosObj dest, CosObj page) {
    const auto found = moves.find(CosObjGetID(page));
    if (found != moves.end()) TransformDestination(dest, found->second);
  });
}

void DestinationsFollowPage(PDPage page, const SZvDoubleMatrix& matrix) {
  if (IsIdentityDoubleMatrix(matrix)) return;
  const CosObj dict = PDPageGetCosObj(page);
  if (!CosObjIsIndirect(dict)) return;
  PDDoc doc = PDPageGetDoc(page);
  PendingMoves& pending = Pending();
  if (pending.depth == 0) {
    TransformDestinationsToPages(doc, {{CosObjGetID(dict), matrix}});
    return;
  }
  auto it = std::find_if(pending.docs.begin(), pending.docs.end(), [doc](const auto& d) { return d.first == doc; });
  if (it == pending.docs.end()) {
    pending.docs.emplace_back(doc, DestinationMoves{});
    it = pending.docs.end() - 1;
  }
  // The page may have moved before in this batch: first that, then this.
  const auto [entry, added] = it->second.emplace(CosObjGetID(dict), matrix);
  if (!added) entry->second = DoubleMatrixMultiply(entry->second, matrix);
}

DestinationMoveBatch::DestinationMoveBatch() {
  RegisterSaveAndClose();
  ++Pending().depth;
}

DestinationMoveBatch::~DestinationMoveBatch() {
  if (!open_) return;
  try {
    Finish();
  } catch (...) {
    // Leaving by an error: the command's error is the one reported.
    Pending().docs.clear();
  }
}

void DestinationMoveBatch::Finish() {
  if (!open_) return;
  open_ = false;
  PendingMoves& pending = Pending();
  if (--pending.depth > 0) return;
  while (!pending.docs.empty()) WalkPending(pending.docs.front().first);
}
