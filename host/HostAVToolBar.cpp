// Toolbars, tool buttons and icons of the view table. A toolbar lists its
// buttons in order; buttons carry execute, enable and mark procedures, a help
// text, a label with a priority and optionally a menu. Icons are PNG images,
// made from PNG bytes or from a PDF page (rendered by the user interface).
#include <algorithm>
#include <cstring>

#include "HostDocument.h"
#include "HostImpl.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

// AVAppGetToolBar calls this once, to fill the main toolbar it has just made.
void HostAddStandardToolBar(AVToolBar toolBar);  // HostAVCommands.cpp

namespace {

[[noreturn]] void BadParm() { ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm)); }

// The two lists grow together in AddBar: owned keeps each toolbar alive, while bars holds the
// plain pointers handed to callers. Growing either vector moves pointers, not the toolbars
// themselves, so an AVToolBar stays valid.
struct ToolBars {
  std::vector<AVToolBar> bars;  // owned; the host's own first
  std::vector<std::unique_ptr<_t_AVToolBar>> owned;
};

// Toolbars live as long as the process, like the menubar.
ToolBars& Bars() {
  // Allocated and never deleted, so no destructor runs at exit while other code may still hold
  // toolbar pointers.
  static auto* bars = new ToolBars;
  return *bars;
}

// Neither checks for a name already in use nor tells the user interface; AVToolBarNew does both
// around this call.
AVToolBar AddBar(const std::string& name, const std::string& title) {
  auto bar = std::make_unique<_t_AVToolBar>();
  bar->name = name;
  bar->title = title;
  // Taken before the move below, which leaves bar empty.
  AVToolBar raw = bar.get();
  Bars().owned.push_back(std::move(bar));
  Bars().bars.push_back(raw);
  return raw;
}

ASUns32 ReadBigEndian32(const unsigned char* p) {
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
  // fit a signed int. The bytes 00 00 01 00 give 256.
  return (ASUns32{p[0]} << 24) | (ASUns32{p[1]} << 16) | (ASUns32{p[2]} << 8) | ASUns32{p[3]};
}

// Takes the button off its toolbar but keeps it alive, so it can be added again. A button on no
// toolbar is left alone and the user interface hears nothing.
void Detach(AVToolButton button) {
  if (button->toolBar == nullptr) return;
  auto& list = button->toolBar->buttons;
  list.erase(std::remove(list.begin(), list.end(), button), list.end());
  button->toolBar = nullptr;
  HostUi().ToolBarsChanged();
}

}  // namespace

const std::vector<AVToolBar>& HostToolBars() {
  // Makes the main toolbar if need be, so the list returned is never empty.
  AVAppGetToolBar();
  return Bars().bars;
}

// Toolbars ---------------------------------------------------------------------------------

AVToolBar AVAppGetToolBar() {
  if (Bars().bars.empty()) {
    AVToolBar main = AddBar("Main", "Main");
    // The main toolbar is already listed at this point, so a call of AVAppGetToolBar while the
    // standard buttons are added finds it and does not start over.
    HostAddStandardToolBar(main);
  }
  return Bars().bars.front();
}

AVToolBar AVToolBarNew(const char* name, const char* title) {
  if (name == nullptr || *name == '\0') BadParm();
  // Keeps the host's own toolbar first in the list, and makes a request for "Main" answer that
  // one. For a name that exists, the title passed is ignored.
  AVAppGetToolBar();
  for (AVToolBar bar : Bars().bars)
    if (bar->name == name) return bar;  // one toolbar per name
  AVToolBar bar = AddBar(name, title ? title : name);
  HostUi().ToolBarsChanged();
  return bar;
}

void AVToolBarAddButton(AVToolBar toolBar, AVToolButton button, ASBool before, AVToolButton otherButton) {
  if (toolBar == nullptr || button == nullptr) BadParm();
  // Comes before the search because it may erase from this same list, which would invalidate the
  // iterator. It also makes adding a move: with A B C, putting A after B first leaves B C, then
  // gives B A C. A button named as its own neighbour is no longer found and goes to the start or
  // end.
  Detach(button);
  auto& list = toolBar->buttons;
  auto it = std::find(list.begin(), list.end(), otherButton);
  if (it == list.end()) {
    // No such neighbour: before means at the start, after at the end.
    it = before ? list.begin() : list.end();
  } else if (!before) {
    ++it;
  }
  list.insert(it, button);
  button->toolBar = toolBar;
  HostUi().ToolBarsChanged();
}

