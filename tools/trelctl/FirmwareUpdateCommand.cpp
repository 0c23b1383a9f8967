/*
 * Writes one update file into a device through a port or a searched-for device, and reports the
 * outcome. Run keeps a fixed order: parse the options, check the file off-line, connect, check the
 * file against the connected bootloader, then drive a TFirmwareUpdate. The update's hooks call
 * SaveSettingsBefore and OfferSettingsAfter, its OnProgress callback prints stage headings and the
 * bar, and FollowTransfer polls Tick until it stops. TryAgain can start another run, up to
 * kUpdateRuns in all. FRun gathers what each step learned, and Report turns it into the output and
 * the exit code.
 */
#include "FirmwareUpdateCommand.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "FirmwareCheck.h"
#include "Output.h"
#include "Settings.h"
#include "StopSignals.h"
#include "app/core/Config.h"
#include "app/i18n/Translator.h"
#include "app/procedures/FirmwareUpdate.h"
#include "devices/DeviceInfo.h"
#include "devices/TextFormat.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Formatting.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;
// With 1640 of 3641 blocks sent, the bar holds 30*1640/3641 = 13 '#' and 17 '.'.
constexpr int kBarWidth = 30;
// Runs of the update in one command: a line bad enough to fail three in a
// row wants its cable seen to, not more tries.
constexpr int kUpdateRuns = 3;

// Milliseconds are truncated to whole seconds, and minutes are not wrapped into hours: 42500 ms
// gives "00:42" and 75 minutes give "75:00".
std::string Minutes(std::chrono::milliseconds Time) {
  const long long seconds = Time.count() / 1000;
  return FormatPlain("%.02lld:%.02lld", seconds / 60, seconds % 60);
}

// "[#####.....]  45%  1640/3641 blocks  1.9 kB/s  00:42 left"
std::string ProgressLine(const TFirmwareUpdateProgress& P) {
  // Multiplying before dividing keeps the integer result from dropping to zero. A zero total gives
  // an empty bar instead of a division by zero.
  const int filled = P.BlocksTotal > 0 ? kBarWidth * P.BlocksSent / P.BlocksTotal : 0;
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                     FormatPlain("%3d%%  %d/%d ", P.Percent(), P.BlocksSent, P.BlocksTotal) +
                     Tr("blocks");
  const double seconds = static_cast<double>(P.Elapsed.count()) / 1000.0;
  // Bytes are blocks times kUpdateBlockSize, and kB means 1000 bytes. The rate is left out while
  // no time has passed.
  if (seconds > 0)
    line += FormatPlain("  %.1f kB/s", P.BlocksSent * kUpdateBlockSize / 1000.0 / seconds);
  if (P.Remaining) line += "  " + FormatMessage(Tr("%s left"), {Minutes(*P.Remaining)});
  // The rejection counters are shown only once there has been at least one rejection.
  if (P.RejectionsTotal > 0)
    line += "  " + FormatPlain("a:%d/p:%d/s:%d", P.RejectionsActive, P.RejectionsPrevious,
                               P.RejectionsTotal);
  if (P.LostAnswers > 0)
    line += "  " + FormatMessage(Tr("answers lost: %s"), {std::to_string(P.LostAnswers)});
  return line;
}

// An empty result tells the progress callback to print no heading for that stage.
std::string StageText(TUpdateStage Stage) {
  switch (Stage) {
    case TUpdateStage::PreparingBootloader:
      return Tr("Preparing bootloader...");
    case TUpdateStage::Erasing:
      return Tr("Erasing the application area...");
    case TUpdateStage::Transferring:
      return Tr("Sending the firmware...");
    case TUpdateStage::ReturningToApplication:
      return Tr("Preparing application...");
    case TUpdateStage::Reconnecting:
      return Tr("Connecting to the updated device...");
    default:
      return {};
  }
}

