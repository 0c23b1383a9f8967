#pragma once

// The root of the frame protocols. A protocol knows the framing of one device
// family: the preamble of a PC request and of a device answer, the checksum,
// the look of an error frame and what to do when an exchange fails. Device
// modules build the request bytes and decode the answer; they never touch
// checksums. Communication problems never raise: they end as a false result,
// the device-compatible callback and the session statistics.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "comm/ComChannel.h"
#include "comm/SessionStatistics.h"

namespace trel {

using TCommandArray = TByteArray;
using TAnswerArray = TByteArray;

class TBaseProtocol {
 public:
  TBaseProtocol(std::uint8_t PreambPC, std::uint8_t PreambMK, std::uint8_t ErrFrameByte,
                std::uint8_t ErrFrameLen);
  virtual ~TBaseProtocol() = default;
  TBaseProtocol(const TBaseProtocol&) = delete;
  TBaseProtocol& operator=(const TBaseProtocol&) = delete;

  // Frames and writes the first DataLength bytes of Command.
  virtual bool WriteData(TCommandArray& Command, std::size_t DataLength,
                         std::size_t& WrittenNum) = 0;
  // Reads and checks one answer frame into Answer.
  virtual bool ReadDataWithControl(TAnswerArray& Answer, bool& IsErrorFrame) = 0;
  // One request and its answer.
  virtual bool SendAndReceive(TCommandArray& Command, std::size_t DataLength,
                              std::size_t& WrittenNum, TAnswerArray& Answer, bool& IsErrorFrame);

  void SetPreamble(std::uint8_t PreambPC, std::uint8_t PreambMK);
  std::uint8_t PreambPC() const { return FPreambPC; }
  std::uint8_t PreambMK() const { return FPreambMK; }
  std::uint8_t ErrFrameByte() const { return FErrFrameByte; }
  std::uint8_t ErrFrameLen() const { return FErrFrameLen; }

  // The longest the device may take to begin its answer after a write (the
  // wait ends as soon as it begins) / the pause after a successful answer,
  // in ms.
  std::uint32_t CommandDelay() const { return FCommandDelay; }
  void SetCommandDelay(std::uint32_t Ms) { FCommandDelay = Ms; }
  std::uint32_t AnswerDelay() const { return FAnswerDelay; }
  void SetAnswerDelay(std::uint32_t Ms) { FAnswerDelay = Ms; }

  bool SkipReadOnWriteError() const { return FSkipReadOnWriteError; }
  void SetSkipReadOnWriteError(bool Value) { FSkipReadOnWriteError = Value; }
  bool RepeatCommandIfError() const { return FRepeatCommandIfError; }
  void SetRepeatCommandIfError(bool Value) { FRepeatCommandIfError = Value; }
  // How many stray bytes may come before the answer's preamble.
  std::uint8_t PreambleDetectExtraBytes() const { return FPreambleDetectExtraBytes; }
  void SetPreambleDetectExtraBytes(std::uint8_t Value) { FPreambleDetectExtraBytes = Value; }

  // The owning module's report of each exchange's outcome. Owner identifies
  // who installed it, so that a second module can be refused the protocol.
  void SetSetDeviceCompatible(const void* Owner, std::function<void(bool)> Callback);
  void ClearSetDeviceCompatible();
  const void* SetDeviceCompatibleOwner() const { return FSetDeviceCompatibleOwner; }
  bool HasSetDeviceCompatible() const { return static_cast<bool>(FSetDeviceCompatible); }

  // Where repeats, checksum errors and error frames are counted; may be null.
  void SetSessionStatistics(ISessionStatistics* Statistics) { FSessionStatistics = Statistics; }
  ISessionStatistics* SessionStatistics() const { return FSessionStatistics; }

 protected:
  void ReportDeviceCompatible(bool Compatible);
  static void Pause(std::uint32_t Ms);

  std::uint8_t FPreambPC;
  std::uint8_t FPreambMK;
  std::uint8_t FErrFrameByte;
  std::uint8_t FErrFrameLen;
  std::uint32_t FCommandDelay = 0;
  std::uint32_t FAnswerDelay = 0;
  std::function<void(bool)> FSetDeviceCompatible;
  const void* FSetDeviceCompatibleOwner = nullptr;
  bool FSkipReadOnWriteError = true;
  bool FRepeatCommandIfError = true;
  std::uint8_t FPreambleDetectExtraBytes = 0;
  ISessionStatistics* FSessionStatistics = nullptr;
};

// A protocol bound to a byte channel (the serial port).
class TDataProtocol : public TBaseProtocol {
 public:
  TDataProtocol(IComChannel* ComPort, std::uint8_t PreambPC, std::uint8_t PreambMK,
                std::uint8_t ErrFrameByte, std::uint8_t ErrFrameLen);

  IComChannel* ComPort() const { return FComPort; }
  void SetComPort(IComChannel* ComPort) { FComPort = ComPort; }

  // Reads one answer after a separate WriteData, and gives back the port lock
  // that write kept (lsReadDataWithControl).
  bool ReadDataWithControl(TAnswerArray& Answer, bool& IsErrorFrame) final;
  // Write, then read unless the write failed and SkipReadOnWriteError is set.
  bool SendAndReceive(TCommandArray& Command, std::size_t DataLength, std::size_t& WrittenNum,
                      TAnswerArray& Answer, bool& IsErrorFrame) override;

 protected:
  // Reads and checks one answer and reports its outcome; the port lock is
  // the caller's business.
  virtual bool ReadAnswer(TAnswerArray& Answer, bool& IsErrorFrame) = 0;
  // Reports an exchange whose write failed and whose read was skipped.
  virtual void WriteFailed();
  // Drops what is waiting in the receive buffer, writes the frame and keeps
  // the pause after a good write.
  bool WriteFrame(std::span<const std::uint8_t> Frame, std::size_t& WrittenNum);
  // Looks for the answer's preamble among at most PreambleDetectExtraBytes + 1
  // bytes, reading into Buffer[0]. A time-out after the first attempt ends the
  // search.
  bool FindPreamble(TByteArray& Buffer);

  IComChannel* FComPort;
};

}  // namespace trel
