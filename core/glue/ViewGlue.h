// UTF-8 forms of the host's view calls that take host text: menu items made
// with a UTF-8 title, and window titles read as UTF-8; and a document window
// hidden for the length of a piece of work.
#pragma once

#include <cstddef>

#include "host/api/HostCalls.h"

// A new host menu item titled with the UTF-8 text (AVMenuItemNewWithASText);
// every other argument passes unchanged. The caller owns the item (release it
// with AVMenuItemRelease). Host errors pass on as host exceptions.
AVMenuItem AVMenuItemNewUTF8(const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly, char shortcut,
                             ASUns8 flags, AVIcon icon, ASAtom extension);

// The window's title as UTF-8 into dst: at most dstLen - 1 bytes, always
// terminated; "?" when the host gives no title. Nothing is written when dst
// is null or dstLen is 0.
void AVWindowGetTitleUTF8(AVWindow window, char* dst, std::size_t dstLen);

// Sets a tool button's label (the view table's AVToolButtonSetLabelText,
// arguments passed unchanged). Host errors pass on as host exceptions.
void ZvGlueAVToolButtonSetLabelText(AVToolButton button, ASText label, AVToolButtonLabelPriority priority);

// Hides the document's window while it lives, when the host can hide
// windows and the window is shown; shows it again when it ends, also when an
// exception passes, unless the window was closed meanwhile. Host errors of
// hiding and showing are not reported: the work goes on with the window in
// whatever state it is.
class ZvHiddenDocWindow {
 public:
  explicit ZvHiddenDocWindow(AVDoc doc);
  ~ZvHiddenDocWindow();
  ZvHiddenDocWindow(const ZvHiddenDocWindow&) = delete;
  ZvHiddenDocWindow& operator=(const ZvHiddenDocWindow&) = delete;
  bool Hidden() const { return doc_ != nullptr; }

 private:
  AVDoc doc_ = nullptr;  // the window hidden here, or null
};
