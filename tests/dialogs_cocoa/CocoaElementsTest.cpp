// Element classes of the Qt layer: the factory's choices, edit texts and their
// events, pop-up measuring, tab rows, scrolling dialogs, closing from a
// button's own callback, popup menus, alerts and the clipboard.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>

#include "CocoaTestSupport.h"
#include "core/cabinet/ZvCabItemList.h"
#include "host/api/HostCalls.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/ZvCtlExport.h"
#include "core/platform/ZvPlatformUI.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"
#include "dialogs/cocoa/ZvMenu.h"

namespace {

using CocoaElements = CocoaTest;

int Nothing(SMacDialogInfo*, int, int, void*) { return zvCtlCbGoOn; }

TEST_F(CocoaElements, FactoryPicksTheClassByTypeFlagsActionsAndCustomClass) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Factory", 0));
  SZvCtlElem* multiEdit = ZvCtlAddNewElement(d.get(), zvCtlEditText, zvCtlFlag_Multi, 10, "", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlStaticText, zvCtlFlag_Multi, 11, "Read only", nullptr);
  SZvCtlElem* edit = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 12, "", nullptr);
  SZvCtlElem* clickable = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, 13, 20005, nullptr);
  ZvCtlSetActionCallback(clickable, zvCtlTrigClick, Nothing, nullptr);
  SZvCtlElem* plain = ZvCtlAddNewElementWithResourceRef(d.get(), zvCtlImage, 0, 14, 5, nullptr);
  SZvCtlElem* custom = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 15, "Custom", nullptr);
  custom->controlClass = ZvCtlCocoaClass(zvCocoaClassButtonDisclosure);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(dynamic_cast<ZvCtlCocoaControlScrollableNSTextView*>(WrapperOf(data.get(), multiEdit)), nullptr);
  auto* ro = FindWidget<QPlainTextEdit>(data.get(), 11);
  ASSERT_NE(ro, nullptr);
  EXPECT_TRUE(ro->isReadOnly());
  EXPECT_FALSE(FindWidget<QPlainTextEdit>(data.get(), 10)->isReadOnly());
  EXPECT_NE(FindWidget<QLineEdit>(data.get(), 12), nullptr);
  EXPECT_NE(dynamic_cast<ZvCtlCocoaControlNSButtonForImage*>(WrapperOf(data.get(), clickable)), nullptr);
  EXPECT_NE(dynamic_cast<ZvCtlCocoaControlNSImageView*>(WrapperOf(data.get(), plain)), nullptr);
  EXPECT_NE(dynamic_cast<ZvCtlCocoaControlNSButtonDisclosure*>(WrapperOf(data.get(), custom)), nullptr);
  (void)edit;
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, EditTextEventsPlaceholderAndInsertion) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Edit", 0));
  SZvCtlElem* edit = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 20, "", nullptr);
  ZvCtlSetActionCallback(edit, zvCtlTrigTextChanged, TriggerLog::Record, &log);
  ZvCtlElemSetInitialToolTip("Type a name", edit);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* field = FindWidget<QLineEdit>(data.get(), 20);
  ASSERT_NE(field, nullptr);
  // The tooltip of an edit text is its placeholder, never a hover tooltip.
  EXPECT_EQ(field->placeholderText(), "Type a name");
  EXPECT_TRUE(field->toolTip().isEmpty());
  log.entries.clear();
  MacCocoaDialogSetItemText(w, 20, "abc");
  EXPECT_EQ(log.Count(20, zvCtlTrigTextChanged), 1);
  // Measuring for a text shows it for a moment, without events, and puts the text back.
  int width = 0, height = 0;
  SZvCtlElemSizeInfo info{};
  WrapperOf(data.get(), edit)->GetElemDesignSizeForText("a much longer text", &width, &height, 0, &info);
  EXPECT_EQ(log.Count(20, zvCtlTrigTextChanged), 1);
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(info.v[0], 5);
  EXPECT_EQ(info.v[4], 6);
  // Insertion at the end, or replacing the selection.
  field->setSelection(1, 1);
  WrapperOf(data.get(), edit)->SendTextToEditUTF8("Z", true);
  EXPECT_EQ(field->text(), "abcZ");
  field->setSelection(1, 1);
  WrapperOf(data.get(), edit)->SendTextToEditUTF8("Y", false);
  EXPECT_EQ(field->text(), "aYcZ");
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, TextSentByNumberGoesToTheSelectionOnlyWhenFocused) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Send", 0));
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 20, "", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 21, "", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* first = FindWidget<QLineEdit>(data.get(), 20);
  auto* second = FindWidget<QLineEdit>(data.get(), 21);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  MacCocoaDialogSetItemText(w, 20, "abc");
  MacCocoaDialogSetItemText(w, 21, "xyz");
  MacCocoaDialogSelectEditItem(w, 21);
  // Not focused: the field takes the focus and the text is appended.
  first->setSelection(1, 1);
  MacCocoaDialogSendTextToEditUtf8(w, 20, "Z");
  EXPECT_EQ(first->text(), "abcZ");
  EXPECT_EQ(first->window()->focusWidget(), first);
  // Focused: the text replaces the selection.
  first->setSelection(1, 1);
  MacCocoaDialogSendTextToEditUtf8(w, 20, "Y");
  EXPECT_EQ(first->text(), "aYcZ");
  EXPECT_EQ(second->text(), "xyz");
  MacCocoaDialogSendTextToEditUtf8(w, 99, "ignored");  // no such control: nothing happens
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A list selected by the framework (loading its value, selecting by key)
// raises no trigger; the user's click raises trigger 6 once.
TEST_F(CocoaElements, ListSelectionByTheFrameworkRaisesNothingAndAClickRaisesSelectionChanged) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("List", 0));
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "One", ASAtomFromString("one"));
  ZvCtlAddListItemToCab(items, "Two", ASAtomFromString("two"));
  ZvCtlAddListItemToCab(items, "Three", ASAtomFromString("three"));
  SZvCtlElem* list = ZvCtlAddNewElement(d.get(), zvCtlList, zvCtlFlag_OwnsItemList, 35, "", nullptr);
  ZvCtlElemSetItemList(items, list);
  ZvCtlForceElementSize(150, 80, list);
  ZvCtlSetExportKeyListAtom("Choice", list);
  ZvCtlSetActionCallback(list, zvCtlTrigSelChanged, TriggerLog::Record, &log);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutAtom(values.get(), "Choice", ASAtomFromString("two"));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 35), 1);
  EXPECT_EQ(log.Count(35, zvCtlTrigSelChanged), 0);
  EXPECT_EQ(ListBoxSingleSelectFromKey(w, data.get(), list, ASAtomFromString("one")), 1);
  EXPECT_EQ(log.Count(35, zvCtlTrigSelChanged), 0);
  auto* view = FindWidget<QListWidget>(data.get(), std::string("Choice"));
  ASSERT_NE(view, nullptr);
  QRect row = view->visualItemRect(view->item(2));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 35), 2);
  EXPECT_EQ(log.Count(35, zvCtlTrigSelChanged), 1);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// The selection calls answer the selection, not the current row: a row the
