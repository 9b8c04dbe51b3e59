// Document-level services on open PDF documents: the per-document cache
// dictionary in the catalog, the all-separations tint function, inherited page
// attributes, copying page boxes and rotation, small Cos array and string
// operations, the view rotation the host adds, the PDF version a document
// must be saved with, replacing page contents, and the null progress monitor
// and cancel procedure for host calls that need one.
//
// Host errors from the Cos and page calls pass through as exceptions.
// Refusing XFA and protected documents: pdf/docinfo/DocProtection.h.
// Page-size checks: pdf/PageSizeLimits.h. Streams from bytes:
// pdf/docinfo/FileAttachments.h (MakeStreamFromData).
#pragma once

#include "host/api/HostCalls.h"

// ---- Document cache ("VELM_cache_2" in the catalog)
// The cached object under key (after FixCacheEncodings), or the null object.
CosObj CachedDocObject(CosDoc cosDoc, ASAtom key);
// Stores value under key, creating the cache (replacing a non-dictionary).
void SetCachedDocObject(CosDoc cosDoc, ASAtom key, CosObj value);
// Converts an old "VELM_cache" dictionary; true when anything was fixed.
bool FixCacheEncodings(CosDoc cosDoc);
// A new indirect sampled function mapping one tint to four equal components.
CosObj AllSeparationFunction(CosDoc cosDoc);
// The document's [/Separation /All /DeviceCMYK function] colour space: an
// indirect array made once and kept in the cache under "AllSepsColor".
CosObj AllSeparationColourSpace(CosDoc cosDoc);

// ---- Page attributes and boxes
// The key's value in the page dictionary or the nearest ancestor with it;
// null when none has it or pageDict is no dictionary. Stops on cycles and
// after kMaxPageTreeDepth levels.
CosObj FindInheritedPageObject(CosObj pageDict, ASAtom key);
// A page and the page tree nodes above it: the host refuses, as the document
// opens, a page tree of more than 5,000 levels of nodes.
inline constexpr int kMaxPageTreeDepth = 5001;
// Gives the page its own "Resources" (empty), "CropBox" (= media box) and
// "Rotate" (0) where an ancestor defines them and the page does not.
void ForceIgnoreInheritedPageObjects(PDPage page);
// Gives target the source's media, crop, trim and bleed boxes and rotation;
// true when anything changed.
bool ClonePageBoxAndRotation(PDPage source, PDPage target);
// The same for two page numbers of one document; false when they are equal.
bool ClonePageBoxAndRotationByPageNum(PDDoc doc, ASInt32 source, ASInt32 target);

// ---- Cos operations
// True when an element of the array is the same object (searched from the end).
bool IsObjectInArray(CosObj array, CosObj object);
// *out = a new array (indirect when array is) of array's elements then object.
void ConcatenateToArray(CosDoc cosDoc, CosObj array, CosObj* out, CosObj object);
// *out = a new array (indirect when array is) of object then array's elements.
void PrefixToArray(CosDoc cosDoc, CosObj array, CosObj* out, CosObj object);
// The atom "S<n>" with n one more than the highest S-number key (1 when none).
ASAtom GenerateUnusedKey(CosObj dict);
// True when the object is a string equal to text byte for byte, or as
// UTF-16BE with the mark FE FF holding exactly the text's bytes.
bool CosObjIsStringEqualTo(CosObj object, const char* text);
// Installs contents as the page's contents and tells the host they changed.
void ZvPDPageReplaceCosContents(PDPage page, CosObj contents, bool invalidate);

// ---- Documents
// The rotation (degrees) the host applies to the first page beyond its "Rotate".
// Never overflows, whatever the document stores.
ASInt32 GetDocumentViewRotate(PDDoc doc);
// A rotation in degrees as viewers read it: reduced modulo 360 into 0 to 270;
// a value that is no multiple of 90 counts as 0.
ASInt32 NormalisePageRotation(ASInt64 degrees);
// Raises the XFA error for an XFA form document.
void ExceptionIfXFA(PDDoc doc);
// Writes the save-version keys (major 0: the document's own version).
void InitPDFSaveVersion(PDDoc doc, ASInt32 major, ASInt32 minor);
// Raises the recorded save version to major.minor; false (nothing written)
// when the document has no recorded version.
bool AddPDFSaveVersion(PDDoc doc, ASInt32 major, ASInt32 minor);
// AddPDFSaveVersion with the source's own PDF version.
bool AddPDFSaveVersionFromDoc(PDDoc target, PDDoc source);

// ---- Progress and cancel
// The shared monitor that does nothing (never freed); clientData is not written.
ASProgressMonitor GetNullProgressMonitor(void** clientData);
// NullCancelProc; clientData is not written.
ASCancelProc GetNullCancelProc(void** clientData);
// Always answers not cancelled.
ASBool NullCancelProc(void* clientData);
