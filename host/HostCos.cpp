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
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "HostDocument.h"

namespace zvhost {
namespace {

bool IsComposite(QPDFObjectHandle h) { return h.isString() || h.isArray() || h.isDictionary(); }

// The key text of an atom ("/" and its name), made once per atom: atoms live
// until the process ends, and every dictionary get and put names its key by
// atom. A deque, so that texts handed out stay where they are as it grows.
const std::string& KeyOf(ASAtom key) {
  static std::deque<std::string> keys;
  if (key < keys.size() && !keys[key].empty()) return keys[key];
  const char* text = ASAtomGetString(key);
  if (text == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  if (key >= keys.size()) keys.resize(static_cast<std::size_t>(key) + 1);
  keys[key] = std::string("/") + text;
  return keys[key];
}

// qpdf keeps a '#' of a name that two hex digits do not follow (a stray '#',
// which readers take as the character itself) as a zero byte in the name it
// decodes; an atom holds it as '#', as the content-stream reader decodes such
// a name. The key of the dictionary for the atom: the atom's key text, else,
// when the dictionary holds no such key but holds the text with its '#'
// bytes as qpdf keeps stray ones, that text (held in *stray).
const std::string& KeyIn(QPDFObjectHandle dict, ASAtom key, std::string* stray) {
  const std::string& k = KeyOf(key);
  if (k.find('#') == std::string::npos || dict.hasKey(k)) return k;
  *stray = k;
  std::replace(stray->begin(), stray->end(), '#', '\0');
  return dict.hasKey(*stray) ? *stray : k;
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
    for (auto& item : copy.aitems())
      if (ReachesDirectly(item, target, depth + 1)) return true;
  } else if (copy.isDictionary()) {
    for (auto& [k, v] : copy.ditems())
      if (ReachesDirectly(v, target, depth + 1)) return true;
  }
  return false;
}

// Checks that value may be stored in container (same document, not already
// in another container, no loop) and answers its handle.
QPDFObjectHandle CheckPutValue(_t_CosDoc* doc, QPDFObjectHandle container, CosObj value, QPDFObjectHandle current) {
  if (value.id == 0) return QPDFObjectHandle::newNull();
  _t_CosDoc* valueDoc = nullptr;
  CosEntry& entry = CosEntryOf(value, &valueDoc);
  if (valueDoc != doc) RaiseHost(ErrSysCos, cosErrDocMismatch);
  QPDFObjectHandle h = entry.handle;
  if (!h.isIndirect() && IsComposite(h)) {
    const bool sameSlot = current.getObjectPtr() == h.getObjectPtr();
    if (entry.contained && !sameSlot) RaiseHost(ErrSysCos, cosErrAlreadyInContainer);
    // Only a direct container can be met again inside the value's direct
    // objects (the walk stops at indirect ones).
    if (!container.isIndirect() && ReachesDirectly(h, container.getObjectPtr(), 0)) RaiseHost(ErrSysCos, cosErrCyclic);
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

std::size_t DirectIndex::Home(const void* key) const {
  std::uint64_t v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 4;
  v *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(v ^ (v >> 29)) & (slots_.size() - 1);
}

ASUns32 DirectIndex::Find(const void* key, CosEntryTable& entries) const {
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(key);; i = (i + 1) & mask) {
    const ASUns32 id = slots_[i];
    if (id == 0 || entries[id].handle.getObjectPtr() == key) return id;
  }
}

void DirectIndex::Insert(const void* key, ASUns32 id, CosEntryTable& entries) {
  if (2 * (count_ + 1) > slots_.size()) {
    // Doubled and filled again from the records (each holds its object).
    std::vector<ASUns32> old(std::max<std::size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    for (ASUns32 other : old)
      if (other != 0) {
        std::size_t i = Home(entries[other].handle.getObjectPtr());
        while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = other;
      }
  }
  std::size_t i = Home(key);
  while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = id;
  ++count_;
}

void DirectIndex::Erase(const void* key, CosEntryTable& entries) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Home(key);
  for (;; i = (i + 1) & mask) {
    if (slots_[i] == 0) return;
    if (entries[slots_[i]].handle.getObjectPtr() == key) break;
  }
  // Later slots of the same run move back into the gap when their home
  // lies at or before it (linear probing keeps no tombstones).
  for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const std::size_t home = Home(entries[slots_[j]].handle.getObjectPtr());
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (!stays) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = 0;
  --count_;
}

namespace {
// How far beyond the records handed out the vector of object numbers may
// reach: a file's object numbers are dense, but one far number must not make
// a vector of billions.
bool Dense(std::size_t number, std::size_t count) { return number < 8 * (count + 4096); }
}  // namespace

ASUns32 IndirectIndex::Find(QPDFObjGen og) const {
  const int number = og.getObj();
  if (og.getGen() == 0 && number > 0 && static_cast<std::size_t>(number) < byNumber_.size())
    return byNumber_[static_cast<std::size_t>(number)];
  if (others_.empty()) return 0;
  auto it = others_.find(og);
  return it == others_.end() ? 0 : it->second;
}

void IndirectIndex::Insert(QPDFObjGen og, ASUns32 id) {
  ++count_;
  const int number = og.getObj();
  if (og.getGen() == 0 && number > 0) {
    const auto n = static_cast<std::size_t>(number);
    if (n >= byNumber_.size() && Dense(n, count_)) {
      byNumber_.resize(std::max(n + 1, byNumber_.size() + byNumber_.size() / 2), 0);
      // Numbers kept aside while they were far now belong to the vector.
      for (auto it = others_.begin(); it != others_.end();) {
        const int other = it->first.getObj();
        if (it->first.getGen() == 0 && static_cast<std::size_t>(other) < byNumber_.size()) {
          byNumber_[static_cast<std::size_t>(other)] = it->second;
          it = others_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (n < byNumber_.size()) {
      byNumber_[n] = id;
      return;
    }
  }
  others_[og] = id;
}

void IndirectIndex::Erase(QPDFObjGen og) {
  const int number = og.getObj();
  if (og.getGen() == 0 && number > 0 && static_cast<std::size_t>(number) < byNumber_.size()) {
    ASUns32& slot = byNumber_[static_cast<std::size_t>(number)];
    if (slot != 0) --count_;
    slot = 0;
    return;
  }
  count_ -= others_.erase(og);
}

// The list runs newest first, so that noting a key is one node at its head
// whatever the dictionary holds (an imposition dictionary gets an entry for
// each of up to a million placements on a sheet). A key is noted only when it
// was absent, so it is in the list once; one removed behind the record's back
// (by qpdf calls on the dictionary itself) and put again is there twice, and
// keeps its first place.
std::vector<ASAtom> AddedKeys(_t_CosDoc* doc, const CosEntry& entry) {
  std::vector<ASAtom> keys;
  for (ASUns32 n = entry.addedKeys; n != 0; n = doc->addedKeyNodes[n].next) keys.push_back(doc->addedKeyNodes[n].key);
  std::reverse(keys.begin(), keys.end());
  if (keys.size() > 1) {
    std::unordered_set<ASAtom> seen;
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](ASAtom key) { return !seen.insert(key).second; }),
               keys.end());
  }
  return keys;
}

void NoteAddedKey(_t_CosDoc* doc, CosEntry& entry, ASAtom key) {
  ASUns32 node = doc->freeAddedKeyNodes;
  if (node != 0) {
    doc->freeAddedKeyNodes = doc->addedKeyNodes[node].next;
  } else {
    node = static_cast<ASUns32>(doc->addedKeyNodes.size());
    doc->addedKeyNodes.emplace_back();
  }
  doc->addedKeyNodes[node] = AddedKeyNode{key, entry.addedKeys};
  entry.addedKeys = node;
}

void ForgetAddedKey(_t_CosDoc* doc, CosEntry& entry, ASAtom key) {
  ASUns32* link = &entry.addedKeys;
  while (*link != 0) {
    const ASUns32 n = *link;
    if (doc->addedKeyNodes[n].key == key) {
      *link = doc->addedKeyNodes[n].next;
      doc->addedKeyNodes[n] = AddedKeyNode{0, doc->freeAddedKeyNodes};
      doc->freeAddedKeyNodes = n;
      continue;  // a key put twice (see AddedKeys) goes entirely
    }
    link = &doc->addedKeyNodes[n].next;
  }
}

namespace {
// Empties a record whose object left the indexes: its key list and string
// go, and its number is never handed out again.
void ClearEntry(_t_CosDoc* doc, ASUns32 id) {
  CosEntry& entry = doc->objects[id];
  while (entry.addedKeys != 0) {
    const ASUns32 n = entry.addedKeys;
    entry.addedKeys = doc->addedKeyNodes[n].next;
    doc->addedKeyNodes[n] = AddedKeyNode{0, doc->freeAddedKeyNodes};
    doc->freeAddedKeyNodes = n;
  }
  doc->stringCache.erase(id);
  entry = CosEntry{};
}
}  // namespace

void CosDropEntry(_t_CosDoc* doc, ASUns32 id) {
  CosEntry& entry = doc->objects[id];
  if (!entry.live) return;
  if (entry.handle.isIndirect()) doc->indirectIds.Erase(entry.handle.getObjGen());
  else doc->directIds.Erase(entry.handle.getObjectPtr(), doc->objects);
  ClearEntry(doc, id);
}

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
    if (const ASUns32 found = doc->indirectIds.Find(og); found != 0) return CosObj{doc->serial, found};
    id = doc->objects.Add();
    doc->indirectIds.Insert(og, id);
  } else {
    const void* key = h.getObjectPtr();
    if (const ASUns32 found = doc->directIds.Find(key, doc->objects); found != 0) {
      if (contained) doc->objects[found].contained = true;
      return CosObj{doc->serial, found};
    }
    id = doc->objects.Add();
    doc->objects[id].handle = h;  // the index reads the address back from the record
    doc->directIds.Insert(key, id, doc->objects);
  }
  CosEntry& entry = doc->objects[id];
  entry.handle = h;
  entry.live = true;
  entry.contained = contained;
  return CosObj{doc->serial, id};
}

void CosForget(_t_CosDoc* doc, QPDFObjectHandle h) {
  if (!h.isInitialized() || h.isIndirect()) return;
  if (const ASUns32 id = doc->directIds.Find(h.getObjectPtr(), doc->objects); id != 0)
    doc->objects[id].contained = false;
}

void CosMarkDirty(_t_CosDoc* doc) { doc->dirty = true; }

QPDFObjectHandle DictValue(QPDFObjectHandle dict, const std::string& key) {
  if (dict.hasKey(key)) return dict.getKey(key);  // another type: false, with qpdf's warning
  return SharedNull();
}

QPDFObjectHandle SharedNull() {
  static const QPDFObjectHandle null = QPDFObjectHandle::newNull();
  return null;
}

QPDFObjectHandle BoxNumber(_t_CosDoc* doc, double v) {
  // A value met before is found by its bits, without writing it out again
  // (-0 and 0 have bits of their own, as they may have texts of their own).
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  if (const auto known = doc->boxNumbersByBits.find(bits); known != doc->boxNumbersByBits.end()) return known->second;
  QPDFObjectHandle number = QPDFObjectHandle::newReal(v, 4, true);
  const auto [it, added] = doc->boxNumbers.try_emplace(number.getRealValue(), number);
  doc->boxNumbersByBits.emplace(bits, it->second);
  return it->second;
}

// ---- objects ----

CosType CosObjGetType(CosObj obj) {
  if (obj.id == 0) return CosNull;
  _t_CosDoc* doc = nullptr;
  CosEntry& entry = CosEntryOf(obj, &doc);
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&]() -> CosType {
    QPDFObjectHandle h = entry.handle;
    // One question to qpdf (the type resolves a reference as each test of a
    // type would); anything that is none of these types reads as null.
    switch (h.getTypeCode()) {
      case ::ot_integer: return CosInteger;
      case ::ot_real:
        if (entry.madeAsFloat) return CosReal;
        return std::fabs(h.getNumericValue()) < 32767.0 ? CosFixed : CosReal;
      case ::ot_boolean: return CosBoolean;
      case ::ot_name: return CosName;
      case ::ot_string: return CosString;
      case ::ot_dictionary: return CosDict;
      case ::ot_array: return CosArray;
      case ::ot_stream: return CosStream;
      default: return CosNull;
    }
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
  // The names are taken before the first call: the procedure may change the dictionary.
  std::vector<std::string> added;
  for (ASAtom key : AddedKeys(doc, doc->objects[dictObj.id])) added.push_back(KeyOf(key));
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
    doc->indirectIds.Erase(og);
    ClearEntry(doc, obj.id);
    CosMarkDirty(doc);
  } else {
    CosDropEntry(doc, obj.id);
  }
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

namespace {

// Copies direct values for CosNewCopy: strings, arrays and dictionaries
// anew, everything else shared. The copies of dictionaries whose original
// enumerates in an order of its own (keys put in this session out of the
// file's order) are kept with that order, to be given records.
struct DirectCopier {
  _t_CosDoc* doc;
  std::vector<std::pair<QPDFObjectHandle, std::vector<ASAtom>>> ordered;
  // The number of entries of the container copied last (the outermost, once
  // a copy is done).
  std::size_t count = 0;

