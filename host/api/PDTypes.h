// Documents and pages of the host interface: flags, permissions, save and
// insertion options, page numbers and name trees.
#pragma once

#include "ASTypes.h"
#include "CosTypes.h"

// Special page numbers of PDDocInsertPages, PDDocCreatePage and PDDocMovePage.
inline constexpr ASInt32 PDBeforeFirstPage = -1;
inline constexpr ASInt32 PDLastPage = -2;  // after the last page
inline constexpr ASInt32 PDAllPages = -3;

// Document flags (PDDocGetFlags/SetFlags/ClearFlags). The host keeps them,
// because the PDF library underneath has none.
using PDDocFlags = ASInt32;
enum : PDDocFlags {
  PDDocNeedsSave = 0x0001,  // changed since opened or last saved
  PDDocRequiresFullSave = 0x0002,
  PDDocIsModified = 0x0004,
  PDDocDeleteOnClose = 0x0008,  // the file is removed when the document closes
  PDDocWasRepaired = 0x0010,    // the file was damaged and repaired when opened
  PDDocNewMajorVersion = 0x0020,
  PDDocNewMinorVersion = 0x0040,
  PDDocOldVersion = 0x0080,
  PDDocSuppressErrors = 0x0100,
  PDDocIsEncrypted = 0x0200,
};

// Permission bits (PDDocGetPermissions). An unencrypted document, or one
// opened with its owner password, has pdPermAll.
using PDPerms = ASUns32;
enum : PDPerms {
  pdPermOpen = 0x01,
  pdPermSecure = 0x02,
  pdPermPrint = 0x04,
  pdPermEdit = 0x08,  // change the document
  pdPermCopy = 0x10,
  pdPermEditNotes = 0x20,  // change annotations and fill forms
  pdPermSaveAs = 0x40,
  pdPermFillAndSign = 0x100,
  pdPermAccessible = 0x200,
  pdPermDocAssembly = 0x400,  // insert, delete and rotate pages
  pdPermHighPrint = 0x800,
  pdPermOwner = 0x8000,
  pdPermAll = 0xFFFFFFFF,
};

// Save flags of PDDocSave. Without PDSaveFull the host still writes a full
// file (it cannot append incrementally).
using PDSaveFlags = ASUns32;
enum : PDSaveFlags {
  PDSaveIncremental = 0x00,
  PDSaveFull = 0x01,
  PDSaveCopy = 0x02,  // write the file; the document stays bound to its old file
  PDSaveLinearized = 0x04,
  PDSaveCollectGarbage = 0x20,
};

// Insertion flags of PDDocInsertPages: the pages come with their annotations
// unless PDInsertWithoutAnnots (PDInsertOptions.h) is given; bookmarks and
// article threads are never copied by this host.
enum : ASUns16 {
  PDInsertBookmarks = 0x0001,
  PDInsertThreads = 0x0002,
  PDInsertAll = 0x1000,
};

using PDRotate = ASInt16;  // 0, 90, 180 or 270

// A name tree of a document (PDDocCreateNameTree): its root dictionary.
struct PDNameTree {
  CosObj root;
};

// Enumeration of open documents; answering false stops it.
using PDDocEnumProc = ASBool (*)(PDDoc doc, void* clientData);

// Called by PDReadInlineImage as it reads image data; answering false stops
// the reading with pdErrCancelled.
using PDInlineImageProc = ASBool (*)(void* clientData);
