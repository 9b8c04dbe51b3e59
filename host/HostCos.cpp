// Cos objects over qpdf: the entries of the Cos table for objects, their
// values, dictionaries and arrays, and Cos documents.
//
// qpdf's object handles carry no document-independent identity that a plain
// value could hold, so the host numbers the objects it hands out: indirect
// objects by (object number, generation), direct objects by qpdf's object
// address (the entry keeps the object alive, so the address is never reused).
// The entry also records whether a direct object sits in a container: the
// host's rule that a direct string, array or dictionary lives in one
// container only is checked on every put. Streams are in HostCosStreams.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "HostDocument.h"

namespace zvhost {
namespace {

bool IsComposite(QPDFObjectHandle h) {
  return h.isString() || h.isArray() || h.isDictionary();
}

std::string KeyOf(ASAtom key) {
  const char* text = ASAtomGetString(key);
  if (text == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  return std::string("/") + text;
}

// The dictionary a put, get or enumeration works on: a dictionary itself or
// the dictionary of a stream.
QPDFObjectHandle DictOf(QPDFObjectHandle h) {
  if (h.isDictionary()) return h;
  if (h.isStream()) return h.getDict();
  RaiseHost(ErrSysCos, cosErrExpectedType);
}

// True when target is reachable from h through direct objects only (a put of
// h into target would close a loop). Depth is bounded by the nesting limit.
bool ReachesDirectly(QPDFObjectHandle h, const void* target, int depth) {
  if (depth > 500) RaiseHost(ErrSysCos, cosErrNestingTooDeep);
  if (h.isIndirect()) return false;
  QPDFObjectHandle copy = h;
  if (copy.getObjectPtr() == target) return true;
  if (copy.isArray()) {
    for (auto& item : copy.getArrayAsVector())
      if (ReachesDirectly(item, target, depth + 1)) return true;
  } else if (copy.isDictionary()) {
    for (auto& [k, v] : copy.getDictAsMap())
      if (ReachesDirectly(v, target, depth + 1)) return true;
  }
  return false;
}

// Checks that value may be stored in container (same document, not already
// in another container, no loop) and answers its handle.
QPDFObjectHandle CheckPutValue(_t_CosDoc* doc, QPDFObjectHandle container, CosObj value,
                               QPDFObjectHandle current) {
  if (value.id == 0) return QPDFObjectHandle::newNull();
  _t_CosDoc* valueDoc = nullptr;
  CosEntry& entry = CosEntryOf(value, &valueDoc);
  if (valueDoc != doc) RaiseHost(ErrSysCos, cosErrDocMismatch);
  QPDFObjectHandle h = entry.handle;
  if (!h.isIndirect() && IsComposite(h)) {
    const bool sameSlot = current.getObjectPtr() == h.getObjectPtr();
    if (entry.contained && !sameSlot) RaiseHost(ErrSysCos, cosErrAlreadyInContainer);
    if (ReachesDirectly(h, container.getObjectPtr(), 0)) RaiseHost(ErrSysCos, cosErrCyclic);
  }
  entry.contained = true;
  return h;
}

CosObj NewObject(CosDoc cosDoc, bool indirect, QPDFObjectHandle h, bool asFloat = false) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  if (indirect) {
    h = doc->qpdf->makeIndirectObject(h);
    CosMarkDirty(doc);
  }
  CosObj obj = CosWrap(doc, h, false);
  if (asFloat && obj.id != 0) doc->objects[obj.id].madeAsFloat = true;
  return obj;
}

double NumberOf(CosObj obj) {
  QPDFObjectHandle h = CosHandle(obj);
  if (h.isInteger()) return static_cast<double>(h.getIntValue());
  if (h.isReal()) {
    const double v = h.getNumericValue();
    return std::isfinite(v) ? v : 0.0;
  }
  RaiseHost(ErrSysCos, cosErrExpectedType);
}

}  // namespace

// ---- registry of handed-out objects ----

CosEntry& CosEntryOf(CosObj obj, _t_CosDoc** docOut) {
  _t_CosDoc* doc = CosDocBySerial(obj.doc);
  if (doc == nullptr || obj.id == 0 || obj.id >= doc->objects.size() || !doc->objects[obj.id].live)
    RaiseHost(ErrSysCos, cosErrInvalidObj);
  if (docOut) *docOut = doc;
  return doc->objects[obj.id];
}

QPDFObjectHandle CosHandle(CosObj obj) {
  if (obj.id == 0) return QPDFObjectHandle::newNull();
  return CosEntryOf(obj, nullptr).handle;
}

CosObj CosWrap(_t_CosDoc* doc, QPDFObjectHandle h, bool contained) {
  if (!h.isInitialized() || h.isNull()) return CosObj{};
  ASUns32 id = 0;
  if (h.isIndirect()) {
    const QPDFObjGen og = h.getObjGen();
    auto it = doc->indirectIds.find(og);
    if (it != doc->indirectIds.end()) return CosObj{doc->serial, it->second};
    id = static_cast<ASUns32>(doc->objects.size());
    doc->indirectIds.emplace(og, id);
  } else {
    const void* key = h.getObjectPtr();
    auto it = doc->directIds.find(key);
    if (it != doc->directIds.end()) {
      if (contained) doc->objects[it->second].contained = true;
      return CosObj{doc->serial, it->second};
    }
    id = static_cast<ASUns32>(doc->objects.size());
    doc->directIds.emplace(key, id);
  }
  CosEntry entry;
  entry.handle = h;
  entry.live = true;
  entry.contained = contained;
  doc->objects.push_back(std::move(entry));
  return CosObj{doc->serial, id};
}

void CosForget(_t_CosDoc* doc, QPDFObjectHandle h) {
  if (!h.isInitialized() || h.isIndirect()) return;
  auto it = doc->directIds.find(h.getObjectPtr());
  if (it != doc->directIds.end()) doc->objects[it->second].contained = false;
}

void CosMarkDirty(_t_CosDoc* doc) { doc->dirty = true; }

QPDFObjectHandle BoxNumber(_t_CosDoc* doc, double v) {
  QPDFObjectHandle number = QPDFObjectHandle::newReal(v, 4, true);
  const auto [it, added] = doc->boxNumbers.try_emplace(number.getRealValue(), number);
  return it->second;
}

// ---- objects ----

CosType CosObjGetType(CosObj obj) {
  if (obj.id == 0) return CosNull;
  _t_CosDoc* doc = nullptr;
  CosEntry& entry = CosEntryOf(obj, &doc);
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&]() -> CosType {
    QPDFObjectHandle h = entry.handle;
    if (h.isNull()) return CosNull;
    if (h.isInteger()) return CosInteger;
    if (h.isReal()) {
      if (entry.madeAsFloat) return CosReal;
      return std::fabs(h.getNumericValue()) < 32767.0 ? CosFixed : CosReal;
    }
    if (h.isBool()) return CosBoolean;
    if (h.isName()) return CosName;
    if (h.isString()) return CosString;
    if (h.isDictionary()) return CosDict;
    if (h.isArray()) return CosArray;
    if (h.isStream()) return CosStream;
    return CosNull;
  });
}

