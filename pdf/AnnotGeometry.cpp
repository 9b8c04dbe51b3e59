// The geometry of a page's annotations (see AnnotGeometry.h).
#include "pdf/AnnotGeometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "pdf/CosCopy.h"
#include "pdf/PageOwnership.h"

namespace {

// Annotation flags that keep an annotation's size and upright look.
constexpr ASInt32 kFlagNoZoom = 8;
constexpr ASInt32 kFlagNoRotate = 16;

ASAtom Key(const char* name) { return ASAtomFromString(name); }

struct Box {
  double left, bottom, right, top;
};

class Mover {
 public:
  Mover(PageOwnership& own, const SZvDoubleMatrix& m)
      : own_(own), doc_(CosObjGetDoc(own.Page().obj())), m_(m), turns_(m.b != 0 || m.c != 0 || m.a < 0 || m.d < 0) {}

  void Annotations() {
    const OwnedObj annots = own_.Own(own_.Page(), Key("Annots"));
    if (annots.type() != CosArray) return;
    for (ASTArraySize i = 0; i < CosArrayLength(annots.obj()); ++i) Annotation(own_.OwnElement(annots, i));
    own_.Finish();
  }

 private:
  PageOwnership& own_;
  CosDoc doc_;
  SZvDoubleMatrix m_;
  bool turns_;  // the matrix turns or mirrors: appearances turn with it
  std::unordered_set<CosID> done_;

  bool FirstVisit(const OwnedObj& object) {
    return !CosObjIsIndirect(object.obj()) || done_.insert(CosObjGetID(object.obj())).second;
  }

  CosObj Real(double v) const {
    // Rounded to a thousandth of a point, so that a moved rectangle does not
    // carry single-precision noise into the file.
    return CosNewFloat(doc_, false, static_cast<float>(std::round(v * 1000) / 1000));
  }

  void Point(double* x, double* y) const { TransformDoublePointAsXYByMatrix(x, y, m_); }

  Box Moved(const Box& b) const {
    double xs[4] = {b.left, b.right, b.left, b.right}, ys[4] = {b.bottom, b.bottom, b.top, b.top};
    for (int i = 0; i < 4; ++i) Point(&xs[i], &ys[i]);
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
  }

  static bool ReadBox(CosObj array, Box* b) {
    if (CosObjGetType(array) != CosArray || CosArrayLength(array) < 4) return false;
    double v[4];
    for (ASTArraySize i = 0; i < 4; ++i)
      if (!CosNumberValue(CosArrayGet(array, i), &v[i])) return false;
    *b = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    return true;
  }

  CosObj BoxObject(const Box& b) const {
    const CosObj array = CosNewArray(doc_, false, 4);
    CosArrayPut(array, 0, Real(b.left));
    CosArrayPut(array, 1, Real(b.bottom));
    CosArrayPut(array, 2, Real(b.right));
    CosArrayPut(array, 3, Real(b.top));
    return array;
  }

  // Moves each x y pair of an array of coordinates in place.
  void Points(const OwnedObj& owned) const {
    const CosObj array = owned.obj();
    if (CosObjGetType(array) != CosArray) return;
    const ASTArraySize n = CosArrayLength(array);
    for (ASTArraySize i = 0; i + 1 < n; i += 2) {
      double x = 0, y = 0;
      if (!CosNumberValue(CosArrayGet(array, i), &x) || !CosNumberValue(CosArrayGet(array, i + 1), &y)) continue;
      Point(&x, &y);
      CosArrayPut(array, i, Real(x));
      CosArrayPut(array, i + 1, Real(y));
    }
  }

  void Annotation(const OwnedObj& owned) {
    if (owned.type() != CosDict || !FirstVisit(owned)) return;
    const CosObj annot = owned.obj();
    double flags = 0;
    CosNumberValue(CosDictGet(annot, Key("F")), &flags);
    const auto f = static_cast<ASInt32>(flags);
    const bool fixedLook = (f & (kFlagNoZoom | kFlagNoRotate)) != 0;

    Box rect{};
    const bool hasRect = ReadBox(CosDictGet(annot, Key("Rect")), &rect);
    if (hasRect) {
      Box moved = Moved(rect);
      if (fixedLook) {
        // The top left corner moves; the size stays.
        double x = rect.left, y = rect.top;
        Point(&x, &y);
        moved = {x, y - (rect.top - rect.bottom), x + (rect.right - rect.left), y};
      } else {
        Differences(annot, rect, moved);
      }
      CosDictPut(annot, Key("Rect"), BoxObject(moved));
    }
    if (!fixedLook) {
      for (const char* points : {"QuadPoints", "L", "Vertices", "CL"}) Points(own_.Own(owned, Key(points)));
      const OwnedObj ink = own_.Own(owned, Key("InkList"));
      if (ink.type() == CosArray)
        for (ASTArraySize i = 0; i < CosArrayLength(ink.obj()); ++i) Points(own_.OwnElement(ink, i));
      if (turns_) {
        Appearances(own_.Own(owned, Key("AP")));
        WidgetRotation(owned);
      }
    }
    // The pop-up an annotation names moves with it. Only a pop-up is
    // followed, and a pop-up names none, so a damaged chain of annotations
    // naming one another is not walked deeper than that.
    const auto isPopup = [](CosObj a) { return CosNameValue(CosDictGet(a, Key("Subtype"))) == Key("Popup"); };
    const CosObj named = CosDictGet(annot, Key("Popup"));
    if (isPopup(annot) || CosObjGetType(named) != CosDict || !isPopup(named)) return;
    Annotation(own_.Own(owned, Key("Popup")));
  }