// user deselects with Ctrl+click stays current in Qt but is no longer
// selected, so the list and the tree answer -1 (a feature then disables the
// buttons that act on the selected row).
TEST_F(CocoaElements, ARowDeselectedByCtrlClickIsNotReportedSelected) {
  for (int type : {zvCtlList, zvCtlTree}) {
    SCOPED_TRACE(type);
    TriggerLog log;
    ZvCtlDialogPtr d(ZvCtlNewDialog("Rows", 0));
    SZvCtlElem* list = ZvCtlAddNewElement(d.get(), type, 0, 36, "", nullptr);
    ZvCtlForceElementSize(150, 80, list);
    ZvCtlSetActionCallback(list, zvCtlTrigSelChanged, TriggerLog::Record, &log);
    ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
    SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
    ASSERT_NE(w, nullptr);
    for (const char* item : {"One", "Two", "Three"}) MacCocoaMenuEtcAddItemUTF8WithLevel(w, 36, item, 0);
    WrapperOf(data.get(), list)->EndUpdateItems();
    auto* view = FindWidget<QAbstractItemView>(data.get(), 36);
    ASSERT_NE(view, nullptr);
    QRect row = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 36), 1);
    const std::size_t before = log.entries.size();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    EXPECT_GT(log.entries.size(), before);     // the deselection is reported
    EXPECT_EQ(view->currentIndex().row(), 1);  // Qt keeps the row current
    EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 36), -1);
    MacCocoaMenuEtcSetCurSel(w, 36, 2);
    EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 36), 2);
    ZvCtlTerminateDialog(w, data.get(), 0);
  }
}

// A field refused when OK is pressed leaves the refusal on the window, where
// a script reads it (the field's name, row label, text and range), and the
// dialog stays open; a pull-down's items carry the values they export.
TEST_F(CocoaElements, ARefusedFieldIsKeptOnTheWindowAndItemsCarryTheirValues) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Refusals", 0));
  ZvCtlAddNewElement(d.get(), zvCtlStaticText, zvCtlFlag_SameRow, -1, "Copies:", nullptr);
  ZvCtlSetExportKeyEditInt("Copies", 1, 99, ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, -1, "999", nullptr));
  SZvCab* items = ZvCabNewInner();
  ZvCtlAddListItemToCab(items, "Scale width and height separately", ASAtomFromString("Separate"));
  ZvCtlAddListItemToCab(items, "Do not scale", ASAtomFromString("None"));
  SZvCtlElem* pull = ZvCtlAddNewElement(d.get(), zvCtlPullDown, zvCtlFlag_OwnsItemList, -1, "", nullptr);
  ZvCtlElemSetItemList(items, pull);
  ZvCtlSetExportKeyListAtom("Scale", pull);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose, 1, "OK", nullptr);
  ZvCabPtr values(ZvCabNewInner());
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  auto* combo = FindWidget<QComboBox>(data.get(), std::string("Scale"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->property("zvItemValues").toStringList(), (QStringList{"Separate", "None"}));
  // Its list marks the chosen item, wherever the highlight is: each item
  // drawn alone, unhighlighted, shows the mark only while it is the chosen one.
  auto drawn = [combo](int row) {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 24);
    option.state = QStyle::State_Enabled;
    QImage image(300, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    combo->view()->itemDelegate()->paint(&painter, option, combo->model()->index(row, 0));
    return image;
  };
  combo->setCurrentIndex(0);
  const QImage chosen = drawn(0), other = drawn(1);
  combo->setCurrentIndex(1);
  EXPECT_NE(chosen, drawn(0));  // the first item lost its mark
  EXPECT_NE(other, drawn(1));   // and the second got it
  auto* edit = FindWidget<QLineEdit>(data.get(), std::string("Copies"));
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->placeholderText().isEmpty());  // the range it takes (an edit's tooltip)
  edit->setText("0");
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  window->findChild<QAbstractButton*>("1")->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->property("zvRefusedElement").toString(), "Copies");
  EXPECT_EQ(window->property("zvRefusedLabel").toString(), "Copies");
  EXPECT_EQ(window->property("zvRefusedText").toString(), "0");
  EXPECT_EQ(window->property("zvRefusedReason").toString(), edit->placeholderText());
  // The refused field takes the focus with its text selected: typing replaces it.
  EXPECT_EQ(edit->selectedText(), "0");
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A refused text always says why, on the window for scripts and beside the
// field for the user: a number field its range, a text field the bytes it
// takes (a label of 49 bytes at most refused a longer one without a word).
TEST_F(CocoaElements, ARefusedTextSaysWhyBesideTheField) {
  struct Case {
    bool number;
    const char* typed;
    std::string reason;
  };
  for (const Case& c : {Case{false, "A label far too long", FormatSystemMessage("common.field.range.bytes", {5})},
                        Case{true, "0", FormatSystemMessage("common.field.range.int", {1, 99})}}) {
    SCOPED_TRACE(c.typed);
    ZvCtlDialogPtr d(ZvCtlNewDialog("Why", 0));
    SZvCtlElem* field = ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 20, "", nullptr);
    if (c.number) ZvCtlSetExportKeyEditInt("Field", 1, 99, field);
    else ZvCtlSetExportKeyEditString("Field", 5, field);
    ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose, 1, "OK", nullptr);
    ZvCabPtr values(ZvCabNewInner());
    ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
    ZvCtlDataSetExportCab(data.get(), values.get(), nullptr);
    SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
    ASSERT_NE(w, nullptr);
    FindWidget<QLineEdit>(data.get(), std::string("Field"))->setText(c.typed);
    ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
    window->findChild<QAbstractButton*>("1")->click();
    EXPECT_EQ(window->property("zvRefusedReason").toString().toStdString(), c.reason);
    EXPECT_EQ(QToolTip::text().toStdString(), c.reason);
    QToolTip::hideText();
    ZvCtlTerminateDialog(w, data.get(), 0);
  }
}

