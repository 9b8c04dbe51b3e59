// The host's records behind CosDoc, PDDoc and PDPage, shared by the modules
// that implement the Cos, PDModel and PDMetadata tables.
//
// A document is one QPDF object plus what the host keeps that qpdf has not:
// the table that gives Cos objects their small numbers (CosObj.id), the
// containment marks of direct objects, the insertion order of dictionary
// keys added in this session, the dirty mark and the document flags, the
// acquired page records, and the file the document came from. Every CosObj
// names its document by serial number, so an object of a closed document is
// detected (cosErrInvalidObj) instead of reaching freed memory.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "HostImpl.h"
#include "HostObjGenHash.h"
#include "HostPageSweep.h"
#include "host/files/SafeFiles.h"

namespace zvhost {

// One Cos object the host has handed out: 24 bytes, since a document of many
// pages hands out hundreds of thousands.
struct CosEntry {
  QPDFObjectHandle handle;  // empty once the object was destroyed or forgotten
  ASUns32 addedKeys = 0;    // the keys put in this session: first node in the key list, 0 for none
  bool live = false;
  bool contained = false;    // a direct object that sits in a container
  bool madeAsFloat = false;  // a real made by CosNewFloat
};

// The records of a document, numbered from 0 (the null object), in blocks
// that never move: a reference to a record stays valid while the table grows.
class CosEntryTable {
 public:
  CosEntryTable() { Add(); }
  std::size_t size() const { return size_; }
  CosEntry& operator[](std::size_t id) { return blocks_[id >> kBlockBits][id & (kBlockSize - 1)]; }
  // A new, empty record at the end; answers its number.
  ASUns32 Add() {
    if (size_ == blocks_.size() * kBlockSize) blocks_.push_back(std::make_unique<CosEntry[]>(kBlockSize));
    return static_cast<ASUns32>(size_++);
  }

 private:
  static constexpr unsigned kBlockBits = 12;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
  std::vector<std::unique_ptr<CosEntry[]>> blocks_;
  std::size_t size_ = 0;
};

// Finds the record of a direct object by the object's address. Open
// addressing over record numbers alone (4 bytes a slot, at most half full):
// a slot's address is read back from its record, which holds the object, so
// the address stays unique while the record lives.
class DirectIndex {
 public:
  // The record number of the object at key, or 0.
  ASUns32 Find(const void* key, CosEntryTable& entries) const;
  void Insert(const void* key, ASUns32 id, CosEntryTable& entries);
  // Removes the object at key (while its record still holds the object).
  void Erase(const void* key, CosEntryTable& entries);
  std::size_t size() const { return count_; }

 private:
  std::size_t Home(const void* key) const;
  std::vector<ASUns32> slots_;
  std::size_t count_ = 0;
};

// The keys put into dictionaries in this session, in order: one list per
// dictionary record, its nodes in one vector of the document (8 bytes a key).
struct AddedKeyNode {
  ASAtom key = 0;
  ASUns32 next = 0;
};

// Finds the record of an indirect object by number and generation: by
// number in a plain vector for generation 0 (object numbers are dense), in a
// hash for the rest and for numbers far beyond the records handed out.
class IndirectIndex {
 public:
  ASUns32 Find(QPDFObjGen og) const;  // 0 when none
  void Insert(QPDFObjGen og, ASUns32 id);
  void Erase(QPDFObjGen og);

 private:
  std::vector<ASUns32> byNumber_;
  std::unordered_map<QPDFObjGen, ASUns32, ObjGenHash> others_;
  std::size_t count_ = 0;
};

}  // namespace zvhost

struct _t_PDDoc;

