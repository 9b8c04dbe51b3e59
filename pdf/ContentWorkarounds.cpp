// The render-mode repair and the OPI form copies.
#include "pdf/ContentWorkarounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <cstring>
#include <string>

#include "pdf/ContentTokens.h"
#include "pdf/CosCopy.h"
#include "pdf/Matrices.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"
#include "pdf/StreamEdit.h"
#include "pdf/UtilText.h"

namespace {

struct Tr2Test {
  ASInt32 textDepth = 0;
  ASInt32 saveDepth = 0;
  ASInt32 problems = 0;
  bool foundMode2 = false;
};

ASBool TestCallback(void* data, PDPage, char* buffer, ASInt32* length, ASInt32, char* opText, EPDFVerb verb) {
  auto* t = static_cast<Tr2Test*>(data);
  const bool inText = t->textDepth > 0;
  // clang-format off
  switch (verb) {
    case kVerb_BT:
      if (t->textDepth != 0) t->problems |= kTr2NestedBT;
      ++t->textDepth;
      break;
    case kVerb_ET:
      if (t->textDepth != 1) t->problems |= kTr2BadET;
      --t->textDepth;
      break;
    case kVerb_q:
      ++t->saveDepth;
      if (inText) t->problems |= kTr2QInText;
      break;
    case kVerb_Q:
      if (t->saveDepth < 1) t->problems |= kTr2UnmatchedQ;
      --t->saveDepth;
      if (inText) t->problems |= kTr2RestoreInText;
      break;
    case kVerb_c: case kVerb_cm: case kVerb_h: case kVerb_l: case kVerb_m: case kVerb_n: case kVerb_re: case kVerb_v:
      if (inText) t->problems |= kTr2PathInText;
      break;
    case kVerb_Tm:
      if (t->textDepth != 1) t->problems |= kTr2TmOutsideText;
      break;
    case kVerb_Tr:
      if (!t->foundMode2) {
        const char* cursor = buffer;
        if (ParseGetInteger(&cursor, opText) == 2) t->foundMode2 = true;
      }
      break;
    default:
      break;
  }
  // clang-format on
  (void)length;
  return false;
}

constexpr int kStackSize = 32;
constexpr double kNegligible = 5.0 / 65536.0;

struct Tr2Fix {
  bool inText = false;
  bool active = false;
  ASInt32 saveDepth = 0;
  SZvDoubleMatrix stack[kStackSize] = {};
  SZvDoubleMatrix textMatrix{};
  Tr2Fix() { stack[0] = MakeIdentityDoubleMatrix(); }
};

std::string F6(double v) { return UtilFormatFixed(v, 6); }

std::string Matrix6(const SZvDoubleMatrix& m) {
  return F6(m.a) + " " + F6(m.b) + " " + F6(m.c) + " " + F6(m.d) + " " + F6(m.h) + " " + F6(m.v);
}

// Replaces the statement in the buffer by text. The text and its terminating
// NUL must fit the capacity; a capacity of 0 or less holds nothing (cast to
// an unsigned size it would otherwise pass any check).
ASBool Replace(char* buffer, ASInt32* length, ASInt32 capacity, const std::string& text) {
  if (capacity <= 0 || text.size() >= static_cast<std::size_t>(capacity)) ASRaise(ContentErrorStatementTooLong());
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *length = static_cast<ASInt32>(text.size());
  return true;
}

ASBool FixCallback(void* data, PDPage, char* buffer, ASInt32* length, ASInt32 capacity, char* opText, EPDFVerb verb) {
  auto* f = static_cast<Tr2Fix*>(data);
  switch (verb) {
    case kVerb_q:
      if (f->saveDepth <= 30) f->stack[f->saveDepth + 1] = f->stack[f->saveDepth];
      ++f->saveDepth;
      return false;
    case kVerb_Q:
      if (f->saveDepth > 0) --f->saveDepth;
      return false;
    case kVerb_cm: {
      // A cm nested deeper than the stack leaves the stack alone.
      if (f->saveDepth >= kStackSize) return false;
      const char* cursor = buffer;
      SZvDoubleMatrix m{};
      ParseGetDoubleMatrix(&m, &cursor, opText);
      f->stack[f->saveDepth] = DoubleMatrixMultiply(m, f->stack[f->saveDepth]);
      return false;
    }
    case kVerb_BT: {
      f->textMatrix = f->stack[std::min(f->saveDepth, kStackSize - 1)];
      f->inText = true;
      const SZvDoubleMatrix& m = f->textMatrix;
      f->active = (std::fabs(m.h) > kNegligible || std::fabs(m.v) > kNegligible) && m.a == 1 && m.b == 0 && m.c == 0 &&
                  m.d == 1;
      if (!f->active) return false;
      return Replace(buffer, length, capacity,
                     "\n/VELM_TrBugFix BMC 1 0 0 1 " + F6(-m.h) + " " + F6(-m.v) + " cm EMC \nBT " +
                         "\n/VELM_TrBugFix BMC 1 0 0 1 " + F6(m.h) + " " + F6(m.v) + " Tm EMC \n");
    }
    case kVerb_Tm: {
      if (!f->inText || !f->active) return false;
      const char* cursor = buffer;
      SZvDoubleMatrix t{};
      ParseGetDoubleMatrix(&t, &cursor, opText);
      const SZvDoubleMatrix moved =
          DoubleMatrixMultiply(t, DoubleMatrixFromFloat(1, 0, 0, 1, f->textMatrix.h, f->textMatrix.v));
      return Replace(buffer, length, capacity,
                     "\n/VELM_TrBugFix2 <</Orig (" + Matrix6(t) + " Tm)>>BDC\n " + Matrix6(moved) + " Tm  EMC \n");
    }
    case kVerb_ET: {
      f->inText = false;
      if (!f->active) return false;
      f->active = false;
      return Replace(
          buffer, length, capacity,
          "\nET \n/VELM_TrBugFix BMC 1 0 0 1 " + F6(f->textMatrix.h) + " " + F6(f->textMatrix.v) + " cm EMC \n");
    }
    default: return false;
  }
}

constexpr int kOPIDepth = 6;

bool IsForm(CosObj o) {
  return CosObjGetType(o) == CosStream && CosObjGetType(CosDictGet(CosStreamDict(o), atom.Subtype)) == CosName &&
         CosNameValue(CosDictGet(CosStreamDict(o), atom.Subtype)) == atom.Form;
}

bool FormQualifies(SElementSeenTable* table, CosObj form, int depth);

// Enumerates a dictionary's values until visit answers true; answers whether it did.
bool AnyValue(CosObj dict, const std::function<bool(CosObj)>& visit) {
  if (CosObjGetType(dict) != CosDict) return false;
  struct Ctx {
    const std::function<bool(CosObj)>* visit;
    bool found;
  } ctx{&visit, false};
  CosObjEnum(
      dict,
      [](CosObj, CosObj value, void* data) -> ASBool {
        auto* c = static_cast<Ctx*>(data);
        if ((*c->visit)(value)) {
          c->found = true;
          return false;
        }
        return true;
      },
      &ctx);
  return ctx.found;
}

bool ResourcesHoldFonts(CosObj resources, int depth) {
  if (CosObjGetType(resources) != CosDict || depth < 0) return false;
  if (CosObjGetType(ResourceCategory(resources, atom.Font)) == CosDict) return true;
  return AnyValue(ResourceCategory(resources, atom.XObject),
                  [&](CosObj v) { return IsForm(v) && ResourcesHoldFonts(OwnResources(v), depth - 1); });
}

bool FormQualifies(SElementSeenTable* table, CosObj form, int depth) {
  if (depth < 0 || !IsForm(form)) return false;
  void* extra = nullptr;
  if (IsElementSeenExtra(table, form, &extra)) {
    ASUns16 remembered = 0;
    std::memcpy(&remembered, extra, sizeof remembered);
    return remembered != 0;
  }
  bool qualifies;
  if (CosDictKnown(CosStreamDict(form), atom.OPI)) {
    qualifies = ResourcesHoldFonts(OwnResources(form), depth);
  } else {
    qualifies = AnyValue(ResourceCategory(OwnResources(form), atom.XObject),
                         [&](CosObj v) { return FormQualifies(table, v, depth - 1); });
  }
  AddSeenElementExtra(table, form, &extra);
  if (extra != nullptr) {
    const ASUns16 value = qualifies ? 1 : 0;
    std::memcpy(extra, &value, sizeof value);
  }
  return qualifies;
}

bool DictQualifies(SElementSeenTable* table, CosObj xobjects, int depth) {
  return AnyValue(xobjects, [&](CosObj v) { return FormQualifies(table, v, depth); });
}

CosObj CloneForOPI(SElementSeenTable* table, CosObj xobjects, int depth) {
  if (depth < 1 || !DictQualifies(table, xobjects, depth)) return CopyObjIfDirect(xobjects);
  const CosDoc doc = CosObjGetDoc(xobjects);
  const CosObj out = CosNewDict(doc, false, 10);
  struct Ctx {
    SElementSeenTable* table;
    CosObj out;
    CosDoc doc;
    int depth;
  } ctx{table, out, doc, depth};
  CosObjEnum(
      xobjects,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        auto* c = static_cast<Ctx*>(data);
        const ASAtom name = CosNameValue(key);
        if (!FormQualifies(c->table, value, c->depth)) {
          CosDictPut(c->out, name, CopyObjIfDirect(value));
          return true;
        }
        const CosObj copy = CopyStream(value);
        const CosObj oldResources = OwnResources(value);
        const CosObj resources = CosNewDict(c->doc, false, 10);
        struct Inner {
          Ctx* c;
          CosObj resources;
        } inner{c, resources};
        if (CosObjGetType(oldResources) == CosDict) {
          CosObjEnum(
              oldResources,
              [](CosObj k, CosObj v, void* d) -> ASBool {
                auto* in = static_cast<Inner*>(d);
                const ASAtom n = CosNameValue(k);
                if (n == atom.Font && CosObjGetType(v) == CosDict) {
                  const CosObj fonts = CosNewDict(in->c->doc, false, 10);
                  CosObjEnum(
                      v,
                      [](CosObj fk, CosObj fv, void* fd) -> ASBool {
                        CosDictPut(*static_cast<CosObj*>(fd), CosNameValue(fk), CopyObj(fv));
                        return true;
                      },
                      const_cast<CosObj*>(&fonts));
                  CosDictPut(in->resources, n, fonts);
                } else if (n == atom.XObject && in->c->depth > 1) {
                  CosDictPut(in->resources, n, CloneForOPI(in->c->table, v, in->c->depth - 1));
                } else {
                  CosDictPut(in->resources, n, CopyObjIfDirect(v));
                }
                return true;
              },
              &inner);
        }
        CosDictPut(CosStreamDict(copy), atom.Resources, resources);
        CosDictPut(c->out, name, copy);
        return true;
      },
      &ctx);
  return out;
}

}  // namespace

