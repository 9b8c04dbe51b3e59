// The host's own menus, toolbar buttons and commands: opening, saving and
// closing documents, zoom, page and rotation of the front view, quitting; and
// the host's progress monitor. Plug-ins find the host's menus by name
// ("File", "Edit", "Prefs", "View", "Extensions", "Help", "AboutExtensions",
// "UsingExtensions") and add their items to them.
#include <sys/stat.h>

#include <cstdio>

#include "HostDocument.h"
#include "HostImpl.h"
#include "HostView.h"
#include "HostViewUi.h"

namespace zvhost {

namespace {

// The null atom stands as the owner of the menus and items built here, so they carry no plug-in's
// name.
const ASAtom kHostOwner = ASAtomNull;

// The message is copied into the returned string before the stack buffer it was written to goes
// away.
std::string ErrorText(const HostException& e) {
  char text[512];
  return ASGetErrorString(e.code(), text, sizeof text);
}

ASBool HasFrontDoc(void*) { return AVAppGetActiveDoc() != nullptr; }

// Null when no document is active. The commands below test for that themselves and do not rely on
// their menu item having been disabled.
AVPageView FrontView() {
  AVDoc doc = AVAppGetActiveDoc();
  return doc ? AVDocGetPageView(doc) : nullptr;
}

void DoOpen(void*) {
  std::string path;
  if (!HostUi().ChooseFileToOpen("Open", &path)) return;
  std::string error;
  if (HostOpenFile(path, &error) == nullptr) AVAlert(kAVAlertStop, error.c_str(), "OK", nullptr, nullptr, true);
}

// True when the document is still open (a request held while a command ran
// may find it closed).
bool StillOpen(AVDoc doc) {
  // Only pointer values are compared. The handle is not dereferenced, because it may belong to a
  // document that has already been closed.
  for (AVDoc open : HostDocs())
    if (open == doc) return true;
  return false;
}

// Saves, closes and quitting wait until no command runs (HostWhenNoCommandRuns).
void DoSave(void*) {
  // The document is fixed when the command is chosen, not when the held request runs, so a change
  // of front document in between does not redirect the save. With no command running the request
  // runs at once.
  if (AVDoc doc = AVAppGetActiveDoc())
    HostWhenNoCommandRuns([doc] {
      if (StillOpen(doc)) HostSaveDoc(doc, false);
    });
}

void DoSaveAs(void*) {
  if (AVDoc doc = AVAppGetActiveDoc())
    HostWhenNoCommandRuns([doc] {
      if (StillOpen(doc)) HostSaveDoc(doc, true);
    });
}

void DoClose(void*) {
  if (AVDoc doc = AVAppGetActiveDoc())
    HostWhenNoCommandRuns([doc] {
      if (StillOpen(doc)) AVDocClose(doc, false);
    });
}

// Quitting asks about each changed document first; a cancel keeps the host
// running.
void DoQuit(void*) {
  HostWhenNoCommandRuns([] {
    // Each successful close must leave another document active or none, which is what ends the
    // loop. When a close is cancelled, the documents closed before it stay closed.
    while (AVDoc doc = AVAppGetActiveDoc()) {
      if (!AVDocClose(doc, false)) return;
    }
    HostQuit();
  });
}

void Zoom(double factor) {
  if (AVPageView v = FrontView())
    AVPageViewZoomTo(v, kAVZoomNone, DoubleToFixed(FixedToDouble(AVPageViewGetZoom(v)) * factor));
}

void DoZoomIn(void*) { Zoom(1.25); }
void DoZoomOut(void*) { Zoom(0.8); }
void DoActualSize(void*) {
  if (AVPageView v = FrontView()) AVPageViewZoomTo(v, kAVZoomNone, fixedOne);
}
void DoFitPage(void*) {
  if (AVPageView v = FrontView()) AVPageViewZoomTo(v, kAVZoomFitPage, 0);
}
void DoNextPage(void*) {
  // Page numbers count from 0 and the step starts at the first visible page: with pages 4 and 5 in
  // view it asks for 5. The range is left to AVPageViewGoTo.
  if (AVPageView v = FrontView()) AVPageViewGoTo(v, AVPageViewGetFirstVisiblePageNum(v) + 1);
}
void DoPreviousPage(void*) {
  if (AVPageView v = FrontView()) AVPageViewGoTo(v, AVPageViewGetFirstVisiblePageNum(v) - 1);
}
void DoFirstPage(void*) {
  if (AVPageView v = FrontView()) AVPageViewGoTo(v, 0);
}
void DoLastPage(void*) {
  if (AVPageView v = FrontView()) AVPageViewGoTo(v, PDDocGetNumPages(AVDocGetPDDoc(AVPageViewGetAVDoc(v))) - 1);
}
// Asks for a page number (counted from 1) and shows that page.
void DoGoToPage(void*) {
  AVPageView v = FrontView();
  if (v == nullptr) return;
  const ASInt32 count = PDDocGetNumPages(AVDocGetPDDoc(AVPageViewGetAVDoc(v)));
  ASInt32 page = 0;
  // The dialog counts pages from 1 and the view from 0, hence the + 1 going in and the - 1 coming
  // out: on page index 4 it offers 5, and an answer of 8 shows index 7. A document without pages
  // is not asked about.
  if (count > 0 && HostUi().ChoosePage(AVPageViewGetFirstVisiblePageNum(v) + 1, count, &page))
    AVPageViewGoTo(v, page - 1);
}

// The page layouts of the View menu's "Page Layout" items: one page, one
// column, two pages side by side and two columns, the two-page ones also with
// the first page alone (as a book's cover, so that facing pages pair as in
// print).
struct LayoutItem {
  const char* title;
  const char* name;
  ASInt32 mode;
};
// The address of each entry is handed to its menu item as client data, so the table must have
// static storage and outlive the menus.
constexpr LayoutItem kLayoutItems[] = {
    {"Single Page", "SinglePage", kPDLayoutSinglePage},
    {"Single Page Continuous", "OneColumn", kPDLayoutOneColumn},
    {"Two Pages", "TwoPages", kPDLayoutTwoPageLeft},
    {"Two Pages with Cover Page", "TwoPagesCover", kPDLayoutTwoPageRight},
    {"Two Pages Continuous", "TwoColumns", kPDLayoutTwoColumnLeft},
    {"Two Pages Continuous with Cover Page", "TwoColumnsCover", kPDLayoutTwoColumnRight},
};

void DoLayout(void* data) {
  if (AVPageView v = FrontView()) AVPageViewSetLayoutMode(v, static_cast<const LayoutItem*>(data)->mode);
}
ASBool IsLayout(void* data) {
  AVPageView v = FrontView();
  if (v == nullptr) return false;
  const ASInt32 mode = AVPageViewGetLayoutMode(v);
  const ASInt32 wanted = static_cast<const LayoutItem*>(data)->mode;
  // A view whose layout is "don't care" has no item of its own, so it is shown as a marked Single
  // Page.
  return mode == wanted || (wanted == kPDLayoutSinglePage && mode == kPDLayoutDontCare);
}
// The host's own tool (the hand) becomes the active one, leaving any tool a
// plug-in made active.
void DoHandTool(void*) {
  if (AVTool hand = AVAppGetDefaultTool()) AVAppSetActiveTool(hand, true);
}

void DoRotate(void*) {
  if (AVPageView v = FrontView()) {
    // Only the view turns; the page's own rotation in the document is not touched. The field is
    // written directly, so HostPageViewChanged must follow to announce it. From 270 the sum is
    // 360, which is why it is normalised.
    v->viewRotation = NormaliseRotation(v->viewRotation + 90);
    HostPageViewChanged(v, kAVPageViewRotationChanged);
  }
}

// The menu bar keeps its own reference, so the one from AVMenuNew is released here. The returned
// handle is therefore borrowed and lives as long as the menu stays in the bar. The position 9999
// lies past the existing menus and appends, so call order is display order.
AVMenu AddMenu(AVMenubar bar, const char* title, const char* name) {
  AVMenu menu = AVMenuNew(title, name, kHostOwner);
  AVMenubarAddMenu(bar, menu, 9999);
  AVMenuRelease(menu);
  return menu;
}

// A separator is an item titled "-" with a null procedure. The returned item is borrowed from the
// menu, as in AddMenu; the layout loop uses it to attach a mark procedure. The data pointer is
// stored, not copied, so it must outlive the item.
AVMenuItem AddItem(AVMenu menu, const char* title, const char* name, AVExecuteProc proc, bool needsDoc,
                   char shortcut = 0, void* data = nullptr) {
  AVMenuItem item = AVMenuItemNew(title, name, nullptr, false, shortcut, 0, nullptr, kHostOwner);
  AVMenuItemSetExecuteProc(item, proc, data);
  item->procs.hostOwn = true;
  if (needsDoc) AVMenuItemSetComputeEnabledProc(item, &HasFrontDoc, nullptr);
  AVMenuAddMenuItem(menu, item, 9999);
  AVMenuItemRelease(item);
  return item;
}

// Two names are involved: itemName names the entry in the parent menu, menuName the menu it opens.
// Plug-ins look up the latter, for example "Prefs" rather than "PrefsSub". The inner menu is
// returned, so items added to the result land in the submenu.
AVMenu AddSubmenu(AVMenu menu, const char* itemTitle, const char* itemName, const char* menuTitle,
                  const char* menuName) {
  AVMenu sub = AVMenuNew(menuTitle, menuName, kHostOwner);
  AVMenuItem item = AVMenuItemNew(itemTitle, itemName, sub, false, 0, 0, nullptr, kHostOwner);
  AVMenuAddMenuItem(menu, item, 9999);
  AVMenuItemRelease(item);
  AVMenuRelease(sub);
  return sub;
}

void AddButton(AVToolBar bar, const char* name, const char* label, const char* help, AVExecuteProc proc,
               bool needsDoc) {
  AVToolButton b = AVToolButtonNew(ASAtomFromString(name), nullptr, false, false);
  AVToolButtonSetExecuteProc(b, proc, nullptr);
  b->procs.hostOwn = true;
  if (needsDoc) AVToolButtonSetComputeEnabledProc(b, &HasFrontDoc, nullptr);
  AVToolButtonSetHelpText(b, help);
  // The label needs an ASText, made for this one call and destroyed right after it.
  ASText text = NewTextUtf8(label);
  AVToolButtonSetLabelText(b, text, 0);
  ASTextDestroy(text);
  AVToolBarAddButton(bar, b, false, nullptr);
}

// The host's progress monitor: keeps the state and shows it through the UI.
struct ProgressState {
  ASInt32 duration = 0;
  ASInt32 value = 0;
  std::string text;
  // Counts nested begins. The progress display is active while this is above 0.
  int depth = 0;
};

ProgressState& Progress() {
  static ProgressState state;
  return state;
}

// Sends the whole state after every change. The last argument turns false once the outermost
// operation has ended, telling the interface that nothing is running.
void ShowProgress() {
  const ProgressState& p = Progress();
  HostUi().Progress(p.text, p.value, p.duration, p.depth > 0);
}

void ProgressBegin(void*) {
  // Only the outermost begin resets the figures. An operation started inside another takes the
  // depth from 1 to 2 and leaves the outer value and duration as they are.
  if (Progress().depth++ == 0) {
    Progress().value = 0;
    Progress().duration = 0;
  }
  ShowProgress();
}
void ProgressEnd(void*) {
  // The first test keeps an end without a begin from taking the depth below 0. Going from 2 to 1
  // keeps the text; going from 1 to 0 clears it, so the next operation does not start with an old
  // message.
  if (Progress().depth > 0 && --Progress().depth == 0) Progress().text.clear();
  ShowProgress();
}
void ProgressSetDuration(ASInt32 duration, void*) {
  Progress().duration = duration;
  ShowProgress();
}
void ProgressSetValue(ASInt32 value, void*) {
  Progress().value = value;
  ShowProgress();
}
ASInt32 ProgressGetDuration(void*) { return Progress().duration; }
ASInt32 ProgressGetValue(void*) { return Progress().value; }
void ProgressSetText(ASText text, void*) {
  // A null text clears the message.
  Progress().text = text ? TextUtf8(text) : std::string();
  ShowProgress();
}

// The entries are positional and must follow the member order of ASProgressMonitorRec. Several
// share a signature (begin and end, the two setters, the two getters), so the compiler would
// accept them swapped.
ASProgressMonitorRec gProgressMonitor{
    sizeof(ASProgressMonitorRec), &ProgressBegin,    &ProgressEnd,    &ProgressSetDuration, &ProgressSetValue,
    &ProgressGetDuration,         &ProgressGetValue, &ProgressSetText};

}  // namespace

void HostAddStandardMenus(AVMenubar bar) {
  AVMenu file = AddMenu(bar, "File", "File");
  AddItem(file, "Open...", "Open", &DoOpen, false, 'O');
  AddItem(file, "Save", "Save", &DoSave, true, 'S');
  AddItem(file, "Save As...", "SaveAs", &DoSaveAs, true);
  AddItem(file, "Close", "Close", &DoClose, true, 'W');
  AddItem(file, "-", "FileSep", nullptr, false);
  AddItem(file, "Quit", "Quit", &DoQuit, false, 'Q');

  AVMenu edit = AddMenu(bar, "Edit", "Edit");
  // Created empty, as are the Plug-ins menu and the two submenus under Help; plug-ins fill them.
  AddSubmenu(edit, "Preferences", "PrefsSub", "Preferences", "Prefs");

  AVMenu view = AddMenu(bar, "View", "View");
  AddItem(view, "Zoom In", "ZoomIn", &DoZoomIn, true, '+');
  AddItem(view, "Zoom Out", "ZoomOut", &DoZoomOut, true, '-');
  AddItem(view, "Actual Size", "ActualSize", &DoActualSize, true, '1');
  AddItem(view, "Fit Page", "FitPage", &DoFitPage, true, '0');
  AddItem(view, "-", "ViewSep", nullptr, false);
  AddItem(view, "First Page", "FirstPage", &DoFirstPage, true);
  AddItem(view, "Previous Page", "PrevPage", &DoPreviousPage, true);
  AddItem(view, "Next Page", "NextPage", &DoNextPage, true);
  AddItem(view, "Last Page", "LastPage", &DoLastPage, true);
  AddItem(view, "Go to Page...", "GoToPage", &DoGoToPage, true, 'G');
  AVMenu layouts = AddSubmenu(view, "Page Layout", "PageLayoutSub", "Page Layout", "PageLayout");
  for (const LayoutItem& layout : kLayoutItems) {
    // The loop variable is a reference, so this is the address of the table entry itself. Looping
    // by value would leave the item pointing at a dead copy. The casts only fit the void*
    // parameter; DoLayout and IsLayout read the entry as const.
    AVMenuItem item = AddItem(layouts, layout.title, layout.name, &DoLayout, true, 0, const_cast<LayoutItem*>(&layout));
    AVMenuItemSetComputeMarkedProc(item, &IsLayout, const_cast<LayoutItem*>(&layout));
  }
  AddItem(view, "Rotate View Clockwise", "RotateCW", &DoRotate, true);
  AddItem(view, "-", "ToolSep", nullptr, false);
  // Enabled without a document, since choosing the tool needs no view.
  AddItem(view, "Hand Tool", "HandTool", &DoHandTool, false);

  AddMenu(bar, "Plug-ins", "Extensions");

  AVMenu help = AddMenu(bar, "Help", "Help");
  AddSubmenu(help, "About Plug-ins", "AboutExtensionsSub", "About Plug-ins", "AboutExtensions");
  AddSubmenu(help, "Plug-in Help", "UsingExtensionsSub", "Plug-in Help", "UsingExtensions");
}

// The buttons share their procedures with the menu items, so a change to one of those commands
// affects both.
void HostAddStandardToolBar(AVToolBar bar) {
  AddButton(bar, "Open", "Open", "Open a PDF file", &DoOpen, false);
  AddButton(bar, "Save", "Save", "Save the document", &DoSave, true);
  AddButton(bar, "ZoomOut", "Zoom Out", "Zoom out", &DoZoomOut, true);
  AddButton(bar, "ZoomIn", "Zoom In", "Zoom in", &DoZoomIn, true);
  AddButton(bar, "PrevPage", "Previous", "Previous page", &DoPreviousPage, true);
  AddButton(bar, "NextPage", "Next", "Next page", &DoNextPage, true);
}

// The client data is null because the callbacks ignore it and work on the one shared state. Nested
// users of the monitor therefore meet in the same depth count. The record is static and not the
// caller's to free.
ASProgressMonitor AVAppGetDocProgressMonitor(void** progMonClientData) {
  if (progMonClientData) *progMonClientData = nullptr;
  return &gProgressMonitor;
}

ASBool AVAppOpenDialog(AVOpenSaveDialogParams params, ASFileSys* outFileSys, ASPathName** outPathNames,
                       ASUns16* outNumPathNames, ASUns16* ioChosenFilterIndex) {
  if (params == nullptr || outPathNames == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysAcroView, genErrBadParm));
  *outPathNames = nullptr;
  // The results are cleared before the dialog, so a cancel returns false with a null array and a
  // count of 0.
  if (outNumPathNames) *outNumPathNames = 0;
  // Only the fields that the caller's record holds are read.
  const bool hasTitle = params->size >= offsetof(AVOpenSaveDialogParamsRec, actionButtonTitle);
  // The window title counts as present when the record's size reaches the start of
  // actionButtonTitle. A shorter record, or a null title, gives "Open".
  const std::string title = hasTitle && params->windowTitle ? TextUtf8(params->windowTitle) : std::string("Open");
  std::string path;
  if (!HostUi().ChooseFileToOpen(title, &path)) return false;
  ASFileSys fs = ASGetDefaultFileSys();
  ASPathName pathName = ASFileSysCreatePathName(fs, ASAtomFromString("POSIXPath"), path.c_str(), nullptr);
  if (pathName == nullptr) return false;
  // The caller frees the array with ASfree and releases the path.
  auto* list = static_cast<ASPathName*>(ASmalloc(sizeof(ASPathName)));
  if (list == nullptr) {
    // The path is released first because ASRaise does not return.
    ASFileSysReleasePath(fs, pathName);
    ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrNoMemory));
  }
  list[0] = pathName;
  *outPathNames = list;
  // At most one file is ever chosen. The file system is handed out because the caller needs it to
  // release the path.
  if (outNumPathNames) *outNumPathNames = 1;
  if (outFileSys) *outFileSys = fs;
  if (ioChosenFilterIndex) *ioChosenFilterIndex = 0;
  return true;
}

