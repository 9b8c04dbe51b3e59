// The render-mode repair and the OPI form copies.
#include "pdf/ContentWorkarounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/api/HostErrorCodes.h"
#include "pdf/ContentTokens.h"
#include "pdf/CosCopy.h"
#include "pdf/FormWalk.h"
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

// The questions this module asks the form walk.
enum : int { kAskHoldsFonts = 1, kAskQualifies = 2 };

// Whether the form's resources hold fonts: a "Font" dictionary, or through
// the "XObject" dictionary a form whose resources hold fonts, within depth.
bool FormHoldsFonts(SFormWalk* walk, CosObj form, int depth) {
  if (depth < 0) return false;
  return FormWalkAnswer(walk, kAskHoldsFonts, form, depth, [&] {
    const CosObj resources = OwnResources(form);
    if (CosObjGetType(ResourceCategory(resources, atom.Font)) == CosDict) return true;
    return FormWalkAnyXObject(ResourceCategory(resources, atom.XObject),
                              [&](CosObj v) { return FormWalkIsForm(v) && FormHoldsFonts(walk, v, depth - 1); });
  });
}

bool ReadRemembered(SElementSeenTable* table, CosObj object, bool* answer) {
  void* extra = nullptr;
  if (table == nullptr || !IsElementSeenExtra(table, object, &extra)) return false;
  ASUns16 remembered = 0;
  std::memcpy(&remembered, extra, sizeof remembered);
  *answer = remembered != 0;
  return true;
}

void Remember(SElementSeenTable* table, CosObj object, bool answer) {
  if (table == nullptr) return;
  void* extra = nullptr;
  AddSeenElementExtra(table, object, &extra);
  if (extra == nullptr) return;
  const ASUns16 value = answer ? 1 : 0;
  std::memcpy(extra, &value, sizeof value);
}

// Whether a form holds OPI with fonts within depth. The walk answers each
// form and depth once; the caller's table keeps the answers at the starting
// depth (the forms a resource dictionary names) from one call to the next.
bool FormQualifies(SFormWalk* walk, SElementSeenTable* table, CosObj form, int depth) {
  if (depth < 0 || !FormWalkIsForm(form)) return false;
  bool remembered = false;
  if (depth == kOPIDepth && ReadRemembered(table, form, &remembered)) return remembered;
  const bool qualifies = FormWalkAnswer(walk, kAskQualifies, form, depth, [&] {
    if (CosDictKnown(CosStreamDict(form), atom.OPI)) return FormHoldsFonts(walk, form, depth);
    return FormWalkAnyXObject(ResourceCategory(OwnResources(form), atom.XObject),
                              [&](CosObj v) { return FormQualifies(walk, table, v, depth - 1); });
  });
  if (depth == kOPIDepth) Remember(table, form, qualifies);
  return qualifies;
}

bool DictQualifies(SFormWalk* walk, SElementSeenTable* table, CosObj xobjects, int depth) {
  return FormWalkAnyXObject(xobjects, [&](CosObj v) { return FormQualifies(walk, table, v, depth); });
}

// A form copy whose resources are still to be made, at its nesting depth.
struct PendingCopy {
  CosObj original;
  CosObj copy;
  int depth;
};

// A new direct XObject dictionary in which each qualifying form is replaced
// by its one copy: made at the first reach (and queued for its resources),
// the same copy at every later one. Without room in the copy budget a form
// stays as it is.
CosObj CloneXObjects(SFormWalk* walk, SElementSeenTable* table, CosObj xobjects, int depth,
                     std::deque<PendingCopy>* pending) {
  const CosObj out = CosNewDict(CosObjGetDoc(xobjects), false, 10);
  for (const auto& [name, value] : DictEntries(xobjects)) {
    CosObj copy = FormWalkCopyOf(walk, value);
    if (CosObjGetType(copy) == CosNull && FormQualifies(walk, table, value, depth)) {
      // The stream, its resources and a copy of each font.
      const int fonts = DictCountElements(ResourceCategory(OwnResources(value), atom.Font));
      if (FormWalkTakeCopyBudget(walk, 2 + static_cast<std::size_t>(std::max(0, fonts)))) {
        copy = CopyStream(value);
        FormWalkRecordCopy(walk, value, copy);
        pending->push_back({value, copy, depth});
      }
    }
    CosDictPut(out, name, CosObjGetType(copy) == CosNull ? CopyObjIfDirect(value) : copy);
  }
  return out;
}