struct _t_CosDoc {
  ASUns32 serial = 0;
  std::shared_ptr<QPDF> qpdf;  // shared with the documents that copied pages of this one
  // [0] is the null object. In blocks: it grows without moving its entries,
  // so a large document's table is never held twice while it grows.
  zvhost::CosEntryTable objects;
  zvhost::IndirectIndex indirectIds;
  zvhost::DirectIndex directIds;
  std::vector<zvhost::AddedKeyNode> addedKeyNodes = std::vector<zvhost::AddedKeyNode>(1);  // [0] unused
  ASUns32 freeAddedKeyNodes = 0;                                 // first node of the free list
  std::unordered_map<ASUns32, std::string> stringCache;          // backs the pointers CosStringValue answers
  std::unordered_map<std::string, ASUns32> nameIds;              // key names handed out by CosObjEnum
  std::unordered_map<std::string, QPDFObjectHandle> boxNumbers;  // see BoxNumber
  // The same numbers, found by the bits of their value.
  std::unordered_map<std::uint64_t, QPDFObjectHandle> boxNumbersByBits;
  // One object per value for the numbers and names of the objects copied in
  // from other documents (ShareCopiedScalars, HostCopiedScalars.cpp).
  std::unordered_map<long long, QPDFObjectHandle> sharedIntegers;
  std::unordered_map<std::string, QPDFObjectHandle> sharedReals;
  std::unordered_map<std::string, QPDFObjectHandle> sharedNames;
  bool dirty = false;
  _t_PDDoc* pd = nullptr;
};

struct _t_PDPage {
  _t_PDDoc* doc = nullptr;
  QPDFObjGen og;
  int refs = 0;
  // The page's index when last looked up in qpdf's page index (-1: never);
  // it stands while qpdf's page list still holds this page there.
  ASInt32 indexHint = -1;
};

struct _t_PDDoc {
  _t_CosDoc cos;
  PDDocFlags flags = 0;
  ASFile file = nullptr;  // the file the document is bound to, or null
  ASFileSys fileSys = nullptr;
  // The intermediate documents that page insertions copy through, one per
  // insertion: the copies in this document read their data through them.
  std::vector<std::unique_ptr<QPDF>> bridges;
  // The documents (by their PDF library's unique id) whose pages were copied
  // straight into this one, without an intermediate document.
  std::set<unsigned long long> copiedFrom;
  // The documents pages were copied from: copies read the data of streams
  // that were themselves copied or made in this session through their
  // source's objects, so a source closed before this document is saved
  // lives on here.
  std::vector<std::shared_ptr<QPDF>> sources;
  std::map<QPDFObjGen, _t_PDPage*> pages;  // acquired page records
  // qpdf's page index has answered once: the page tree has been flattened,
  // so a page record may take its index from qpdf's page list directly.
  bool pageIndexBuilt = false;
  // Pages of the file that could not be read (qpdf made them null objects),
  // with the error that says why: acquiring one raises it.
  std::map<QPDFObjGen, ASInt32> damagedPages;
  // The file read had object streams, or pages came from one that had: the
  // document is written with object streams too.
  bool objectStreams = false;
  // The lowest PDF version ("1.6") the document is saved with, empty for its
  // own: pages copied in from a newer document may use what it introduced
  // (transparency groups and soft masks need 1.4), so they raise it.
  std::string minimumVersion;
  // The pages that page operations brought in while labels were kept: each
  // continues the label range it stands in (HostPageFollow.cpp), and the
  // label tree as the host last wrote it, which tells whether anyone else
  // has changed it since, and for how many pages.
  std::set<QPDFObjGen> labelNewcomers;
  std::string labelsWritten;
  QPDFObjGen labelTreeObject;       // the object the host made for the tree, written anew in place
  std::size_t labelsPageCount = 0;  // the pages the tree was written for
  // The number to try next for each named destination that pages of other
  // documents brought in under a number ("name_2", ...; HostInsertFollow.cpp).
  std::map<std::string, long long> destinationNameNumbers;
  // The document may still hold destinations that name their page by its
  // number ([4 /Fit]): the first change of the page list makes them name
  // the page itself (HostPageSweep.cpp), and later pages of other documents
  // arrive with theirs named so.
  bool pageNumbersPending = true;
  // The page that stands for a page once it leaves the page tree, as the
  // client said (PDDocSetPageSuccessor): a copy of it, or a sheet that holds
  // it. The first note for a page holds; notes of pages that left stay, so
  // that a page whose successor left too is stood for by that one's.
  struct SuccessorNote {
    QPDFObjGen successor;
    bool sameContent = false;  // a copy: its structure and beads follow too
  };
  std::map<QPDFObjGen, SuccessorNote> successorNotes;
  // What page operations of a running command left to the sweep at its end
  // (HostPageSweep.cpp).
  zvhost::SPageSweepPending sweepPending;
};

