// Template page sequences (a background file's range with a repeating tail,
// or blank pages), the template document cache and template pages, the
// insertion condition, and the order in which copies of inserted pages are
// made.
#pragma once

#include <vector>

#include "host/api/HostCalls.h"
#include "shell/InsertPages.h"
#include "pdf/pagesizes/PageSizeTemplateSeam.h"

struct SZvCab;

// No limit, for conditions and templates.
inline constexpr ASInt32 kInsertNoLimit = 2000000000;
inline constexpr ASInt32 kTemplateNoLimit = 0x70000000;

// Template page n as an offset from the range's first page; -1 for a blank
// template or a background that is exhausted at n.
ASInt32 TemplateSequenceToZeroBasedPageOffset(const STemplateInfo* info, ASInt32 n);
// The most pages the template supplies.
ASInt32 TemplateMaxPages(const STemplateInfo* info);
// Same blank size, or same UTF-8 path, range and repeat.
bool TemplatesAreIdentical(const STemplateInfo* a, const STemplateInfo* b);
// The host error raised when a background template has no page n
// ("imputil2.exception.templateexhaused"), registered on first use.
ASErrorCode TemplateExhaustedError();
// The file page (zero-based) of template page n; raises TemplateExhaustedError
// for an exhausted background. Not for blank templates (-1).
ASInt32 TemplateFilePageOrRaise(const STemplateInfo* info, ASInt32 n);

// The largest number of pages the parameters' condition ("Condition",
// "ConditionRelation", "ConditionNumber") allows on a target of pageCount
// pages; kInsertNoLimit when there is no limit. A "ConditionNumber" below 1
// with "DivisibleBy" counts as no condition (never a division by zero).
ASInt32 InsertPageConditionGetMaxToInsert(SZvCab* params, ASInt32 pageCount);

// The order of the inserted block after copies are made: indexes into the
// first inserted block (0 .. inserted - 1), copies times in all but never
// more than budget pages. Collated repeats the block (0 1 2 0 1 2); not
// collated repeats each page after itself (0 0 1 1 2 2), the later pages
// getting fewer copies when the budget is short.
std::vector<ASInt32> InsertedCopiesOrder(ASInt32 inserted, ASInt32 copies, bool collate, ASInt32 budget);

// The number of groups of a file insertion spread through a target of
// pageCount pages from position after, every interval pages; an interval
// below 1 counts as 1 (never a division by zero).
ASInt32 SpreadInsertionGroups(ASInt32 pageCount, ASInt32 after, ASInt32 interval);

// ---- Template documents and pages (TemplatePages.cpp)

// The background document of a template, through the one-entry cache of
// the last template file (closed when another file replaces it). Null for
// blank templates, and for a file that cannot be opened, which is then
// marked (openFailed) and not tried again. The cache owns the document.
PDDoc CachedTemplatePDDoc(STemplateInfo* info, bool reportErrors);
// Closes the cached template document (at unload, and for tests).
void ReleaseTemplateDocumentCache();
// Width and height (16.16, as shown, rotation applied) of template page n:
// the blank size, or the background page's; 0, 0 when unavailable.
void TemplatePageSize(STemplateInfo* info, ASInt32 n, bool reportErrors, ASFixed* width, ASFixed* height);
// True when every page of the range is within 1 point of the first in both
// width and height (blank templates: true; unreadable files: false).
bool TemplateAllSameSize(STemplateInfo* info, bool reportErrors);
// Inserts template page n after the index: a blank page of the size, or the
// background's page, stamped with its source identity. Raises the template
// errors ("<MREF:imputil2.exception.cantopentemplate>", "...templateexhaused",
// "...templatexfa", "...templateprotected") and host errors.
void InsertTemplatePageIntoDoc(PDDoc target, ASInt32 after, STemplateInfo* info, ASInt32 n);
// Inserts count template pages (first + j, j counting from 0 in every group)
// at where, in groups after every repeatInterval of the document's pages as
// blank insertion does. Without a document, or with NewDoc, a new document
// is made and opened ("imputil2.title.templatedocument"). False when
// cancelled or AfterNum lies beyond the last page; errors raise (a new
// document made here is closed first).
bool InsertTemplatePages(AVPageView view, PDDoc doc, STemplateInfo* info, ASInt32 firstTemplatePage, EInsertWhere where,
                         ASInt32 count, ASInt32 pageIndex, bool showProgress, bool showStatus, ASInt32* firstNewPage,
                         ASInt32 repeatInterval);
// The template errors, registered on first use.
ASErrorCode TemplateCantOpenError();
ASErrorCode TemplateProtectedError();
ASErrorCode TemplateXfaError();
// Registers the template services with the page-size collection (feedback
// texts of backgrounds) and the background opener with the engine.
void RegisterTemplateServices();
