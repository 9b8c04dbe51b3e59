// The page-merge record: the writer of imposed sheets. One record builds one
// target page at a time (a new sheet appended to the document, or an existing
// page receiving more content): prepare, place pages and write marks, finish.
// Placing pages, the imposition dictionary and annotation flattening are in
// MergePage.cpp, ImpositionDict.cpp and AnnotFlatten.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ResourceMerge.h"
#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"

struct SGenFileInfo;
struct SPageMergeDeflaters;
struct SZvCab;

// Which annotations are flattened into a sheet.
enum EFieldsWhich : ASInt32 { kFieldsOnlyForms = 0, kFieldsExceptForms = 1, kFieldsAndForms = 2, kFieldsNone = 3 };

inline constexpr ASInt32 kPageMergeIdle = 42;
inline constexpr ASInt32 kPageMergeMerging = 84;

// Where a walk over content statements stands: the matrices saved by q (the
// current one on top), whether anything was drawn outside every q, and
// whether a Q found nothing to restore or a q went beyond the 32 levels kept
// (then the walk is no shift of one from another level).
struct SContentEndState {
  SZvDoubleMatrix stack[32];
  int level = 0;
  bool drewAtTop = false;
  bool unbalanced = false;
  bool trailingText = false;  // text without an operator ends the content walked
  ASInt64 extraRestores = 0;  // Qs that found nothing to restore
};

struct SPageMergeInfo {
  ASInt32 state = kPageMergeIdle;
  SMergeResourceInfo* merger = nullptr;  // the sheet's, or a form XObject's while one is written
  SMergeOPIAnswers opiAnswers;           // the record's, lent to every merger it makes
  PDDoc targetDoc = nullptr;             // the sheet's document; also where placed pages come from
  SGenFileInfo* tempStream = nullptr;    // receives the content text; reused from sheet to sheet
  ASFile outFile = nullptr;              // the temporary stream's file
  ASInt32 qDepth = 0;                    // q minus Q in the statements copied from the page in hand
  ASBool formFlag = false;               // a form XObject is being written
  ASFile savedOutFile = nullptr;         // the sheet's, while a form XObject is written
  SGenFileInfo* savedTempStream = nullptr;
  SMergeResourceInfo* savedMerger = nullptr;
  ASBool inlineContent = false;  // content has been merged inline into a sheet of this record
  ASBool groupSeen = false;
  ASBool pageWithoutGroup = false;
  ASBool groupsAgree = true;
  CosObj firstGroup{};
  CosObj impositionDict{};
  long nextPlacement = 0;       // number of the next placement ID on the page in hand; 0: not read yet
  PDPage targetPage = nullptr;  // null for a new sheet
  // The pages placed on the page in hand: once one leaves the document (an
  // imposition in place deletes the pages it placed), what led to it leads
  // to the first page that holds it (PDDocSetPageSuccessor, as the page is
  // finished).
  std::vector<CosObj> placed;
  // A new sheet's contents before its current window: streams of its text
  // and the stored streams of pages placed as they stand
  // (PageMergeTakeStoredStream); the sheet's contents are these in order and
  // then the last window's stream.
  std::vector<CosObj> sheetStreams;
  ASBool compress = false;
  CosObj streamAttributes{};  // direct << /Filter /FlateDecode >>
  ASProgressMonitor progress = nullptr;
  void* progressData = nullptr;
  ASBool chokeFlag = false;  // the choke applies to the next MergePage
  ASFixedRect choke{};       // left, top, right, bottom beyond the trim box; negative: no limit
  EFieldsWhich annotMode = kFieldsNone;
  ASInt32 extraRotation = 0;
  ASBool tr2Seen = false;
  ASBool tr2FixMode = false;
  std::string bdcExtra;  // text inside the placed-page marks' property dictionaries
  bool hasBdcExtra = false;
  ASBool underneath = false;                // existing page: new content goes in front of the old
  SGenFileInfo* spareTempStream = nullptr;  // a form's temporary stream kept for the next form
  std::string pending;                      // content text not yet written to outFile
  // The window has part of its text in tempStream's file (written there when
  // pending grew large); a window that never does touches no file.
  bool windowInFile = false;
  bool savedWindowInFile = false;  // the sheet's, while a form XObject is written
  // The stream "q" that balanced pages of saveStreamDoc get in front of
  // their contents: one for all of them, not one per page.
  PDDoc saveStreamDoc = nullptr;
  CosObj saveStream{};
  // The resources the last merge onto an existing page made, that page, and
  // the document's page count then.
  CosObj lastResources{};
  CosObj lastResourcesPage{};
  ASInt32 lastResourcesPageCount = 0;
  // How many pages of the target document hold each resource dictionary as
  // their own (by object), counted on first need while the page count stays
  // what it was then (usersPageCount; -1: not counted), and kept up to date
  // as this record's merges give pages new resources.
  std::unordered_map<std::uint64_t, ASInt32> resourceUsers;
  PDDoc resourceUsersDoc = nullptr;
  ASInt32 usersPageCount = -1;
  bool windowFromBalanced = false;  // where the page's old contents end is known (windowStart)
  SContentEndState windowStart{};   // the state in front of the window's text then
  // Gathering (PageMergeBeginGathering): the existing page held open, with a
  // reference of the record's own.
  bool gathering = false;
  PDPage gatheredPage = nullptr;
  PDDoc streamAttributesDoc = nullptr;  // the document streamAttributes was made in
  // Merges onto existing pages compress their new text as its stream is made
  // (PageMergeCompressExistingPages), as gathered text always is.
  bool compressExisting = false;
  SPageMergeDeflaters* deflaters = nullptr;  // compressors of small texts, made on first use
  // The target page's geometry, read once per merge onto an existing page
  // (each text written onto the page asks for it), and kept with the crop
  // box and rotation it follows from for the next page of the same ones.
  bool haveTargetGeometry = false;
  bool geometryKnown = false;
  ASFixedRect geometryCrop{};
  PDRotate geometryRotate = 0;
  ASFixedMatrix targetMatrixYUp{};
  ASFixedPoint targetCropSize{};
  // The "cm" text that undoes a target matrix, and the matrix it was
  // written for: every text on pages of one geometry writes the same.
  bool haveNormMatrixText = false;
  ASFixedMatrix normMatrixFor{};
  std::string normMatrixText;
  // The last "Tf" line written, with the font name and size it was written for.
  std::string fontLineFont;
  ASFixed fontLineSize = 0;
  std::string fontLineText;
  // Standard fonts that BaseFontResourceName found whole (the font under its
  // name and the ProcSet entries) in the resources a merge started from, by
  // its key: a later merge starting from the same resources (copies of one
  // master page share them) takes the name without asking the merger again.
  // A merge never changes the resources it starts from (it adds to a copy).
  CosObj wholeFontResources{};
  std::vector<std::pair<std::string, const char*>> wholeFontNames;
};