// An edit field is laid out as wide as its sizing sample with its frame: a
// six-digit field is narrower than a 70-character one, and each shows its
// whole sample.
TEST_F(CocoaElements, EditFieldsTakeTheirWidthFromTheirSample) {
  const std::string longSample(70, 'W');
  ZvCtlDialogPtr d(ZvCtlNewDialog("Widths", 0));
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 20, "000000", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 21, longSample.c_str(), nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  auto* narrow = FindWidget<QLineEdit>(data.get(), 20);
  auto* wide = FindWidget<QLineEdit>(data.get(), 21);
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(wide, nullptr);
  const QFontMetrics fm(narrow->font());
  for (auto [field, sample] :
       {std::pair{narrow, QString("000000")}, std::pair{wide, QString::fromStdString(longSample)}}) {
    EXPECT_GT(field->width(), fm.horizontalAdvance(sample)) << sample.size();
    EXPECT_LT(field->width(), fm.horizontalAdvance(sample) + 40) << sample.size();
  }
  EXPECT_LT(narrow->width(), wide->width() / 4);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// Focus with selection, by number and by a radio's focus action (the page
// range's field): the whole text is selected, so typing replaces the value.
TEST_F(CocoaElements, AFieldGivenTheFocusHasItsWholeTextSelected) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Focus", 0));
  SZvCtlElem* radio = ZvCtlAddNewElement(d.get(), zvCtlRadioButton, 0, 30, "Pages:", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 20, "", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 21, "", nullptr);
  ZvCtlSetActionId(radio, zvCtlTrigChecked, zvCtlActFocus, 21);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  auto* first = FindWidget<QLineEdit>(data.get(), 20);
  auto* second = FindWidget<QLineEdit>(data.get(), 21);
  MacCocoaDialogSetItemText(w, 20, "12");
  MacCocoaDialogSetItemText(w, 21, "3-5");
  MacCocoaDialogSelectEditItem(w, 20);
  EXPECT_EQ(first->selectedText(), "12");
  QTest::keyClicks(first, "7");
  EXPECT_EQ(first->text(), "7");
  FindWidget<QAbstractButton>(data.get(), 30)->click();
  EXPECT_EQ(second->window()->focusWidget(), second);
  EXPECT_EQ(second->selectedText(), "3-5");
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// An area tooltip replaces every earlier tooltip of the element's view and
// shows only over its rectangle; none is set while tooltips are switched off.
TEST_F(CocoaElements, AnAreaTooltipSetTwiceLeavesOnlyTheSecond) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Area", 0));
  SZvCtlElem* list = ZvCtlAddNewElement(d.get(), zvCtlList, 0, 36, "", nullptr);
  ZvCtlForceElementSize(200, 120, list);
  ZvCtlElemSetInitialToolTip("whole list", list);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ASSERT_NE(w, nullptr);
  ZvCtlCocoaControlBase* c = WrapperOf(data.get(), list);
  c->SetTooltipText("first", 0, 0, 50, 20);
  c->SetTooltipText("second", 10, 30, 110, 60);
  QRect rect;
  EXPECT_EQ(c->AreaTooltip(&rect), "second");
  EXPECT_EQ(rect, QRect(10, 30, 100, 30));
  QWidget* area = nullptr;
  for (QWidget* child : c->GetNSView()->findChildren<QWidget*>())
    if (child->findChild<QObject*>("ZvCtlAreaTooltip", Qt::FindDirectChildrenOnly)) area = child;
  ASSERT_NE(area, nullptr);  // the list's scrolling view
  EXPECT_TRUE(area->toolTip().isEmpty());
  EXPECT_EQ(area->findChildren<QObject*>("ZvCtlAreaTooltip", Qt::FindDirectChildrenOnly).size(), 1);
  QHelpEvent inside(QEvent::ToolTip, QPoint(20, 40), area->mapToGlobal(QPoint(20, 40)));
  QApplication::sendEvent(area, &inside);
  EXPECT_EQ(QToolTip::text(), "second");
  c->SetTooltipText(nullptr, 0, 0, 0, 0);
  EXPECT_TRUE(c->AreaTooltip().isEmpty());
  ZvCtlDisableAllTooltips(true, nullptr);
  c->SetTooltipText("third", 0, 0, 10, 10);
  EXPECT_TRUE(c->AreaTooltip().isEmpty());
  ZvCtlDisableAllTooltips(false, nullptr);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, PopupMeasuringLeavesTheShownPopupAlone) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Popup", 0));
  SZvCtlElem* pull = ZvCtlAddNewElement(d.get(), zvCtlPullDown, 0, 30, "", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  MacCocoaMenuEtcAddItemUTF8(w, 30, "One");
  MacCocoaMenuEtcAddItemUTF8(w, 30, "Two");
  MacCocoaMenuEtcSetCurSel(w, 30, 1);
  int shortW = 0, longW = 0, h = 0;
  SZvCtlElemSizeInfo info{};
  WrapperOf(data.get(), pull)->GetElemDesignSizeForText("x", &shortW, &h, 0, &info);
  WrapperOf(data.get(), pull)->GetElemDesignSizeForText("a very long choice in the list", &longW, &h, 0, &info);
  EXPECT_GT(longW, shortW);
  EXPECT_EQ(info.v[1], 30);
  EXPECT_EQ(MacCocoaMenuEtcCountItems(w, 30), 2);
  EXPECT_EQ(MacCocoaMenuEtcGetCurSel(w, 30), 1);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, RememberedTextSizesAnswerAsAFreshMeasurementForEveryFontWidthAndText) {
  // Each case measured twice (the second answer remembered) must equal what
  // QFontMetrics measures, so a change of font, width or text is never
  // answered with another case's size.
  QFont small = QApplication::font();
  QFont large = small;
  large.setPointSizeF(small.pointSizeF() * 2);
  QFont bold = small;
  bold.setBold(true);
  const QString words = "several words that wrap within a narrow width";
  const struct {
    const QFont* font;
    QString text;
    int width;
  } cases[] = {
      {&small, words, 0}, {&small, words, 60}, {&small, words, 120}, {&large, words, 60},
      {&bold, words, 0},  {&small, "x", 0},    {&small, "", 0},      {&small, words, -5},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      const QFontMetrics fm(*c.font);
      const QSize expected = c.width <= 0
                                 ? fm.size(0, c.text)
                                 : fm.boundingRect(QRect(0, 0, c.width, 100000), Qt::TextWordWrap, c.text).size();
      EXPECT_EQ(ZvCtlCocoaTextSize(*c.font, c.text, c.width), expected)
          << c.text.toStdString() << " in " << c.width << ", round " << round;
    }
  // More fonts than are kept apart: each size still answers for its own font.
  auto fresh = [&](const QFont& font) { return QFontMetrics(font).size(0, words); };
  for (int points = 6; points < 6 + 80; ++points) {
    QFont font = small;
    font.setPointSize(points);
    EXPECT_EQ(ZvCtlCocoaTextSize(font, words, 0), fresh(font)) << points;
    EXPECT_EQ(ZvCtlCocoaTextSize(small, words, 0), fresh(small)) << points;
  }
  // Another kind of measurement of the same text is its own.
  EXPECT_EQ(ZvCtlCocoaRememberedSize('Z', small, words, 0, [] { return QSize(7, 9); }), QSize(7, 9));
  EXPECT_EQ(ZvCtlCocoaRememberedSize('Z', small, words, 0, [] { return QSize(1, 1); }), QSize(7, 9));
  EXPECT_NE(ZvCtlCocoaTextSize(small, words, 0), QSize(7, 9));
}

