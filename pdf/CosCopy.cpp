// Cos object copies, merges and comparison.
#include "pdf/CosCopy.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <unordered_set>
#include <utility>

#include "core/mfutil/MFUtil.h"
#include "core/mfutil/MfFiles.h"
#include "pdf/PdfAtoms.h"

namespace {

constexpr std::size_t kCopyBlock = 60000;
constexpr std::size_t kCompareBlock = 4096;

using EnumFn = std::function<bool(CosObj key, CosObj value)>;

ASBool EnumTrampoline(CosObj key, CosObj value, void* clientData) {
  return (*static_cast<const EnumFn*>(clientData))(key, value);
}

// Enumerates a dictionary or array; answering false stops it.
void Enumerate(CosObj object, const EnumFn& fn) { CosObjEnum(object, &EnumTrampoline, const_cast<EnumFn*>(&fn)); }

bool IsScalar(CosType t) { return t == CosInteger || t == CosFixed || t == CosReal || t == CosBoolean || t == CosName; }

// A new scalar or string of the same value in doc.
CosObj NewLike(CosDoc doc, bool indirect, CosObj object) {
  switch (CosObjGetType(object)) {
    case CosInteger: return CosNewInteger(doc, indirect, CosIntegerValue(object));
    case CosFixed: return CosNewFixed(doc, indirect, CosFixedValue(object));
    case CosReal: return CosNewFloat(doc, indirect, CosFloatValue(object));
    case CosBoolean: return CosNewBoolean(doc, indirect, CosBooleanValue(object));
    case CosName: return CosNewName(doc, indirect, CosNameValue(object));
    case CosString: {
      ASTArraySize n = 0;
      const char* bytes = CosStringValue(object, &n);
      return CosNewString(doc, indirect, bytes, n);
    }
    default: return object;
  }
}

struct ObjKey {
  ASUns32 doc, id;
  bool operator==(const ObjKey&) const = default;
};

ObjKey KeyOf(CosObj o) { return {o.doc, o.id}; }

// Reads a stream's data into a new stream source: a memory stream for up to
// one block, a temporary file for more. *temp keeps the file alive.
ASStm ParkStreamData(CosObj stream, CosStreamOpenMode mode, GenFileInfoPtr* temp) {
  struct StmCloser {
    void operator()(_t_ASStm* s) const { ASStmClose(s); }
  };
  std::unique_ptr<_t_ASStm, StmCloser> source(CosStreamOpenStm(stream, mode));
  std::unique_ptr<char, ASfreeDeleter> buffer(static_cast<char*>(ASmallocWithException(kCopyBlock)));
  ASTArraySize got = ASStmRead(buffer.get(), 1, kCopyBlock, source.get());
  if (got < kCopyBlock) return ASMemStmRdOpen(buffer.get(), got);
  temp->reset(NewTempFile());
  ASFile file = TempStreamGetASFile(temp->get());
  while (got > 0) {
    ASFileWriteWithException(file, buffer.get(), got);
    got = ASStmRead(buffer.get(), 1, kCopyBlock, source.get());
  }
  ASFileSetPos(file, 0);
  return ASFileStmRdOpen(file, 0);
}

// A new stream in doc from the data of source (still encoded) and the given
// dictionary.
CosObj NewStreamFromData(CosDoc doc, CosObj source, CosObj dict) {
  GenFileInfoPtr temp;
  ASStm data = ParkStreamData(source, cosOpenUnfiltered, &temp);
  struct Closer {
    ASStm s;
    ~Closer() { ASStmClose(s); }
  } closer{data};
  return CosNewStream(doc, true, data, kCosStreamCurrentPos, true, dict, CosNewNull(), kCosStreamToEnd);
}

struct ObjKeyHash {
  std::size_t operator()(const ObjKey& k) const {
    return std::hash<std::uint64_t>()(std::uint64_t{k.doc} << 32 | k.id);
  }
};

struct Cloner {
  CosDoc target;
  std::vector<ObjKey> path;  // indirect objects being cloned, outermost first
  // Containers made so far. An object reached twice is cloned twice, so
  // objects that each hold the next one twice would take work doubling at
  // every step; past the budget references are copied as null instead.
  std::size_t made = 0;

