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

#include <vector>

#include "host/api/ASTypes.h"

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
