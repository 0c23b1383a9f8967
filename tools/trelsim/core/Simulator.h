#pragma once
// The simulator as a whole: a gas ECU behind a pseudo-terminal, served by a
// thread of its own, with faults, wire-rate pacing and a control channel.
// Tests start it in-process:
//
//   trel::sim::TSimulator sim({.Release = 'E'});
//   sim.Start();
//   open sim.PortPath() with the program's serial port ...
//   sim.Control("fault silence@07");
//
// and the executable trelsim wraps the same object.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Adapter.h"
#include "core/AdapterV1.h"
#include "core/Control.h"
#include "core/Faults.h"
#include "core/Frame.h"
#include "core/GasEcu.h"
#include "core/Pty.h"
#include "core/Replay.h"

namespace trel::sim {

// The devices on the line.
struct TDeviceSet {
  bool GasEcu = true;
  bool Adapter = false;    // the current generation
  bool AdapterV1 = false;  // the first generation
};
// A comma-separated list of ecu, adapter, adapterv1; false with the reason
// for an unknown name or an empty list.
bool ParseDevices(std::string_view list, TDeviceSet& devices, std::string& error);

struct TSimOptions {
  TRelease Release = LastRelease;
  TDeviceSet Devices;
  TRelease AdapterRelease = TAdapter::DefaultRelease;
  // Gas ECU answers between two of the adapter's own exchanges with the ECU
  // while internal communication is allowed; 0: it never talks.
  unsigned AdapterTrafficInterval = TAdapter::DefaultTrafficInterval;
  // The gas ECU carries the OBD client itself (release C or later, no
  // adapter beside it).
  bool EcuObd = false;
  // The gas ECU carries analog in/out (release C or later; with EcuObd it
  // carries both), and the adapter does (needs the adapter on the line).
  // With both, the program uses the gas ECU's, as the control channel does.
  bool EcuAio = false;
  bool AdapterAio = false;
  // Wire rate for pacing; 0: answers leave at once. With a rate the device
  // also understands only a port set to its current rate.
  unsigned Baud = 0;
  std::string Faults;            // fault list, see Faults.h
  uint64_t Seed = 1;             // for the faults and the engine's noise
  std::string LinkPath;          // symbolic link to the terminal (optional)
  std::string ControlPath;       // Unix socket of the control channel (optional)
  bool RealTime = true;          // the engine follows the clock; otherwise only "advance" moves it
  bool DemoRevs = true;          // the engine revs now and then by itself
  double ReturnTo9600After = 5;  // seconds of silence before a changed rate falls back
  std::size_t LogLimit = 20000;  // exchanges the log keeps (the latest)
  // A recorder file whose readings the ECU reports instead of its engine's,
  // in time (times Speed), from the start; Loop starts it over at the end.
  std::string ReplayPath;
  bool ReplayLoop = false;
  double ReplaySpeed = 1;
  // The bootloader holds the device from the start.
  bool StartInBootloader = false;
};

class TSimulator {
 public:
  explicit TSimulator(TSimOptions options = {});
  ~TSimulator();
  TSimulator(const TSimulator&) = delete;
  TSimulator& operator=(const TSimulator&) = delete;

  // Opens the terminal, the link and the control socket and starts serving.
  // Throws std::system_error or std::invalid_argument (bad fault list).
  void Start();
  // Stops serving and removes the link and the socket.
  void Stop();

  // Where the program opens its port: the link if one was asked for.
  std::string PortPath() const;
  std::string TerminalPath() const;

  // One control-channel command, run in-process.
  std::string Control(std::string_view line);

  // Direct access to the device model under the simulator's lock.
  template <typename F>
  auto WithEcu(F&& f) {
    std::lock_guard lock(FMutex);
    return f(FEcu);
  }

  // The adapter under the simulator's lock; f gets nullptr when there is none.
  template <typename F>
  auto WithAdapter(F&& f) {
    std::lock_guard lock(FMutex);
    return f(FAdapter ? &*FAdapter : nullptr);
  }

  std::vector<TLogEntry> Log() const;
  unsigned Baud() const;
  // Everything served since construction (the log keeps only the latest):
  // requests, and the faults applied by kind.
  struct TTotals {
    std::uint64_t Exchanges = 0;
    std::uint64_t FaultyExchanges = 0;  // with one fault or more
    std::map<std::string, std::uint64_t> Faults;
  };
  TTotals Totals() const;

 private:
  using TClock = std::chrono::steady_clock;
  struct TClient {
    int Fd;
    std::string Pending;
  };

  void Loop();
  void ReadLink();
  void Serve(const TRequest& request);
  bool Addressed(const TRequest& request) const;
  std::optional<std::vector<uint8_t>> Answer(const TRequest& request, std::string& note);
  void AddAdapterTraffic(std::vector<uint8_t>& answer, std::string& note);
  bool ReturnTo9600Allowed() const;
  // Paces the bytes at the line rate, the first due a byte's time after start.
  void Send(const std::vector<uint8_t>& bytes, unsigned baud, TClock::time_point start);
  bool WaitWritable();
  void Reconnect(unsigned ms);
  void OpenLink();
  void OpenControl();
  void AcceptClient();
  bool ServeClient(TClient& client);
  bool Pause(std::chrono::duration<double> time);  // false when stopping
  double Seconds() const;
  TControlTarget Target();

  TSimOptions FOptions;
  mutable std::mutex FMutex;  // guards the device model, the faults, the log and the rate
  TGasEcu FEcu;
  std::optional<TAdapter> FAdapter;
  std::optional<TAdapterV1> FAdapterV1;
  std::optional<TReplay> FReplay;
  TFaultPlan FFaults;
  std::deque<TLogEntry> FLog;
  std::uint64_t FExchanges = 0;
  std::uint64_t FFaultyExchanges = 0;
  std::map<std::string, std::uint64_t> FFaultCounts;
  unsigned FBaud;
  bool FRateChanged = false;

  TPseudoTerminal FPty;
  TFrameParser FParser;
  TClock::time_point FStart, FLastByte, FLastFrame, FLastAdvance;
  int FListen = -1;
  std::vector<TClient> FClients;
  int FWake[2] = {-1, -1};

  std::thread FThread;
  bool FStopping = false;
  std::mutex FStopMutex;
  std::condition_variable FStopSignal;
};

}  // namespace trel::sim