  CosObj Clone(CosObj object, int depth) {
    const CosType type = CosObjGetType(object);
    if (type == CosNull) return object;
    const bool indirect = CosObjIsIndirect(object);
    if (IsScalar(type) || type == CosString) return NewLike(target, indirect, object);
    if (depth > kCloneMaxDepth || made >= kCloneMaxContainers) return CosNewNull();
    ++made;
    if (indirect) {
      if (std::find(path.begin(), path.end(), KeyOf(object)) != path.end()) return CosNewNull();
      path.push_back(KeyOf(object));
    }
    struct Pop {
      std::vector<ObjKey>* path;
      bool active;
      ~Pop() {
        if (active) path->pop_back();
      }
    } pop{&path, indirect};
    return CloneContainer(object, type, indirect, depth);
  }

  CosObj CloneContainer(CosObj object, CosType type, bool indirect, int depth) {
    switch (type) {
      case CosDict: {
        const CosObj copy = CosNewDict(target, indirect, 20);
        Enumerate(object, [&](CosObj key, CosObj value) {
          CosDictPut(copy, CosNameValue(key), Clone(value, depth + 1));
          return true;
        });
        return copy;
      }
      case CosArray: {
        const ASTArraySize n = CosArrayLength(object);
        const CosObj copy = CosNewArray(target, indirect, n);
        for (ASTArraySize i = 0; i < n; ++i) CosArrayPut(copy, i, Clone(CosArrayGet(object, i), depth + 1));
        return copy;
      }
      case CosStream: {
        InitGlobalAtomTable();
        const CosObj dict = Clone(CosStreamDict(object), depth + 1);
        if (CosObjGetType(dict) == CosDict) CosDictRemove(dict, atom.Length);
        return NewStreamFromData(target, object, CosObjGetType(dict) == CosDict ? dict : CosNewNull());
      }
      default: return object;
    }
  }
};

struct ObjKeyPairHash {
  std::size_t operator()(const std::pair<ObjKey, ObjKey>& p) const {
    return ObjKeyHash()(p.first) * 31 + ObjKeyHash()(p.second);
  }
};

struct Comparer {
  // Pairs of containers compared or being compared. A pair met again counts
  // as equal: one being compared is equal unless something else differs (a
  // cycle), and one found unequal has already ended the whole comparison, so
  // each pair is compared once however many paths lead to it.
  std::unordered_set<std::pair<ObjKey, ObjKey>, ObjKeyPairHash> met;

  bool Equal(CosObj a, CosObj b, int depth) {
    const CosType ta = CosObjGetType(a), tb = CosObjGetType(b);
    const auto numeric = [](CosType t) { return t == CosInteger || t == CosFixed || t == CosReal; };
    if (ta != tb) {
      if (numeric(ta) && numeric(tb)) return NumberOf(a) == NumberOf(b);
      return false;
    }
    switch (ta) {
      case CosNull: return true;
      case CosInteger: return CosIntegerValue(a) == CosIntegerValue(b);
      case CosFixed:
      case CosReal: return NumberOf(a) == NumberOf(b);
      case CosBoolean: return (CosBooleanValue(a) != 0) == (CosBooleanValue(b) != 0);
      case CosName: return CosNameValue(a) == CosNameValue(b);
      case CosString: {
        if (CosObjEqual(a, b)) return true;
        ASTArraySize na = 0, nb = 0;
        const char* sa = CosStringValue(a, &na);
        const char* sb = CosStringValue(b, &nb);
        return na == nb && (na == 0 || std::equal(sa, sa + na, sb));
      }
      default: break;
    }
    if (CosObjEqual(a, b)) return true;
    if (depth > kCloneMaxDepth) return false;
    if (!met.insert({KeyOf(a), KeyOf(b)}).second) return true;
    switch (ta) {
      case CosDict: return DictEqual(a, b, depth);
      case CosArray: {
        const ASTArraySize n = CosArrayLength(a);
        if (n != CosArrayLength(b)) return false;
        for (ASTArraySize i = 0; i < n; ++i)
          if (!Equal(CosArrayGet(a, i), CosArrayGet(b, i), depth + 1)) return false;
        return true;
      }
      case CosStream: return DictEqual(CosStreamDict(a), CosStreamDict(b), depth) && RawDataEqual(a, b);
      default: return false;
    }
  }

  bool DictEqual(CosObj a, CosObj b, int depth) {
    bool equal = true;
    Enumerate(a, [&](CosObj key, CosObj value) {
      const ASAtom k = CosNameValue(key);
      equal = CosDictKnown(b, k) && Equal(value, CosDictGet(b, k), depth + 1);
      return equal;
    });
    if (!equal) return false;
    Enumerate(b, [&](CosObj key, CosObj) {
      equal = CosDictKnown(a, CosNameValue(key));
      return equal;
    });
    return equal;
  }

