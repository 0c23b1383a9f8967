/*
 * Builds a request frame that starts with preamble, a zero length placeholder and the command. The
 * append methods add data big-endian and return the builder for chaining; Finish sets the length
 * byte and adds a zero byte as the checksum place.
 */
#include "devices/RequestBuilder.h"

#include "devices/BaseModule.h"
#include "devices/TextFormat.h"
#include "model/Variable.h"

namespace trel {

// The length byte stays 0 until Finish, which writes it.
TRequestBuilder::TRequestBuilder(std::uint8_t Preamble, std::uint8_t Command)
    : FFrame{Preamble, 0, Command} {}

TRequestBuilder& TRequestBuilder::Byte(std::uint8_t Value) {
  FFrame.push_back(Value);
  return *this;
}

TRequestBuilder& TRequestBuilder::Word(std::uint16_t Value) {
  // High byte first: 0x1234 appends 0x12, then 0x34.
  return Byte(static_cast<std::uint8_t>(Value >> 8)).Byte(static_cast<std::uint8_t>(Value));
}

TRequestBuilder& TRequestBuilder::Long(std::uint32_t Value) {
  return Word(static_cast<std::uint16_t>(Value >> 16)).Word(static_cast<std::uint16_t>(Value));
}

TRequestBuilder& TRequestBuilder::Bytes(std::span<const std::uint8_t> Data) {
  FFrame.insert(FFrame.end(), Data.begin(), Data.end());
  return *this;
}

TRequestBuilder& TRequestBuilder::Raw(const TVariable& Variable) {
  return Bytes(Variable.RawData());
}

TRequestBuilder& TRequestBuilder::Zeros(std::size_t Count) {
  FFrame.insert(FFrame.end(), Count, 0);
  return *this;
}

TRequestBuilder& TRequestBuilder::PadTo(std::size_t FrameLength) {
  // Never cuts: a frame already at or past FrameLength is left unchanged.
  if (FrameLength > Length()) Zeros(FrameLength - Length());
  return *this;
}

TCommandArray TRequestBuilder::Finish() const {
  // Length counts the checksum place, so 255 stored bytes already fail here.
  if (Length() > kMaxFrameLength)
    throw EModuleError(StrFormat("Request of command 0x%.2X is %zu bytes long, at most %zu fit",
                                 FFrame[2], Length(), kMaxFrameLength));
  TCommandArray frame = FFrame;
  // The count includes the checksum byte appended next, so the length byte covers the whole frame.
  frame[1] = static_cast<std::uint8_t>(Length());
  frame.push_back(0);
  return frame;
}

}  // namespace trel
