#include "core/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace trel::sim {

namespace {
constexpr auto PartialFrameTimeout = std::chrono::milliseconds(200);
constexpr int PollMs = 20;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

TFaultDevice DeviceOf(const TRequest& request) {
  switch (request.Preamble()) {
    case PreambleBootRequest:
      return TFaultDevice::Boot;
    case PreambleAdapterRequest:
      return TFaultDevice::Adapter;
    case PreambleAdapterV1Request:
      return TFaultDevice::AdapterV1;
    default:
      return TFaultDevice::Ecu;
  }
}

void Append(std::string& note, std::string_view word) {
  note += (note.empty() ? "" : " ") + std::string(word);
}
}  // namespace

bool ParseDevices(std::string_view list, TDeviceSet& devices, std::string& error) {
  TDeviceSet set{false, false, false};
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (name.empty()) continue;
    if (name == "ecu") {
      set.GasEcu = true;
    } else if (name == "adapter") {
      set.Adapter = true;
    } else if (name == "adapterv1") {
      set.AdapterV1 = true;
    } else {
      error = "unknown device \"" + std::string(name) + "\" (ecu, adapter, adapterv1)";
      return false;
    }
  }
  if (!set.GasEcu && !set.Adapter && !set.AdapterV1) {
    error = "no device on the line";
    return false;
  }
  devices = set;
  return true;
}

TSimulator::TSimulator(TSimOptions options)
    : FOptions(std::move(options)),
      FEcu(FOptions.Release, FOptions.Seed),
      FFaults(FOptions.Seed),
      FBaud(FOptions.Baud) {
  if (!IsRelease(FOptions.Release)) throw std::invalid_argument("release must be A..K");
  std::string error;
  if (!FFaults.Add(FOptions.Faults, error)) throw std::invalid_argument(error);
  if (!IsRelease(FOptions.AdapterRelease))
    throw std::invalid_argument("adapter release must be A..K");
  const TDeviceSet& devices = FOptions.Devices;
  if (!devices.GasEcu && !devices.Adapter && !devices.AdapterV1)
    throw std::invalid_argument("no device on the line");
  if (devices.Adapter) {
    FAdapter.emplace(FOptions.AdapterRelease, devices.GasEcu);
    FAdapter->SetTrafficInterval(FOptions.AdapterTrafficInterval);
  }
  if (devices.AdapterV1) FAdapterV1.emplace();
  // A gas ECU with an adapter beside it runs neither the OBD client nor
  // analog in/out itself: a "PLUS" unit.
  constexpr uint8_t ApplicationTypePlus = 2;
  if (devices.GasEcu && (devices.Adapter || devices.AdapterV1))
    FEcu.SetApplicationType(ApplicationTypePlus, 0);
  // A gas ECU alone says it carries the OBD client only when it runs one
  // (--ecu-obd), analog in/out only when it plays it (--ecu-aio).
  constexpr uint8_t ApplicationTypeFull = 4;
  if (devices.GasEcu && !devices.Adapter && !devices.AdapterV1 && !FOptions.EcuObd)
    FEcu.SetApplicationType(ApplicationTypeFull, 0);
  if (FOptions.EcuObd) {
    if (!devices.GasEcu || devices.Adapter || devices.AdapterV1)
      throw std::invalid_argument(
          "the OBD client in the gas ECU needs the gas ECU alone on the line");
    if (!FEcu.CarryObdClient())
      throw std::invalid_argument("the gas ECU carries the OBD client from release C");
  }
  // The adapter's client reads the same car, whether or not its gas ECU is
  // on the line.
  if (FAdapter) FAdapter->Obd().SetCar(&FEcu.Engine());
  if (FOptions.EcuAio) {
    if (!devices.GasEcu)
      throw std::invalid_argument("analog in/out in the gas ECU needs the gas ECU");
    if (!FEcu.CarryAio())
      throw std::invalid_argument("the gas ECU carries analog in/out from release C");
  }
  if (FOptions.AdapterAio) {
    if (!FAdapter) throw std::invalid_argument("analog in/out in the adapter needs the adapter");
    FAdapter->CarryAio(&FEcu.Engine());
  }
  FEcu.Engine().SetDemoRevs(FOptions.DemoRevs);
  if (FOptions.StartInBootloader) {
    // The gas ECU's bootloader, or the adapter's when it is alone.
    if (devices.GasEcu) {
      FEcu.SetMode(TMode::Bootloader);
      FEcu.Bootloader().EnterFromApplication();
    } else if (FAdapter) {
      FAdapter->SetMode(TMode::Bootloader);
      FAdapter->Bootloader().EnterFromApplication();
    }
  }
  if (!FOptions.ReplayPath.empty()) {
    if (!(FOptions.ReplaySpeed > 0)) throw std::invalid_argument("replay speed must be above 0");
    FReplay = TReplay::Load(FOptions.ReplayPath, error);
    if (!FReplay) throw std::invalid_argument(error);
  }
}

