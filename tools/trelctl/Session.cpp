#include "Session.h"

#include <chrono>
#include <thread>

#include "Output.h"
#include "app/core/PortError.h"
#include "app/i18n/Translator.h"

namespace trel::ctl {

namespace {

// How often a port search is looked at.
constexpr std::chrono::milliseconds kTick{50};

// The fall-back question of the main timer; Retry starts another round of
// attempts once, so that a policy of "yes" cannot loop for ever.
bool AskRetry(IUserInterface& UI, bool& Retried) {
  TMessageBoxRequest box;
  box.Text = Tr("Program is unable to connect with device. Switching to OFF-LINE mode.") +
             "\r\n\r\n" + Tr("Press Retry to reconnect.");
  box.Type = TMsgDlgType::mtWarning;
  box.Buttons = TMsgDlgButtons::mbRetryCancel;
  box.DefaultButton = mrRetry;
  if (Retried || UI.ShowMessageBox(box) != mrRetry) return false;
  Retried = true;
  return true;
}

TConnectOutcome NoDevice(const std::string& Text) {
  return {TConnectResult::NoDevice, Text, "no-device"};
}

}  // namespace

TConnectOutcome ConnectPort(TManager& Manager, IUserInterface& UI, const std::string& Port) {
  Manager.InitPort(Port, true, true);
  bool retried = false;
  while (Manager.Port().IsOpen() && !Manager.Connected()) {
    if (Manager.OfflineFallbackDue()) {
      if (!AskRetry(UI, retried)) {
        Manager.SetOffLineMode(true);
        break;
      }
      Manager.ResetInitCommunicationErrorCount();
    }
    std::this_thread::sleep_for(TManager::kReconnectBackOff);
    // As the poll worker does: the device may be back behind the same path
    // on a new terminal (a cable plugged in again).
    Manager.Port().Close();
    Manager.InitPort(Port, true, true);
  }
  if (Manager.Connected()) return {TConnectResult::Connected, {}, {}};
  if (!Manager.Port().IsOpen()) {
    const TPortError error = DescribePortError(Port, Manager.Port().LastOpenError());
    return {TConnectResult::PortError, error.Text, PortErrorName(error.Kind)};
  }
  return NoDevice(FormatMessage(Tr("no device answered on %s"), {Port}));
}

bool Reconnect(TManager& Manager, const std::string& Port) {
  constexpr int kAttempts = 6;  // three seconds at the worker's pace
  // The port is opened afresh at least once even where a late answer made
  // the manager take the device back: a module that lost its device stays
  // silent until the device is identified again.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::this_thread::sleep_for(TManager::kReconnectBackOff);
    Manager.Port().Close();
    Manager.ChooseReconnectSpeed();
    Manager.InitPort(Port, true, false);
    if (Manager.DeviceCompatible()) break;
  }
  Manager.StopTimers();
  return Manager.DeviceCompatible();
}

TConnectOutcome SearchPorts(TManager& Manager,
                            const std::function<void(const TSearchPortProgress&)>& Progress) {
  Manager.SearchPortStart();
  int lastStep = -1;
  TSearchPortProgress progress;
  do {
    std::this_thread::sleep_for(kTick);
    progress = Manager.SearchPortProgress();
    if (progress.Step != lastStep && Progress) Progress(progress);
    lastStep = progress.Step;
  } while (progress.InProgress);
  if (Manager.Connected()) return {TConnectResult::Connected, {}, {}};
  // What cancelling the search dialog does: work off-line.
  Manager.SetOffLineMode(true);
  if (progress.NoPorts) return NoDevice(Tr("no serial port found"));
  return NoDevice(Tr("no device found on any serial port"));
}

}  // namespace trel::ctl
