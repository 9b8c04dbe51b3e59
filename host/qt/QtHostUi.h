// The Qt face of the host: a main window with a tab per document window, the
// menubar and toolbars built from the host's menus and toolbars, page widgets
// drawn by poppler, and the alerts and file dialogs. In the headless face the
// window is never shown and alerts, file dialogs and modifier keys come from
// the script (the quiet defaults of HostViewUi); everything else is the same.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>

#include <map>
#include <string>
#include <vector>

#include "host/HostViewUi.h"

class QLabel;
class QLineEdit;
class QMenu;

namespace zvhost {

class QtPageWidget;

// The titles with a keyboard mark ("&") before the first letter or digit not
// marked in an earlier title (case aside), so Alt and that letter open the
// menu, or, for the items of one menu, that letter chooses the item; a
// literal "&" is doubled. A title without a free letter gets none.
std::vector<std::string> QtMnemonicTitles(const std::vector<std::string>& titles);

class QtHostUi : public HostViewUi {
 public:
  // Makes the main window (shown unless headless) and installs itself as the
  // host's user interface. A QApplication must exist.
  explicit QtHostUi(bool headless);
  ~QtHostUi() override;

  // The main window, its menus and toolbars up to date (headless, they are
  // made only once the window is asked for).
  QMainWindow* Window();
  bool Headless() const { return headless_; }
  // The page widget of a document window, or null.
  QtPageWidget* PageWidget(AVDoc doc) const;
  // Rebuilds the menubar and the toolbars now.
  void RebuildMenusAndToolBars();
  // Opens the menubar's first menu for the keyboard (F10).
  void OpenFirstMenu();
  // Counts the stop alerts shown so far while no modal dialog was open (one
  // shown in a dialog refuses a value, and the dialog stays for another) and
  // keeps the text of the last one: the script runner fails a step during
  // which the count grew, with that text as the reason.
  int ErrorAlerts() const { return errorAlerts_; }
  const std::string& LastErrorAlert() const { return lastErrorAlert_; }

  void DocumentOpened(AVDoc doc) override;
  void DocumentClosing(AVDoc doc) override;
  void DocumentToFront(AVDoc doc) override;
  void DocumentTitleChanged(AVDoc doc) override;
  void DocumentVisibilityChanged(AVDoc doc) override;
  void PageViewChanged(AVPageView view, ASInt32 flags) override;
  void PageViewInvalidate(AVPageView view, const AVDevRect* rect) override;
  void PageViewDrawNow(AVPageView view) override;
  void PageViewStrokeRect(AVPageView view, const AVDevRect& rect, ASInt32 lineWidth, const AVColorRec& color,
                          bool dashed) override;
  void PageViewFillRect(AVPageView view, const AVDevRect& rect, const AVColorRec& color) override;
  void PageViewInvertRect(AVPageView view, const AVDevRect& rect) override;
  void PageViewPolyLine(AVPageView view, const std::vector<std::pair<ASInt32, ASInt32>>& points,
                        const AVColorRec& color, bool closed) override;
  bool PageViewTrackDrag(AVPageView view, ASInt32 x, ASInt32 y, ASInt32* endX, ASInt32* endY) override;
  bool PageViewAnnotAt(AVPageView view, double x, double y) override;
  void MenusChanged() override;
  void ToolBarsChanged() override;
  AVMenuItem PopUpMenu(AVMenu menu, ASInt32 x, ASInt32 y, ASInt32 choice) override;
  ASUns32 Modifiers() override;
  void Beep() override;
  void SetCursor(ASInt32 cursorId) override;
  ASInt32 Alert(ASInt32 icon, const std::string& message, const std::string& button1, const std::string& button2,
                const std::string& button3) override;
  bool ChooseFileToOpen(const std::string& title, std::string* path) override;
  bool ChooseFileToSave(const std::string& title, const std::string& suggested, std::string* path) override;
  bool ChoosePage(ASInt32 current, ASInt32 count, ASInt32* page) override;
  bool RenderPdfIcon(const std::vector<unsigned char>& pagePdf, ASInt32 width, ASInt32 height,
                     std::vector<unsigned char>* png) override;
  void Progress(const std::string& text, ASInt32 value, ASInt32 duration, bool active) override;
  void Quit() override;
  void RunLater(std::function<void()> work) override;

 private:
  void ScheduleRebuild();
  void RecomputeMenusAndToolBars();
  void FillMenu(QMenu* qmenu, AVMenu menu);
  // Runs the menu's enable and mark procedures and sets its items' states
  // (and its submenus' too, when asked).
  void SyncMenu(QMenu* qmenu, AVMenu menu, bool submenus);
  // Every menu's items' states, as the enable procedures say now.
  void SyncMenuStates();
  void RefreshToolButtons();
  void DocumentChanged(PDDoc doc);
  // The page box ("Page N of M") of the front document, made with the
  // toolbars after the host's Next button; typing a number there goes to
  // that page.
  QWidget* MakePageBox();
  // The front document's page and count; none while no document other than
  // the closing one is open.
  void UpdatePageBox(AVDoc closing = nullptr);

  bool headless_;
  QMainWindow* window_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::map<AVDoc, QtPageWidget*> pages_;
  // Deleted with their toolbar when the toolbars are made again.
  QPointer<QWidget> pageBox_;
  QPointer<QLineEdit> pageNumber_;
  QPointer<QLabel> pageCount_;
  bool rebuildQueued_ = false;
  // Headless: the menus and toolbars of the window nobody asked for yet are
  // out of date (built when Window() is first called).
  bool windowStale_ = false;
  bool switchingTabs_ = false;
  int errorAlerts_ = 0;
  std::string lastErrorAlert_;
};

}  // namespace zvhost