TSimulator::~TSimulator() { Stop(); }

void TSimulator::Start() {
  if (FThread.joinable()) return;
  if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  OpenLink();
  if (!FOptions.ControlPath.empty()) OpenControl();
  FStart = FLastByte = FLastFrame = FLastAdvance = TClock::now();
  FStopping = false;
  FThread = std::thread([this] {
    // Bytes are paced to a few microseconds; the kernel's default timer slack
    // of 50 us a pause would make the line slower than its rate.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Loop();
  });
}

void TSimulator::Stop() {
  if (FThread.joinable()) {
    {
      std::lock_guard lock(FStopMutex);
      FStopping = true;
    }
    FStopSignal.notify_all();
    [[maybe_unused]] auto n = ::write(FWake[1], "x", 1);
    FThread.join();
  }
  for (auto& c : FClients) CloseFd(c.Fd);
  FClients.clear();
  if (FListen >= 0) {
    CloseFd(FListen);
    ::unlink(FOptions.ControlPath.c_str());
  }
  CloseFd(FWake[0]);
  CloseFd(FWake[1]);
  RemoveLink(FOptions.LinkPath);
  FPty.Close();
}

std::string TSimulator::PortPath() const {
  return FOptions.LinkPath.empty() ? TerminalPath() : FOptions.LinkPath;
}

std::string TSimulator::TerminalPath() const {
  std::lock_guard lock(FMutex);
  return FPty.TerminalPath();
}

std::vector<TLogEntry> TSimulator::Log() const {
  std::lock_guard lock(FMutex);
  return {FLog.begin(), FLog.end()};
}

TSimulator::TTotals TSimulator::Totals() const {
  std::lock_guard lock(FMutex);
  return {FExchanges, FFaultyExchanges, FFaultCounts};
}

unsigned TSimulator::Baud() const {
  std::lock_guard lock(FMutex);
  return FBaud;
}

TControlTarget TSimulator::Target() {
  return TControlTarget{
      FEcu, FFaults, FLog, FBaud, FAdapter ? &*FAdapter : nullptr, FAdapterV1.has_value()};
}

std::string TSimulator::Control(std::string_view line) {
  std::lock_guard lock(FMutex);
  auto target = Target();
  return ExecuteControl(target, line);
}

double TSimulator::Seconds() const {
  return std::chrono::duration<double>(TClock::now() - FStart).count();
}

bool TSimulator::Pause(std::chrono::duration<double> time) {
  std::unique_lock lock(FStopMutex);
  return !FStopSignal.wait_for(lock, time, [this] { return FStopping; });
}

// ---------------------------------------------------------------- link

void TSimulator::OpenLink() {
  std::lock_guard lock(FMutex);
  FPty.Open();
  if (!FOptions.LinkPath.empty()) MakeLink(FPty.TerminalPath(), FOptions.LinkPath);
}

