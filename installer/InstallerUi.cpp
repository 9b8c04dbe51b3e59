// The installer's alerts and common dialogs (see InstallerUi.h).
#include "installer/InstallerUi.h"

#include <QGuiApplication>

#include <cstdio>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabValues.h"
#include "core/messages/MessageTable.h"
#include "dialogs/DialogTrace.h"
#include "dialogs/ZvCtlDescription.h"
#include "dialogs/cocoa/ZvCtlCocoaAlert.h"

namespace {

// Shows the installer's alerts and builds its modal dialogs out of shared pieces. A dialog
// function creates a description, adds a heading, its own controls and the bottom buttons, and
// fills a cabinet with starting values. InstallerDialogRun then runs the description on that
// cabinet, and the caller reads the user's choices back from it. Alerts and dialogs share one
// position cabinet, which the first dialog run creates and InstallerDialogsEnd frees.
long gTestModifiers = -1;
bool gAlertsToStandardError = false;

// The echo comes on top of the alert, not in its place. A null text is written as an empty one,
// because "%s" must not be given a null pointer.
void EchoAlert(const char* text) {
  if (gAlertsToStandardError) std::fprintf(stderr, "VelmarFolidorPlus5-installer: alert: %s\n", text ? text : "");
}

// Answers a reference to the pointer itself, so that InstallerDialogRun can fill it and
// InstallerDialogsEnd can clear it. Until the first dialog has run it is null, and alerts shown
// before then pass that null on.
SZvCab*& Positions() {
  static SZvCab* positions = nullptr;
  return positions;
}

// The text of key, or the English fallback when the table lacks it.
const char* TextOr(const char* key, const char* fallback) {
  // Asks whether the key is known before reading it, so an alert still has readable words when the
  // message table could not be loaded.
  return KnownMessageInTableByKey(gSystemMessageTable, key) ? GetSystemMessage(key) : fallback;
}

const char* Caption(const char* key) { return TextOr(key, "Installer"); }

// The default test comes first, so a default quit button also verifies, stores and closes like any
// main button. A plain quit button gets a click action that carries its id, and the remaining
// case, Back, closes with its id alone.
void AddButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, short id, bool isDefault) {
  if (isDefault) {
    ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_VerifyStoreClose, id,
                       GetSystemMessage(key), parent);
  } else if (id == kInstallerResultQuit) {
    SZvCtlElem* quit =
        ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_BottomAnchor, id, GetSystemMessage(key), parent);
    ZvCtlSetActionId(quit, zvCtlTrigClick, zvCtlActVerifyStoreEnd, id);
  } else {
    ZvCtlAddNewElement(dialog, zvCtlPushButton, zvCtlFlag_BottomAnchor | zvCtlFlag_CloseWithId, id,
                       GetSystemMessage(key), parent);
  }
}

}  // namespace

void InstallerSetAlertsToStandardError(bool on) { gAlertsToStandardError = on; }

int Message(const char* text, EAutoMessageType kind) {
  EchoAlert(text);
  const char* buttons[1] = {TextOr("common.button.ok", "OK")};
  return ZvCtlCocoaAlertWithPositions(Caption("messageboxcaption"), text ? text : "", buttons, 1, Positions(), kind) ==
         1;
}

int Confirm(const char* text) {
  EchoAlert(text);
  // The array order sets the answer: OK is button 1, and any other result counts as a no.
  const char* buttons[2] = {TextOr("common.button.ok", "OK"), TextOr("common.button.cancel", "Cancel")};
  return ZvCtlCocoaAlertWithPositions(Caption("messageboxcaption"), text ? text : "", buttons, 2, Positions(),
                                      kAutoMessageConfirm) == 1;
}

ZvCtlDialogPtr InstallerDialogCreateDialog(const char* title) {
  ZvCtlDialogPtr dialog(ZvCtlNewDialog(title ? title : "Installer", 0));
  ZvCtlDialogSuggestSize(dialog.get(), 500, 300);
  return dialog;
}

SZvCtlElem* InstallerDialogHeading(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* text) {
  // The image and the text both carry the same-row flag inside one group, which puts the text
  // beside the icon.
  SZvCtlElem* row = ZvCtlAddNewElement(dialog, zvCtlLayoutGroup, 0, -1, nullptr, parent);
  SZvCtlElem* image = ZvCtlAddNewElementWithResourceRef(dialog, zvCtlImage, zvCtlFlag_SameRow, -1, 10010, row);
  ZvCtlForceElementSize(32, 32, image);
  return ZvCtlAddNewElement(dialog, zvCtlStaticText, zvCtlFlag_SameRow, -1, text ? text : "", row);
}

