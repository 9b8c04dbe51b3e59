// Files kept in memory, and a file system over them that is registered with
// the host as "VELM_MemoryFileSys_v4", so that the host can save a document
// into memory (previews hand the bytes to an image view; nothing touches the
// disk).
//
// Every memory file (SPDFMemDesc) is entered in a registry under an id that
// is never reused. The file system's paths name a file by that id: the
// device-independent form is "/MEMX/<id>" in decimal. A path or an open file
// whose id is unknown, or whose file was destroyed, is refused, so no path
// text can ever make the host touch memory that is not a live memory file.
// Lengths and positions are 64-bit, and every size sum is checked for
// overflow.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/api/HostCalls.h"

// Tags of a memory file: while valid, and once destroyed.
inline constexpr ASUns32 kPDFMemDescTag = 0xF00DB0BD;
inline constexpr ASUns32 kPDFMemDescDeadTag = 0xCC0DB0BD;
// Tag of a path name of the memory file system.
inline constexpr ASUns32 kPDFMemPathTag = 0xF00F0099;

// The name under which the file system is registered and found.
inline constexpr const char* kMemFileSysName = "VELM_MemoryFileSys_v4";
// The prefix of the device-independent path of a memory file.
inline constexpr const char* kMemPathPrefix = "/MEMX/";

// One file held in memory.
struct SPDFMemDesc {
  ASUns32 tag = kPDFMemDescTag;
  ASUns64 id = 0;        // the registry id; names the file in paths
  char* data = nullptr;  // host allocation (ASmalloc), capacity bytes
  ASUns64 length = 0;    // bytes written so far: the end of file
  ASUns64 capacity = 0;  // bytes allocated
  ASBool writable = true;
  ASBool ownsData = true;  // the bytes are freed with the record
};

// ---- The file system

// Registers the memory file system with the host on the first call; later
// calls do nothing. *fileSys (when given) receives the file system. Always true.
ASBool InitMemFileSystem(ASFileSys* fileSys);

// ---- Memory files

// A new, empty, writable memory file with a buffer of initialSize bytes
// (4,000 when 0), entered in the registry. Raises out of memory. The caller
// destroys it with DestroyPDFMemDesc.
SPDFMemDesc* NewPDFMemDesc(ASUns64 initialSize);

// The live memory file of an id; null when the id is unknown or its file was
// destroyed.
SPDFMemDesc* PDFMemDescFromId(ASUns64 id);

// The device-independent path "/MEMX/<id>" of a memory file.
std::string PDFMemDescPathText(const SPDFMemDesc* desc);

// The bytes (lent; valid until the next write or DestroyPDFMemDesc) and
// their count.
const char* PDFMemDescGetData(const SPDFMemDesc* desc);
ASUns64 PDFMemDescGetDataLength(const SPDFMemDesc* desc);

// Removes the file from the registry, marks it dead and frees it (its bytes
// too when it owns them). A pointer that is not a live registered file is
// left alone, with "Internal error, DestroyPDFMemDesc" on standard error.
// Null does nothing.
void DestroyPDFMemDesc(SPDFMemDesc* desc);

struct PDFMemDescDeleter {
  void operator()(SPDFMemDesc* desc) const { DestroyPDFMemDesc(desc); }
};
using PDFMemDescPtr = std::unique_ptr<SPDFMemDesc, PDFMemDescDeleter>;

// ---- Documents into memory

// Saves the document into a new memory file (full save as a copy, plus the
// given flags; no progress monitor). initialSize 0 means 4,000 bytes. The
// caller owns the result; host errors pass on and leave nothing behind.
SPDFMemDesc* PDDocSaveToMemory(PDDoc doc, PDSaveFlags flags, ASUns64 initialSize);

// Opens a document from its bytes: the host reads a copy of its own, and the
// document has no file to be saved back to (a save in place fails; a save
// under a new name works). Host errors pass on and leave nothing behind.
PDDoc PDDocOpenFromMemory(const std::string& bytes);

// A one-page document holding a copy of one page of the document, saved into
// memory. With a rectangle the copy's crop box becomes it; with whiteBackground
// the rectangle (else the copy's crop box) is painted white under the page's
// contents. Host errors pass on and leave nothing behind.
SPDFMemDesc* PDDocCopyPageToMemory(PDDoc doc, ASInt32 pageNumber, const ASFixedRect* rect, bool whiteBackground,
                                   ASUns64 initialSize);
