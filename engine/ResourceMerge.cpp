// Resource merging for imposed sheets: one result dictionary per sheet (or
// per form XObject being written), clashing names renamed "Z%d", statements
// rewritten to the new names, minimal resources for forms that borrow their
// page's resources.
#include "engine/ResourceMerge.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/ContentTokens.h"
#include "pdf/ContentWorkarounds.h"
#include "pdf/CosCopy.h"
#include "pdf/PageAccess.h"
#include "pdf/PdfAtoms.h"
#include "pdf/ResourceAccess.h"
#include "pdf/StreamEdit.h"

bool gApplyOPIFix = true;

namespace {

struct Entry {
  CosObj key;
  CosObj value;
};

// The entries of a dictionary in the host's enumeration order.
std::vector<Entry> Entries(CosObj dict) {
  std::vector<Entry> entries;
  if (CosObjGetType(dict) != CosDict) return entries;
  CosObjEnum(
      dict,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        static_cast<std::vector<Entry>*>(data)->push_back({key, value});
        return true;
      },
      &entries);
  return entries;
}

CosDoc TargetCos(SMergeResourceInfo* merger) { return PDDocGetCosDoc(merger->targetDoc); }

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

struct Token {
  const char* start;
  const char* end;
  bool isName;
};

// The operand tokens of [p, end): names, numbers and other words, strings,
// brackets. Stops before a token that begins with 'I' when stopAtI is set.
std::vector<Token> Tokens(const char* p, const char* end, bool stopAtI) {
  std::vector<Token> tokens;
  while (p < end) {
    const char c = *p;
    if (IsWhite(c)) {
      ++p;
    } else if (c == '%') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
    } else if (c == '/') {
      const char* s = p++;
      while (p < end && !IsWhite(*p) && !IsDelimiter(*p)) ++p;
      tokens.push_back({s, p, true});
    } else if (c == '(') {
      const char* s = p++;
      int depth = 1;
      while (p < end && depth > 0) {
        if (*p == '\\') {
          p += (p + 1 < end) ? 2 : 1;
          continue;
        }
        if (*p == '(') ++depth;
        if (*p == ')') --depth;
        ++p;
      }
      tokens.push_back({s, p, false});
    } else if (c == '<' || c == '>') {
      const char* s = p;
      if (p + 1 < end && p[1] == c) {
        p += 2;
      } else if (c == '<') {
        while (p < end && *p != '>') ++p;
        if (p < end) ++p;
      } else {
        ++p;
      }
      tokens.push_back({s, p, false});
    } else if (IsDelimiter(c)) {
      tokens.push_back({p, p + 1, false});
      ++p;
    } else {
      if (stopAtI && c == 'I') break;
      const char* s = p;
      while (p < end && !IsWhite(*p) && !IsDelimiter(*p)) ++p;
      tokens.push_back({s, p, false});
    }
  }
  return tokens;
}

bool TokenIs(const Token& t, const char* text) {
  const std::size_t n = std::strlen(text);
  return static_cast<std::size_t>(t.end - t.start) == n && std::memcmp(t.start, text, n) == 0;
}

// Puts an entry into the rename dictionary, making it and its category's
// dictionary when missing.
void RecordRename(SMergeResourceInfo* merger, ASAtom oldName, ASAtom newName) {
  const CosDoc cos = TargetCos(merger);
  if (CosObjGetType(merger->renames) != CosDict) merger->renames = CosNewDict(cos, true, 10);
  CosObj category = CosDictGet(merger->renames, merger->category);
  if (CosObjGetType(category) != CosDict) {
    category = CosNewDict(cos, true, 10);
    CosDictPut(merger->renames, merger->category, category);
  }
  CosDictPut(category, oldName, CosNewName(cos, false, newName));
}

std::uint64_t ObjectKey(CosObj object) { return (static_cast<std::uint64_t>(object.doc) << 32) | object.id; }

// The n of a name "Zn" as new names are written (no sign, no leading zero),
// or 0 for any other name.
ASInt32 NewNameNumber(ASAtom name) {
  const char* text = ASAtomGetString(name);
  if (text == nullptr || text[0] != 'Z' || text[1] < '1' || text[1] > '9') return 0;
  long long n = 0;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    if (n >= 0x7FFFFFFF) return 0;  // beyond what the counter reaches
  }
  return static_cast<ASInt32>(n);
}

