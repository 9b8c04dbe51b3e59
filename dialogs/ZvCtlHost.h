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