  // "RD": the distances from the rectangle in to the drawn figure, which
  // follow the moved inner rectangle.
  void Differences(CosObj annot, const Box& rect, const Box& moved) const {
    const CosObj rd = CosDictGet(annot, Key("RD"));
    double d[4];
    if (CosObjGetType(rd) != CosArray || CosArrayLength(rd) < 4) return;
    for (ASTArraySize i = 0; i < 4; ++i)
      if (!CosNumberValue(CosArrayGet(rd, i), &d[i])) return;
    const Box inner = Moved({rect.left + d[0], rect.bottom + d[1], rect.right - d[2], rect.top - d[3]});
    const double out[4] = {inner.left - moved.left, inner.bottom - moved.bottom, moved.right - inner.right,
                           moved.top - inner.top};
    const CosObj array = CosNewArray(doc_, false, 4);
    for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(array, i, Real(std::max(0.0, out[i])));
    CosDictPut(annot, Key("RD"), array);
  }

  // Each appearance stream (of N, R and D, direct or by state) takes the
  // matrix's turn after its own matrix; its place comes from the rectangle.
  void Appearances(const OwnedObj& ap) {
    if (ap.type() != CosDict) return;
    for (const char* which : {"N", "R", "D"}) {
      const OwnedObj entry = own_.Own(ap, Key(which));
      if (entry.type() == CosStream) {
        Turn(entry);
      } else if (entry.type() == CosDict) {
        for (const auto& [state, value] : DictEntries(entry.obj())) {
          const OwnedObj stream = own_.Own(entry, state);
          if (stream.type() == CosStream) Turn(stream);
        }
      }
    }
  }

  void Turn(const OwnedObj& stream) {
    if (!FirstVisit(stream)) return;
    const CosObj dict = CosStreamDict(stream.obj());
    SZvDoubleMatrix own = MakeIdentityDoubleMatrix();
    const CosObj old = CosDictGet(dict, Key("Matrix"));
    if (CosObjGetType(old) == CosArray && CosArrayLength(old) >= 6) {
      double v[6];
      bool ok = true;
      for (ASTArraySize i = 0; i < 6 && ok; ++i) ok = CosNumberValue(CosArrayGet(old, i), &v[i]);
      if (ok) own = DoubleMatrixFromFloat(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    const SZvDoubleMatrix linear = DoubleMatrixFromFloat(m_.a, m_.b, m_.c, m_.d, 0, 0);
    const SZvDoubleMatrix turned = DoubleMatrixMultiply(own, linear);
    const CosObj array = CosNewArray(doc_, false, 6);
    const double out[6] = {turned.a, turned.b, turned.c, turned.d, turned.h, turned.v};
    for (ASTArraySize i = 0; i < 6; ++i) CosArrayPut(array, i, Real(out[i]));
    CosDictPut(dict, Key("Matrix"), array);
  }

  // A widget's "MK" "R" says how far its field's look is turned; a quarter
  // turn of the content adds to it, so that a look built again from the
  // field's value turns as the one drawn before.
  void WidgetRotation(const OwnedObj& owned) {
    const CosObj annot = owned.obj();
    if (CosNameValue(CosDictGet(annot, Key("Subtype"))) != Key("Widget")) return;
    const double degrees = std::atan2(m_.b, m_.a) * 57.29577951308232;
    const double quarters = std::round(degrees / 90);
    if (std::fabs(degrees - quarters * 90) > 0.01 || quarters == 0) return;
    CosObj mk = own_.Own(owned, Key("MK")).obj();
    if (CosObjGetType(mk) != CosDict) {
      mk = CosNewDict(doc_, false, 1);
      CosDictPut(annot, Key("MK"), mk);
    }
    double r = 0;
    CosNumberValue(CosDictGet(mk, Key("R")), &r);
    const auto turned = ((static_cast<ASInt32>(r) + static_cast<ASInt32>(quarters) * 90) % 360 + 360) % 360;
    CosDictPut(mk, Key("R"), CosNewInteger(doc_, false, turned));
  }
};

}  // namespace

bool CosNumberValue(CosObj value, double* out) {
  const CosType t = CosObjGetType(value);
  if (t == CosInteger) {
    *out = CosIntegerValue(value);
    return true;
  }
  if (t == CosFixed || t == CosReal) {
    *out = CosFloatValue(value);
    return std::isfinite(*out);
  }
  return false;
}

void TransformPageAnnots(PageOwnership& own, const SZvDoubleMatrix& matrix) {
  if (IsIdentityDoubleMatrix(matrix)) return;
  Mover(own, matrix).Annotations();
}
