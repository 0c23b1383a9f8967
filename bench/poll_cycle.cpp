// The poll on the wire: the connection manager's real worker polls the
// simulated release K gas ECU, whose answers leave at the pace of the line
// (9600, 57600 or 115200 bit/s). For each rate it reports the readings cycles a
// second, the most the line allows for the bytes each cycle actually
// exchanged (ten bits a byte, both directions) plus the worker's pause,
// their ratio, the worker thread's CPU time per cycle, and the machine's
// load average while it ran (the simulator shares the machine).

#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "core/SimLink.h"
#include "core/Simulator.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace {

using namespace trel;
using namespace std::chrono_literals;

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the worker had done at a point of the run, sampled on its thread
// after each poll step.
struct TPoint {
  std::uint64_t Readings = 0;
  double Cpu = 0, Wall = 0;
};

class TWindow {
 public:
  void Sample(std::uint64_t ReadingsNow) {
    std::lock_guard hold(FLock);
    FLast = {ReadingsNow, ThreadCpuSeconds(), WallSeconds()};
  }
  TPoint Snapshot() {
    std::lock_guard hold(FLock);
    return FLast;
  }

 private:
  std::mutex FLock;
  TPoint FLast;
};

void BM_PollCycleOnTheWire(benchmark::State& state) {
  const auto baud = static_cast<unsigned>(state.range(0));
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  options.Baud = baud;
  sim::TSimulator simulator(options);
  simulator.Start();

  TManager manager;
  TModuleSet modules(manager);
  manager.Port().SetBaudRate(NumberToComBaudRate(baud));
  manager.SetTesterSkipExecute(true);
  manager.InitPort(simulator.PortPath(), true, true);
  if (!manager.DeviceCompatible()) {
    state.SkipWithError("the simulated ECU did not answer");
    return;
  }
  manager.SetThreadOptions(ThreadOption(optRealVariables));
  TModuleTrel& trel = modules.ModuleTrel();
  TWindow window;
  manager.SetOnRecorderSample([&] { window.Sample(trel.ReadingsCount()); });

  const auto measured = baud > 9600 ? 4s : 6s;
  for (auto _ : state) {
    manager.StartTimerThread();
    std::this_thread::sleep_for(1s);  // settled
    const TPoint first = window.Snapshot();
    const std::size_t logged = simulator.Log().size();
    std::this_thread::sleep_for(measured);
    const TPoint last = window.Snapshot();
    const auto log = simulator.Log();
    manager.StopTimers();

    const double cycles = static_cast<double>(last.Readings - first.Readings);
    const double seconds = last.Wall - first.Wall;
    std::size_t bytes = 0, exchanges = 0;
    for (std::size_t i = logged; i < log.size(); ++i, ++exchanges)
      bytes += log[i].Request.size() + log[i].Answer.size();
    if (cycles <= 0 || seconds <= 0 || exchanges == 0) {
      state.SkipWithError("no readings cycle completed");
      return;
    }
    // Per cycle: the line time of what was exchanged and the worker's pause.
    const double bytesPerCycle = static_cast<double>(bytes) / cycles;
    const double pause = static_cast<double>(TManager::kPollInterval.count()) / 1000.0;
    const double limit = 1.0 / (bytesPerCycle * 10.0 / baud + pause);
    const double rate = cycles / seconds;
    state.counters["cycles_per_s"] = rate;
    state.counters["wire_limit_per_s"] = limit;
    state.counters["ratio"] = rate / limit;
    state.counters["bytes_per_cycle"] = bytesPerCycle;
    state.counters["cpu_us_per_cycle"] = (last.Cpu - first.Cpu) / cycles * 1e6;
    state.counters["cpu_share_pct"] = (last.Cpu - first.Cpu) / seconds * 100.0;
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
  }
  manager.SetOnRecorderSample(nullptr);
}
BENCHMARK(BM_PollCycleOnTheWire)
    ->Arg(9600)
    ->Arg(57600)
    ->Arg(115200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
