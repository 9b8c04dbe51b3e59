// Per-document caches, the base-font item list and bringing document windows
// to the front, all through the host interface.
#include "dialogs/DocHelpers.h"

#include "core/mfutil/MFUtil.h"
#include "dialogs/AVDocTitleList.h"

#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlHost.h"
#include "host/api/HostCalls.h"

struct SAVDocCacheEntry {
  AVDoc doc;
  int closing;
  SAVDocCacheEntryData* data;
  SAVDocCacheEntry* next;
  SAVDocCacheEntry* prev;
};

namespace {
SAVDocCacheList* gFirstList = nullptr;
// The host whose document-closing notice is registered (null: none yet).
ZvCtlHost* gClosingRegisteredWith = nullptr;

SAVDocCacheEntry* FindEntry(SAVDocCacheList* list, AVDoc doc) {
  for (SAVDocCacheEntry* e = list->first; e; e = e->next)
    if (e->doc == doc) return e;
  return nullptr;
}

void Unlink(SAVDocCacheList* list, SAVDocCacheEntry* e) {
  if (e->prev) e->prev->next = e->next;
  else list->first = e->next;
  if (e->next) e->next->prev = e->prev;
  else list->last = e->prev;
}

void ClosedProc(AVDoc doc, void* clientData) { AVDocClosed(doc, clientData); }

// The host's "a document is closing", registered once for every user, with
// the host installed now: one installed later (the plug-in's, after the
// framework's neutral one) is registered with as well.
void RegisterClosingOnce() {
  ZvCtlHost& host = ZvCtlGetHost();
  if (gClosingRegisteredWith == &host) return;
  gClosingRegisteredWith = &host;
  host.RegisterDocClosing(ClosedProc, nullptr);
}

// A palette's document, kept in its dialog record (freed with it).
constexpr int kTraceKeyPaletteDocument = 5;
struct SPaletteDocument {
  AVDoc doc;
  PaletteDocumentClosedProc closed;
};

SPaletteDocument* PaletteRecord(SMacDialogInfo* palette) {
  return static_cast<SPaletteDocument*>(DialogTraceGetData(FindDialogTrace(palette), kTraceKeyPaletteDocument));
}

// Forgets the closing document in every palette bound to it, then lets each
// refresh (after the walk: a refresh may close its palette).
void ForgetClosingDocumentInPalettes(AVDoc doc) {
  struct SFound {
    AVDoc doc;
    std::vector<std::pair<SMacDialogInfo*, PaletteDocumentClosedProc>> told;
  } found{doc, {}};
  DialogTraceEnumActiveDialogs(
      [](SMacDialogInfo* window, void* data) {
        auto* f = static_cast<SFound*>(data);
        SPaletteDocument* record = PaletteRecord(window);
        if (record != nullptr && record->doc == f->doc) {
          record->doc = nullptr;
          if (record->closed != nullptr) f->told.emplace_back(window, record->closed);
        }
        return 1;
      },
      &found);
  for (const auto& [window, closed] : found.told)
    if (DialogTraceWindowIsLive(window)) closed(window, doc);
}
}  // namespace

void PaletteSetDocument(SMacDialogInfo* palette, AVDoc doc, PaletteDocumentClosedProc closed) {
  SDialogTrace* trace = FindDialogTrace(palette);
  if (trace == nullptr) return;
  RegisterClosingOnce();
  auto* record = static_cast<SPaletteDocument*>(
      DialogTraceSetData(trace, kTraceKeyPaletteDocument, sizeof(SPaletteDocument), nullptr));
  record->doc = doc;
  record->closed = closed;
}

AVDoc PaletteDocument(SMacDialogInfo* palette) {
  const SPaletteDocument* record = PaletteRecord(palette);
  return record != nullptr ? record->doc : nullptr;
}

SAVDocCacheList* NewAVDocCacheList(AVDocCacheFreeProc freeProc, void* userData) {
  auto* list = static_cast<SAVDocCacheList*>(std::calloc(1, sizeof(SAVDocCacheList)));
  if (!list) RaiseMFUtilException(genExceptionOutOfMemory);
  list->freeProc = freeProc;
  list->userData = userData;
  SAVDocCacheList** link = &gFirstList;
  SAVDocCacheList* prev = nullptr;
  while (*link) {
    prev = *link;
    link = &prev->next;
  }
  *link = list;
  list->prev = prev;
  RegisterClosingOnce();
  return list;
}

void DestroyAVDocCacheList(SAVDocCacheList* list) {
  if (!list) return;
  while (list->first) FreeAVDocCacheEntryForAVDoc(list, list->first->doc, false);
  if (list->prev) list->prev->next = list->next;
  else gFirstList = list->next;
  if (list->next) list->next->prev = list->prev;
  std::free(list);
}

void RegisterAVDocCacheEntry(SAVDocCacheList* list, AVDoc doc, SAVDocCacheEntryData* data) {
  FreeAVDocCacheEntryForAVDoc(list, doc, false);
  auto* e = static_cast<SAVDocCacheEntry*>(std::calloc(1, sizeof(SAVDocCacheEntry)));
  if (!e) RaiseMFUtilException(genExceptionOutOfMemory);
  e->doc = doc;
  e->data = data;
  e->prev = list->last;
  if (list->last) list->last->next = e;
  else list->first = e;
  list->last = e;
}