// Opening and saving ---------------------------------------------------------------------

namespace {

// The open document whose file is the file at the path (the same file by
// its device and inode, whatever path or link named it), or null.
AVDoc OpenDocOfFile(const std::string& path) {
  struct stat wanted {};
  // stat follows symbolic links, so a link and its target give the same device and inode. A path
  // that cannot be examined matches nothing, and the open that follows reports the error.
  if (::stat(path.c_str(), &wanted) != 0) return nullptr;
  for (AVDoc doc : HostDocs()) {
    ASFile file = PDDocGetFile(AVDocGetPDDoc(doc));
    // A document with no file yet, or with one on another file system, has no path that stat could
    // compare.
    if (file == nullptr || ASFileGetFileSys(file) != ASGetDefaultFileSys()) continue;
    ASPathName name = ASFileAcquirePathName(file);
    const std::string own = DefaultPathText(name);
    // The acquired name is released before the comparison, so neither the early return nor the
    // next turn leaks it. Its text has been copied by then.
    if (name) ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    struct stat info {};
    if (!own.empty() && ::stat(own.c_str(), &info) == 0 && info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino)
      return doc;
  }
  return nullptr;
}

}  // namespace

// Returns the document's window, or null with the reason in error, which must not be null.
AVDoc HostOpenFile(const std::string& path, std::string* error) {
  // A file open already is not opened a second time: two independent copies
  // of one file would each overwrite the other's changes when saved. Its
  // window comes to the front instead, as desktop programs do.
  if (AVDoc open = OpenDocOfFile(AbsolutePosixPath(path))) {
    AVDocBringToFront(open);
    return open;
  }
  ASFileSys fs = ASGetDefaultFileSys();
  // Both handles are declared outside the try so that the handler can see what is still held when
  // a call raises.
  ASPathName pathName = nullptr;
  PDDoc pdDoc = nullptr;
  try {
    pathName = ASFileSysCreatePathName(fs, ASAtomFromString("POSIXPath"), AbsolutePosixPath(path).c_str(), nullptr);
    if (pathName == nullptr) {
      *error = "Cannot open \"" + path + "\": not a valid path.";
      return nullptr;
    }
    // The final true permits the repair of a damaged file.
    pdDoc = PDDocOpen(pathName, fs, nullptr, true);
    ASFileSysReleasePath(fs, pathName);
    // Cleared so that the handler does not release the path again if opening the window raises.
    pathName = nullptr;
    return AVDocOpenFromPDDoc(pdDoc, nullptr);
  } catch (const HostException& e) {
    if (pathName) ASFileSysReleasePath(fs, pathName);
    // The PDDoc is closed here only while no window has it. Once an AVDoc exists for it, closing
    // it is that window's business.
    if (pdDoc && AVDocFromPDDoc(pdDoc) == nullptr) PDDocClose(pdDoc);
    *error = "Cannot open \"" + path + "\": " + ErrorText(e);
    return nullptr;
  }
}

