#include "comm/TrelProtocol.h"

#include <algorithm>

#include "comm/Checksum.h"
#include "model/Formatting.h"

namespace trel {

namespace {

// Preamble, length and command: the least a request frame can be.
constexpr std::size_t kMinRequestLength = 3;
constexpr std::size_t kCommandOffset = 2;
constexpr std::size_t kErrorFrameShownBytes = 5;

}  // namespace

std::string FormatErrorFrame(const TAnswerArray& Answer) {
  std::uint8_t b[kErrorFrameShownBytes] = {};
  std::copy_n(Answer.begin(), std::min(Answer.size(), kErrorFrameShownBytes), b);
  return FormatPlain("ErrorFrame: [%.02X, %.02X, %.02X, %.02X, %.02X]", b[0], b[1], b[2], b[3],
                     b[4]);
}

bool TTrelProtocol::WriteData(TCommandArray& Command, std::size_t DataLength,
                              std::size_t& WrittenNum) {
  WrittenNum = 0;
  if (DataLength < kMinRequestLength || DataLength > Command.size()) return false;
  AppendChecksum(Command, DataLength);
  return WriteFrame(std::span(Command).first(DataLength), WrittenNum);
}

void TTrelProtocol::AppendChecksum(TCommandArray& Command, std::size_t DataLength) {
  Command[DataLength - 1] = Sum8(std::span(Command).first(DataLength - 1));
}

bool TTrelProtocol::VerifyChecksum(const TAnswerArray& Answer, std::size_t Len) const {
  if (Len < 2 || Len > Answer.size()) return false;
  const std::uint8_t sum =
      static_cast<std::uint8_t>(FPreambMK + Sum8(std::span(Answer).subspan(1, Len - 2)));
  return sum == Answer[Len - 1];
}

bool TTrelProtocol::ReadFrame(TAnswerArray& Answer, bool& IsErrorFrame) {
  IsErrorFrame = false;
  Answer.assign(kMinAnswerLength, 0);
  if (!FindPreamble(Answer)) return false;

  std::size_t got = 0;
  if (!FComPort->ReadDataEx(Answer, 1, 1, got) || got != 1) return false;
  const std::size_t length = std::max<std::size_t>(Answer[1], kMinAnswerLength);
  if (length != Answer.size()) Answer.resize(length);
  if (!FComPort->ReadDataEx(Answer, 2, length - 2, got) || got != length - 2) return false;

  // A frame whose checksum fails cannot be trusted to be an error frame
  // either: it counts as a checksum error only.
  if (!VerifyChecksum(Answer, length)) {
    if (FSessionStatistics) FSessionStatistics->RegisterSessionCommandCrcError();
    std::fill(Answer.begin(), Answer.end(), 0);
    return false;
  }
  if (length == FErrFrameLen && Answer[kCommandOffset] == FErrFrameByte) {
    IsErrorFrame = true;
    if (FSessionStatistics)
      FSessionStatistics->RegisterSessionCommandError(FormatErrorFrame(Answer));
  }
  return true;
}

void TTrelProtocol::FinishExchange(bool Good) {
  if (Good) {
    ReportDeviceCompatible(true);
    Pause(FAnswerDelay);
  } else if (FCommandRepeated || !FRepeatCommandIfError) {
    FCommandRepeated = false;
    ReportDeviceCompatible(false);
  }
}

bool TTrelProtocol::ReadAnswer(TAnswerArray& Answer, bool& IsErrorFrame) {
  const bool good = ReadFrame(Answer, IsErrorFrame);
  FinishExchange(good);
  return good;
}

void TTrelProtocol::WriteFailed() { FinishExchange(false); }

bool TTrelProtocol::Attempt(TCommandArray& Command, std::size_t DataLength, std::size_t& WrittenNum,
                            TAnswerArray& Answer, bool& IsErrorFrame) {
  const auto hold = TExchangeLock::AroundExchange(FComPort);
  IsErrorFrame = false;
  if (!WriteData(Command, DataLength, WrittenNum) && FSkipReadOnWriteError) {
    WriteFailed();
    return false;
  }
  // The echo is judged before the outcome is reported, so that an answer to
  // another command counts as the failure it is.
  const bool good = ReadFrame(Answer, IsErrorFrame) &&
                    (IsErrorFrame || (Command.size() > kCommandOffset &&
                                      Answer[kCommandOffset] == Command[kCommandOffset]));
  FinishExchange(good);
  return good;
}

bool TTrelProtocol::SendAndReceive(TCommandArray& Command, std::size_t DataLength,
                                   std::size_t& WrittenNum, TAnswerArray& Answer,
                                   bool& IsErrorFrame) {
  FCommandRepeated = false;
  bool good = Attempt(Command, DataLength, WrittenNum, Answer, IsErrorFrame);
  if (!good && FRepeatCommandIfError) {
    FCommandRepeated = true;
    if (FSessionStatistics) FSessionStatistics->RegisterSessionCommandRepeat();
    // The repeat's write drops whatever is left of the failed answer.
    good = Attempt(Command, DataLength, WrittenNum, Answer, IsErrorFrame);
  }
  FCommandRepeated = false;
  return good;
}

bool TAdapterProtocol::WriteData(TCommandArray& Command, std::size_t DataLength,
                                 std::size_t& WrittenNum) {
  WrittenNum = 0;
  // The length byte grows by one for the second CRC byte; it must still fit.
  if (DataLength < kMinRequestLength || DataLength > Command.size() || DataLength >= 0xFF)
    return false;
  // The wire frame is built apart from the module's request, so that the
  // repeat of a failed exchange sends the very same bytes again.
  const std::size_t length = DataLength + 1;
  FWireFrame.assign(Command.begin(), Command.begin() + static_cast<std::ptrdiff_t>(DataLength));
  FWireFrame.resize(length);
  FWireFrame[1] = static_cast<std::uint8_t>(FWireFrame[1] + 1);
  const std::uint16_t crc = Crc16Xmodem(std::span(FWireFrame).first(length - 2));
  FWireFrame[length - 2] = static_cast<std::uint8_t>(crc >> 8);
  FWireFrame[length - 1] = static_cast<std::uint8_t>(crc & 0xFF);
  return WriteFrame(FWireFrame, WrittenNum);
}

}  // namespace trel
