// UTF-8 forms of view calls: the UTF-8 text goes through a host text object
// made here and destroyed on every path.
#include "core/glue/ViewGlue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct TextDeleter {
  void operator()(_t_ASText* text) const { ASTextDestroy(text); }
};
using TextHolder = std::unique_ptr<_t_ASText, TextDeleter>;

TextHolder NewTextFromUtf8(const char* utf8) {
  TextHolder text(ASTextNew());
  ASTextSetUnicode(text.get(), reinterpret_cast<const ASUTF16Val*>(utf8 ? utf8 : ""), kUTF8);
  return text;
}

struct HostFree {
  void operator()(void* p) const { ASfree(p); }
};

}  // namespace

AVMenuItem AVMenuItemNewUTF8(const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly,
                             char shortcut, ASUns8 flags, AVIcon icon, ASAtom extension) {
  TextHolder text = NewTextFromUtf8(title);
  return AVMenuItemNewWithASText(text.get(), name, submenu, longMenusOnly, shortcut, flags, icon, extension);
}

void AVWindowGetTitleUTF8(AVWindow window, char* dst, std::size_t dstLen) {
  if (dst == nullptr || dstLen == 0) return;
  TextHolder text = NewTextFromUtf8("?");
  AVWindowGetTitle(window, text.get());
  std::unique_ptr<ASUTF16Val, HostFree> utf8(ASTextGetUnicodeCopy(text.get(), kUTF8));
  const char* bytes = utf8 ? reinterpret_cast<const char*>(utf8.get()) : "?";
  const std::size_t n = std::min(std::strlen(bytes), dstLen - 1);
  std::memcpy(dst, bytes, n);
  dst[n] = '\0';
}
