// Raising the view layer's notifications through the host's notification
// registry (HostNotify.cpp), synchronously and in the order of registration.
#include "HostDocument.h"
#include "HostView.h"

namespace zvhost {

namespace {

template <class Proc, class... Args>
void Raise(NSelector nsel, Args... args) {
  ForEachListener(nsel, [&](void* proc, void* clientData) { reinterpret_cast<Proc>(proc)(args..., clientData); });
}

}  // namespace

void NotifyAppWillQuit() {
  static bool announced = false;  // the application quits once
  if (announced) return;
  announced = true;
  Raise<AVAppWillQuitProc>(AVAppWillQuitNSEL);
}

void NotifyAppWillTerminateExtensions() {
  static bool announced = false;  // the plug-ins unload once
  if (announced) return;
  announced = true;
  Raise<AVAppWillTerminateExtensionsProc>(AVAppWillTerminateExtensionsNSEL);
}

void NotifyFrontDocDidChange(AVDoc doc) { Raise<AVAppFrontDocDidChangeProc>(AVAppFrontDocDidChangeNSEL, doc); }

void NotifyAVDocDidOpen(AVDoc doc, ASErrorCode error) { Raise<AVDocDidOpenProc>(AVDocDidOpenNSEL, doc, error); }

void NotifyAVDocWillClose(AVDoc doc) { Raise<AVDocProc>(AVDocWillCloseNSEL, doc); }

void NotifyAVDocDidClose(AVDoc doc) { Raise<AVDocProc>(AVDocDidCloseNSEL, doc); }

void NotifyAVDocDidActivate(AVDoc doc) { Raise<AVDocProc>(AVDocDidActivateNSEL, doc); }

void NotifyAVDocDidDeactivate(AVDoc doc) { Raise<AVDocProc>(AVDocDidDeactivateNSEL, doc); }

void NotifyPageViewDidChange(AVPageView view, ASInt32 how) {
  Raise<AVPageViewDidChangeProc>(AVPageViewDidChangeNSEL, view, how);
}

}  // namespace zvhost