// Any outcome not listed, NotStarted among them, is reported as "not-started".
std::string OutcomeKey(TUpdateOutcome Outcome) {
  switch (Outcome) {
    case TUpdateOutcome::Succeeded:
      return "updated";
    case TUpdateOutcome::Cancelled:
      return "cancelled";
    case TUpdateOutcome::Failed:
      return "failed";
    default:
      return "not-started";
  }
}

// A name for the settings saved before the update, unique to the second.
std::filesystem::path SettingsFileName(const std::filesystem::path& Folder,
                                       const std::string& Release) {
  // The stamp is year, month, day, hour, minute and second in local time, so saved files sort by
  // when they were made.
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  return Folder / ("before-update-" + Release + "-" + stamp + ".xsf");
}

// What one run did, for the report.
struct TUpdateRun {
  // Before and After stay empty when the device was not compatible at the time. An empty
  // SettingsFile means no settings were saved.
  std::string File, Port, Before, After, SettingsFile;
  // The fitter asked for the saved settings back, and whether the device
  // took every one of them.
  bool SettingsAsked = false;
  bool SettingsRestored = false;
};

class TFirmwareUpdateCommand {
 public:
  // Only a reference to Options is kept, so the options must outlive the command.
  // RunFirmwareUpdate uses the command within its own call.
  TFirmwareUpdateCommand(const TOptions& Options, std::string File) : FOptions(Options) {
    FRun.File = std::move(File);
  }
  int Run();

 private:
  int CheckFile();
  int Connect();
  void SaveSettingsBefore(bool GasEcu, int& Answer);
  void OfferSettingsAfter(bool GasEcu, int& Answer);
  void ShowProgress(TFirmwareUpdate& Update);
  void FollowTransfer(TFirmwareUpdate& Update);
  // After a failed transfer that left the device in its bootloader: the
  // failure told, and whether the fitter wants another run.
  bool TryAgain(const TFirmwareUpdate& Update);
  int Report(const TFirmwareUpdate& Update);
  std::string FirmwareNow() const;

  const TOptions& FOptions;
  TUpdateRun FRun;
  std::unique_ptr<TSettingsCore> FCore;
  std::unique_ptr<TUpdateFile> FFile;
  std::optional<int> FCustomisation;
  // Decides between a bar redrawn in place with "\r" and occasional whole lines for a log.
  bool FTerminal = ::isatty(STDERR_FILENO) != 0;
  // The last stage reported, so a heading is printed only when the stage changes.
  TUpdateStage FShown = TUpdateStage::Idle;
};

int TFirmwareUpdateCommand::Run() {
  std::string problem;
  FCustomisation = ReadCustomisation(FOptions, problem);
  if (!problem.empty()) return Fail(FOptions, kExitUsage, "usage", problem);
  // The condition is true both when neither --port nor --search is given and when both are, so
  // exactly one of them is required.
  if (FOptions.Port.empty() == !FOptions.Search)
    return Fail(FOptions, kExitUsage, "usage",
                Tr("firmware update needs either --port PATH or --search"));
  // Well formed before anything is connected.
  FFile = std::make_unique<TUpdateFile>(FRun.File);
  // A failed check with an empty message does not stop the command here, and the check against the
  // device decides later.
  if (!TUpdateFileCheck(TUpdateFileContext{true, 0, FCustomisation}).Check(*FFile, problem, true) &&
      !problem.empty())
    return Fail(FOptions, kExitDifference, "invalid-file", FRun.File + ": " + problem);
  // CheckFile needs the connected device's bootloader, so it can only run after Connect.
  if (const int failed = Connect(); failed != kExitDone) return failed;
  if (const int failed = CheckFile(); failed != kExitDone) return failed;

  TFirmwareUpdate update(FCore->Logic, FCore->Common);
  // The hooks capture this. The command outlives the local update, so the captures stay valid.
  update.Hooks.OnBefore = [this](bool GasEcu, int& Answer) { SaveSettingsBefore(GasEcu, Answer); };
  update.Hooks.OnAfter = [this](bool GasEcu, int& Answer) { OfferSettingsAfter(GasEcu, Answer); };
  FRun.Before = FirmwareNow();
  // Lives until Run returns, so it covers every run, the retry questions and the report.
  const TStopSignals signals;
  ShowProgress(update);
  if (update.Perform(*FFile, FOptions.FirmwareFast)) FollowTransfer(update);
  // At most kUpdateRuns runs in all, that is the first one and two more. TryAgain is asked only
  // while run is below the limit.
  for (int run = 1; run < kUpdateRuns && TryAgain(update); ++run)
    if (update.Perform(*FFile, FOptions.FirmwareFast)) FollowTransfer(update);
  return Report(update);
}

