#include "comm/ComMultiPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "model/Formatting.h"

namespace trel {

namespace {

using Clock = std::chrono::steady_clock;

struct TBaudRateEntry {
  TComBaudRate Rate;
  std::uint32_t BitsPerSecond;
  speed_t Speed;  // B0: the driver has no such speed
};

constexpr TBaudRateEntry kBaudRates[] = {
    {comBR110, 110, B110},          {comBR300, 300, B300},     {comBR600, 600, B600},
    {comBR1200, 1200, B1200},       {comBR2400, 2400, B2400},  {comBR4800, 4800, B4800},
    {comBR9600, 9600, B9600},       {comBR14400, 14400, B0},   {comBR19200, 19200, B19200},
    {comBR38400, 38400, B38400},    {comBR56000, 56000, B0},   {comBR57600, 57600, B57600},
    {comBR115200, 115200, B115200}, {comBR128000, 128000, B0}, {comBR256000, 256000, B0},
};

const TBaudRateEntry* FindRate(TComBaudRate Rate) {
  for (const auto& entry : kBaudRates)
    if (entry.Rate == Rate) return &entry;
  return nullptr;
}

struct TLockingRow {
  TComMultiPortLockingStrategy Strategy;
  TComMultiPortLockingOptions Options;
};

// Close, open, read and write: lock / unlock, true = manual.
constexpr TLockingRow kLockingTable[] = {
    {lsAllAutomatic, {false, false, false, false, false, false, false, false}},
    {lsAllManual, {true, true, true, true, true, true, true, true}},
    {lsGroupWriteRead, {false, false, false, false, true, false, false, true}},
    {lsReadDataWithControl, {false, false, false, false, true, true, false, true}},
};

constexpr tcflag_t kDataBits[] = {CS5, CS6, CS7, CS8};

std::string SystemMessage(int Code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may not be in buffer.
  const char* text = strerror_r(Code, buffer, sizeof buffer);
  return text ? text : "";
}

std::string HexBytes(std::span<const std::uint8_t> Bytes) {
  std::string text;
  for (std::uint8_t b : Bytes) {
    if (!text.empty()) text += ' ';
    text += FormatPlain("$%.02X", b);
  }
  return text;
}

std::string LocalTime(const char* Pattern, std::chrono::system_clock::time_point When) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(When);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, Pattern, &parts);
  return buffer;
}