void NoteTaken(SMergeCategoryIndex& index, ASInt32 n) {
  if (n > 0) index.takenNext.emplace(n, n + 1);
}

// The first number at or after n whose name the index does not hold as
// taken; the links walked are pointed at the answer, so that a long run of
// taken names is crossed once.
ASInt32 FirstFreeFrom(SMergeCategoryIndex& index, ASInt32 n) {
  ASInt32 free = n;
  for (auto it = index.takenNext.find(free); it != index.takenNext.end(); it = index.takenNext.find(free))
    free = it->second;
  for (auto it = index.takenNext.find(n); it != index.takenNext.end() && n != free; it = index.takenNext.find(n)) {
    n = it->second;
    it->second = free;
  }
  return free;
}

// The merger's index of one of its result's category dictionaries, made from
// one enumeration on first use: the first entry in enumeration order holding
// an object gives its name, as a walk of the dictionary would.
SMergeCategoryIndex& CategoryIndex(SMergeResourceInfo* merger, CosObj dict) {
  const auto [it, made] = merger->categoryIndexes.try_emplace(ObjectKey(dict));
  if (made)
    for (const Entry& e : Entries(dict)) {
      const ASAtom name = CosNameValue(e.key);
      it->second.nameOf.emplace(ObjectKey(e.value), name);
      NoteTaken(it->second, NewNameNumber(name));
    }
  return it->second;
}

// Puts an entry into one of the result's category dictionaries and keeps its
// index, when it has one, up to date. The merger puts only names the
// dictionary lacks, so the new entry comes last in enumeration order.
void PutInCategory(SMergeResourceInfo* merger, CosObj dict, ASAtom name, CosObj value) {
  CosDictPut(dict, name, value);
  const auto it = merger->categoryIndexes.find(ObjectKey(dict));
  if (it == merger->categoryIndexes.end()) return;
  it->second.nameOf.emplace(ObjectKey(value), name);
  NoteTaken(it->second, NewNameNumber(name));
}

// The result's key holding the very same object (the first in enumeration
// order), or null.
ASAtom FindSameObject(SMergeResourceInfo* merger, CosObj dict, CosObj object) {
  SMergeCategoryIndex& index = CategoryIndex(merger, dict);
  const auto it = index.nameOf.find(ObjectKey(object));
  if (it == index.nameOf.end()) return ASAtomNull;
  if (CosObjEqual(CosDictGet(dict, it->second), object)) return it->second;
  // Not under that name any more: the walk answers.
  for (const Entry& e : Entries(dict))
    if (CosObjEqual(e.value, object)) return CosNameValue(e.key);
  return ASAtomNull;
}

// A new name "Zn" the category dictionary does not hold, by the rule of
// CreateUniqueKeyString and the merger's counter, found through the index
// instead of asking the dictionary for every name in use.
ASAtom NewUniqueName(SMergeResourceInfo* merger, CosObj dict) {
  SMergeCategoryIndex& index = CategoryIndex(merger, dict);
  ASAtom name = ASAtomNull;
  for (;;) {
    const ASInt32 n = FirstFreeFrom(index, merger->nameCounter);
    std::string text = std::to_string(n);
    text.insert(text.begin(), 'Z');
    name = ASAtomFromString(text.c_str());
    merger->nameCounter = n + 1;
    if (!CosDictKnown(dict, name)) break;
    NoteTaken(index, n);  // held without the index knowing: look further
  }
  if (merger->nameCounter > 200) merger->nameCounter = 1;
  return name;
}

void MergeCategoryDict(SMergeResourceInfo* merger, CosObj target, CosObj source) {
  merger->categoryDict = target;
  for (const Entry& e : Entries(source)) {
    const ASAtom name = CosNameValue(e.key);
    const CosObj existing = CosDictGet(target, name);
    if (CosObjGetType(existing) == CosNull) {
      PutInCategory(merger, target, name, CopyObjIfDirect(e.value));
      merger->grown = true;
      continue;
    }
    if (CosObjEqual(existing, e.value)) continue;
    merger->sought = e.value;
    ASAtom newName = FindSameObject(merger, target, e.value);
    if (newName != ASAtomNull) {
      merger->foundName = ASAtomGetString(newName);
    } else {
      newName = NewUniqueName(merger, target);
    }
    RecordRename(merger, name, newName);
    if (!CosObjEqual(CosDictGet(target, newName), e.value)) {
      PutInCategory(merger, target, newName, CopyObjIfDirect(e.value));
      merger->grown = true;
    }
  }
}