TEST_F(CocoaElements, HidingTheFocusedEditTextParksTheFocusForTheNextShown) {
  // Alternative fields: hiding the one that has the window's focus hands
  // the focus to the next edit text shown, also in a window that is not the
  // active one; a disabled one shown keeps it parked.
  ZvCtlDialogPtr d(ZvCtlNewDialog("Focus", 0));
  for (short id : {11, 12, 13})
    ZvCtlAddNewElement(d.get(), zvCtlEditText, id == 11 ? 0 : zvCtlFlag_Hidden, id, "", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  QWidget* window = ZvCtlCocoaWindowOf(data.get());
  QApplication::setActiveWindow(nullptr);
  MacCocoaDialogSelectEditItem(w, 11);
  ASSERT_EQ(window->focusWidget(), FindWidget(data.get(), 11));
  ZvCtlEnableOrDisableElemById(w, data.get(), 12, false);
  ZvCtlShowOrHideElemById(w, data.get(), 11, false);
  EXPECT_EQ(data->parkedFocus, 1);
  ZvCtlShowOrHideElemById(w, data.get(), 12, true);  // disabled: the focus stays parked
  EXPECT_EQ(data->parkedFocus, 1);
  ZvCtlShowOrHideElemById(w, data.get(), 13, true);
  EXPECT_EQ(data->parkedFocus, 0);
  EXPECT_EQ(window->focusWidget(), FindWidget(data.get(), 13));
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, AMissingItemTextAddsNoItem) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Items", 0));
  ZvCtlAddNewElement(d.get(), zvCtlPullDown, 0, 30, "", nullptr);
  ZvCtlForceElementSize(120, 60, ZvCtlAddNewElement(d.get(), zvCtlList, 0, 31, "", nullptr));
  ZvCtlForceElementSize(120, 60, ZvCtlAddNewElement(d.get(), zvCtlTree, 0, 32, "", nullptr));
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  for (int number : {30, 31, 32}) {
    MacCocoaMenuEtcUpdateStart(w, number);
    EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8(w, number, "One"), 0);
    EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8(w, number, nullptr), 0) << number;
    EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8WithLevel(w, number, nullptr, 1), 0) << number;
    EXPECT_EQ(MacCocoaMenuEtcAddItemUTF8(w, number, "Two"), 1) << number;
    MacCocoaMenuEtcUpdateComplete(w, number);
    EXPECT_EQ(MacCocoaMenuEtcCountItems(w, number), 2) << number;
  }
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, TabRowClicksTheNthRadioAndCheckingByCodeRaisesNothing) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Tabs", 0));
  SZvCtlElem* group = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, 40, "", nullptr);
  group->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedParent);
  for (int i = 0; i < 3; ++i) {
    SZvCtlElem* tab = ZvCtlAddNewElement(d.get(), zvCtlRadioButton, i == 0 ? zvCtlFlag_Initially : 0,
                                         static_cast<short>(41 + i), ("Tab " + std::to_string(i)).c_str(), group);
    tab->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedChild);
    ZvCtlRadioButtonSetGroup(4, tab);
    ZvCtlSetActionCallback(tab, zvCtlTrigChecked, TriggerLog::Record, &log);
  }
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* bar = FindWidget<QTabBar>(data.get(), 40);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->count(), 3);
  EXPECT_EQ(bar->tabText(2), "Tab 2");
  EXPECT_EQ(bar->currentIndex(), 0);
  log.entries.clear();
  static_cast<ZvCtlCocoaControlNSSegmentedControlParent*>(WrapperOf(data.get(), group))->ActionSegmentPressed(1);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"42:2"}));
  EXPECT_EQ(bar->currentIndex(), 1);
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 42), 1);
  log.entries.clear();
  MacCocoaDialogItemCheckIf(w, 43, true);
  EXPECT_EQ(bar->currentIndex(), 2);
  EXPECT_TRUE(log.entries.empty());
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A tab row changes its page however the user moves to another tab: a click,
// the arrow keys, the wheel, Ctrl+Tab and Ctrl+Shift+Tab (the arrows and the
// wheel moved the highlight only). Each move checks the tab's radio once.
TEST_F(CocoaElements, TabRowSwitchesPagesByKeysAndWheel) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Tabs", 0));
  SZvCtlElem* group = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, 40, "", nullptr);
  group->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedParent);
  for (int i = 0; i < 3; ++i) {
    SZvCtlElem* tab = ZvCtlAddNewElement(d.get(), zvCtlRadioButton, i == 0 ? zvCtlFlag_Initially : 0,
                                         static_cast<short>(41 + i), ("Tab " + std::to_string(i)).c_str(), group);
    tab->controlClass = ZvCtlCocoaClass(zvCocoaClassSegmentedChild);
    ZvCtlRadioButtonSetGroup(4, tab);
    ZvCtlSetActionCallback(tab, zvCtlTrigChecked, TriggerLog::Record, &log);
  }
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 50, "", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  auto* bar = FindWidget<QTabBar>(data.get(), 40);
  ASSERT_NE(bar, nullptr);
  QApplication::setActiveWindow(bar->window());  // shortcuts answer in the active window
  struct Step {
    const char* how;
    std::function<void()> act;
    int checked;  // the control number checked after it
  };
  const Step steps[] = {
      {"Right", [&] { QTest::keyClick(bar, Qt::Key_Right); }, 42},
      {"Ctrl+Tab", [&] { QTest::keyClick(FindWidget<QLineEdit>(data.get(), 50), Qt::Key_Tab, Qt::ControlModifier); },
       43},
      {"Ctrl+Tab past the end", [&] { QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier); }, 41},
      {"Ctrl+Shift+Tab", [&] { QTest::keyClick(bar, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier); }, 43},
      {"Left", [&] { QTest::keyClick(bar, Qt::Key_Left); }, 42},
      {"wheel",
       [&] {
         QWheelEvent wheel(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(bar, &wheel);
       },
       43},
  };
  for (const Step& s : steps) {
    log.entries.clear();
    s.act();
    EXPECT_EQ(log.entries, (std::vector<std::string>{std::to_string(s.checked) + ":2"})) << s.how;
    EXPECT_EQ(MacCocoaDialogItemIsChecked(w, s.checked), 1) << s.how;
  }
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// The arrow keys move through a radio group and choose the button they reach,
// in reading order (a row, then the next line), past a disabled button, and
// stay at either end; another group's buttons are neither reached nor chosen.
TEST_F(CocoaElements, ArrowKeysInARadioGroupChooseTheButtonTheyReach) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Radios", 0));
  const struct {
    short id;
    std::uint32_t flags;
    int group;
  } radios[] = {{61, zvCtlFlag_Initially | zvCtlFlag_SameRow, 6},
                {62, 0, 6},
                {63, zvCtlFlag_Disabled, 6},
                {64, 0, 6},
                {71, zvCtlFlag_Initially, 7}};
  for (const auto& r : radios) {
    SZvCtlElem* radio = ZvCtlAddNewElement(d.get(), zvCtlRadioButton, r.flags, r.id,
                                           ("Choice " + std::to_string(r.id)).c_str(), nullptr);
    ZvCtlRadioButtonSetGroup(r.group, radio);
    ZvCtlSetActionCallback(radio, zvCtlTrigChecked, TriggerLog::Record, &log);
  }
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  QApplication::setActiveWindow(ZvCtlCocoaWindowOf(data.get()));
  FindWidget<QRadioButton>(data.get(), 61)->setFocus();
  log.entries.clear();
  const struct {
    Qt::Key key;
    int chosen;  // the button checked and focused after the key
  } steps[] = {{Qt::Key_Right, 62}, {Qt::Key_Down, 64}, {Qt::Key_Down, 64},
               {Qt::Key_Up, 62},    {Qt::Key_Left, 61}, {Qt::Key_Up, 61}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.chosen);
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(QApplication::focusWidget(), FindWidget<QRadioButton>(data.get(), step.chosen));
    EXPECT_EQ(MacCocoaDialogItemIsChecked(w, step.chosen), 1);
  }
  EXPECT_EQ(log.Count(63, zvCtlTrigChecked), 0);
  EXPECT_EQ(log.Count(71, zvCtlTrigChecked), 0);
  EXPECT_EQ(MacCocoaDialogItemIsChecked(w, 71), 1);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// Tab goes through a row of buttons in the order the row shows them (the
