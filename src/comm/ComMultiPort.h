#pragma once

// The serial port: a tty device (a physical port, a USB-serial cable, a
// Bluetooth rfcomm link or a pseudo-terminal) opened exclusively in raw 8-N-1
// binary mode without flow control, with the read and write time-outs the
// device protocols count on, and a re-entrant lock that keeps one thread's
// request and answer together.
//
// Read time-outs: one read call waits at most ReadConstant + ReadMultiplier x
// bytes asked for, and at most IntervalTimeout between two bytes once the
// first arrived. A read succeeds only when every requested byte arrived; with
// ReadOneByte (the default) each byte is a call of its own as far as the
// time-outs go, so each missing byte costs at most ReadConstant +
// ReadMultiplier ms.
//
// A read sleeps for the line time of the bytes still to come, then waits in
// poll() until all it asks for are queued (the line discipline counts them),
// so the thread wakes when the answer is complete, not once a byte. The driver tells only how many
// bytes are there, not when each came: a gap in the stream is noticed once the allowance for it
// plus the line time of the missing bytes has passed without any progress.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "comm/ComChannel.h"

namespace trel {

enum TComBaudRate {
  comBR110,
  comBR300,
  comBR600,
  comBR1200,
  comBR2400,
  comBR4800,
  comBR9600,
  comBR14400,
  comBR19200,
  comBR38400,
  comBR56000,
  comBR57600,
  comBR115200,
  comBR128000,
  comBR256000,
  comBRUnknown,
};

enum TComParity { comNoParity, comOddParity, comEvenParity, comMarkParity, comSpaceParity };
enum TComStopBits { comOneStopBit, comOne5StopBits, comTwoStopBits };
enum TComPortDebugLevel { DBG_NONE, DBG_INFO, DBG_COMM, DBG_THREAD };

// Bits per second of a rate (0 for comBRUnknown) and back: exactly the
// fifteen named rates map to their value, anything else to comBRUnknown.
std::uint32_t ComBaudRateToNumber(TComBaudRate Rate);
TComBaudRate NumberToComBaudRate(std::uint32_t BitsPerSecond);
// Whether the serial driver can run at the rate (14400, 56000, 128000 and
// 256000 bit/s have no termios speed).
bool ComBaudRateSupported(TComBaudRate Rate);

class EComPortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The five time-outs, in ms. OnChange fires when one of them changes.
class TComMultiPortTimeouts {
 public:
  std::uint32_t IntervalTimeout() const { return FIntervalTimeout; }
  std::uint32_t ReadMultiplier() const { return FReadMultiplier; }
  std::uint32_t ReadConstant() const { return FReadConstant; }
  std::uint32_t WriteMultiplier() const { return FWriteMultiplier; }
  std::uint32_t WriteConstant() const { return FWriteConstant; }
  void SetIntervalTimeout(std::uint32_t Ms) { Set(FIntervalTimeout, Ms); }
  void SetReadMultiplier(std::uint32_t Ms) { Set(FReadMultiplier, Ms); }
  void SetReadConstant(std::uint32_t Ms) { Set(FReadConstant, Ms); }
  void SetWriteMultiplier(std::uint32_t Ms) { Set(FWriteMultiplier, Ms); }
  void SetWriteConstant(std::uint32_t Ms) { Set(FWriteConstant, Ms); }

  std::function<void()> OnChange;

 private:
  void Set(std::uint32_t& Field, std::uint32_t Ms) {
    if (Field == Ms) return;
    Field = Ms;
    if (OnChange) OnChange();
  }

  std::uint32_t FIntervalTimeout = 100;
  std::uint32_t FReadMultiplier = 50;
  std::uint32_t FReadConstant = 200;
  std::uint32_t FWriteMultiplier = 50;
  std::uint32_t FWriteConstant = 50;
};

// "Manual": the operation does not take (Lock) or does not release (Unlock)
// the port lock itself; the caller does.
struct TComMultiPortLockingOptions {
  bool ManualCloseLock = false;
  bool ManualCloseUnlock = false;
  bool ManualOpenLock = false;
  bool ManualOpenUnlock = false;
  bool ManualReadLock = false;
  bool ManualReadUnlock = false;
  bool ManualWriteLock = false;
  bool ManualWriteUnlock = false;
  bool operator==(const TComMultiPortLockingOptions&) const = default;
};

// The options a strategy stands for; lsCustom keeps Current.
TComMultiPortLockingOptions LockingOptionsOf(TComMultiPortLockingStrategy Strategy,
                                             const TComMultiPortLockingOptions& Current = {});

class TComMultiPort : public IComChannel {
 public:
  TComMultiPort();
  ~TComMultiPort() override;
  TComMultiPort(const TComMultiPort&) = delete;
  TComMultiPort& operator=(const TComMultiPort&) = delete;

  // Opens ComDevice for exclusive use and configures it; raises EComPortError.
  void Open();
  void Close();
  bool IsOpen() const { return FHandle >= 0; }
  int Handle() const { return FHandle; }
  // The system error (errno) that kept the last Open from the port; 0 when
  // it got the port or failed for another reason. For callers that swallow
  // EComPortError and still have to say why.
  int LastOpenError() const { return FLastOpenError; }

  bool ReadCommState();
  // Raises "Port is not open" when closed.
  bool WriteCommState();