ASInt32 TestTr2InPage(PDPage page) {
  Tr2Test test;
  try {
    PageStreamEditInfoPtr editor(NewPageStreamEditInfo(true));
    PageStreamEdit(editor.get(), page, nullptr, &TestCallback, &test);
  } catch (const HostException&) {
    // The scan ends here; what was seen counts.
  }
  return (test.foundMode2 ? 1 : 0) | (test.problems != 0 ? 2 : 0);
}

bool FixTr2InPage(PDPage page, bool testFirst) {
  if (testFirst && TestTr2InPage(page) != 1) return true;
  auto fix = std::make_unique<Tr2Fix>();
  PageStreamEditInfoPtr editor(NewPageStreamEditInfo(false));
  return PageStreamEdit(editor.get(), page, nullptr, &FixCallback, fix.get());
}

bool XObjectResourcesIncludesOPIWithFonts(SElementSeenTable* table, CosObj xobjects) {
  InitGlobalAtomTable();
  void* extra = nullptr;
  if (IsElementSeenExtra(table, xobjects, &extra)) {
    ASUns16 remembered = 0;
    std::memcpy(&remembered, extra, sizeof remembered);
    return remembered != 0;
  }
  const bool answer = DictQualifies(table, xobjects, kOPIDepth);
  AddSeenElementExtra(table, xobjects, &extra);
  if (extra != nullptr) {
    const ASUns16 value = answer ? 1 : 0;
    std::memcpy(extra, &value, sizeof value);
  }
  return answer;
}

CosObj CloneXObjectResourcesForOPIBug(SElementSeenTable* table, CosObj xobjects) {
  InitGlobalAtomTable();
  return CloneForOPI(table, xobjects, kOPIDepth);
}