ASBool CosObjIsIndirect(CosObj obj) {
  if (obj.id == 0) return false;
  return CosHandle(obj).isIndirect();
}

CosDoc CosObjGetDoc(CosObj obj) {
  if (obj.id == 0) RaiseHost(ErrSysCos, cosErrInvalidObj);
  _t_CosDoc* doc = nullptr;
  CosEntryOf(obj, &doc);
  return doc;
}

ASBool CosObjEqual(CosObj a, CosObj b) { return a.doc == b.doc && a.id == b.id; }

ASUns32 CosObjHash(CosObj obj) {
  if (obj.id == 0) return 0;
  QPDFObjectHandle h = CosHandle(obj);
  if (h.isIndirect()) {
    const QPDFObjGen og = h.getObjGen();
    return static_cast<ASUns32>(og.getObj()) * 31u + static_cast<ASUns32>(og.getGen());
  }
  return obj.id * 2654435761u + obj.doc;
}

ASBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* clientData) {
  if (proc == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  if (obj.id == 0) return true;
  _t_CosDoc* doc = nullptr;
  CosEntryOf(obj, &doc);
  QPDFObjectHandle h = CosHandle(obj);
  if (h.isArray()) {
    std::vector<QPDFObjectHandle> items = GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] { return h.getArrayAsVector(); });
    for (auto& item : items)
      if (!proc(CosObj{}, CosWrap(doc, item, true), clientData)) return false;
    return true;
  }
  if (!h.isDictionary() && !h.isStream()) return true;
  QPDFObjectHandle dict = DictOf(h);
  CosObj dictObj = h.isStream() ? CosWrap(doc, dict, true) : obj;
  // Keys of the file in qpdf's (sorted) order, then keys put in this
  // session in the order they were put.
  const CosEntry& dictEntry = doc->objects[dictObj.id];
  // The names are taken before the first call: the procedure may change the dictionary.
  std::vector<std::string> added;
  if (dictEntry.extra != nullptr)
    for (ASAtom key : dictEntry.extra->addedKeys) added.push_back(KeyOf(key));
  std::vector<std::string> order;
  if (added.empty()) {
    for (auto& key : dict.getKeys()) order.push_back(key);
  } else {
    const std::set<std::string> addedSet(added.begin(), added.end());
    for (auto& key : dict.getKeys())
      if (!addedSet.count(key)) order.push_back(key);
    order.insert(order.end(), added.begin(), added.end());
  }
  for (const std::string& key : order) {
    QPDFObjectHandle value = dict.getKey(key);
    if (value.isNull()) continue;  // removed or null during the enumeration
    CosObj keyObj;
    auto named = doc->nameIds.find(key);
    if (named != doc->nameIds.end()) {
      keyObj = CosObj{doc->serial, named->second};
    } else {
      keyObj = CosWrap(doc, QPDFObjectHandle::newName(key), false);
      doc->nameIds.emplace(key, keyObj.id);
    }
    if (!proc(keyObj, CosWrap(doc, value, true), clientData)) return false;
  }
  return true;
}