// True means refused; error is written only then.
bool HostSaveRefusedWhileCommandRuns(AVDoc doc, std::string* error) {
  if (!HostCommandRunning()) return false;
  *error = "The document \"" + doc->window->title +
           "\" was not saved: a command is still changing it. Save it once the command has ended.";
  return true;
}

bool HostSaveDocAs(AVDoc doc, const std::string& path, std::string* error) {
  // A direct save is refused while a command runs, not held as in DoSave, because the caller is
  // waiting for the result.
  if (HostSaveRefusedWhileCommandRuns(doc, error)) return false;
  ASFileSys fs = ASGetDefaultFileSys();
  ASPathName pathName = nullptr;
  try {
    pathName = ASFileSysCreatePathName(fs, ASAtomFromString("POSIXPath"), AbsolutePosixPath(path).c_str(), nullptr);
    if (pathName == nullptr) {
      *error = "Cannot save to \"" + path + "\": not a valid path.";
      return false;
    }
    void* data = nullptr;
    ASProgressMonitor monitor = AVAppGetDocProgressMonitor(&data);
    PDDocSave(AVDocGetPDDoc(doc), PDSaveFull, pathName, fs, monitor, data);
    ASFileSysReleasePath(fs, pathName);
  } catch (const HostException& e) {
    if (pathName) ASFileSysReleasePath(fs, pathName);
    *error = "Cannot save to \"" + path + "\": " + ErrorText(e);
    return false;
  }
  // The window now shows the saved file.
  const size_t slash = path.find_last_of('/');
  // "/docs/a.pdf" gives the title "a.pdf"; a path without a slash is used whole.
  doc->window->title = slash == std::string::npos ? path : path.substr(slash + 1);
  HostUi().DocumentTitleChanged(doc);
  return true;
}

