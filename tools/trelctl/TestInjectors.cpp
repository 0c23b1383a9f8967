/*
 * Runs the gas injectors test from the command line. It reads the gas ECU, checks that the test
 * may start, narrows the cylinder mask to the car and asks for confirmation, then starts the test
 * through TGasInjectorsTest with the manager's atomic section held. It then polls the test every
 * 250 ms until the ECU ends it, and stops it on the ECU when a stop is requested, a read fails or
 * 15 minutes pass. A load change also ends the poll with a failure. At the end it prints one last
 * view of the result as JSON or as a table.
 */
#include "TestInjectors.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "DeviceCommands.h"
#include "Output.h"
#include "StopSignals.h"
#include "app/core/AppFolders.h"
#include "app/i18n/Translator.h"
#include "app/procedures/GasInjectorsTest.h"
#include "app/procedures/OutputJournal.h"
#include "app/procedures/WorkshopOutputs.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "model/Variable.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;
using TClock = std::chrono::steady_clock;

// The pause between reads of the test block, and so also how soon a stop request is noticed.
constexpr std::chrono::milliseconds kPollPause{250};
// The ECU's test takes a few seconds a cylinder; far beyond that something
// is wrong and the test is stopped rather than waited for.
constexpr std::chrono::minutes kLongestTest{15};

// Milliseconds since the test was started, the time base that StartStop and UpdateCyclicValues are
// given.
std::uint64_t NowMs(TClock::time_point Start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start).count());
}

// "--cylinders 1,3" or all the car has.
std::optional<std::string> CylinderMask(const TOptions& Options, std::uint8_t& Mask) {
  const auto given = Options.ActionArgs.find("--cylinders");
  // 0xFF stands for every cylinder; RunTest later cuts it down to the car's cylinder count.
  Mask = 0xFF;
  if (given == Options.ActionArgs.end()) return std::nullopt;
  if (const std::string problem = ReadCylindersOption(given->second, Mask); !problem.empty())
    return problem;
  // A list that reads to an empty mask is a usage error rather than a test of nothing.
  if (Mask == 0) return Tr("--cylinders names no cylinder");
  return std::nullopt;
}

struct TTestRun {
  TManager& Manager;
  TModuleTrel& Module;
  TGasInjectorsTest& Test;
};

// One read of the test's block under the manager's section; a problem, or
// empty.
std::string ReadTest(TTestRun& Run) {
  return RunDeviceSteps(Run.Manager, Tr("the injectors test could not be followed"),
                        {[&] { return Run.Module.GetGasInjEffTestReadings(); }});
}

std::string ProgressLine(const TGasInjectorsTestView& View, const TModuleTrel& Module) {
  // The active cylinder is zero-based in the ECU's variable and is printed one-based. UIStateTrel
  // is reached through a non-const module.
  const int active =
      const_cast<TModuleTrel&>(Module).UIStateTrel().Var(tvGasInjsTestActiveGasInj).IntValue();
  return FormatMessage(Tr("Injectors test %s, cylinder %s, %s"),
                       {View.ProgressText, std::to_string(active + 1), View.ElapsedText});
}

json ResultJson(const TGasInjectorsTestView& View, TModuleTrel& Module,
                const std::vector<TInjectorsTestCylinder>& Results) {
  json cylinders = json::array();
  // The analysis vectors may be shorter than Results. A missing entry gives correction 0, a null
  // "shown" and class 0.
  for (std::size_t c = 0; c < Results.size(); ++c) {
    const TInjectorsTestAnalysis& a = View.Analysis;
    cylinders.push_back({{"cylinder", c + 1},
                         {"tested", Results[c].Tested},
                         {"cycles", Results[c].Cycles},
                         {"bar", InjectorsTestBar(Results[c].Cycles)},
                         {"correction", a.Corrections.size() > c ? a.Corrections[c] : 0.0},
                         {"shown", a.Shown.size() > c && a.Shown[c] ? json(*a.Shown[c]) : json()},
                         {"class", a.Classes.size() > c ? a.Classes[c] : 0},
                         {"device_correction",
                          Module.UIStateTrel().Var(tvConfigInjectorCorrection, c).IntValue()}});
  }
  return json{{"cylinders", cylinders},
              {"mean", View.Analysis.Mean},
              {"reference", View.Analysis.Reference},
              {"verdict", View.Verdict},
              {"verdict_text", InjectorsTestVerdictText(View.Verdict)}};
}