int TFirmwareUpdateCommand::Connect() {
  {
    // Every worker the core starts keeps Ctrl-C away from its exchanges.
    const TStopSignalsBlocked blocked;
    // The blocking ends at the closing brace, so only the core's construction runs with the stop
    // signals blocked.
    FCore = std::make_unique<TSettingsCore>(Policy(FOptions));
  }
  FCore->UI.Begin(TSettingsUI::TMode::Ask);
  // Connect gives an exit code on failure and nullopt once connected.
  if (const std::optional<int> failed = ctl::Connect(FOptions, FCore->Manager, FCore->UI))
    return *failed;
  FRun.Port = FCore->Manager.Port().ComDevice();
  if (FCore->Manager.BootloaderMode())
    std::cerr << Tr("The device is in its bootloader: the update goes on from there.") << "\n";
  return kExitDone;
}

// The file against the device now connected: its bootloader generation and
// the product's oldest firmware.
int TFirmwareUpdateCommand::CheckFile() {
  const TModuleBootloader& boot = FCore->Logic.Modules().ModuleBootloader();
  std::string error;
  // When the check fails, the verdict picks a clearer message. Any other verdict keeps the error
  // the check wrote.
  if (boot.CheckUpdateFile(*FFile, error, true, FCustomisation)) return kExitDone;
  const TDeviceInfo* target = boot.DeviceInfo();
  // Bootloader 0 is shown when the bootloader reports no device info.
  const int deviceBootloader = target ? target->BootMainVersion().IntValue() : 0;
  switch (FFile->Verdict) {
    case TUpdateFileVerdict::WrongBootloader:
      error = FormatMessage(Tr("the file is built for bootloader %s, the device has bootloader %s"),
                            {std::to_string(FFile->Bootloader), std::to_string(deviceBootloader)});
      break;
    case TUpdateFileVerdict::BelowMinimum:
      error = Tr("the firmware is older than this product accepts");
      break;
    case TUpdateFileVerdict::UnknownDevice:
      error = Tr("the file is for no device the program updates");
      break;
    default:
      break;
  }
  return Fail(FOptions, kExitDifference, "invalid-file", FRun.File + ": " + error);
}

std::string TFirmwareUpdateCommand::FirmwareNow() const {
  TModuleTrel& trel = FCore->Logic.Modules().ModuleTrel();
  // Empty while the device is not compatible. Report then shows "-" in text and null in JSON.
  if (!FCore->Manager.DeviceCompatible()) return {};
  return trel.GetAppFirmwareVersion(foFull);
}

void TFirmwareUpdateCommand::SaveSettingsBefore(bool GasEcu, int& Answer) {
  // Leaving Answer untouched lets the update go on without a backup.
  if (FOptions.NoSettings || !GasEcu) return;
  std::cerr << Tr("The update writes the firmware's standard settings into the device.") << "\n";
  // Read and save failures set kHookCancel, so the update does not proceed without the saved
  // settings.
  if (const std::string problem = ReadEverything(*FCore); !problem.empty()) {
    std::cerr << FormatMessage(Tr("the settings could not be read: %s"), {problem}) << "\n";
    Answer = TFirmwareUpdate::kHookCancel;
    return;
  }
  TLogic& logic = FCore->Logic;
  const std::filesystem::path folder =
      TConfig::UserDataDir(TAppFolderRoots::FromSystem(), FCore->Common.DefaultProductName());
  const std::filesystem::path file =
      SettingsFileName(folder, ReleaseOf(logic.Modules().ModuleTrel()));
  try {
    std::filesystem::create_directories(folder);
    // Directory creation and SaveConfig failures both land in the catch below.
    logic.SaveConfig(file, logic.ConfigSections(false), logic.ReleaseVersions());
  } catch (const std::exception& e) {
    std::cerr << FormatMessage(Tr("the settings could not be saved: %s"), {e.what()}) << "\n";
    Answer = TFirmwareUpdate::kHookCancel;
    return;
  }
  // Set only after a successful save. Its emptiness later means there is nothing to offer back.
  FRun.SettingsFile = file.string();
  std::cerr << FormatMessage(Tr("settings saved to %s"), {FRun.SettingsFile}) << "\n";
}

