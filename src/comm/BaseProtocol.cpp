#include "comm/BaseProtocol.h"

#include <chrono>
#include <thread>
#include <utility>

namespace trel {

TBaseProtocol::TBaseProtocol(std::uint8_t PreambPC, std::uint8_t PreambMK,
                             std::uint8_t ErrFrameByte, std::uint8_t ErrFrameLen)
    : FPreambPC(PreambPC),
      FPreambMK(PreambMK),
      FErrFrameByte(ErrFrameByte),
      FErrFrameLen(ErrFrameLen) {}

bool TBaseProtocol::SendAndReceive(TCommandArray& Command, std::size_t DataLength,
                                   std::size_t& WrittenNum, TAnswerArray& Answer,
                                   bool& IsErrorFrame) {
  IsErrorFrame = false;
  if (!WriteData(Command, DataLength, WrittenNum)) return false;
  return ReadDataWithControl(Answer, IsErrorFrame);
}

void TBaseProtocol::SetPreamble(std::uint8_t PreambPC, std::uint8_t PreambMK) {
  FPreambPC = PreambPC;
  FPreambMK = PreambMK;
}

void TBaseProtocol::SetSetDeviceCompatible(const void* Owner, std::function<void(bool)> Callback) {
  FSetDeviceCompatibleOwner = Owner;
  FSetDeviceCompatible = std::move(Callback);
}

void TBaseProtocol::ClearSetDeviceCompatible() {
  FSetDeviceCompatibleOwner = nullptr;
  FSetDeviceCompatible = nullptr;
}

void TBaseProtocol::ReportDeviceCompatible(bool Compatible) {
  if (FSetDeviceCompatible) FSetDeviceCompatible(Compatible);
}

void TBaseProtocol::Pause(std::uint32_t Ms) {
  if (Ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

TDataProtocol::TDataProtocol(IComChannel* ComPort, std::uint8_t PreambPC, std::uint8_t PreambMK,
                             std::uint8_t ErrFrameByte, std::uint8_t ErrFrameLen)
    : TBaseProtocol(PreambPC, PreambMK, ErrFrameByte, ErrFrameLen), FComPort(ComPort) {}

bool TDataProtocol::ReadDataWithControl(TAnswerArray& Answer, bool& IsErrorFrame) {
  const auto hold = TExchangeLock::AfterWrite(FComPort);
  return ReadAnswer(Answer, IsErrorFrame);
}

bool TDataProtocol::SendAndReceive(TCommandArray& Command, std::size_t DataLength,
                                   std::size_t& WrittenNum, TAnswerArray& Answer,
                                   bool& IsErrorFrame) {
  const auto hold = TExchangeLock::AroundExchange(FComPort);
  IsErrorFrame = false;
  if (!WriteData(Command, DataLength, WrittenNum) && FSkipReadOnWriteError) {
    WriteFailed();
    return false;
  }
  return ReadAnswer(Answer, IsErrorFrame);
}

void TDataProtocol::WriteFailed() { ReportDeviceCompatible(false); }

bool TDataProtocol::WriteFrame(std::span<const std::uint8_t> Frame, std::size_t& WrittenNum) {
  WrittenNum = 0;
  if (!FComPort) return false;
  // Nothing that arrived before the request goes out can be its answer: a
  // late answer to an earlier request, left waiting, would otherwise be
  // taken for this one's (and a write "confirmed" by the previous echo).
  FComPort->ClearBuffer(cbRxOnly);
  if (!FComPort->WriteData(Frame, Frame.size(), WrittenNum)) return false;
  // A command that keeps the device busy is answered when the work is done,
  // at most its delay later: the wait ends with the answer's first byte.
  if (FCommandDelay != 0) FComPort->WaitForInput(FCommandDelay);
  return true;
}

bool TDataProtocol::FindPreamble(TByteArray& Buffer) {
  if (!FComPort) return false;
  if (Buffer.empty()) Buffer.resize(1);
  const unsigned attempts = FPreambleDetectExtraBytes + 1u;
  for (unsigned attempt = 0; attempt < attempts; ++attempt) {
    std::size_t got = 0;
    FComPort->ReadData(std::span(Buffer).first(1), got, 1);
    if (got == 1 && Buffer[0] == FPreambMK) return true;
    // A silent first read gets one more chance: the device may be slow to
    // start its answer. Silence after that means nothing more is coming.
    if (got == 0 && attempt > 0) return false;
  }
  return false;
}

}  // namespace trel
