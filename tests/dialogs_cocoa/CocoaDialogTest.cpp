// The Qt platform layer on the offscreen platform: a sample dialog with
// every element type (and its picture), element operations by control
// number, modal runs and their exits, keys, radio buttons, sliders, trees,
// right clicks and element drags.
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <map>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabItemList.h"
#include "core/cabinet/ZvCabValues.h"
#include "dialogs/ZvCtlDrag.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlFilter.h"
#include "host/api/HostCalls.h"

// One keyboard poll of long work (dialogs/cocoa/ZvCtlCocoaDesktop.cpp).
bool ZvCtlCocoaPollEscapeOnce();

namespace {

// A user-drawn element's callback: paints a frame and a diagonal.
int PaintCallback(SMacDialogInfo* window, int id, int trigger, void*) {
  // The callback gets a window and a control number, so the element has to be found through the
  // window's data before its draw event can be read.
  SZvCtlData* data = ZvCtlDataForDialog(window);
  SZvCtlElem* elem = ZvCtlElemFromId(data, id);
  SScrollableDrawEvent* e = ScrollableDrawElementGetEvent(window, elem);
  // The pointer is taken for a QPainter just for event 1. Other events, or a null pointer, must
  // not reach the cast below.
  if (e && e->event == 1 && e->pointer) {
    auto* p = static_cast<QPainter*>(e->pointer);
    p->setPen(Qt::darkBlue);
    p->drawRect(2, 2, 150, 40);
    p->drawLine(2, 2, 152, 42);
  }
  return zvCtlCbGoOn;
}

// The raw pointers lead to elements of the description held by dialog, so they may be used while
// the Sample lives and not after.
struct Sample {
  ZvCtlDialogPtr dialog;
  SZvCtlElem *label, *edit, *check, *radio1, *radio2, *pull, *list, *tree, *spacer, *slider, *icon, *image, *draw, *box,
      *inBox, *group, *page, *multi, *tabs, *ok, *cancel;
};

// Elements are laid out and numbered in the order they are added here. Most have the id -1, which
// leaves the number to the platform, so tests must ask for it instead of assuming one.
Sample MakeSample() {
  Sample s;
  s.dialog.reset(ZvCtlNewDialog("Every element", 0));
  SZvCtlDialog* d = s.dialog.get();
  s.label = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "A static text", nullptr);
  s.edit = ZvCtlSetExportKeyEditString("Name", 40, ZvCtlAddNewElement(d, zvCtlEditText, 0, -1, "", nullptr));
  s.check = ZvCtlSetExportKeyBoolean("Flag", true, ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, "A check box", nullptr));
  s.radio1 = ZvCtlRadioButtonSetGroup(
      7, ZvCtlAddNewElement(d, zvCtlRadioButton, zvCtlFlag_Initially, -1, "Radio one", nullptr));
  // The two radio buttons share group 7 while the tabs below use group 8. With one number for
  // both, choosing a tab would clear the radio button.
  s.radio2 = ZvCtlRadioButtonSetGroup(7, ZvCtlAddNewElement(d, zvCtlRadioButton, 0, -1, "Radio two", nullptr));
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "First choice", ASAtomFromString("first"));
  ZvCtlAddListItemToCab(items, "Second choice", ASAtomFromString("second"));
  // The item cabinet is not released here: the element carries zvCtlFlag_OwnsItemList. The list
  // below does the same with its own cabinet.
  s.pull = ZvCtlElemSetItemList(items, ZvCtlAddNewElement(d, zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr));
  SZvCab* listItems = ZvCabNewInner();
  ZvCtlAddListItemToCab(listItems, "Alpha", ASAtomFromString("alpha"));
  ZvCtlAddListItemToCab(listItems, "Beta", ASAtomFromString("beta"));
  s.list = ZvCtlForceElementSize(
      200, 60,
      ZvCtlElemSetItemList(listItems, ZvCtlAddNewElement(d, zvCtlList, zvCtlFlag_OwnsItemList, -1, "", nullptr)));
  s.tree = ZvCtlForceElementSize(200, 80, ZvCtlAddNewElement(d, zvCtlTree, 0, -1, "", nullptr));
  s.spacer = ZvCtlForceElementSize(10, 6, ZvCtlAddNewElement(d, zvCtlSpacer, 0, -1, "", nullptr));
  s.slider = ZvCtlForceElementSize(200, 0, ZvCtlAddNewElement(d, zvCtlSlider, 0, -1, "", nullptr));
  s.icon = ZvCtlAddNewElementWithResourceRef(d, zvCtlIcon, 0, -1, 1, nullptr);
  s.image = ZvCtlForceElementSize(32, 32, ZvCtlAddNewElementWithResourceRef(d, zvCtlImage, 0, -1, 15000, nullptr));
  s.draw = ZvCtlForceElementSize(200, 50, ZvCtlAddNewElement(d, zvCtlCustomView, 0, -1, "", nullptr));
  // The class chosen here decides which widget the custom view becomes, a scroll area that asks
  // the callback to paint. It has to be set before the dialog is created from the description.
  s.draw->controlClass = ZvCtlCocoaClass(zvCocoaClassScrollableUserDraw);
  ZvCtlSetActionCallback(s.draw, zvCtlTrigUserDrawEvent, PaintCallback, nullptr);
  s.box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "A group box", nullptr);
  s.inBox = ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "Inside the box", s.box);
  s.group = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  s.page = ZvCtlAddNewElement(d, zvCtlAlternativePage, 0, -1, "", s.group);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "On a page", s.page);
  s.multi = ZvCtlForceElementSize(200, 50, ZvCtlAddNewElement(d, zvCtlEditText, zvCtlFlag_Multi, -1, "", nullptr));
  s.tabs = ZvCtlAddNewElement(d, zvCtlLayoutGroup, 0, -1, "", nullptr);
  // A plain layout group has no widget. With this class the group becomes one tab bar, and its
  // radio button children become the bar's segments instead of separate buttons.
  s.tabs->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedParent);
  for (const char* t : {"Tab A", "Tab B", "Tab C"}) {
    SZvCtlElem* tab = ZvCtlAddNewElement(d, zvCtlRadioButton, 0, -1, t, s.tabs);
    tab->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedChild);
    ZvCtlRadioButtonSetGroup(8, tab);
  }
  s.cancel =
      ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, 2, "Cancel", nullptr);
  s.ok = ZvCtlAddNewElement(d, zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, 1, "OK", nullptr);
  return s;
}