  // A number as what it is, an integer as an integer and a real as a real:
  // 16.16 fixed point would make 65537 equal 1.0 and every real above 32767
  // equal every other.
  static double NumberOf(CosObj o) {
    return CosObjGetType(o) == CosInteger ? static_cast<double>(CosIntegerValue(o)) : CosFloatValue(o);
  }

  // Compares the raw data block by block; a read error counts as unequal.
  static bool RawDataEqual(CosObj a, CosObj b) {
    ASStm sa = nullptr, sb = nullptr;
    bool equal = false;
    try {
      sa = CosStreamOpenStm(a, cosOpenRaw);
      sb = CosStreamOpenStm(b, cosOpenRaw);
      char ba[kCompareBlock], bb[kCompareBlock];
      for (;;) {
        const ASTArraySize na = ASStmRead(ba, 1, kCompareBlock, sa);
        const ASTArraySize nb = ASStmRead(bb, 1, kCompareBlock, sb);
        if (na != nb || !std::equal(ba, ba + na, bb)) break;
        if (na == 0) {
          equal = true;
          break;
        }
      }
    } catch (const HostException&) {
      equal = false;
    }
    if (sa != nullptr) ASStmClose(sa);
    if (sb != nullptr) ASStmClose(sb);
    return equal;
  }
};

}  // namespace

CosObj CloneObject(CosDoc target, CosObj object) {
  Cloner cloner{target, {}};
  return cloner.Clone(object, 0);
}

CosObj CopyObjIfDirect(CosObj object) {
  if (CosObjIsIndirect(object)) return object;
  switch (CosObjGetType(object)) {
    case CosString: return NewLike(CosObjGetDoc(object), false, object);
    case CosDict: return CopyDict(object, false);
    case CosArray: return CopyArray(object, false);
    default: return object;
  }
}

CosObj CopyDict(CosObj object, bool forceDirect) { return CopyDictWithout(object, forceDirect, {}); }

// The host copies inside itself and records only the copy, not every value
// read and made on the way.
CosObj CopyDictWithout(CosObj object, bool forceDirect, std::initializer_list<ASAtom> skip) {
  if (CosObjGetType(object) != CosDict) return object;
  return CosNewCopy(object, CosObjIsIndirect(object) && !forceDirect, skip.begin(),
                    static_cast<ASTArraySize>(skip.size()));
}

CosObj CopyArray(CosObj object, bool forceDirect) {
  if (CosObjGetType(object) != CosArray) return object;
  return CosNewCopy(object, CosObjIsIndirect(object) && !forceDirect, nullptr, 0);
}

CosObj CopyObj(CosObj object) {
  const CosType t = CosObjGetType(object);
  if (IsScalar(t)) return CosObjIsIndirect(object) ? NewLike(CosObjGetDoc(object), true, object) : object;
  if (t == CosString) return NewLike(CosObjGetDoc(object), CosObjIsIndirect(object), object);
  if (t == CosDict) return CopyDict(object, false);
  if (t == CosArray) return CopyArray(object, false);
  return object;
}

CosObj CopyObjAsDirect(CosObj object) {
  const CosType t = CosObjGetType(object);
  const bool indirect = CosObjIsIndirect(object);
  if (IsScalar(t)) return indirect ? NewLike(CosObjGetDoc(object), false, object) : object;
  if (t == CosString) return NewLike(CosObjGetDoc(object), false, object);
  if (t == CosDict) return CopyDict(object, true);
  if (t == CosArray) return CopyArray(object, true);
  return object;
}

CosObj CopyObjAsIndirect(CosObj object) {
  const CosType t = CosObjGetType(object);
  const bool indirect = CosObjIsIndirect(object);
  const CosDoc doc = CosObjGetDoc(object);
  if (IsScalar(t)) return indirect ? NewLike(doc, true, object) : object;
  if (t == CosString) return NewLike(doc, true, object);
  if (t == CosDict || t == CosArray) return CosNewCopy(object, true, nullptr, 0);
  return object;
}

CosObj CopyStream(CosObj object) {
  if (CosObjGetType(object) != CosStream) return object;
  InitGlobalAtomTable();
  const CosObj dict = CopyObj(CosStreamDict(object));
  CosDictRemove(dict, atom.Length);
  return NewStreamFromData(CosObjGetDoc(object), object, dict);
}