SAVDocCacheEntryData* FindAVDocCacheEntry(SAVDocCacheList* list, AVDoc doc) {
  SAVDocCacheEntry* e = list ? FindEntry(list, doc) : nullptr;
  return e ? e->data : nullptr;
}

void FreeAVDocCacheEntryForAVDoc(SAVDocCacheList* list, AVDoc doc, bool closing) {
  SAVDocCacheEntry* e = list ? FindEntry(list, doc) : nullptr;
  if (!e) return;
  // Unlinked before the free procedure runs, so that it may use the list.
  Unlink(list, e);
  e->closing = closing ? 1 : 0;
  if (list->freeProc) list->freeProc(doc, static_cast<ASUns16>(e->closing), e->data, list->userData);
  std::free(e);
}

void AVDocClosed(AVDoc doc, void*) {
  for (SAVDocCacheList* list = gFirstList; list; list = list->next) FreeAVDocCacheEntryForAVDoc(list, doc, true);
  ForgetClosingDocumentInPalettes(doc);
}

void FillBaseFontCab(SZvCab* itemList, bool withSymbolFonts, bool withJapanese) {
  static const char* const kFonts[][2] = {
      {"Times-Roman", "TR"}, {"Times-Bold", "TB"},     {"Times-Italic", "TI"},      {"Times-BoldItalic", "TBI"},
      {"Helvetica", "H"},    {"Helvetica-Bold", "HB"}, {"Helvetica-Oblique", "HO"}, {"Helvetica-BoldOblique", "HBO"},
      {"Courier", "C"},      {"Courier-Bold", "CB"},   {"Courier-Oblique", "CO"},   {"Courier-BoldOblique", "CBO"},
      {"Symbol", "Sym"},     {"ZapfDingbats", "ZD"},
  };
  int count = withSymbolFonts ? 14 : 12;
  for (int i = 0; i < count; ++i) ZvCtlAddListItemToCab(itemList, kFonts[i][0], ASAtomFromString(kFonts[i][1]));
  if (withJapanese)
    ZvCtlAddListItemToCab(itemList, GetSystemMessage("common.fontname.defaultjapan"), ASAtomFromString("Jap"));
}

int AVDocToFrontIfPossible(AVDoc doc, int failureMode, const char* message) {
  if (!doc) return 0;
  ZvCtlHost& host = ZvCtlGetHost();
  if (host.ActiveDoc() == doc) return 1;
  if (host.DocBringToFront(doc) && host.ActiveDoc() == doc) return 1;
  if (!host.DocHasWindow(doc)) return 0;
  host.DocWindowToFront(doc);
  if (host.ActiveDoc() == doc) return 1;
  if (host.DocCallWithText(doc, "bringToFront") && host.ActiveDoc() == doc) return 1;
  if (host.JavaScriptEnabled()) {
    host.RunJavaScript(doc, "this.bringToFront();");
    if (host.ActiveDoc() == doc) return 1;
  }
  const char* text = message ? message : GetSystemMessage("common.notfront.general");
  if (failureMode == kDocToFrontShowError) ErrMessageUTF8(text);
  else if (failureMode == kDocToFrontRaise) {
    // One registered code per distinct text, so repeated failures do not use up codes.
    static std::map<std::string, ASErrorCode> codes;
    auto it = codes.find(text);
    if (it == codes.end()) it = codes.emplace(text, ASRegisterErrorString(ErrAlways, text)).first;
    ASRaise(it->second);
  }
  return 0;
}

int ActivateNextAVWindow() {
  ZvCtlHost& host = ZvCtlGetHost();
  std::vector<AVDoc> docs;
  for (AVDoc d : host.Documents())
    if (!host.DocIsExternal(d)) docs.push_back(d);
  if (docs.empty()) return 0;
  AVDoc active = host.ActiveDoc();
  std::size_t next = 0;
  for (std::size_t i = 0; i < docs.size(); ++i)
    if (docs[i] == active) next = (i + 1) % docs.size();
  AVDoc doc = docs[next];
  if (!host.DocHasWindow(doc)) return 0;
  host.DocWindowToFront(doc);
  return 1;
}

int ActivateNextAVDoc() {
  // The title list keeps the order in which the documents were first seen;
  // the host's own list changes with every window brought to the front, so
  // "the one after the front window" there only swaps the two in front.
  if (AVDoc next = AVDocTitleListGetAVDocFollowing(nullptr)) {
    AVDocToFrontIfPossible(next, kDocToFrontSilent, nullptr);
    return 1;
  }
  return ActivateNextAVWindow();
}

int NumberOfNonExternalAVDocs() {
  ZvCtlHost& host = ZvCtlGetHost();
  int n = 0;
  for (AVDoc d : host.Documents()) n += host.DocIsExternal(d) ? 0 : 1;
  return n;
}
