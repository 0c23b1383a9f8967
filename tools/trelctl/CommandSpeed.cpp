/*
 * Reads the --speed option into a baud rate and, when it differs from the port's current rate,
 * asks the gas ECU to switch and moves the port with it. It refuses when either OBD adapter module
 * reports itself compatible, or when the ECU's firmware lacks fast communication. Switch sets
 * FSwitched before attempting the change, so the destructor stops the manager's timers and brings
 * the link back to the safe default even after a partial switch. The ECU command runs through
 * ChangeLinkSpeed with a callback that holds the manager's atomic section. If the ECU does not
 * come back, only the port is reset.
 */
#include "CommandSpeed.h"

#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/core/Config.h"
#include "app/core/LinkSpeed.h"
#include "app/i18n/Translator.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::ctl {

namespace {

std::string RateText(TComBaudRate Rate) { return std::to_string(ComBaudRateToNumber(Rate)); }

}  // namespace

TSpeedChoice ReadSpeedOption(const TOptions& Options) {
  // An empty option or "9600" gives the default TSpeedChoice: comBR9600 with no Problem.
  if (Options.SpeedText.empty() || Options.SpeedText == "9600") return {};
  // The speeds the window offers as fast ones.
  for (const int rate : kFastBaudRates)
    if (Options.SpeedText == std::to_string(rate))
      return {NumberToComBaudRate(static_cast<std::uint32_t>(rate)), {}};
  // Any other text, e.g. "14400", gives comBRUnknown and a usage problem that quotes the text as
  // typed.
  return {comBRUnknown,
          FormatMessage(Tr("--speed must be 9600, 19200, 38400, 57600 or 115200, not '%s'"),
                        {Options.SpeedText})};
}

TCommandSpeed::TCommandSpeed(const TOptions& Options, TManager& Manager, TModuleSet& Modules)
    : FOptions(Options), FManager(Manager), FModules(Modules) {}

TCommandSpeed::~TCommandSpeed() {
  // Nothing to undo unless Switch got as far as attempting the change.
  if (!FSwitched) return;
  // The timers are stopped before the link is touched, so they do not run while it changes back.
  FManager.StopTimers();
  // The port is already at the safe speed, e.g. when the switch failed before the port moved.
  if (FManager.Port().BaudRate() == FManager.BaudRateSafeDefault()) return;
  // Refused or silent: the port goes back to the safe speed all the same,
  // where the ECU returns once it hears nothing at the fast one.
  if (Change(FManager.BaudRateSafeDefault(), false)) return;
  // The ECU did not take the change back, so only the port is reset; a port error is swallowed
  // because a destructor must not throw.
  try {
    FManager.Port().SetBaudRate(FManager.BaudRateSafeDefault());
  } catch (const EComPortError&) {
  }
}

// Reopen picks whether ChangeLinkSpeed reopens the port at the new rate (Switch) or closes it (the
// destructor); the result is ChangeLinkSpeed's.
bool TCommandSpeed::Change(TComBaudRate Rate, bool Reopen) {
  TModuleTrel& trel = FModules.ModuleTrel();
  TLinkSpeedChange change;
  change.ChangeBaudRate = [&](std::uint8_t Code) {
    // Holding the manager's atomic section keeps this command from interleaving with other code
    // that takes the same section.
    const std::lock_guard lock(FManager.AtomicSection());
    return trel.ChangeBaudRate(Code);
  };
  // ChangeLinkSpeed's waits block the calling thread for the given milliseconds.
  change.Wait = [](int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); };
  return ChangeLinkSpeed(FManager, change, Rate, Reopen ? andReopenPort : andClosePort);
}

std::optional<int> TCommandSpeed::Switch() {
  const TSpeedChoice choice = ReadSpeedOption(FOptions);
  if (!choice.Problem.empty()) return Fail(FOptions, kExitUsage, "usage", choice.Problem);
  // The asked rate is already the port's rate (no --speed while at 9600), so FSwitched stays false
  // and the destructor leaves the link alone.
  if (choice.Rate == FManager.Port().BaudRate()) return std::nullopt;
  const std::string rate = RateText(choice.Rate);
  // The adapter on the line would hear the fast bytes as noise.
  if (FModules.ModuleAdapter().ModuleCompatible() || FModules.ModuleAdapterV1().ModuleCompatible())
    return Fail(
        FOptions, kExitDeviceRefused, "speed-refused",
        FormatMessage(Tr("cannot switch to %s bit/s: an OBD adapter is on the line"), {rate}));
  if (!FModules.ModuleTrel().CheckFastCommunicationAvailable())
    return Fail(FOptions, kExitDeviceRefused, "speed-refused",
                FormatMessage(Tr("cannot switch to %s bit/s: the gas ECU's firmware (release %s) "
                                 "knows only the standard speed"),
                              {rate, ReleaseOf(FModules.ModuleTrel())}));
  std::cerr << FormatMessage(Tr("Switching the link to %s bit/s"), {rate}) << "\n";
  // Set before Change, so a switch that fails halfway is still undone when the object is
  // destroyed.
  FSwitched = true;
  if (!Change(choice.Rate, true))
    return Fail(FOptions, kExitDeviceRefused, "speed-refused",
                FormatMessage(Tr("the gas ECU did not switch to %s bit/s"), {rate}));
  return std::nullopt;
}

}  // namespace trel::ctl
