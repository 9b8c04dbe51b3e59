// The system colour picker of the Qt layer: a modal QColorDialog over the
// dialog window, started on the caller's colour. Colours cross the seam as
// 16-bit channels, the resolution the framework's callers work in.
#include <QColorDialog>
#include <QPointer>
#include <cstdint>

bool ZvCtlCocoaPickColour(QWidget* parent, const std::uint16_t in[3], std::uint16_t out[3]) {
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
