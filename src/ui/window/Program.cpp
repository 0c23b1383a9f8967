#include "ui/window/Program.h"

#include <QFileDialog>

#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/CrashReport.h"
#include "app/core/LinkSpeed.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/files/SettingsFileFlows.h"
#include "app/i18n/Translator.h"
#include "app/i18n/VariableTexts.h"
#include "recorder/DataRecorder.h"
#include "recorder/RecorderActions.h"
#include "ui/pages/InOutPages.h"
#include "ui/pages/OBDTroubleCodesPages.h"
#include "ui/pages/PageRegistry.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtSettingsFileHost.h"

namespace trel::ui {

TProgram::TProgram(IUserInterface& UI, ISystemShell& Shell, TAppFolderRoots Roots, TProgramRun Run)
    : FRun(std::move(Run)) {
  FCommon = std::make_unique<TCommon>(UI, Shell, Roots);
  FCommon->ReadVersionInfo();
  FConfig = std::make_unique<TConfig>(*FCommon, Roots);
  FConfig->Init(FCommon->DefaultProductName());
  FCrashReportFolder = TCrashReport::FolderOf(FConfig->DataDir());
  FConfig->LoadIniFile();
  // Choices of this run are not stored: the fitter's own port and language
  // stay in the settings file.
  if (!FRun.Port.empty()) FConfig->SetRunOnlyPort(FRun.Port);
  FStoredLanguage = FLanguage = FConfig->FLanguage;
  if (!FRun.Language.empty()) {
    // The code names a folder of catalogues: only the program's own codes.
    const auto known = TTranslator::KnownLanguage(FRun.Language);
    FUnknownLanguage = !known;
    FLanguage = known.value_or("en");
  }

  FManager = std::make_unique<TManager>();
  ApplyFastBaudRates(*FConfig, *FManager);
  FLogic = std::make_unique<TLogic>(*FManager, *FCommon);
  FLogic->SetArguments(FRun.Arguments);
  FLogic->Prepare();
  // The stored setting works like the option, for a workshop PC kept for
  // adapters.
  if ((FRun.AdapterOnly || FConfig->FAdapterOnly) && !FLogic->AdapterStandalone())
    FLogic->SetAdapterStandalone(true);
  // A fresh connection asks the warranty question again.
  FManager->SetCommon(FCommon.get());
  FManager->SetConfiguredPort(FRun.Port.empty() ? FConfig->FComPort : FRun.Port);
  // A port given for this run is meant to be used now.
  if (!FRun.Port.empty()) FConfig->FOfflineMode = false;
  // The adapters of bound widgets; a widget that goes takes its bindings along.
  FBindControls = std::make_unique<TQtBindControls>();
  FBindControls->OnControlDestroyed = [this](IBindControl& Control) {
    FLogic->Bindings().ForgetControl(Control);
  };
  // The variables' texts follow the language from now on.
  FVariableTexts = std::make_unique<TVariableTexts>(*FCommon, FLogic->UIState());
  FController = std::make_unique<TController>(*FLogic, *FConfig);
  FController->SetFixedPort(!FRun.Port.empty());
  FRecorder = std::make_unique<TDataRecorder>(
      [this](TVariableRecList& List) { FManager->AddRecorderVariables(List); }, nullptr);
  FRecorderActions = std::make_unique<TRecorderActions>(*FLogic, *FCommon, *FRecorder);
  FRecorderActions->Prepare();
  FWindow = std::make_unique<TFormMainTrelMorlo>(*FLogic, *FConfig, *FController, *FBindControls);
  FSettingsFileHost =
      std::make_unique<TQtSettingsFileHost>(*FWindow, *FController, FWindow->Pages());
  FSettingsFileFlows = std::make_unique<TSettingsFileFlows>(*FLogic, *FConfig, *FSettingsFileHost);
  WireSettingsFileActions();
  WireRecorderActions();
  // The pages that are built so far; every other leaf shows its notice.
  TPageContext pages{*FLogic, *FController, *FWindow, *FBindControls};
  AddRegisteredPages(pages);
}

TProgram::~TProgram() {
  // The window goes first: its widgets hold bindings and the controller's
  // actions.
  FWindow.reset();
  FController->OnQuerySaveSettingsFile = nullptr;
}

TOBDTroubleCodesPages& TProgram::OBDTroubleCodesPages() const {
  return *FWindow->findChild<TOBDTroubleCodesPages*>();
}

void TProgram::WireSettingsFileActions() {
  TSettingsFileFlows& flows = *FSettingsFileFlows;
  FController->OnQuerySaveSettingsFile = [&flows](bool Force) {
    return flows.QuerySaveSettingsFile(Force);
  };
  TController& controller = *FController;
  controller.On("ActFileSaveConfig", [&flows] { flows.PerformSaveConfigFile(); });
  controller.On("ActFileSaveConfigFile", [&flows] { flows.PerformSaveConfigFile(); });
  controller.On("ActFileLoadConfig", [&flows] { flows.LoadConfig(); });
  controller.On("ActFileLoadConfigFile", [&flows] { flows.LoadConfigFile(true); });
}

void TProgram::WireRecorderActions() {
  TRecorderActions& recorder = *FRecorderActions;
  QWidget* window = FWindow.get();
  TController& controller = *FController;
  // "Text|pattern|Text|pattern" as Qt's "Text;;Text" (the texts carry
  // their patterns).
  const auto filter = [] {
    const QStringList parts = QString::fromStdString(TRecorderActions::FileFilter()).split('|');
    QStringList texts;
    for (qsizetype i = 0; i < parts.size(); i += 2) texts << parts[i];
    return texts.join(";;");
  };
  controller.On("ActRecordStart", [&recorder] { recorder.Start(); });
  controller.On("ActRecordStop", [&recorder] { recorder.Stop(); });
  controller.On("ActRecordClear", [&recorder] { recorder.Clear(); });
  controller.On("ActRecordReset", [&recorder] { recorder.Reset(); });
  controller.On("ActRecordSave", [this, &recorder, window, filter] {
    const QString file = QFileDialog::getSaveFileName(
        window, QString(), QString::fromStdString(FConfig->DataDir().string()), filter());
    if (!file.isEmpty()) recorder.Save(file.toStdString());
  });
  controller.On("ActRecordLoad", [this, &recorder, window, filter] {
    const QString file = QFileDialog::getOpenFileName(
        window, QString(), QString::fromStdString(FConfig->DataDir().string()), filter());
    if (!file.isEmpty()) recorder.Load(file.toStdString());
  });
}

void TProgram::Start() {
  FLogic->Start();
  // The pages are built: the extra descriptions become the controls' hints,
  // in the language shown, set after the variables' own texts.
  FLogic->PrepareBindingsForExtraHints();
  FLogic->SetShowExtraHints(FConfig->FShowExtraHints);
  FCommon->Translate(*FLogic);
  FWindow->Start(FLanguage);
}

std::string TProgram::Problems() const {
  std::string problems = FConfig->LoadProblems();
  const auto add = [&problems](const std::string& Text) {
    problems += (problems.empty() ? "" : "\n\n") + Text;
  };
  if (FUnknownLanguage)
    add(FormatMessage(Tr("The language code \"%s\" is not known. English texts are used."),
                      {FRun.Language}));
  const std::string catalogueProblem = TTranslator::Global().Problem();
  if (FLanguage != "en" && !catalogueProblem.empty())
    add(FormatMessage(
        Tr("The texts in the language \"%s\" cannot be read: %s. English texts are used."),
        {FLanguage, catalogueProblem}));
  return problems;
}

void TProgram::Finish() {
  FWindow->StorePlacement();
  // Outputs switched for a workshop test go back before the program ends.
  FLogic->Finalize();
  FManager->Shutdown();
  // A language given for this run only is not stored (unless the fitter
  // chose another one from the menu meanwhile).
  if (!FRun.Language.empty() && FConfig->FLanguage == FLanguage)
    FConfig->FLanguage = FStoredLanguage;
  // Every connection attempt stored its port in the manager; the next start
  // opens the one used last (unless it was given for this run only).
  FConfig->PortUsed(FManager->ConfiguredPort());
  FConfig->SaveIniFile();
}

}  // namespace trel::ui
