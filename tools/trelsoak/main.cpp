// trelsoak: the real poll worker against the simulated gas ECU for an
// hour's worth of readings cycles, with faults on the line and the device
// pulled off the line now and then. A developer's tool, run by hand:
//
//   trelsoak [--cycles N] [--minutes M] [--faults LIST] [--disconnect-every S]
//
// It checks that nothing crashes, that memory stays flat, that every fault
// the simulator applied is counted by the program, that no byte of a
// rejected frame reaches a variable (three readings hold constants the
// whole run), and that the readings resume soon after each reconnect.
// Exit 0 when every check held, 1 otherwise.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "core/SimLink.h"
#include "core/Simulator.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace {

using namespace trel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TOptions {
  std::uint64_t Cycles = 137'000;  // an hour of readings at 115200 bit/s
  double Minutes = 90;
  std::string Faults = "badsum:0.01,error:0.01,echo:0.01,silence:0.01,truncate:0.01";
  double DisconnectEvery = 60;
  double Offline = 1;  // seconds the device stays away
  std::uint64_t Seed = 1;
};

long RssKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

double Seconds(Clock::duration D) { return std::chrono::duration<double>(D).count(); }

// Readings the simulator is told to hold for the whole run; a frame the
// program rejected would bring other bytes here.
struct TMarker {
  const char* Store;  // the simulator's control line
  TTrelStateVar Variable;
  std::int32_t Value;
};
constexpr TMarker kMarkers[] = {
    {"store 06 0 53 4D", tvRealLightLevelSensor, 77},
    {"store 06 0 97 2A", tvRealNumOfEmergencyStarts, 42},
    {"store 06 0 117 F6", tvRealActualTredCorrVal, -10},
};

void PlaceMarkers(sim::TSimulator& Simulator) {
  for (const TMarker& m : kMarkers) Simulator.Control(m.Store);
}

// What the worker saw, checked after every poll step on its thread.
struct TWatch {
  std::atomic<std::uint64_t> Readings{0};
  std::atomic<std::uint64_t> Steps{0};
  std::atomic<std::uint64_t> Violations{0};
  std::mutex Lock;
  std::vector<std::string> FirstViolations;
  std::uint64_t Seen = 0;

  void Step(TModuleTrel& Module) {
    ++Steps;
    const std::uint64_t now = Module.ReadingsCount();
    if (now == Seen) return;
    Seen = now;
    Readings = now;
    for (const TMarker& m : kMarkers) {
      const std::int32_t value = Module.UIStateTrel().Var(m.Variable).IntValue();
      if (value == m.Value) continue;
      ++Violations;
      std::lock_guard hold(Lock);
      if (FirstViolations.size() < 5)
        FirstViolations.push_back(Module.UIStateTrel().Var(m.Variable).Name() + " = " +
                                  std::to_string(value) + " after readings " + std::to_string(now));
    }
  }
};