  bool ReadData(std::span<std::uint8_t> Buffer, std::size_t& ReadNum, std::size_t Count) override;
  bool ReadDataEx(TByteArray& Data, std::size_t Offset, std::size_t Length,
                  std::size_t& ReadNum) override;
  bool WriteData(std::span<const std::uint8_t> Buffer, std::size_t Count,
                 std::size_t& Written) override;
  bool ClearBuffer(TClearBufferOption Option) override;
  bool WaitForInput(std::uint32_t Milliseconds) override;
  void SetQuickAnswer(std::uint32_t Milliseconds) override { FQuickAnswerMs = Milliseconds; }

  // Raise when ThreadSafe is off.
  void AcquireLock() override;
  void ReleaseLock() override;
  unsigned LockDepth() const override;

  // The device path, such as /dev/ttyUSB0. A different path closes the port.
  const std::string& ComDevice() const { return FComDevice; }
  void SetComDevice(const std::string& Path);

  TComBaudRate BaudRate() const { return FBaudRate; }
  // Raises EComPortError for a rate the driver cannot set.
  void SetBaudRate(TComBaudRate Rate);
  std::uint8_t ByteSize() const { return FByteSize; }
  // 5 to 8 data bits; raises otherwise.
  void SetByteSize(std::uint8_t Bits);
  TComParity Parity() const { return FParity; }
  void SetParity(TComParity Parity);
  TComStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TComStopBits StopBits);
  bool ForceConfigure() const { return FForceConfigure; }
  void SetForceConfigure(bool Value);
  bool UseTimeouts() const { return FUseTimeouts; }
  void SetUseTimeouts(bool Value);
  bool ReadOneByte() const { return FReadOneByte; }
  void SetReadOneByte(bool Value) { FReadOneByte = Value; }
  TComMultiPortTimeouts& Timeouts() { return FTimeouts; }

  bool ThreadSafe() const override { return FThreadSafe; }
  void SetThreadSafe(bool Value) { FThreadSafe = Value; }
  TComMultiPortLockingStrategy LockingStrategy() const override { return FLockingStrategy; }
  void SetLockingStrategy(TComMultiPortLockingStrategy Strategy);
  const TComMultiPortLockingOptions& LockingOptions() const { return FLockingOptions; }
  // Any change makes the strategy lsCustom.
  void SetLockingOptions(const TComMultiPortLockingOptions& Options);

  // The communication log: "log_yyyy-mm-dd_hh.nn.ss.txt", UTF-8, in the log
  // folder (the working folder unless set).
  TComPortDebugLevel DebugLevel() const { return FDebugLevel; }
  void SetDebugLevel(TComPortDebugLevel Level) { FDebugLevel = Level; }
  bool Debug() const { return FDebugLevel != DBG_NONE; }
  void SetDebug(bool Value) { FDebugLevel = Value ? DBG_COMM : DBG_NONE; }
  void SetLogDirectory(const std::string& Directory) { FLogDirectory = Directory; }
  // Empty until the first line was logged.
  std::string LogFileName() const;

 private:
  class TReentrantLock;
  class TOperationLock;

  void ApplyIfForced();
  // Gives back one hold of the lock, also when thread safety was switched off
  // meanwhile, and logs it like every lock operation.
  void DropLock();
  // One read of up to Count bytes with the read time-outs; false on failure.
  bool SystemRead(std::uint8_t* Buffer, std::size_t Count, std::size_t& Got);
  // Makes poll() report input once Count bytes are queued; false where the
  // driver refuses (the wait then wakes for any byte).
  bool WakeOnCount(std::size_t Count);
  std::chrono::steady_clock::duration LineTime(std::size_t Count) const;
  // Sleeps for the line time of what is still to come but the last bytes.
  void AwaitLineTime(std::size_t Missing,
                     std::optional<std::chrono::steady_clock::time_point> Until) const;
  bool ReadInto(std::uint8_t* Buffer, std::size_t Count, std::size_t& ReadNum);
  bool WriteAll(const std::uint8_t* Buffer, std::size_t Count, std::size_t& Written);
  void LogRead(std::span<const std::uint8_t> Bytes, std::size_t Requested);
  void LogWrite(std::span<const std::uint8_t> Bytes, std::size_t Written);
  void Log(TComPortDebugLevel Level, const std::string& Message);
  [[noreturn]] void RaiseOpenError(int Code);

  int FHandle = -1;
  // The VMIN the port holds now (0 for "any byte", -1 not known).
  int FWakeCount = -1;
  std::atomic<std::uint32_t> FQuickAnswerMs{0};
  std::atomic<int> FLastOpenError{0};
  TComBaudRate FBaudRate = comBRUnknown;
  std::uint8_t FByteSize = 8;
  std::string FComDevice;
  bool FForceConfigure = true;
  bool FReadOneByte = true;
  bool FUseTimeouts = true;
  TComParity FParity = comNoParity;
  TComStopBits FStopBits = comOneStopBit;
  TComMultiPortTimeouts FTimeouts;
  bool FThreadSafe = false;
  TComMultiPortLockingOptions FLockingOptions;
  TComMultiPortLockingStrategy FLockingStrategy = lsAllAutomatic;
  std::unique_ptr<TReentrantLock> FLockSection;
  TComPortDebugLevel FDebugLevel = DBG_NONE;
  bool FLoggerInitialized = false;
  std::string FLogDirectory;
  std::string FLogFileName;
  std::ofstream FLogFile;
  mutable std::mutex FLogMutex;
};

}  // namespace trel
