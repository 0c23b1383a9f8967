#include "Session.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace trel::ctl {

namespace {

// The main timer's period.
constexpr std::chrono::milliseconds kTick{50};

// The fall-back question of the main timer; Retry starts another round of
// attempts once, so that a policy of "yes" cannot loop for ever.
bool AskRetry(IUserInterface& UI, bool& Retried) {
  TMessageBoxRequest box;
  box.Text = "Program is unable to connect with device. Switching to OFF-LINE mode.\r\n\r\n"
             "Press Retry to reconnect.";
  box.Type = TMsgDlgType::mtWarning;
  box.Buttons = TMsgDlgButtons::mbRetryCancel;
  box.DefaultButton = mrRetry;
  if (Retried || UI.ShowMessageBox(box) != mrRetry) return false;
  Retried = true;
  return true;
}

}  // namespace

TConnectOutcome ConnectPort(TManager& Manager, IUserInterface& UI, const std::string& Port) {
  std::error_code error;
  if (!std::filesystem::exists(Port, error))
    return {TConnectResult::PortError, "no such port: " + Port};
  Manager.InitPort(Port, true, true);
  if (!Manager.Port().IsOpen()) return {TConnectResult::PortError, "cannot open port " + Port};

  bool retried = false;
  if (!Manager.Connected()) Manager.StartTimerThread();
  while (!Manager.Connected()) {
    std::this_thread::sleep_for(kTick);
    if (!Manager.OfflineFallbackDue()) continue;
    const bool wasEnabled = Manager.StopTimers();
    if (!AskRetry(UI, retried)) {
      Manager.SetOffLineMode(true);
      break;
    }
    Manager.ResetInitCommunicationErrorCount();
    Manager.RestoreTimers(wasEnabled);
  }
  Manager.StopTimers();
  if (Manager.Connected()) return {TConnectResult::Connected, {}};
  return {TConnectResult::NoDevice, "no device answered on " + Port};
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
  if (Manager.Connected()) return {TConnectResult::Connected, {}};
  // What cancelling the search dialog does: work off-line.
  Manager.SetOffLineMode(true);
  if (progress.NoPorts) return {TConnectResult::NoDevice, "no serial port found"};
  return {TConnectResult::NoDevice, "no device found on any serial port"};
}

}  // namespace trel::ctl