int Run(const TOptions& Options) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("trelsoak-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  sim::TSimOptions simOptions = sim::TSimLink::Quiet('K');
  simOptions.LinkPath = (folder / "ecu").string();
  simOptions.Faults = Options.Faults;
  simOptions.Seed = Options.Seed;
  // The simulator's own log would otherwise grow for the first 20000
  // exchanges and hide the program's memory behind it.
  simOptions.LogLimit = 100;
  sim::TSimulator simulator(simOptions);
  simulator.Start();
  PlaceMarkers(simulator);

  TManager manager;
  TModuleSet modules(manager);
  // Silence and truncation cost a time-out each: keep it short.
  manager.Port().Timeouts().SetReadConstant(50);
  manager.Port().Timeouts().SetIntervalTimeout(20);
  manager.SetTesterSkipExecute(true);
  manager.InitPort(simOptions.LinkPath, true, true);
  for (int i = 0; i < 10 && !manager.DeviceCompatible(); ++i)
    manager.InitPort(simOptions.LinkPath, true, true);
  if (!manager.DeviceCompatible()) {
    std::fprintf(stderr, "trelsoak: the simulated ECU did not answer\n");
    return 1;
  }
  TModuleTrel& trel = modules.ModuleTrel();
  TWatch watch;
  manager.SetThreadOptions(ThreadOption(optRealVariables));
  manager.SetOnRecorderSample([&] { watch.Step(trel); });
  manager.StartTimerThread();

  const Clock::time_point start = Clock::now();
  const auto limit = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(Options.Minutes * 60));
  const auto every = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(Options.DisconnectEvery));
  Clock::time_point nextDisconnect = start + every, nextReport = start + 30s;
  long rssStart = -1, rssMax = 0;
  std::vector<double> resumes;
  int reconnectsLate = 0;

  while (watch.Readings < Options.Cycles && Clock::now() - start < limit) {
    std::this_thread::sleep_for(100ms);
    const Clock::time_point now = Clock::now();
    if (rssStart < 0 && now - start > 20s) rssStart = RssKiB();
    rssMax = std::max(rssMax, RssKiB());
    if (now >= nextReport) {
      std::fprintf(stderr, "%6.0f s  %8llu readings  %8llu steps  RSS %ld KiB  violations %llu\n",
                   Seconds(now - start), static_cast<unsigned long long>(watch.Readings.load()),
                   static_cast<unsigned long long>(watch.Steps.load()), RssKiB(),
                   static_cast<unsigned long long>(watch.Violations.load()));
      nextReport = now + 30s;
    }
    if (Options.DisconnectEvery > 0 && now >= nextDisconnect) {
      simulator.Stop();  // the device leaves the line
      std::this_thread::sleep_for(std::chrono::duration<double>(Options.Offline));
      simulator.Start();
      PlaceMarkers(simulator);
      const std::uint64_t before = watch.Readings;
      const Clock::time_point back = Clock::now();
      while (watch.Readings == before && Clock::now() - back < 30s)
        std::this_thread::sleep_for(10ms);
      const double resumed = Seconds(Clock::now() - back);
      resumes.push_back(resumed);
      if (resumed > 2.0) ++reconnectsLate;
      nextDisconnect = Clock::now() + every;
    }
  }
  manager.StopTimers();
  manager.Shutdown();
  const double elapsed = Seconds(Clock::now() - start);
  const long rssEnd = RssKiB();
  simulator.Stop();
  std::filesystem::remove_all(folder);

  const sim::TSimulator::TTotals served = simulator.Totals();
  const TSessionTotals counted = manager.SessionTotals();
  std::uint64_t faults = 0;
  for (const auto& [kind, n] : served.Faults) faults += n;
  // Every exchange the simulator spoiled shows up as at least one checksum
  // error, error text, repeat, lost connection or failed attempt (faults
  // may come together on one exchange: a truncated frame with a bad sum is
  // one time-out). The exchange in flight when the worker stopped may go
  // unseen.
  const std::uint64_t seen = static_cast<std::uint64_t>(counted.CrcErrors) + counted.ErrorTexts +
                             counted.Repeats + counted.LostConnections + counted.FailedAttempts;
  const bool allCounted = seen + 1 >= served.FaultyExchanges;
  const double worstResume =
      resumes.empty() ? 0.0 : *std::max_element(resumes.begin(), resumes.end());
  const long growth = rssStart < 0 ? 0 : rssEnd - rssStart;

  std::printf("run:          %.0f s, %llu readings cycles, %llu poll steps, %llu exchanges\n",
              elapsed, static_cast<unsigned long long>(watch.Readings.load()),
              static_cast<unsigned long long>(watch.Steps.load()),
              static_cast<unsigned long long>(served.Exchanges));
  std::printf("faults:       %llu applied to %llu exchanges (",
              static_cast<unsigned long long>(faults),
              static_cast<unsigned long long>(served.FaultyExchanges));
  for (const auto& [kind, n] : served.Faults)
    std::printf(" %s %llu", kind.c_str(), static_cast<unsigned long long>(n));
  std::printf(" )\n");
  std::printf(
      "counted:      %d checksum errors, %d error texts, %d repeats, %d lost, %d failed "
      "attempts -> %s\n",
      counted.CrcErrors, counted.ErrorTexts, counted.Repeats, counted.LostConnections,
      counted.FailedAttempts, allCounted ? "every fault counted" : "FAULTS MISSED");
  std::printf("memory:       RSS %ld KiB after warm-up, %ld KiB at the end (%+ld), peak %ld\n",
              rssStart, rssEnd, growth, rssMax);
  std::printf("rejected:     %llu readings sets with a marker changed\n",
              static_cast<unsigned long long>(watch.Violations.load()));
  for (const std::string& v : watch.FirstViolations) std::printf("              %s\n", v.c_str());
  std::printf("reconnects:   %zu, worst resume %.2f s, %d later than 2 s\n", resumes.size(),
              worstResume, reconnectsLate);

  // Flat: less than 1 MiB of growth after the warm-up.
  const bool ok = allCounted && watch.Violations == 0 && reconnectsLate == 0 && growth < 1024;
  std::printf("%s\n", ok ? "soak: every check held" : "soak: FAILED");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"A long run of the poll against the simulated gas ECU with faults and disconnects"};
  TOptions options;
  app.add_option("--cycles", options.Cycles, "readings cycles to run");
  app.add_option("--minutes", options.Minutes, "stop after this many minutes at the latest");
  app.add_option("--faults", options.Faults, "the simulator's fault list");
  app.add_option("--disconnect-every", options.DisconnectEvery,
                 "seconds between disconnects (0: none)");
  app.add_option("--offline", options.Offline, "seconds the device stays away");
  app.add_option("--seed", options.Seed, "seed of the faults");
  CLI11_PARSE(app, argc, argv);
  return Run(options);
}
