// The link comes and goes on a 9600 bit/s line against the simulated
// release K gas ECU:
// - DeviceBack: the device's port vanishes (a cable pulled) and comes back
//   after a second; the time from its return until the poll worker hands
//   out readings again, against the line time of the requests that
//   reconnecting takes.
// - CloseDuringFirstRead: the program ends half a second into a connection
//   sequence that reads everything the ECU holds; the time until the
//   sequence has stopped.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "core/SimLink.h"
#include "core/Simulator.h"

namespace {

using namespace trel;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

std::unique_ptr<sim::TSimulator> StartEcu(const std::string& Link) {
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  options.Baud = 9600;
  options.LinkPath = Link;
  auto simulator = std::make_unique<sim::TSimulator>(options);
  simulator->Start();
  return simulator;
}

void AddLoad(benchmark::State& state) {
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
}

void BM_ReadingsAgainAfterDeviceBack(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trel-bench-back";
  std::filesystem::create_directories(dir);
  const std::string link = (dir / "ecu").string();
  for (auto _ : state) {
    auto simulator = StartEcu(link);
    TManager manager;
    TModuleSet modules(manager);
    manager.SetTesterSkipExecute(true);
    manager.InitPort(link, true, true);
    if (!manager.DeviceCompatible()) {
      state.SkipWithError("the simulated ECU did not answer");
      return;
    }
    manager.SetThreadOptions(ThreadOption(optRealVariables));
    std::atomic<std::uint64_t> samples{0};
    manager.SetOnRecorderSample([&] { ++samples; });
    manager.StartTimerThread();
    std::this_thread::sleep_for(500ms);
    simulator.reset();  // the port goes
    std::this_thread::sleep_for(1s);
    auto back = StartEcu(link);
    const auto returned = TClock::now();
    const std::uint64_t before = samples;
    while (samples == before && TClock::now() - returned < 10s) std::this_thread::sleep_for(1ms);
    const double seconds = std::chrono::duration<double>(TClock::now() - returned).count();
    manager.StopTimers();
    manager.SetOnRecorderSample(nullptr);
    std::size_t bytes = 0;
    for (const auto& entry : back->Log()) bytes += entry.Request.size() + entry.Answer.size();
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["wire_s"] = static_cast<double>(bytes) * 10.0 / 9600.0;
    AddLoad(state);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadingsAgainAfterDeviceBack)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_CloseDuringFirstRead(benchmark::State& state) {
  for (auto _ : state) {
    auto simulator = StartEcu({});
    TManager manager;
    TModuleSet modules(manager);
    std::thread connecting([&] { manager.InitPort(simulator->PortPath(), true, true); });
    std::this_thread::sleep_for(500ms);
    const auto closing = TClock::now();
    manager.BeginShutdown();
    connecting.join();
    const double seconds = std::chrono::duration<double>(TClock::now() - closing).count();
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    AddLoad(state);
  }
}
BENCHMARK(BM_CloseDuringFirstRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
