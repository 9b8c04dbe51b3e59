// Files, file systems, path names, streams, texts and progress monitors of
// the host interface.
//
// A file system is a record of procedures (ASFileSysRec). The host's default
// file system works on POSIX paths; a plug-in may register its own record
// (for example one that keeps files in memory) and the host then reads and
// writes documents through that record's procedures. Clients may look at the
// record to learn which procedures a file system offers.
#pragma once

#include "ASTypes.h"

// A file as a file system sees it; the host's ASFile wraps one.
using ASFileSysItem = void*;

// A platform path acquired from a file system (ASFileSysAcquirePlatformPath).
struct _t_ASPlatformPath;
using ASPlatformPath = _t_ASPlatformPath*;

// Open modes of ASFileSysOpenFile and of a file system's open procedure.
enum : ASUns16 {
  ASFILE_READ = 0x01,
  ASFILE_WRITE = 0x02,
  ASFILE_CREATE = 0x04,  // create the file when missing (with ASFILE_WRITE)
};

// A file system: a size and procedures, any of which may be null ("not
// offered"). Procedures that answer an ASErrorCode answer 0 for success.
// Path names belong to the file system that made them.
struct _t_ASFileSys {
  ASSize_t size;  // sizeof(ASFileSysRec) of the maker
  ASErrorCode (*open)(ASPathName path, ASUns16 mode, ASFileSysItem* file);
  ASErrorCode (*close)(ASFileSysItem file);
  ASErrorCode (*flush)(ASFileSysItem file);
  ASErrorCode (*flushVolume)(ASPathName path);
  ASErrorCode (*setPos)(ASFileSysItem file, ASInt64 pos);
  ASErrorCode (*getPos)(ASFileSysItem file, ASInt64* pos);
  ASErrorCode (*setEof)(ASFileSysItem file, ASInt64 eof);
  ASErrorCode (*getEof)(ASFileSysItem file, ASInt64* eof);
  // Read and write move size * count bytes and answer the bytes moved;
  // a failure sets *error.
  ASSize_t (*read)(void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem file, ASErrorCode* error);
  ASSize_t (*write)(const void* ptr, ASSize_t size, ASSize_t count, ASFileSysItem file, ASErrorCode* error);
  ASErrorCode (*remove)(ASPathName path);
  ASErrorCode (*rename)(ASPathName oldPath, ASPathName newPath);
  ASBool (*isSameFile)(ASPathName a, ASPathName b);
  // Writes the file's name (its last component), cut to the buffer and terminated.
  ASErrorCode (*getName)(ASPathName path, char* buffer, ASSize_t bufSize);
  ASPathName (*getTempPathName)(ASPathName siblingOrNull);
  ASPathName (*copyPathName)(ASPathName path);
  // The device-independent path text: allocated with ASmalloc, freed by the caller.
  char* (*diPathFromPath)(ASPathName path, ASPathName relativeToOrNull);
  ASPathName (*pathFromDIPath)(const char* diPath, ASPathName relativeToOrNull);
  void (*disposePathName)(ASPathName path);
  ASAtom (*getFileSysName)(void);
  ASInt64 (*getStorageFreeSpace)(ASPathName path);
  // Makes a path from a specification of the named type ("POSIXPath",
  // "Cstring", "DIPath", "DIPathWithASText"); null when the type is unknown.
  ASPathName (*createPathName)(ASAtom pathSpecType, const void* pathSpec, const void* mustBeZero);
  ASErrorCode (*acquirePlatformPath)(ASPathName path, ASAtom platformPathType, ASPlatformPath* out);
  void (*releasePlatformPath)(ASPlatformPath platformPath);
};
using ASFileSysRec = _t_ASFileSys;

// A read procedure for ASProcStmRdOpen: fills up to size bytes and answers how
// many it wrote; 0 ends the stream.
using ASProcStmRdExHandler = ASInt32 (*)(char* data, ASInt32 size, void* clientData);

// Stream modes of CosStreamOpenStm.
enum CosStreamOpenMode : ASInt32 {
  cosOpenRaw = 0,         // the data as stored (see the host notes: decrypted)
  cosOpenUnfiltered = 1,  // decrypted but still encoded
  cosOpenFiltered = 2,    // decoded through every filter
};

// Texts: ASUTF16Val units; the format of ASTextSetUnicode/ASTextGetUnicodeCopy.
using ASUTF16Val = ASUns16;
enum ASUnicodeFormat : ASInt32 {
  kUTF16BigEndian = 0,
  kUTF16HostEndian = 1,
  kUTF8 = 2,  // the data pointer then points to UTF-8 bytes
};

// Host encodings of 8-bit text (ASTextSetEncoded, PDGetHostEncoding). The
// host's native encoding on this platform is UTF-8.
using ASHostEncoding = ASInt32;
enum : ASHostEncoding {
  kASHostEncodingUTF8 = 0,
  kASHostEncodingPDFDoc = 1,
  kASHostEncodingLatin1 = 2,
};

// Progress monitors handed to long page operations; every procedure is optional.
struct ASProgressMonitorRec {
  ASSize_t size;
  void (*beginOperation)(void* clientData);
  void (*endOperation)(void* clientData);
  void (*setDuration)(ASInt32 duration, void* clientData);
  void (*setCurrValue)(ASInt32 value, void* clientData);
  ASInt32 (*getDuration)(void* clientData);
  ASInt32 (*getCurrValue)(void* clientData);
  void (*setText)(ASText text, void* clientData);
};
using ASProgressMonitor = ASProgressMonitorRec*;

// Answers true to stop a long operation.
using ASCancelProc = ASBool (*)(void* clientData);
