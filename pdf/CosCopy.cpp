// Cos object copies, merges and comparison.
#include "pdf/CosCopy.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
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

// The deep copy, walked with an explicit stack: the depth a damaged file
// nests never reaches the program's own stack.
class Cloner {
 public:
  explicit Cloner(CosDoc target) : target_(target) {}

  CosObj Clone(CosObj root) {
    std::vector<Frame> stack;
    std::optional<CosObj> finished = Enter(root, 0, &stack);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (finished) {
        Place(&top, *finished);
        finished.reset();
      }
      if (top.next < top.entries.size()) {
        top.cutsBefore = cuts_;
        const CosObj value = top.entries[top.next].second;
        const int depth = top.depth + 1;
        finished = Enter(value, depth, &stack);  // may push: top is not used again
        continue;
      }
      finished = Finish(top);
      if (top.indirect) path_.pop_back();
      stack.pop_back();
    }
    return *finished;
  }

 private:
  // A dictionary, array or stream being copied: its entries (an array's with
  // no key), the next to copy, and the copy (for a stream, the copy of its
  // dictionary, the stream being made once that is complete).
  struct Frame {
    CosObj source;
    CosType type;
    bool indirect;
    int depth;
    CosObj copy;
    std::vector<std::pair<ASAtom, CosObj>> entries;
    std::size_t next = 0;
    std::size_t cutsBefore = 0;  // cuts made before the entry being copied
    bool filterCut = false;      // a stream's /Filter or /DecodeParms lost a part
  };

  CosDoc target_;
  std::vector<ObjKey> path_;  // indirect objects being copied, outermost first
  // Entries copied so far (a container counts one and one more for each
  // entry). An object reached twice is cloned twice, so objects that each
  // hold the next one twice would take work doubling at every step, and a
  // large dictionary reached from many places work multiplied by its size;
  // past the budget references are copied as null instead.
  std::size_t made_ = 0;
  std::size_t cuts_ = 0;  // references copied as null (a limit, or a cycle)

  CosObj Cut() {
    ++cuts_;
    return CosNewNull();
  }

  // The copy of a scalar, a string or the null object, or of a container
  // past the limits (null); nullopt when a frame was pushed for it.
  std::optional<CosObj> Enter(CosObj object, int depth, std::vector<Frame>* stack) {
    const CosType type = CosObjGetType(object);
    if (type == CosNull) return object;
    const bool indirect = CosObjIsIndirect(object);
    if (IsScalar(type) || type == CosString) return NewLike(target_, indirect, object);
    if (type != CosDict && type != CosArray && type != CosStream) return object;
    if (depth > kCloneMaxDepth || made_ >= kCloneMaxEntries) return Cut();
    // A stream's dictionary is part of the stream: copied with it, at its
    // depth and within its count, or the stream is not copied at all (its
    // data without its /Filter would be compressed again as it is written).
    const CosObj dict = type == CosStream ? CosStreamDict(object) : object;
    const std::size_t entries = type == CosArray ? static_cast<std::size_t>(CosArrayLength(object))
                                                 : static_cast<std::size_t>(std::max(0, DictCountElements(dict)));
    if (entries > kCloneMaxEntries - made_ - 1) return Cut();
    if (indirect && std::find(path_.begin(), path_.end(), KeyOf(object)) != path_.end()) return Cut();
    made_ += entries + 1;
    if (indirect) path_.push_back(KeyOf(object));
    Frame frame{object, type, indirect, depth, CosNewNull(), {}};
    if (type == CosArray) {
      const ASTArraySize n = CosArrayLength(object);
      frame.copy = CosNewArray(target_, indirect, n);
      frame.entries.reserve(static_cast<std::size_t>(n));
      for (ASTArraySize i = 0; i < n; ++i) frame.entries.emplace_back(ASAtom{}, CosArrayGet(object, i));
    } else {
      frame.copy = CosNewDict(target_, type == CosDict && indirect, 20);
      frame.entries = DictEntries(dict);
    }
    stack->push_back(std::move(frame));
    return std::nullopt;
  }

  // Puts the copy of the frame's next entry into the frame's copy.
  void Place(Frame* frame, CosObj value) {
    const auto& [key, original] = frame->entries[frame->next];
    if (frame->type == CosArray) {
      CosArrayPut(frame->copy, static_cast<ASTArraySize>(frame->next), value);
    } else {
      CosDictPut(frame->copy, key, value);
      if (frame->type == CosStream && cuts_ != frame->cutsBefore && (key == atom.Filter || key == atom.DecodeParms))
        frame->filterCut = true;
    }
    ++frame->next;
  }

  // The finished copy of the frame's object.
  CosObj Finish(const Frame& frame) {
    if (frame.type != CosStream) return frame.copy;
    if (frame.filterCut) {
      DestroyDirectObject(frame.copy);
      return Cut();
    }
    CosDictRemove(frame.copy, atom.Length);
    return NewStreamFromData(target_, frame.source, frame.copy);
  }
};
struct ObjKeyPairHash {
  std::size_t operator()(const std::pair<ObjKey, ObjKey>& p) const {
    return ObjKeyHash()(p.first) * 31 + ObjKeyHash()(p.second);
  }
};