namespace zvhost {

// Raises a host error of the system and code (severity ErrAlways).
[[noreturn]] void RaiseHost(ASInt32 system, ASInt32 code);
// The code of an error of the given text, registered once per text.
ASErrorCode HostErrorWithText(const std::string& text);
// The error of a file that cannot be opened as a PDF document, its text
// naming the cause (pdErrCannotOpen itself when there is none): a code of
// system ErrSysPDDoc, one per cause.
ASErrorCode HostCannotOpenError(const std::string& cause);
// The code of an error whose text is given (registered once per text).
ASErrorCode HostErrorWithText(const std::string& text);

// Runs f, turning exceptions of the PDF library into the host error
// (system, code); host errors pass unchanged.
template <class F>
auto GuardQpdf(ASInt32 system, ASInt32 code, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const HostException&) {
    throw;
  } catch (const std::bad_alloc&) {
    RaiseHost(ErrSysNone, genErrNoMemory);
  } catch (const std::exception&) {
    RaiseHost(system, code);
  }
}

// Documents: registration of open documents by serial number.
_t_PDDoc* NewDocRecord();                   // registers a new, empty record
void DeleteDocRecord(_t_PDDoc* doc);        // unregisters and frees it
_t_PDDoc* CheckDoc(PDDoc doc);              // raises pdErrDocClosed for unknown or closed documents
_t_CosDoc* CheckCosDoc(CosDoc doc);         // the same for Cos documents
_t_CosDoc* CosDocBySerial(ASUns32 serial);  // null when closed
// Raises the version the document is saved with to the source's, when the
// source's is higher (pages of the source were copied into it).
void RaiseDocVersionTo(_t_PDDoc* doc, _t_PDDoc* source);
const std::vector<_t_PDDoc*>& OpenDocs();  // in the order of opening

// Cos objects: between CosObj values and qpdf handles.
QPDFObjectHandle CosHandle(CosObj obj);             // raises cosErrInvalidObj
CosEntry& CosEntryOf(CosObj obj, _t_CosDoc** doc);  // raises cosErrInvalidObj; not for the null object
// The CosObj for a handle of the document; contained marks a direct object found in a container.
CosObj CosWrap(_t_CosDoc* doc, QPDFObjectHandle h, bool contained);
void CosMarkDirty(_t_CosDoc* doc);
// The value under a dictionary's key, or the null object. For a missing key
// qpdf's getKey makes a new null object with a description of where it came
// from, which costs more than a page's other box lookups together; this one
// answers one shared null object that nothing changes.
QPDFObjectHandle DictValue(QPDFObjectHandle dict, const std::string& key);
QPDFObjectHandle SharedNull();                       // that shared null object
void CosForget(_t_CosDoc* doc, QPDFObjectHandle h);  // a direct value left its container
// Drops the record of a handed-out object (its CosObj then raises
// cosErrInvalidObj); an indirect object stays in the document.
void CosDropEntry(_t_CosDoc* doc, ASUns32 id);
// The keys put into a dictionary in this session, in the order they were put.
std::vector<ASAtom> AddedKeys(_t_CosDoc* doc, const CosEntry& entry);
void NoteAddedKey(_t_CosDoc* doc, CosEntry& entry, ASAtom key);    // for a key that was absent
void ForgetAddedKey(_t_CosDoc* doc, CosEntry& entry, ASAtom key);  // removed when there (every time)
// The real number v (written with at most four decimals) for a page box of
// doc: boxes share one object per value, since a document of thousands of
// equal pages would otherwise hold thousands of equal numbers.
QPDFObjectHandle BoxNumber(_t_CosDoc* doc, double v);