// Gives a queued form copy its new resources: every entry copied when
// direct, except "Font", which becomes a new dictionary with a copy of each
// font, and "XObject", cloned one level deeper while the depth allows.
void MakeCopyResources(SFormWalk* walk, SElementSeenTable* table, const PendingCopy& p,
                       std::deque<PendingCopy>* pending) {
  const CosDoc doc = CosObjGetDoc(p.copy);
  const CosObj resources = CosNewDict(doc, false, 10);
  for (const auto& [name, value] : DictEntries(OwnResources(p.original))) {
    if (name == atom.Font && CosObjGetType(value) == CosDict) {
      const CosObj fonts = CosNewDict(doc, false, 10);
      CosObjEnum(
          value,
          [](CosObj fk, CosObj fv, void* fd) -> ASBool {
            CosDictPut(*static_cast<CosObj*>(fd), CosNameValue(fk), CopyObj(fv));
            return true;
          },
          const_cast<CosObj*>(&fonts));
      CosDictPut(resources, name, fonts);
    } else if (name == atom.XObject && p.depth > 1 && DictQualifies(walk, table, value, p.depth - 1)) {
      CosDictPut(resources, name, CloneXObjects(walk, table, value, p.depth - 1, pending));
    } else {
      CosDictPut(resources, name, CopyObjIfDirect(value));
    }
  }
  CosDictPut(CosStreamDict(p.copy), atom.Resources, resources);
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
  bool answer = false;
  if (ReadRemembered(table, xobjects, &answer)) return answer;
  FormWalkPtr walk(NewFormWalk());
  answer = DictQualifies(walk.get(), table, xobjects, kOPIDepth);
  Remember(table, xobjects, answer);
  return answer;
}

CosObj CloneXObjectResourcesForOPIBug(SElementSeenTable* table, CosObj xobjects) {
  InitGlobalAtomTable();
  FormWalkPtr walk(NewFormWalk());
  if (!DictQualifies(walk.get(), table, xobjects, kOPIDepth)) return CopyObjIfDirect(xobjects);
  // Breadth first, so that each form is copied where it is reached at the
  // least depth, with the most of its nesting still to copy.
  std::deque<PendingCopy> pending;
  const CosObj out = CloneXObjects(walk.get(), table, xobjects, kOPIDepth, &pending);
  while (!pending.empty()) {
    const PendingCopy p = pending.front();
    pending.pop_front();
    MakeCopyResources(walk.get(), table, p, &pending);
  }
  return out;
}

bool ApplyOptionalRepair(const std::function<void()>& repair) {
  try {
    repair();
    return true;
  } catch (const HostException& e) {
    const ASInt32 code = ErrGetCode(e.code());
    if (e.system() == ErrSysNone && code == genErrNoMemory) throw;
    if (e.system() == ErrSysPDDoc && code == pdErrCancelled) throw;
    return false;
  }
}

void RepairTr2InPage(PDPage page, bool testFirst) {
  ApplyOptionalRepair([&] { FixTr2InPage(page, testFirst); });
}

CosObj RepairOPIXObjects(SElementSeenTable* table, CosObj xobjects) {
  CosObj result = xobjects;
  ApplyOptionalRepair([&] {
    if (XObjectResourcesIncludesOPIWithFonts(table, xobjects)) result = CloneXObjectResourcesForOPIBug(table, xobjects);
  });
  return result;
}