std::string ResultText(const TGasInjectorsTestView& View, TModuleTrel& Module,
                       const std::vector<TInjectorsTestCylinder>& Results) {
  std::string text = Tr("Cylinder  Cycles  Flow   Correction  Class  Device correction") + "\n";
  const TInjectorsTestAnalysis& a = View.Analysis;
  for (std::size_t c = 0; c < Results.size(); ++c) {
    const int device = Module.UIStateTrel().Var(tvConfigInjectorCorrection, c).IntValue();
    // An untested cylinder gets dashes but still shows the device's correction.
    if (!Results[c].Tested) {
      text += FormatPlain("%-8d  %-6s  %-5s  %-10s  %-5s  %d %%\n", static_cast<int>(c + 1), "-",
                          "-", "-", "-", device);
      continue;
    }
    const std::string shown =
        a.Shown.size() > c && a.Shown[c] ? FormatPlain("%d %%", *a.Shown[c]) : std::string("-");
    text += FormatPlain("%-8d  %-6.0f  %-5.1f  %-10s  %-5d  %d %%\n", static_cast<int>(c + 1),
                        Results[c].Cycles, InjectorsTestBar(Results[c].Cycles), shown,
                        a.Classes.size() > c ? a.Classes[c] : 0, device);
  }
  // A reference of 0 means no reference cylinder, and the mean line is left out.
  if (a.Reference > 0)
    text += FormatMessage(Tr("Mean %s cycles, reference cylinder %s"),
                          {FormatPlain("%.1f", a.Mean), std::to_string(a.Reference)}) +
            "\n";
  text += InjectorsTestVerdictText(View.Verdict) + "\n";
  return text;
}

// Follows the running test to its end; a failure (code, reason, text), or
// nothing when the ECU ended it.
struct TTestFailure {
  int Code;
  std::string Reason, Text;
};

std::optional<TTestFailure> Follow(TTestRun& Run, TClock::time_point Start) {
  // The handlers are in place only while the test is followed, so a Ctrl-C stops the test on the
  // ECU instead of ending the process with the test still running.
  const TStopSignals signals;
  std::string lastLine;
  const auto deadline = TClock::now() + kLongestTest;
  while (true) {
    // Sleeping comes first, so the ECU has time to move on after the start before the first read.
    std::this_thread::sleep_for(kPollPause);
    if (StopRequested()) {
      Run.Test.StartStop(false, NowMs(Start));
      return TTestFailure{kExitDeviceRefused, "interrupted",
                          Tr("the injectors test was stopped on request")};
    }
    if (const std::string problem = ReadTest(Run); !problem.empty()) {
      // The stop may not reach the ECU either; then the next connection
      // stops the test.
      Run.Test.StartStop(false, NowMs(Start));
      return TTestFailure{kExitDeviceRefused, "device-error", problem};
    }
    // This has to run after ReadTest so that the view reflects the block just read.
    const TGasInjectorsTestView view = Run.Test.UpdateCyclicValues(NowMs(Start), true);
    // This is checked before Running, so a test that ended because the load changed counts as a
    // failure and not as a result.
    if (Run.Test.LoadChanged())
      return TTestFailure{kExitDeviceRefused, "load-changed",
                          TranslateText(kInjectorsTestLoadChangedText)};
    if (!view.Running) return std::nullopt;
    // Progress goes to stderr only when its text changes, so stdout stays for the result.
    if (const std::string line = ProgressLine(view, Run.Module); line != lastLine) {
      std::cerr << line << "\n";
      lastLine = line;
    }
    // The deadline is checked only after a successful read. A stop request or a failed read
    // returns before it.
    if (TClock::now() > deadline) {
      Run.Test.StartStop(false, NowMs(Start));
      return TTestFailure{kExitDeviceRefused, "timeout",
                          Tr("the injectors test did not end; it was stopped")};
    }
  }
}

