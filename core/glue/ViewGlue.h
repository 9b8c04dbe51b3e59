// UTF-8 forms of the host's view calls that take host text: menu items made
// with a UTF-8 title, and window titles read as UTF-8.
#pragma once

#include <cstddef>

#include "host/api/HostCalls.h"

// A new host menu item titled with the UTF-8 text (AVMenuItemNewWithASText);
// every other argument passes unchanged. The caller owns the item (release it
// with AVMenuItemRelease). Host errors pass on as host exceptions.
AVMenuItem AVMenuItemNewUTF8(const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly,
                             char shortcut, ASUns8 flags, AVIcon icon, ASAtom extension);

// The window's title as UTF-8 into dst: at most dstLen - 1 bytes, always
// terminated; "?" when the host gives no title. Nothing is written when dst
// is null or dstLen is 0.
void AVWindowGetTitleUTF8(AVWindow window, char* dst, std::size_t dstLen);

// Sets a tool button's label (the view table's AVToolButtonSetLabelText,
// arguments passed unchanged). Host errors pass on as host exceptions.
void ZvGlueAVToolButtonSetLabelText(AVToolButton button, ASText label, AVToolButtonLabelPriority priority);
