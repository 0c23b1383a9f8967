// A whole firmware update of a 128 KiB image against the simulated
// bootloader on a paced line, at the normal and at the fast speed: the time
// from the erase to the last block against what the wire allows (every byte
// the transfer exchanges at ten bits, plus the erase time the program
// waits).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/AppFolders.h"
#include "app/Common.h"
#include "app/FirmwareUpdate.h"
#include "app/Logic.h"
#include "app/Manager.h"
#include "app/SystemShell.h"
#include "app/UserInterface.h"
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
constexpr unsigned kFastBaud = 38400;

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

void BM_FirmwareUpdateOnTheWire(benchmark::State& state) {
  const bool fast = state.range(0) != 0;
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
    TFirmwareUpdate update(logic, common);
    update.ProductionVersion = true;  // no questions, no final message
    TClock::time_point erase{}, done{};
    update.OnProgress = [&](const TFirmwareUpdateProgress& P) {
      if (P.Stage == TUpdateStage::Erasing && erase == TClock::time_point{}) erase = TClock::now();
    };
    if (!update.Perform(file, fast)) {
      state.SkipWithError(update.Message().c_str());
      return;
    }
    // The transfer ends on the worker: its end is taken as soon as it shows.
    const TModuleBootloader& boot = logic.Modules().ModuleBootloader();
    while (!boot.UpdateFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done = TClock::now();
    while (update.Running()) {
      std::this_thread::sleep_for(TFirmwareUpdate::kTickInterval);
      update.Tick();
    }
    if (update.Outcome() != TUpdateOutcome::Succeeded) {
      state.SkipWithError(update.Message().c_str());
      return;
    }

    std::size_t bytes = 0, blocks = 0;
    for (const auto& entry : simulator.Log()) {
      if (entry.Request.size() < 3 || entry.Request[0] != 0xBE) continue;
      const std::uint8_t command = entry.Request[2];
      if (command != boot::FlashMassErase.Code && command != boot::EepromSetFirstTimeFlag.Code &&
          command != boot::ProgramBinaryFile.Code)
        continue;
      bytes += entry.Request.size() + entry.Answer.size();
      if (command == boot::ProgramBinaryFile.Code) ++blocks;
    }
    const double baud = fast ? kFastBaud : kSafeBaud;
    const double limit =
        static_cast<double>(bytes) * 10.0 / baud + boot::FlashMassErase.DelayMs / 1000.0;
    const double seconds = std::chrono::duration<double>(done - erase).count();
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["wire_limit_s"] = limit;
    state.counters["ratio"] = limit / seconds;
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["bytes"] = static_cast<double>(bytes);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirmwareUpdateOnTheWire)
    ->ArgName("fast")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace
}  // namespace trel