void InstallerDialogButtons(SZvCtlDialog* dialog, SZvCtlElem* parent, int bits) {
  // The bits are tested one by one and may be combined: ModeDialog's 32 + 8 = 40 adds quit first,
  // then continue.
  if (bits & kInstallerButtonQuit) AddButton(dialog, parent, "quitbutton", kInstallerResultQuit, false);
  if (bits & kInstallerButtonBack) AddButton(dialog, parent, "backbutton", kInstallerResultBack, false);
  if (bits & kInstallerButtonInstall) AddButton(dialog, parent, "installbutton", kInstallerResultMain, true);
  if (bits & kInstallerButtonUninstall) AddButton(dialog, parent, "uninstallbutton", kInstallerResultMain, true);
  if (bits & kInstallerButtonQuitDefault) AddButton(dialog, parent, "quitbutton", kInstallerResultQuit, true);
  if (bits & kInstallerButtonContinue) AddButton(dialog, parent, "continuebutton", kInstallerResultMain, true);
}

int InstallerDialogRun(SZvCtlDialog* dialog, SZvCab* cabinet) {
  // Created on first use and kept after the run, unlike the dialog data below, which is released
  // on return. The values cabinet stays the caller's.
  if (Positions() == nullptr) Positions() = ZvCabNewInner();
  ZvCtlDataPtr data(ZvCtlCreateData(dialog));
  ZvCtlDataSetExportCab(data.get(), cabinet, Positions());
  return ZvCtlPlatformTestModal(data.get(), nullptr);
}

bool ModeDialog(int* mode) {
  ZvCtlDialogPtr dialog(InstallerDialogCreateDialog(Caption("modedialogcaption")));
  SZvCtlDialog* d = dialog.get();
  InstallerDialogHeading(d, nullptr, GetSystemMessage("mode.header"));
  ZvCtlAddNewElement(d, zvCtlStaticText, zvCtlFlag_Hidden, -1, " ", nullptr);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlGroupBox, 0, -1, "", nullptr);
  // The position in this array is the stored mode, so the order must match kModeInstall,
  // kModeUninstall and kModeOpenFolder.
  const char* keys[3] = {"mode.install", "mode.uninstall", "mode.openinfinder"};
  for (int value = 0; value < 3; ++value) {
    SZvCtlElem* radio = ZvCtlAddNewElement(d, zvCtlRadioButton, 0, -1, GetSystemMessage(keys[value]), box);
    ZvCtlRadioButtonSetGroup(1, radio);
    ZvCtlSetExportKeySetInteger("Mode", value, radio);
  }
  InstallerDialogButtons(d, nullptr, kInstallerButtonContinue | kInstallerButtonQuit);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutInt(values.get(), "Mode", *mode);
  // Leaving before the read keeps *mode as it was when the user quits.
  if (InstallerDialogRun(d, values.get()) != kInstallerResultMain) return false;
  *mode = ZvCabGetInt(values.get(), "Mode", 3);
  return true;
}

bool SuccessDialog(const char* text, bool* start) {
  ZvCtlDialogPtr dialog(InstallerDialogCreateDialog(Caption("messageboxcaption")));
  SZvCtlDialog* d = dialog.get();
  InstallerDialogHeading(d, nullptr, text);
  ZvCtlAddNewElement(d, zvCtlStaticText, 0, -1, "\n\n\n\n\n", nullptr);
  SZvCtlElem* box = ZvCtlAddNewElement(d, zvCtlCheckBox, 0, -1, GetSystemMessage("successcheckbox"), nullptr);
  ZvCtlSetExportKeyBoolean("StartAcrobat", true, box);
  InstallerDialogButtons(d, nullptr, kInstallerButtonQuitDefault);
  ZvCabPtr values(ZvCabNewInner());
  ZvCabPutBool(values.get(), "StartAcrobat", *start);
  // The button id is not needed, since quit is the only button; the check box value in the cabinet
  // is the answer.
  InstallerDialogRun(d, values.get());
  *start = ZvCabGetBool(values.get(), "StartAcrobat", false);
  return *start;
}

unsigned InstallerModifierFlags() {
  // Zero is a valid test value meaning no key held, so only negative values fall through to the
  // keyboard.
  if (gTestModifiers >= 0) return static_cast<unsigned>(gTestModifiers);
  // Asks the window system for the keys held now, not for those of the last event Qt handled.
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  unsigned flags = 0;
  if (held & Qt::ControlModifier) flags |= kInstallerControlKey;
  if (held & Qt::ShiftModifier) flags |= kInstallerShiftKey;
  return flags;
}

void InstallerSetModifierFlagsForTesting(long flags) { gTestModifiers = flags; }

void InstallerDialogsEnd() {
  ZvCabDestroy(Positions());
  // Cleared so that a later dialog makes a new cabinet instead of using the freed one.
  Positions() = nullptr;
}