void TFirmwareUpdateCommand::OfferSettingsAfter(bool GasEcu, int& Answer) {
  // Read on every successful update, whether or not settings are offered.
  FRun.After = FirmwareNow();
  std::cerr << FormatMessage(Tr("Update finished successfully: firmware %s"), {FRun.After}) << "\n";
  if (FRun.SettingsFile.empty() || !GasEcu) return;
  const bool load = FCore->Common.YesNoQuestion(
      FormatMessage(Tr("Load the settings saved before the update (%s) into the device?"),
                    {FRun.SettingsFile}),
      Tr("Update firmware"));
  Answer = load ? 6 : 7;
  // Only a yes marks the settings as asked for. Any later failure leaves SettingsRestored false,
  // and Report then fails the command.
  FRun.SettingsAsked = load;
  if (!load) {
    std::cerr << FormatMessage(Tr("the saved settings stay in %s"), {FRun.SettingsFile}) << "\n";
    return;
  }
  if (const std::string problem = ReadEverything(*FCore); !problem.empty()) {
    std::cerr << FormatMessage(Tr("the settings could not be read: %s"), {problem}) << "\n";
    return;
  }
  TSettingsLoad settings(*FCore, FRun.SettingsFile);
  bool reached = false;
  // Restored means read back as written, every one of them.
  FRun.SettingsRestored =
      settings.Run(reached) && settings.ReadBack().empty() && settings.AllTaken();
}

void TFirmwareUpdateCommand::ShowProgress(TFirmwareUpdate& Update) {
  Update.OnProgress = [this](const TFirmwareUpdateProgress& P) {
    // When the bar was last drawn on the terminal, a newline comes first so the heading does not
    // land on the bar's line.
    const bool barShown = FTerminal && FShown == TUpdateStage::Transferring;
    if (P.Stage != FShown && !StageText(P.Stage).empty())
      std::cerr << (barShown ? "\n" : "") << StageText(P.Stage) << "\n";
    if (P.Stage == TUpdateStage::Transferring && FTerminal)
      std::cerr << "\r" << ProgressLine(P) << std::flush;
    FShown = P.Stage;
  };
}

bool TFirmwareUpdateCommand::TryAgain(const TFirmwareUpdate& Update) {
  // A retry is offered only after a failure, with no stop request pending and the device still in
  // its bootloader. Otherwise the command goes on to the report.
  if (Update.Outcome() != TUpdateOutcome::Failed || StopRequested() ||
      !FCore->Manager.BootloaderMode())
    return false;
  std::cerr << FoldLineBreaks(Update.Message()) << "\n";
  return FCore->Common.YesNoQuestion(
      Tr("The update did not finish; the device is waiting in its bootloader. Try again?"),
      Tr("Update firmware"));
}

