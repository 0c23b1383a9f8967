/*
 * Draws a horizontal bar whose filled share shows where the value lies between minimum and
 * maximum, with the text centred over it. SetRange and SetValue clamp the value into the range and
 * schedule a repaint. paintEvent asks FilledWidth for the filled length on every paint.
 */
#include "ui/widgets/ReadingsBar.h"

#include <QPainter>
#include <algorithm>

#include "ui/widgets/AccessibleNames.h"

namespace trel::ui {
namespace {

// Room for the widest time the bar writes ("25.00") and a little air.
constexpr const char* kWidestText = "88.88";
constexpr int kTextMargin = 4;

}  // namespace

TReadingsBar::TReadingsBar(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TReadingsBar::SetRange(int Minimum, int Maximum) {
  FMinimum = Minimum;
  // A maximum below the minimum collapses the range: SetRange(10, 5) gives 10..10, and the value
  // is clamped to 10.
  FMaximum = std::max(Minimum, Maximum);
  FValue = std::clamp(FValue, FMinimum, FMaximum);
  update();
}

void TReadingsBar::SetValue(int Value, const QString& Text) {
  Value = std::clamp(Value, FMinimum, FMaximum);
  if (Value == FValue && Text == FText) return;
  FValue = Value;
  // Only a new text is announced to the screen reader; a change of value alone stays silent.
  if (Text != FText) TellScreenReader(this, Text);
  FText = Text;
  update();
}

QSize TReadingsBar::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  // The preferred length is three times the widest time.
  return {metrics.horizontalAdvance(kWidestText) * 3, metrics.height() + kTextMargin};
}

QSize TReadingsBar::minimumSizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return {metrics.horizontalAdvance(kWidestText) + 2 * kTextMargin, metrics.height() + kTextMargin};
}

int TReadingsBar::FilledWidth(int Inner) const {
  const long long span = static_cast<long long>(FMaximum) - FMinimum;
  if (span <= 0 || Inner <= 0) return 0;
  // 64-bit products keep Inner times the span from overflowing. Example: 198 pixels inside, range
  // 0..100 and value 25 give 198*25/100 = 49.
  return static_cast<int>(Inner * (static_cast<long long>(FValue) - FMinimum) / span);
}

void TReadingsBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(inner, palette().color(QPalette::Base));
  painter.fillRect(QRect(inner.topLeft(), QSize(FilledWidth(inner.width()), inner.height())),
                   palette().color(QPalette::Highlight));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(inner, Qt::AlignCenter, FText);
}

}  // namespace trel::ui
