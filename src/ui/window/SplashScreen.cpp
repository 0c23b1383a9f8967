/*
 * Paints the start-up picture once into a pixmap and shows it as a splash screen. The picture is a
 * white card with a thin border, the logo set low, and the product name and version in the strip
 * above it. The pixmap is built before the QSplashScreen base is constructed. ShowNow forces an
 * immediate paint without letting user input through.
 */
#include "ui/window/SplashScreen.h"

#include <QApplication>
#include <QPainter>

#include "ui/window/Icons.h"

namespace trel::ui {

namespace {
constexpr int kLogoSize = 128;
constexpr int kExtraWidth = 90;
constexpr int kExtraHeight = 110;
constexpr int kLogoBelowMiddle = 50;
// The logo's own frame: a white card whatever the desktop's colours, as a
// printed label would be.
const QColor kCard(255, 255, 255);
const QColor kBorder(0x1f, 0x6f, 0xc8);
const QColor kInk(0x20, 0x30, 0x40);
}  // namespace

QPixmap SplashPixmap(const std::string& ProductName, const std::string& Version) {
  // With the 128-pixel logo the card is 218 by 238 pixels.
  const QSize size(kLogoSize + kExtraWidth, kLogoSize + kExtraHeight);
  QPixmap pixmap(size);
  pixmap.fill(kCard);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kBorder, 2));
  painter.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
  // Left edge (218-128)/2 = 45; top (238-128)/2 + 50 = 105, which leaves a 105-pixel strip above
  // the logo for the text.
  const QRect logo((size.width() - kLogoSize) / 2,
                   (size.height() - kLogoSize) / 2 + kLogoBelowMiddle, kLogoSize, kLogoSize);
  PaintLogo(painter, logo);

  QFont name = QApplication::font();
  name.setBold(true);
  name.setPointSizeF(name.pointSizeF() * 1.3);
  painter.setFont(name);
  painter.setPen(kInk);
  // The strip runs from y=8 to the logo's top, 97 pixels here, and is split in half: the enlarged
  // bold name sits on the bottom of the upper half and wraps if it is too wide, and the version
  // hangs from the top of the lower half.
  const QRect above(0, 8, size.width(), logo.top() - 8);
  painter.drawText(above.adjusted(4, 0, -4, -above.height() / 2),
                   Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
                   QString::fromStdString(ProductName));
  painter.setFont(QApplication::font());
  painter.drawText(above.adjusted(4, above.height() / 2, -4, 0), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(Version));
  return pixmap;
}

TSplashScreen::TSplashScreen(const std::string& ProductName, const std::string& Version)
    : QSplashScreen(SplashPixmap(ProductName, Version)) {
  setObjectName("SplashScreen");
  setAccessibleName(QString::fromStdString(ProductName + " " + Version));
}

void TSplashScreen::ShowNow() {
  show();
  // One pass of the event loop paints it; nothing waits beyond that.
  repaint();
  // Input events are left out of this pass, so clicks and keys wait until the program is built.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace trel::ui