int MillisecondsUntil(Clock::time_point Deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// A poll time-out to the microsecond: a millisecond's rounding would be a
// tenth of an answer's bytes at the fast rates.
timespec TimeUntil(Clock::time_point Deadline) {
  const auto left = std::max(Deadline - Clock::now(), Clock::duration::zero());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

}  // namespace

std::uint32_t ComBaudRateToNumber(TComBaudRate Rate) {
  const auto* entry = FindRate(Rate);
  return entry ? entry->BitsPerSecond : 0;
}

TComBaudRate NumberToComBaudRate(std::uint32_t BitsPerSecond) {
  for (const auto& entry : kBaudRates)
    if (entry.BitsPerSecond == BitsPerSecond) return entry.Rate;
  return comBRUnknown;
}

bool ComBaudRateSupported(TComBaudRate Rate) {
  const auto* entry = FindRate(Rate);
  return entry && entry->Speed != B0;
}

TComMultiPortLockingOptions LockingOptionsOf(TComMultiPortLockingStrategy Strategy,
                                             const TComMultiPortLockingOptions& Current) {
  for (const auto& row : kLockingTable)
    if (row.Strategy == Strategy) return row.Options;
  return Current;
}

// A lock the same thread may take again; it also knows how often the calling
// thread holds it, and ignores a release by a thread that does not hold it.
class TComMultiPort::TReentrantLock {
 public:
  void Acquire() {
    std::unique_lock lock(FMutex);
    const auto self = std::this_thread::get_id();
    if (FDepth > 0 && FOwner == self) {
      ++FDepth;
      return;
    }
    FFree.wait(lock, [this] { return FDepth == 0; });
    FOwner = self;
    FDepth = 1;
  }
  bool Release() {
    std::lock_guard lock(FMutex);
    if (FDepth == 0 || FOwner != std::this_thread::get_id()) return false;
    if (--FDepth == 0) {
      FOwner = {};
      FFree.notify_one();
    }
    return true;
  }
  unsigned Depth() const {
    std::lock_guard lock(FMutex);
    return FDepth > 0 && FOwner == std::this_thread::get_id() ? FDepth : 0;
  }

 private:
  mutable std::mutex FMutex;
  std::condition_variable FFree;
  std::thread::id FOwner;
  unsigned FDepth = 0;
};

// Takes the port lock for one operation unless the operation's lock is
// manual, and gives it back unless its unlock is manual. When the operation
// ends by an exception the lock it took is always given back.
class TComMultiPort::TOperationLock {
 public:
  TOperationLock(TComMultiPort& Port, bool ManualLock, bool ManualUnlock)
      : FPort(Port),
        FUnlock(Port.FThreadSafe && !ManualUnlock),
        FExceptions(std::uncaught_exceptions()) {
    if (Port.FThreadSafe && !ManualLock) {
      Port.AcquireLock();
      FTook = true;
    }
  }
  ~TOperationLock() {
    const bool unwinding = std::uncaught_exceptions() > FExceptions;
    if (FUnlock || (unwinding && FTook)) FPort.DropLock();
  }
  TOperationLock(const TOperationLock&) = delete;
  TOperationLock& operator=(const TOperationLock&) = delete;

 private:
  TComMultiPort& FPort;
  bool FUnlock;
  bool FTook = false;
  int FExceptions;
};

TComMultiPort::TComMultiPort() : FLockSection(std::make_unique<TReentrantLock>()) {
  FTimeouts.OnChange = [this] {
    if (FUseTimeouts && IsOpen()) WriteCommState();
  };
}

TComMultiPort::~TComMultiPort() {
  try {
    Close();
  } catch (...) {
  }
  std::lock_guard lock(FLogMutex);
  if (FLogFile.is_open()) FLogFile.close();
}

void TComMultiPort::Open() {
  const TOperationLock lock(*this, FLockingOptions.ManualOpenLock,
                            FLockingOptions.ManualOpenUnlock);
  if (IsOpen()) return;
  FLastOpenError = 0;
  if (FForceConfigure && FBaudRate == comBRUnknown) throw EComPortError("Baud rate is not set");

  const int fd = ::open(FComDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseOpenError(errno);
  // TIOCEXCL keeps other programs out, but not root; the advisory lock keeps
  // out every program that asks for it, this one included.
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    RaiseOpenError(code);
  }
  FHandle = fd;
  FWakeCount = -1;
  Log(DBG_INFO, FormatPlain("Open port %s", FComDevice.c_str()));
  if (FForceConfigure) {
    if (!WriteCommState())
      Log(DBG_INFO, FormatPlain("Error while configuring port %s", FComDevice.c_str()));
  } else {
    ReadCommState();
  }
}

void TComMultiPort::RaiseOpenError(int Code) {
  FLastOpenError = Code;
  const std::string message = FormatPlain("Error while opening port %s [code %d]:\r\n%s",
                                          FComDevice.c_str(), Code, SystemMessage(Code).c_str());
  Log(DBG_INFO, message);
  throw EComPortError(message);
}

void TComMultiPort::Close() {
  const TOperationLock lock(*this, FLockingOptions.ManualCloseLock,
                            FLockingOptions.ManualCloseUnlock);
  if (!IsOpen()) return;
  // Another program (a simulator keeping its own handle, say) may still hold
  // the tty, so the exclusive flag must not outlive this handle.
  ::ioctl(FHandle, TIOCNXCL);
  // The count a read waited for stays with the device: the next program to
  // open it finds the settings it would expect.
  if (FWakeCount > 0) WakeOnCount(0);
  ::close(FHandle);
  FHandle = -1;
  Log(DBG_INFO, FormatPlain("Close port %s", FComDevice.c_str()));
}

bool TComMultiPort::ReadCommState() {
  if (!IsOpen()) return false;
  termios tio{};
  if (::tcgetattr(FHandle, &tio) != 0) return false;
  FBaudRate = comBRUnknown;
  for (const auto& entry : kBaudRates)
    if (entry.Speed != B0 && entry.Speed == ::cfgetospeed(&tio)) FBaudRate = entry.Rate;
  for (std::size_t i = 0; i < std::size(kDataBits); ++i)
    if ((tio.c_cflag & CSIZE) == kDataBits[i]) FByteSize = static_cast<std::uint8_t>(5 + i);
  if (!(tio.c_cflag & PARENB))
    FParity = comNoParity;
  else if (tio.c_cflag & CMSPAR)
    FParity = (tio.c_cflag & PARODD) ? comMarkParity : comSpaceParity;
  else
    FParity = (tio.c_cflag & PARODD) ? comOddParity : comEvenParity;
  FStopBits = (tio.c_cflag & CSTOPB) ? comTwoStopBits : comOneStopBit;
  return true;
}

bool TComMultiPort::WriteCommState() {
  // Taken briefly, like a purge: new settings flush the line, so they wait
  // until another thread's request and answer are through.
  const TOperationLock lock(*this, false, false);
  if (!IsOpen()) throw EComPortError("Port is not open");
  termios tio{};
  if (::tcgetattr(FHandle, &tio) != 0) return false;
  // Raw binary mode: no special characters, no echo, no translation, no
  // software or hardware flow control, no parity checking on input.
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |=
      CLOCAL | CREAD | kDataBits[std::clamp(FByteSize, std::uint8_t{5}, std::uint8_t{8}) - 5];
  switch (FParity) {
    case comNoParity:
      break;
    case comOddParity:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case comEvenParity:
      tio.c_cflag |= PARENB;
      break;
    case comMarkParity:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case comSpaceParity:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
  }
  // One and a half stop bits exist only for 5 data bits on the old UARTs; the
  // driver knows one or two.
  if (FStopBits != comOneStopBit) tio.c_cflag |= CSTOPB;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  FWakeCount = 0;
  bool ok = true;
  if (const auto* entry = FindRate(FBaudRate); entry && entry->Speed != B0)
    ok = ::cfsetispeed(&tio, entry->Speed) == 0 && ::cfsetospeed(&tio, entry->Speed) == 0;
  ok = ok && ::tcsetattr(FHandle, TCSANOW, &tio) == 0;

  // DTR and RTS off. A pseudo-terminal has no modem lines and says so.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(FHandle, TIOCMBIC, &lines) != 0 && errno != EINVAL && errno != ENOTTY) ok = false;
  // The driver's buffers have a fixed size here; nothing to set.
  ok = ::tcflush(FHandle, TCIOFLUSH) == 0 && ok;
  ok = ReadCommState() && ok;
  Log(DBG_COMM,
      FormatPlain("Configure port %s: %u bit/s, %u data bits, parity %d, stop bits %d -> %s",
                  FComDevice.c_str(), ComBaudRateToNumber(FBaudRate), FByteSize,
                  static_cast<int>(FParity), static_cast<int>(FStopBits), ok ? "ok" : "failed"));
  return ok;
}

bool TComMultiPort::WakeOnCount(std::size_t Count) {
  // The line discipline lets poll() report input only once VMIN bytes are
  // queued (while VTIME is 0), so a read of a whole answer wakes once, when
  // its last byte is in, instead of for every few bytes the driver hands on.
  const int want = static_cast<int>(std::min<std::size_t>(Count <= 1 ? 0 : Count, 255));
  if (want == FWakeCount) return true;
  termios tio{};
  if (::tcgetattr(FHandle, &tio) != 0) return false;
  tio.c_cc[VMIN] = static_cast<cc_t>(want);
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(FHandle, TCSANOW, &tio) != 0) return false;
  FWakeCount = want;
  return true;
}