// Polls every kTickInterval until the update stops running. Each Tick advances the update and
// drives its progress callback.
void TFirmwareUpdateCommand::FollowTransfer(TFirmwareUpdate& Update) {
  int ticks = 0;
  while (Update.Running()) {
    std::this_thread::sleep_for(TFirmwareUpdate::kTickInterval);
    if (StopRequested()) {
      std::cerr << "\n";
      // The device holds no application from the erase on: only the fitter
      // may leave it like that.
      if (FCore->Common.YesNoQuestion(Tr("Cancel update?") + "\r\n" +
                                          Tr("The device stays in its bootloader without a working "
                                             "application until an update finishes."),
                                      Tr("Update firmware"), true, false))
        Update.Cancel();
      // The stop request is cleared whatever the answer, so one Ctrl-C asks once and a no lets the
      // transfer go on.
      ClearStopRequest();
    }
    Update.Tick();
    // A log gets a line now and then instead of the bar.
    if (!FTerminal && Update.Running() && ++ticks % 40 == 0 &&
        Update.Progress().Stage == TUpdateStage::Transferring)
      std::cerr << ProgressLine(Update.Progress()) << "\n";
  }
}

// The exit code is chosen here: success gives kExitDone, unless restoring the settings was asked
// for and failed. A cancellation before the start gives kExitNotConfirmed, and every other failure
// gives kExitDeviceRefused.
int TFirmwareUpdateCommand::Report(const TFirmwareUpdate& Update) {
  const TFirmwareUpdateProgress& p = Update.Progress();
  const TUpdateOutcome outcome = Update.Outcome();
  const bool done = outcome == TUpdateOutcome::Succeeded;
  json object = {{"file", FRun.File},
                 {"port", FRun.Port},
                 {"outcome", OutcomeKey(outcome)},
                 {"firmware_before", FRun.Before.empty() ? json() : json(FRun.Before)},
                 {"firmware_after", FRun.After.empty() ? json() : json(FRun.After)},
                 {"blocks", p.BlocksTotal},
                 {"rejections", p.RejectionsTotal},
                 {"answers_lost", p.LostAnswers},
                 {"elapsed_ms", p.Elapsed.count()},
                 {"settings_file", FRun.SettingsFile.empty() ? json() : json(FRun.SettingsFile)},
                 {"settings_restored", FRun.SettingsRestored}};
  // The firmware is in, but the device does not hold the settings the
  // fitter asked to have back: the run did not do what was asked.
  if (done && FRun.SettingsAsked && !FRun.SettingsRestored)
    return FailWith(
        FOptions, object, kExitDeviceRefused, "settings-not-restored",
        FormatMessage(Tr("firmware %s (was %s), but the settings saved before the "
                         "update were not all loaded back; they stay in %s"),
                      {FRun.After, FRun.Before.empty() ? "-" : FRun.Before, FRun.SettingsFile}));
  if (done) {
    if (FOptions.Json)
      std::cout << object.dump(-1, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << FormatMessage(Tr("firmware %s (was %s)"),
                                 {FRun.After, FRun.Before.empty() ? "-" : FRun.Before})
                << "\n";
    return kExitDone;
  }
  if (outcome == TUpdateOutcome::Failed || outcome == TUpdateOutcome::Cancelled)
    std::cerr << Tr("The device is waiting in its bootloader. Run the same command again to "
                    "finish the update.")
              << "\n";
  if (!FRun.SettingsFile.empty())
    std::cerr << FormatMessage(Tr("the settings saved before the update are in %s"),
                               {FRun.SettingsFile})
              << "\n";
  const std::string message =
      Update.Message().empty() ? Tr("the update did not start") : Update.Message();
  // Matched against the translated message text, so a change to that text in the update changes
  // the exit code.
  const int code =
      outcome == TUpdateOutcome::NotStarted && Update.Message() == Tr("Update cancelled")
          ? kExitNotConfirmed
          : kExitDeviceRefused;
  return FailWith(FOptions, object, code, OutcomeKey(outcome), message);
}

}  // namespace

// Exactly one file. Zero files or several files are a usage error.
int RunFirmwareUpdate(const TOptions& Options, const std::vector<std::string>& Files) {
  if (Files.size() != 1)
    return Fail(Options, kExitUsage, "usage", Tr("firmware update needs one FILE"));
  return TFirmwareUpdateCommand(Options, Files.front()).Run();
}

}  // namespace trel::ctl