void MergeCategoryArray(SMergeResourceInfo* merger, CosObj target, CosObj source) {
  const ASTArraySize n = CosArrayLength(source);
  for (ASTArraySize i = n; i-- > 0;) {
    const CosObj element = CosArrayGet(source, i);
    bool held = false;
    const ASTArraySize m = CosArrayLength(target);
    for (ASTArraySize j = 0; j < m && !held; ++j) held = CosObjContentsEqual(CosArrayGet(target, j), element);
    if (held) continue;
    CosArrayInsert(target, CosArrayLength(target), CopyObjIfDirect(element));
    merger->grown = true;
  }
}

bool IsForm(CosObj xobject) {
  if (CosObjGetType(xobject) != CosStream) return false;
  const CosObj subtype = CosDictGet(CosStreamDict(xobject), atom.Subtype);
  return CosObjGetType(subtype) == CosName && CosNameValue(subtype) == atom.Form;
}

// Every statement of a form's content, read only.
template <class F>
void WalkForm(CosObj form, F&& visit) {
  PageStreamEditInfoPtr editor(NewPageStreamEditInfo(true));
  CosObj stream = form;
  PageStreamEdit(
      editor.get(), nullptr, &stream,
      [](void* data, PDPage, char* buffer, ASInt32* length, ASInt32, char* opText, EPDFVerb) -> ASBool {
        (*static_cast<F*>(data))(buffer, *length, opText);
        return false;
      },
      &visit);
}

// The result, made on first use: a merge onto a page that already holds
// everything it names hands out no result, and its empty indirect dictionary
// would stay in the document until it closes.
CosObj Result(SMergeResourceInfo* merger) {
  if (CosObjGetType(merger->result) == CosNull) merger->result = CosNewDict(TargetCos(merger), true, 10);
  return merger->result;
}

// Whether the run looked at an indirect object already (see drawersLookedAt);
// notes it as looked at when note is set. A direct object is never held.
bool LookedAtInRun(SMergeOPIAnswers* run, CosObj object, bool note) {
  if (!CosObjIsIndirect(object)) return false;
  const auto key = std::make_tuple(object.doc, CosObjGetID(object), CosObjGetGeneration(object));
  if (note) return !run->drawersLookedAt.insert(key).second;
  return run->drawersLookedAt.count(key) != 0;
}

// Whatever draws with the page's resources (of the category's dictionary
// value) takes its own copy of the ones it names before the page's names can
// change. What the run looked at before has its own already.
void GiveDrawersTheirResources(SMergeOPIAnswers* run, ASAtom category, CosObj value, CosObj source) {
  if ((category == atom.XObject || category == atom.Font || category == atom.Pattern || category == atom.ExtGState) &&
      CosObjGetType(value) == CosDict) {
    if (LookedAtInRun(run, value, false)) return;
    for (const Entry& x : Entries(value)) {
      if (LookedAtInRun(run, x.value, false)) continue;
      if (DoesSubstreamNeedResources(x.value)) SubstreamGenerateMinimalResources(x.value, source);
      LookedAtInRun(run, x.value, true);
    }
    LookedAtInRun(run, value, true);
  }
}

// The run's table of OPI answers, made at the first question. It grows with
// every form the run meets: it hashes objects by identity, so an answer is
// found at the same cost however many pages the run has seen.
SElementSeenTable* OPITable(SMergeResourceInfo* merger) {
  ElementSeenTablePtr& table = merger->opiAnswers->table;
  if (table == nullptr) {
    table.reset(NewElementSeenTableWithExtra(2));
    ElementSeenTableUseHashCall(table.get());
  }
  return table.get();
}

