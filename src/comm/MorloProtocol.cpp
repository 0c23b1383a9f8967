/*
 * Fixed-length frames are written and read here. WriteData seals a request with its check value (a
 * sum, or a CRC for the adapter-tester variant) and hands it to WriteFrame. ReadDataWithControl
 * and ReadAnswer both go through ReadFixed, which finds the preamble, reads the rest and checks
 * the sum, and then report the outcome to ReportDeviceCompatible.
 */
#include "comm/MorloProtocol.h"

#include <algorithm>

#include "comm/Checksum.h"

namespace trel {

bool TMorloProtocol::WriteData(TCommandArray& Buffer, std::size_t Count,
                               std::size_t& WrittenNum) {
  WrittenNum = 0;
  if (Count < 2 || Count > Buffer.size()) return false;
  // For example, AA 01 02 followed by a placeholder byte becomes AA 01 02 AD.
  Buffer[Count - 1] = Sum8(std::span(Buffer).first(Count - 1));
  return WriteFrame(std::span(Buffer).first(Count), WrittenNum);
}

bool TMorloProtocol::ReadDataWithControl(TAnswerArray& Buffer, std::size_t Count,
                                         bool& IsErrorFrame) {
  const auto hold = TExchangeLock::AfterWrite(FComPort);
  const bool good = ReadFixed(Buffer, Count, IsErrorFrame);
  ReportDeviceCompatible(good);
  return good;
}

bool TMorloProtocol::ReadAnswer(TAnswerArray& Answer, bool& IsErrorFrame) {
  const bool good = ReadFixed(Answer, Answer.size(), IsErrorFrame);
  ReportDeviceCompatible(good);
  return good;
}

bool TMorloProtocol::ReadFixed(TAnswerArray& Buffer, std::size_t Count, bool& IsErrorFrame) {
  IsErrorFrame = false;
  if (Buffer.size() < Count) Buffer.resize(Count);
  const auto frame = std::span(Buffer).first(Count);
  std::fill(frame.begin(), frame.end(), 0);
  if (Count < 2) return false;  // not even a preamble and a checksum
  if (!FindPreamble(Buffer)) {
    Buffer[0] = 0;
    return false;
  }

  // The bytes after the preamble land at the start and move up by one below.
  std::size_t got = 0;
  // The preamble was already taken by FindPreamble, so only Count-1 bytes remain to be read.
  const bool complete = FComPort->ReadData(frame.first(Count - 1), got, Count - 1);
  std::size_t length = Count;
  // A read that came up short by exactly the error-frame size still counts. With Count 10 and
  // ErrFrameLen 4, got 3 qualifies, and the frame is taken as an error frame if its first byte
  // matches.
  const bool errorFrameSize = FErrFrameLen >= 2 && got == FErrFrameLen - 1u;
  if ((complete || errorFrameSize) && got >= 1 && Buffer[0] == FErrFrameByte) {
    IsErrorFrame = true;
    length = FErrFrameLen;
  }
  // Only a read of exactly length-1 bytes is accepted. With Count 10 and a complete read, got is
  // 9, the bytes shift up by one, the preamble goes back to index 0, and byte 9 must equal the sum
  // of bytes 0 to 8.
  if (length >= 2 && got == length - 1) {
    std::move_backward(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(got),
                       Buffer.begin() + static_cast<std::ptrdiff_t>(got + 1));
    Buffer[0] = FPreambMK;
    if (Buffer[length - 1] == Sum8(frame.first(length - 1))) return true;
  }
  // On any failure the frame is zeroed and the flag cleared, so callers never see part of an
  // answer.
  IsErrorFrame = false;
  std::fill(frame.begin(), frame.end(), 0);
  return false;
}

bool TAdapterTesterProtocol::WriteData(TCommandArray& Buffer, std::size_t Count,
                                       std::size_t& WrittenNum) {
  WrittenNum = 0;
  if (Count < 2 || Count > Buffer.size()) return false;
  // The caller's buffer stays as it is. With Count 5, four bytes plus two CRC bytes (high byte
  // first) are sent, six in all.
  FWireFrame.assign(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(Count - 1));
  const std::uint16_t crc = Crc16Xmodem(FWireFrame);
  FWireFrame.push_back(static_cast<std::uint8_t>(crc >> 8));
  FWireFrame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return WriteFrame(FWireFrame, WrittenNum);
}

}  // namespace trel