// Compares atoms and answers the first match, separators included, unlike HostFindToolButton.
AVToolButton AVToolBarGetButtonByName(AVToolBar toolBar, ASAtom name) {
  if (toolBar == nullptr) return nullptr;
  for (AVToolButton b : toolBar->buttons)
    if (b->name == name) return b;
  return nullptr;
}

ASInt32 AVToolBarGetNumButtons(AVToolBar toolBar) {
  return toolBar ? static_cast<ASInt32>(toolBar->buttons.size()) : 0;
}

// A name that no toolbar bears is passed over without an error.
void AVAppRegisterToolBarPosition(const char* toolBarName, ASBool, AVToolBarPosition position) {
  if (toolBarName == nullptr || position == nullptr) BadParm();
  AVAppGetToolBar();
  for (AVToolBar bar : Bars().bars) {
    if (bar->name != toolBarName) continue;
    bar->positionRegistered = true;
    // Copy only what both the caller's record and ours hold.
    const size_t n = std::min<size_t>(position->size, sizeof(AVToolBarPositionRec));
    // Clears what an earlier registration left, so fields beyond a shorter caller's record hold
    // their defaults.
    bar->position = AVToolBarPositionRec{};
    std::memcpy(&bar->position, position, n);
    HostUi().ToolBarsChanged();
  }
}

void AVToolBarSetIcon(AVToolBar toolBar, AVIcon icon, AVIcon highlightIcon) {
  if (toolBar == nullptr) BadParm();
  toolBar->icon = icon;
  toolBar->highlightIcon = highlightIcon;
  HostUi().ToolBarsChanged();
}

// Buttons ----------------------------------------------------------------------------------

AVToolButton AVToolButtonNew(ASAtom name, AVIcon icon, ASBool longOnly, ASBool isSeparator) {
  auto* b = new _t_AVToolButton;
  b->name = name;
  b->icon = icon;
  b->longOnly = longOnly != 0;
  b->separator = isSeparator != 0;
  return b;
}

void AVToolButtonDestroy(AVToolButton button) {
  if (button == nullptr) return;
  // Must precede the delete, or the toolbar's list would keep a pointer to freed memory.
  Detach(button);
  if (button->menu) AVMenuRelease(button->menu);
  delete button;
}

void AVToolButtonRemove(AVToolButton button) {
  if (button) Detach(button);
}

void AVToolButtonSetExecuteProc(AVToolButton button, AVExecuteProc proc, void* clientData) {
  if (button == nullptr) BadParm();
  button->procs.execute = proc;
  button->procs.executeData = clientData;
}

void AVToolButtonSetComputeEnabledProc(AVToolButton button, AVComputeEnabledProc proc, void* clientData) {
  if (button == nullptr) BadParm();
  button->procs.enabled = proc;
  button->procs.enabledData = clientData;
}

void AVToolButtonSetComputeMarkedProc(AVToolButton button, AVComputeMarkedProc proc, void* clientData) {
  if (button == nullptr) BadParm();
  button->procs.marked = proc;
  button->procs.markedData = clientData;
}

void AVToolButtonSetHelpText(AVToolButton button, const char* text) {
  if (button == nullptr) BadParm();
  button->helpText = text ? text : "";
  HostUi().ToolBarsChanged();
}

void AVToolButtonSetLabelText(AVToolButton button, ASText label, AVToolButtonLabelPriority priority) {
  if (button == nullptr) BadParm();
  button->label = label ? TextUtf8(label) : std::string();
  button->labelPriority = priority;
  HostUi().ToolBarsChanged();
}

void AVToolButtonSetMenu(AVToolButton button, AVMenu menu) {
  if (button == nullptr) BadParm();
  // Acquired before the old menu is released, so setting the same menu again cannot drop its last
  // reference in between.
  if (menu) AVMenuAcquire(menu);
  if (button->menu) AVMenuRelease(button->menu);
  button->menu = menu;
  HostUi().ToolBarsChanged();
}

AVMenu AVToolButtonGetMenu(AVToolButton button) { return button ? button->menu : nullptr; }

void AVToolButtonSetIcon(AVToolButton button, AVIcon icon) {
  if (button == nullptr) BadParm();
  button->icon = icon;
  HostUi().ToolBarsChanged();
}