// The direct integers, reals and names inside the objects numbered from
// firstNew to lastNew (those a copy from another document just made), but
// inside the page object skip, made the document's one object of their value
// (at most kMostSharedScalars values of each kind): the copies of a
// document's thousands of embedded fonts would otherwise hold one object of
// their own for every number of their widths. The values and the written
// file are the same. Objects of pages are left as they are, since releasing
// a page forgets the records of the direct objects in it.
void ShareCopiedScalars(_t_CosDoc* doc, QPDFObjGen skip, int firstNew, int lastNew);
// doc's one object of the value of h, a direct integer, real or name: h
// itself when it is the first of its value or the table is full; null for
// another kind.
QPDFObjectHandle SharedScalar(_t_CosDoc* doc, QPDFObjectHandle h);
constexpr std::size_t kMostSharedScalars = 1 << 16;

// Pages.
_t_PDPage* CheckPage(PDPage page);  // raises pageErrBadPage
QPDFObjectHandle PageHandle(_t_PDPage* page);
_t_PDPage* AcquirePageRecord(_t_PDDoc* doc, QPDFObjGen og);
ASInt32 PageIndexOf(_t_PDDoc* doc, QPDFObjGen og);  // -1 when not a page of the document
ASInt32 PageRecordIndex(_t_PDPage* page);           // the same for a page record, O(1) while it stays put
// The record of the page at index of qpdf's page list (acquired as AcquirePageRecord does).
_t_PDPage* AcquirePageRecordAt(_t_PDDoc* doc, QPDFObjGen og, ASInt32 index);
void InvalidateAllPages(_t_PDDoc* doc);
// After pages of src were inserted into doc (copies[i] the copy of
// sourcePages[i]; bridge the intermediate document they went through, or
// null): brings the optional content groups the pages use into doc's
// /OCProperties with their default state, order, locks and radio-button and
// automatic-usage sets, and, when withAnnots and withForm, the fields of the
// widgets that came along into doc's /AcroForm (a top-level name doc already
// has gets "_2", "_3", ...), with the form's defaults. HostDocStructure.cpp.
void CarryDocStructure(_t_PDDoc* doc, _t_PDDoc* src, QPDF* bridge, const std::vector<QPDFObjectHandle>& sourcePages,
                       const std::vector<QPDFObjectHandle>& copies, bool withAnnots, bool withForm);

// Nesting the PDF library walks by recursion (HostNesting.cpp): a page tree
// (its page list, the inherited attributes it pushes down) and the objects a
// copy into another document reaches, one call inside another per level. The
// host measures both without recursion first and refuses deeper ones.
inline constexpr std::size_t kLibraryNestingLimit = 5000;
// The levels of nodes with /Kids from the page tree's root (above pages when
// that is a node with a /Parent, as the library starts there) to its deepest.
std::size_t PageTreeDepth(QPDFObjectHandle pages);
// Raises the cannot-open error naming the depth and the limit when the page
// tree is deeper than kLibraryNestingLimit.
void RefuseDeepPageTree(QPDFObjectHandle pages);
// Measures copies of another document's objects before the library makes
// them. The depths of objects below the one copied are kept, per source
// document, for the life of the record (one insertion), so that pages sharing
// their resources cost one walk of them.
//
// The measure reads in every object the copy reaches, and qpdf keeps each
// object it read for the document's life. Given the source's document
// (shareIn), the walk makes the direct numbers and names inside what it reads
// of that document (not inside the page copied) the document's one object of
// their value, as ShareCopiedScalars does for the copies: a source set in
// thousands of font subsets would otherwise hold its widths' numbers one
// object each while it stays open. The values and the written file are the
// same; a number the host handed out keeps its object.
class CopyNesting {
 public:
  explicit CopyNesting(_t_CosDoc* shareIn = nullptr) : shareIn_(shareIn) {}
  // The levels of arrays, dictionaries and streams, each inside the one
  // before, that copying h walks through (h counted, a page tree node or a
  // page other than h not entered).
  std::size_t Depth(QPDFObjectHandle h);
  // Raises an error naming the depth and the limit when Depth(h) is above
  // kLibraryNestingLimit.
  void Check(QPDFObjectHandle h);