using CocoaDialog = CocoaTest;

TEST_F(CocoaDialog, SampleDialogWithEveryElementOpensModelessAndIsPictured) {
  Sample s = MakeSample();
  ZvCtlDataPtr data(ZvCtlCreateData(s.dialog.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  // Items added to the tree are shown when the update is completed, so the three steps belong
  // together and in this order.
  MacCocoaMenuEtcUpdateStart(w, ZvCtlPlatformGetElemControlId(data.get(), s.tree));
  int treeId = ZvCtlPlatformGetElemControlId(data.get(), s.tree);
  MacCocoaMenuEtcAddItemUTF8WithLevel(w, treeId, "Root item", 0);
  MacCocoaMenuEtcAddItemUTF8WithLevel(w, treeId, "Child item", 1);
  MacCocoaMenuEtcUpdateComplete(w, treeId);

  // Every element with a view of its own has a named widget; the others none.
  struct Case {
    SZvCtlElem* elem;
    const char* className;
  };
  // Expected Qt class per element. The check uses inherits, so a subclass of the named class
  // passes too; that is why the picture and the icon, which have views of their own, are listed as
  // plain QWidget.
  for (Case c : std::initializer_list<Case>{{s.label, "QLabel"},
                                            {s.edit, "QLineEdit"},
                                            {s.check, "QCheckBox"},
                                            {s.radio1, "QRadioButton"},
                                            {s.pull, "QComboBox"},
                                            {s.list, "QListWidget"},
                                            {s.tree, "QTreeWidget"},
                                            {s.slider, "QSlider"},
                                            {s.image, "QWidget"},  // the picture view
                                            {s.icon, "QWidget"},
                                            {s.draw, "QScrollArea"},
                                            {s.box, "QGroupBox"},
                                            {s.multi, "QPlainTextEdit"},
                                            {s.tabs, "QTabBar"},
                                            {s.ok, "QPushButton"}}) {
    int number = ZvCtlPlatformGetElemControlId(data.get(), c.elem);
    // A widget is named by its element's export key if there is one, and by its control number
    // otherwise. "Name" finds the edit field, while the static text is found by its number.
    std::string key = ZvCtlCocoaElemExportKey(c.elem);
    QWidget* widget = key.empty() ? FindWidget(data.get(), number) : FindWidget(data.get(), key);
    ASSERT_NE(widget, nullptr) << "element " << number;
    EXPECT_TRUE(widget->inherits(c.className)) << number << " is " << widget->metaObject()->className();
    EXPECT_EQ(widget->property("zvControlNumber").toInt(), number);
    // Asks whether the widget would show if the window did, so the answer depends on the widget
    // and the parents between, not on the state of the window itself.
    EXPECT_TRUE(widget->isVisibleTo(window)) << number;
  }
  EXPECT_EQ(FindWidget(data.get(), "Name")->property("zvExportKey").toString(), "Name");
  // Spacers, layout groups and pages just take part in the layout. They still have control
  // numbers, but no widget carries them.
  for (SZvCtlElem* e : {s.spacer, s.group, s.page})
    EXPECT_EQ(FindWidget(data.get(), ZvCtlPlatformGetElemControlId(data.get(), e)), nullptr);
  // The tabs: three segments in element order.
  auto* bar = FindWidget<QTabBar>(data.get(), ZvCtlPlatformGetElemControlId(data.get(), s.tabs));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->count(), 3);
  EXPECT_EQ(bar->tabText(1), "Tab B");
  // Values loaded at open: the check box from its export default, the initial radio.
  EXPECT_TRUE(MacCocoaDialogItemIsChecked(w, ZvCtlPlatformGetElemControlId(data.get(), s.radio1)));

  MacCocoaDialogSetItemText(w, ZvCtlPlatformGetElemControlId(data.get(), s.edit), "Typed text");
  MacCocoaDialogSetItemText(w, ZvCtlPlatformGetElemControlId(data.get(), s.multi), "Line one\nLine two");
  // Lets pending layout and paint events run, so that the picture shows the texts set above.
  QCoreApplication::processEvents();
  QImage picture = window->grab().toImage();
  EXPECT_GT(picture.width(), 150);
  EXPECT_GT(picture.height(), 300);
  // The picture is written to the build folder, whose path comes in as a macro at compile time,
  // and is left there to be looked at.
  std::string path = std::string(ZV_BIN_DIR) + "/dialogs_cocoa_sample.png";
  EXPECT_TRUE(picture.save(QString::fromStdString(path)));
  ZvCtlTerminateDialog(w, data.get(), 0);
  // Closed windows are deleted later through the event loop. Without this the check below could
  // still find the window.
  FlushDeletes();
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(CocoaDialog, ElementOperationsByControlNumber) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Operations", 0));
  SZvCtlElem* text = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "Hello", nullptr);
  SZvCtlElem* edit = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "", nullptr);
  SZvCtlElem* check = ZvCtlAddNewElement(d.get(), zvCtlCheckBox, 0, -1, "Check", nullptr);
  SZvCtlElem* pull = ZvCtlAddNewElement(d.get(), zvCtlPullDown, 0, -1, "", nullptr);
  SZvCtlElem* list = ZvCtlForceElementSize(100, 60, ZvCtlAddNewElement(d.get(), zvCtlList, 0, -1, "", nullptr));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  // No fixed ids: numbers from 100 in creation order.
  EXPECT_EQ(ZvCtlPlatformGetElemControlId(data.get(), text), 100);
  int nEdit = ZvCtlPlatformGetElemControlId(data.get(), edit);
  int nCheck = ZvCtlPlatformGetElemControlId(data.get(), check);
  int nPull = ZvCtlPlatformGetElemControlId(data.get(), pull);
  int nList = ZvCtlPlatformGetElemControlId(data.get(), list);

  // Text.
  EXPECT_EQ(MacCocoaDialogGetItemTextString(w, 100), "Hello");
  // The size includes the terminating zero: five letters and one more byte make 6.
  EXPECT_EQ(MacCocoaDialogGetTextUTF8MaxBytesNeeded(w, 100), 6);
  MacCocoaDialogSetItemText(w, nEdit, "Grüße");
  // The count is in UTF-8 bytes, not letters: G, r and e take one each, ü and ß two each, which
  // gives 7, and the terminating zero makes 8.
  EXPECT_EQ(MacCocoaDialogGetTextUTF8MaxBytesNeeded(w, nEdit), 8);
  char buffer[16];
  EXPECT_STREQ(MacCocoaDialogGetItemText(w, nEdit, buffer, sizeof buffer), "Grüße");
  std::strcpy(buffer, "untouched");
  // A buffer size of 0 leaves no room even for the terminating zero, so the buffer is returned as
  // it was.
  EXPECT_EQ(MacCocoaDialogGetItemText(w, nEdit, buffer, 0), buffer);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(FindWidget<QLineEdit>(data.get(), nEdit)->text(), "Grüße");
  // Invalid UTF-8 shows a diagnostic text.
  MacCocoaDialogSetItemText(w, 100,
                            "A\xff"
                            "B");
  // The message names the last good character and then two bytes in hex: the bad 0xff and the byte
  // after it, 0x42, which is "B". The literal above is split because "\xffB" would be read as one
  // longer hex escape.
  EXPECT_EQ(MacCocoaDialogGetItemTextString(w, 100), "Internal error bad utf8 after 'A' 0xff42");
  // Check.
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, nCheck), 0);
  MacCocoaDialogItemCheckIf(w, nCheck, true);
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, nCheck), 1);
  // Visibility.
  MacCocoaControlShowIf(w, nCheck, false);
  EXPECT_EQ(MacCocoaDialogItemIsVisible(w, nCheck), 0);
  MacCocoaControlShowIf(w, nCheck, true);
  EXPECT_EQ(MacCocoaDialogItemIsVisible(w, nCheck), 1);
  MacCocoaControlEnableIf(w, nCheck, false);
  EXPECT_FALSE(FindWidget(data.get(), nCheck)->isEnabled());
  // Items and selection of a pop-up: nothing selected after the update.
  MacCocoaMenuEtcUpdateStart(w, nPull);
  MacCocoaMenuEtcClear(w, nPull);
  EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8(w, nPull, "One"), 0);
  EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8(w, nPull, "Two"), 1);
  MacCocoaMenuEtcUpdateComplete(w, nPull);
  EXPECT_EQ(MacCocoaMenuEtcCountItems(w, nPull), 2);
  // Filling a pop-up selects nothing, and -1 stands for no selection. A caller that wants an item
  // shown has to select it after the update.
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, nPull), -1);
  MacCocoaMenuEtcSetCurSel(w, nPull, 1);
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, nPull), 1);
  EXPECT_EQ(MacCocoaDialogGetItemTextString(w, nPull), "Two");
  // A list shows its titles only after the update; a selection replaces the previous one.
  MacCocoaMenuEtcAddItemUTF8(w, nList, "Alpha");
  MacCocoaMenuEtcAddItemUTF8(w, nList, "Beta");
  // The items were added without an update start, and still wait: the widget stays empty until the
  // update is completed.
  EXPECT_EQ(FindWidget<QListWidget>(data.get(), nList)->count(), 0);
  MacCocoaMenuEtcUpdateComplete(w, nList);
  EXPECT_EQ(FindWidget<QListWidget>(data.get(), nList)->count(), 2);
  MacCocoaMenuEtcSetCurSel(w, nList, 0);
  MacCocoaMenuEtcSetCurSel(w, nList, 1);
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, nList), 1);
  // The second selection must clear the first, so the widget itself is asked too. The current
  // index alone would not show a second row left selected.
  EXPECT_EQ(FindWidget<QListWidget>(data.get(), nList)->selectedItems().size(), 1);
  // Attached data.
  int value = 42;
  MacCocoaMenuEtcAttachData(w, nList, 1, &value);
  EXPECT_EQ(MacCocoaMenuEtcGetAttachedData(w, nList, 1), &value);
  // An item with nothing attached gives the pointer value -1 and not null, so callers cannot test
  // the result for null.
  EXPECT_EQ(MacCocoaMenuEtcGetAttachedData(w, nList, 0), reinterpret_cast<void*>(-1));
  // A number no element has.
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 999), -1);
  // Even for an unknown number there is the empty text to hold, which needs one byte for its
  // terminating zero.
  EXPECT_EQ(MacCocoaDialogGetTextUTF8MaxBytesNeeded(w, 999), 1);
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 999), 0);
  EXPECT_EQ(MacCocoaMenuEtcCountItems(w, 999), 0);
  // For an unknown number the result is 0, the same as for the first item of a real list, so it
  // cannot be used to tell whether the item was added.
  EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8(w, 999, "x"), 0);
  EXPECT_EQ(MacCocoaDialogItemIsVisible(w, 999), 0);
  std::strcpy(buffer, "kept");
  // Here the buffer has room, so an unknown number overwrites it with the empty text. That differs
  // from the call with size 0, which leaves the buffer alone.
  EXPECT_STREQ(MacCocoaDialogGetItemText(w, 999, buffer, sizeof buffer), "");
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A modal dialog with OK (1), Cancel (2) and a third button (id 7).
struct ModalDialog {
  ZvCtlDialogPtr dialog{ZvCtlNewDialog("Modal", 0)};
  ModalDialog() {
    ZvCtlAddNewElement(dialog.get(), zvCtlStaticText, 0, -1, "Question?", nullptr);
    SZvCtlElem* other = ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_BottomAnchor, 7, "Other", nullptr);
    // This button ends the run through an action, while Cancel and OK below do it through flags,
    // so the dialog covers both ways of leaving.
    ZvCtlSetActionId(other, zvCtlTrigClick, zvCtlActEnd, 7);
    ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_CloseWithId | zvCtlFlag_BottomAnchor, 2, "Cancel",
                       nullptr);
    ZvCtlAddNewElement(dialog.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose | zvCtlFlag_BottomAnchor, 1, "OK",
                       nullptr);
  }
};

