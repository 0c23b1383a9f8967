#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppFolders.h"
#include "app/core/Common.h"
#include "app/core/CrashReport.h"
#include "app/i18n/Translator.h"
#include "app/i18n/UserLocale.h"
#include "ui/dialogs/CrashReportDialog.h"
#include "ui/widgets/AccessibleNames.h"
#include "ui/window/CrashSafeApplication.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"
#include "ui/window/QtUserInterface.h"
#include "ui/window/SplashScreen.h"

namespace {

struct TOptions {
  QString Port;
  QString Language;
  QString Screenshot;
  int ScreenshotDelayMs = 500;
  int QuitAfterMs = -1;
  bool AdapterOnly = false;
  bool Timing = false;
  QString ShowPage;
  QString SplashPicture;
  bool Dark = false;
};

// Reports when the window has first been drawn.
class TFirstPaint : public QObject {
 public:
  explicit TFirstPaint(std::chrono::steady_clock::time_point Start) : FStart(Start) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !FDone) {
      FDone = true;
      const auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - FStart);
      std::printf("cold start: %.0f ms to the first drawn window\n", ms.count());
      std::fflush(stdout);
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::chrono::steady_clock::time_point FStart;
  bool FDone = false;
};

TOptions ParseOptions(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption port("port", "Serial port to open (a device path).", "path");
  QCommandLineOption language("language", "Language code (en, pl, de, ...).", "code");
  QCommandLineOption screenshot("screenshot",
                                "Save a picture of the main window to <file> and quit.", "file");
  QCommandLineOption delay("screenshot-delay", "Wait <ms> before the screenshot (500).", "ms");
  QCommandLineOption quit("quit-after", "Quit after <ms> milliseconds.", "ms");
  QCommandLineOption adapterOnly("adapter-only",
                                 "Work with the OBD adapter alone (no gas ECU behind it).");
  QCommandLineOption showPage(
      "show-page", "Open the page <name> (before the screenshot, if one is taken).", "name");
  QCommandLineOption timing("timing",
                            "Print the start time and the main timer's tick times on stdout.");
  QCommandLineOption splashPicture(
      "splash-picture", "Save a picture of the splash screen to <file> and quit.", "file");
  QCommandLineOption dark("dark",
                          "Show the window in dark colours, as on a dark desktop (for pictures).");
  parser.addOptions({port, language, screenshot, delay, quit, adapterOnly, timing, showPage,
                     splashPicture, dark});
  parser.process(app);
  TOptions options;
  options.Port = parser.value(port);
  options.Language = parser.value(language);
  options.Screenshot = parser.value(screenshot);
  if (parser.isSet(delay)) options.ScreenshotDelayMs = parser.value(delay).toInt();
  if (parser.isSet(quit)) options.QuitAfterMs = parser.value(quit).toInt();
  options.AdapterOnly = parser.isSet(adapterOnly);
  options.Timing = parser.isSet(timing);
  options.ShowPage = parser.value(showPage);
  options.SplashPicture = parser.value(splashPicture);
  options.Dark = parser.isSet(dark);
  return options;
}

void NameTheApplication() {
  QCoreApplication::setApplicationName("trelmorlo");
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(trel::TCommon::BuiltInVersionInfo().ProductVersion));
}

// The colours of a dark desktop, so that pictures can show how the window
// reads on one (the program otherwise takes the desktop's own).
void UseDarkColours(QApplication& App) {
  App.setStyle(QStyleFactory::create("Fusion"));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(55, 55, 60));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  App.setPalette(dark);
}

// --help and --version answer anywhere, a terminal without a display too.
bool AsksForHelpOrVersion(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "--help-all" ||
        argument == "--version" || argument == "-v")
      return true;
  }
  return false;
}

