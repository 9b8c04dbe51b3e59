// UTF-8 forms of view calls: the UTF-8 text goes through a host text object
// made here and destroyed on every path. And a window hidden for a while.
#include "core/glue/ViewGlue.h"

#include "core/glue/TextGlue.h"
#include "core/text/Utf8.h"
#include "host/api/HostException.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

using TextHolder = std::unique_ptr<_t_ASText, ASTextDeleter>;

struct HostFree {
  void operator()(void* p) const { ASfree(p); }
};

}  // namespace

AVMenuItem AVMenuItemNewUTF8(const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly, char shortcut,
                             ASUns8 flags, AVIcon icon, ASAtom extension) {
  TextHolder text(ASTextNewFromUTF8(title ? title : ""));
  return AVMenuItemNewWithASText(text.get(), name, submenu, longMenusOnly, shortcut, flags, icon, extension);
}

void AVWindowGetTitleUTF8(AVWindow window, char* dst, std::size_t dstLen) {
  if (dst == nullptr || dstLen == 0) return;
  TextHolder text(ASTextNewFromUTF8("?"));
  AVWindowGetTitle(window, text.get());
  std::unique_ptr<ASUTF16Val, HostFree> utf8(ASTextGetUnicodeCopy(text.get(), kUTF8));
  const char* bytes = utf8 ? reinterpret_cast<const char*>(utf8.get()) : "?";
  // Cut on a whole character: a title cut inside one is not UTF-8 and shows
  // as an error in place of the title.
  UTF8CopyTerm(dst, dstLen, bytes);
}

void ZvGlueAVToolButtonSetLabelText(AVToolButton button, ASText label, AVToolButtonLabelPriority priority) {
  AVToolButtonSetLabelText(button, label, priority);
}

namespace {

bool HostHidesWindows() {
  return HostClientHasProc(gAcroViewHFT, AcroViewSel_AVWindowHide) &&
         HostClientHasProc(gAcroViewHFT, AcroViewSel_AVWindowShow) &&
         HostClientHasProc(gAcroViewHFT, AcroViewSel_AVWindowIsVisible);
}

ASBool FindDoc(AVDoc doc, void* wanted) {
  if (doc != *static_cast<AVDoc*>(wanted)) return true;
  *static_cast<AVDoc*>(wanted) = nullptr;  // found
  return false;
}

bool StillOpen(AVDoc doc) {
  AVDoc wanted = doc;
  AVAppEnumDocs(FindDoc, &wanted);
  return wanted == nullptr;
}

}  // namespace

ZvHiddenDocWindow::ZvHiddenDocWindow(AVDoc doc) {
  if (doc == nullptr || !HostHidesWindows()) return;
  try {
    AVWindow window = AVDocGetAVWindow(doc);
    if (window == nullptr || !AVWindowIsVisible(window)) return;
    AVWindowHide(window);
    doc_ = doc;
  } catch (const HostException&) {
    doc_ = nullptr;
  }
}

ZvHiddenDocWindow::~ZvHiddenDocWindow() {
  if (doc_ == nullptr) return;
  try {
    if (!StillOpen(doc_)) return;
    if (AVWindow window = AVDocGetAVWindow(doc_)) AVWindowShow(window);
  } catch (const HostException&) {
    // A window that cannot be shown again stays as it is.
  }
}
