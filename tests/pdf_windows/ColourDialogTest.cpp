// The colour dialog run as the user sees it: the page of the colour's mode,
// the live preview, typing, mode changes carrying colours over, the
// hexadecimal field's checks, the system picker, OK and Cancel.
#include <QColorDialog>
#include <QLineEdit>
#include <memory>

#include "WindowTestSupport.h"
#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "pdf/colour/ImpColDialog.h"

namespace {

using ColourDialog = PdfWindowTest;

QLineEdit* Field(ZvCtlCocoaWindow* w, const char* key) { return FindWidget<QLineEdit>(w->Data(), key); }

// The picture of the dialog's colour preview (the only image view).
QImage Preview(ZvCtlCocoaWindow* w) {
  for (QWidget* view : w->findChildren<QWidget*>())
    if (QImage picture = PictureOf(view); !picture.isNull()) return picture;
  return {};
}

QAbstractButton* Radio(ZvCtlCocoaWindow* w, const char* messageKey) {
  return ButtonTitled(w, QString::fromUtf8(GetSystemMessage(messageKey)));
}

// Runs the dialog on a cabinet holding the colour under "Colour".
struct ColourRun {
  ZvCabPtr cab{ZvCabNewInner()};
  ASBool ok = false;
  std::string colour() const {
    const char* c = ZvCabGetString(cab.get(), "Colour");
    return c ? c : "(none)";
  }
  void operator()(const char* start, std::function<void(ZvCtlCocoaWindow*)> action,
                  const char* fallback = "DeviceGray 1") {
    if (start != nullptr) ZvCabPutStringCopy(cab.get(), "Colour", start);
    WhenModalOpens(action);
    ok = ImpColSelect(nullptr, "Colour", "White", fallback, cab.get());
    FlushDeletes();
  }
};

TEST_F(ColourDialog, OpensOnTheColoursPageTypingUpdatesThePreviewAndOkStoresTheColour) {
  ColourRun run;
  run("DeviceRGB 1 0 0", [](ZvCtlCocoaWindow* w) {
    EXPECT_EQ(w->windowTitle(), "Colour");
    EXPECT_TRUE(Radio(w, "impcol.dlg.mode.rgb")->isChecked());
    // Only the RGB page shows, with the colour's channels.
    EXPECT_TRUE(Field(w, ".R")->isVisible());
    EXPECT_FALSE(Field(w, ".C")->isVisible());
    EXPECT_FALSE(Field(w, ".Gray")->isVisible());
    EXPECT_EQ(Field(w, ".R")->text(), "255");
    EXPECT_EQ(Field(w, ".G")->text(), "0");
    QImage preview = Preview(w);
    EXPECT_EQ(preview.width(), 400);
    EXPECT_EQ(preview.height(), 50);
    EXPECT_GT(ShareOf(preview, QColor(255, 0, 0)), 0.99);
    // Typing green in: the preview turns yellow.
    Field(w, ".G")->setText("255");
    EXPECT_GT(ShareOf(Preview(w), QColor(255, 255, 0)), 0.99);
    // The picker is offered in RGB mode.
    EXPECT_TRUE(ButtonTitled(w, "Pick...")->isEnabled());
    SaveScreenshot(w, "colour_dialog.png");
    Click(ButtonTitled(w, "OK"));
  });
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.colour(), "DeviceRGB 1.000 1.000 0.000");
}

TEST_F(ColourDialog, CancelLeavesTheColourAndDefaultShowsTheFallback) {
  ColourRun run;
  run(
      nullptr,
      [](ZvCtlCocoaWindow* w) {
        // No colour yet: Default, labelled with the caller's words, previewed in the fallback.
        QAbstractButton* def = ButtonTitled(w, "White");
        ASSERT_NE(def, nullptr);
        EXPECT_TRUE(def->isChecked());
        EXPECT_FALSE(Field(w, ".R")->isVisible());
        EXPECT_GT(ShareOf(Preview(w), QColor(255, 255, 255)), 0.99);
        Click(Radio(w, "impcol.dlg.mode.gray"));
        Field(w, ".Gray")->setText("0");
        EXPECT_GT(ShareOf(Preview(w), QColor(0, 0, 0)), 0.99);
        Click(ButtonTitled(w, "Cancel"));
      },
      "DeviceRGB 1 1 1");
  // The caller's values are as they were: no colour, and none of the
  // dialog's own fields (the gray typed in stays in the dialog).
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.colour(), "(none)");
  EXPECT_FALSE(ZvCabKnown(run.cab.get(), ".Gray"));
}