// ---- Life cycle
// A new idle record with its temporary stream. Never null.
SPageMergeInfo* NewPageMergeInfo();
// Closes any form in progress and frees the record; null is ignored.
void DestroyPageMergeInfo(SPageMergeInfo* info);
struct PageMergeInfoDeleter {
  void operator()(SPageMergeInfo* i) const { DestroyPageMergeInfo(i); }
};
using PageMergeInfoPtr = std::unique_ptr<SPageMergeInfo, PageMergeInfoDeleter>;

// Idle to merging for a new sheet of the document.
void PrepareForMergeToNewPage(SPageMergeInfo* info, PDDoc doc);
// Idle to merging for adding content to the page (in front of the old content
// when underneath is set; otherwise the old content is balanced first).
void PrepareForMergeToExistingPage(SPageMergeInfo* info, PDDoc doc, PDPage page, ASBool underneath);
// Places page `index` of the target document with the placement matrix;
// the optional cabinet receives "PageID" and "VELM_ImposeTime". The matrix
// takes the page as displayed at its size in points (a page's /UserUnit is
// applied first). A matrix that scales by 0 or below raises the bad-scale
// error, and a page box too large for 16.16 numbers an error naming the page;
// neither writes anything.
void MergePage(SPageMergeInfo* info, ASInt32 index, const ASFixedMatrix& matrix, SZvCab* result);
// Appends the text to the content being written.
void WriteStringToMergedPage(SPageMergeInfo* info, const char* text);
// Creates the sheet after page index afterPage with the media box; back to idle.
void FinishMergeToNewPage(SPageMergeInfo* info, ASInt32 afterPage, const ASFixedRect& mediaBox);
// Stores the content on the target page; back to idle. The page keeps its
// own resources when the merge added none to them.
void FinishMergeToExistingPage(SPageMergeInfo* info);
// Merged resources handed to a page are destroyed when a later merge onto
// that page replaces them and no other page holds them. Code that makes
// anything else hold a page's resources (another page's dictionary outside
// the page tree, a form) tells it here first, so that they are kept.
void PageMergeKeepResources(CosObj resources);

