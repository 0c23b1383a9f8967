#include "ui/ConnectionMonitor.h"

#include "app/Common.h"
#include "app/IdentifyReport.h"
#include "app/Logic.h"
#include "app/Manager.h"
#include "app/ModuleSet.h"
#include "app/Translator.h"
#include "ui/MainWindow.h"

namespace trel::ui {
namespace {

constexpr int kMainTimerMs = 50;

// "Trel 4.4K r3, 34567-01-0319" for the first module that answered;
// "Trel (identity unknown: <session error>)" when its information could not
// be read, rather than zeros that look like a real device.
std::string IdentityText(const TIdentifyReport& Report) {
  for (const TModuleIdentity& module : Report.Modules) {
    if (!module.Compatible) continue;
    std::string text = module.Name;
    if (module.IdentityUnknown) {
      const std::string why = Report.IdentityProblem();
      return text + " (" + Tr("identity unknown") + (why.empty() ? "" : ": " + why) + ")";
    }
    const std::string& version = Report.Mode == "bootloader" ? module.Bootloader : module.Firmware;
    if (!version.empty()) text += " " + version;
    if (!module.Serial.empty()) text += ", " + module.Serial;
    return text;
  }
  return {};
}

}  // namespace

TConnectionMonitor::TConnectionMonitor(TLogic& Logic, TCommon& Common, TFormMainTrelMorlo& Window,
                                       QObject* parent)
    : QObject(parent),
      FLogic(Logic),
      FModules(Logic.Modules()),
      FManager(Logic.Manager()),
      FCommon(Common),
      FWindow(Window) {
  // A fresh connection asks the warranty question again.
  FManager.SetCommon(&FCommon);
  FMainTimer.setInterval(kMainTimerMs);
  connect(&FMainTimer, &QTimer::timeout, this, &TConnectionMonitor::Tick);
  FLogic.SetMainTimer([this] { return FMainTimer.isActive(); },
                      [this](bool On) { On ? FMainTimer.start() : FMainTimer.stop(); });
  FWindow.OnBindingErrorsClicked = [this] {
    FLogic.Bindings().SetRaiseBindingErrors(!FLogic.Bindings().RaiseBindingErrors());
    ShowBindingErrors();
  };
}

TConnectionMonitor::~TConnectionMonitor() {
  FMainTimer.stop();
  FLogic.SetMainTimer(nullptr, nullptr);
  FWindow.OnBindingErrorsClicked = nullptr;
  FManager.Shutdown();
}

void TConnectionMonitor::Connect(const std::string& Port) {
  FPort = Port;
  FWindow.SetConnectionText(TrNoop("Connecting..."), " " + Port);
  FManager.InitPort(Port, true, true);
  // The worker keeps trying while no device answers and polls once one does.
  FManager.StartTimerThread();
  ShowLinkState();
  FMainTimer.start();
}

void TConnectionMonitor::Tick() {
  if (FInTick) return;
  FInTick = true;
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } leave{FInTick};
  if (FManager.StatusChanged() || FManager.Connected() != FWasConnected) ShowLinkState();
  // A connection sequence succeeded (the first one or one after a lost
  // link): outputs a workshop test left switched go back before anything else.
  if (FManager.RefreshCommunicationRequired()) SettlePendingOutputs();
  FModules.AcknowledgeSettingsWrite();
  if (FManager.GetSessionCommunicationErrorsFound()) AskAboutSessionErrors();
  if (FManager.OfflineFallbackDue()) OfferOffLine();
  // What the worker changed since the last tick, on the page in view.
  const IBasePage* page = FLogic.GetActivePage();
  FLogic.ProcessBindingEvents(page ? page->PageName() : std::string());
  ShowBindingErrors();
}

void TConnectionMonitor::SettlePendingOutputs() {
  std::string text;
  for (const std::string& line : FLogic.SettlePendingOutputs())
    text += (text.empty() ? "" : "\n\n") + line;
  if (!text.empty()) FCommon.WarningMessage(text);
}

void TConnectionMonitor::ShowBindingErrors() {
  const TBindingRegistry& bindings = FLogic.Bindings();
  FWindow.ShowBindingErrors(bindings.BindingErrorsVisible(), bindings.BindingErrorsCaption());
}

void TConnectionMonitor::AskAboutSessionErrors() {
  const bool wasEnabled = FManager.StopTimers();
  switch (FManager.DisplaySessionCommandErrors(FCommon)) {
    case mrCancel:
      FLogic.GoOffLine();
      break;
    case mrYes:  // the update page comes with the firmware update; reconnect until then
    case mrNo:
      Reconnect();
      break;
    case mrRefused:
      FManager.SetSessionCommunicationErrorsFound();
      FManager.RestoreTimers(wasEnabled);
      break;
    default:
      FManager.RestoreTimers(wasEnabled);
      break;
  }
  ShowLinkState();
}

void TConnectionMonitor::Reconnect() {
  FManager.SetOffLineMode(false);
  FManager.ResetInitCommunicationErrorCount();
  FManager.InitPort(FPort, true, true);
  FManager.StartTimerThread();
}

void TConnectionMonitor::ShowLinkState() {
  FWasConnected = FManager.Connected();
  if (FManager.OffLineMode()) {
    FWindow.SetConnectionText(TrNoop("OFF-LINE mode"), {});
    return;
  }
  if (!FWasConnected) {
    FWindow.SetConnectionText(TrNoop("Not connected"), " (" + FPort + ")");
    return;
  }
  // The identity records are read with the worker paused.
  const bool wasEnabled = FManager.StopTimers();
  const std::string identity = IdentityText(BuildIdentifyReport(FModules));
  FManager.RestoreTimers(wasEnabled);
  FWindow.SetConnectionText(
      FManager.BootloaderMode() ? TrNoop("Firmware updater mode:") : TrNoop("Connected:"),
      " " + identity + " (" + FPort + ")");
}

// The program goes off-line first and then offers to try again, so that a
// refused or unanswered box never leaves the worker stopped.
void TConnectionMonitor::OfferOffLine() {
  FManager.StopTimers();
  FManager.SetOffLineMode(true);
  ShowLinkState();
  const TModalResult answer = FCommon.RetryCancelQuestion(
      Tr("Program is unable to connect with device. Switching to OFF-LINE mode.") + "\n\n" +
          Tr("Press Retry to reconnect."),
      {}, true, true);
  if (answer == mrRetry || answer == mrRefused) Reconnect();
  ShowLinkState();
}

}  // namespace trel::ui