// default button at the right end), not in the order they were described.
TEST_F(CocoaElements, TabGoesThroughAButtonRowAsItShows) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Row", 0));
  ZvCtlAddNewElement(d.get(), zvCtlEditText, 0, 50, "", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_VerifyStoreClose, 1, "Next", nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, 3, GetSystemMessage("common.button.back"), nullptr);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_CloseWithId, 2, "Cancel", nullptr);
  ZvCtlDialogSuggestSize(d.get(), 400, 0);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  QApplication::setActiveWindow(ZvCtlCocoaWindowOf(data.get()));
  QWidget* field = FindWidget<QLineEdit>(data.get(), 50);
  field->setFocus();
  std::vector<QWidget*> shown = {FindWidget<QPushButton>(data.get(), 1), FindWidget<QPushButton>(data.get(), 2),
                                 FindWidget<QPushButton>(data.get(), 3)};
  std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  ASSERT_EQ(shown.front()->y(), shown.back()->y());                 // one row
  ASSERT_EQ(shown.back(), FindWidget<QPushButton>(data.get(), 1));  // the default at the right end
  shown.push_back(field);
  for (QWidget* next : shown) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, ScrollableDialogIsWiderByOneScrollerAndScrolls) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Scroll", zvCtlDialogFlag_Scrollable));
  for (int i = 0; i < 5; ++i) ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, -1, "Line", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  ASSERT_NE(window->ScrollView(), nullptr);
  int scroller = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ(window->width(), data->windowWidth + scroller);
  EXPECT_EQ(window->ElementContainer()->parentWidget(), window->ScrollView()->viewport());
  ZvCtlTerminateDialog(w, data.get(), 0);
}

