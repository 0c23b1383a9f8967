#pragma once

#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <string>

namespace trel::ui {

// The program's own icons, drawn rather than shipped as files: strokes in
// the palette's text colour (so they read on light and dark desktops) with
// one accent colour each, at 16 and 32 pixels for high-DPI screens. Actions
// without an icon of their own get an empty icon.
QIcon ActionIcon(const std::string& ActionName, const std::string& Image);

// The application's icon (the window and the task bar).
QIcon ApplicationIcon();
// The same drawing at any size (the splash screen).
void PaintLogo(QPainter& Painter, const QRectF& Area);

}  // namespace trel::ui