void CosObjDestroy(CosObj obj) {
  if (obj.id == 0) return;
  _t_CosDoc* doc = nullptr;
  CosEntry& entry = CosEntryOf(obj, &doc);
  QPDFObjectHandle h = entry.handle;
  if (h.isIndirect()) {
    const QPDFObjGen og = h.getObjGen();
    GuardQpdf(ErrSysCos, cosErrInvalidObj, [&] { doc->qpdf->replaceObject(og, QPDFObjectHandle::newNull()); });
    doc->indirectIds.erase(og);
    CosMarkDirty(doc);
  } else {
    doc->directIds.erase(h.getObjectPtr());
  }
  entry = CosEntry{};
}

CosID CosObjGetID(CosObj obj) {
  QPDFObjectHandle h = CosHandle(obj);
  return h.isIndirect() ? static_cast<CosID>(h.getObjectID()) : 0;
}

CosGeneration CosObjGetGeneration(CosObj obj) {
  QPDFObjectHandle h = CosHandle(obj);
  return h.isIndirect() ? static_cast<CosGeneration>(h.getGeneration()) : 0;
}

// ---- constructors ----

CosObj CosNewNull() { return CosObj{}; }

CosObj CosNewInteger(CosDoc doc, ASBool indirect, ASInt32 value) {
  return NewObject(doc, indirect, QPDFObjectHandle::newInteger(value));
}

CosObj CosNewFixed(CosDoc doc, ASBool indirect, ASFixed value) {
  const double v = static_cast<double>(value) / 65536.0;
  return NewObject(doc, indirect, QPDFObjectHandle::newReal(v, 5, true));
}

CosObj CosNewFloat(CosDoc doc, ASBool indirect, float value) {
  if (!std::isfinite(value)) RaiseHost(ErrSysNone, genErrBadParm);
  return NewObject(doc, indirect, QPDFObjectHandle::newReal(static_cast<double>(value), 6, true), true);
}

CosObj CosNewBoolean(CosDoc doc, ASBool indirect, ASBool value) {
  return NewObject(doc, indirect, QPDFObjectHandle::newBool(value != 0));
}

CosObj CosNewName(CosDoc doc, ASBool indirect, ASAtom name) {
  return NewObject(doc, indirect, QPDFObjectHandle::newName(KeyOf(name)));
}

CosObj CosNewString(CosDoc doc, ASBool indirect, const char* str, ASTArraySize nBytes) {
  if (str == nullptr && nBytes != 0) RaiseHost(ErrSysNone, genErrBadParm);
  return NewObject(doc, indirect, QPDFObjectHandle::newString(std::string(str ? str : "", nBytes)));
}

CosObj CosNewArray(CosDoc doc, ASBool indirect, ASTArraySize) {
  return NewObject(doc, indirect, QPDFObjectHandle::newArray());
}