// ---- Gathering texts onto existing pages
// While a record gathers, the texts written onto an existing page between
// PageMergeOpenExistingPage and PageMergeCloseExistingPage go into one merge
// that stays open on that page until another page is opened or the gathered
// page is closed: one new content stream and one resource merge for all the
// texts a page receives, in the order they were written.
void PageMergeBeginGathering(SPageMergeInfo* info);
// Finishes the page held open, if any; the record goes on gathering.
void PageMergeCloseGathered(SPageMergeInfo* info);
// Finishes the page held open, if any, and ends gathering.
void PageMergeEndGathering(SPageMergeInfo* info);
// Prepares the page for new content over the old: a merge of its own, or
// while gathering the page already open (another one open is finished first).
void PageMergeOpenExistingPage(SPageMergeInfo* info, PDDoc doc, PDPage page);
// Finishes the page opened by PageMergeOpenExistingPage unless gathering
// holds it open.
void PageMergeCloseExistingPage(SPageMergeInfo* info);
// Where the text being written onto an open existing page begins, to go back
// to when that text fails part way.
struct SPageMergeTextMark {
  bool inMemory = false;  // merging, and the window not yet in the file
  std::size_t length = 0;
};
SPageMergeTextMark PageMergeMarkText(const SPageMergeInfo* info);
// After a text failed between PageMergeOpenExistingPage and
// PageMergeCloseExistingPage: drops what it wrote since the mark and closes
// the page as PageMergeCloseExistingPage does, so the record can take the next
// text. When that cannot be done (part of the text is in the file already, or
// closing fails) the window is given up: the page keeps its old contents and
// the record is idle. Raises nothing; an idle record is left as it is.
void PageMergeAbandonText(SPageMergeInfo* info, const SPageMergeTextMark& mark);

// ---- Options
void PageMergeSetProgressMonitor(SPageMergeInfo* info, ASProgressMonitor monitor, void* data);
// The choke applies to the next MergePage only.
void SetMergePageBleedChoke(SPageMergeInfo* info, const ASFixedRect& choke);
// Merging only: the sheet's content stream is Flate-compressed (ask after each prepare).
void PageMergeSetZipCompression(SPageMergeInfo* info);
void SetDefaultPageMergeCompression(SPageMergeInfo* info);
// Every later merge of the record onto an existing page compresses the text
// it adds as its stream is made: the writer copies such a stream as it is,
// where it would set up a compressor of its own (a few hundred kilobytes,
// made and freed) for every new stream of a small text.
void PageMergeCompressExistingPages(SPageMergeInfo* info);
void PageMergeSetAnnotMerge(SPageMergeInfo* info, EFieldsWhich mode);
void PageMergeSet2TrFixMode(SPageMergeInfo* info, ASBool mode);
// Only 0, 90, 180 and 270 are taken.
void PageMergeSetExtraRotation(SPageMergeInfo* info, ASInt32 degrees);
void PageMergeAddExtraRotation(SPageMergeInfo* info, ASInt32 degrees);
// Stores a copy of the text (null: none). The text goes inside a property
// dictionary, so it must be a sequence of "/Key value" pairs of names,
// numbers and strings; any other text raises the bad-extra error.
void PageMergeSetBDCExtra(SPageMergeInfo* info, const char* text);
const char* PageMergeGetBDCExtra(SPageMergeInfo* info);
// True when the text is "/Key value" pairs of names, numbers, booleans and
// balanced literal strings: safe inside a property dictionary.
bool PageMergeIsPropertyPairs(const char* text);

