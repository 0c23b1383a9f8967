#pragma once

// The firmware update procedure, as the update page and trelctl both drive
// it: checks, the fitter's confirmation, the settings question before, the
// jump into the bootloader, erasing, the block transfer, the return to the
// application, the new connection and the settings question after.
//
// Perform runs the preparation on the caller's thread and leaves the
// transfer running on the bootloader's worker; Tick (every 50 ms) follows
// it and finishes the procedure once the transfer has ended. Every failure
// leaves the procedure idle with its text shown; a failure after the erase
// leaves the device in its bootloader, where the update can be run again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "devices/bootloader/UpdateFile.h"

namespace trel {

class TCommon;
class TLogic;
class TModuleBootloader;
class TDeviceInfo;

enum class TUpdateStage : std::uint8_t {
  Idle,
  PreparingBootloader,
  Erasing,
  Transferring,
  ReturningToApplication,
  Reconnecting,
};

enum class TUpdateOutcome : std::uint8_t {
  None,        // nothing ran yet, or the procedure is running
  NotStarted,  // refused or cancelled before anything reached the device
  Failed,      // the device is left in its bootloader (or did not come back)
  Cancelled,   // the fitter cancelled the transfer; the device is in its bootloader
  Succeeded,
};

struct TFirmwareUpdateProgress {
  TUpdateStage Stage = TUpdateStage::Idle;
  int BlocksSent = 0;
  int BlocksTotal = 0;
  // Rejected blocks: in a row now, the last run, in all.
  int RejectionsActive = 0;
  int RejectionsPrevious = 0;
  int RejectionsTotal = 0;
  // Blocks whose answer was lost or damaged on the line, each sent again.
  int LostAnswers = 0;
  std::chrono::milliseconds Elapsed{0};
  // Estimated from the rate so far; unknown before the first block.
  std::optional<std::chrono::milliseconds> Remaining;

  // Truncated, as the page shows it; 0 while there is nothing to send.
  int Percent() const { return BlocksTotal > 0 ? BlocksSent * 100 / BlocksTotal : 0; }
};

// What the window's controller hooks in: the settings saved before and
// offered again after the update.
struct TFirmwareUpgradeHooks {
  // GasEcu: the gas ECU is the target. Answer 2 cancels the update.
  std::function<void(bool GasEcu, int& Answer)> OnBefore;
  // Called with Answer 1; the hook changes it when it asked the fitter
  // something, and then the procedure shows no message of its own.
  std::function<void(bool GasEcu, int& Answer)> OnAfter;
};

class TFirmwareUpdate {
 public:
  static constexpr std::chrono::milliseconds kTickInterval{50};
  static constexpr int kHookCancel = 2;
  static constexpr int kHookAnswered = 1;

  TFirmwareUpdate(TLogic& Logic, TCommon& Common);

  TFirmwareUpgradeHooks Hooks;
  std::function<void(const TFirmwareUpdateProgress&)> OnProgress;
  // Production builds skip the questions and the final message.
  bool ProductionVersion = false;

  // The target of the update: the gas ECU, or the OBD adapter.
  bool GasEcuTarget() const;
  TDeviceInfo* TargetInfo() const;

  // Runs the preparation; true when the transfer is running (drive Tick
  // until Running() turns false).
  bool Perform(const TUpdateFile& File, bool DoFastUpdate);
  // The timer's step while the transfer runs.
  void Tick();
  // Asks the bootloader to stop after the block in flight.
  void Cancel();

  bool Running() const { return FRunning; }
  TUpdateOutcome Outcome() const { return FOutcome; }
  // The text shown for the last failure, empty after success.
  const std::string& Message() const { return FMessage; }
  const TFirmwareUpdateProgress& Progress() const { return FProgress; }

  // The family check: the file is for the connected kind of device.
  bool FileMatchesDevice(const TUpdateFile& File, std::string& Warning) const;
  // The confirmation question.
  std::string ConfirmationText(const TUpdateFile& File, bool DoFastUpdate) const;

 private:
  TModuleBootloader& Boot() const;
  bool Connected() const;
  bool AskBeforeUpdate();
  bool Prepare(const TUpdateFile& File, bool DoFastUpdate);
  bool EraseDevice();
  void CleanUpAfterFailedStart();
  void Finish();
  bool ReturnToApplication();
  void EndProcedure();
  void SetSafeSpeed();
  void SetFastSpeed();
  void Fail(TUpdateOutcome Outcome, const std::string& Caption, const std::string& Text);
  void Report(TUpdateStage Stage);

  TLogic& FLogic;
  TCommon& FCommon;
  bool FRunning = false;
  bool FPollingWasRunning = false;
  TUpdateOutcome FOutcome = TUpdateOutcome::None;
  std::string FMessage;
  TFirmwareUpdateProgress FProgress;
  bool FCancelRequested = false;
  // The erase's start (the elapsed time counts from it) and the first
  // block's (the estimate of the time left).
  std::chrono::steady_clock::time_point FUpdateStartTime;
  std::chrono::steady_clock::time_point FTransferStartTime;
};

}  // namespace trel
