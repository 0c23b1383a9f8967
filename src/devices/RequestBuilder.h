#pragma once

// Building a length-byte request frame: preamble, length, command, data and
// one byte left for the checksum, which the protocol fills in. Data usually
// comes from the raw bytes of device-state variables.

#include <cstddef>
#include <cstdint>
#include <span>

#include "comm/BaseProtocol.h"

namespace trel {

class TVariable;

class TRequestBuilder {
 public:
  // A frame's length byte cannot count more.
  static constexpr std::size_t kMaxFrameLength = 0xFF;

  TRequestBuilder(std::uint8_t Preamble, std::uint8_t Command);

  // Append data; numbers big-endian.
  TRequestBuilder& Byte(std::uint8_t Value);
  TRequestBuilder& Word(std::uint16_t Value);
  TRequestBuilder& Long(std::uint32_t Value);
  TRequestBuilder& Bytes(std::span<const std::uint8_t> Data);
  TRequestBuilder& Raw(const TVariable& Variable);
  TRequestBuilder& Zeros(std::size_t Count);
  // Zeros until the whole frame (checksum place included) is FrameLength long.
  TRequestBuilder& PadTo(std::size_t FrameLength);

  // The frame length so far, checksum place included.
  std::size_t Length() const { return FFrame.size() + 1; }
  // The finished frame. A frame longer than its length byte can say is a
  // programming error and raises EModuleError.
  TCommandArray Finish() const;

 private:
  TCommandArray FFrame;
};

}  // namespace trel
