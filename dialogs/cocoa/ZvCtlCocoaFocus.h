// The one rule for the keyboard focus of every window of the application:
// the plug-in's dialogs, palettes, panels and alerts, and the host's own
// alerts, file panels and dialogs, the colour picker.
//
// - A window that shows takes the focus, whoever opened it (a menu, a key, a
//   toolbar button, a panel's button, another window). Only a window that
//   asks nothing of its user does not (Qt::WA_ShowWithoutActivating: the
//   status and wait boxes, a window that opens by itself), nor a window
//   shown again only because its owner changed.
// - Its opener is the window it was opened from: the window of the layer
//   whose click, key or other event opened it (ZvCtlCocoaServing), whether
//   or not the window system had given that window the focus yet; else the
//   window that had the focus when it showed.
// - When a window that has the focus closes, the focus goes back to its
//   opener (an alert's, a file panel's or a sub-dialog's dialog or palette),
//   else to that window's own opener when it has closed meanwhile. A box
//   that asks nothing but was given the focus by the window system all the
//   same (some window managers focus every new window) gives it back too.
// - A palette (a tool window of the host's main window) leaves the host's
//   menus and their shortcuts working while it has the focus, as tool windows
//   of desktop applications do: Alt with a menu's letter, F10 and the menu
//   items' keys with Ctrl reach the main window's menus. Keys without Ctrl,
//   Alt or Meta (the arrows, Home, End, Page Up and Down, Return, Escape)
//   stay with the palette's own elements.
#pragma once

#include <QPointer>
#include <QWidget>

// While alive, the window of the context (a widget of a dialog window, or
// the window) counts as the window being served: a window that shows
// meanwhile was opened from it. ZvCtlCocoaFromQt opens one around every
// entry from Qt into the framework; scopes nest, the innermost counts.
// (Without the memory to follow the window, the scope serves none.)
class ZvCtlCocoaServing {
 public:
  explicit ZvCtlCocoaServing(const QObject* context) noexcept;
  ~ZvCtlCocoaServing();
  ZvCtlCocoaServing(const ZvCtlCocoaServing&) = delete;
  ZvCtlCocoaServing& operator=(const ZvCtlCocoaServing&) = delete;

 private:
  QPointer<QWidget> window_;
  ZvCtlCocoaServing* outer_;
  friend QWidget* ZvCtlCocoaServedWindow();
};
// The innermost window being served that still shows (null when none).
QWidget* ZvCtlCocoaServedWindow();

// The property of a window that is hidden and shown again only because its
// owner changed (ZvCtlCocoaSetOwner): the rule leaves that hide and show alone.
extern const char* const kZvCtlCocoaShownAgain;

// Installs the rule on the application (once; where no QApplication exists,
// nothing). ZvCtlCocoaInstall calls it.
void ZvCtlCocoaInstallFocusRule();
// Removes it again (at unload).
void ZvCtlCocoaRemoveFocusRule();
