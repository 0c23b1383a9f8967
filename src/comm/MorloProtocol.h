#pragma once

// Fixed-length frames of the first-generation adapter: no length byte, the
// caller knows how long each request and answer is.
//
//   request   preamble, command and data, checksum
//   answer    preamble, Count-2 bytes, sum of all before it modulo 256
//   error     preamble, error-frame byte, data, sum (ErrFrameLen bytes)
//
// No repeat in this family: each read reports its outcome as it is.

#include "comm/BaseProtocol.h"

namespace trel {

class TMorloProtocol : public TDataProtocol {
 public:
  using TDataProtocol::TDataProtocol;
  using TDataProtocol::ReadDataWithControl;

  // The last of the Count bytes receives the sum of those before it; then the
  // Count bytes are written.
  bool WriteData(TCommandArray& Buffer, std::size_t Count, std::size_t& WrittenNum) override;
  // Reads a Count-byte answer into Buffer (grown to Count when smaller). An
  // error frame (ErrFrameLen bytes) is accepted in its place.
  bool ReadDataWithControl(TAnswerArray& Buffer, std::size_t Count, bool& IsErrorFrame);

 protected:
  // The answer length is the size the caller gave Answer.
  bool ReadAnswer(TAnswerArray& Answer, bool& IsErrorFrame) override;
  bool ReadFixed(TAnswerArray& Buffer, std::size_t Count, bool& IsErrorFrame);
};

// Requests of the first-generation adapter carry a CRC-16/XMODEM: the first
// Count-1 bytes are sent followed by their CRC (big-endian), Count+1 bytes in
// all. The last byte of the caller's buffer is a placeholder and not sent.
class TAdapterTesterProtocol : public TMorloProtocol {
 public:
  using TMorloProtocol::TMorloProtocol;

  bool WriteData(TCommandArray& Buffer, std::size_t Count, std::size_t& WrittenNum) override;

 private:
  TByteArray FWireFrame;
};

}  // namespace trel