// Runs the modal dialog with an action scheduled in its loop.
int RunWith(SZvCtlDialog* dialog, std::function<void(ZvCtlCocoaWindow*)> action) {
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  // The modal call below blocks, so the action has to be queued first and runs once the dialog's
  // own loop is turning. Capturing by reference is fine because the timer fires before that call
  // returns.
  QTimer::singleShot(0, [&] {
    ZvCtlCocoaWindow* w = ZvCtlCocoaWindowOf(data.get());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isModal());
    action(w);
  });
  int result = ZvCtlPlatformTestModal(data.get(), nullptr);
  // Carries out the deferred deletion of the window, so that callers can check at once that none
  // is left.
  FlushDeletes();
  return result;
}

// The window of an ended run is hidden as soon as the run is told to end,
// not when its loop gets control back: timers due in the same pass and work
// that polls events run before that, and must not take the window for one
// still waiting (a script would hand it the next dialog's answer).
TEST_F(CocoaDialog, ModalRunEndsWithTheClickedButtonsIdAndHidesAtOnce) {
  ModalDialog m;
  struct Case {
    const char* how;
    std::function<void(ZvCtlCocoaWindow*)> end;
    int result;
  } const cases[] = {
      {"button 7", [](ZvCtlCocoaWindow* w) { w->findChild<QAbstractButton*>("7")->click(); }, 7},
      {"button 1", [](ZvCtlCocoaWindow* w) { w->findChild<QAbstractButton*>("1")->click(); }, 1},
      {"close button", [](ZvCtlCocoaWindow* w) { w->close(); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Starts as true, so the check fails as well if the action did not run at all.
    bool shownAfter = true;
    EXPECT_EQ(RunWith(m.dialog.get(),
                      [&](ZvCtlCocoaWindow* w) {
                        c.end(w);
                        // Read inside the action, right after the run was told to end and before
                        // its loop has returned. A look after RunWith would come too late to
                        // notice a window hidden late.
                        shownAfter = w->isVisible();
                      }),
              c.result);
    EXPECT_FALSE(shownAfter);
    EXPECT_TRUE(OpenWindows().empty());
  }
}

TEST_F(CocoaDialog, ClosingAllWindowsDuringAModalRunGivesTwoAndLeavesNoWindow) {
  ModalDialog m;
  ZvCtlDialogPtr other(ZvCtlNewDialog("Other", 0));
  ZvCtlAddNewElement(other.get(), zvCtlStaticText, 0, -1, "Modeless", nullptr);
  ZvCtlDataPtr otherData(ZvCtlCreateData(other.get()));
  // A modeless window is open beside the modal one, so closing all has to handle both kinds. The
  // modal run then gives 2, the same result as its close button.
  ASSERT_NE(ZvCtlPlatformTestModeless(otherData.get(), nullptr), nullptr);
  EXPECT_EQ(RunWith(m.dialog.get(), [](ZvCtlCocoaWindow*) { ZvCtlCloseAllCocoaWindows(); }), 2);
  EXPECT_TRUE(OpenWindows().empty());
  // topLevelWidgets also lists hidden widgets, so this checks that the windows are destroyed and
  // not merely hidden.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<ZvCtlCocoaWindow*>(w), nullptr);
}

TEST_F(CocoaDialog, EscapePressesCancelAndReturnPressesOk) {
  ModalDialog m;
  // Builds an action for a key. The inner function copies the key because it runs later, after the
  // call that made it has returned.
  auto press = [](int key) {
    return [key](ZvCtlCocoaWindow* w) {
      QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
      // The event goes straight to the window, so the test does not depend on which widget has the
      // focus on the offscreen platform.
      QApplication::sendEvent(w, &event);
    };
  };
  EXPECT_EQ(RunWith(m.dialog.get(), press(Qt::Key_Escape)), 2);
  EXPECT_EQ(RunWith(m.dialog.get(), press(Qt::Key_Return)), 1);
}

// Return and Escape find their buttons by one rule, also in dialogs that end
// their runs by actions rather than by flags: the default is the button that
// verifies and closes, else the one numbered 1; Cancel the one numbered 2,
// else one titled Cancel or Close, else the only button closing with its
// number; a modal dialog with a single button (an alert's OK) is left by
// Escape through it. Several buttons closing with their numbers (About's
// Help and More) are choices: Escape never presses one of them.
TEST_F(CocoaDialog, ReturnAndEscapeFindTheirButtonsByOneRule) {
  struct Button {
    const char* title;
    std::uint32_t flags;
    short id;
  };
  struct Case {
    const char* what;
    std::vector<Button> buttons;
    int afterEscape, afterReturn;  // the run's result; 0: the key did nothing
  };
  // The titles come from the message table, so that the buttons read just as the rule expects in
  // the language in use. Both strings must outlive the cases, which keep plain pointers into them.
  const std::string cancel = GetSystemMessage("common.button.cancel");
  const std::string close = GetSystemMessage("common.button.close");
  // In "actions only", no button has number 2, so Escape goes by the title and gives 9, while
  // Return takes number 1. In "two choices" two buttons close with their numbers, so Escape
  // presses neither, and Return takes the verifying button, 13.
  const Case cases[] = {
      {"About", {{"Help", 0x2, 46}, {"More", 0x2, 44}, {cancel.c_str(), 0x2, 2}, {"OK", 0x1, 1}}, 2, 1},
      {"actions only", {{"Back", 0, 3}, {cancel.c_str(), 0, 9}, {"Next", 0, 1}}, 9, 1},
      {"a Close button", {{"Play", 0, 5}, {close.c_str(), 0, 6}}, 6, 0},
      {"an alert's OK", {{"OK", 0x1, 101}}, 101, 101},
      {"two choices", {{"Left", 0x2, 11}, {"Right", 0x2, 12}, {"Ahead", 0x1, 13}}, 0, 13},
  };
  // Sends the key, then closes a window that is still visible. Without that a key that presses
  // nothing would leave the run waiting without end.
  auto key = [](int k) {
    return [k](ZvCtlCocoaWindow* w) {
      QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(w, &event);
      // A key that pressed nothing leaves the run waiting: the close box ends it.
      if (w->isVisible()) w->close();
    };
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZvCtlDialogPtr d(ZvCtlNewDialog(c.what, 0));
    for (const Button& b : c.buttons) {
      SZvCtlElem* e = ZvCtlAddNewElement(d.get(), zvCtlPushButton, b.flags | zvCtlFlag_SameRow, b.id, b.title, nullptr);
      // Flags 0x1 and 0x2 already make a button close the dialog. One with neither needs an end
      // action, or pressing it would not end the run.
      if (!(b.flags & 0x3)) ZvCtlSetActionId(e, zvCtlTrigClick, zvCtlActEnd, b.id);
    }
    // The close box ends a run with 2.
    EXPECT_EQ(RunWith(d.get(), key(Qt::Key_Escape)), c.afterEscape ? c.afterEscape : 2);
    // A zero in the table stands for a key that did nothing. The run is then ended by the close
    // box, hence the expected 2, as for Return in the "a Close button" case.
    EXPECT_EQ(RunWith(d.get(), key(Qt::Key_Return)), c.afterReturn ? c.afterReturn : 2);
  }
}

// Counts the control hits (event 2) per control number.
std::map<int, int> gHits;
// Returns 0 so that the framework goes on handling the event: the radio test counts the hit here
// and still expects the button to be checked. The hit pointer is tested because other events may
// come without one.
ASInt8 CountHits(SMacDialogInfo*, int event, int, SMacControlHitInfo* hit) {
  if (event == zvCtlEventControlHit && hit) ++gHits[hit->controlId];
  return 0;
}

// A question that stands up while long work polls the keyboard (a window
// closed then asks to save) takes its keys: Return answers it. The poll
// swallows user input for every other window.
TEST_F(CocoaDialog, AQuestionAskedDuringTheEscapePollTakesItsKeys) {
  bool answered = false, rescued = false;
  // The timer comes due while the poll processes events, so the message box runs its own loop
  // inside the poll, as a question asked during long work would.
  QTimer::singleShot(0, [&] {
    QMessageBox box;
    box.setText("Save the changes?");
    QPushButton* yes = box.addButton("Save", QMessageBox::AcceptRole);
    box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // The box is the timer's context object, so a timer that is still pending when the box is
    // destroyed does not fire. The short delay lets the box come up before it gets the key.
    QTimer::singleShot(50, &box, [&box] {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(&box, &press);
    });
    // A hang guard far beyond the answer above.
    QTimer::singleShot(5000, &box, [&box, &rescued] {
      // If the poll swallowed the key, the box would wait without end. This closes it after all
      // and records that the answer did not come from the key.
      rescued = true;
      box.reject();
    });
    box.exec();
    // Checks which button ended the box, since rejecting it would end exec as well.
    answered = box.clickedButton() == yes;
  });
  // False means that no Escape was seen. The Return meant for the box must not count as one
  // either.
  EXPECT_FALSE(ZvCtlCocoaPollEscapeOnce());
  EXPECT_TRUE(answered);
  EXPECT_FALSE(rescued);
}

TEST_F(CocoaDialog, RadioClickGivesOneClickEventAndTheFrameworkChecks) {
  gHits.clear();
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Radio", 0));
  SZvCtlElem* a =
      ZvCtlRadioButtonSetGroup(3, ZvCtlAddNewElement(d.get(), zvCtlRadioButton, zvCtlFlag_Initially, 10, "A", nullptr));
  SZvCtlElem* b = ZvCtlRadioButtonSetGroup(3, ZvCtlAddNewElement(d.get(), zvCtlRadioButton, 0, 11, "B", nullptr));
  ZvCtlSetActionCallback(b, 0, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), CountHits);
  // Loading the values may already have run triggers, and just those caused by the click are of
  // interest.
  log.entries.clear();
  ASSERT_NE(w, nullptr);
  (void)a;
  auto* radioB = FindWidget<QAbstractButton>(data.get(), 11);
  ASSERT_NE(radioB, nullptr);
  radioB->click();
  // The click must arrive as a single hit. Qt could toggle the button and the framework check it,
  // and both together must not report it twice.
  EXPECT_EQ(gHits[11], 1);
  EXPECT_EQ(log.Count(11, zvCtlTrigChecked), 1);
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 11), 1);
  // Clearing button 10 is the framework's work through the shared group number 3.
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 10), 0);
  // A second click keeps it checked (no native toggling).
  radioB->click();
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 11), 1);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, DisabledSliderSendsNothing) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Slider", 0));
  SZvCtlElem* s = ZvCtlForceElementSize(150, 0, ZvCtlAddNewElement(d.get(), zvCtlSlider, 0, 20, "", nullptr));
  ZvCtlSetActionCallback(s, zvCtlTrigSlider, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* slider = FindWidget<QSlider>(data.get(), 20);
  ASSERT_NE(slider, nullptr);
  slider->setRange(0, 100);
  // Changing the value on the Qt widget stands in for a user moving the knob: the changed value is
  // reported and runs the trigger once.
  slider->setValue(30);
  EXPECT_EQ(log.Count(20, zvCtlTrigSlider), 1);
  ZvCtlEnableOrDisableElemById(w, data.get(), 20, false);
  // The widget takes the new value even while disabled, so the silence has to come from the
  // platform layer and not from Qt. The count stays at 1.
  slider->setValue(40);
  EXPECT_EQ(log.Count(20, zvCtlTrigSlider), 1);
  ZvCtlEnableOrDisableElemById(w, data.get(), 20, true);
  // This is the path program code uses. The value really changes, from 40 to 55, on a slider that
  // is enabled again, and still no trigger may run, or code that sets a value would hear its own
  // change.
  static_cast<ZvCtlCocoaControlBase*>(ZvCtlElemFindInfo(data.get(), s)->control)->SetValue32(55);
  EXPECT_EQ(slider->value(), 55);
  EXPECT_EQ(log.Count(20, zvCtlTrigSlider), 1);  // set by code: no trigger
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, TreeLevelsOpenAsTheyShould) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Tree", 0));
  ZvCtlForceElementSize(200, 150, ZvCtlAddNewElement(d.get(), zvCtlTree, 0, 30, "", nullptr));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  // Refills the tree from a list of levels. Items are numbered in the order they are added,
  // whatever their depth, so "item 4" is the fifth level given.
  auto fill = [&](std::vector<int> levels) {
    MacCocoaMenuEtcUpdateStart(w, 30);
    MacCocoaMenuEtcClear(w, 30);
    for (std::size_t i = 0; i < levels.size(); ++i)
      EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8WithLevel(w, 30, ("item " + std::to_string(i)).c_str(), levels[i]),
                static_cast<int>(i));
    MacCocoaMenuEtcUpdateComplete(w, 30);
  };
  // Items 0 and 3 are at the top. Items 1 and 2 go under item 0, and item 4 goes under item 3, so
  // the second branch's first child reads "item 4".
  fill({0, 1, 1, 0, 1});
  auto* tree = FindWidget<QTreeWidget>(data.get(), 30);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "item 4");
  // Top level 1: an item of level -1 stays closed.
  fill({1, 2, -1, 2});
  // The first item sets the top level, here 1. The sign marks a closed item and the size gives its
  // depth, so item 2 with -1 stands beside item 0, and item 3 with level 2 lies inside it, out of
  // sight.
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
  // Selecting an item inside a closed branch opens the tree.
  MacCocoaMenuEtcSetCurSel(w, 30, 3);
  // Indexes count all items, also those in closed branches, so 3 is the child of the closed item.
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 30), 3);
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  // Items shallower than item 0 end the top level.
  fill({2, 2, 1, 2});
  // Two items at level 2 make up the top level. The third, at level 1, is shallower than the
  // first, so neither it nor the one after it is added to the top, and the count stays at 2.
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, SelectionIncludingHiddenDescendants) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Tree", 0));
  ZvCtlForceElementSize(200, 150, ZvCtlAddNewElement(d.get(), zvCtlTree, 0, 30, "", nullptr));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  MacCocoaMenuEtcMultiInit(w, 30, false);
  // Item 0 is a closed branch at level 1 holding items 1 and 2, with item 3 one deeper under item
  // 2. Item 4 is back at level 1 and lies outside the branch.
  for (int level : {-1, 2, 2, 3, 1}) MacCocoaMenuEtcAddItemUTF8WithLevel(w, 30, "x", level);
  MacCocoaMenuEtcUpdateComplete(w, 30);
  auto* tree = FindWidget<QTreeWidget>(data.get(), 30);
  tree->topLevelItem(0)->setSelected(true);  // closed, three descendants
  auto* c =
      static_cast<ZvCtlCocoaControlBase*>(ZvCtlElemFindInfo(data.get(), ZvCtlElemFromId(data.get(), 30))->control);
  int list[8] = {};
  // Selecting a closed branch stands for everything in it: item 0 and its descendants 1, 2 and 3
  // make 4, in item order.
  EXPECT_EQ(c->MultiGetSelectedIndexListIncludingHidden(list, 8), 4);
  EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{0, 1, 2, 3}));
  // The second argument is the room in the list. With room for 2 the list is cut after items 0 and
  // 1, and the result is the number written, not the number selected.
  EXPECT_EQ(c->MultiGetSelectedIndexListIncludingHidden(list, 2), 2);
  EXPECT_EQ(std::vector<int>(list, list + 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(c->MultiGetSelCountIncludingHidden(), 4);
  // The last argument chooses the way of counting: false counts selected rows that can be seen,
  // true adds what lies hidden in closed branches.
  EXPECT_EQ(MacCocoaMenuEtcMultiGetSelCount(w, 30, false), 1);
  EXPECT_EQ(MacCocoaMenuEtcMultiGetSelCount(w, 30, true), 4);
  // The value -5 is no valid index, so a slot that was not written would show. The room of 3 is
  // less than the 4 selected.
  int byNumber[3] = {-5, -5, -5};
  MacCocoaMenuEtcMultiGetSelectedIndexList(w, 30, byNumber, 3, true);
  EXPECT_EQ(std::vector<int>(byNumber, byNumber + 3), (std::vector<int>{0, 1, 2}));
  // A selected item shut away in a closed branch has no row: the count of
  // selected rows is the length of their list, which callers size by it.
  tree->topLevelItem(0)->setExpanded(true);
  // The branch is open now, so the child has a row of its own and counts as a second selected row.
  // Closing the branch below takes the row away again, though the child is not deselected by the
  // test.
  tree->topLevelItem(0)->child(0)->setSelected(true);
  EXPECT_EQ(MacCocoaMenuEtcMultiGetSelCount(w, 30, false), 2);
  tree->topLevelItem(0)->setExpanded(false);
  EXPECT_EQ(MacCocoaMenuEtcMultiGetSelCount(w, 30, false), 1);
  EXPECT_EQ(c->MultiGetSelectedIndexList(list, 8), 1);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, RightClickOnEmptySpaceRunsTheWindowTriggerWithThePoint) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Right click", 0));
  SZvCtlElem* text = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 40, "Text", nullptr);
  // The spacer makes the window large enough to contain the point 250, 150 and leaves it empty
  // there, because a spacer has no widget to take the click.
  ZvCtlForceElementSize(300, 200, ZvCtlAddNewElement(d.get(), zvCtlSpacer, 0, -1, "", nullptr));
  // The log is attached to the text, which is not under the pointer. The window's trigger still
  // reaches it, since it goes to the elements of the dialog and not to the one that was hit.
  ZvCtlSetActionCallback(text, 0, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  QPoint p(250, 150);
  // The window acts on the release here, not on the press. The list of held buttons is empty
  // because the right button is already up at that moment.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), window->mapToGlobal(QPointF(p)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &release);
  EXPECT_EQ(log.Count(40, zvCtlTrigWindowRightClick), 1);
  // The point is stored in the window's coordinates. The default of -1 would show up if the
  // trigger had run without storing it.
  EXPECT_EQ(ZvCabGetInt(data->runCab, "RClickX", -1), 250);
  EXPECT_EQ(ZvCabGetInt(data->runCab, "RClickY", -1), 150);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, RightPressOnAButtonStoresThePointForItsMenu) {
  // A button that takes right clicks itself runs its trigger on the press; the
  // menu it opens needs the point, in the button's coordinates, in the run cabinet.
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Right press", 0));
  // Without this flag an element does not report right clicks as its own.
  SZvCtlElem* button =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, 41, "Button", nullptr), zvCtlFlag2_RightClick);
  ZvCtlSetActionCallback(button, 0, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* widget = FindWidget<QAbstractButton>(data.get(), 41);
  ASSERT_NE(widget, nullptr);
  // Two different points, so that a value left over from the first press would be noticed at the
  // second.
  for (QPoint p : {QPoint(7, 5), QPoint(12, 9)}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    EXPECT_EQ(ZvCabGetInt(data->runCab, "RClickX", -1), p.x());
    EXPECT_EQ(ZvCabGetInt(data->runCab, "RClickY", -1), p.y());
  }
  EXPECT_EQ(log.Count(41, zvCtlTrigControlRightClick), 2);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, RightClickOnAnElementThatReportsThemRunsItsTrigger) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Right click", 0));
  SZvCtlElem* text =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 40, "Text", nullptr), zvCtlFlag2_RightClick);
  ZvCtlSetActionCallback(text, 0, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  SZvCtlElemInfo* info = ZvCtlElemFindInfo(data.get(), text);
  // The call takes a point in the window, 3 right of and 2 below the element's corner. The trigger
  // belongs to the element, so the stored point is relative to that corner: 3, 2.
  ZvCtlCocoaWindowOf(data.get())->RightClickAt(QPoint(info->x + 3, info->y + 2));
  EXPECT_EQ(log.Count(40, zvCtlTrigControlRightClick), 1);
  EXPECT_EQ(ZvCabGetInt(data->runCab, "RClickX", -1), 3);
  EXPECT_EQ(ZvCabGetInt(data->runCab, "RClickY", -1), 2);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, SyntheticDragAndDropWithThePrivateTypeGivesTheTriggerSequence) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Drag", 0));
  // The source must be marked as one that can be dragged and the target as one that takes drops.
  // Both share one log, so the order of their triggers can be compared.
  SZvCtlElem* source =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 50, "Source", nullptr), zvCtlFlag2_DragSource);
  SZvCtlElem* target =
      ZvCtlOrFlags2(ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 51, "Target", nullptr), zvCtlFlag2_AcceptsExtDrop);
  ZvCtlSetActionCallback(source, 0, TriggerLog::Record, &log);
  ZvCtlSetActionCallback(target, 0, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  log.entries.clear();
  auto* src = static_cast<ZvCtlCocoaControlBase*>(ZvCtlElemFindInfo(data.get(), source)->control);
  QWidget* targetWidget = FindWidget(data.get(), 51);
  ASSERT_NE(targetWidget, nullptr);
  // Sends a drag-enter or a drop with the given type straight to the target and tells whether it
  // was accepted. The data is empty: the type alone marks the drag, and the source is known from
  // the drag state kept by the program.
  auto send = [&](const char* type, bool drop) {
    QMimeData mime;
    mime.setData(type, QByteArray());
    QPointF at(5, 5);
    if (drop) {
      QDropEvent e(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(targetWidget, &e);
      return e.isAccepted();
    }
    QDragEnterEvent e(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(targetWidget, &e);
    return e.isAccepted();
  };
  // Without a drag of ours, even the private type is refused.
  EXPECT_FALSE(send(kZvCtlElementDragType, false));
  // Starts the drag state without a real mouse drag. The state is shared by the whole program, so
  // the static functions below can name the source and its window.
  ASSERT_EQ(src->BeginElementDrag(), 1);
  EXPECT_TRUE(ZvCtlCocoaIsDragActive());
  EXPECT_EQ(ZvCtlCocoaGetDragSourceId(), 50);
  EXPECT_EQ(ZvCtlCocoaGetDragSourceActiveDialog(), w);
  // Another program's drop (no private type) is refused.
  EXPECT_FALSE(send("text/plain", false));
  // The same enter event that was refused before is accepted now, so acceptance needs both the
  // private type and a running drag.
  EXPECT_TRUE(send(kZvCtlElementDragType, false));
  EXPECT_TRUE(send(kZvCtlElementDragType, true));
  // Clears the shared drag state, which would otherwise still be active in the next test.
  ZvCtlCocoaControlBase::EndElementDrag();
  EXPECT_FALSE(ZvCtlCocoaIsDragActive());
  std::vector<std::string> seen = log.entries;
  // Entries read "control:trigger", such as "50:46". An entry that does not occur gives the length
  // of the log, so the result has to be compared with that before it is used as a position.
  auto index = [&](const std::string& e) { return std::find(seen.begin(), seen.end(), e) - seen.begin(); };
  // Both entries must be present before their order means anything: an absent "51:53" would get
  // the log's length as its position and pass the order check below.
  ASSERT_LT(index("50:46"), static_cast<long>(seen.size())) << ::testing::PrintToString(seen);
  ASSERT_LT(index("51:53"), static_cast<long>(seen.size())) << ::testing::PrintToString(seen);
  EXPECT_LT(index("50:46"), index("51:53"));
  EXPECT_EQ(index("50:47"), static_cast<long>(seen.size()));  // not cancelled
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaDialog, ButtonOrderAndMetrics) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Buttons", 0));
  SZvCtlElem* help = ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, -1, "Help", nullptr);
  SZvCtlElem* ok = ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose, -1, "OK", nullptr);
  SZvCtlElem* cancel = ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, -1, "Cancel", nullptr);
  SZvCtlElem* row[3] = {help, ok, cancel};
  // The array is sorted in place: described as Help, OK, Cancel, it comes back as Help, Cancel,
  // OK. The elements themselves are not changed.
  ZvCtlGetPlatform().ShuffleButtonArray(nullptr, row, 3);
  EXPECT_EQ(row[0], help);
  EXPECT_EQ(row[1], cancel);
  EXPECT_EQ(row[2], ok);
  // Rows whose buttons end the run by actions rather than by flags take the same order: the default
  // (numbered 1) at the right, Cancel (numbered 2) before it, Back before Cancel, wherever described.
  const std::string back = GetSystemMessage("common.button.back");
  struct Button {
    const char* text;
    std::uint32_t flags;
    short id;
  };
  // Each case lists the buttons as described and the titles expected from left to right. Next,
  // Back, Cancel with the numbers 1, 33, 2 becomes Back, Cancel, Next, and a row with neither a
  // default nor a Cancel keeps its order.
  struct Case {
    std::vector<Button> described;
    std::vector<std::string> shown;
  } cases[] = {
      {{{"Next", 0, 1}, {back.c_str(), 0, 33}, {"Cancel", zvCtlFlag_CloseWithId, 2}}, {back, "Cancel", "Next"}},
      {{{"Finish", 0, 1}, {back.c_str(), 0, 10}, {"Cancel", 0, 2}}, {back, "Cancel", "Finish"}},
      {{{"Next", zvCtlFlag_VerifyStoreClose, 1}, {back.c_str(), 0, 3}, {"Cancel", zvCtlFlag_CloseWithId, 2}},
       {back, "Cancel", "Next"}},
      {{{"Apply", zvCtlFlag_VerifyStoreClose | zvCtlFlag_NoAutoClose, 10}, {"Undo", 0, -1}, {"Close", 0, 2}},
       {"Undo", "Close", "Apply"}},
      {{{"OK", 0, 1}, {back.c_str(), 0, 3}}, {back, "OK"}},
      {{{"Go", 0, -1}, {"Show all", 0, -1}}, {"Go", "Show all"}},
  };
  for (const Case& c : cases) {
    // The buttons of all cases are added to one dialog, but the sort sees just the array it is
    // given, so earlier cases do not mix in.
    std::vector<SZvCtlElem*> buttons;
    for (const Button& b : c.described)
      buttons.push_back(ZvCtlAddNewElement(d.get(), zvCtlPushButton, b.flags, b.id, b.text, nullptr));
    ZvCtlGetPlatform().ShuffleButtonArray(nullptr, buttons.data(), static_cast<int>(buttons.size()));
    std::vector<std::string> shown;
    // The order is compared by title, because most titles recur in several cases and each case
    // makes new elements.
    for (SZvCtlElem* b : buttons) shown.emplace_back(b->text);
    EXPECT_EQ(shown, c.shown) << c.described[0].text;
  }
  SZvCtlButtonSpacing s{};
  ZvCtlGetPlatform().GetButtonSpacingInfo(nullptr, help, &s);
  EXPECT_EQ(s.minWidth, 68);
  EXPECT_EQ(s.preferredGap, 24);
  EXPECT_EQ(s.minGap, 12);
  EXPECT_EQ(s.rowGap, 14);
}

}  // namespace