bool HostSaveDoc(AVDoc doc, bool askForName) {
  PDDoc pdDoc = AVDocGetPDDoc(doc);
  std::string error;
  if (HostSaveRefusedWhileCommandRuns(doc, &error)) {
    AVAlert(kAVAlertStop, error.c_str(), "OK", nullptr, nullptr, true);
    return false;
  }
  // A document that has never been saved has no file, so a plain Save goes on to ask for a name,
  // as Save As does.
  if (!askForName && PDDocGetFile(pdDoc) != nullptr) {
    try {
      void* data = nullptr;
      ASProgressMonitor monitor = AVAppGetDocProgressMonitor(&data);
      // The null path and file system save the document to its own file.
      PDDocSave(pdDoc, PDSaveFull, nullptr, nullptr, monitor, data);
      return true;
    } catch (const HostException& e) {
      error = "The document \"" + doc->window->title + "\" could not be saved: " + ErrorText(e);
      AVAlert(kAVAlertStop, error.c_str(), "OK", nullptr, nullptr, true);
      return false;
    }
  }
  std::string path;
  // Cancelling the dialog is not an error: the result is false, without an alert.
  if (!HostUi().ChooseFileToSave("Save As", doc->window->title, &path)) return false;
  if (HostSaveDocAs(doc, path, &error)) return true;
  AVAlert(kAVAlertStop, error.c_str(), "OK", nullptr, nullptr, true);
  return false;
}

void HostQuit() {
  // Plug-ins are notified while any remaining documents are still open; these are closed next, and
  // the interface stops last.
  NotifyAppWillQuit();
  HostCloseAllDocs();
  HostUi().Quit();
}

}  // namespace zvhost
