// Error codes that the host's document, page, Cos and file calls raise.
//
// Each is a code within one error system of ASTypes.h; raise it with
// ErrBuildCode(ErrAlways, system, code). Clients read a caught error's
// system and code (ErrGetSystem, ErrGetCode) to choose a recovery.
#pragma once

#include "ASTypes.h"

// System ErrSysCos: Cos objects and documents.
enum : ASInt32 {
  cosErrInvalidObj = 1,          // the object is stale, destroyed or of a closed document
  cosErrExpectedType = 2,        // the object is not of the type the call needs
  cosErrDocMismatch = 3,         // objects of two documents were mixed in one container
  cosErrAlreadyInContainer = 4,  // a direct object may live in one container only
  cosErrBadIndex = 5,            // an array index out of range
  cosErrReadError = 6,           // stream data could not be read or decoded
  cosErrBadFilter = 7,           // a filter the host cannot encode with
  cosErrBadSyntax = 8,           // damaged object syntax
  cosErrNestingTooDeep = 9,      // an object nests beyond the host's limit
  cosErrCyclic = 10,             // an object refers to itself through direct objects only
  cosErrStreamTooLarge = 11,     // stream data too large to be decoded whole
};

// System ErrSysPDDoc: documents.
enum : ASInt32 {
  pdErrCannotOpen = 1,           // the file could not be opened or read as PDF
  pdErrNeedPassword = 2,         // the document needs a password the host does not have
  pdErrOpNotPermitted = 3,       // the document's permissions refuse the change
  pdErrBadPageRange = 4,         // page numbers outside the document
  pdErrCannotSave = 5,           // writing the document failed; the target is unchanged
  pdErrDocClosed = 6,            // the document was closed
  pdErrCancelled = 7,            // the caller's cancel procedure stopped the operation
  pdErrDamaged = 8,              // the document is damaged beyond what the host repairs
  pdErrBadPageTree = 9,          // the page tree cannot be walked or its page count is wrong
  pdErrPageDamaged = 10,         // a page object cannot be read (the cause unknown)
  pdErrPageMissing = 11,         // the page tree names a page object that does not exist
  pdErrPageNestedTooDeep = 12,   // a page holds arrays or dictionaries nested too deeply to be read
  pdErrPageNumberTooLarge = 13,  // a page holds a number too large to be read
  pdErrCopyNotPermitted = 14,    // the source's permissions refuse copying its content into another document
  pdErrUnknownSecurity = 15,     // encrypted with a security handler the host does not know
  pdErrInsertRefused = 21,       // the host refused a page insertion
  pdErrPageInUse = 36,           // a page to delete is held and cannot go
};

// System ErrSysPage: page content.
enum : ASInt32 {
  pageContentErrInlineImageSyntax = 0x1E,        // an inline image's dictionary cannot be read
  pageContentErrInlineImageUnterminated = 0x25,  // the data ended before the inline image's EI
};

// System ErrSysPDPage: pages.
enum : ASInt32 {
  pageErrBadPage = 1,  // the page was deleted or its document closed
  pageErrBadBox = 2,   // a page box is missing or not a rectangle
};

// System ErrSysASFile: files, file systems, path names and streams.
enum : ASInt32 {
  fileErrGeneral = 1,
  fileErrNotFound = 2,
  fileErrRead = 3,
  fileErrWrite = 4,
  fileErrBadPath = 5,
  fileErrNoFileSys = 6,  // a file-system procedure the call needs is absent
  fileErrClosed = 7,     // the file or stream was closed
  fileErrPermission = 8,
  fileErrDiskFull = 9,        // no room left on the disk (or over the quota or size limit)
  fileErrFolderMissing = 10,  // the folder that should hold the file does not exist
  fileErrReadOnly = 11,       // the file (or its disk) is read-only
  fileErrNotRegular = 12,     // the path names a device, pipe, socket or folder, not a regular file
  fileErrLinkLoop = 13,       // the path's symbolic links lead round in a loop
  fileErrNameTooLong = 14,    // a name in the path is longer than its file system allows (255 bytes on most)
  fileErrLinkRefused = 15,    // a link another user made in a shared folder, not followed
  fileErrPathTooLong = 16,    // a whole path handed to another program is longer than it takes (4,096 bytes)
  fileErrTemporaryGone = 17,  // another program removed the save's temporary file meanwhile
  fileErrOwnedByOther = 18,   // a file another user owns in a shared sticky folder, not replaced
  fileErrPathChanged = 19,    // a part of the path was swapped by another program while it was used
};