ASAtom AVToolButtonGetName(AVToolButton button) { return button ? button->name : ASAtomNull; }

void AVToolButtonExecute(AVToolButton button) {
  if (button == nullptr || button->procs.execute == nullptr || !AVToolButtonIsEnabled(button)) return;
  // A named object, so that it lasts until the procedure below has returned.
  const HostCommandScope running(!button->procs.hostOwn);
  button->procs.execute(button->procs.executeData);
}

// Looks through the toolbars in order, the main one first. Buttons with the null atom are skipped
// because ASAtomGetString answers null for it, which must not be compared with a string.
AVToolButton HostFindToolButton(const std::string& name) {
  for (AVToolBar bar : HostToolBars())
    for (AVToolButton b : bar->buttons)
      if (!b->separator && b->name != ASAtomNull && name == ASAtomGetString(b->name)) return b;
  return nullptr;
}

// Does the work of AVToolButtonExecute but says why a button did not run. The reason must not be
// null and is written only when the answer is false.
bool HostRunToolButton(AVToolButton button, std::string* reason) {
  if (button == nullptr) {
    *reason = "no such toolbar button";
    return false;
  }
  if (button->procs.execute == nullptr) {
    *reason = button->menu ? "the button only opens a menu" : "the button does nothing";
    return false;
  }
  if (!ItemEnabled(button->procs)) {
    *reason = HostDisabledItemReason();
    return false;
  }
  const HostCommandScope running(!button->procs.hostOwn);
  button->procs.execute(button->procs.executeData);
  return true;
}

ASBool AVToolButtonIsEnabled(AVToolButton button) { return button != nullptr && ItemEnabled(button->procs); }

ASBool AVToolButtonIsMarked(AVToolButton button) { return button != nullptr && ItemMarked(button->procs); }

// Icons ------------------------------------------------------------------------------------

AVIcon AVIconCreateFromPNGData(const void* data, ASSize_t size) {
  // A PNG starts with its signature and the IHDR chunk holding the size.
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The size test comes first, so the comparisons and reads stay within the data: 8 bytes of
  // signature, 4 of chunk length, 4 of chunk type, then width and height of 4 each make 24.
  if (bytes == nullptr || size < 24 || std::memcmp(bytes, kSignature, 8) != 0 ||
      std::memcmp(bytes + 12, "IHDR", 4) != 0)
    return nullptr;
  const ASUns32 w = ReadBigEndian32(bytes + 16), h = ReadBigEndian32(bytes + 20);
  if (w == 0 || h == 0 || w > 4096 || h > 4096) return nullptr;
  auto* icon = new _t_AVIcon;
  icon->width = static_cast<int>(w);
  icon->height = static_cast<int>(h);
  // The whole image is copied, so the caller may free its data. Nothing past the header has been
  // examined.
  icon->png.assign(bytes, bytes + size);
  return icon;
}

AVIcon AVIconCreateFromPDF(PDDoc doc, ASInt32 pageNum, ASInt32 width, ASInt32 height) {
  if (doc == nullptr || pageNum < 0 || width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  // Pages count from 0: a document of three pages accepts 0 to 2.
  if (pageNum >= PDDocGetNumPages(doc)) return nullptr;
  auto* icon = new _t_AVIcon;
  icon->width = width;
  icon->height = height;
  // Rendered when first drawn (HostIconPng); a page that cannot be written
  // leaves the icon with a size and no image.
  HostPageAsPdf(doc, pageNum, &icon->pagePdf);
  return icon;
}

const std::vector<unsigned char>& HostIconPng(AVIcon icon) {
  // Static, so the reference returned for a null icon stays valid.
  static const std::vector<unsigned char> kNone;
  if (icon == nullptr) return kNone;
  if (icon->png.empty() && !icon->pagePdf.empty()) {
    // Without a renderer (tests, batch runs without Qt) the icon stays
    // without an image.
    std::vector<unsigned char> png;
    // A failed or empty rendering keeps the page, so the next call tries again.
    if (HostUi().RenderPdfIcon(icon->pagePdf, icon->width, icon->height, &png) && !png.empty()) {
      icon->png = std::move(png);
      // The page is no longer needed once the image is kept; later calls return that image.
      icon->pagePdf = {};
    }
  }
  return icon->png;
}

// Toolbars and buttons hold plain icon pointers, so replace the icon there before destroying it.
void AVIconDestroy(AVIcon icon) { delete icon; }

}  // namespace zvhost
