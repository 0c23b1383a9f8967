#pragma once

// What every trelctl command shares: the options as parsed, the exit codes,
// the one failure line, and connecting to the gas ECU on the port given.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceCommands.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/core/UserInterface.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::ctl {

constexpr int kExitDone = 0;
// A difference found (config: the ECU holds another value than the one
// written), or an invalid input file.
constexpr int kExitDifference = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitPortError = 4;
constexpr int kExitIdentityUnknown = 5;
constexpr int kExitDeviceRefused = 6;
constexpr int kExitNotConfirmed = 7;

struct TOptions {
  std::string Port;
  // --speed as typed: the link speed for the command (empty: the standard).
  std::string SpeedText;
  bool Search = false;
  bool Yes = false;
  bool No = false;
  bool Json = false;
  // action: the name, and the data options by name as typed (flags hold "").
  std::string ActionName;
  std::map<std::string, std::string> ActionValues;
  std::map<std::string, bool> ActionFlags;
  TActionArgs ActionArgs;  // the data options that were given
  // watch: the readings as typed, and --count / --interval when given.
  std::vector<std::string> WatchNames;
  std::string WatchCountText, WatchIntervalText;
  std::optional<std::string> WatchCount, WatchInterval;
  // config: what to do, then its words (sections, names, NAME=VALUE).
  std::vector<std::string> ConfigWords;
  // settings: what to do and its files; --sections and --release as typed,
  // and when given.
  std::vector<std::string> SettingsWords;
  std::string SectionsText, ReleaseText;
  std::optional<std::string> Sections, Release;
  bool DryRun = false;
  // maps: what to do, the table and the file.
  std::vector<std::string> MapsWords;
  // diag and test: what to do and its words.
  std::vector<std::string> DiagWords, TestWords;
  // autosetup: which procedures.
  bool AutoConfig = false, AutoCalibration = false, AutoVerify = false;
  // record: the variables, --duration as typed and when given, --out;
  // rec: what to do and the file, --csv, --columns.
  std::vector<std::string> RecordNames, RecWords, RecordColumns;
  std::string DurationText, RecordOut, RecordCsv;
  std::optional<std::string> Duration;
  // test: --for as typed, and when given (--cylinders is the action's).
  std::string ForText;
  std::optional<std::string> For;
  // firmware: what to do and its words; --customisation as typed, and when
  // given.
  std::vector<std::string> FirmwareWords;
  // adapter: what to do; --adapter-only (identify, adapter, obd).
  std::vector<std::string> AdapterWords;
  // obd: what to do, then its words (watch: the readings).
  std::vector<std::string> OBDWords;
  // obd codes: the language of the codes' descriptions (empty: the
  // system's).
  std::string Language;
  bool AdapterOnly = false;
  // aio: what to do, then its words (set: NAME=VALUE; table: the channel,
  // export or import, the file).
  std::vector<std::string> AIOWords;
  std::string CustomisationText;
  std::optional<std::string> Customisation;
  // firmware update: --fast and --no-settings.
  bool FirmwareFast = false;
  bool NoSettings = false;
};

// Prints Text as the one failure line (and the JSON object with --json);
// returns Code.
int Fail(const TOptions& Options, int Code, const std::string& Reason, std::string Text);
// Prints Object with the failure added (--json) and the failure line.
int FailWith(const TOptions& Options, nlohmann::ordered_json Object, int Code,
             const std::string& Reason, const std::string& Text);

TPolicyUserInterface::TPolicy Policy(const TOptions& Options);

// Connects on the given port or by a search; the exit code of a failure
// (already printed), or nothing when connected.
std::optional<int> Connect(const TOptions& Options, TManager& Manager, IUserInterface& UI);
// The gas ECU's application must be running and identified for the
// commands that talk to it; the exit code of a failure, or nothing.
std::optional<int> RequireGasEcu(const TOptions& Options, TModuleSet& Modules);
// Opens the port, connects and checks that the gas ECU's application
// answered, then runs Body; the exit code of a failure (already printed),
// or Body's. Command names the command in the usage failure.
int WithGasEcu(const TOptions& Options, std::string_view Command,
               const std::function<int(TManager&, TModuleTrel&, IUserInterface&)>& Body);

// Runs Steps one after the other under the manager's section; Failed with
// the first session error at the first step that fails or leaves one, or
// nothing when all succeeded.
std::string RunDeviceSteps(TManager& Manager, const std::string& Failed,
                           const std::vector<std::function<bool()>>& Steps);

// The ECU's firmware release as shown ("K").
std::string ReleaseOf(TModuleTrel& Module);

// Asks on stderr whether to write; the tool's policy answers (No unless
// --yes).
bool ConfirmWrite(IUserInterface& UI, const std::string& Question, const std::string& Lines);

// The gas ECU names the PC of the latest readings request as the author of
// the changes that follow (its change history): the first change of a run
// goes after one, as it does after the window connects. Once a run.
void StampThisPC(TManager& Manager);

// ConfirmWrite, and on Yes the PC stamp before the change.
bool ConfirmChange(TManager& Manager, IUserInterface& UI, const std::string& Question,
                   const std::string& Lines);

}  // namespace trel::ctl
