// What the host's view layer asks of a user interface. The Qt shell of
// pdfhost implements it (windows, page widgets drawn by poppler, dialogs);
// the default implementation here is quiet and headless, so the view layer
// and everything above it run in tests without Qt.
//
// The default answers alerts and file dialogs from the queued prompt answers
// (HostQueuePromptAnswer) or with their defaults, and writes every alert's
// text to standard error.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/ASTypes.h"
#include "api/HostTypes.h"

namespace zvhost {

class HostViewUi {
 public:
  virtual ~HostViewUi() = default;

  // Documents and windows.
  virtual void DocumentOpened(AVDoc doc) {}
  virtual void DocumentClosing(AVDoc doc) {}
  virtual void DocumentToFront(AVDoc doc) {}
  virtual void DocumentTitleChanged(AVDoc doc) {}
  virtual void DocumentViewModeChanged(AVDoc doc) {}
  // The document's window was hidden or shown again (AVWindowIsVisible).
  virtual void DocumentVisibilityChanged(AVDoc doc) {}
  // The document's pages changed (content, count or boxes): render again.
  virtual void DocumentContentChanged(AVDoc doc) {}

  // Page views: page, zoom or scroll changed; parts to repaint; drawing that a
  // client asks for on top of the page (device coordinates).
  virtual void PageViewChanged(AVPageView view, ASInt32 flags) {}
  virtual void PageViewInvalidate(AVPageView view, const AVDevRect* rect) {}
  virtual void PageViewDrawNow(AVPageView view) {}
  virtual void PageViewStrokeRect(AVPageView view, const AVDevRect& rect, ASInt32 lineWidth, const AVColorRec& color,
                                  bool dashed) {}
  virtual void PageViewFillRect(AVPageView view, const AVDevRect& rect, const AVColorRec& color) {}
  virtual void PageViewInvertRect(AVPageView view, const AVDevRect& rect) {}
  virtual void PageViewPolyLine(AVPageView view, const std::vector<std::pair<ASInt32, ASInt32>>& points,
                                const AVColorRec& color, bool closed) {}
  // Follows the mouse from the device point (x, y) while its button is held,
  // showing a rubber band, and answers the device point where it was
  // released; false when there is no mouse to follow (the default), and the
  // drag is a single point then.
  virtual bool PageViewTrackDrag(AVPageView view, ASInt32 x, ASInt32 y, ASInt32* endX, ASInt32* endY) { return false; }
  // True when an annotation of the view's page lies under the page point.
  virtual bool PageViewAnnotAt(AVPageView view, double x, double y) { return false; }

  // Menus and toolbars changed (items added, removed, retitled).
  virtual void MenusChanged() {}
  virtual void ToolBarsChanged() {}
  // Shows a popup menu at a point of the screen; answers the item chosen, or
  // null. The default takes a queued popup choice (HostQueuePopupChoice) by
  // the item's title or name, else chooses the item at index `choice` when
  // it is in range, else nothing.
  virtual AVMenuItem PopUpMenu(AVMenu menu, ASInt32 x, ASInt32 y, ASInt32 choice);

  // System.
  virtual ASUns32 Modifiers();
  virtual void Beep();
  virtual void SetCursor(ASInt32 cursorId) {}
  // Shows an alert with up to three buttons (null or empty: absent); answers
  // 1, 2 or 3. The default takes a queued answer (by button number or title)
  // or answers 1.
  virtual ASInt32 Alert(ASInt32 icon, const std::string& message, const std::string& button1,
                        const std::string& button2, const std::string& button3);
  // Asks for existing files to open (paths as UTF-8); false when cancelled.
  // The default takes a queued answer whose button is "Open" and whose value
  // "file" names the file; anything else cancels.
  virtual bool ChooseFileToOpen(const std::string& title, std::string* path);
  // Asks for a file name to save to; false when cancelled. The default takes
  // a queued answer with the button "Save" and the value "file".
  virtual bool ChooseFileToSave(const std::string& title, const std::string& suggested, std::string* path);

  // Asks for the number of a page to go to, 1 to count, offering current;
  // false when cancelled. The default takes a queued answer whose button is
  // "OK" and whose value "page" is the number; anything else cancels.
  virtual bool ChoosePage(ASInt32 current, ASInt32 count, ASInt32* page);

  // Makes an icon of the page of a one-page PDF at a size; answers PNG
  // bytes, or false when it cannot render (the default has no renderer).
  virtual bool RenderPdfIcon(const std::vector<unsigned char>& pagePdf, ASInt32 width, ASInt32 height,
                             std::vector<unsigned char>* png) {
    return false;
  }

  // The state of the host's progress monitor changed: active between the
  // begin and the end of an operation.
  virtual void Progress(const std::string& text, ASInt32 value, ASInt32 duration, bool active) {}

  // The user asked the application to quit (after AVAppWillQuit went out).
  virtual void Quit() {}

  // Runs the work from the event loop soon (closes held while a command ran);
  // without an event loop, now.
  virtual void RunLater(std::function<void()> work) { work(); }
};

// The page of a document as a one-page PDF, with everything it reaches but
// no other page (the form in which pages are rendered); false when there is
// no such page or it cannot be written.
bool HostPageAsPdf(PDDoc doc, ASInt32 pageNum, std::vector<unsigned char>* pdf);

// The icon's picture as PNG bytes, rendered by the user interface when first
// asked for (empty when there is none or no renderer).
const std::vector<unsigned char>& HostIconPng(AVIcon icon);

}  // namespace zvhost