  QPDFObjectHandle Value(QPDFObjectHandle h, int depth) {
    // A reference to a missing or destroyed object reads as null, and a null it is in the copy.
    if (h.isIndirect()) return h.isNull() ? QPDFObjectHandle::newNull() : h;
    if (h.isString()) return QPDFObjectHandle::newString(h.getStringValue());
    if (h.isArray() || h.isDictionary()) return Container(h, depth + 1, {});
    return h;
  }

  // The keys of items (the entries of the dictionary recorded as id, which
  // has keys put in this session) as CosObjEnum visits them: the file's keys
  // in their order, then the added ones in the order they were put.
  std::vector<std::string> Order(const std::map<std::string, QPDFObjectHandle>& items, ASUns32 id) {
    std::vector<std::string> order;
    order.reserve(items.size());
    std::vector<std::string> added;
    for (ASAtom key : AddedKeys(doc, doc->objects[id])) added.push_back(KeyOf(key));
    const std::set<std::string> addedSet(added.begin(), added.end());
    for (const auto& item : items)
      if (!addedSet.count(item.first)) order.push_back(item.first);
    for (std::string& key : added)
      if (items.count(key)) order.push_back(std::move(key));
    return order;
  }

  QPDFObjectHandle Container(QPDFObjectHandle h, int depth, const std::vector<std::string>& leaveOut) {
    if (depth > 500) RaiseHost(ErrSysCos, cosErrNestingTooDeep);
    if (h.isArray()) {
      std::vector<QPDFObjectHandle> items = h.getArrayAsVector();
      for (QPDFObjectHandle& item : items) item = Value(item, depth);
      count = items.size();
      return QPDFObjectHandle::newArray(items);
    }
    const ASUns32 id =
        h.isIndirect() ? doc->indirectIds.Find(h.getObjGen()) : doc->directIds.Find(h.getObjectPtr(), doc->objects);
    // The entries read at once (a key-by-key read looks each key up twice),
    // without those left out and those whose value is null.
    std::map<std::string, QPDFObjectHandle> items = h.getDictAsMap();
    for (auto it = items.begin(); it != items.end();) {
      const bool drop = it->second.isNull() || std::find(leaveOut.begin(), leaveOut.end(), it->first) != leaveOut.end();
      it = drop ? items.erase(it) : std::next(it);
    }
    if (id == 0 || doc->objects[id].addedKeys == 0) {
      // No keys put in this session: the map's order is the enumeration order.
      for (auto& item : items) item.second = Value(item.second, depth);
      count = items.size();
      return QPDFObjectHandle::newDictionary(items);
    }
    const std::vector<std::string> order = Order(items, id);
    for (const std::string& key : order) {
      QPDFObjectHandle& value = items.find(key)->second;
      value = Value(value, depth);
    }
    QPDFObjectHandle copy = QPDFObjectHandle::newDictionary(items);
    if (!std::is_sorted(order.begin(), order.end())) {
      std::vector<ASAtom> atoms;
      for (const std::string& key : order) atoms.push_back(ASAtomFromString(key.c_str() + 1));
      ordered.emplace_back(copy, std::move(atoms));
    }
    count = items.size();
    return copy;
  }
};

}  // namespace

CosObj CosNewCopy(CosObj obj, ASBool indirect, const ASAtom* leaveOut, ASTArraySize leaveOutCount) {
  if (leaveOut == nullptr && leaveOutCount != 0) RaiseHost(ErrSysNone, genErrBadParm);
  if (obj.id == 0) return obj;
  _t_CosDoc* doc = nullptr;
  QPDFObjectHandle h = CosEntryOf(obj, &doc).handle;
  if (!h.isArray() && !h.isDictionary()) return obj;
  std::vector<std::string> keys;
  for (ASTArraySize i = 0; i < leaveOutCount; ++i) keys.push_back(KeyOf(leaveOut[i]));
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    DirectCopier copier{doc, {}};
    QPDFObjectHandle copy = copier.Container(h, 0, keys);
    const bool filled = copier.count > 0;
    if (filled) CosMarkDirty(doc);
    // The order of the copy itself goes to its record, whatever it becomes.
    std::vector<ASAtom> ownOrder;
    if (!copier.ordered.empty() && copier.ordered.back().first.getObjectPtr() == copy.getObjectPtr()) {
      ownOrder = std::move(copier.ordered.back().second);
      copier.ordered.pop_back();
    }
    for (auto& [inner, order] : copier.ordered) {
      CosEntry& entry = doc->objects[CosWrap(doc, inner, true).id];
      for (ASAtom key : order) NoteAddedKey(doc, entry, key);
    }
    if (indirect) {
      copy = doc->qpdf->makeIndirectObject(copy);
      CosMarkDirty(doc);
    }
    const CosObj result = CosWrap(doc, copy, false);
    for (ASAtom key : ownOrder) NoteAddedKey(doc, doc->objects[result.id], key);
    return result;
  });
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
  std::string name = h.getName();
  std::replace(name.begin(), name.end(), '\0', '#');  // a stray '#' (see KeyIn)
  return ASAtomFromString(name.size() > 1 ? name.c_str() + 1 : "");
}

