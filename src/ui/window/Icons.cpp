/*
 * Draws the program's icons in code on a 16 by 16 grid. ActionIcon picks a drawing function from a
 * fixed table by image name, or by action name when the image name is empty. It renders that
 * function through Drawn into 16 and 32 pixel pixmaps and caches the result per name. Bottle
 * serves both the application icon and PaintLogo, which scales the same drawing to any rectangle.
 */
#include "ui/window/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <functional>
#include <map>

namespace trel::ui {
namespace {

using TDraw = std::function<void(QPainter&, const QColor& Ink)>;

// Every glyph is drawn on a 16 x 16 grid and scaled.
QIcon Drawn(const TDraw& Draw) {
  // The ink is read from the application palette at the moment of drawing, so a cached icon keeps
  // the ink it was first drawn with.
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  QIcon icon;
  for (const int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale is 1 for the 16 pixel pixmap and 2 for the 32 pixel one, so each glyph is written
    // once in grid units.
    painter.scale(size / 16.0, size / 16.0);
    Draw(painter, ink);
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Round caps and joins; a width of 1.6 grid units becomes 1.6 pixels at 16 and 3.2 at 32.
QPen Pen(const QColor& Colour, double Width = 1.6) {
  return QPen(Colour, Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Plug(QPainter& P, const QColor& Ink) {
  P.setPen(Pen(Ink));
  P.drawLine(QPointF(2, 14), QPointF(6, 10));
  P.setBrush(QColor(0x2e, 0x9d, 0x4a));
  P.drawRoundedRect(QRectF(5, 5, 6, 6), 1.5, 1.5);
  P.drawLine(QPointF(9, 5), QPointF(12, 2));
  P.drawLine(QPointF(11, 7), QPointF(14, 4));
}

// The plug, with a diagonal stroke across the whole grid drawn over it.
void OffLine(QPainter& P, const QColor& Ink) {
  Plug(P, Ink);
  P.setPen(Pen(QColor(0xd0, 0x30, 0x30), 2.0));
  P.drawLine(QPointF(2, 2), QPointF(14, 14));
}

void Download(QPainter& P, const QColor& Ink) {
  P.setPen(Pen(QColor(0x1f, 0x6f, 0xc8), 2.0));
  P.drawLine(QPointF(8, 2), QPointF(8, 11));
  P.drawLine(QPointF(4, 7.5), QPointF(8, 11.5));
  P.drawLine(QPointF(12, 7.5), QPointF(8, 11.5));
  P.setPen(Pen(Ink));
  P.drawLine(QPointF(3, 14), QPointF(13, 14));
}

void Information(QPainter& P, const QColor&) {
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0x1f, 0x6f, 0xc8));
  P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  P.setBrush(Qt::white);
  P.drawEllipse(QRectF(7, 3.5, 2, 2));
  P.drawRect(QRectF(7, 6.5, 2, 6));
}

void Lightning(QPainter& P, const QColor& Ink) {
  QPainterPath bolt;
  bolt.moveTo(9.5, 1);
  bolt.lineTo(3.5, 9);
  bolt.lineTo(7.5, 9);
  bolt.lineTo(6, 15);
  bolt.lineTo(12.5, 6.5);
  bolt.lineTo(8.5, 6.5);
  bolt.closeSubpath();
  P.setPen(Pen(Ink, 1.0));
  P.setBrush(QColor(0xf0, 0xb0, 0x20));
  P.drawPath(bolt);
}

void Unavailable(QPainter& P, const QColor& Ink) {
  Lightning(P, Ink);
  P.setPen(Pen(QColor(0xd0, 0x30, 0x30), 2.0));
  P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  P.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
}

void Padlock(QPainter& P, const QColor& Ink, bool Open) {
  P.setPen(Pen(Ink));
  P.setBrush(Qt::NoBrush);
  // Qt arc angles are in sixteenths of a degree, measured counter-clockwise from three o'clock.
  // 180 degrees draws the closed shackle as a half ellipse; 150 stops short of the left leg, so
  // the shackle looks open. The body drawn next covers the shackle's foot.
  P.drawArc(QRectF(4.5, 1.5, 7, 8), 0, Open ? 150 * 16 : 180 * 16);
  P.setBrush(QColor(0xf0, 0xb0, 0x20));
  P.drawRoundedRect(QRectF(3, 7, 10, 7.5), 1.5, 1.5);
}

void Floppy(QPainter& P, const QColor& Ink) {
  P.setPen(Pen(Ink, 1.2));
  P.setBrush(QColor(0x1f, 0x6f, 0xc8));
  P.drawRoundedRect(QRectF(2, 2, 12, 12), 1.5, 1.5);
  P.setBrush(Qt::white);
  P.drawRect(QRectF(4.5, 2.5, 7, 4));
}

void Folder(QPainter& P, const QColor& Ink) {
  P.setPen(Pen(Ink, 1.2));
  P.setBrush(QColor(0xf0, 0xc0, 0x50));
  QPainterPath path;
  path.moveTo(1.5, 4);
  path.lineTo(6, 4);
  path.lineTo(7.5, 5.5);
  path.lineTo(14.5, 5.5);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  P.drawPath(path);
}

void Record(QPainter& P, const QColor&, bool Stop) {
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0xd0, 0x30, 0x30));
  if (Stop)
    P.drawRect(QRectF(3.5, 3.5, 9, 9));
  else
    P.drawEllipse(QRectF(3, 3, 10, 10));
}

void Flag(QPainter& P, const QColor& Ink, std::initializer_list<QColor> Stripes) {
  // The stripes share the 10 unit height evenly from y 3 down to y 13: three stripes get 3.33
  // units each, two get 5.
  const double height = 10.0 / static_cast<double>(Stripes.size());
  double top = 3;
  P.setPen(Qt::NoPen);
  for (const QColor& stripe : Stripes) {
    P.setBrush(stripe);
    P.drawRect(QRectF(1.5, top, 13, height));
    top += height;
  }
  // The outline goes on last so that it lies over the stripes' edges.
  P.setPen(Pen(Ink, 0.8));
  P.setBrush(Qt::NoBrush);
  P.drawRect(QRectF(1.5, 3, 13, 10));
}

void Globe(QPainter& P, const QColor& Ink) {
  P.setPen(Pen(Ink, 1.2));
  P.setBrush(Qt::NoBrush);
  P.drawEllipse(QRectF(2, 2, 12, 12));
  P.drawEllipse(QRectF(5.5, 2, 5, 12));
  P.drawLine(QPointF(2, 8), QPointF(14, 8));
}

const std::map<std::string, TDraw>& Glyphs() {
  // Built once on first use. Several action names share the Download drawing, and the lambdas fix
  // the extra argument of Padlock, Record and Flag.
  static const std::map<std::string, TDraw> glyphs = {
      {"ActDeviceConnect", Plug},
      {"ActDeviceOffLine", OffLine},
      {"ActDeviceUpdate", Download},
      {"ActUpdateDevice", Download},
      {"ActMenuUpdateDevice", Download},
      {"ActDeviceStatus", Information},
      {"ActDeviceFastCommunication", Lightning},
      {"unavailable", Unavailable},
      {"ActDeviceLock", [](QPainter& P, const QColor& Ink) { Padlock(P, Ink, false); }},
      {"ActDeviceUnlock", [](QPainter& P, const QColor& Ink) { Padlock(P, Ink, true); }},
      {"ActFileSaveConfig", Floppy},
      {"ActFileLoadConfig", Folder},
      {"ActRecordStart", [](QPainter& P, const QColor& Ink) { Record(P, Ink, false); }},
      {"ActRecordStop", [](QPainter& P, const QColor& Ink) { Record(P, Ink, true); }},
      {"language", Globe},
      {"flag-de",
       [](QPainter& P, const QColor& Ink) {
         Flag(P, Ink, {QColor(0, 0, 0), QColor(0xdd, 0, 0), QColor(0xff, 0xce, 0)});
       }},
      {"flag-pl",
       [](QPainter& P, const QColor& Ink) {
         Flag(P, Ink, {QColor(0xff, 0xff, 0xff), QColor(0xdc, 0x14, 0x3c)});
       }},
  };
  return glyphs;
}

}  // namespace

QIcon ActionIcon(const std::string& ActionName, const std::string& Image) {
  // A cache per name: menus are rebuilt on every language change.
  static std::map<std::string, QIcon> cache;
  // The image name wins; an empty one falls back to the action name.
  const std::string& key = Image.empty() ? ActionName : Image;
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  const auto glyph = Glyphs().find(key);
  // A name with no drawing gets an empty icon, and that icon is cached too, so an unknown name is
  // looked up in the table only once.
  QIcon icon = glyph == Glyphs().end() ? QIcon() : Drawn(glyph->second);
  cache.emplace(key, icon);
  return icon;
}

namespace {
// A gas bottle with a green band, on the 16 x 16 grid.
void Bottle(QPainter& P, const QColor&) {
  P.setPen(Pen(QColor(0x20, 0x40, 0x60), 1.0));
  P.setBrush(QColor(0x1f, 0x6f, 0xc8));
  P.drawRoundedRect(QRectF(4, 3, 8, 12), 3, 3);
  P.setBrush(QColor(0x2e, 0x9d, 0x4a));
  P.drawRect(QRectF(4, 8, 8, 2.5));
  P.setBrush(QColor(0x90, 0x90, 0x90));
  P.drawRect(QRectF(6.5, 1, 3, 2));
}
}  // namespace

QIcon ApplicationIcon() { return Drawn(Bottle); }

void PaintLogo(QPainter& Painter, const QRectF& Area) {
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.translate(Area.topLeft());
  // Width and height scale separately, so a non-square area stretches the drawing. save and
  // restore hand the caller's painter back unchanged.
  Painter.scale(Area.width() / 16.0, Area.height() / 16.0);
  // Bottle ignores its ink argument, so a default colour is passed.
  Bottle(Painter, {});
  Painter.restore();
}

}  // namespace trel::ui
