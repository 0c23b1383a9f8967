#include "core/Frame.h"

#include "core/Layouts.h"

namespace trel::sim {

uint8_t Sum8(std::span<const uint8_t> bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(sum);
}

uint16_t Crc16Xmodem(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

void TFrameParser::Feed(std::span<const uint8_t> bytes) {
  FBuffer.insert(FBuffer.end(), bytes.begin(), bytes.end());
}

namespace {
bool IsPreamble(uint8_t b) {
  return b == PreambleAppRequest || b == PreambleBootRequest || b == PreambleAdapterRequest ||
         b == PreambleAdapterV1Request;
}

// The first-generation adapter's request has no length byte: preamble, two
// bytes, CRC-16 high byte first.
constexpr size_t FixedRequestLength = 5;

// Frame length from the bytes at hand: 0 while the length byte has not
// arrived, 1 when the length byte cannot start a frame.
size_t FrameLength(const std::deque<uint8_t>& buffer, size_t at) {
  if (buffer[at] == PreambleAdapterV1Request) return FixedRequestLength;
  if (at + 1 >= buffer.size()) return 0;
  const size_t length = buffer[at + 1];
  return length < (buffer[at] == PreambleAdapterRequest ? 5u : 4u) ? 1 : length;
}

bool ValidFrame(std::span<const uint8_t> frame) {
  const size_t length = frame.size();
  if (frame[0] == PreambleAdapterRequest || frame[0] == PreambleAdapterV1Request) {
    const uint16_t crc = Crc16Xmodem(frame.first(length - 2));
    return frame[length - 2] == (crc >> 8) && frame[length - 1] == (crc & 0xFF);
  }
  return Sum8(frame.first(length - 1)) == frame[length - 1];
}

// A complete frame with a correct check at the given position.
bool CompleteFrameAt(const std::deque<uint8_t>& buffer, size_t at) {
  if (!IsPreamble(buffer[at])) return false;
  const size_t length = FrameLength(buffer, at);
  if (length < 4 || at + length > buffer.size()) return false;
  const std::vector<uint8_t> frame(buffer.begin() + static_cast<long>(at),
                                   buffer.begin() + static_cast<long>(at + length));
  return ValidFrame(frame);
}
}  // namespace

void TFrameParser::Drop() {
  FBuffer.pop_front();
  ++FDropped;
}

std::optional<TRequest> TFrameParser::Next() {
  while (!FBuffer.empty()) {
    if (!IsPreamble(FBuffer[0])) {
      Drop();
      continue;
    }
    const size_t length = FrameLength(FBuffer, 0);
    if (length == 0) return std::nullopt;
    if (length == 1) {
      Drop();
      continue;
    }
    if (FBuffer.size() < length) {
      // A stray preamble byte with a large length byte would hold back the
      // requests behind it until the line goes quiet: when a complete frame
      // follows, the false start was noise.
      bool frameBehind = false;
      for (size_t at = 1; at < FBuffer.size() && !frameBehind; ++at)
        frameBehind = CompleteFrameAt(FBuffer, at);
      if (!frameBehind) return std::nullopt;
      Drop();
      continue;
    }
    std::vector<uint8_t> frame(FBuffer.begin(), FBuffer.begin() + static_cast<long>(length));
    // A frame whose check fails may have started at a stray preamble byte:
    // rescan from the next byte.
    if (!ValidFrame(frame)) {
      Drop();
      continue;
    }
    FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<long>(length));
    const bool foreign = frame[0] == PreambleAdapterRequest || frame[0] == PreambleAdapterV1Request;
    return TRequest{std::move(frame), foreign};
  }
  return std::nullopt;
}

std::vector<uint8_t> BuildAnswer(uint8_t preamble, uint8_t command, std::span<const uint8_t> data) {
  std::vector<uint8_t> frame;
  frame.reserve(data.size() + 4);
  frame.push_back(preamble);
  frame.push_back(static_cast<uint8_t>(data.size() + 4));
  frame.push_back(command);
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(0);
  Reseal(frame);
  return frame;
}

std::vector<uint8_t> BuildErrorFrame(uint8_t preamble, uint8_t command, uint8_t reason) {
  std::vector<uint8_t> frame{preamble, 6, ErrorFrameByte, command, reason, 0};
  Reseal(frame);
  return frame;
}

void Reseal(std::vector<uint8_t>& frame) {
  if (frame.empty()) return;
  frame.back() = Sum8(std::span(frame).first(frame.size() - 1));
}

}  // namespace trel::sim