int RunTest(const TOptions& Options, std::uint8_t Mask, TManager& Manager, TModuleTrel& Module,
            IUserInterface& UI) {
  if (const std::string problem =
          RunDeviceSteps(Manager, Tr("the gas ECU could not be read"),
                         {[&] { return Module.GetReadings(); },
                          [&] { return Module.ReadConfiguration(kTrelConfigurationSections); }});
      !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  TOutputJournal journal = TOutputJournal::InStateDir(TAppFolderRoots::FromSystem());
  TWorkshopOutputs outputs(Module, journal);
  TInjectorsTestHost host;
  // The test counts as authorized only while the readings do not show the gas ECU locked.
  host.Authorized = [&] { return !GasEcuLockedInReadings(Module); };
  host.Wait = [](int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); };
  TGasInjectorsTest test(Module, host, &outputs);
  if (test.Running())
    return Fail(Options, kExitDeviceRefused, "running",
                Tr("the gas injectors test is running already"));
  if (const std::string problem = test.StartProblem(); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "refused", problem);

  const int cylinders = Module.UIStateTrel().Var(tvConfigCylindersCount).IntValue();
  // Example: on a 4-cylinder car, the default 0xFF becomes 0x0F and the list reads "1, 2, 3, 4".
  Mask = static_cast<std::uint8_t>(Mask & ((1u << cylinders) - 1));
  std::string list;
  for (int c = 0; c < cylinders; ++c)
    if (Mask >> c & 1) list += (list.empty() ? "" : ", ") + std::to_string(c + 1);
  if (list.empty())
    return Fail(Options, kExitUsage, "usage", Tr("--cylinders names no cylinder of this car"));
  // The confirmation names the cylinders that will actually be tested, after the narrowing.
  if (!ConfirmChange(Manager, UI,
                     Tr("Start the gas injectors test? The engine runs on petrol while it lasts."),
                     FormatMessage(Tr("  cylinders: %s"), {list}) + "\n"))
    return Fail(Options, kExitNotConfirmed, "not-confirmed",
                Tr("the test was not started: not confirmed (--yes starts it)"));

  // The selection is set on the module before the start, which relies on it.
  Module.SetGasInjsTestSelectedCylindersMask(Mask);
  const TClock::time_point start = TClock::now();
  bool started = false;
  {
    // The start runs with the manager's atomic section held, the same section that ReadTest's
    // reads go through.
    const std::lock_guard lock(Manager.AtomicSection());
    started = test.StartStop(true, NowMs(start));
  }
  if (!started)
    return Fail(Options, kExitDeviceRefused, "device-error",
                Tr("the ECU did not start the injectors test"));
  TTestRun run{Manager, Module, test};
  if (const std::optional<TTestFailure> failure = Follow(run, start))
    return Fail(Options, failure->Code, failure->Reason, failure->Text);
  // The journal is told that the test ended only when it ended on the ECU, not on any failure
  // path.
  outputs.NoteInjectorsTestEnded();

  // One more view after the end supplies the final verdict. A verdict of 0 means the ECU left no
  // results.
  const TGasInjectorsTestView view = test.UpdateCyclicValues(NowMs(start), true);
  if (view.Verdict == 0)
    return Fail(Options, kExitDeviceRefused, "no-result",
                Tr("the ECU ended the injectors test without results"));
  const std::vector<TInjectorsTestCylinder> results = test.Results();
  if (Options.Json) {
    json object = {{"port", Manager.Port().ComDevice()}, {"release", ReleaseOf(Module)}};
    object.update(ResultJson(view, Module, results));
    std::cout << object.dump(2, ' ', false, kInvalidUtf8) << "\n";
  } else {
    std::cout << ResultText(view, Module, results);
  }
  return kExitDone;
}

}  // namespace

int RunTestInjectors(const TOptions& Options, const std::vector<std::string>& Words) {
  // The command takes options only; the first stray word is named in the error.
  if (!Words.empty())
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("test injectors takes no words, not '%s'"), {Words[0]}));
  std::uint8_t mask = 0xFF;
  // The mask is read before connecting, so a usage error needs no device.
  if (const std::optional<std::string> problem = CylinderMask(Options, mask))
    return Fail(Options, kExitUsage, "usage", *problem);
  // WithGasEcu provides the connected manager, gas ECU module and user interface. RunTest's exit
  // code is what it returns.
  return WithGasEcu(Options, "test", [&](TManager& manager, TModuleTrel& trel, IUserInterface& ui) {
    return RunTest(Options, mask, manager, trel, ui);
  });
}

}  // namespace trel::ctl