// True when the OPI repair would change the XObject dictionary (a form in it
// holds OPI and fonts), or when it cannot tell (damaged content): the answer
// is the run's, found once for all the pages that share the dictionary.
bool OPIRepairWouldChange(SMergeResourceInfo* merger, CosObj xobjects) {
  bool changes = true;
  ApplyOptionalRepair([&] { changes = XObjectResourcesIncludesOPIWithFonts(OPITable(merger), xobjects); });
  return changes;
}

// Copies the base into the result before the result is changed or handed out.
void Materialise(SMergeResourceInfo* merger) {
  if (CosObjGetType(merger->base) != CosDict) return;
  const CosObj base = merger->base;
  merger->base = CosNewNull();
  CosObj renames;
  MergeResourceDict(merger, base, &renames);
  if (CosObjGetType(renames) == CosDict) CosObjDestroy(renames);
  merger->grown = false;
}

}  // namespace

SMergeResourceInfo* NewMergeResourceInfo(PDDoc doc, SMergeOPIAnswers* opiAnswers) {
  InitGlobalAtomTable();
  auto merger = std::make_unique<SMergeResourceInfo>();
  merger->targetDoc = doc;
  merger->opiAnswers = opiAnswers;
  merger->result = CosNewNull();
  merger->renames = CosNewNull();
  merger->base = CosNewNull();
  return merger.release();
}

void DestroyMergeResourceInfo(SMergeResourceInfo* merger) {
  if (merger == nullptr) return;
  if (!merger->handedOut && CosObjGetType(merger->result) != CosNull) CosObjDestroy(merger->result);
  delete merger;
}

CosObj MergeResultResourceDict(SMergeResourceInfo* merger) {
  Materialise(merger);
  merger->handedOut = true;
  return Result(merger);
}

void MergeResourceStartFrom(SMergeResourceInfo* merger, CosObj resources) {
  merger->grown = false;
  if (CosObjGetType(resources) != CosDict) return;
  merger->base = resources;
  // With the OPI workaround, copying XObjects that hold OPI with fonts
  // changes them (the forms get copies of their own): such a copy is made
  // now, whether anything is merged or not. Other resources are copied when
  // the first merge needs them, and stay shared when none does (the copies of
  // a data merge's master with a logo, after the first).
  // What the copy would do to the page's own objects first (forms, patterns,
  // Type 3 fonts and soft masks given the resources they lack) is done in any
  // case, as the copy always did it; the OPI answer is asked after it.
  const CosObj xobjects = CosDictGet(resources, atom.XObject);
  if (!gApplyOPIFix || CosObjGetType(xobjects) != CosDict) return;
  SMergeOPIAnswers& answers = *merger->opiAnswers;
  if (!CosObjIsIndirect(resources) || !CosObjEqual(resources, answers.readyResources)) {
    for (const Entry& e : Entries(resources))
      GiveDrawersTheirResources(merger->opiAnswers, CosNameValue(e.key), e.value, resources);
    answers.readyRepairChanges = OPIRepairWouldChange(merger, xobjects);
    answers.readyResources = CosObjIsIndirect(resources) ? resources : CosNewNull();
  }
  if (answers.readyRepairChanges) Materialise(merger);
}

CosObj MergeResourceCurrent(SMergeResourceInfo* merger) {
  return CosObjGetType(merger->base) == CosDict ? merger->base : Result(merger);
}

