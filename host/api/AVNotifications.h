// Notifications that the view layer raises (selectors 1 to 14 and from 50
// are the application's and the view's; see Notifications.h for the
// document and page notifications and for how procedures are registered).
// Each procedure gets the arguments listed and the client data last.
#pragma once

#include "ASTypes.h"
#include "Notifications.h"

enum : NSelector {
  AVAppWillQuitNSEL = 1,  // AVAppWillQuitProc
  // AVAppFrontDocDidChangeNSEL = 2: AVAppFrontDocDidChangeProc (Notifications.h)
  AVDocDidOpenNSEL = 3,         // AVDocDidOpenProc
  AVDocWillCloseNSEL = 4,       // AVDocProc
  AVDocDidActivateNSEL = 5,     // AVDocProc
  AVDocDidDeactivateNSEL = 6,   // AVDocProc
  AVPageViewDidChangeNSEL = 7,  // AVPageViewDidChangeProc
  // AVDocDidCloseNSEL = 8: AVDocProc (Notifications.h); the window and its
  // document are still valid while it is raised.
  AVAppWillTerminateExtensionsNSEL = 9,  // AVAppWillTerminateExtensionsProc
};

using AVAppWillQuitProc = void (*)(void* clientData);
// Once at quit, after the windows closed and before the plug-ins unload.
using AVAppWillTerminateExtensionsProc = void (*)(void* clientData);
using AVAppFrontDocDidChangeProc = void (*)(AVDoc doc, void* clientData);  // doc null: no window left
using AVDocDidOpenProc = void (*)(AVDoc doc, ASErrorCode error, void* clientData);
using AVDocProc = void (*)(AVDoc doc, void* clientData);
// how: kAVPageViewZoomChanged, kAVPageViewPageNumChanged, kAVPageViewScrolled,
// kAVPageViewRotationChanged, or-ed.
using AVPageViewDidChangeProc = void (*)(AVPageView view, ASInt32 how, void* clientData);
