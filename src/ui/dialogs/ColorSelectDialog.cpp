/*
 * Wraps an embedded colour picker in a modal dialog that trades colours as packed 32-bit integers.
 * The constructor builds the picker, an RGB line and OK/Cancel, then SetColour loads the start
 * colour. ToQColor and FromQColor convert between the packed value and QColor, and Choose runs the
 * dialog and returns the colour only when it is accepted.
 */
#include "ui/dialogs/ColorSelectDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"

namespace trel::ui {

namespace {
QString Text(const std::string& Value) { return QString::fromStdString(Value); }
}  // namespace

TColorSelectDialog::TColorSelectDialog(std::int32_t Colour, QWidget* parent) : QDialog(parent) {
  setObjectName(kName);
  setWindowTitle(Text(Tr("Select color")));
  auto* layout = new QVBoxLayout(this);
  // The picker without its own buttons and window: the dialog's are used.
  FPicker = new QColorDialog(this);
  FPicker->setObjectName("ColorPicker");
  // Qt::Widget turns the picker from a window into an ordinary child, so it sits inside this
  // layout.
  FPicker->setWindowFlags(Qt::Widget);
  FPicker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  layout->addWidget(FPicker);
  FRgb = new QLabel(this);
  FRgb->setObjectName("LabelRgb");
  layout->addWidget(FRgb);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Text(Tr("OK")));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text(Tr("Cancel")));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(FPicker, &QColorDialog::currentColorChanged, this, [this] { ShowRgb(); });
  SetColour(Colour);
}

QColor TColorSelectDialog::ToQColor(std::int32_t Colour) {
  // For example, 0x123456 gives red 0x56, green 0x34 and blue 0x12. Bits above the third byte are
  // ignored.
  return {Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF};
}

std::int32_t TColorSelectDialog::FromQColor(const QColor& Colour) {
  // This is the inverse of ToQColor, and the top byte of the result is always zero.
  return Colour.red() | (Colour.green() << 8) | (Colour.blue() << 16);
}

std::int32_t TColorSelectDialog::Colour() const { return FromQColor(FPicker->currentColor()); }

void TColorSelectDialog::SetColour(std::int32_t Colour) {
  FPicker->setCurrentColor(ToQColor(Colour));
  ShowRgb();
}

void TColorSelectDialog::ShowRgb() {
  const QColor colour = FPicker->currentColor();
  FRgb->setText(Text(StrFormat("RGB: (%d,%d,%d)", colour.red(), colour.green(), colour.blue())));
}

std::optional<std::int32_t> TColorSelectDialog::Choose(std::int32_t Colour, QWidget* parent) {
  TColorSelectDialog dialog(Colour, parent);
  // Only an accepted dialog yields a value. The dialog lives on the stack and is gone once Choose
  // returns.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Colour();
}

}  // namespace trel::ui