void MergeResourceDict(SMergeResourceInfo* merger, CosObj source, CosObj* renames) {
  Materialise(merger);
  merger->source = source;
  merger->renames = CosNewNull();
  for (const Entry& e : Entries(source)) {
    merger->category = CosNameValue(e.key);
    CosObj value = e.value;
    const ASAtom category = merger->category;
    GiveDrawersTheirResources(merger->opiAnswers, category, value, source);
    if (category == atom.XObject && CosObjGetType(value) == CosDict) {
      if (gApplyOPIFix) {
        const CosObj repaired = RepairOPIXObjects(OPITable(merger), value);
        if (!CosObjEqual(repaired, value)) {
          value = repaired;
          merger->cloned = true;
        }
      }
    }
    const CosObj result = Result(merger);
    const CosObj existing = CosDictGet(result, merger->category);
    const CosType type = CosObjGetType(value);
    if (CosObjGetType(existing) == CosNull) {
      merger->grown = true;
      if (type == CosDict && CosObjGetDoc(value) == TargetCos(merger)) {
        // One copy made inside the host: its direct values copied, its
        // indirect ones shared, its entries in the same order, as the loop
        // below would make it entry by entry (a manual's hundreds of graphics
        // states cost one call per page, not one per state).
        CosDictPut(result, merger->category, CopyDict(value, false));
      } else if (type == CosDict) {
        const CosObj dict = CosNewDict(TargetCos(merger), CosObjIsIndirect(value), 25);
        for (const Entry& c : Entries(value)) CosDictPut(dict, CosNameValue(c.key), CopyObjIfDirect(c.value));
        CosDictPut(result, merger->category, dict);
      } else if (type == CosArray) {
        const ASTArraySize n = CosArrayLength(value);
        const CosObj array = CosNewArray(TargetCos(merger), CosObjIsIndirect(value), n);
        for (ASTArraySize i = 0; i < n; ++i) CosArrayPut(array, i, CopyObjIfDirect(CosArrayGet(value, i)));
        CosDictPut(result, merger->category, array);
      } else {
        CosDictPut(result, merger->category, CopyObjIfDirect(value));
      }
      continue;
    }
    if (CosObjGetType(existing) != type) continue;
    if (type == CosDict) MergeCategoryDict(merger, existing, value);
    if (type == CosArray) MergeCategoryArray(merger, existing, value);
  }
  *renames = merger->renames;
}

const char* MergeSingleResource(SMergeResourceInfo* merger, const char* category, const char* wanted, CosObj object) {
  const CosDoc cos = TargetCos(merger);
  const ASAtom name = ASAtomFromString(wanted != nullptr ? wanted : "Q");
  const ASAtom categoryName = ASAtomFromString(category);
  // The very object under the wanted name already (every text of a merge
  // asks for its font again): nothing to merge. XObjects always take the
  // full way, which also looks at what a form needs.
  if (categoryName != atom.XObject) {
    const CosObj held = CosDictGet(MergeResourceCurrent(merger), categoryName);
    if (CosObjGetType(held) == CosDict && CosObjEqual(CosDictGet(held, name), object)) return ASAtomGetString(name);
  }
  const CosObj inner = CosNewDict(cos, false, 1);
  CosDictPut(inner, name, object);
  const CosObj outer = CosNewDict(cos, false, 1);
  CosDictPut(outer, categoryName, inner);
  CosObj renames;
  MergeResourceDict(merger, outer, &renames);
  // The wrappers go, both (the document would keep the inner one until it
  // closes); the object itself stays where the merge put it.
  CosDictRemove(inner, name);
  DestroyDirectObject(outer);
  ASAtom answer = name;
  if (CosObjGetType(renames) == CosDict) {
    const CosObj names = CosDictGet(renames, categoryName);
    const CosObj renamed = CosObjGetType(names) == CosDict ? CosDictGet(names, name) : CosNewNull();
    if (CosObjGetType(renamed) == CosName) answer = CosNameValue(renamed);
    CosObjDestroy(renames);
    merger->renames = CosNewNull();
  }
  // Callers write the name into content: a name found already in the result
  // may hold bytes that content text spells with "#xx".
  const char* text = ASAtomGetString(answer);
  const std::string spelt = ContentNameText(text);
  return spelt == text ? text : ASAtomGetString(ASAtomFromString(spelt.c_str()));
}

const char* MergeResourceKnownName(const SMergeResourceInfo* merger, const std::string& key) {
  const auto found = merger->knownNames.find(key);
  return found != merger->knownNames.end() ? found->second : nullptr;
}

void MergeResourceRememberName(SMergeResourceInfo* merger, const std::string& key, const char* name) {
  merger->knownNames[key] = name;
}

