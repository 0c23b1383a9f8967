#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "app/AppFolders.h"
#include "app/Common.h"
#include "app/Config.h"
#include "app/Manager.h"
#include "app/ModuleSet.h"
#include "ui/ConnectionMonitor.h"
#include "ui/MainWindow.h"
#include "ui/QtUserInterface.h"

namespace {

struct TOptions {
  QString Port;
  QString Language;
  QString Screenshot;
  int ScreenshotDelayMs = 500;
  int QuitAfterMs = -1;
};

TOptions ParseOptions(const QApplication& app) {
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption port("port", "Serial port to open (a device path).", "path");
  QCommandLineOption language("language", "Language code (en, pl, de, ...).", "code");
  QCommandLineOption screenshot("screenshot",
                                "Save a picture of the main window to <file> and quit.", "file");
  QCommandLineOption delay("screenshot-delay", "Wait <ms> before the screenshot (500).", "ms");
  QCommandLineOption quit("quit-after", "Quit after <ms> milliseconds.", "ms");
  parser.addOptions({port, language, screenshot, delay, quit});
  parser.process(app);
  TOptions options;
  options.Port = parser.value(port);
  options.Language = parser.value(language);
  options.Screenshot = parser.value(screenshot);
  if (parser.isSet(delay)) options.ScreenshotDelayMs = parser.value(delay).toInt();
  if (parser.isSet(quit)) options.QuitAfterMs = parser.value(quit).toInt();
  return options;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("trelmorlo");
  const TOptions options = ParseOptions(app);

  trel::ui::TQtUserInterface ui;
  trel::ui::TQtSystemShell shell;
  const trel::TAppFolderRoots roots = trel::TAppFolderRoots::FromSystem();
  trel::TCommon common(ui, shell, roots);
  common.ReadVersionInfo();
  trel::TConfig config(common, roots);
  config.Init(common.DefaultProductName());
  config.LoadIniFile();
  // Command-line choices hold for this run only; the stored settings keep
  // the fitter's own port and language.
  const std::string port =
      options.Port.isEmpty() ? config.FComPort : options.Port.toStdString();
  const std::string language =
      options.Language.isEmpty() ? config.FLanguage : options.Language.toStdString();

  trel::ui::TFormMainTrelMorlo window;
  ui.SetParent(&window);
  common.Translate(window);
  if (!language.empty()) common.SetLanguage(language);
  window.show();

  trel::TManager manager;
  trel::TModuleSet modules(manager);
  trel::ui::TConnectionMonitor monitor(modules, common, window);
  if (config.FOfflineMode && options.Port.isEmpty())
    manager.SetOffLineMode(true);
  else
    monitor.Connect(port);

  if (!options.Screenshot.isEmpty()) {
    // The picture and the status line let scripts and tests check what the
    // fitter would see.
    QTimer::singleShot(options.ScreenshotDelayMs, &window, [&window, file = options.Screenshot] {
      std::printf("status: %s\n", window.ConnectionLabelText().c_str());
      std::fflush(stdout);
      QApplication::exit(window.grab().save(file) ? 0 : 1);
    });
  } else if (options.QuitAfterMs >= 0) {
    QTimer::singleShot(options.QuitAfterMs, &app, &QApplication::quit);
  }
  const int result = app.exec();
  config.SaveIniFile();
  return result;
}
