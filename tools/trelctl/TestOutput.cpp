/*
 * Switches one gas ECU output (the gas valve, one cylinder emulator or all of them) for a workshop
 * test, holds it, then switches it back. RunTestOutput checks the words and `--for`, then, inside
 * WithGasEcu, reads the readings, refuses a locked ECU, takes the output's current value as its
 * rest state, and asks for confirmation. TWorkshopOutputs switches the output and records it in
 * the state-folder journal, the value is read back, and Hold waits. Restore runs after every
 * switch attempt, and the JSON report gathers rest, tested, how the hold ended and whether the
 * output was put back.
 */
#include "TestOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>

#include "Output.h"
#include "StopSignals.h"
#include "app/core/AppFolders.h"
#include "app/i18n/Translator.h"
#include "app/procedures/OutputJournal.h"
#include "app/procedures/WorkshopOutputs.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::ctl {

namespace {

using TClock = std::chrono::steady_clock;

// Readings while the output is held: a link that fails twice in a row is
// taken as lost.
constexpr auto kLinkCheckInterval = std::chrono::seconds(1);
// Each check that reads the readings successfully resets the count, so only two failed checks in a
// row, about two seconds apart, end the hold.
constexpr int kLinkFailuresToStop = 2;
// 24 hours in seconds (86400), the upper bound for `--for`.
constexpr double kLongestHold = 24 * 3600;

struct TOutputName {
  std::string Name;
  TOutputKind Kind = TOutputKind::Valve;
  int Cylinder = 0;  // emulatorN: N; 0 for the valve and all emulators
};

// A single emulator name is exactly "emulator" plus one digit from 1 to 8, so "emulator0",
// "emulator9" and "emulator10" are refused; the digit becomes Cylinder.
std::optional<TOutputName> ParseOutputName(const std::string& Name) {
  if (Name == "valve") return TOutputName{Name, TOutputKind::Valve, 0};
  if (Name == "emulators") return TOutputName{Name, TOutputKind::Emulators, 0};
  if (Name.size() == 9 && Name.starts_with("emulator") && Name[8] >= '1' && Name[8] <= '8')
    return TOutputName{Name, TOutputKind::Emulators, Name[8] - '0'};
  return std::nullopt;
}

// A single emulator changes only its own bit of Rest and keeps the others. For example, emulator3
// on with Rest 0x00 gives 0x04, and emulator3 off with Rest 0xFF gives 0xFB. The valve ignores
// Rest.
std::uint8_t TestedValue(const TOutputName& Output, bool On, std::uint8_t Rest) {
  if (Output.Kind == TOutputKind::Valve) return On ? 1 : 0;
  if (Output.Cylinder == 0) return On ? kAllEmulatorsOnGas : kAllEmulatorsOnPetrol;
  const auto bit = static_cast<std::uint8_t>(1u << (Output.Cylinder - 1));
  return On ? Rest | bit : Rest & static_cast<std::uint8_t>(~bit);
}

// "1 (open)", "gas (0xFF)", "0xF0".
std::string ValueText(const TOutputName& Output, std::uint8_t Raw) {
  if (Output.Kind == TOutputKind::Valve)
    return std::to_string(Raw) + " (" + (Raw ? Tr("open") : Tr("closed")) + ")";
  const std::string mask = StrFormat("0x%02X", Raw);
  if (Output.Cylinder == 0) return mask;
  // The same bit (Cylinder - 1) that TestedValue sets or clears.
  const bool gas = Raw & (1u << (Output.Cylinder - 1));
  return (gas ? Tr("gas") : Tr("petrol")) + " (" + mask + ")";
}

std::string OutputTitle(const TOutputName& Output) {
  if (Output.Kind == TOutputKind::Valve) return Tr("gas valve (RealValvePin)");
  if (Output.Cylinder == 0) return Tr("cylinder emulators (RealEmulatorsOnOffMask)");
  return FormatMessage(Tr("emulator of cylinder %s (RealEmulatorsOnOffMask)"),
                       {std::to_string(Output.Cylinder)});
}

enum class THoldEnd { Enter, Time, Signal, LinkError };

const char* HoldEndName(THoldEnd End) {
  switch (End) {
    case THoldEnd::Enter:
      return "enter";
    case THoldEnd::Time:
      return "time";
    case THoldEnd::Signal:
      return "signal";
    case THoldEnd::LinkError:
      return "link-error";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

// Holds until Enter on stdin, the time given, Ctrl-C / SIGTERM or a lost
// link. A stdin at its end is no Enter: the hold goes on.
THoldEnd Hold(TModuleTrel& Trel, std::optional<double> Seconds) {
  const auto start = TClock::now();
  auto lastCheck = start;
  bool stdinOpen = true;
  int linkFailures = 0;
  for (;;) {
    // A signal is looked at first, so Ctrl-C ends the hold even while the link checks keep
    // failing.
    if (StopRequested()) return THoldEnd::Signal;
    const auto now = TClock::now();
    if (Seconds && std::chrono::duration<double>(now - start).count() >= *Seconds)
      return THoldEnd::Time;
    if (now - lastCheck >= kLinkCheckInterval) {
      lastCheck = now;
      linkFailures = Trel.GetReadings() ? 0 : linkFailures + 1;
      if (linkFailures >= kLinkFailuresToStop) return THoldEnd::LinkError;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // Once stdin has closed, poll is given no descriptors and only sleeps the 100 ms timeout,
    // which keeps the loop from spinning.
    const int ready = ::poll(&in, stdinOpen ? 1 : 0, 100);
    if (ready <= 0 || !stdinOpen) continue;
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; StopRequested at the top of the loop then
    // decides.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      stdinOpen = false;
      continue;
    }
    // Any newline in the bytes read counts as Enter; the text typed before it is dropped.
    if (std::memchr(buffer, '\n', static_cast<std::size_t>(got))) return THoldEnd::Enter;
  }
}

}  // namespace

int RunTestOutput(const TOptions& Options, const std::vector<std::string>& Words) {
  const std::string usage =
      Tr("test output needs NAME and on or off (NAME: valve, emulator1 .. emulator8, emulators)");
  if (Words.size() != 2) return Fail(Options, kExitUsage, "usage", usage);
  const std::optional<TOutputName> output = ParseOutputName(Words[0]);
  if (!output)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("unknown output '%s' (valve, emulator1 .. emulator8, emulators)"),
                              {Words[0]}));
  if (Words[1] != "on" && Words[1] != "off") return Fail(Options, kExitUsage, "usage", usage);
  const bool on = Words[1] == "on";
  std::optional<double> seconds;
  if (Options.For) {
    char* end = nullptr;
    // The whole text must be the number. "1.5" is accepted, while "10s" stops strtod at 's', so
    // `*end` is not the terminator and it is refused; "inf", "nan", 0 and negative values fail the
    // other tests.
    const double value = std::strtod(Options.For->c_str(), &end);
    if (Options.For->empty() || *end != '\0' || !std::isfinite(value) || value <= 0 ||
        value > kLongestHold)
      return Fail(
          Options, kExitUsage, "usage",
          FormatMessage(Tr("--for takes a number of seconds above 0, up to 86400, not '%s'"),
                        {*Options.For}));
    seconds = value;
  }
  return WithGasEcu(
      Options, "test output", [&](TManager& Manager, TModuleTrel& Trel, IUserInterface& UI) {
        const std::string port = Manager.Port().ComDevice();
        const std::string release = ReleaseOf(Trel);
        nlohmann::ordered_json report{
            {"port", port}, {"release", release}, {"output", output->Name}};
        // A fresh readings answer gives both the lock state and the rest value below; nothing is
        // switched if it fails.
        if (!Trel.GetReadings())
          return FailWith(Options, report, kExitDeviceRefused, "device-error",
                          Tr("the gas ECU's readings could not be read"));
        if (GasEcuLockedInReadings(Trel))
          return FailWith(Options, report, kExitDeviceRefused, "locked",
                          Tr("the gas ECU is locked: nothing was switched (unlock it first with "
                             "trelctl action unLockDevice --code N)"));
        const TOutputKind kind = output->Kind;
        // The rest value is what the last readings show. For one emulator, the full mask is kept
        // so that TestedValue changes only that cylinder's bit.
        const auto rest = static_cast<std::uint8_t>(
            Trel.DevStateTrel()
                .Var(kind == TOutputKind::Valve ? tvRealValvePin : tvRealEmulatorsOnOffMask)
                .IntValue());
        const std::uint8_t tested = TestedValue(*output, on, rest);
        report["rest"] = rest;
        report["tested"] = tested;
        if (!ConfirmChange(
                Manager, UI,
                FormatMessage(Tr("Switch the %s for a workshop test? It is switched back "
                                 "when the test ends."),
                              {OutputTitle(*output)}),
                OutputTitle(*output) + ": " + ValueText(*output, rest) + " -> " +
                    ValueText(*output, tested) + "\n")) {
          // Nothing was switched, and the report says so.
          report["restored"] = false;
          return FailWith(Options, report, kExitNotConfirmed, "not-confirmed",
                          Tr("nothing was switched: not confirmed (--yes switches it)"));
        }

        // The journal notes the switch so that a later connection can put the output back if this
        // process dies. An empty file path means no such record is kept.
        TOutputJournal journal = TOutputJournal::InStateDir(TAppFolderRoots::FromSystem());
        if (journal.File().empty())
          std::cerr << Tr("warning: no state folder is known (HOME is not set); a killed trelctl "
                          "would leave the output switched")
                    << "\n";
        TWorkshopOutputs outputs(Trel, journal);
        // From here on a Ctrl-C or SIGTERM only ends the hold: the output is
        // always switched back first.
        const TStopSignals signals;
        const bool switched = kind == TOutputKind::Valve ? outputs.SetValve(tested != 0)
                                                         : outputs.SetEmulatorMask(tested);
        const std::optional<std::uint8_t> shown =
            switched ? outputs.ReadOutput(kind) : std::nullopt;
        // A switch counts as held only when the value read back equals the tested one.
        const bool held = switched && shown && *shown == tested;
        std::string refusal;
        if (!switched)
          refusal = FormatMessage(Tr("the output was not switched: %s"), {outputs.Problem()});
        else if (!held)
          refusal = shown ? FormatMessage(Tr("the gas ECU shows %s instead of %s"),
                                          {ValueText(*output, *shown), ValueText(*output, tested)})
                          : Tr("the switched output could not be read back");
        // When the switch did not hold, Hold is skipped and "ended" stays out of the report.
        THoldEnd end = THoldEnd::Signal;
        if (held) {
          std::cerr << FormatMessage(Tr("%s switched: %s -> %s"),
                                     {OutputTitle(*output), ValueText(*output, rest),
                                      ValueText(*output, tested)})
                    << "\n"
                    << (seconds
                            ? FormatMessage(Tr("switching it back in %s s, or on Enter or Ctrl-C"),
                                            {StrFormat("%g", *seconds)})
                            : Tr("press Enter (or Ctrl-C) to switch it back"))
                    << "\n";
          end = Hold(Trel, seconds);
          report["ended"] = HoldEndName(end);
        }

        // Runs whether or not the switch succeeded or held, so a partly applied switch is also
        // undone.
        const TOutputRestore restore = outputs.Restore();
        // Restore reporting success is not enough; the outputs must also show no change left.
        const bool restored = restore.Ok() && !outputs.Changed();
        report["restored"] = restored;
        if (!restored) {
          std::cerr << "trelctl: "
                    << FormatMessage(
                           Tr("WARNING: the %s could not be switched back and may still be "
                              "switched (rest state %s); the next connection to this ECU "
                              "puts it back"),
                           {OutputTitle(*output), ValueText(*output, rest)})
                    << "\n";
          // A lost link during the hold is named as the cause, since it is the likely reason the
          // restore failed.
          return FailWith(Options, report, kExitDeviceRefused, "not-restored",
                          end == THoldEnd::LinkError
                              ? Tr("the link to the gas ECU was lost during the test")
                              : Tr("the switched output was not put back"));
        }
        // The output is back at rest, but the test itself never held; the refusal text built above
        // explains why.
        if (!held) return FailWith(Options, report, kExitDeviceRefused, "device-error", refusal);
        // The hold ended on a lost link, yet the restore succeeded, so the link came back; this is
        // only a warning and the run still succeeds.
        if (end == THoldEnd::LinkError)
          std::cerr << Tr("the link to the gas ECU failed during the test; it answered again")
                    << "\n";
        if (Options.Json)
          std::cout << report.dump(2, ' ', false, kInvalidUtf8) << "\n";
        else
          std::cout << FormatMessage(Tr("%s: %s -> %s, put back to %s"),
                                     {OutputTitle(*output), ValueText(*output, rest),
                                      ValueText(*output, tested), ValueText(*output, rest)})
                    << "\n";
        return kExitDone;
      });
}

}  // namespace trel::ctl
