#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "ui/MainWindow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("trelmorlo");

  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption portOption("port", "Serial port to open (a device path).", "path");
  QCommandLineOption screenshotOption(
      "screenshot", "Save a picture of the main window to <file> and quit.", "file");
  QCommandLineOption quitOption("quit-after", "Quit after <ms> milliseconds.", "ms");
  parser.addOptions({portOption, screenshotOption, quitOption});
  parser.process(app);

  trel::ui::TFormMainTrelMorlo window;
  if (parser.isSet(portOption)) {
    window.SetConnectionText(QObject::tr("Not connected (port %1)").arg(parser.value(portOption)));
  }
  window.show();

  if (parser.isSet(screenshotOption)) {
    const QString file = parser.value(screenshotOption);
    QTimer::singleShot(500, &window, [&window, file] {
      const bool saved = window.grab().save(file);
      QApplication::exit(saved ? 0 : 1);
    });
  } else if (parser.isSet(quitOption)) {
    QTimer::singleShot(parser.value(quitOption).toInt(), &app, &QApplication::quit);
  }
  return app.exec();
}
