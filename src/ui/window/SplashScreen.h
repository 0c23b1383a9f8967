#pragma once

// What shows while the program starts: the product's logo with its name and
// version. It is painted once before the program is put together and closes
// as soon as the main window shows; it never holds the window back.

#include <QPixmap>
#include <QSplashScreen>
#include <string>

namespace trel::ui {

// The picture: room around the logo (90 wider and 110 taller than it), the
// logo centred across and 50 pixels below the middle, name and version
// above it.
QPixmap SplashPixmap(const std::string& ProductName, const std::string& Version);

class TSplashScreen : public QSplashScreen {
  Q_OBJECT
 public:
  TSplashScreen(const std::string& ProductName, const std::string& Version);
  // Shows the splash and paints it at once.
  void ShowNow();
};

}  // namespace trel::ui