void TComMultiPort::AwaitLineTime(std::size_t Missing,
                                  std::optional<Clock::time_point> Until) const {
  // A thread waiting in poll() is woken by the driver for every byte that
  // comes in, even when poll() then finds too few queued; over a paced line
  // that is a switch a byte. Bytes cannot come faster than the line takes
  // them, so the time of all but the last two is slept away first.
  int queued = 0;
  if (::ioctl(FHandle, FIONREAD, &queued) == 0 && queued > 0)
    Missing -= std::min(Missing, static_cast<std::size_t>(queued));
  if (Missing <= 2) return;
  auto wake = Clock::now() + LineTime(Missing - 2);
  if (Until) wake = std::min(wake, *Until);
  if (wake - Clock::now() >= std::chrono::milliseconds(1)) std::this_thread::sleep_until(wake);
}

// How long Count bytes take on the line at the port's rate, ten bits a byte.
Clock::duration TComMultiPort::LineTime(std::size_t Count) const {
  const unsigned rate = ComBaudRateToNumber(FBaudRate);
  if (rate == 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::microseconds(Count * 10'000'000 / rate));
}

bool TComMultiPort::SystemRead(std::uint8_t* Buffer, std::size_t Count, std::size_t& Got) {
  static const TComMultiPortTimeouts kDefaults;
  const TComMultiPortTimeouts& t = FUseTimeouts ? FTimeouts : kDefaults;
  const auto start = Clock::now();
  // Read one byte a call: each byte has the whole allowance of a call and
  // no gap rule applies. Otherwise the call's allowance grows with the count
  // and a gap longer than IntervalTimeout ends it.
  const auto perCall = [&](std::size_t Bytes) {
    return std::chrono::milliseconds(t.ReadConstant() + std::uint64_t{t.ReadMultiplier()} * Bytes);
  };
  const bool hasTotal = t.ReadConstant() != 0 || t.ReadMultiplier() != 0;
  auto lastByte = start;
  bool readable = false;
  Got = 0;
  while (Got < Count) {
    // What is queued is taken first, so that the time-outs count from the
    // last progress even when the bytes came before the wait.
    const ssize_t n = ::read(FHandle, Buffer + Got, Count - Got);
    if (n > 0) {
      Got += static_cast<std::size_t>(n);
      lastByte = Clock::now();
      readable = false;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (readable && n == 0) return false;  // readable but nothing there: hung up
    const std::size_t missing = Count - Got;
    // The bytes are counted by the driver, not one by one: a gap shows as no
    // progress over the allowed gap plus the line time of what is missing.
    std::optional<Clock::time_point> until;
    if (FReadOneByte && hasTotal)
      until = lastByte + perCall(1) + LineTime(missing);
    else if (hasTotal)
      until = start + perCall(Count);
    if (const std::uint32_t quick = FQuickAnswerMs; quick != 0 && Got == 0)
      until = std::min(until.value_or(Clock::time_point::max()),
                       start + std::chrono::milliseconds(quick));
    if (!FReadOneByte && Got > 0 && t.IntervalTimeout() != 0)
      until =
          std::min(until.value_or(Clock::time_point::max()),
                   lastByte + std::chrono::milliseconds(t.IntervalTimeout()) + LineTime(missing));
    if (until && Clock::now() >= *until) return true;
    AwaitLineTime(missing, until);
    if (!WakeOnCount(missing)) WakeOnCount(1);
    const std::optional<timespec> wait = until ? std::optional(TimeUntil(*until)) : std::nullopt;
    pollfd p{FHandle, POLLIN, 0};
    const int ready = ::ppoll(&p, 1, wait ? &*wait : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && !(p.revents & POLLIN)) return false;  // hung up or gone
    readable = ready > 0;
  }
  return true;
}

bool TComMultiPort::ReadInto(std::uint8_t* Buffer, std::size_t Count, std::size_t& ReadNum) {
  ReadNum = 0;
  if (!IsOpen()) return false;
  const bool ok = SystemRead(Buffer, Count, ReadNum);
  if (!ok)
    Log(DBG_INFO, FormatPlain("  ReadData error %d: %s", errno, SystemMessage(errno).c_str()));
  return ok && ReadNum == Count;
}

bool TComMultiPort::ReadData(std::span<std::uint8_t> Buffer, std::size_t& ReadNum,
                             std::size_t Count) {
  const TOperationLock lock(*this, FLockingOptions.ManualReadLock,
                            FLockingOptions.ManualReadUnlock);
  ReadNum = 0;
  if (Count > Buffer.size()) return false;
  std::fill_n(Buffer.begin(), Count, 0);
  const bool ok = ReadInto(Buffer.data(), Count, ReadNum);
  LogRead(Buffer.first(ReadNum), Count);
  return ok;
}

bool TComMultiPort::ReadDataEx(TByteArray& Data, std::size_t Offset, std::size_t Length,
                               std::size_t& ReadNum) {
  const TOperationLock lock(*this, FLockingOptions.ManualReadLock,
                            FLockingOptions.ManualReadUnlock);
  if (Data.size() < Offset + Length) Data.resize(Offset + Length);
  const bool ok = ReadInto(Data.data() + Offset, Length, ReadNum);
  LogRead(std::span(Data).subspan(Offset, ReadNum), Length);
  return ok;
}

bool TComMultiPort::WriteAll(const std::uint8_t* Buffer, std::size_t Count, std::size_t& Written) {
  static const TComMultiPortTimeouts kDefaults;
  const TComMultiPortTimeouts& t = FUseTimeouts ? FTimeouts : kDefaults;
  const bool hasTotal = t.WriteConstant() != 0 || t.WriteMultiplier() != 0;
  const auto until =
      Clock::now() +
      std::chrono::milliseconds(t.WriteConstant() + std::uint64_t{t.WriteMultiplier()} * Count);
  Written = 0;
  while (Written < Count) {
    const ssize_t n = ::write(FHandle, Buffer + Written, Count - Written);
    if (n > 0) {
      Written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // The driver's buffer is full: wait for room until the write time-out,
    // after which the bytes written so far are what the call achieved.
    if (hasTotal && Clock::now() >= until) return true;
    pollfd p{FHandle, POLLOUT, 0};
    if (::poll(&p, 1, hasTotal ? MillisecondsUntil(until) : -1) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
  }
  return true;
}

bool TComMultiPort::WriteData(std::span<const std::uint8_t> Buffer, std::size_t Count,
                              std::size_t& Written) {
  const TOperationLock lock(*this, FLockingOptions.ManualWriteLock,
                            FLockingOptions.ManualWriteUnlock);
  Written = 0;
  if (!IsOpen() || Count > Buffer.size()) return false;
  const bool ok = WriteAll(Buffer.data(), Count, Written);
  if (!ok)
    Log(DBG_INFO, FormatPlain("  WriteData error %d: %s", errno, SystemMessage(errno).c_str()));
  LogWrite(Buffer.first(Count), Written);
  return ok;
}

bool TComMultiPort::WaitForInput(std::uint32_t Milliseconds) {
  if (!IsOpen()) return false;
  const auto until = Clock::now() + std::chrono::milliseconds(Milliseconds);
  if (!WakeOnCount(1)) return false;
  while (true) {
    const timespec wait = TimeUntil(until);
    pollfd p{FHandle, POLLIN, 0};
    const int ready = ::ppoll(&p, 1, &wait, nullptr);
    if (ready > 0) return (p.revents & POLLIN) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool TComMultiPort::ClearBuffer(TClearBufferOption Option) {
  // Taken briefly so that a purge never cuts into another thread's exchange.
  const TOperationLock lock(*this, false, false);
  if (!IsOpen()) return false;
  switch (Option) {
    case cbNone:
      return true;
    case cbRxOnly:
      return ::tcflush(FHandle, TCIFLUSH) == 0;
    case cbTxOnly:
      return ::tcflush(FHandle, TCOFLUSH) == 0;
    case cbBothRxTx:
      return ::tcflush(FHandle, TCIOFLUSH) == 0;
  }
  return false;
}

void TComMultiPort::AcquireLock() {
  if (!FThreadSafe)
    throw EComPortError(
        "Could not acquire exclusive lock when thread-safe operations are disabled");
  Log(DBG_THREAD, "AcquireLock (waiting)");
  FLockSection->Acquire();
  Log(DBG_THREAD, FormatPlain("AcquireLock (depth %u)", FLockSection->Depth()));
}

void TComMultiPort::ReleaseLock() {
  if (!FThreadSafe)
    throw EComPortError(
        "Could not release exclusive lock when thread-safe operations are disabled");
  DropLock();
}

void TComMultiPort::DropLock() {
  const bool held = FLockSection->Release();
  Log(DBG_THREAD, held ? FormatPlain("ReleaseLock (depth %u)", FLockSection->Depth())
                       : std::string("ReleaseLock (not held)"));
}

unsigned TComMultiPort::LockDepth() const { return FLockSection->Depth(); }

void TComMultiPort::SetComDevice(const std::string& Path) {
  if (Path == FComDevice) return;
  Close();
  Log(DBG_COMM, FormatPlain("Port device %s -> %s", FComDevice.c_str(), Path.c_str()));
  FComDevice = Path;
}

void TComMultiPort::ApplyIfForced() {
  if (FForceConfigure && IsOpen()) WriteCommState();
}

void TComMultiPort::SetBaudRate(TComBaudRate Rate) {
  if (Rate != comBRUnknown && !ComBaudRateSupported(Rate))
    throw EComPortError(FormatPlain("Baud rate %u bit/s is not supported by the serial driver",
                                    ComBaudRateToNumber(Rate)));
  if (Rate == FBaudRate) return;
  FBaudRate = Rate;
  ApplyIfForced();
}

void TComMultiPort::SetByteSize(std::uint8_t Bits) {
  if (Bits < 5 || Bits > 8)
    throw EComPortError(FormatPlain("%u data bits are not supported by the serial driver", Bits));
  if (Bits == FByteSize) return;
  FByteSize = Bits;
  ApplyIfForced();
}

void TComMultiPort::SetParity(TComParity Parity) {
  if (Parity == FParity) return;
  FParity = Parity;
  ApplyIfForced();
}

void TComMultiPort::SetStopBits(TComStopBits StopBits) {
  if (StopBits == FStopBits) return;
  FStopBits = StopBits;
  ApplyIfForced();
}

void TComMultiPort::SetForceConfigure(bool Value) {
  if (Value == FForceConfigure) return;
  FForceConfigure = Value;
  ApplyIfForced();
}

void TComMultiPort::SetUseTimeouts(bool Value) {
  if (Value == FUseTimeouts) return;
  FUseTimeouts = Value;
  ApplyIfForced();
}

void TComMultiPort::SetLockingStrategy(TComMultiPortLockingStrategy Strategy) {
  FLockingStrategy = Strategy;
  FLockingOptions = LockingOptionsOf(Strategy, FLockingOptions);
}

void TComMultiPort::SetLockingOptions(const TComMultiPortLockingOptions& Options) {
  if (Options == FLockingOptions) return;
  FLockingOptions = Options;
  FLockingStrategy = lsCustom;
}

void TComMultiPort::LogRead(std::span<const std::uint8_t> Bytes, std::size_t Requested) {
  if (FDebugLevel == DBG_NONE) return;
  const int req = static_cast<int>(Requested), got = static_cast<int>(Bytes.size());
  if (FDebugLevel >= DBG_COMM && !Bytes.empty()) {
    Log(DBG_COMM,
        FormatPlain("  ReadData  (Req:%d Read:%d)  >> %s", req, got, HexBytes(Bytes).c_str()));
  } else if (!Bytes.empty()) {
    Log(DBG_INFO, FormatPlain("  ReadData  (Req:%d Read:%d)  >> %s", req, got,
                              (HexBytes(Bytes.first(std::min<std::size_t>(2, Bytes.size()))) +
                               (Bytes.size() > 2 ? " ..." : ""))
                                  .c_str()));
  } else {
    Log(DBG_INFO, FormatPlain("  ReadData  (Req:%d Read:%d)", req, got));
  }
}

void TComMultiPort::LogWrite(std::span<const std::uint8_t> Bytes, std::size_t Written) {
  if (FDebugLevel == DBG_NONE) return;
  const int req = static_cast<int>(Bytes.size()), wrote = static_cast<int>(Written);
  if (FDebugLevel >= DBG_COMM)
    Log(DBG_COMM,
        FormatPlain("  WriteData (Req:%d Wrote:%d) << %s", req, wrote, HexBytes(Bytes).c_str()));
  else
    Log(DBG_INFO, FormatPlain("  WriteData (Req:%d Wrote:%d) << $%.02X", req, wrote,
                              Bytes.size() > 1 ? Bytes[1] : 0));
}

void TComMultiPort::Log(TComPortDebugLevel Level, const std::string& Message) {
  if (Level == DBG_NONE || Level > FDebugLevel) return;
  const auto now = std::chrono::system_clock::now();
  std::lock_guard lock(FLogMutex);
  if (!FLoggerInitialized) {
    std::filesystem::path name = "log" + LocalTime("_%Y-%m-%d_%H.%M.%S", now) + ".txt";
    if (!FLogDirectory.empty()) name = std::filesystem::path(FLogDirectory) / name;
    FLogFile.open(name, std::ios::out | std::ios::app | std::ios::binary);
    if (!FLogFile) return;  // No log rather than no communication.
    FLogFileName = name.string();
    FLoggerInitialized = true;
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  FLogFile << FormatPlain("%s.%03d (%d): %s\r\n", LocalTime("%Y-%m-%d %H:%M:%S", now).c_str(),
                          static_cast<int>(ms.count()), static_cast<int>(::gettid()),
                          Message.c_str());
  FLogFile.flush();
}

std::string TComMultiPort::LogFileName() const {
  std::lock_guard lock(FLogMutex);
  return FLogFileName;
}

}  // namespace trel