int ScreenHeight() { return QGuiApplication::primaryScreen()->availableGeometry().height(); }

// A hidden group (id 60) that, once shown, is taller than the screen.
void AddGroupTallerThanTheScreen(SZvCtlDialog* d) {
  SZvCtlElem* group = ZvCtlAddNewElement(d, zvCtlGroupBox, zvCtlFlag_Hidden, 60, "Group", nullptr);
  group->flags2 |= zvCtlFlag2_Dynamic;
  for (int i = 0; i * 10 < ScreenHeight(); ++i) ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "Line", group);
}

// A modeless window that opens a group taller than the screen scrolls from
// then on, so its last element stays within reach, and gives the scroll area
// up when the group closes again.
TEST_F(CocoaElements, WindowScrollsWhileAnOpenedGroupIsTallerThanTheScreen) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Grows", 0));
  AddGroupTallerThanTheScreen(d.get());
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, 61, "Last", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  auto* last = FindWidget<QAbstractButton>(data.get(), 61);
  ASSERT_NE(last, nullptr);
  struct Step {
    bool open, scrolls;
  } const steps[] = {{false, false}, {true, true}, {false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.open ? "open" : "closed");
    if (s.open != (window->ScrollView() != nullptr)) ZvCtlShowOrHideElemById(w, data.get(), 60, s.open);
    EXPECT_EQ(window->ScrollView() != nullptr, s.scrolls);
    EXPECT_LE(window->height(), ScreenHeight());
    const QWidget* container = window->ElementContainer();
    EXPECT_EQ(container->parentWidget(), s.scrolls ? window->ScrollView()->viewport() : window);
    // The last element lies inside what the window shows or scrolls to.
    EXPECT_LE(last->geometry().bottom(), container->height());
    if (!s.scrolls) {
      EXPECT_LE(container->mapTo(window, last->geometry().bottomLeft()).y(), window->height());
    }
  }
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A user's resize of a window that scrolls lays it out across the whole width
// but the scroller's, and gives the scroll area the new layout's height.
TEST_F(CocoaElements, AUsersResizeOfAScrollingWindowKeepsItsWidthAndScrollRange) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Resized", zvCtlDialogFlag_Resizable));
  AddGroupTallerThanTheScreen(d.get());
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, 61, "Last", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  ZvCtlShowOrHideElemById(w, data.get(), 60, true);
  ASSERT_NE(window->ScrollView(), nullptr);
  const int scroller = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  window->resize(window->width() + 80, window->height() - 40);
  QApplication::processEvents();
  EXPECT_EQ(data->contentWidth, window->width() - scroller - 20);
  auto* last = FindWidget<QAbstractButton>(data.get(), 61);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(window->ElementContainer()->height(), data->fullHeight + 20);
  EXPECT_LE(last->geometry().bottom(), window->ElementContainer()->height());
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A row flagged to stay below the scroller stays in sight while the window
// scrolls (also after a user's resize makes the window lower), keeps its
// layout frame for the framework, and goes back among the elements when the
// window stops scrolling.
TEST_F(CocoaElements, ARowFlaggedBelowTheScrollerStaysInSight) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Palette", zvCtlDialogFlag_Resizable));
  AddGroupTallerThanTheScreen(d.get());
  SZvCtlElem* row = ZvCtlAddNewElement(d.get(), zvCtlLayoutGroup, 0, -1, "", nullptr);
  row->flags2 |= zvCtlFlag2_BelowScroller;
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, zvCtlFlag_SameRow, 61, "Add", row);
  ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, 62, "Undo", row);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  EXPECT_EQ(window->FooterView(), nullptr);
  ZvCtlShowOrHideElemById(w, data.get(), 60, true);
  ASSERT_NE(window->ScrollView(), nullptr);
  ASSERT_NE(window->FooterView(), nullptr);
  const auto inSight = [&](int number) {
    auto* button = FindWidget<QAbstractButton>(data.get(), number);
    const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
    return button->isVisibleTo(window) && window->rect().contains(shown) &&
           shown.top() >= window->ScrollView()->geometry().bottom();
  };
  const auto layoutFrameKept = [&](int number) {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data.get(), ZvCtlElemFromId(data.get(), number));
    int x = 0, y = 0, width = 0, height = 0;
    ZvCtlGetPlatform().GetFrame(w, info, &x, &y, &width, &height);
    return x == info->x && y == info->y && width == info->width && height == info->height;
  };
  for (int number : {61, 62}) {
    EXPECT_TRUE(inSight(number)) << number;
    EXPECT_TRUE(layoutFrameKept(number)) << number;
  }
  // The scroll range ends above the row.
  EXPECT_LT(window->ElementContainer()->height(), data->fullHeight);
  window->resize(window->width(), window->height() - 100);
  QApplication::processEvents();
  for (int number : {61, 62}) {
    EXPECT_TRUE(inSight(number)) << number;
    EXPECT_TRUE(layoutFrameKept(number)) << number;
  }
  ZvCtlShowOrHideElemById(w, data.get(), 60, false);
  EXPECT_EQ(window->ScrollView(), nullptr);
  EXPECT_EQ(window->FooterView(), nullptr);
  for (int number : {61, 62}) {
    auto* button = FindWidget<QAbstractButton>(data.get(), number);
    EXPECT_EQ(button->parentWidget(), window->ElementContainer()) << number;
    EXPECT_TRUE(button->isVisibleTo(window)) << number;
    EXPECT_TRUE(layoutFrameKept(number)) << number;
  }
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A window the user makes lower than its content (a custom panel shrunk
// below its buttons) scrolls, so that its last button stays within reach,
// and stops scrolling when the user makes it tall enough again.
TEST_F(CocoaElements, AWindowShrunkBelowItsContentScrollsUntilItFitsAgain) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Panel", zvCtlDialogFlag_Resizable));
  for (short id = 61; id <= 72; ++id) ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, id, "Button", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaWindow* window = ZvCtlCocoaWindowOf(data.get());
  ASSERT_EQ(window->ScrollView(), nullptr);
  const int tall = window->height();
  window->resize(window->width(), 100);
  QApplication::processEvents();
  ASSERT_NE(window->ScrollView(), nullptr);
  auto* last = FindWidget<QAbstractButton>(data.get(), 72);
  ASSERT_NE(last, nullptr);
  EXPECT_LE(last->geometry().bottom(), window->ElementContainer()->height());
  window->resize(window->width(), tall + 40);
  QApplication::processEvents();
  EXPECT_EQ(window->ScrollView(), nullptr);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

// A window handed on shows the next modeless dialog instead of a new window
// (a tabbed window's page switch): whether the old dialog closes before the
// next one opens or after it (its close waiting for the callback that
// switches), the next one shows in the same window, with its own elements
// only; an offer nobody takes closes the window of a dialog that has closed.
TEST_F(CocoaElements, AWindowHandedOnShowsTheNextDialogInTheSameWindow) {
  const auto open = [](const char* title, short id) {
    SZvCtlDialog* d = ZvCtlNewDialog(title, zvCtlDialogFlag_DestroyDialogOnClose | zvCtlDialogFlag_DestroyDataOnClose);
    ZvCtlAddNewElement(d, zvCtlPushButton, 0, id, title, nullptr);
    return ZvCtlPlatformTestModeless(ZvCtlCreateData(d), nullptr);
  };
  const auto windowOf = [](SMacDialogInfo* w) { return ZvCtlCocoaWindowOf(ZvCtlDataForDialog(w)); };
  SMacDialogInfo* first = open("First", 61);
  QPointer<ZvCtlCocoaWindow> shown = windowOf(first);
  ASSERT_NE(shown, nullptr);
  SMacDialogInfo* second = nullptr;
  {
    // The first closes before the second opens.
    const ZvCtlWindowHandover handover(first);
    ZvCtlTerminateDialog(first, ZvCtlDataForDialog(first), 0);
    second = open("Second", 62);
  }
  EXPECT_EQ(windowOf(second), shown);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), QString("Second"));
  SMacDialogInfo* third = nullptr;
  {
    // The second closes after the third opened.
    const ZvCtlWindowHandover handover(second);
    third = open("Third", 63);
    ZvCtlTerminateDialog(second, ZvCtlDataForDialog(second), 0);
  }
  FlushDeletes();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(windowOf(third), shown);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->findChildren<QAbstractButton*>().size(), 1);
  EXPECT_TRUE(shown->findChild<QAbstractButton*>("63") != nullptr);
  {
    // Offered and not taken: the window of the closed dialog closes.
    const ZvCtlWindowHandover handover(third);
    ZvCtlTerminateDialog(third, ZvCtlDataForDialog(third), 0);
    EXPECT_TRUE(shown->isVisible());
  }
  FlushDeletes();
  EXPECT_TRUE(OpenWindows().empty());
}