void MergeResourceProcSet(SMergeResourceInfo* merger, const char* procSet) {
  const CosDoc cos = TargetCos(merger);
  const ASAtom wanted = ASAtomFromString(procSet);
  // The name object is made only when it goes in: the document keeps every
  // object made until it closes, and a merge asks for the same names on
  // every page.
  auto holds = [wanted](CosObj names) {
    const ASTArraySize n = CosArrayLength(names);
    for (ASTArraySize i = 0; i < n; ++i) {
      const CosObj item = CosArrayGet(names, i);
      if (CosObjGetType(item) == CosName && CosNameValue(item) == wanted) return true;
    }
    return false;
  };
  if (CosObjGetType(merger->base) == CosDict) {
    const CosObj names = CosDictGet(merger->base, atom.ProcSet);
    if (CosObjGetType(names) == CosArray && holds(names)) return;
    Materialise(merger);
  }
  const CosObj result = Result(merger);
  CosObj array = CosDictGet(result, atom.ProcSet);
  if (CosObjGetType(array) != CosArray) {
    array = CosNewArray(cos, false, 1);
    CosArrayInsert(array, 0, CosNewName(cos, false, wanted));
    CosDictPut(result, atom.ProcSet, array);
    merger->grown = true;
    return;
  }
  if (holds(array)) return;
  CosArrayInsert(array, CosArrayLength(array), CosNewName(cos, false, wanted));
  merger->grown = true;
}

bool MergeResourceAddedToBase(SMergeResourceInfo* merger) { return merger->grown || merger->cloned; }

bool StatementIsResource(const char* start, const char* end, const char* opText, ASAtom* category, ASAtom* name,
                         std::string* nameCopy, const char** nameStart, const char** nameEnd) {
  if (opText == nullptr || std::strlen(opText) < 2) return false;
  const std::string op(opText);
  const char* operandsEnd = (opText >= start && opText <= end) ? opText : end;
  const Token* chosen = nullptr;
  const char* categoryText = nullptr;
  std::vector<Token> tokens;
  if (op == "ID" || op == "EI") {
    tokens = Tokens(start, end, true);
    for (std::size_t i = 0; i + 1 < tokens.size() && chosen == nullptr; ++i)
      if (tokens[i].isName && (TokenIs(tokens[i], "/CS") || TokenIs(tokens[i], "/ColorSpace")) && tokens[i + 1].isName)
        chosen = &tokens[i + 1];
    // /CS is preferred over /ColorSpace when both are given.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
      if (TokenIs(tokens[i], "/CS") && tokens[i + 1].isName) chosen = &tokens[i + 1];
    categoryText = "ColorSpace";
  } else {
    tokens = Tokens(start, operandsEnd, false);
    if (tokens.empty()) return false;
    if (op == "Tf" || op == "cs" || op == "CS" || op == "gs" || op == "sh" || op == "Do") {
      if (tokens[0].isName) chosen = &tokens[0];
      categoryText = op == "Tf"   ? "Font"
                     : op == "gs" ? "ExtGState"
                     : op == "sh" ? "Shading"
                     : op == "Do" ? "XObject"
                                  : "ColorSpace";
    } else if (op == "BDC" || op == "DP") {
      if (tokens.size() >= 2 && tokens[0].isName && tokens[1].isName) chosen = &tokens[1];
      categoryText = "Properties";
    } else if (op == "scn" || op == "SCN") {
      if (tokens.back().isName) chosen = &tokens.back();
      categoryText = "Pattern";
    }
  }
  if (chosen == nullptr || chosen->end - chosen->start < 2) return false;
  // The name as readers decode it ("/Im#22" names the resource "Im\""), the
  // form the host's dictionary keys take; a zero byte names no resource.
  const std::string text = ParseDecodeName(chosen->start + 1, chosen->end);
  if (text.find('\0') != std::string::npos) return false;
  *category = ASAtomFromString(categoryText);
  if (name != nullptr) *name = ASAtomFromString(text.c_str());
  if (nameCopy != nullptr) *nameCopy = text;
  if (nameStart != nullptr) *nameStart = chosen->start + 1;
  if (nameEnd != nullptr) *nameEnd = chosen->end;
  return true;
}