 private:
  _t_CosDoc* shareIn_;
  std::map<unsigned long long, std::map<QPDFObjGen, std::size_t>> known_;
};

// Files: the host's default (POSIX) file system and its paths.
ASFileSys DefaultFileSys();
bool IsDefaultFileSys(ASFileSys fs);
std::string DefaultPathText(ASPathName path);  // the POSIX path of a default-file-system path
ASPathName NewDefaultPath(const std::string& posixPath);
// A POSIX path made absolute against the current folder, as a file dialog
// answers it, so that a document opened or saved by a relative path knows
// the full path of its file (its file name fields, folder and page stamps);
// an empty path stays empty.
std::string AbsolutePosixPath(const std::string& path);
// Opens the file at a POSIX path with open(2)'s flags, refusing anything but
// a regular file (a device, FIFO, socket or folder) before reading or
// blocking: the descriptor, or -1 with the ASFile error that says why
// (fileErrNotRegular, fileErrNotFound, fileErrPermission...) in error.
int OpenRegularFile(const std::string& path, int flags, ASErrorCode* error);
// The input a document at a POSIX path is read through: seeks without system
// calls, reads through one cached block (HostFileInput.cpp). Raises the
// ASFile error of OpenRegularFile when the file cannot be opened.
std::shared_ptr<InputSource> NewFileInputSource(const std::string& path);
// Reads a whole file through a file system's procedures; raises on failure.
std::string ReadWholeFile(ASFileSys fs, ASPathName path);
// Writes bytes to a file through a file system's procedures, replacing it; raises on failure.
void WriteWholeFile(ASFileSys fs, ASPathName path, const std::string& bytes);
// Saves bytes as the file at a POSIX path through the safe writer of
// host/files/SafeFiles.h: the path always holds the old or the new complete
// file, also after a crash or power loss; a symbolic link is written through
// to the file it names; stale temporary files of earlier, killed writes in
// that folder are removed (only the writer's own, unlocked ones). Raises the
// ASFile error that says why a save failed: fileErrReadOnly,
// fileErrPermission, fileErrFolderMissing, fileErrDiskFull, fileErrLinkLoop,
// fileErrLinkRefused, fileErrNameTooLong, fileErrOwnedByOther,
// fileErrPathChanged, fileErrTemporaryGone or fileErrWrite; the target is
// then unchanged and no temporary file is left.
void SaveFileSafely(const std::string& path, const std::string& bytes);
// The same, with the content written by write into the open temporary file
// (a descriptor it must not close); write answers 0, or the errno of a failed
// write, or raises.
void SaveFileSafely(const std::string& path, const std::function<int(int fd)>& write);
// Writes size bytes to a save's temporary file, all of them; answers 0, or
// the errno of the failed write (ENOSPC for a write that makes no progress).
int WriteToSaveFile(int fd, const char* data, std::size_t size);
// The ASFile error of a result of the safe file layer (kSafeFile... or errno).
ASErrorCode SafeFileError(int error);
// The system calls a save makes on its temporary file (shared with every
// other writer of the system). Tests replace them to make a save fail at a
// chosen offset, at the sync or at the close.
using SaveFileCalls = ::SafeFileCalls;
SaveFileCalls& SaveFileCallsForTesting();

// The most bytes one stream's data decodes to through any filter or chain
// of filters (Flate, LZW, RunLength, ASCIIHex, ASCII85, predictors...),
// counted as the data is produced: a stream that decodes to more is refused
// with cosErrStreamTooLarge. Twice the plug-in's own default limit on page
// content (which it counts as it reads, and refuses naming the content
// stream), so that limit speaks first. Tests lower it.
inline constexpr std::size_t kDefaultDecodedStreamLimit = std::size_t{512} << 20;
std::size_t& DecodedStreamLimit();

