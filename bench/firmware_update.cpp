// A whole firmware update of a 128 KiB image against the simulated
// bootloader on a paced line, at the normal and at the fast speed: the time
// from the update's first request to the application's first answer after
// it, against what the wire allows (every byte exchanged meanwhile at ten
// bits, at the speed the line had then, plus the time the simulated device
// takes to erase its flash).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/core/AppFolders.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/procedures/FirmwareUpdate.h"
#include "core/Bootloader.h"
#include "core/Layouts.h"
#include "core/SimLink.h"
#include "core/Simulator.h"
#include "core/UpdateImage.h"
#include "devices/bootloader/BootCommands.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/bootloader/UpdateFile.h"

namespace trel {
namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t kImageBytes = 128 * 1024;
constexpr unsigned kSafeBaud = 9600;

std::filesystem::path WriteUpdateFile(const std::filesystem::path& Dir) {
  sim::TUpdateFileOptions options;
  options.Blocks = (kImageBytes + kUpdateBlockSize - 1) / kUpdateBlockSize;
  options.Revision = 5;
  const std::vector<std::uint8_t> bytes = sim::BuildUpdateFile(options);
  const std::filesystem::path path = Dir / "bench.ux4";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// What the simulator's log says of the update: from the first request
// after From to the answer of the first application request after the last
// block, the time taken and the line time of all bytes exchanged.
struct TWireSpan {
  double Seconds = 0, WireSeconds = 0;
  std::size_t Blocks = 0;
};

TWireSpan MeasureSpan(const std::vector<sim::TLogEntry>& Log, std::size_t From) {
  constexpr std::uint8_t kAppChangeBaudRate = 0x2E;
  std::size_t lastBlock = 0;
  for (std::size_t i = From; i < Log.size(); ++i)
    if (Log[i].Request.size() > 2 && Log[i].Request[0] == sim::PreambleBootRequest &&
        Log[i].Request[2] == boot::ProgramBinaryFile.Code)
      lastBlock = i;
  TWireSpan span;
  double rate = kSafeBaud;
  double start = 0;
  for (std::size_t i = From; i < Log.size(); ++i) {
    const sim::TLogEntry& e = Log[i];
    const double wire = static_cast<double>(e.Request.size() + e.Answer.size()) * 10.0 / rate;
    if (i == From) start = e.Time - static_cast<double>(e.Request.size()) * 10.0 / rate;
    span.WireSeconds += wire;
    if (e.Request.size() < 4 || e.Answer.empty()) continue;
    const bool boot = e.Request[0] == sim::PreambleBootRequest;
    const bool app = e.Request[0] == sim::PreambleAppRequest;
    if (boot && e.Request[2] == boot::ProgramBinaryFile.Code) ++span.Blocks;
    if ((boot && e.Request[2] == boot::ChangeBaudRate.Code) ||
        (app && e.Request[2] == kAppChangeBaudRate))
      rate = sim::BaudFromCode(e.Request[3]);
    if (app && lastBlock != 0 && i > lastBlock) {
      span.Seconds = e.Time + wire - start;
      return span;
    }
  }
  return {};
}

void BM_FirmwareUpdateOnTheWire(benchmark::State& state) {
  // 0: the normal update; otherwise the fast one at this rate.
  const auto fastRate = static_cast<std::uint32_t>(state.range(0));
  const bool fast = fastRate != 0;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trel-bench-update";
  std::filesystem::create_directories(dir);
  TUpdateFile file(WriteUpdateFile(dir).string());
  std::string error;
  if (!TUpdateFileCheck(TUpdateFileContext{false, 9, std::nullopt}).Check(file, error, true)) {
    state.SkipWithError(error.c_str());
    return;
  }

  for (auto _ : state) {
    sim::TSimOptions options = sim::TSimLink::Quiet('K');
    options.Baud = kSafeBaud;
    sim::TSimulator simulator(options);
    simulator.Start();
    TPolicyUserInterface ui(TPolicyUserInterface::TPolicy::Yes);
    TNullSystemShell shell;
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = dir;
    roots.ProgramName = "bench";
    TCommon common(ui, shell, roots);
    TManager manager;
    TLogic logic(manager, common);
    logic.InitPort(simulator.PortPath(), true, true);
    if (!manager.DeviceCompatible()) {
      state.SkipWithError("the simulated ECU did not answer");
      return;
    }
    if (fast) manager.SetBaudRateFastUpdate(NumberToComBaudRate(fastRate));
    TFirmwareUpdate update(logic, common);
    update.ProductionVersion = true;  // no questions, no final message
    const std::size_t before = simulator.Log().size();
    if (!update.Perform(file, fast)) {
      state.SkipWithError(update.Message().c_str());
      return;
    }
    const TModuleBootloader& boot = logic.Modules().ModuleBootloader();
    while (!boot.UpdateFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (update.Running()) {
      std::this_thread::sleep_for(TFirmwareUpdate::kTickInterval);
      update.Tick();
    }
    if (update.Outcome() != TUpdateOutcome::Succeeded) {
      state.SkipWithError(update.Message().c_str());
      return;
    }
    const TWireSpan span = MeasureSpan(simulator.Log(), before);
    if (span.Seconds <= 0) {
      state.SkipWithError("the application did not answer after the update");
      return;
    }
    const double limit = span.WireSeconds + sim::TBootloader::DefaultEraseMs / 1000.0;
    state.SetIterationTime(span.Seconds);
    state.counters["seconds"] = span.Seconds;
    state.counters["wire_limit_s"] = limit;
    state.counters["ratio"] = limit / span.Seconds;
    state.counters["blocks"] = static_cast<double>(span.Blocks);
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirmwareUpdateOnTheWire)
    ->ArgName("fast")
    ->Arg(0)
    ->Arg(38400)
    ->Arg(115200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
}  // namespace trel