const char* CosStringValue(CosObj obj, ASTArraySize* nBytes) {
  _t_CosDoc* doc = nullptr;
  CosEntry& entry = CosEntryOf(obj, &doc);
  QPDFObjectHandle h = entry.handle;
  if (!h.isString()) RaiseHost(ErrSysCos, cosErrExpectedType);
  std::string& cache = doc->stringCache[obj.id];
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
  const QPDFObjectHandle h = CosEntryOf(dict, &doc).handle;
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    QPDFObjectHandle d = DictOf(h);
    std::string stray;
    return CosWrap(doc, DictValue(d, KeyIn(d, key, &stray)), true);
  });
}

ASBool CosDictKnown(CosObj dict, ASAtom key) {
  return GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] {
    // qpdf counts a key whose value is null (or leads to null) as absent.
    QPDFObjectHandle d = DictOf(CosHandle(dict));
    std::string stray;
    return d.hasKey(KeyIn(d, key, &stray));
  });
}

void CosDictPut(CosObj dict, ASAtom key, CosObj value) {
  _t_CosDoc* doc = nullptr;
  QPDFObjectHandle h = CosEntryOf(dict, &doc).handle;
  QPDFObjectHandle d = DictOf(h);
  std::string stray;
  const std::string& k = KeyIn(d, key, &stray);  // a key the file spelt with a stray '#' keeps its spelling
  CosObj dictObj = h.isStream() ? CosWrap(doc, d, true) : dict;
  QPDFObjectHandle current = DictValue(d, k);
  QPDFObjectHandle v = CheckPutValue(doc, d, value, current);
  GuardQpdf(ErrSysCos, cosErrBadSyntax, [&] { d.replaceKey(k, v); });
  if (current.getObjectPtr() != v.getObjectPtr()) CosForget(doc, current);
  // The record of added keys is made only when a key is added.
  CosEntry& dictEntry = doc->objects[dictObj.id];
  if (v.isNull()) ForgetAddedKey(doc, dictEntry, key);
  else if (current.isNull()) NoteAddedKey(doc, dictEntry, key);
  CosMarkDirty(doc);
}

