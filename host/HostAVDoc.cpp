// Document windows of the view table: opening a window on a PDF document,
// the front (active) document, enumeration, bringing to front, closing with
// the question about unsaved changes, view modes, window titles, and the
// selection with its selection servers.
//
// The host keeps its windows in a list, front first. Opening, closing and
// bringing to front raise, in this order: AVDocDidDeactivate (old front),
// AVDocDidOpen or AVDocWillClose/AVDocDidClose, AVDocDidActivate (new front),
// AVAppFrontDocDidChange (new front, or null when none is left). A window
// owns its PDF document: closing the window closes the document after
// AVDocDidClose, so handlers can still ask the window for it.
#include <algorithm>
#include <cstring>

#include "HostDocument.h"
#include "HostImpl.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

bool HostSaveDoc(AVDoc doc, bool askForName);  // HostAVCommands.cpp

namespace {

[[noreturn]] void BadParm() { ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm)); }

struct DocState {
  std::vector<AVDoc> docs;  // front first
  std::vector<std::unique_ptr<_t_AVDoc>> owned;
  std::vector<std::unique_ptr<AVDocSelectionServerRec>> servers;
};

DocState& State() {
  static DocState state;
  return state;
}

AVDoc Front() { return State().docs.empty() ? nullptr : State().docs.front(); }

// The file-name part of the document's file, or "Untitled".
std::string FileTitle(PDDoc pdDoc) {
  ASFile file = pdDoc ? PDDocGetFile(pdDoc) : nullptr;
  if (file == nullptr) return "Untitled";
  ASFileSys fs = ASFileGetFileSys(file);
  ASPathName path = ASFileAcquirePathName(file);
  if (path == nullptr) return "Untitled";
  char name[1024] = {0};
  const ASErrorCode err = ASFileSysGetNameFromPath(fs, path, name, sizeof name);
  ASFileSysReleasePath(fs, path);
  if (err != 0 || name[0] == '\0') return "Untitled";
  return name;
}

// Moves the document to the front and raises the notifications of a change
// of front window.
void MakeFront(AVDoc doc) {
  auto& docs = State().docs;
  AVDoc old = Front();
  if (old == doc) return;
  docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
  docs.insert(docs.begin(), doc);
  if (old) NotifyAVDocDidDeactivate(old);
  HostUi().DocumentToFront(doc);
  NotifyAVDocDidActivate(doc);
  NotifyFrontDocDidChange(doc);
}

// A window that is open, or closing (notification handlers of the close
// still use it).
AVDoc CheckAVDoc(AVDoc doc) {
  if (doc == nullptr) BadParm();
  const auto& owned = State().owned;
  if (std::none_of(owned.begin(), owned.end(), [doc](const auto& p) { return p.get() == doc; })) BadParm();
  return doc;
}

AVDocSelectionServer ServerFor(ASAtom type) {
  for (auto& s : State().servers)
    if (s->GetType && s->GetType() == type) return s.get();
  return nullptr;
}

// When a document's pages change, its views let go of the page they hold and
// stay on a page that exists.
void PagesChanged(PDDoc pdDoc, ASInt32, ASInt32, ASInt32, ASErrorCode, void*) {
  for (AVDoc doc : State().docs) {
    if (doc->pdDoc != pdDoc) continue;
    AVPageView view = doc->pageView.get();
    if (view->page) {
      PDPageRelease(view->page);
      view->page = nullptr;
    }
    const ASInt32 last = std::max<ASInt32>(0, PDDocGetNumPages(pdDoc) - 1);
    view->pageNum = std::min(view->pageNum, last);
    if (view->shownPage > last) {
      view->shownPage = last;
      HostPageViewChanged(view, kAVPageViewPageNumChanged);
    }
  }
}

void WatchPageChanges() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  AVAppRegisterNotification(PDDocDidChangePagesNSEL, ASAtomFromString("pdfhost"),
                            reinterpret_cast<void*>(&PagesChanged), nullptr);
}

}  // namespace

const std::vector<AVDoc>& HostDocs() { return State().docs; }

// Opening and the front window ----------------------------------------------------------