CosObj CosNewDict(CosDoc doc, ASBool indirect, ASTArraySize) {
  return NewObject(doc, indirect, QPDFObjectHandle::newDictionary());
}

// ---- values ----

ASInt32 CosIntegerValue(CosObj obj) {
  const double v = NumberOf(obj);
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<ASInt32>(v);
}

ASFixed CosFixedValue(CosObj obj) {
  const double v = NumberOf(obj) * 65536.0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return static_cast<ASFixed>(0x80000000);
  return static_cast<ASFixed>(std::lround(v));
}

float CosFloatValue(CosObj obj) { return static_cast<float>(NumberOf(obj)); }

ASBool CosBooleanValue(CosObj obj) {
  QPDFObjectHandle h = CosHandle(obj);
  if (!h.isBool()) RaiseHost(ErrSysCos, cosErrExpectedType);
  return h.getBoolValue();
}

ASAtom CosNameValue(CosObj obj) {
  QPDFObjectHandle h = CosHandle(obj);
  if (!h.isName()) RaiseHost(ErrSysCos, cosErrExpectedType);
  const std::string name = h.getName();
  return ASAtomFromString(name.size() > 1 ? name.c_str() + 1 : "");
}

const char* CosStringValue(CosObj obj, ASTArraySize* nBytes) {
  CosEntry& entry = CosEntryOf(obj, nullptr);
  QPDFObjectHandle h = entry.handle;
  if (!h.isString()) RaiseHost(ErrSysCos, cosErrExpectedType);
  std::string& cache = entry.Extra().stringCache;
  cache = h.getStringValue();
  if (nBytes) *nBytes = static_cast<ASTArraySize>(cache.size());
  return cache.c_str();
}

char* CosCopyStringValue(CosObj obj, ASTArraySize* nBytes) {
  ASTArraySize n = 0;
  const char* s = CosStringValue(obj, &n);
  char* copy = static_cast<char*>(ASmalloc(n + 1));
  if (copy == nullptr) RaiseHost(ErrSysNone, genErrNoMemory);
  std::memcpy(copy, s, n);
  copy[n] = '\0';
  if (nBytes) *nBytes = n;
  return copy;
}

// ---- dictionaries ----

CosObj CosDictGet(CosObj dict, ASAtom key) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(dict, &doc);
  const std::string k = KeyOf(key);
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    QPDFObjectHandle d = DictOf(CosHandle(dict));
    return CosWrap(doc, d.getKey(k), true);
  });
}

ASBool CosDictKnown(CosObj dict, ASAtom key) {
  const std::string k = KeyOf(key);
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    QPDFObjectHandle d = DictOf(CosHandle(dict));
    return d.hasKey(k) && !d.getKey(k).isNull();
  });
}

void CosDictPut(CosObj dict, ASAtom key, CosObj value) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(dict, &doc);
  const std::string k = KeyOf(key);
  QPDFObjectHandle h = CosHandle(dict);
  QPDFObjectHandle d = DictOf(h);
  CosObj dictObj = h.isStream() ? CosWrap(doc, d, true) : dict;
  QPDFObjectHandle current = d.getKey(k);
  QPDFObjectHandle v = CheckPutValue(doc, d, value, current);
  GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] { d.replaceKey(k, v); });
  if (current.getObjectPtr() != v.getObjectPtr()) CosForget(doc, current);
  // The record of added keys is made only when a key is added.
  CosEntry& dictEntry = doc->objects[dictObj.id];
  if (v.isNull()) {
    if (dictEntry.extra != nullptr) {
      auto& added = dictEntry.extra->addedKeys;
      added.erase(std::remove(added.begin(), added.end(), key), added.end());
    }
  } else if (current.isNull()) {
    auto& added = dictEntry.Extra().addedKeys;
    if (std::find(added.begin(), added.end(), key) == added.end()) added.push_back(key);
  }
  CosMarkDirty(doc);
}

void CosDictRemove(CosObj dict, ASAtom key) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(dict, &doc);
  const std::string k = KeyOf(key);
  QPDFObjectHandle h = CosHandle(dict);
  QPDFObjectHandle d = DictOf(h);
  if (!d.hasKey(k)) return;
  CosForget(doc, d.getKey(k));
  d.removeKey(k);
  CosObj dictObj = h.isStream() ? CosWrap(doc, d, true) : dict;
  CosEntry& dictEntry = doc->objects[dictObj.id];
  if (dictEntry.extra != nullptr) {
    auto& added = dictEntry.extra->addedKeys;
    added.erase(std::remove(added.begin(), added.end(), key), added.end());
  }
  CosMarkDirty(doc);
}