void CosDictRemove(CosObj dict, ASAtom key) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(dict, &doc);
  QPDFObjectHandle h = CosHandle(dict);
  QPDFObjectHandle d = DictOf(h);
  std::string stray;
  const std::string& k = KeyIn(d, key, &stray);
  if (!d.hasKey(k)) return;
  CosForget(doc, d.getKey(k));
  d.removeKey(k);
  CosObj dictObj = h.isStream() ? CosWrap(doc, d, true) : dict;
  ForgetAddedKey(doc, doc->objects[dictObj.id], key);
  CosMarkDirty(doc);
}

// ---- arrays ----

namespace {
QPDFObjectHandle ArrayOf(QPDFObjectHandle h) {
  if (!h.isArray()) RaiseHost(ErrSysCos, cosErrExpectedType);
  return h;
}
}  // namespace

ASTArraySize CosArrayLength(CosObj array) {
  return static_cast<ASTArraySize>(ArrayOf(CosHandle(array)).getArrayNItems());
}

CosObj CosArrayGet(CosObj array, ASTArraySize index) {
  _t_CosDoc* doc = nullptr;
  QPDFObjectHandle a = ArrayOf(CosEntryOf(array, &doc).handle);
  if (index >= static_cast<ASTArraySize>(a.getArrayNItems())) return CosObj{};
  return GuardQpdf(ErrSysCos, cosErrBadSyntax,
                   [&] { return CosWrap(doc, a.getArrayItem(static_cast<int>(index)), true); });
}

void CosArrayPut(CosObj array, ASTArraySize index, CosObj value) {
  _t_CosDoc* doc = nullptr;
  QPDFObjectHandle a = ArrayOf(CosEntryOf(array, &doc).handle);
  const auto n = static_cast<ASTArraySize>(a.getArrayNItems());
  // Putting beyond the end pads with nulls, within reason.
  if (index > n + 1000000) RaiseHost(ErrSysCos, cosErrBadIndex);
  QPDFObjectHandle current = index < n ? a.getArrayItem(static_cast<int>(index)) : SharedNull();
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
  QPDFObjectHandle a = ArrayOf(CosEntryOf(array, &doc).handle);
  const auto n = static_cast<ASTArraySize>(a.getArrayNItems());
  if (index > n) RaiseHost(ErrSysCos, cosErrBadIndex);
  QPDFObjectHandle v = CheckPutValue(doc, a, value, SharedNull());
  if (index == n) a.appendItem(v);
  else a.insertItem(static_cast<int>(index), v);
  CosMarkDirty(doc);
}

void CosArrayRemoveNth(CosObj array, ASTArraySize index) {
  _t_CosDoc* doc = nullptr;
  QPDFObjectHandle a = ArrayOf(CosEntryOf(array, &doc).handle);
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
