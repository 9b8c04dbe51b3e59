// The memory file system: memory files in a registry by id, the file-system
// procedures the host calls through the registered record, and saving
// documents into memory (see PdfMemFile.h).
#include "pdf/memfile/PdfMemFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/glue/Holders.h"
#include "core/mfutil/MFUtil.h"
#include "core/platform/ZvBundle.h"
#include "host/api/HostErrorCodes.h"
#include "host/api/HostException.h"
#include "pdf/PageAccess.h"
#include "pdf/PageContents.h"
#include "pdf/UtilText.h"

namespace {

// Keeps whole files in heap blocks and lets the host read and write them like disk files. Files,
// path names and open files live in one registry and refer to each other by id, which is looked up
// again on each use, so destroying a file turns later calls on it into error codes. The host
// enters through the procedures in the registered record. Saving creates a memory file, turns its
// path text into a path name and lets the host write through it; opening fills the file first and
// then marks it read-only. The file system must be registered before either, so both start with
// InitMemFileSystem.
constexpr ASUns64 kDefaultInitialSize = 4000;
constexpr ASInt64 kStorageFreeSpace = 0x7FFFFFF;

// A path name of the memory file system: the id of the file it names.
struct SMemPathName {
  ASUns32 tag = kPDFMemPathTag;
  ASUns64 id = 0;
};

// An open memory file: the id of its file and the position.
struct SMemOpenFile {
  // An id rather than a pointer: once the file is destroyed the lookup gives null and the
  // procedures answer with fileErrClosed.
  ASUns64 id = 0;
  ASUns64 position = 0;
};

// The registries. Everything runs on the host's main thread.
struct SMemRegistry {
  // Counts up from 1 and does not go back when a file is destroyed, so an old path text or open
  // file cannot end up at a newer file.
  ASUns64 nextId = 1;
  // The descriptors are not owned here; whoever holds one ends it with DestroyPDFMemDesc, which
  // also takes it out of this map.
  std::unordered_map<ASUns64, SPDFMemDesc*> files;
  std::unordered_set<SMemPathName*> paths;
  std::unordered_set<SMemOpenFile*> openFiles;
};

// Built on first use and shared by the procedures and the public functions below.
SMemRegistry& Registry() {
  static SMemRegistry registry;
  return registry;
}

ASErrorCode FileError(ASInt32 code) { return ErrBuildCode(ErrAlways, ErrSysASFile, code); }
// The procedures' failures: 1 for a refused write, 2 for a refused creation.
const ASErrorCode kErrNotWritable = FileError(fileErrGeneral);
const ASErrorCode kErrCannotCreate = FileError(fileErrNotFound);

// Reports to stderr and returns; the caller goes on and picks its own failure result.
void InternalError(const char* what, unsigned long long value) {
  std::fprintf(stderr, "Internal error, %s %08llx\n", what, value);
}

// Looks the pointer up by value and does not read through it, so a path name already disposed of,
// or one from another file system, gives null.
SMemPathName* LivePath(ASPathName path) {
  auto* p = reinterpret_cast<SMemPathName*>(path);
  return Registry().paths.count(p) ? p : nullptr;
}

// Null in two cases: the path name is not registered, or it is but its file has been destroyed.
SPDFMemDesc* FileOfPath(ASPathName path) {
  SMemPathName* p = LivePath(path);
  return p ? PDFMemDescFromId(p->id) : nullptr;
}

SMemOpenFile* LiveOpenFile(ASFileSysItem item) {
  auto* f = static_cast<SMemOpenFile*>(item);
  return Registry().openFiles.count(f) ? f : nullptr;
}

ASPathName NewPathName(ASUns64 id) {
  auto* p = new SMemPathName;
  p->id = id;
  Registry().paths.insert(p);
  return reinterpret_cast<ASPathName>(p);
}

// Makes room for needed bytes: the larger of needed and twice the capacity.
void GrowTo(SPDFMemDesc* desc, ASUns64 needed) {
  // Never shrinks: a smaller end of file keeps the block for later writes.
  if (needed <= desc->capacity) return;
  // Doubling keeps a long series of small writes from reallocating each time. With a capacity of
  // 4000, needing 4001 gives 8000, while needing 10000 gives exactly 10000. Past half the range
  // doubling would overflow, so needed is taken as it is.
  ASUns64 capacity = desc->capacity > std::numeric_limits<ASUns64>::max() / 2 ? needed : desc->capacity * 2;
  if (capacity < needed) capacity = needed;
  if (capacity > std::numeric_limits<ASSize_t>::max()) RaiseMFUtilException(genExceptionOutOfMemory);
  // The block may move, so callers work out addresses from desc->data only after this call. The
  // capacity is updated last: if the allocation raises, the descriptor still describes the old
  // block.
  desc->data = static_cast<char*>(ASreallocWithException(desc->data, static_cast<ASSize_t>(capacity)));
  desc->capacity = capacity;
}

// ---- The procedures

ASErrorCode MemOpen(ASPathName path, ASUns16 mode, ASFileSysItem* file) {
  // Creates no file: the path must name an existing one, and its bytes are kept whatever the mode.
  // Each open gets its own position, starting at 0.
  SPDFMemDesc* desc = FileOfPath(path);
  if (desc == nullptr) return FileError(fileErrNotFound);
  if (!desc->writable) {
    // Tested before creation, so a mode asking for both gets the write error.
    if (mode & ASFILE_WRITE) return kErrNotWritable;
    if (mode & ASFILE_CREATE) return kErrCannotCreate;
  }
  auto* open = new SMemOpenFile;
  open->id = desc->id;
  Registry().openFiles.insert(open);
  *file = open;
  return 0;
}

ASErrorCode MemClose(ASFileSysItem item) {
  SMemOpenFile* f = LiveOpenFile(item);
  if (f == nullptr) return FileError(fileErrClosed);
  Registry().openFiles.erase(f);
  delete f;
  return 0;
}

ASErrorCode MemFlush(ASFileSysItem) { return 0; }
ASErrorCode MemFlushVolume(ASPathName) { return 0; }

// A position past the end is accepted and changes nothing in the file; a read there gives 0 bytes,
// and a write there fills the gap with zeros.
ASErrorCode MemSetPos(ASFileSysItem item, ASInt64 pos) {
  SMemOpenFile* f = LiveOpenFile(item);
  if (f == nullptr || PDFMemDescFromId(f->id) == nullptr) return FileError(fileErrClosed);
  if (pos < 0) return FileError(fileErrGeneral);
  f->position = static_cast<ASUns64>(pos);
  return 0;
}

ASErrorCode MemGetPos(ASFileSysItem item, ASInt64* pos) {
  SMemOpenFile* f = LiveOpenFile(item);
  if (f == nullptr || PDFMemDescFromId(f->id) == nullptr) return FileError(fileErrClosed);
  *pos = static_cast<ASInt64>(f->position);
  return 0;
}

// Sets the length in both directions. Positions of open files are left alone, so after a cut one
// may lie past the end.
ASErrorCode MemSetEof(ASFileSysItem item, ASInt64 eof) {
  SMemOpenFile* f = LiveOpenFile(item);
  SPDFMemDesc* desc = f ? PDFMemDescFromId(f->id) : nullptr;
  if (desc == nullptr) return FileError(fileErrClosed);
  if (!desc->writable) return kErrNotWritable;
  if (eof < 0) return FileError(fileErrGeneral);
  const auto end = static_cast<ASUns64>(eof);
  // The procedures report failure by code, so the exception GrowTo raises when memory runs out is
  // turned into its code here; the length has not changed by then.
  try {
    GrowTo(desc, end);
  } catch (const HostException& e) {
    return e.code();
  }
  // Bytes between the old end and a larger new one read as zeros.
  if (end > desc->length) std::memset(desc->data + desc->length, 0, static_cast<std::size_t>(end - desc->length));
  desc->length = end;
  return 0;
}

ASErrorCode MemGetEof(ASFileSysItem item, ASInt64* eof) {
  SMemOpenFile* f = LiveOpenFile(item);
  SPDFMemDesc* desc = f ? PDFMemDescFromId(f->id) : nullptr;
  if (desc == nullptr) return FileError(fileErrClosed);
  *eof = static_cast<ASInt64>(desc->length);
  return 0;
}

// size * count bytes, or false when the product overflows.
bool ByteCount(ASSize_t size, ASSize_t count, ASUns64* bytes) {
  // Dividing instead of multiplying finds the overflow before it happens; the test for zero keeps
  // the division valid, and a size of 0 gives 0 bytes.
  if (size != 0 && count > std::numeric_limits<ASUns64>::max() / size) return false;
  *bytes = static_cast<ASUns64>(size) * count;
  return true;
}

// The result counts bytes, not items: asking for 10 items of 4 bytes with 22 bytes left copies and
// returns 22, even though the last item is incomplete.
ASSize_t MemRead(void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem item, ASErrorCode* error) {
  SMemOpenFile* f = LiveOpenFile(item);
  SPDFMemDesc* desc = f ? PDFMemDescFromId(f->id) : nullptr;
  if (desc == nullptr) {
    *error = FileError(fileErrClosed);
    return 0;
  }
  ASUns64 wanted = 0;
  if (!ByteCount(size, count, &wanted)) {
    *error = FileError(fileErrRead);
    return 0;
  }
  // The end of the file is not an error: 0 is returned and *error is left as it was. The test also
  // keeps the subtraction below from wrapping when the position lies past the end.
  if (f->position >= desc->length) return 0;
  const ASUns64 bytes = std::min(wanted, desc->length - f->position);
  std::memcpy(ptr, desc->data + f->position, static_cast<std::size_t>(bytes));
  f->position += bytes;
  return static_cast<ASSize_t>(bytes);
}

// Checks and grows before it touches bytes, length or position, so a refused write leaves all
// three as they were. With length 10 and position 15, writing 5 bytes makes room for 20, zeroes
// bytes 10 to 14, copies into 15 to 19 and sets the length to 20.
ASSize_t MemWrite(const void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem item, ASErrorCode* error) {
  SMemOpenFile* f = LiveOpenFile(item);
  SPDFMemDesc* desc = f ? PDFMemDescFromId(f->id) : nullptr;
  if (desc == nullptr) {
    *error = FileError(fileErrClosed);
    return 0;
  }
  if (!desc->writable) {
    *error = kErrNotWritable;
    return 0;
  }
  ASUns64 bytes = 0;
  // The second test keeps position + bytes from wrapping round to a small end, which would pass
  // GrowTo without making room.
  if (!ByteCount(size, count, &bytes) || bytes > std::numeric_limits<ASUns64>::max() - f->position) {
    *error = FileError(fileErrWrite);
    return 0;
  }
  const ASUns64 end = f->position + bytes;
  try {
    GrowTo(desc, end);
  } catch (const HostException& e) {
    *error = e.code();
    return 0;
  }
  // A write that starts past the end leaves zeros in the gap.
  if (f->position > desc->length)
    std::memset(desc->data + desc->length, 0, static_cast<std::size_t>(f->position - desc->length));
  if (bytes > 0) std::memcpy(desc->data + f->position, ptr, static_cast<std::size_t>(bytes));
  // Overwriting inside the file leaves the length alone; only a write that ends past it moves it.
  if (end > desc->length) desc->length = end;
  f->position = end;
  return static_cast<ASSize_t>(bytes);
}

ASErrorCode MemRemove(ASPathName) { return kErrNotWritable; }
ASErrorCode MemRename(ASPathName, ASPathName) { return kErrNotWritable; }

// Compares ids, so two path names made separately for one file, as MemCopyPathName does, count as
// the same.
ASBool MemIsSameFile(ASPathName a, ASPathName b) {
  SMemPathName* pa = LivePath(a);
  SMemPathName* pb = LivePath(b);
  return pa != nullptr && pb != nullptr && pa->id == pb->id;
}

ASErrorCode MemGetName(ASPathName, char* buffer, ASSize_t bufSize) {
  if (buffer != nullptr && bufSize > 0) UtilCopyToBuffer(buffer, bufSize, "Unnamed memory-based file");
  return 0;
}

ASPathName MemGetTempPathName(ASPathName) { return nullptr; }

// Makes a separate object with the same id; the copy and the original are each disposed of on
// their own.
ASPathName MemCopyPathName(ASPathName path) {
  SMemPathName* p = LivePath(path);
  return p ? NewPathName(p->id) : nullptr;
}

// The reverse of MemPathFromDIPath: the prefix followed by the id in decimal, the same text
// PDFMemDescPathText gives. The buffer comes from the host's allocator and passes to the caller.
char* MemDIPathFromPath(ASPathName path, ASPathName) {
  SMemPathName* p = LivePath(path);
  if (p == nullptr) return nullptr;
  const std::string text = kMemPathPrefix + std::to_string(p->id);
  auto* out = static_cast<char*>(ASmallocWithException(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Accepts the prefix followed by a decimal id that fills the rest of the text and names a living
// file. An id of 12 with letters after it, an empty one or one too large for 64 bits is refused.
ASPathName MemPathFromDIPath(const char* diPath, ASPathName) {
  const std::size_t prefix = std::strlen(kMemPathPrefix);
  ASUns64 id = 0;
  bool ok = diPath != nullptr && std::strncmp(diPath, kMemPathPrefix, prefix) == 0;
  if (ok) {
    const char* first = diPath + prefix;
    const char* last = first + std::strlen(first);
    const auto [end, ec] = std::from_chars(first, last, id);
    ok = ec == std::errc() && end == last && first != last;
  }
  if (!ok || PDFMemDescFromId(id) == nullptr) {
    InternalError("MemASFileSysPathFromDIPathProc", ok ? id : 0);
    return nullptr;
  }
  return NewPathName(id);
}

void MemDisposePathName(ASPathName path) {
  SMemPathName* p = LivePath(path);
  if (p == nullptr) {
    InternalError("MemASFileSysDisposePathNameProc", reinterpret_cast<std::uintptr_t>(path));
    return;
  }
  Registry().paths.erase(p);
  delete p;
}

ASAtom MemGetFileSysName() { return ASAtomFromString(kMemFileSysName); }

// A fixed figure, not a measurement; what really limits a file is the allocation in GrowTo.
ASInt64 MemGetStorageFreeSpace(ASPathName) { return kStorageFreeSpace; }

// Path names come only from path texts.
ASPathName MemCreatePathName(ASAtom, const void*, const void*) { return nullptr; }

ASFileSysRec* MemFileSysRecord() {
  // Filled once and kept for the life of the process, because the host holds on to this address
  // and InitMemFileSystem hands out the same one. Members not set below stay zero.
  static ASFileSysRec record = [] {
    ASFileSysRec r{};
    r.size = sizeof(ASFileSysRec);
    r.open = MemOpen;
    r.close = MemClose;
    r.flush = MemFlush;
    r.flushVolume = MemFlushVolume;
    r.setPos = MemSetPos;
    r.getPos = MemGetPos;
    r.setEof = MemSetEof;
    r.getEof = MemGetEof;
    r.read = MemRead;
    r.write = MemWrite;
    r.remove = MemRemove;
    r.rename = MemRename;
    r.isSameFile = MemIsSameFile;
    r.getName = MemGetName;
    r.getTempPathName = MemGetTempPathName;
    r.copyPathName = MemCopyPathName;
    r.diPathFromPath = MemDIPathFromPath;
    r.pathFromDIPath = MemPathFromDIPath;
    r.disposePathName = MemDisposePathName;
    r.getFileSysName = MemGetFileSysName;
    r.getStorageFreeSpace = MemGetStorageFreeSpace;
    r.createPathName = MemCreatePathName;
    return r;
  }();
  return &record;
}

// Gives the path name back on every way out of the scope, including when saving or opening raises.
struct PathReleaser {
  ASFileSys fileSys;
  ASPathName path;
  ~PathReleaser() {
    if (path != nullptr) ASFileSysReleasePath(fileSys, path);
  }
};

}  // namespace

ASBool InitMemFileSystem(ASFileSys* fileSys) {
  static bool registered = false;
  if (!registered) {
    ASFileRegisterFileSys(ASAtomFromString(kExtensionName), MemFileSysRecord());
    // Set only after the registration returns, so a call that raises leaves the next one to try
    // again.
    registered = true;
  }
  if (fileSys != nullptr) *fileSys = MemFileSysRecord();
  return true;
}

// The caller owns the result and ends it with DestroyPDFMemDesc. An initial size of 0 means the
// default.
SPDFMemDesc* NewPDFMemDesc(ASUns64 initialSize) {
  if (initialSize == 0) initialSize = kDefaultInitialSize;
  if (initialSize > std::numeric_limits<ASSize_t>::max()) RaiseMFUtilException(genExceptionOutOfMemory);
  // Held by a smart pointer until the end, so the descriptor is freed if the allocation of its
  // data raises.
  auto desc = std::make_unique<SPDFMemDesc>();
  desc->data = static_cast<char*>(ASmallocWithException(static_cast<ASSize_t>(initialSize)));
  desc->capacity = initialSize;
  SMemRegistry& registry = Registry();
  desc->id = registry.nextId++;
  registry.files.emplace(desc->id, desc.get());
  return desc.release();
}

SPDFMemDesc* PDFMemDescFromId(ASUns64 id) {
  const auto& files = Registry().files;
  const auto it = files.find(id);
  return it == files.end() ? nullptr : it->second;
}

std::string PDFMemDescPathText(const SPDFMemDesc* desc) { return kMemPathPrefix + std::to_string(desc->id); }

// The pointer holds only until the file next grows or is destroyed, since growing may move the
// block.
const char* PDFMemDescGetData(const SPDFMemDesc* desc) { return desc->data; }

ASUns64 PDFMemDescGetDataLength(const SPDFMemDesc* desc) { return desc->length; }

void DestroyPDFMemDesc(SPDFMemDesc* desc) {
  if (desc == nullptr) return;
  auto& files = Registry().files;
  // Only a pointer the registry holds is read, so a stale pointer is never
  // dereferenced.
  bool live = false;
  // Searches by address instead of by desc->id, since reading the id would already dereference the
  // pointer.
  for (const auto& [id, file] : files) {
    if (file == desc) {
      live = true;
      break;
    }
  }
  if (!live || desc->tag != kPDFMemDescTag) {
    InternalError("DestroyPDFMemDesc", reinterpret_cast<std::uintptr_t>(desc));
    return;
  }
  // Needs desc->id, so it comes before the delete. Path names and open files of this file stay
  // registered, but their id now leads nowhere.
  files.erase(desc->id);
  desc->tag = kPDFMemDescDeadTag;
  // Data marked as not owned is left for its owner to free.
  if (desc->ownsData) ASfree(desc->data);
  delete desc;
}

SPDFMemDesc* PDDocSaveToMemory(PDDoc doc, PDSaveFlags flags, ASUns64 initialSize) {
  InitMemFileSystem(nullptr);
  ASFileSys fileSys = ASFileSysGetFileSysByName(ASAtomFromString(kMemFileSysName));
  // Owned here until the save has succeeded, so an exception on the way destroys the half-written
  // file.
  PDFMemDescPtr desc(NewPDFMemDesc(initialSize));
  PathReleaser path{fileSys, ASFileSysPathFromDIPath(fileSys, PDFMemDescPathText(desc.get()).c_str(), nullptr)};
  if (path.path == nullptr) ASRaise(FileError(fileErrBadPath));
  // Both flags are added to whatever the caller passes: the file starts empty, so it needs the
  // full document, and saving as a copy keeps the document attached to its own file.
  PDDocSave(doc, flags | PDSaveFull | PDSaveCopy, path.path, fileSys, nullptr, nullptr);
  return desc.release();
}

PDDoc PDDocOpenFromMemory(const std::string& bytes) {
  InitMemFileSystem(nullptr);
  ASFileSys fileSys = ASFileSysGetFileSysByName(ASAtomFromString(kMemFileSysName));
  // The extra byte keeps the size from being 0 for empty input, which would ask for the default
  // size; the length set below leaves it out.
  PDFMemDescPtr desc(NewPDFMemDesc(bytes.size() + 1));
  if (!bytes.empty()) std::memcpy(desc->data, bytes.data(), bytes.size());
  desc->length = bytes.size();
  // Set after the bytes are copied in directly; from here on MemOpen refuses write and create
  // modes.
  desc->writable = false;
  PathReleaser path{fileSys, ASFileSysPathFromDIPath(fileSys, PDFMemDescPathText(desc.get()).c_str(), nullptr)};
  if (path.path == nullptr) ASRaise(FileError(fileErrBadPath));
  // The host reads the bytes into a copy of its own as it opens; the memory
  // file goes with this call, so nothing can write the document back to it.
  return PDDocOpen(path.path, fileSys, nullptr, true);
}

SPDFMemDesc* PDDocCopyPageToMemory(PDDoc doc, ASInt32 pageNumber, const ASFixedRect* rect, bool whiteBackground,
                                   ASUns64 initialSize) {
  const PDDocPtr copy(PDDocCreate());
  // A page of 100 by 100 points that exists only so that the insertion below has a page 0 to
  // follow. Deleting it afterwards leaves the copied page as page 0.
  const ASFixedRect placeholderBox{0, 100 * fixedOne, 100 * fixedOne, 0};
  PDPageRelease(ZvPDDocCreatePage(copy.get(), -1, placeholderBox));
  PDDocInsertPages(copy.get(), 0, doc, pageNumber, 1, 0, nullptr, nullptr, nullptr, nullptr);
  PDDocDeletePages(copy.get(), 0, 0, nullptr, nullptr);
  {
    // The inner scope releases the page before the document is saved.
    const PDPagePtr page(ZvPDDocAcquirePage(copy.get(), 0));
    // Changes the copy only; the page in the source document keeps its crop box.
    if (rect != nullptr) PDPageSetCropBox(page.get(), *rect);
    if (whiteBackground) {
      ASFixedRect box{};
      if (rect != nullptr) {
        box = *rect;
      } else {
        PDPageGetCropBox(page.get(), &box);
      }
      // ASFixed holds 16 bits of fraction, so dividing by 65536 gives points: 40108032 becomes
      // 612.
      const double left = box.left / 65536.0, bottom = box.bottom / 65536.0;
      // Widened to double before subtracting, because the difference of two 32-bit fixed values
      // can overflow.
      const double width = (static_cast<double>(box.right) - box.left) / 65536.0,
                   height = (static_cast<double>(box.top) - box.bottom) / 65536.0;
      // Goes before the page's own contents so that the white lies under them; q and Q keep the
      // fill colour from carrying over into what follows.
      PrefixPageContents(page.get(), "q " + UtilFormatFixed(left, 2) + " " + UtilFormatFixed(bottom, 2) + " " +
                                         UtilFormatFixed(width, 2) + " " + UtilFormatFixed(height, 2) +
                                         " re 1 g f Q\n");
    }
  }
  return PDDocSaveToMemory(copy.get(), 0, initialSize);
}
