/*
 * Paints one line of centred text and reports a size taken from the widest text shown so far, so a
 * new text that is not wider only repaints. SetText grows that width, and a font change measures
 * it afresh.
 */
#include "ui/widgets/ReadingsText.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "ui/widgets/AccessibleNames.h"

namespace trel::ui {
namespace {

// Air beside the text, as much as a label's frame and indent would leave.
constexpr int kSideMargin = 2;

}  // namespace

TReadingsText::TReadingsText(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TReadingsText::SetText(const QString& Text) {
  if (Text == FText) return;
  FText = Text;
  TellScreenReader(this, FText);
  const int width = fontMetrics().horizontalAdvance(FText);
  // Only growth asks the layout for a new size; a narrower text keeps the wider cell.
  if (width > FWidest) {
    FWidest = width;
    updateGeometry();
  }
  update();
}

QSize TReadingsText::sizeHint() const {
  return {FWidest + 2 * kSideMargin, fontMetrics().height()};
}

QSize TReadingsText::minimumSizeHint() const { return sizeHint(); }

void TReadingsText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(rect(), Qt::AlignCenter, FText);
}

// Another font measures every text anew.
void TReadingsText::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange) {
    // The old widest figure belongs to the old font, so it restarts from the current text alone.
    FWidest = fontMetrics().horizontalAdvance(FText);
    updateGeometry();
  }
  QWidget::changeEvent(Event);
}

}  // namespace trel::ui
