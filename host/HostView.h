// The host's view layer (the AcroView table) seen from inside the host: the
// records behind the view handles, and the host-only controls that pdfhost's
// Qt shell, its script runner and the tests use to drive it (run idle
// procedures, click the active tool, recompute menus, answer prompts).
//
// This layer has no Qt in it: everything a screen would do goes through the
// HostViewUi interface (HostViewUi.h), which the Qt shell implements and
// which has a quiet default for tests and batch runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostPageGeometry.h"
#include "HostPrompts.h"
#include "api/ASTypes.h"
#include "api/HostTypes.h"

// The execute, enable and mark procedures of a menu item or a tool button,
// each with its client data; null procedures mean "nothing", "enabled" and
// "not marked".
struct AVItemProcs {
  // The host's own items (File and View): running one is no command on a
  // document, so it does not mark a command running.
  bool hostOwn = false;
  AVExecuteProc execute = nullptr;
  void* executeData = nullptr;
  AVComputeEnabledProc enabled = nullptr;
  void* enabledData = nullptr;
  AVComputeMarkedProc marked = nullptr;
  void* markedData = nullptr;
};

// Records behind the opaque handles. Clients only pass them back.
struct _t_AVMenuItem;
struct _t_AVMenu {
  std::string title;
  ASAtom name = ASAtomNull;
  ASAtom owner = ASAtomNull;
  std::vector<_t_AVMenuItem*> items;    // each holds a reference
  _t_AVMenuItem* parentItem = nullptr;  // the item carrying this menu
  bool onMenubar = false;
  int refs = 1;
};

struct _t_AVMenuItem {
  std::string title;
  ASAtom name = ASAtomNull;
  ASAtom owner = ASAtomNull;
  _t_AVMenu* submenu = nullptr;  // holds a reference
  _t_AVMenu* parent = nullptr;
  bool longMenusOnly = false;
  char shortcut = 0;
  AVItemProcs procs;
  bool lastEnabled = true;  // state of the last recomputation
  bool lastMarked = false;
  int refs = 1;
};

struct _t_AVMenubar {
  std::vector<_t_AVMenu*> menus;  // each holds a reference
};

struct _t_AVIcon {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> png;  // the icon as PNG bytes (may be empty); see HostIconPng
  // An icon made from a PDF page keeps that page as a one-page PDF until it
  // is first drawn: a run that never shows it never starts the renderer.
  std::vector<unsigned char> pagePdf;
};

struct _t_AVToolButton {
  ASAtom name = ASAtomNull;
  AVIcon icon = nullptr;  // not owned
  bool longOnly = false;
  bool separator = false;
  std::string helpText;
  std::string label;
  AVToolButtonLabelPriority labelPriority = 0;
  _t_AVMenu* menu = nullptr;  // holds a reference
  _t_AVToolBar* toolBar = nullptr;
  AVItemProcs procs;
};

struct _t_AVToolBar {
  std::string name;
  std::string title;
  std::vector<_t_AVToolButton*> buttons;  // not owned (AVToolButtonDestroy)
  AVIcon icon = nullptr;
  AVIcon highlightIcon = nullptr;
  bool positionRegistered = false;
  AVToolBarPositionRec position{};
};

struct _t_AVPageView {
  AVDoc doc = nullptr;
  ASInt32 pageNum = 0;      // the page that drawing and conversions use
  ASInt32 shownPage = 0;    // the page on screen
  PDPage page = nullptr;    // acquired for AVPageViewGetPage
  ASInt32 changeFlags = 0;  // changes held back by an open operation
  double zoom = 1.0;
  ASInt32 viewRotation = 0;                  // added to the page's own rotation
  ASInt32 layoutMode = kPDLayoutSinglePage;  // one page, two side by side, continuous (HostPageViewLayout)
  ASInt32 scrollX = 0, scrollY = 0;
  ASInt32 apertureWidth = 800, apertureHeight = 1000;
  AVColorRec color{1, {fixedOne, 0, 0, 0}};
  int operationDepth = 0;
};

