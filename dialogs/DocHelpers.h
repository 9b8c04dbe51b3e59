// Document helpers of the dialog framework: caches of per-document data that
// free their entries when a document closes, the base-font item list, and
// bringing document windows to the front. Documents are reached through the
// host interface (ZvCtlHost.h).
#pragma once

#include "dialogs/ZvCtlTypes.h"

struct SAVDocCacheEntryData;
struct SAVDocCacheEntry;

// Frees an entry's data: (document, closing flag, entry data, user data).
using AVDocCacheFreeProc = void (*)(AVDoc doc, ASUns16 closing, SAVDocCacheEntryData* data, void* userData);

struct SAVDocCacheList {
  SAVDocCacheList* next;
  SAVDocCacheList* prev;
  SAVDocCacheEntry* first;
  SAVDocCacheEntry* last;
  AVDocCacheFreeProc freeProc;
  void* userData;
};

// ---- Per-document caches ----
// A new list appended to the chain; the first list registers, once per
// process, the host's document-closing notification.
SAVDocCacheList* NewAVDocCacheList(AVDocCacheFreeProc freeProc, void* userData);
// Frees every entry (closing flag 0) and the list.
void DestroyAVDocCacheList(SAVDocCacheList* list);
// Frees the document's entry (closing flag 0), then appends the new one.
void RegisterAVDocCacheEntry(SAVDocCacheList* list, AVDoc doc, SAVDocCacheEntryData* data);
SAVDocCacheEntryData* FindAVDocCacheEntry(SAVDocCacheList* list, AVDoc doc);
// Unlinks the document's entry and calls the free procedure; nothing when none.
void FreeAVDocCacheEntryForAVDoc(SAVDocCacheList* list, AVDoc doc, bool closing);
// The document-closing notification: frees the document's entries in every
// list and forgets the document in every palette bound to it.
void AVDocClosed(AVDoc doc, void* clientData = nullptr);

// ---- The document a palette acts on ----
// A modeless palette whose work belongs to one document (areas drawn on its
// pages, a run it made there to undo) keeps that document here, rather than
// taking whatever document is in front when it acts. The binding lives in
// the palette's dialog record and goes with its window. When the document
// closes, the binding is cleared first and then the palette's procedure is
// called with the closing document (still open then), so that the palette
// lets go of what it holds there and disables what would act on it.
using PaletteDocumentClosedProc = void (*)(SMacDialogInfo* palette, AVDoc closing);
// Binds the open palette to the document (null: to none), with the procedure
// to call when that document closes; nothing for a window that is not open.
void PaletteSetDocument(SMacDialogInfo* palette, AVDoc doc, PaletteDocumentClosedProc closed);
// The palette's document; null when none was bound or it has closed.
AVDoc PaletteDocument(SMacDialogInfo* palette);

// ---- Documents ----
// Appends the twelve base fonts, "Symbol" and "ZapfDingbats" when asked, and
// the Japanese default font when asked.
void FillBaseFontCab(SZvCab* itemList, bool withSymbolFonts, bool withJapanese);

enum EDocToFrontFail { kDocToFrontSilent = 0, kDocToFrontShowError = 1, kDocToFrontRaise = 2 };
// Brings the document to the front; 1 on success. On failure the message
// (or the general one) is shown or raised as the failure mode says.
int AVDocToFrontIfPossible(AVDoc doc, int failureMode, const char* message);
// Brings to the front the document that follows the front one in the
// document title list (wrapping), else, without a list, the next window.
int ActivateNextAVDoc();
// Brings to the front the host's next document window after the active one
// (wrapping); 0 when that document has no window.
int ActivateNextAVWindow();
// Open documents not shown outside the host.
int NumberOfNonExternalAVDocs();