void MergeDict(CosObj target, CosObj source) {
  if (CosObjGetType(target) != CosDict || CosObjGetType(source) != CosDict) return;
  Enumerate(source, [&](CosObj key, CosObj value) {
    CosDictPut(target, CosNameValue(key), CopyObjIfDirect(value));
    return true;
  });
}

void MergeDictCopyChildren(CosObj target, CosObj source) {
  if (CosObjGetType(target) != CosDict || CosObjGetType(source) != CosDict) return;
  Enumerate(source, [&](CosObj key, CosObj value) {
    CosDictPut(target, CosNameValue(key), CopyObjAsDirect(value));
    return true;
  });
}

ASInt32 DictCountElements(CosObj object) {
  if (CosObjGetType(object) != CosDict) return 0;
  ASInt32 n = 0;
  Enumerate(object, [&](CosObj, CosObj) {
    ++n;
    return true;
  });
  return n;
}

void DestroyDirectObject(CosObj object) {
  if (CosObjGetType(object) == CosNull || CosObjIsIndirect(object)) return;
  const CosType t = CosObjGetType(object);
  if (t == CosArray) {
    for (ASTArraySize i = CosArrayLength(object); i > 0; --i) DestroyDirectObject(CosArrayGet(object, i - 1));
  } else if (t == CosDict) {
    std::vector<CosObj> values;
    Enumerate(object, [&](CosObj, CosObj value) {
      values.push_back(value);
      return true;
    });
    for (const CosObj& v : values) DestroyDirectObject(v);
  }
  CosObjDestroy(object);
}

bool CosObjContentsEqual(CosObj a, CosObj b) {
  Comparer comparer;
  return comparer.Equal(a, b, 0);
}

bool CosDictContentsEqual(CosObj a, CosObj b) {
  if (CosObjGetType(a) != CosDict || CosObjGetType(b) != CosDict) return false;
  Comparer comparer;
  return comparer.DictEqual(a, b, 0);
}

void UpdateGlobalInheritedResourcesToIndirect(PDDoc doc) {
  if (doc == nullptr) return;
  InitGlobalAtomTable();
  const CosObj root = CosDocGetRoot(PDDocGetCosDoc(doc));
  const CosObj pages = CosDictGet(root, atom.Pages);
  if (CosObjGetType(pages) != CosDict) return;
  const CosObj resources = CosDictGet(pages, atom.Resources);
  if (CosObjGetType(resources) != CosDict || CosObjIsIndirect(resources)) return;
  CosDictPut(pages, atom.Resources, CopyObjAsIndirect(resources));
}

SDictKeyList* NewDictKeyList(CosObj object) {
  auto* list = new (std::nothrow) SDictKeyList;
  if (list == nullptr) RaiseMFUtilException(genExceptionOutOfMemory);
  std::unique_ptr<SDictKeyList> owner(list);
  CosObj dict = object;
  if (CosObjGetType(object) == CosStream) dict = CosStreamDict(object);
  list->dict = dict;
  if (CosObjGetType(dict) == CosDict) {
    Enumerate(dict, [&](CosObj key, CosObj) {
      if (list->count == list->capacity) list->capacity = 2 * list->capacity + 10;
      const char* text = ASAtomGetString(CosNameValue(key));
      list->keys.emplace_back(text ? text : "");
      ++list->count;
      return true;
    });
  }
  return owner.release();
}

void DestroyDictKeyList(SDictKeyList* list) { delete list; }

std::vector<CosObj> DictValues(CosObj dict) {
  std::vector<CosObj> values;
  if (CosObjGetType(dict) != CosDict) return values;
  CosObjEnum(
      dict,
      [](CosObj, CosObj value, void* data) -> ASBool {
        static_cast<std::vector<CosObj>*>(data)->push_back(value);
        return true;
      },
      &values);
  return values;
}

std::vector<std::pair<ASAtom, CosObj>> DictEntries(CosObj dict) {
  std::vector<std::pair<ASAtom, CosObj>> entries;
  if (CosObjGetType(dict) != CosDict) return entries;
  CosObjEnum(
      dict,
      [](CosObj key, CosObj value, void* data) -> ASBool {
        static_cast<std::vector<std::pair<ASAtom, CosObj>>*>(data)->emplace_back(CosNameValue(key), value);
        return true;
      },
      &entries);
  return entries;
}