struct _t_AVWindow {
  AVDoc doc = nullptr;
  std::string title;
  bool visible = true;
};

struct _t_AVDoc {
  PDDoc pdDoc = nullptr;
  std::unique_ptr<_t_AVWindow> window;
  std::unique_ptr<_t_AVPageView> pageView;
  ASInt32 viewMode = kAVViewModeNone;
  ASAtom selectionType = ASAtomNull;
  void* selectionData = nullptr;
  AVDocSelectionServer selectionServer = nullptr;
  bool closing = false;
};

namespace zvhost {

class HostViewUi;

// The user interface the view layer reports to (never null: a quiet default
// until the Qt shell installs its own). The host does not own it.
HostViewUi& HostUi();
void HostSetViewUi(HostViewUi* ui);

// Sets a host text object to UTF-8 text.
void HostTextSetUtf8(ASText text, const std::string& utf8);

// The answers of an item's enable and mark procedures; one that raises
// counts as false (HostAVMenu.cpp).
bool ItemEnabled(const AVItemProcs& procs);
bool ItemMarked(const AVItemProcs& procs);

// Copies text into a caller's buffer: at most size - 1 bytes, terminated;
// answers the length of the whole text.
ASTArraySize HostCopyToBuffer(const std::string& text, char* buffer, ASTArraySize size);

// Documents -----------------------------------------------------------------

// Every open document window, front first.
const std::vector<AVDoc>& HostDocs();
// The page geometry of the page the view shows (crop box, rotation, zoom,
// scroll); the page's own rotation plus the view's.
PageGeometry HostPageViewGeometry(AVPageView view);
// One page of what a view shows: its number and the device rectangle it
// takes, before scrolling.
struct LaidOutPage {
  ASInt32 page = 0;
  ASInt32 x = 0, y = 0, width = 0, height = 0;
};
// The pages the view shows, in rows: the shown page alone (single page);
// the sheet it belongs to, two pages side by side (the two-page layouts:
// odd page numbers on the left, or, for the "Right" layouts, the first page
// alone and then even numbers on the left); the continuous layouts add the
// rows that follow while the aperture has room below. Empty for a document
// without pages.
std::vector<LaidOutPage> HostPageViewLayout(AVPageView view);
// The size of all the pages the view shows, with the gaps between them.
void HostPageViewLayoutSize(AVPageView view, ASInt32* width, ASInt32* height);
// The page shown under a device point, or -1.
ASInt32 HostPageViewPageAt(AVPageView view, ASInt32 x, ASInt32 y);
// Tells the UI and the notification clients that the view changed.
void HostPageViewChanged(AVPageView view, ASInt32 flags);
// Scrolls so that the aperture's top left corner lies at the offset (x, y)
// from the rotated page's top left corner (the UI's scroll bars).
void HostPageViewScrollToOffset(AVPageView view, ASInt32 x, ASInt32 y);
// Sets the aperture (the visible part of the view) as the UI laid it out.
void HostPageViewSetAperture(AVPageView view, ASInt32 width, ASInt32 height);
// Calls every registered page-view drawing procedure for the view, then
// raises the page-view-did-draw notification (13).
void HostPageViewRunDrawProcs(AVPageView view, const AVDevRect& update);
// Closes every window (no save), front first; used when the host quits.
void HostCloseAllDocs();
// The program is ending: documents closed from now on go through every step
// of closing (notifications, their files, their handles and pages made
// unknown), but their objects are not freed one by one: the end of the
// process takes the memory back (freeing a large document object by object
// cost as much as a fifth of writing it). Builds with sanitizers (ZV_SANITIZE)
// free them as before, so that the freeing is still checked there.
void HostLeaveClosedDocsToExit();

// Shows a failure the host caught (its error's text) in the host's stop
// alert: every failure of work the host ran for the user is shown this way.
void HostReportError(ASErrorCode code);

// Opens a PDF file (UTF-8 path) in a window in front; null with a message
// when it cannot be opened.
AVDoc HostOpenFile(const std::string& path, std::string* error);
// Saves the document to its own file (askForName false; a document without
// a file asks for a name) or to a file the user chooses. False when the user
// cancelled or the save failed (the failure is shown as an alert).
bool HostSaveDoc(AVDoc doc, bool askForName);
// Saves the document to the path; the window then shows that file. False
// with a message when it fails; the document is unchanged then.
bool HostSaveDocAs(AVDoc doc, const std::string& path, std::string* error);
// Every save and every question before a close asks this first: while a
// command runs (the one busy mark, HostCommandRunning), what the document
// holds is a mix of before and after, so nothing is written; true, with the
// reason in *error, when the save is refused. A request the user made from
// a menu, a window or a close box waits instead (HostWhenNoCommandRuns), and
// so does a script's save step (the script reader holds it); what reaches a
// save inside a command's event polling all the same (a close of the
// program) is refused here.
bool HostSaveRefusedWhileCommandRuns(AVDoc doc, std::string* error);
// Announces that the application quits, closes every window without saving
// and asks the user interface to end.
void HostQuit();

// Commands --------------------------------------------------------------------

// The one busy mark: true while a command runs, from any source. The host
// marks the execute procedures of the plug-ins' menu items and toolbar
// buttons; a plug-in marks every command it dispatches or runs by itself
// (its control panel, custom panels, palettes, sequences) through
// AVAppBeginCommand and AVAppEndCommand. A command's long work polls the
// keyboard for Escape, which lets the window system deliver other events
// meanwhile: closes and saves wait (HostWhenNoCommandRuns), and the windowed
// face holds idle procedures, until no command runs.
bool HostCommandRunning();
// Marks a command running for its lifetime (unless counts is false); scopes nest.
class HostCommandScope {
 public:
  explicit HostCommandScope(bool counts = true);
  ~HostCommandScope();
  HostCommandScope(const HostCommandScope&) = delete;
  HostCommandScope& operator=(const HostCommandScope&) = delete;