// Comparison by contents over a list of the pairs still to compare (no
// recursion: the depth a damaged file nests never reaches the program's own
// stack). The answer is whether every pair is equal, so the order in which
// pairs are compared does not change it, and the first unequal pair ends it.
class Comparer {
 public:
  bool Equal(CosObj a, CosObj b) {
    pending_.push_back({a, b, 0});
    return Drain();
  }

  bool DictEqual(CosObj a, CosObj b) { return PushDict(a, b, 0) && Drain(); }

 private:
  struct Pair {
    CosObj a, b;
    int depth;
  };
  std::vector<Pair> pending_;
  // Pairs of containers compared or being compared. A pair met again counts
  // as equal: one being compared is equal unless something else differs (a
  // cycle), and one found unequal has already ended the whole comparison, so
  // each pair is compared once however many paths lead to it.
  std::unordered_set<std::pair<ObjKey, ObjKey>, ObjKeyPairHash> met_;

  bool Drain() {
    while (!pending_.empty()) {
      const Pair p = pending_.back();
      pending_.pop_back();
      if (!Compare(p)) return false;
    }
    return true;
  }

  // Compares one pair: scalars at once, containers by their kind and size,
  // their entries going on the list.
  bool Compare(const Pair& p) {
    const CosObj a = p.a, b = p.b;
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
    if (p.depth > kCloneMaxDepth) return false;
    if (!met_.insert({KeyOf(a), KeyOf(b)}).second) return true;
    switch (ta) {
      case CosDict: return PushDict(a, b, p.depth);
      case CosArray: {
        const ASTArraySize n = CosArrayLength(a);
        if (n != CosArrayLength(b)) return false;
        for (ASTArraySize i = n; i > 0; --i)
          pending_.push_back({CosArrayGet(a, i - 1), CosArrayGet(b, i - 1), p.depth + 1});
        return true;
      }
      case CosStream: return PushDict(CosStreamDict(a), CosStreamDict(b), p.depth) && RawDataEqual(a, b);
      default: return false;
    }
  }

  // The same key set; the pairs of values go on the list.
  bool PushDict(CosObj a, CosObj b, int depth) {
    if (CosObjGetType(a) != CosDict || CosObjGetType(b) != CosDict) return false;
    const auto entries = DictEntries(a);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (!CosDictKnown(b, it->first)) return false;
      pending_.push_back({it->second, CosDictGet(b, it->first), depth + 1});
    }
    bool known = true;
    Enumerate(b, [&](CosObj key, CosObj) {
      known = CosDictKnown(a, CosNameValue(key));
      return known;
    });
    return known;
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
  InitGlobalAtomTable();
  return Cloner(target).Clone(object);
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
  // Depth first without recursion: a container is destroyed once everything
  // direct inside it is (array elements from the last, dictionary values in
  // their order). A direct number or name may stand in several places of a
  // document (copied pages share equal ones): each object is destroyed once.
  struct Frame {
    CosObj object;
    std::vector<CosObj> inside;
    std::size_t next = 0;
  };
  std::unordered_set<std::uint64_t> destroyed;
  const auto key = [](CosObj o) { return (static_cast<std::uint64_t>(o.doc) << 32) | o.id; };
  const auto direct = [&](CosObj o) {
    return !destroyed.contains(key(o)) && CosObjGetType(o) != CosNull && !CosObjIsIndirect(o);
  };
  const auto enter = [](CosObj o) {
    Frame frame{o, {}};
    const CosType t = CosObjGetType(o);
    if (t == CosArray) {
      for (ASTArraySize i = CosArrayLength(o); i > 0; --i) frame.inside.push_back(CosArrayGet(o, i - 1));
    } else if (t == CosDict) {
      frame.inside = DictValues(o);
    }
    return frame;
  };
  if (!direct(object)) return;
  std::vector<Frame> stack;
  stack.push_back(enter(object));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.inside.size()) {
      const CosObj next = top.inside[top.next++];
      if (direct(next)) stack.push_back(enter(next));
      continue;
    }
    const CosObj done = top.object;
    stack.pop_back();
    if (destroyed.insert(key(done)).second) CosObjDestroy(done);
  }
}

bool CosObjContentsEqual(CosObj a, CosObj b) { return Comparer().Equal(a, b); }

bool CosDictContentsEqual(CosObj a, CosObj b) { return Comparer().DictEqual(a, b); }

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
