// The system colour picker of the Qt layer: a modal QColorDialog over the
// dialog window, started on the caller's colour. Colours cross the seam as
// 16-bit channels, the resolution the framework's callers work in. Where
// nobody can answer a window (the offscreen platform of a headless run, or no
// user to ask) the picker answers "cancelled" without opening, so that a
// script never blocks on it; tests that answer it themselves switch it on.
#include <QColorDialog>
#include <QGuiApplication>
#include <QPointer>
#include <cstdint>

#include "core/messages/MessageOutput.h"
#include "dialogs/cocoa/ZvCtlCocoaWindow.h"

namespace {
bool gPickerWithoutUser = false;
}  // namespace

void ZvCtlCocoaSetPickerWithoutUser(bool open) { gPickerWithoutUser = open; }

bool ZvCtlCocoaPickColour(QWidget* parent, const std::uint16_t in[3], std::uint16_t out[3]) {
  const bool noUser = MessageNoUserToAsk() || QGuiApplication::platformName() == QLatin1String("offscreen");
  if (noUser && !gPickerWithoutUser) return false;
  QColor start = QColor::fromRgba64(in[0], in[1], in[2]);
  QPointer<QColorDialog> picker = new QColorDialog(start, parent);
  picker->setObjectName("ZvCtlColourPicker");
  picker->setWindowModality(Qt::ApplicationModal);
  const int result = picker->exec();
  // The parent window may have closed during the run, taking the picker with it.
  if (!picker) return false;
  const QColor chosen = picker->selectedColor();
  delete picker;
  if (result != QDialog::Accepted || !chosen.isValid()) return false;
  const QRgba64 c = chosen.rgba64();
  out[0] = c.red();
  out[1] = c.green();
  out[2] = c.blue();
  return true;
}