 private:
  bool counts_;
};
// Every close of a document window, a tab or the program and every save the
// user asks for goes through here: the request runs now when no command
// runs, else from the event loop once the last command has ended, so that no
// question is asked, nothing saved and nothing closed under a command.
void HostWhenNoCommandRuns(std::function<void()> request);

// Idle procedures -------------------------------------------------------------

// Runs the idle procedures due at `nowTicks` (ticks of 1/60 s since any fixed
// start): a procedure runs when `period` ticks have passed since it was
// registered or last ran. Procedures registered during the pass wait. The
// clock never goes back: an earlier time runs what is due at the last one.
void HostIdleRunAt(ASUns64 nowTicks);
// The headless face's clock (and a script's idle step in the windowed face):
// advances the clock from where it stands by `ticks`, running the due
// procedures after each tick. Deterministic: it never reads the time.
void HostIdleAdvance(ASUns64 ticks);
ASUns64 HostIdleNow();
size_t HostIdleProcCount();

// Menus -----------------------------------------------------------------------

// Builds the host's own menus (File, Edit with Prefs, View, Extensions, Help
// with AboutExtensions and UsingExtensions) once.
void HostBuildStandardMenus();
// Calls the enable and mark procedures of the menu's items (not of its
// submenus) and keeps their answers; the UI calls it when a menu opens.
void HostMenuRecompute(AVMenu menu);
// Finds an item anywhere on the menubar by its language-independent name;
// null when there is none. No reference is added.
AVMenuItem HostFindMenuItem(const std::string& name);
// Runs an item: recomputes its enabled state first and refuses (false, with
// a reason) when it is disabled. Host errors pass on.
bool HostRunMenuItem(AVMenuItem item, std::string* reason);
// Why a disabled item may be disabled: "the item is disabled", followed by
// what the front document's permissions forbid when its security restricts
// changes (an item that changes the document cannot run then).
std::string HostDisabledItemReason();
// What the document's security forbids, as "its permissions do not allow
// changing the document, ..."; empty when every change is allowed.
std::string HostDocPermissionsText(PDDoc doc);
// The menubar, menus and toolbars as indented text, one entry a line.
std::string HostDumpMenusAndToolBars();

// Popup choices -----------------------------------------------------------------

// Scripted choices for the next popup menu (PopupChoice, HostPrompts.h).
void HostQueuePopupChoice(PopupChoice choice);
// Takes the oldest queued choice; false when none is queued.
bool HostTakePopupChoice(PopupChoice* choice);
size_t HostQueuedPopupChoices();
// The item of the menu that a choice names: by title, else by name; null
// when none matches.
AVMenuItem HostPopupItemNamed(AVMenu menu, const std::string& item);
// A queued choice that named no item of the popup that took it is kept as a
// fault for the script: taken (and forgotten) here; false when there is none.
void HostSetPopupChoiceFault(const PopupChoice& choice);
bool HostTakePopupChoiceFault(PopupChoice* choice);

// Toolbars --------------------------------------------------------------------

const std::vector<AVToolBar>& HostToolBars();
// Finds a button on any toolbar by its name; null when there is none.
AVToolButton HostFindToolButton(const std::string& name);
// Presses a button as a click would: recomputes its enabled state and
// refuses (false, with a reason) when it is disabled or only opens a menu.
// Host errors pass on.
bool HostRunToolButton(AVToolButton button, std::string* reason);

// Tools -----------------------------------------------------------------------

// Registers the host's own default tool (the hand) once.
void HostRegisterStandardTools();
// Gives a click to the active tool at a device point of the view; answers the
// tool's answer (false when no tool took it).
bool HostToolClick(AVPageView view, ASInt32 x, ASInt32 y, ASInt16 flags, ASInt16 clickCount);
// Asks the active tool for the cursor at the device point.
bool HostToolAdjustCursor(AVPageView view, ASInt32 x, ASInt32 y);
// The end point (device coordinates) of the next rectangle drag that a tool
// starts (AVPageViewDragRect), for runs without a mouse: the script's drag
// step sets it around its click; the drag takes it once. Cleared with
// HostClearDragEnd.
void HostSetDragEnd(ASInt32 x, ASInt32 y);
void HostClearDragEnd();

// Modifier keys and prompts -----------------------------------------------------

// Sets the modifier keys that AVSysGetModifiers reports when no real keyboard
// state is available (the headless face sets them by script).
void HostSetModifiers(ASUns32 modifiers);
// Whether AVSysGetModifiers asks the UI (windowed) or answers the set value.
void HostSetModifiersFromUi(bool fromUi);

// Scripted answers for the next prompts (PromptAnswer, HostPrompts.h).
void HostQueuePromptAnswer(PromptAnswer answer);
// Takes the oldest queued answer; false when none is queued.
bool HostTakePromptAnswer(PromptAnswer* answer);
size_t HostQueuedPromptAnswers();

// Notifications of the view layer (HostAVNotify.cpp), raised synchronously
// in the order of registration.
void NotifyAppWillQuit();
// Raised once, when the application has closed its windows at quit and is
// about to unload the plug-ins.
void NotifyAppWillTerminateExtensions();
void NotifyFrontDocDidChange(AVDoc doc);
void NotifyAVDocDidOpen(AVDoc doc, ASErrorCode error);
void NotifyAVDocWillClose(AVDoc doc);
void NotifyAVDocDidClose(AVDoc doc);
void NotifyAVDocDidActivate(AVDoc doc);
void NotifyAVDocDidDeactivate(AVDoc doc);
void NotifyPageViewDidChange(AVPageView view, ASInt32 how);
// After a view was drawn (HostPageViewRunDrawProcs): notification 13, whose
// procedures are AVPageViewDidDrawProc, so that clients can draw overlays again.
inline constexpr NSelector AVPageViewDidDrawNSEL = 13;
using AVPageViewDidDrawProc = void (*)(AVPageView view, void* clientData);
void NotifyPageViewDidDraw(AVPageView view);

// Cancel and progress state ---------------------------------------------------

// Sets what the host's cancel procedure answers (the UI sets it when the user
// presses Escape during long work).
void HostSetCancelRequested(bool requested);

}  // namespace zvhost