bool SubstituteResourceInStatement(std::string* statement, std::size_t* opOffset, CosObj renames) {
  if (CosObjGetType(renames) != CosDict || *opOffset > statement->size()) return false;
  const char* begin = statement->data();
  ASAtom category = ASAtomNull;
  std::string oldName;
  const char* nameStart = nullptr;
  const char* nameEnd = nullptr;
  if (!StatementIsResource(begin, begin + statement->size(), begin + *opOffset, &category, nullptr, &oldName,
                           &nameStart, &nameEnd))
    return false;
  const CosObj names = CosDictGet(renames, category);
  if (CosObjGetType(names) != CosDict) return false;
  const CosObj renamed = CosDictGet(names, ASAtomFromString(oldName.c_str()));
  if (CosObjGetType(renamed) != CosName) return false;
  const std::string newName = ContentNameText(ASAtomGetString(CosNameValue(renamed)));
  const std::size_t at = static_cast<std::size_t>(nameStart - begin);
  const std::size_t oldLength = static_cast<std::size_t>(nameEnd - nameStart);
  statement->replace(at, oldLength, newName);
  if (*opOffset >= at + oldLength) *opOffset = *opOffset + newName.size() - oldLength;
  return true;
}

bool SubstituteResourceInStatement(char* buffer, ASInt32* length, ASInt32 capacity, char** opText, CosObj renames) {
  std::string statement(buffer, static_cast<std::size_t>(*length));
  std::size_t opOffset = static_cast<std::size_t>(*opText - buffer);
  if (!SubstituteResourceInStatement(&statement, &opOffset, renames)) return false;
  if (statement.size() + 1 > static_cast<std::size_t>(capacity)) ASRaise(ContentErrorStatementTooLong());
  std::memcpy(buffer, statement.data(), statement.size());
  buffer[statement.size()] = '\0';
  *length = static_cast<ASInt32>(statement.size());
  *opText = buffer + opOffset;
  return true;
}

std::string CreateUniqueKeyString(CosObj dict, ASInt32* counter) {
  std::string name;
  for (;;) {
    // Built by a char insert: GCC 12 flags "Z" + string as an overlapping copy (-Wrestrict).
    name = std::to_string((*counter)++);
    name.insert(name.begin(), 'Z');
    if (CosObjGetType(dict) != CosDict || !CosDictKnown(dict, ASAtomFromString(name.c_str()))) break;
  }
  if (*counter > 200) *counter = 1;
  return name;
}