AVDoc AVDocOpenFromPDDoc(PDDoc pdDoc, ASText title) {
  CheckDoc(pdDoc);
  WatchPageChanges();
  if (AVDoc existing = AVDocFromPDDoc(pdDoc)) {
    MakeFront(existing);
    return existing;
  }
  auto record = std::make_unique<_t_AVDoc>();
  AVDoc doc = record.get();
  doc->pdDoc = pdDoc;
  doc->window = std::make_unique<_t_AVWindow>();
  doc->window->doc = doc;
  std::string text = title ? TextUtf8(title) : std::string();
  doc->window->title = text.empty() ? FileTitle(pdDoc) : text;
  doc->pageView = std::make_unique<_t_AVPageView>();
  doc->pageView->doc = doc;
  State().owned.push_back(std::move(record));

  AVDoc old = Front();
  State().docs.insert(State().docs.begin(), doc);
  if (old) NotifyAVDocDidDeactivate(old);
  HostUi().DocumentOpened(doc);
  NotifyAVDocDidOpen(doc, 0);
  NotifyAVDocDidActivate(doc);
  NotifyFrontDocDidChange(doc);
  return doc;
}

AVDoc AVAppGetActiveDoc() { return Front(); }

ASInt32 AVAppGetNumDocs() { return static_cast<ASInt32>(State().docs.size()); }

void AVAppEnumDocs(AVDocEnumProc proc, void* clientData) {
  if (proc == nullptr) BadParm();
  const std::vector<AVDoc> docs = State().docs;  // a procedure may close one
  for (AVDoc doc : docs) {
    const auto& now = State().docs;
    if (std::find(now.begin(), now.end(), doc) == now.end()) continue;
    if (!proc(doc, clientData)) break;
  }
}

ASBool AVDocBringToFront(AVDoc doc) {
  CheckAVDoc(doc);
  MakeFront(doc);
  return true;
}

void AVWindowBringToFront(AVWindow window) {
  if (window == nullptr || window->doc == nullptr) BadParm();
  AVDocBringToFront(window->doc);
}

namespace {

void SetVisible(AVWindow window, bool visible) {
  if (window == nullptr || window->doc == nullptr) BadParm();
  CheckAVDoc(window->doc);
  if (window->visible == visible) return;
  window->visible = visible;
  HostUi().DocumentVisibilityChanged(window->doc);
}

}  // namespace

void AVWindowShow(AVWindow window) { SetVisible(window, true); }

void AVWindowHide(AVWindow window) { SetVisible(window, false); }

ASBool AVWindowIsVisible(AVWindow window) {
  if (window == nullptr || window->doc == nullptr) BadParm();
  return window->visible;
}

// Closing ------------------------------------------------------------------------------

ASBool AVDocClose(AVDoc doc, ASBool noSave) {
  CheckAVDoc(doc);
  if (doc->closing) return false;
  if (!noSave && (PDDocGetFlags(doc->pdDoc) & PDDocNeedsSave) != 0) {
    // No question about saving a document a command is still changing: the
    // close is refused as the save would be.
    if (std::string refused; HostSaveRefusedWhileCommandRuns(doc, &refused)) {
      AVAlert(kAVAlertStop, refused.c_str(), "OK", nullptr, nullptr, true);
      return false;
    }
    const std::string question = "Save the changes to \"" + doc->window->title + "\" before closing?";
    switch (AVAlert(kAVAlertCaution, question.c_str(), "Save", "Don't Save", "Cancel", false)) {
      case 1:
        if (!HostSaveDoc(doc, false)) return false;
        break;
      case 2: break;
      default: return false;
    }
  }
  doc->closing = true;
  const bool wasFront = Front() == doc;
  NotifyAVDocWillClose(doc);
  if (doc->selectionServer) AVDocClearSelection(doc, false);
  HostUi().DocumentClosing(doc);
  auto& docs = State().docs;
  docs.erase(std::remove(docs.begin(), docs.end(), doc), docs.end());
  if (wasFront) NotifyAVDocDidDeactivate(doc);
  NotifyAVDocDidClose(doc);

  AVPageView view = doc->pageView.get();
  if (view->page) {
    PDPageRelease(view->page);
    view->page = nullptr;
  }
  PDDoc pdDoc = doc->pdDoc;
  auto& owned = State().owned;
  owned.erase(std::remove_if(owned.begin(), owned.end(), [doc](const auto& p) { return p.get() == doc; }), owned.end());
  PDDocClose(pdDoc);
  if (wasFront) {
    AVDoc now = Front();
    if (now) {
      HostUi().DocumentToFront(now);
      NotifyAVDocDidActivate(now);
    }
    NotifyFrontDocDidChange(now);
  }
  return true;
}