void TSimulator::Loop() {
  while (true) {
    {
      std::lock_guard lock(FStopMutex);
      if (FStopping) break;
    }
    std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FPty.Master(), POLLIN, 0}};
    if (FListen >= 0) fds.push_back({FListen, POLLIN, 0});
    for (const auto& c : FClients) fds.push_back({c.Fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), PollMs);

    const auto now = TClock::now();
    {
      std::lock_guard lock(FMutex);
      if (FOptions.RealTime)
        FEcu.Advance(std::chrono::duration<double>(now - FLastAdvance).count());
      FLastAdvance = now;
      const bool quiet =
          now - FLastFrame > std::chrono::duration<double>(FOptions.ReturnTo9600After);
      if (FRateChanged && quiet && ReturnTo9600Allowed()) {
        FBaud = FBaud ? 9600 : 0;
        FRateChanged = false;
      }
    }
    if (fds[0].revents) {
      char drain[16];
      while (::read(FWake[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[1].revents & POLLIN) ReadLink();
    if (FParser.Partial() && now - FLastByte > PartialFrameTimeout) FParser.Reset();
    size_t next = 2;
    if (FListen >= 0 && (fds[next++].revents & POLLIN)) AcceptClient();
    for (size_t i = 0; i < FClients.size() && next < fds.size(); ++next) {
      if (fds[next].revents && !ServeClient(FClients[i])) {
        CloseFd(FClients[i].Fd);
        FClients.erase(FClients.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }
}

void TSimulator::ReadLink() {
  uint8_t buffer[512];
  while (true) {
    const ssize_t n = ::read(FPty.Master(), buffer, sizeof buffer);
    if (n <= 0) break;
    FLastByte = TClock::now();
    FParser.Feed(std::span(buffer, static_cast<size_t>(n)));
    while (auto request = FParser.Next()) {
      FLastFrame = TClock::now();
      Serve(*request);
    }
  }
}

void TSimulator::Serve(const TRequest& request) {
  auto from = TClock::now();  // when the device has the whole request
  TLogEntry entry{Seconds(), request.Bytes, {}, {}};
  std::vector<TFault> faults;
  std::optional<unsigned> newBaud;
  unsigned busyMs = 0;
  unsigned baud;
  {
    std::lock_guard lock(FMutex);
    const unsigned terminalBaud = FPty.TerminalBaud();
    if (!Addressed(request)) {
      entry.Note = "foreign";
    } else if (FBaud && terminalBaud && terminalBaud != FBaud) {
      // At another line speed the device would see garbage.
      entry.Note =
          "line speed " + std::to_string(terminalBaud) + " instead of " + std::to_string(FBaud);
    } else {
      faults = FFaults.Pick(request.Command(), DeviceOf(request));
      // A request lost on the wire never reaches the device.
      if (FReplay)
        for (const auto& [name, raw] :
             FReplay->At(Seconds() * FOptions.ReplaySpeed, FOptions.ReplayLoop))
          FEcu.PinReading(name, raw);  // readings the ECU does not have are left out
      std::string routing;
      auto answer = HasFault(faults, TFaultKind::Silence) ? std::nullopt : Answer(request, routing);
      for (const auto& f : faults) {
        Append(entry.Note, TFaultPlan::Name(f.Kind));
        ++FFaultCounts[std::string(TFaultPlan::Name(f.Kind))];
      }
      if (answer) entry.Answer = FFaults.Shape(*answer, faults);
      if (!entry.Answer.empty() && request.Preamble() == PreambleAppRequest)
        AddAdapterTraffic(entry.Answer, routing);
      if (!routing.empty()) Append(entry.Note, routing);
      newBaud = FEcu.TakeBaudChange();
      busyMs = FEcu.TakeAnswerDelay();
      if (FAdapter) {
        if (auto b = FAdapter->TakeBaudChange()) newBaud = b;
        busyMs = std::max(busyMs, FAdapter->TakeAnswerDelay());
      }
      if (!faults.empty()) ++FFaultyExchanges;
    }
    ++FExchanges;
    FLog.push_back(entry);
    if (FLog.size() > FOptions.LogLimit) FLog.pop_front();
    baud = FBaud;
  }
  unsigned arg = 0;
  if (HasFault(faults, TFaultKind::Delay, &arg)) {
    if (!Pause(std::chrono::milliseconds(arg ? arg : 300))) return;
    from = TClock::now();
  }
  if (entry.Answer.empty()) return;
  // A device at work (a flash erase) answers once it is done.
  if (busyMs) {
    if (!Pause(std::chrono::milliseconds(busyMs))) return;
    from = TClock::now();
  }
  // The request took its wire time to arrive before the device could answer.
  // The answer's bytes are due on a schedule counted from there, so that the
  // lateness of one pause does not add to the next.
  const auto answerStart =
      from + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(
                 baud ? 10.0 * static_cast<double>(request.Bytes.size()) / baud : 0.0));
  if (!Pause(answerStart - TClock::now())) return;
  if (newBaud) {
    // The answer still leaves at the old rate; whoever has seen it finds
    // the new one in place.
    std::lock_guard lock(FMutex);
    FBaud = FBaud ? *newBaud : 0;
    FRateChanged = true;
  }
  Send(entry.Answer, baud, answerStart);
  if (HasFault(faults, TFaultKind::Disconnect, &arg)) Reconnect(arg ? arg : 1000);
}

// ---------------------------------------------------------------- devices

// Whether a device that the frame addresses is on the line.
bool TSimulator::Addressed(const TRequest& request) const {
  const bool ecu = FOptions.Devices.GasEcu;
  switch (request.Preamble()) {
    case PreambleAppRequest:
      return ecu;
    case PreambleBootRequest:
      return ecu || FAdapter;
    case PreambleAdapterRequest:
      return FAdapter.has_value();
    case PreambleAdapterV1Request:
      return FAdapterV1.has_value();
    default:
      return false;
  }
}

std::optional<std::vector<uint8_t>> TSimulator::Answer(const TRequest& request, std::string& note) {
  switch (request.Preamble()) {
    case PreambleAdapterRequest:
      return FAdapter->Handle(request);
    case PreambleAdapterV1Request:
      return FAdapterV1->Handle(request);
    case PreambleBootRequest:
      break;
    default:
      return FEcu.Handle(request);
  }
  // Both devices carry a bootloader with the same preambles; whichever
  // runs its bootloader answers. Two at once talk over each other: both
  // answers follow one another on the line.
  auto ecu = FOptions.Devices.GasEcu ? FEcu.Handle(request) : std::nullopt;
  auto adapter = FAdapter ? FAdapter->Handle(request) : std::nullopt;
  if (!ecu) return adapter;
  if (adapter) {
    ecu->insert(ecu->end(), adapter->begin(), adapter->end());
    note = "collision";
  }
  return ecu;
}

// While allowed, the adapter now and then exchanges a frame with the gas
// ECU on the shared line just before the ECU answers the PC: the PC sees
// the adapter's request and the ECU's answer to it in front of its own
// answer, that answer cut short every other time by the PC's request.
void TSimulator::AddAdapterTraffic(std::vector<uint8_t>& answer, std::string& note) {
  if (!FAdapter || FEcu.Mode() != TMode::Application) return;
  const auto exchange = FAdapter->NextInternalExchange();
  if (!exchange) return;
  std::vector<uint8_t> traffic = TAdapter::InternalRequest();
  auto ecuAnswer = FEcu.Handle(TRequest{traffic, false}).value_or(std::vector<uint8_t>{});
  if (!exchange->Whole) ecuAnswer.resize(ecuAnswer.size() / 2);
  traffic.insert(traffic.end(), ecuAnswer.begin(), ecuAnswer.end());
  answer.insert(answer.begin(), traffic.begin(), traffic.end());
  note = exchange->Whole ? "adapter traffic" : "adapter traffic cut";
}

bool TSimulator::ReturnTo9600Allowed() const {
  // A device told to keep a changed speed keeps the whole line at it.
  return FEcu.ReturnTo9600Allowed() && (!FAdapter || FAdapter->ReturnTo9600Allowed());
}

bool TSimulator::WaitWritable() {
  pollfd p{FPty.Master(), POLLOUT, 0};
  return ::poll(&p, 1, 1000) > 0 && (p.revents & POLLOUT);
}

// Bytes leave at the wire rate: ten bit times each (start, 8 data, stop).
void TSimulator::Send(const std::vector<uint8_t>& bytes, unsigned baud, TClock::time_point start) {
  const double byteTime = baud ? 10.0 / baud : 0;
  size_t sent = 0;
  while (sent < bytes.size()) {
    size_t due = bytes.size();
    if (byteTime > 0) {
      const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
      // A byte is there once its ten bit times are over.
      due = std::min(bytes.size(), static_cast<size_t>(elapsed / byteTime));
    }
    if (due > sent) {
      const ssize_t n = ::write(FPty.Master(), bytes.data() + sent, due - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (errno != EAGAIN || !WaitWritable()) {
        return;  // nobody reads the port: the answer is lost like on a real line
      }
      continue;
    }
    if (!Pause(std::chrono::duration<double>(byteTime * static_cast<double>(sent + 1)) -
               (TClock::now() - start)))
      return;
  }
}

// The cable is pulled and plugged in again: the program's handle dies and
// the link points at a fresh terminal once the time is up.
void TSimulator::Reconnect(unsigned ms) {
  // The answer before the fault still gets through, and the program has a
  // moment to take it in.
  FPty.WaitDrained(1000);
  Pause(std::chrono::milliseconds(20));
  {
    std::lock_guard lock(FMutex);
    RemoveLink(FOptions.LinkPath);
    FPty.Close();
  }
  FParser.Reset();
  if (!Pause(std::chrono::milliseconds(ms))) return;
  OpenLink();
}

// ---------------------------------------------------------------- control

void TSimulator::OpenControl() {
  FListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (FListen < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (FOptions.ControlPath.size() >= sizeof address.sun_path)
    throw std::invalid_argument("control socket path too long");
  std::strcpy(address.sun_path, FOptions.ControlPath.c_str());
  struct stat st {};
  if (::lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(address.sun_path);
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(FListen, 4) != 0) {
    const int error = errno;
    CloseFd(FListen);
    throw std::system_error(error, std::generic_category(),
                            "control socket " + FOptions.ControlPath);
  }
}

void TSimulator::AcceptClient() {
  const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) FClients.push_back({fd, {}});
}

bool TSimulator::ServeClient(TClient& client) {
  char buffer[1024];
  const ssize_t n = ::read(client.Fd, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN)) return false;
  if (n > 0) client.Pending.append(buffer, static_cast<size_t>(n));
  if (client.Pending.size() > 65536) return false;
  for (size_t end; (end = client.Pending.find('\n')) != std::string::npos;) {
    std::string line = client.Pending.substr(0, end);
    client.Pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string reply = Control(line);
    for (size_t done = 0; done < reply.size();) {
      const ssize_t w = ::write(client.Fd, reply.data() + done, reply.size() - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        continue;
      }
      pollfd p{client.Fd, POLLOUT, 0};
      if (w < 0 && errno == EAGAIN && ::poll(&p, 1, 1000) > 0) continue;
      return false;
    }
  }
  return true;
}

}  // namespace trel::sim
