// What the dialog framework needs of its host application.
//
// The framework is linked both into the plug-in (which fills this interface
// from the host function tables) and into the installer (which fills it from
// its own code). It asks the host only through this small object: the system
// beep, alerts, the front-document and document-closing notifications, the
// documents it may bring to the front, the modifier keys and the cursor.
// With none installed the framework beeps nowhere and writes alerts through
// the message output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/api/ASTypes.h"

struct SZvCab;

class ZvCtlHost {
 public:
  virtual ~ZvCtlHost() = default;

  virtual void Beep();
  // A note alert with an OK button (modal).
  virtual void NoteAlert(const char* text);
  virtual void ErrorAlert(const char* text);

  using DocProc = void (*)(AVDoc doc, void* clientData);
  // Registers a procedure for "the front document changed"; answers a handle
  // for the unregistration (null when the host has no such notification).
  virtual void* RegisterFrontDocChanged(DocProc proc, void* clientData) { return nullptr; }
  virtual void UnregisterFrontDocChanged(void* handle) {}
  // Registers a procedure for "a document is closing" (once per process).
  virtual void* RegisterDocClosing(DocProc proc, void* clientData) { return nullptr; }

  // ---- Documents ----
  // The host's active document (null when none) and the open documents in
  // the host's order.
  virtual AVDoc ActiveDoc() { return nullptr; }
  virtual std::vector<AVDoc> Documents() { return {}; }
  // A document shown outside the host's own windows (in a web browser).
  virtual bool DocIsExternal(AVDoc doc) { return false; }
  // The host's own call that brings a document to the front (false when the
  // host lacks it).
  virtual bool DocBringToFront(AVDoc doc) { return false; }
  // Whether the document has a window, and bringing that window to the front.
  virtual bool DocHasWindow(AVDoc doc) { return false; }
  virtual void DocWindowToFront(AVDoc doc) {}
  // The host's document call given the text "bringToFront" (false when none).
  virtual bool DocCallWithText(AVDoc doc, const char* text) { return false; }
  // Whether scripts are enabled, and running a script action on a document.
  virtual bool JavaScriptEnabled() { return false; }
  virtual void RunJavaScript(AVDoc doc, const char* script) {}

  // ---- Document windows for page scopes and document lists ----
  // The host's major version (0 when unknown).
  virtual int AppMajorVersion() { return 0; }
  // Whether the host offers the December 2015 view methods.
  virtual bool ViewMethodsDec2015() { return false; }
  // The window's PDF document (null when none).
  virtual PDDoc DocPDDoc(AVDoc doc) { return nullptr; }
  // The page count of the window's document (0 without one).
  virtual ASInt32 DocPageCount(AVDoc doc) { return 0; }
  // The 0-based current page of the window's page view (0 without one).
  virtual ASInt32 DocCurrentPage(AVDoc doc) { return 0; }
  // The window's title as shown, UTF-8, at most maxBytes bytes.
  virtual std::string DocTitle(AVDoc doc, std::size_t maxBytes) { return {}; }
  // The UTF-8 path of the document's file (empty when it has none).
  virtual std::string PDDocFilePath(PDDoc doc) { return {}; }
  // The 0-based first and last page of the sub-range that the
  // "Source:Range:" keys of the cabinet name in the window's document; the
  // default answers the whole document.
  virtual void ResolveSubDocRange(SZvCab* params, AVDoc doc, ASInt32* first, ASInt32* last) {
    *first = 0;
    *last = DocPageCount(doc) - 1;
  }
  // Registers a procedure for "a document window has closed" and one for
  // "a PDF document was saved" (only successful saves are passed on); each
  // answers null when the host has no such notification. Kept for the process.
  using PDDocProc = void (*)(PDDoc doc, void* clientData);
  virtual void* RegisterDocDidClose(DocProc proc, void* clientData) { return nullptr; }
  virtual void* RegisterPDDocDidSave(PDDocProc proc, void* clientData) { return nullptr; }

  // ---- Remembered places ----
  // The place (the top left of a window's frame) the host's settings keep
  // under the name (a wizard's, ZvCtlWizardPlace.h); false when they keep
  // none. Storing one keeps it for the next run. The default keeps none.
  virtual bool LoadPlace(const char* name, int* x, int* y) { return false; }
  virtual void StorePlace(const char* name, int x, int y) {}

  // Modifier keys held now (bit 1 shift, 2 control, 4 alt, 8 command).
  virtual unsigned ModifierKeys() { return 0; }
  // Shows the busy cursor while on, the arrow otherwise.
  virtual void SetBusyCursor(bool on) {}
};

// Installs the host interface (not owned; null restores the default) and
// returns the one installed before.
ZvCtlHost* ZvCtlSetHost(ZvCtlHost* host);
// The installed host interface, or the default one.
ZvCtlHost& ZvCtlGetHost();