// ---- arrays ----

namespace {
QPDFObjectHandle ArrayOf(CosObj array) {
  QPDFObjectHandle h = CosHandle(array);
  if (!h.isArray()) RaiseHost(ErrSysCos, cosErrExpectedType);
  return h;
}
}  // namespace

ASTArraySize CosArrayLength(CosObj array) {
  return static_cast<ASTArraySize>(ArrayOf(array).getArrayNItems());
}

CosObj CosArrayGet(CosObj array, ASTArraySize index) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(array, &doc);
  QPDFObjectHandle a = ArrayOf(array);
  if (index >= static_cast<ASTArraySize>(a.getArrayNItems())) return CosObj{};
  return GuardQpdf(ErrSysCos, cosErrBadSyntax,
                   [&] { return CosWrap(doc, a.getArrayItem(static_cast<int>(index)), true); });
}

void CosArrayPut(CosObj array, ASTArraySize index, CosObj value) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(array, &doc);
  QPDFObjectHandle a = ArrayOf(array);
  const auto n = static_cast<ASTArraySize>(a.getArrayNItems());
  // Putting beyond the end pads with nulls, within reason.
  if (index > n + 1000000) RaiseHost(ErrSysCos, cosErrBadIndex);
  QPDFObjectHandle current = index < n ? a.getArrayItem(static_cast<int>(index)) : QPDFObjectHandle::newNull();
  QPDFObjectHandle v = CheckPutValue(doc, a, value, current);
  // Putting beyond the end grows the array with nulls, as the host promises.
  for (ASTArraySize i = n; i < index; ++i) a.appendItem(QPDFObjectHandle::newNull());
  if (index < n) {
    a.setArrayItem(static_cast<int>(index), v);
    if (current.getObjectPtr() != v.getObjectPtr()) CosForget(doc, current);
  } else {
    a.appendItem(v);
  }
  CosMarkDirty(doc);
}

void CosArrayInsert(CosObj array, ASTArraySize index, CosObj value) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(array, &doc);
  QPDFObjectHandle a = ArrayOf(array);
  const auto n = static_cast<ASTArraySize>(a.getArrayNItems());
  if (index > n) RaiseHost(ErrSysCos, cosErrBadIndex);
  QPDFObjectHandle v = CheckPutValue(doc, a, value, QPDFObjectHandle::newNull());
  if (index == n)
    a.appendItem(v);
  else
    a.insertItem(static_cast<int>(index), v);
  CosMarkDirty(doc);
}

void CosArrayRemoveNth(CosObj array, ASTArraySize index) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(array, &doc);
  QPDFObjectHandle a = ArrayOf(array);
  if (index >= static_cast<ASTArraySize>(a.getArrayNItems())) RaiseHost(ErrSysCos, cosErrBadIndex);
  CosForget(doc, a.getArrayItem(static_cast<int>(index)));
  a.eraseItem(static_cast<int>(index));
  CosMarkDirty(doc);
}

// ---- Cos documents ----

CosObj CosDocGetRoot(CosDoc cosDoc) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] { return CosWrap(doc, doc->qpdf->getRoot(), true); });
}

CosObj CosDocGetInfoDict(CosDoc cosDoc) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    QPDFObjectHandle trailer = doc->qpdf->getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
      // Every document has an Info dictionary from the clients' view.
      info = doc->qpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", info);
    }
    return CosWrap(doc, info, true);
  });
}

void CosDocSetDirty(CosDoc cosDoc, ASBool isDirty) { CheckCosDoc(cosDoc)->dirty = isDirty != 0; }

ASBool CosDocIsDirty(CosDoc cosDoc) { return CheckCosDoc(cosDoc)->dirty; }

CosObj CosDocGetObjByID(CosDoc cosDoc, CosID objNum) {
  _t_CosDoc* doc = CheckCosDoc(cosDoc);
  if (objNum == 0 || objNum > 0x7FFFFFFF) return CosObj{};
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    QPDFObjectHandle h = doc->qpdf->getObjectByID(static_cast<int>(objNum), 0);
    return CosWrap(doc, h, true);
  });
}

}  // namespace zvhost
