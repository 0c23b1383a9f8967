#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppFolders.h"
#include "app/Common.h"
#include "app/Config.h"
#include "app/Controller.h"
#include "app/Logic.h"
#include "app/Manager.h"
#include "app/Translator.h"
#include "app/UserLocale.h"
#include "app/VariableTexts.h"
#include "ui/MainWindow.h"
#include "ui/QtBindControls.h"
#include "ui/QtUserInterface.h"

namespace {

struct TOptions {
  QString Port;
  QString Language;
  QString Screenshot;
  int ScreenshotDelayMs = 500;
  int QuitAfterMs = -1;
  bool AdapterOnly = false;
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
  parser.addOptions({port, language, screenshot, delay, quit, adapterOnly});
  parser.process(app);
  TOptions options;
  options.Port = parser.value(port);
  options.Language = parser.value(language);
  options.Screenshot = parser.value(screenshot);
  if (parser.isSet(delay)) options.ScreenshotDelayMs = parser.value(delay).toInt();
  if (parser.isSet(quit)) options.QuitAfterMs = parser.value(quit).toInt();
  options.AdapterOnly = parser.isSet(adapterOnly);
  return options;
}

void NameTheApplication() {
  QCoreApplication::setApplicationName("trelmorlo");
  QCoreApplication::setApplicationVersion(
      QString::fromStdString(trel::TCommon::BuiltInVersionInfo().ProductVersion));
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
  QApplication app(argc, argv);
  // Values are shown with the decimal separator of the user's locale.
  trel::UseUserDecimalSeparator();
  NameTheApplication();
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
  if (!options.Port.isEmpty()) config.SetRunOnlyPort(options.Port.toStdString());
  const std::string port = options.Port.isEmpty() ? config.FComPort : options.Port.toStdString();
  const std::string storedLanguage = config.FLanguage;
  std::string language = config.FLanguage;
  bool unknownLanguage = false;
  if (!options.Language.isEmpty()) {
    // The code names a folder of catalogues: only the program's own codes.
    const auto known = trel::TTranslator::KnownLanguage(options.Language.toStdString());
    unknownLanguage = !known;
    language = known.value_or("en");
  }

  trel::TManager manager;
  trel::TLogic logic(manager, common);
  {
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
      arguments.push_back(argument.toStdString());
    logic.SetArguments(std::move(arguments));
    logic.Prepare();
    // The stored setting works like the option, for a workshop PC kept for
    // adapters.
    if (config.FAdapterOnly && !logic.AdapterStandalone()) logic.SetAdapterStandalone(true);
  }
  // A fresh connection asks the warranty question again.
  manager.SetCommon(&common);
  manager.SetConfiguredPort(port);
  // A port given for this run is meant to be used now.
  if (!options.Port.isEmpty()) config.FOfflineMode = false;
  // The adapters of bound widgets; a widget that goes takes its bindings along.
  trel::ui::TQtBindControls bindControls;
  bindControls.OnControlDestroyed = [&logic](trel::IBindControl& control) {
    logic.Bindings().ForgetControl(control);
  };
  // The variables' texts follow the language from now on.
  trel::TVariableTexts variableTexts(common, logic.UIState());
  trel::TController controller(logic, config);
  trel::ui::TFormMainTrelMorlo window(logic, config, controller, bindControls);
  ui.SetParent(&window);
  logic.Start();
  // The pages are built: the extra descriptions become the controls' hints,
  // in the language shown, set after the variables' own texts.
  logic.PrepareBindingsForExtraHints();
  logic.SetShowExtraHints(config.FShowExtraHints);
  common.Translate(logic);
  window.Start(language);

  // What could not be used is told once the window is up, in its language.
  std::string problems = config.LoadProblems();
  const auto addProblem = [&problems](const std::string& text) {
    problems += (problems.empty() ? "" : "\n\n") + text;
  };
  if (unknownLanguage)
    addProblem(trel::FormatMessage(
        trel::Tr("The language code \"%s\" is not known. English texts are used."),
        {options.Language.toStdString()}));
  const std::string catalogueProblem = trel::TTranslator::Global().Problem();
  if (language != "en" && !catalogueProblem.empty())
    addProblem(trel::FormatMessage(
        trel::Tr("The texts in the language \"%s\" cannot be read: %s. English texts are used."),
        {language, catalogueProblem}));
  if (!problems.empty()) {
    std::fprintf(stderr, "%s\n", problems.c_str());
    QTimer::singleShot(0, &window, [&common, problems] { common.WarningMessage(problems); });
  }

  if (!options.Screenshot.isEmpty()) {
    // The picture, the status line, the caption and the window's place let
    // scripts and tests check what the fitter would see.
    QTimer::singleShot(options.ScreenshotDelayMs, &window, [&window, file = options.Screenshot] {
      std::printf("status: %s\n", window.StatusText().c_str());
      std::printf("caption: %s\n", window.Caption().c_str());
      const QRect frame = window.frameGeometry();
      std::printf("window: %d,%d %dx%d%s\n", frame.x(), frame.y(), frame.width(), frame.height(),
                  window.isMaximized() ? " maximized" : "");
      std::fflush(stdout);
      QApplication::exit(window.grab().save(file) ? 0 : 1);
    });
  } else if (options.QuitAfterMs >= 0) {
    QTimer::singleShot(options.QuitAfterMs, &app, &QApplication::quit);
  }
  const int result = app.exec();
  window.StorePlacement();
  // Outputs switched for a workshop test go back before the program ends.
  logic.Finalize();
  manager.Shutdown();
  if (!options.Screenshot.isEmpty() || options.QuitAfterMs >= 0) {
    // Nobody answers a box in a scripted run: one that the end of the
    // program opens (a settings file that cannot be written) closes at once.
    QTimer::singleShot(0, &app, [] { QApplication::exit(); });
  }
  // A language given for this run only is not stored (unless the fitter
  // chose another one from the menu meanwhile).
  if (!options.Language.isEmpty() && config.FLanguage == language)
    config.FLanguage = storedLanguage;
  // Every connection attempt stored its port in the manager; the next start
  // opens the one used last (unless it was given for this run only).
  config.PortUsed(manager.ConfiguredPort());
  config.SaveIniFile();
  return result;
}
