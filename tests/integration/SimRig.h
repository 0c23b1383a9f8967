#pragma once

// The manager with its module set, connected to in-process simulators and
// to terminals behind which nothing or nonsense answers.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppFolders.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "comm/Checksum.h"
#include "core/Pty.h"
#include "core/SimLink.h"
#include "core/Simulator.h"

namespace trel::test {

using namespace std::chrono_literals;

// Short time-outs keep silent ports cheap; answers from the simulator come
// well within them.
inline void ShortTimeouts(TManager& Manager) {
  Manager.Port().Timeouts().SetReadConstant(100);
  Manager.Port().Timeouts().SetReadMultiplier(5);
  Manager.Port().Timeouts().SetIntervalTimeout(50);
}

struct TRig {
  TRig() { ShortTimeouts(Manager); }
  TManager Manager;
  TModuleSet Set{Manager};
};

// Requests that change the gas ECU: settings and table writes, and actions.
inline int DeviceWrites(const sim::TSimulator& Sim) {
  static const std::set<std::uint8_t> writes = {0x04, 0x08, 0x0A, 0x0C, 0x0E, 0x11,
                                                0x13, 0x16, 0x17, 0x19, 0x1B, 0x1E,
                                                0x23, 0x26, 0x27, 0x2B, 0x2C, 0x30};
  int count = 0;
  for (const auto& entry : Sim.Log())
    if (entry.Request.size() > 2 && writes.contains(entry.Request[2])) ++count;
  return count;
}

// Program folders below Dir, for a TCommon of a test.
inline TAppFolderRoots ProgramRootsIn(const std::filesystem::path& Dir) {
  TAppFolderRoots roots;
  roots.ProgramDir = roots.ProgramFilesDir = Dir / "prog";
  roots.ProgramName = "trelmorlo";
  return roots;
}

// Baud 0: answers at once; otherwise paced at that rate, and deaf to
// requests at another (as a real device).
inline std::unique_ptr<sim::TSimulator> StartSim(sim::TRelease Release = 'K', std::string Link = {},
                                                 std::string Faults = {}, unsigned Baud = 0) {
  sim::TSimOptions options = sim::TSimLink::Quiet(Release);
  options.LinkPath = std::move(Link);
  options.Faults = std::move(Faults);
  options.Baud = Baud;
  auto simulator = std::make_unique<sim::TSimulator>(options);
  simulator->Start();
  return simulator;
}

// The devices of a list ("ecu,adapter", "adapter") on one line; EcuObd:
// the gas ECU carries the OBD client itself; EcuAio, AdapterAio: the gas
// ECU, the adapter carries the analog in/out unit.
inline std::unique_ptr<sim::TSimulator> StartLine(const std::string& Devices,
                                                  sim::TRelease Release = 'K', bool EcuObd = false,
                                                  sim::TRelease AdapterRelease = 'C',
                                                  bool EcuAio = false, bool AdapterAio = false) {
  sim::TSimOptions options = sim::TSimLink::Quiet(Release);
  std::string error;
  if (!sim::ParseDevices(Devices, options.Devices, error)) throw std::invalid_argument(error);
  options.EcuObd = EcuObd;
  options.AdapterRelease = AdapterRelease;
  options.EcuAio = EcuAio;
  options.AdapterAio = AdapterAio;
  auto simulator = std::make_unique<sim::TSimulator>(options);
  simulator->Start();
  return simulator;
}

// What the simulator shows of an output the program drives ("valve" ->
// "1", "emulators" -> "0xFF"), "?" when it has no such output.
inline std::string SimOutput(sim::TSimulator& Sim, const std::string& Name) {
  const std::string text = Sim.Control("outputs");
  const std::size_t at = text.find(Name + " ");
  if (at == std::string::npos) return "?";
  return text.substr(at + Name.size() + 1, text.find('\n', at) - at - Name.size() - 1);
}

// Polls Condition every 10 ms for at most Limit.
inline bool WaitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Limit) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A terminal whose far end answers every request with what Reply makes of
// it (nothing: silence).
class TFakeDevice {
 public:
  using TReply = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>&)>;
  explicit TFakeDevice(TReply Reply) : FReply(std::move(Reply)) {
    FPty.Open();
    FThread = std::thread([this] { Serve(); });
  }
  ~TFakeDevice() {
    FStop = true;
    FThread.join();
  }
  std::string Path() const { return FPty.TerminalPath(); }
  int Requests() const { return FRequests; }
  // When the first request arrived; the clock's epoch before that.
  std::chrono::steady_clock::time_point FirstRequest() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(FFirstRequest.load()));
  }

 private:
  void Serve() {
    while (!FStop) {
      pollfd fd{FPty.Master(), POLLIN, 0};
      if (::poll(&fd, 1, 20) <= 0) continue;
      std::vector<std::uint8_t> buffer(256);
      const ssize_t got = ::read(FPty.Master(), buffer.data(), buffer.size());
      if (got <= 0) continue;
      buffer.resize(static_cast<std::size_t>(got));
      if (FRequests++ == 0)
        FFirstRequest = std::chrono::steady_clock::now().time_since_epoch().count();
      const auto answer = FReply(buffer);
      if (!answer.empty()) (void)!::write(FPty.Master(), answer.data(), answer.size());
    }
  }

  sim::TPseudoTerminal FPty;
  TReply FReply;
  std::atomic<bool> FStop{false};
  std::atomic<int> FRequests{0};
  std::atomic<std::chrono::steady_clock::rep> FFirstRequest{0};
  std::thread FThread;
};

}  // namespace trel::test