namespace {

// What draws with resources of its own when it has them: a form XObject (an
// annotation appearance may lack its /Subtype), a tiling pattern, a Type 3
// font (through its glyph procedures) or a graphics state's soft-mask group.
// The holder is the object that carries /Resources.
struct ContentHolder {
  CosObj holder{};
  std::vector<CosObj> streams;
};

// The names an inline image gives a device colour space, which are no resources.
bool IsDeviceColourSpaceName(const std::string& name) {
  for (const char* device : {"G", "RGB", "CMYK", "DeviceGray", "DeviceRGB", "DeviceCMYK"})
    if (name == device) return true;
  return false;
}

bool NameIs(CosObj dict, ASAtom key, ASAtom value) {
  const CosObj v = CosDictGet(dict, key);
  return CosObjGetType(v) == CosName && CosNameValue(v) == value;
}

ContentHolder HolderOf(CosObj resource) {
  ContentHolder h;
  if (CosObjGetType(resource) == CosStream) {
    const CosObj dict = CosStreamDict(resource);
    const CosObj patternType = CosDictGet(dict, atom.PatternType);
    const bool tiling = CosObjGetType(patternType) == CosInteger && CosIntegerValue(patternType) == 1;
    if (tiling || NameIs(dict, atom.Subtype, atom.Form) || !CosDictKnown(dict, atom.Subtype)) {
      h.holder = resource;
      h.streams.push_back(resource);
    }
  } else if (CosObjGetType(resource) == CosDict) {
    const CosObj mask = CosDictGet(resource, atom.SMask);
    if (NameIs(resource, atom.Subtype, atom.Type3)) {
      h.holder = resource;
      for (const Entry& e : Entries(CosDictGet(resource, atom.CharProcs)))
        if (CosObjGetType(e.value) == CosStream) h.streams.push_back(e.value);
    } else if (CosObjGetType(mask) == CosDict && IsForm(CosDictGet(mask, atom.G))) {
      h.holder = CosDictGet(mask, atom.G);
      h.streams.push_back(h.holder);
    }
  }
  return h;
}

// Nested holders without resources of their own get theirs from the same
// parent; a holder takes its /Resources before its content is read, so a
// cycle ends there, and the depth bounds long chains.
constexpr int kMinimalResourcesDepth = 16;

void GenerateMinimalResources(const ContentHolder& h, CosObj parent, CosObj fallback, int depth) {
  if (CosObjGetType(h.holder) == CosNull || CosObjGetType(OwnResources(h.holder)) == CosDict) return;
  const CosObj holderDict = CosObjGetType(h.holder) == CosStream ? CosStreamDict(h.holder) : h.holder;
  const CosDoc cos = CosObjGetDoc(h.holder);
  const CosObj resources = CosNewDict(cos, false, 7);
  const CosObj procSet = CosNewArray(cos, false, 5);
  ASTArraySize i = 0;
  for (const char* p : {"PDF", "Text", "ImageB", "ImageC", "ImageI"})
    CosArrayPut(procSet, i++, CosNewName(cos, false, ASAtomFromString(p)));
  CosDictPut(resources, atom.ProcSet, procSet);
  CosDictPut(holderDict, atom.Resources, resources);
  const CosObj parentSpaces = ResourceCategory(parent, atom.ColorSpace);
  if (CosObjGetType(parentSpaces) == CosDict) {
    static const ASAtom keys[3] = {ASAtomFromString("DefaultGray"), ASAtomFromString("DefaultRGB"),
                                   ASAtomFromString("DefaultCMYK")};
    bool any = false;
    for (ASAtom k : keys) any = any || CosDictKnown(parentSpaces, k);
    if (any) {
      const CosObj spaces = CosNewDict(cos, true, 10);
      for (ASAtom k : keys) CosDictPut(spaces, k, CopyObjIfDirect(CosDictGet(parentSpaces, k)));
      CosDictPut(resources, atom.ColorSpace, spaces);
    }
  }
  std::vector<CosObj> copied;
  for (const CosObj stream : h.streams) {
    WalkForm(stream, [&](const char* buffer, ASInt32 length, const char* opText) {
      ASAtom category = ASAtomNull;
      ASAtom name = ASAtomNull;
      if (!StatementIsResource(buffer, buffer + length, opText, &category, &name, nullptr, nullptr, nullptr)) return;
      CosObj found = ResourceNamed(parent, category, name);
      if (CosObjGetType(found) == CosNull) found = ResourceNamed(fallback, category, name);
      if (CosObjGetType(found) == CosNull) return;
      CosObj own = CosDictGet(resources, category);
      if (CosObjGetType(own) != CosDict) {
        own = CosNewDict(cos, true, 5);
        CosDictPut(resources, category, own);
      }
      if (CosDictKnown(own, name)) return;
      CosDictPut(own, name, CopyObjIfDirect(found));
      copied.push_back(CosDictGet(own, name));
    });
  }
  if (depth <= 0) return;
  for (const CosObj c : copied) GenerateMinimalResources(HolderOf(c), parent, fallback, depth - 1);
}

}  // namespace

bool DoesSubstreamNeedResources(CosObj xobject) {
  InitGlobalAtomTable();
  const ContentHolder h = HolderOf(xobject);
  if (CosObjGetType(h.holder) == CosNull || CosObjGetType(OwnResources(h.holder)) == CosDict) return false;
  bool needs = false;
  for (const CosObj stream : h.streams) {
    if (needs) break;
    WalkForm(stream, [&needs](const char* buffer, ASInt32 length, const char* opText) {
      for (const char* op : {"BDC", "cs", "CS", "Do", "DP", "gs", "scn", "SCN", "Tf", "sh"})
        if (std::strcmp(opText, op) == 0) needs = true;
      // An inline image (read as one statement ending in "EI") needs the
      // colour space it names, unless the name is a device space's.
      ASAtom category = ASAtomNull;
      std::string name;
      if (std::strcmp(opText, "EI") == 0 &&
          StatementIsResource(buffer, buffer + length, opText, &category, nullptr, &name, nullptr, nullptr) &&
          !IsDeviceColourSpaceName(name))
        needs = true;
    });
  }
  return needs;
}

void SubstreamGenerateMinimalResources(CosObj xobject, CosObj parentResources, CosObj fallbackResources) {
  InitGlobalAtomTable();
  if (CosObjGetType(parentResources) != CosDict && CosObjGetType(fallbackResources) != CosDict) return;
  GenerateMinimalResources(HolderOf(xobject), parentResources, fallbackResources, kMinimalResourcesDepth);
}
