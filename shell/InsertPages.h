// Inserting pages into documents: blank pages of a size, the pages of
// another PDF file (a range, copies collated or not, under a condition, or
// spread through the document every so many pages), at a place the
// parameters name. Template pages (blank sizes or background files used in
// sequence) are in Templates.h.
//
// Page indexes are zero-based; inserting "after -1" means before the first
// page. Every function ends the progress it began and closes the status box
// it opened, also when an error passes.
#pragma once

#include "core/glue/Holders.h"
#include "host/api/HostCalls.h"

struct SZvCab;

// Where pages go ("Where", the atom of the name; unknown or missing: BeforeCur).
enum EInsertWhere : ASInt32 {
  kInsertBeforeCur = 0,
  kInsertAfterCur = 1,
  kInsertAtStart = 2,
  kInsertAtEnd = 3,
  kInsertNewDoc = 4,
  kInsertAfterNum = 5,
};
// The value of the parameters' "Where".
EInsertWhere InsertWhereFromCab(SZvCab* params);

// The index after which pages go: before the view's current page (-1 when it
// is the first), after it, -1 (start, new document), the last page of doc
// (the view's document when doc is null), or pageIndex for AfterNum. -1
// without the view or document a place needs.
ASInt32 InsertWhereToPageNumBeforeEx(AVPageView view, PDDoc doc, EInsertWhere where, ASInt32 pageIndex);

// Groups of an insertion with an interval: after a group of groupSize pages
// that went after *index, the next one goes after interval more of the
// document's own pages, while that place is inside the document (one page
// less when the first group went to the start, so that no group follows the
// last page). False (index unchanged) when there is no next group.
bool InsertNextGroupIndex(ASInt32* index, ASInt32 groupSize, ASInt32 interval, ASInt32 pageCount, bool fromStart);

// The most pages one insertion of blank or template pages makes, all groups together.
inline constexpr ASInt32 kInsertMaxPages = 100000;
// True when count pages after the index after, in groups after every
// repeatInterval of the document's pageCount pages when that is 1 or more,
// stay within kInsertMaxPages; otherwise shows "insert.err.toomany" (the
// limit and the pages asked for) and answers false.
bool InsertCountWithinLimit(ASInt32 count, ASInt32 after, ASInt32 repeatInterval, ASInt32 pageCount);

// The number the title of the next new document made by an insertion gets
// (1 for the first in a run of the host).
ASInt32 NextNewDocumentNumber();
// A new empty document with the plug-in's "Creator" and tidied metadata.
PDDocPtr NewInsertionDocument();
// Opens the document in a window titled by the message key formatted with
// the next new-document number; the window owns it. Null on failure.
AVDoc OpenInsertionDocument(PDDoc doc, const char* titleKey);

// Inserts count blank pages of width x height (16.16) at where, in groups
// after every repeatInterval of the document's own pages when the interval
// is 1 or more. A page dictionary (or the null object) gives the media box
// and the rotation and other boxes to copy. Without a document, or with
// NewDoc, a new document is made and opened in a window. *firstNewPage gets
// the index of the first new page. False when cancelled (the pages made
// stay) or when AfterNum lies beyond the last page; host errors raise (a new
// document made here is closed first), or after refusing more than
// kInsertMaxPages pages.
bool InsertBlankPages(AVPageView view, PDDoc doc, ASFixed width, ASFixed height, CosObj pageDict, EInsertWhere where,
                      ASInt32 count, ASInt32 pageIndex, bool showStatus, ASInt32* firstNewPage, ASInt32 repeatInterval);
// Blank or template pages as the parameters say ("Count", "Where",
// "PageNum", "WhatSize", "Page", "Offset", "SizeAsPage", "Repeat",
// "RepeatInterval", the condition keys). True when done or nothing to do;
// false after a reported failure ("common.err.nopagesize",
// "imputil1.err.current") or a cancel. *perGroup gets the number of pages
// per group.
bool InsertBlankPagesFromCab(AVPageView view, PDDoc doc, SZvCab* params, bool showStatus, ASInt32* perGroup,
                             ASInt32* firstNewPage);

// Inserts count pages of source from first after the index; both documents
// must allow editing (raises otherwise). With status: true only when the
// user did not cancel and the target grew by count; without: true.
bool JustInsertPages(PDDoc target, ASInt32 after, PDDoc source, bool showStatus, ASInt32 first, ASInt32 count);
// Opens the file the parameters name ("Path", else the device-independent
// "DIPath"); null when it cannot be opened (reported when asked).
// *wasOpen (may be null) tells whether the host had it open already.
PDDoc OpenForInsertFile(SZvCab* params, const char* diPathKey, const char* pathKey, bool report, bool* wasOpen);
// Inserts the file's pages after the index ("Range", "FromPage", "ToPage",
// "Copies", "Collate", "Repeat", the condition keys); *inserted gets the
// number of pages the target gained. Raises "<MREF:common.err.nofile>"
// without a file. False on a reported failure or a cancel.
bool InsertFilePages(PDDoc target, ASInt32 after, SZvCab* params, bool showStatus, ASInt32* inserted);
// Spreads pages first..last of source through the target after position
// after: "PagesPerFileInsertion" (or all, with "InsertEntireFile") after
// every "RepeatInterval" of the target's own pages. True when the source
// pages arrived.
bool InsertFilePagesWithRepeat(PDDoc target, ASInt32 after, SZvCab* params, PDDoc source, ASInt32 first, ASInt32 last,
                               bool showStatus);
// File pages at the parameters' place ("Where", "PageNum"; NewDoc makes a
// new document, opened when the insertion succeeds and closed otherwise).
bool InsertFilePagesFromCab(AVPageView view, PDDoc doc, SZvCab* params, bool showStatus, ASInt32* inserted,
                            ASInt32* firstNewPage);

// The host error "<MREF:common.err.nofile>", registered on first use.
ASErrorCode InsertNoFileError();