// Without a display (and no platform chosen) Qt's platform plugin would
// abort the program; it is told instead.
bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto started = std::chrono::steady_clock::now();
  // A crash from here on leaves a report (on standard error until the data
  // folder is known).
  trel::TCrashReport::Install();
  trel::TCrashReport::SetProgramVersion(trel::TCommon::BuiltInVersionInfo().ProductVersion);
  if (AsksForHelpOrVersion(argc, argv)) {
    QCoreApplication core(argc, argv);
    NameTheApplication();
    ParseOptions(core);  // prints the help or the version and ends the program
    return 0;
  }
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "trelmorlo: %s\n",
                 trel::Tr("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                          "is set); start it on a desktop, or without a window with "
                          "QT_QPA_PLATFORM=offscreen")
                     .c_str());
    return 2;
  }
  trel::ui::TCrashSafeApplication app(argc, argv);
  trel::ui::InstallAccessibleValues();
  // Values are shown with the decimal separator of the user's locale.
  trel::UseUserDecimalSeparator();
  NameTheApplication();
  const TOptions options = ParseOptions(app);
  if (options.Dark) UseDarkColours(app);

  const trel::TVersionInfo& version = trel::TCommon::BuiltInVersionInfo();
  if (!options.SplashPicture.isEmpty())
    return trel::ui::SplashPixmap(version.ProductName, version.ProductVersion)
                   .save(options.SplashPicture)
               ? 0
               : 1;
  // Not in a scripted picture of the window, which it would cover.
  std::unique_ptr<trel::ui::TSplashScreen> splash;
  if (options.Screenshot.isEmpty()) {
    splash = std::make_unique<trel::ui::TSplashScreen>(version.ProductName, version.ProductVersion);
    splash->ShowNow();
  }

  trel::ui::TQtUserInterface ui;
  trel::ui::TQtSystemShell shell;
  trel::ui::TProgramRun run;
  run.Port = options.Port.toStdString();
  run.Language = options.Language.toStdString();
  run.AdapterOnly = options.AdapterOnly;
  for (const QString& argument : QCoreApplication::arguments())
    run.Arguments.push_back(argument.toStdString());
  trel::ui::TProgram program(ui, shell, trel::TAppFolderRoots::FromSystem(), std::move(run));
  trel::TCrashReport::SetFolder(program.CrashReportFolder());
  trel::TCrashReport::SetProgramVersion(
      program.Common().FormatProgramVersion(trel::TProgramFormatOption::pfoFull));
  trel::ui::TFormMainTrelMorlo& window = program.Window();
  ui.SetParent(&window);
  TFirstPaint firstPaint(started);
  if (options.Timing) {
    window.installEventFilter(&firstPaint);
    window.MeasureTicks();
  }
  program.Start();
  if (splash) splash->finish(&window);

  // What could not be used is told once the window is up, in its language.
  if (const std::string problems = program.Problems(); !problems.empty()) {
    std::fprintf(stderr, "%s\n", problems.c_str());
    QTimer::singleShot(0, &window,
                       [&program, problems] { program.Common().WarningMessage(problems); });
  }

  const bool scripted = !options.Screenshot.isEmpty() || options.QuitAfterMs >= 0;
  // A report the last crash left is offered once the window is up; a
  // scripted run has nobody to offer it to, and leaves it for the next.
  if (!scripted) {
    QTimer::singleShot(0, &window, [&window, &shell, folder = program.CrashReportFolder()] {
      trel::ui::TCrashReportDialog::OfferPending(folder, shell, &window);
    });
  }

  if (!options.Screenshot.isEmpty()) {
    // The picture, the status line, the caption and the window's place let
    // scripts and tests check what the fitter would see.
    QTimer::singleShot(options.ScreenshotDelayMs, &window,
                       [&window, file = options.Screenshot, page = options.ShowPage] {
                         if (!page.isEmpty()) {
                           window.ChangePage(page.toStdString(), nullptr, true);
                           QApplication::processEvents();
                         }
                         std::printf("status: %s\n", window.StatusText().c_str());
                         std::printf("caption: %s\n", window.Caption().c_str());
                         const QRect frame = window.frameGeometry();
                         std::printf("window: %d,%d %dx%d%s\n", frame.x(), frame.y(), frame.width(),
                                     frame.height(), window.isMaximized() ? " maximized" : "");
                         std::fflush(stdout);
                         QApplication::exit(window.grab().save(file) ? 0 : 1);
                       });
  } else {
    // A page to watch, for a timing run say.
    if (!options.ShowPage.isEmpty())
      QTimer::singleShot(0, &window, [&window, page = options.ShowPage] {
        window.ChangePage(page.toStdString(), nullptr, true);
      });
    if (options.QuitAfterMs >= 0)
      QTimer::singleShot(options.QuitAfterMs, &app, &QApplication::quit);
  }
  const int result = app.exec();
  if (scripted) {
    // Nobody answers a box in a scripted run: one that the end of the
    // program opens (a settings file that cannot be written) closes at once.
    QTimer::singleShot(0, &app, [] { QApplication::exit(); });
  }
  program.Finish();
  if (options.Timing) std::printf("%s\n", window.TickTimingReport().c_str());
  return result;
}
