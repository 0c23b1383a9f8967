#pragma once
// Framing from the device's side of the link: pick requests out of the
// received byte stream and build answers with their checksum.
//
// A request is preamble, total length, command, data, 8-bit sum. The
// parser also recognises the OBD adapter's frames (same shape, CRC-16 at
// the end) and the first-generation adapter's fixed five-byte request
// (preamble, two bytes, CRC-16), so that a simulated adapter can answer them
// and the gas ECU can skip them whole; everything else is line noise and is
// dropped byte by byte.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace trel::sim {

uint8_t Sum8(std::span<const uint8_t> bytes);
uint16_t Crc16Xmodem(std::span<const uint8_t> bytes);

struct TRequest {
  std::vector<uint8_t> Bytes;  // the whole frame
  // A complete frame for an adapter rather than the gas ECU (or its
  // bootloader).
  bool Foreign = false;

  uint8_t Preamble() const { return Bytes[0]; }
  uint8_t Command() const { return Bytes[2]; }
  std::span<const uint8_t> Data() const { return std::span(Bytes).subspan(3, Bytes.size() - 4); }
};

class TFrameParser {
 public:
  void Feed(std::span<const uint8_t> bytes);
  // The next complete frame, in arrival order.
  std::optional<TRequest> Next();
  // Forgets a partial frame (after a pause in the middle of it).
  void Reset() { FBuffer.clear(); }
  bool Partial() const { return !FBuffer.empty(); }
  // Bytes dropped because they started no valid frame.
  uint64_t Dropped() const { return FDropped; }

 private:
  void Drop();

  std::deque<uint8_t> FBuffer;
  uint64_t FDropped = 0;
};

// An answer frame: preamble, length, echo, data, sum.
std::vector<uint8_t> BuildAnswer(uint8_t preamble, uint8_t command, std::span<const uint8_t> data);
// The six-byte error frame: preamble, 6, 0xEE, refused command, reason, sum.
std::vector<uint8_t> BuildErrorFrame(uint8_t preamble, uint8_t command, uint8_t reason);
// Recomputes the checksum of a frame in place (the last byte).
void Reseal(std::vector<uint8_t>& frame);

}  // namespace trel::sim