TEST_F(ColourDialog, ModeChangesCarryTheColourOverAndSetThePickButton) {
  // From a hex colour to RGB: the channels follow; from RGB to hex: the digits follow.
  ColourRun run;
  run("WebDeviceRGB 1 0.502 0", [](ZvCtlCocoaWindow* w) {
    EXPECT_TRUE(Radio(w, "impcol.dlg.mode.hex")->isChecked());
    EXPECT_EQ(Field(w, ".Web")->text(), "FF8000");
    Click(Radio(w, "impcol.dlg.mode.rgb"));
    EXPECT_EQ(Field(w, ".R")->text(), "255");
    EXPECT_EQ(Field(w, ".G")->text(), "128");
    EXPECT_EQ(Field(w, ".B")->text(), "0");
    Field(w, ".B")->setText("255");
    Click(Radio(w, "impcol.dlg.mode.hex"));
    EXPECT_EQ(Field(w, ".Web")->text(), "FF80FF");
    // CMYK and gray have no picker; registration leaves the button as it was.
    QAbstractButton* pick = ButtonTitled(w, "Pick...");
    struct {
      const char* mode;
      bool enabled;
    } states[] = {{"impcol.dlg.mode.cmyk", false}, {"impcol.dlg.mode.reg", false},  {"impcol.dlg.mode.rgb", true},
                  {"impcol.dlg.mode.reg", true},   {"impcol.dlg.mode.gray", false}, {"impcol.dlg.mode.hex", true}};
    for (const auto& s : states) {
      Click(Radio(w, s.mode));
      EXPECT_EQ(pick->isEnabled(), s.enabled) << s.mode;
    }
    // CMYK starts as black.
    Click(Radio(w, "impcol.dlg.mode.cmyk"));
    EXPECT_EQ(Field(w, ".K")->text(), "100");
    const QImage black = Preview(w);
    ASSERT_FALSE(black.isNull());
    EXPECT_LT(qGray(black.pixel(200, 25)), 50) << std::hex << black.pixel(200, 25);
    Click(ButtonTitled(w, "OK"));
  });
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.colour(), "DeviceCMYK 0.000 0.000 0.000 1.000");
}

TEST_F(ColourDialog, HexFieldIsTrimmedAndCheckedBeforeOk) {
  ColourRun run;
  run("WebDeviceRGB 0 0 0", [](ZvCtlCocoaWindow* w) {
    Field(w, ".Web")->setText("#12345g");
    Click(ButtonTitled(w, "OK"));
    // Refused: the dialog is still open.
    EXPECT_EQ(NewestWindow(), w);
    Field(w, ".Web")->setText("  # 00ff80 ");
    EXPECT_GT(ShareOf(Preview(w), QColor(0, 255, 128)), 0.99);
    Click(ButtonTitled(w, "OK"));
  });
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.colour(), "WebDeviceRGB 0.000 1.000 0.502");
  // Only the colour goes back to the caller, not the dialog's fields.
  EXPECT_FALSE(ZvCabKnown(run.cab.get(), ".Web"));
}

// Answers the system picker when it shows: the colour, or a cancel.
void AnswerPicker(QColor colour, bool accept) {
  QTimer::singleShot(0, [colour, accept] {
    auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->objectName(), "ZvCtlColourPicker");
    // It starts on the dialog's colour (hex 336699).
    EXPECT_EQ(picker->currentColor(), QColor(0x33, 0x66, 0x99));
    picker->setCurrentColor(colour);
    if (accept) picker->accept();
    else picker->reject();
  });
}

// Lets the system picker open on the offscreen platform while the test answers it.
struct PickerOpensHere {
  PickerOpensHere() { ZvCtlCocoaSetPickerWithoutUser(true); }
  ~PickerOpensHere() { ZvCtlCocoaSetPickerWithoutUser(false); }
};

TEST_F(ColourDialog, PickerChoiceSwitchesToRgbAndCancelChangesNothing) {
  PickerOpensHere opens;
  ColourRun run;
  run("WebDeviceRGB 0.2 0.4 0.6", [](ZvCtlCocoaWindow* w) {
    AnswerPicker(QColor(0, 0, 255), false);
    Click(ButtonTitled(w, "Pick..."));
    EXPECT_TRUE(Radio(w, "impcol.dlg.mode.hex")->isChecked());
    EXPECT_EQ(Field(w, ".Web")->text(), "336699");
    AnswerPicker(QColor(0, 0, 255), true);
    Click(ButtonTitled(w, "Pick..."));
    EXPECT_TRUE(Radio(w, "impcol.dlg.mode.rgb")->isChecked());
    EXPECT_EQ(Field(w, ".R")->text(), "0");
    EXPECT_EQ(Field(w, ".B")->text(), "255");
    EXPECT_GT(ShareOf(Preview(w), QColor(0, 0, 255)), 0.99);
    Click(ButtonTitled(w, "OK"));
  });
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.colour(), "DeviceRGB 0.000 0.000 1.000");
}

// Headless, nobody can answer the picker: "Pick..." answers cancelled at once
// and leaves the colour as it was. Should a picker open anyway, the test
// closes it and fails rather than hanging.
TEST_F(ColourDialog, HeadlessPickerAnswersCancelledWithoutAWindow) {
  ColourRun run;
  run("WebDeviceRGB 0.2 0.4 0.6", [](ZvCtlCocoaWindow* w) {
    // Shared: when no picker opens, the timer fires after this step is done.
    auto opened = std::make_shared<bool>(false);
    QTimer::singleShot(0, [opened] {
      if (auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
        *opened = true;
        picker->reject();
      }
    });
    Click(ButtonTitled(w, "Pick..."));
    EXPECT_FALSE(*opened);
    EXPECT_TRUE(Radio(w, "impcol.dlg.mode.hex")->isChecked());
    EXPECT_EQ(Field(w, ".Web")->text(), "336699");
    Click(ButtonTitled(w, "OK"));
  });
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.colour(), "WebDeviceRGB 0.200 0.400 0.600");
}

}  // namespace