// Streams: the host stream that serves a byte string (Cos stream reads).
ASStm NewStringStream(std::string bytes);
// A read stream whose bytes come from a procedure: it fills up to n bytes and
// answers how many, 0 at the end (and may raise).
ASStm NewPullStream(std::function<std::size_t(char*, std::size_t)> pull);
// Reads up to length bytes (all for kCosStreamToEnd) of a stream from its
// current position, after seeking to start when start >= 0.
std::string ReadStream(ASStm stm, ASInt32 start, ASInt32 length);
// The same for a stream over bytes in memory (ASMemStmRdOpen): the bytes it
// would read, in place (valid until the stream is closed), and true; false
// for any other kind of stream (nothing is read then).
bool ReadStreamInPlace(ASStm stm, ASInt32 start, ASInt32 length, std::string_view* bytes);
// True when zlib data of decodedSize bytes would make the PDF library warn
// while reading it, although it is sound (HostCosStreams.cpp); new Flate
// streams are laid out again when they would.
bool MeetsQpdfReadBoundary(const std::string& compressed, std::size_t decodedSize);

// Texts: the UTF-8 held by a host text, and a new host text from UTF-8.
std::string TextUtf8(ASText text);
ASText NewTextUtf8(const std::string& utf8);

// A procedure of a plug-in that the host called for itself (a notification,
// an idle procedure, a page view's drawing procedure) raised: the host has
// no one to hand the error to and must go on (the others still run, the
// window still paints), so it writes the error on the standard error stream,
// "pdfhost: WHAT raised: TEXT". Call it inside the catch block. Running out
// of memory is not reported here: it passes on to the program's own end
// ("pdfhost: Out of memory: ...").
void HostReportProcedureFailure(const std::string& what);

// Notifications, raised synchronously to every registered procedure.
// Calls f(proc, clientData) for each listener of the selector in the order
// of registration; one that raises is reported and skipped.
void ForEachListener(NSelector nsel, const std::function<void(void*, void*)>& f);
void NotifyDoc(NSelector nsel, PDDoc doc);
void NotifyWillInsert(PDDoc doc, ASInt32 after, PDDoc src, ASInt32 from, ASInt32 to);
void NotifyDidInsert(PDDoc doc, ASInt32 after, PDDoc src, ASInt32 from, ASInt32 to, ASErrorCode err);
void NotifyWillReplace(PDDoc doc, ASInt32 first, ASInt32 last, PDDoc src, ASInt32 from, ASInt32 to);
void NotifyDidReplace(PDDoc doc, ASInt32 first, ASInt32 last, PDDoc src, ASInt32 from, ASInt32 to, ASErrorCode err);
void NotifyWillMove(PDDoc doc, ASInt32 after, ASInt32 from, ASInt32 to);
void NotifyDidMove(PDDoc doc, ASInt32 after, ASInt32 from, ASInt32 to, ASErrorCode err);
void NotifyWillDelete(PDDoc doc, ASInt32 from, ASInt32 to);
void NotifyDidDelete(PDDoc doc, ASInt32 from, ASInt32 to, ASErrorCode err);
void NotifyDidChangePages(PDDoc doc, ASInt32 op, ASInt32 from, ASInt32 to, ASErrorCode err);
void NotifyContentsDidChange(PDPage page, ASBool invalidateViews);
void NotifyDidSave(PDDoc doc, ASErrorCode err);

// Test controls read by the page operations (set through HostControl.h).
// The error to raise before page number k of an insertion or deletion, or 0.
ASErrorCode PageFailureBefore(bool insertion, ASInt32 pagesDone);
// The error to raise instead of the move of a page about to be made, or 0.
ASErrorCode PageMoveFailureNow();
// The page number to report for a page whose true number is n.
ASInt32 ReportedPageNumber(ASInt32 n);

}  // namespace zvhost