// ---- Queries (merging only; otherwise the out-of-order error)
PDPage PageMergeGetTargetPDPage(SPageMergeInfo* info);
// Of an existing target page, read once per merge: PageMatrixYUpInPoints of
// the page, and the size of its crop box as shown (turned by /Rotate) in points.
ASFixedMatrix PageMergeTargetMatrixYUp(SPageMergeInfo* info);
ASFixedPoint PageMergeTargetCropSize(SPageMergeInfo* info);
PDDoc PageMergeGetTargetPDDoc(SPageMergeInfo* info);
SMergeResourceInfo* PageMergeGetMergeResourceInfo(SPageMergeInfo* info);

// ---- Page operations
// The page's default matrix with y up: the host's matrix (display space, y
// down from the top of the crop box as shown) followed by a flip, so that it
// maps the crop box, turned by /Rotate, to start at the origin.
ASFixedMatrix PageDefaultMatrixYUp(PDPage page);
// PageDefaultMatrixYUp followed by the page's user unit: the page's own space
// to its upright view in points, where marks are measured.
ASFixedMatrix PageMatrixYUpInPoints(PDPage page);
// True when the key (a Default colour space) would conflict if the page were
// merged inline: the sheet's and the page's values differ, or only the sheet
// has it, or only the page has it and content was already merged inline.
bool ResourceClash(CosObj pageColorSpaces, CosObj sheetColorSpaces, ASAtom key, ASBool inlineContent);
// The matrix in force at the end of the page's content, and in *depth the
// number of graphics-state levels to close after it (0 when balanced and
// nothing drawn at the top level outside q ... Q).
SZvDoubleMatrix GetFinalMatrixForPage(PDPage page, ASInt32* depth);
// Closes the page's own drawing in a save and restore of its own, so that
// what is drawn after it starts from the default graphics state: puts "q" in
// front of its contents, and one more for each "Q" of them that has nothing
// to restore (a producer's slip that would otherwise restore the state of
// what follows), and returns the "Q"s to write after them.
std::string SavePageContents(PDPage page);

// Merging only: adds the document's all-separations colour space to the
// sheet's /ColorSpace resources and answers its name there. Colour strings
// with a page-merge record call it through the colour module's seam.
const char* PageMergeAllSepsName(SPageMergeInfo* info);

// ---- Errors (registered on first use)
ASErrorCode PageMergeErrorOutOfOrder();
ASErrorCode PageMergeErrorNegativePage();
ASErrorCode PageMergeErrorBeyondLast();
// Raised by MergePage for a placement matrix that scales by 0 or below (its
// determinant is not positive): the page would vanish or be mirrored.
ASErrorCode PageMergeErrorBadScale();
// Raised when the marked-content extra text is not a list of key and value pairs.
ASErrorCode PageMergeErrorBadExtra();

// ---- Internal to the engine
void PageMergeCheckState(SPageMergeInfo* info, ASInt32 state);
// Appends text to the content being written. Writes are gathered and reach
// the current output file in large blocks (PageMergeFlush).
void PageMergeWrite(SPageMergeInfo* info, const std::string& text);
void PageMergeWriteBytes(SPageMergeInfo* info, const char* bytes, std::size_t length);
// Writes the gathered text to the current output file; before the file is
// read, measured or switched.
void PageMergeFlush(SPageMergeInfo* info);
// Closes a form XObject in progress: the sheet's stream and merger come back.
void PageMergeCloseForm(SPageMergeInfo* info);
// Ends the current content window and answers its length. Text that is still
// gathered in memory stays there when nothing of the window reached the file
// (a sheet or form of less than 64 KiB of content is never written out).
ASInt64 PageMergeEndWindow(SPageMergeInfo* info);
// A new indirect stream (compressed when asked) from the window just ended:
// from the gathered text, else read back from the temporary file.
CosObj PageMergeStreamFromWindow(SPageMergeInfo* info);
// A new sheet only: the text so far becomes a stream of the sheet's contents,
// then stream (a new stream of the target document, holding a page's text as
// it is to be drawn) follows it, and a new window takes the text after it.
void PageMergeTakeStoredStream(SPageMergeInfo* info, CosObj stream);
// printf into a std::string; numbers ("%.2f", "%f") are written as in the
// "C" locale whatever LC_NUMERIC says (content text must have points).
std::string PageMergeFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
