#pragma once

// Length-byte frames: the gas ECU, its bootloader and the functions the gas
// ECU hosts (8-bit sum), and the adapter with the functions it hosts (requests
// carry a CRC-16, answers the 8-bit sum).
//
//   byte 0      preamble (PC request or device answer)
//   byte 1      total frame length N, preamble to checksum
//   byte 2      command code; in an answer its echo, or the error-frame byte
//   3 .. N-2    data
//   N-1         sum of bytes 0 .. N-2 modulo 256

#include <string>

#include "comm/BaseProtocol.h"

namespace trel {

// An answer's length byte below this is read as this: preamble, length,
// command, one data byte and the checksum.
inline constexpr std::size_t kMinAnswerLength = 5;

class TTrelProtocol : public TDataProtocol {
 public:
  using TDataProtocol::TDataProtocol;

  // Command holds the whole frame with DataLength bytes (preamble, length and
  // command set by the module, last byte left for the checksum).
  bool WriteData(TCommandArray& Command, std::size_t DataLength, std::size_t& WrittenNum) override;
  // One exchange, repeated once after clearing the receive buffer when it
  // fails or the answer echoes another command. True with a checksum-correct
  // answer to the same command, or with an error frame (IsErrorFrame).
  bool SendAndReceive(TCommandArray& Command, std::size_t DataLength, std::size_t& WrittenNum,
                      TAnswerArray& Answer, bool& IsErrorFrame) override;

  virtual void AppendChecksum(TCommandArray& Command, std::size_t DataLength);
  virtual bool VerifyChecksum(const TAnswerArray& Answer, std::size_t Len) const;

  // True while the one repeat of a failed exchange runs.
  bool CommandRepeated() const { return FCommandRepeated; }

 protected:
  bool ReadAnswer(TAnswerArray& Answer, bool& IsErrorFrame) override;
  void WriteFailed() override;

  // Reads and checks one length-byte frame; reports nothing to the module.
  bool ReadFrame(TAnswerArray& Answer, bool& IsErrorFrame);
  // Tells the module how the exchange ended. A failure that is going to be
  // repeated is kept quiet, so each exchange reports once.
  void FinishExchange(bool Good);
  bool Attempt(TCommandArray& Command, std::size_t DataLength, std::size_t& WrittenNum,
               TAnswerArray& Answer, bool& IsErrorFrame);

  bool FCommandRepeated = false;
};

// Requests to the adapter: the module builds the same frame as for the gas
// ECU; on the wire the length byte is one more and a CRC-16/XMODEM
// (big-endian, over preamble to last data byte) replaces the sum, so the
// frame is one byte longer. The module's array is left as it was built.
// Answers are read and checked as for the gas ECU.
class TAdapterProtocol : public TTrelProtocol {
 public:
  using TTrelProtocol::TTrelProtocol;

  bool WriteData(TCommandArray& Command, std::size_t DataLength, std::size_t& WrittenNum) override;

 private:
  TByteArray FWireFrame;
};

// "ErrorFrame: [D3, 06, EE, 01, 02]": the first five bytes of an error frame.
std::string FormatErrorFrame(const TAnswerArray& Answer);

}  // namespace trel
