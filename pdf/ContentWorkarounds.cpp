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

// The least nesting depth at which the form's resources hold fonts: 0 for
// a "Font" dictionary of its own, else one more than the least of the forms
// of its "XObject" dictionary.
int HoldsFontsDepth(SFormWalk* walk, CosObj form) {
  return FormWalkDepth(walk, kAskHoldsFonts, form, kOPIDepth, [](CosObj f) {
    return CosObjGetType(ResourceCategory(OwnResources(f), atom.Font)) == CosDict ? 0 : kFormWalkAsksItsForms;
  });
}

// The least nesting depth at which a form (or an XObject dictionary, through
// its forms) holds a form with OPI and fonts: a form with OPI at the depth
// at which it holds fonts, any other one level above its forms.
int QualifiesDepth(SFormWalk* walk, CosObj object) {
  return FormWalkDepth(walk, kAskQualifies, object, kOPIDepth, [walk](CosObj f) {
    return CosDictKnown(CosStreamDict(f), atom.OPI) ? HoldsFontsDepth(walk, f) : kFormWalkAsksItsForms;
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

// Whether a form holds OPI with fonts within depth. The walk answers every
// form at once; the caller's table keeps the answers at the starting depth
// (the forms a resource dictionary names) from one call to the next.
bool FormQualifies(SFormWalk* walk, SElementSeenTable* table, CosObj form, int depth) {
  if (depth < 0 || !FormWalkIsForm(form)) return false;
  bool remembered = false;
  if (depth == kOPIDepth && ReadRemembered(table, form, &remembered)) return remembered;
  const bool qualifies = QualifiesDepth(walk, form) <= depth;
  if (depth == kOPIDepth) Remember(table, form, qualifies);
  return qualifies;
}

bool DictQualifies(SFormWalk* walk, SElementSeenTable* table, CosObj xobjects, int depth) {
  if (depth < 0 || QualifiesDepth(walk, xobjects) > depth) return false;
  // The forms the table keeps answers for are the dictionary's own.
  if (depth == kOPIDepth && table != nullptr)
    for (const CosObj v : DictValues(xobjects))
      if (FormQualifies(walk, table, v, depth)) break;
  return true;
}

// A form copy whose resources are still to be made, at its nesting depth.
struct PendingCopy {
  CosObj original;
  CosObj copy;
  int depth;
};

// The copies of one repair. Every form, and every indirect resource, font
// or XObject dictionary, is copied once however many forms share it: forms
// that share one resource dictionary share its one copy, whose fonts are
// still apart from everything outside the repaired forms. Every entry
// copied is counted against the walk's budget; without room a form, or a
// dictionary, stays as it is.
class OPICopier {
 public:
  OPICopier(SFormWalk* walk, SElementSeenTable* table) : walk_(walk), table_(table) {}

  // A new direct XObject dictionary in which each qualifying form is
  // replaced by its one copy, its resources made breadth first, so that each
  // form is copied where it is reached at the least depth, with the most of
  // its nesting still to copy.
  CosObj Repair(CosObj xobjects) {
    const CosObj out = CloneXObjects(xobjects, kOPIDepth, false);
    while (!pending_.empty()) {
      const PendingCopy p = pending_.front();
      pending_.pop_front();
      // Without room in the budget the copy keeps the resources CopyStream
      // gave it: the original's, shared, or a copy of direct ones.
      const CosObj resources = CopyResources(OwnResources(p.original), p.depth);
      if (CosObjGetType(resources) != CosNull) CosDictPut(CosStreamDict(p.copy), atom.Resources, resources);
    }
    return out;
  }

 private:
  // The copy recorded for an indirect object, else the null object.
  CosObj Recorded(CosObj original) const {
    return CosObjIsIndirect(original) ? FormWalkCopyOf(walk_, original) : CosNewNull();
  }
  void Record(CosObj original, CosObj copy) {
    if (CosObjIsIndirect(original)) FormWalkRecordCopy(walk_, original, copy);
  }
  bool Budget(CosObj dict) {
    return FormWalkTakeCopyBudget(walk_, static_cast<std::size_t>(std::max(0, DictCountElements(dict))));
  }
  // A new dictionary beside the original, indirect when it is (so that all
  // who share the original can share the copy).
  static CosObj NewDictLike(CosObj original) {
    return CosNewDict(CosObjGetDoc(original), CosObjIsIndirect(original), 10);
  }

  // Each qualifying form of the dictionary replaced by its copy: made at the
  // first reach (and queued for its resources), the same copy at every later
  // one. A shared (indirect) dictionary is cloned once, unless top, the
  // page's own, which the caller takes as a new direct dictionary.
  CosObj CloneXObjects(CosObj xobjects, int depth, bool shared) {
    if (shared) {
      const CosObj recorded = Recorded(xobjects);
      if (CosObjGetType(recorded) != CosNull) return recorded;
    }
    if (!Budget(xobjects)) return CopyObjIfDirect(xobjects);
    const CosObj out = shared ? NewDictLike(xobjects) : CosNewDict(CosObjGetDoc(xobjects), false, 10);
    if (shared) Record(xobjects, out);
    for (const auto& [name, value] : DictEntries(xobjects)) {
      CosObj copy = FormWalkCopyOf(walk_, value);
      if (CosObjGetType(copy) == CosNull && FormQualifies(walk_, table_, value, depth) &&
          Budget(CosStreamDict(value))) {
        copy = CopyStream(value);
        FormWalkRecordCopy(walk_, value, copy);
        pending_.push_back({value, copy, depth});
      }
      CosDictPut(out, name, CosObjGetType(copy) == CosNull ? CopyObjIfDirect(value) : copy);
    }
    return out;
  }

  // New resources for form copies: every entry copied when direct, except
  // "Font", which becomes a dictionary of font copies, and "XObject",
  // cloned one level deeper while the depth allows; the null object for
  // anything but a dictionary, or without room in the budget.
  CosObj CopyResources(CosObj resources, int depth) {
    if (CosObjGetType(resources) != CosDict) return CosNewNull();
    const CosObj recorded = Recorded(resources);
    if (CosObjGetType(recorded) != CosNull) return recorded;
    if (!Budget(resources)) return CosNewNull();
    const CosObj out = NewDictLike(resources);
    Record(resources, out);
    for (const auto& [name, value] : DictEntries(resources)) {
      if (name == atom.Font && CosObjGetType(value) == CosDict) {
        CosDictPut(out, name, CopyFonts(value));
      } else if (name == atom.XObject && depth > 1 && DictQualifies(walk_, table_, value, depth - 1)) {
        CosDictPut(out, name, CloneXObjects(value, depth - 1, true));
      } else {
        CosDictPut(out, name, CopyObjIfDirect(value));
      }
    }
    return out;
  }

  // A font dictionary with a copy of each font (each font copied once).
  CosObj CopyFonts(CosObj fonts) {
    const CosObj recorded = Recorded(fonts);
    if (CosObjGetType(recorded) != CosNull) return recorded;
    if (!Budget(fonts)) return CopyObjIfDirect(fonts);
    const CosObj out = NewDictLike(fonts);
    Record(fonts, out);
    for (const auto& [name, font] : DictEntries(fonts)) {
      CosObj copy = Recorded(font);
      if (CosObjGetType(copy) == CosNull) {
        if (!Budget(font)) {
          CosDictPut(out, name, CopyObjIfDirect(font));
          continue;
        }
        copy = CopyObj(font);
        Record(font, copy);
      }
      CosDictPut(out, name, copy);
    }
    return out;
  }

  SFormWalk* walk_;
  SElementSeenTable* table_;
  std::deque<PendingCopy> pending_;
};

bool IncludesOPIWithFonts(SFormWalk* walk, SElementSeenTable* table, CosObj xobjects) {
  InitGlobalAtomTable();
  bool answer = false;
  if (ReadRemembered(table, xobjects, &answer)) return answer;
  answer = DictQualifies(walk, table, xobjects, kOPIDepth);
  Remember(table, xobjects, answer);
  return answer;
}

CosObj CloneForOPIBug(SFormWalk* walk, SElementSeenTable* table, CosObj xobjects) {
  InitGlobalAtomTable();
  if (!DictQualifies(walk, table, xobjects, kOPIDepth)) return CopyObjIfDirect(xobjects);
  return OPICopier(walk, table).Repair(xobjects);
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
  FormWalkPtr walk(NewFormWalk());
  return IncludesOPIWithFonts(walk.get(), table, xobjects);
}

CosObj CloneXObjectResourcesForOPIBug(SElementSeenTable* table, CosObj xobjects) {
  FormWalkPtr walk(NewFormWalk());
  return CloneForOPIBug(walk.get(), table, xobjects);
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
    // One walk for the search and the copies: each form is visited once.
    FormWalkPtr walk(NewFormWalk());
    if (IncludesOPIWithFonts(walk.get(), table, xobjects)) result = CloneForOPIBug(walk.get(), table, xobjects);
  });
  return result;
}