int CloseFromCallback(SMacDialogInfo* window, int id, int, void*) {
  ZvCtlTerminateDialog(window, ZvCtlDataForDialog(window), id);
  return zvCtlCbStop;
}

TEST_F(CocoaElements, ButtonClosingItsModelessDialogFromItsCallbackClosesOnce) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Close", 0));
  SZvCtlElem* b = ZvCtlAddNewElement(d.get(), zvCtlPushButton, 0, 50, "Close me", nullptr);
  ZvCtlSetActionCallback(b, zvCtlTrigClick, CloseFromCallback, nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  ASSERT_NE(ZvCtlPlatformTestModeless(data.get(), nullptr), nullptr);
  FindWidget<QAbstractButton>(data.get(), 50)->click();
  EXPECT_EQ(data->windowClosed, 1);
  EXPECT_EQ(data->platformWindow, nullptr);
  FlushDeletes();
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(CocoaElements, MenusSeparatorsDisabledItemsAndTheSharedResponder) {
  void* menu = MenuCreateParent();
  MenuAddItem(menu, 0, 5, "Five");
  MenuAddItem(menu, kZvMenuItemSeparator, 6, "Ignored");
  MenuAddItem(menu, kZvMenuItemDisabled, 7, "Seven");
  void* sub = MenuCreateParent();
  MenuAddItem(sub, 0, 8, "Eight");
  MenuAddSubItem(menu, sub, "More");
  auto* m = static_cast<QMenu*>(menu);
  ASSERT_EQ(m->actions().size(), 4);
  EXPECT_TRUE(m->actions()[1]->isSeparator());
  EXPECT_TRUE(m->actions()[1]->text().isEmpty());
  EXPECT_FALSE(m->actions()[2]->isEnabled());
  EXPECT_EQ(m->actions()[3]->menu()->title(), "More");
  // Outside a dialog a choice reaches the shared responder, which only reads the tag.
  m->actions()[0]->trigger();
  EXPECT_EQ(ZvMenuResponderLastTag(), 5);
  DestroyMenuParent(menu);
}

TEST_F(CocoaElements, DialogMenuChoiceRunsTheDialogMenuTrigger) {
  TriggerLog log;
  ZvCtlDialogPtr d(ZvCtlNewDialog("Menu", 0));
  SZvCtlElem* text = ZvCtlAddNewElement(d.get(), zvCtlStaticText, 0, 60, "Text", nullptr);
  ZvCtlSetActionCallback(text, zvCtlTrigDialogMenuItem, TriggerLog::Record, &log);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  SMacDialogInfo* w = ZvCtlPlatformTestModeless(data.get(), nullptr);
  ZvCtlCocoaExecuteMenuItem(w, nullptr, 12);
  EXPECT_EQ(log.Count(60, zvCtlTrigDialogMenuItem), 1);
  EXPECT_EQ(ZvCabGetInt(data->runCab, "MenuId", -1), 12);
  ZvCtlTerminateDialog(w, data.get(), 0);
}

TEST_F(CocoaElements, AlertAnswersTheButtonNumberOrSevenWhenClosed) {
  const char* buttons[3] = {"Yes", "No", "Cancel"};
  auto press = [](const char* title) {
    QTimer::singleShot(0, [title] {
      for (ZvCtlCocoaWindow* w : OpenWindows())
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
          if (b->text() == title) b->click();
    });
  };
  press("No");
  EXPECT_EQ(ZvCtlCocoaAlert("Title", "Save the changes?", buttons, 3, kAutoMessageConfirm), 2);
  press("Yes");
  EXPECT_EQ(ZvCtlCocoaAlert("Title", "Save the changes?", buttons, 3, kAutoMessageConfirm), 1);
  QTimer::singleShot(0, [] {
    for (ZvCtlCocoaWindow* w : OpenWindows()) w->close();
  });
  EXPECT_EQ(ZvCtlCocoaAlert(nullptr, "Closed", buttons, 1, kAutoMessageNote), 7);
  FlushDeletes();
  EXPECT_TRUE(OpenWindows().empty());
}

// A typed file panel offers the types it names and no "All files": a file of
// another type would only be refused once chosen. An untyped panel takes any.
TEST_F(CocoaElements, TypedFilePanelsOfferOnlyTheirTypes) {
  struct Case {
    unsigned flags;
    QString filter;
  };
  for (const Case& c :
       {Case{kZvPanelTypePDF, "PDF files (*.pdf *.PDF)"}, Case{kZvPanelTypeXML, "XML files (*.xml)"},
        Case{kZvPanelTypeCSVText, "Text files (*.txt *.csv)"}, Case{kZvPanelTypeText, "Text files (*.txt)"},
        Case{kZvPanelTypePDF | kZvPanelTypeXML, "PDF files (*.pdf *.PDF);;XML files (*.xml)"}, Case{0, ""}})
    EXPECT_EQ(ZvCtlCocoaPanelFilter(c.flags), c.filter) << c.flags;
}

TEST_F(CocoaElements, ClipboardHookCopiesTheText) {
  EXPECT_EQ(MacNSCopyUtf8ToClipboard("Grüße"), 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Grüße");
  // Headless: no panels.
  std::string path;
  EXPECT_EQ(MacNSGetOpenFileName("Open", &path, kZvPanelFiles), 0);
}

}  // namespace

namespace {

TEST_F(CocoaElements, TreeDropInsertionPoints) {
  ZvCtlDialogPtr d(ZvCtlNewDialog("Tree", 0));
  SZvCtlElem* tree = ZvCtlAddNewElement(d.get(), zvCtlTree, 0, 70, "", nullptr);
  ZvCtlDataPtr data(ZvCtlCreateData(d.get()));
  auto* outline = dynamic_cast<ZvCtlCocoaControlNSOutlineView*>(ZvCtlCocoaWrapperFor(data.get(), tree));
  ASSERT_NE(outline, nullptr);
  int insert = -9;
  bool before = false;
  outline->DropInsertPoint(-1, -1, &insert, &before);  // empty tree
  EXPECT_EQ(insert, 0);
  EXPECT_TRUE(before);
  for (int level : {0, 1, 1, 0, 1}) outline->AddItemUtf8WithLevel("x", level);
  outline->EndUpdateItems();
  struct Case {
    int item, childIndex, insert;
    bool before;
  };
  for (Case c : {Case{0, 1, 2, true}, Case{0, 2, 2, false}, Case{0, -1, 0, true}, Case{-1, -1, 3, false},
                 Case{-1, 0, 0, true}, Case{-1, 1, 3, true}, Case{-1, 2, 3, false}, Case{3, 0, 4, true},
                 // Into an item without children: right after it.
                 Case{2, 0, 2, false}, Case{4, 0, 4, false}}) {
    outline->DropInsertPoint(c.item, c.childIndex, &insert, &before);
    EXPECT_EQ(insert, c.insert) << c.item << "," << c.childIndex;
    EXPECT_EQ(before, c.before) << c.item << "," << c.childIndex;
  }
  EXPECT_EQ(outline->ChildFinder(-9876, -1), 2);
  EXPECT_EQ(outline->ChildFinder(-9876, 0), 2);
  EXPECT_EQ(outline->NumberOfTopLevelItems(), 2);
}

}  // namespace