void HostCloseAllDocs() {
  while (!State().docs.empty()) AVDocClose(State().docs.front(), true);
}

// Access -----------------------------------------------------------------------------

PDDoc AVDocGetPDDoc(AVDoc doc) { return CheckAVDoc(doc)->pdDoc; }

AVPageView AVDocGetPageView(AVDoc doc) { return CheckAVDoc(doc)->pageView.get(); }

AVWindow AVDocGetAVWindow(AVDoc doc) { return CheckAVDoc(doc)->window.get(); }

AVDoc AVDocFromPDDoc(PDDoc pdDoc) {
  for (AVDoc doc : State().docs)
    if (doc->pdDoc == pdDoc) return doc;
  return nullptr;
}

ASInt32 AVDocGetViewMode(AVDoc doc) { return CheckAVDoc(doc)->viewMode; }

void AVDocSetViewMode(AVDoc doc, ASInt32 mode) {
  CheckAVDoc(doc);
  if (mode < kAVViewModeNone || mode > kAVViewModeBookmarks) BadParm();
  if (doc->viewMode == mode) return;
  doc->viewMode = mode;
  HostUi().DocumentViewModeChanged(doc);
}

void AVWindowGetTitle(AVWindow window, ASText title) {
  if (window == nullptr || title == nullptr) BadParm();
  HostTextSetUtf8(title, window->title);
}

void AVWindowSetTitle(AVWindow window, ASText title) {
  if (window == nullptr || title == nullptr) BadParm();
  window->title = TextUtf8(title);
  if (window->doc) HostUi().DocumentTitleChanged(window->doc);
}

void AVDocGetTitle(AVDoc doc, ASText title) {
  CheckAVDoc(doc);
  if (title == nullptr) BadParm();
  HostTextSetUtf8(title, doc->window->title.empty() ? FileTitle(doc->pdDoc) : doc->window->title);
}

// Selection ----------------------------------------------------------------------------

ASBool AVDocRegisterSelectionServer(AVDocSelectionServer server) {
  if (server == nullptr || server->size < kAVDocSelectionServerRecOldSize || server->GetType == nullptr) return false;
  auto copy = std::make_unique<AVDocSelectionServerRec>();
  std::memcpy(copy.get(), server, std::min<size_t>(server->size, sizeof(AVDocSelectionServerRec)));
  copy->size = sizeof(AVDocSelectionServerRec);
  const ASAtom type = copy->GetType();
  auto& servers = State().servers;
  for (auto& s : servers) {
    if (s->GetType() == type) {
      *s = *copy;  // a new server for the type replaces the old one
      return true;
    }
  }
  servers.push_back(std::move(copy));
  return true;
}

ASBool AVDocClearSelection(AVDoc doc, ASBool highlight) {
  CheckAVDoc(doc);
  AVDocSelectionServer server = doc->selectionServer;
  void* data = doc->selectionData;
  doc->selectionServer = nullptr;
  doc->selectionData = nullptr;
  doc->selectionType = ASAtomNull;
  if (server && server->LosingSelection) server->LosingSelection(doc, data, highlight);
  return true;
}

ASBool AVDocSetSelection(AVDoc doc, ASAtom type, void* data, ASBool highlight) {
  CheckAVDoc(doc);
  AVDocSelectionServer server = ServerFor(type);
  if (server == nullptr) return false;
  AVDocClearSelection(doc, highlight);
  doc->selectionServer = server;
  doc->selectionType = type;
  doc->selectionData = data;
  if (server->GettingSelection) server->GettingSelection(doc, data, highlight);
  return true;
}

void* AVDocGetSelection(AVDoc doc) { return CheckAVDoc(doc)->selectionData; }

ASAtom AVDocGetSelectionType(AVDoc doc) { return CheckAVDoc(doc)->selectionType; }

void AVDocShowSelection(AVDoc doc) {
  CheckAVDoc(doc);
  if (doc->selectionServer && doc->selectionServer->ShowSelection)
    doc->selectionServer->ShowSelection(doc, doc->selectionData);
}

}  // namespace zvhost
