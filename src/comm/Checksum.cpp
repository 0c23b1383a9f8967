/*
 * Computes a modulo-256 byte sum and the CRC-16/XMODEM in two ways. One is byte-at-a-time lookup
 * in a 256-entry table built at compile time. The other is a bit-serial shift register that must
 * be flushed with 16 zero bits.
 */
#include "comm/Checksum.h"

#include <array>

namespace trel {

namespace {

constexpr std::uint16_t kCrcPolynomial = 0x1021;

constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    // The byte starts in the high eight bits, so after eight shifts each entry is that byte's CRC
    // from a zero register.
    std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    table[byte] = crc;
  }
  return table;
}

constexpr auto kCrcTable = MakeCrcTable();

// Shifts one bit into the register; the bit that falls out decides the XOR.
constexpr std::uint16_t ShiftBit(std::uint16_t reg, unsigned bit) {
  const bool out = (reg & 0x8000) != 0;
  reg = static_cast<std::uint16_t>((reg << 1) | bit);
  return out ? static_cast<std::uint16_t>(reg ^ kCrcPolynomial) : reg;
}

}  // namespace

std::uint8_t Sum8(std::span<const std::uint8_t> Bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : Bytes) sum += b;
  // The cast keeps the low eight bits, e.g. 200 + 100 = 300 gives 44.
  return static_cast<std::uint8_t>(sum);
}

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> Bytes) {
  std::uint16_t crc = 0;
  for (std::uint8_t b : Bytes)
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
  return crc;
}

std::uint16_t Crc16XmodemBitwise(std::span<const std::uint8_t> Bytes) {
  std::uint16_t reg = 0;
  for (std::uint8_t b : Bytes)
    for (int bit = 7; bit >= 0; --bit) reg = ShiftBit(reg, (b >> bit) & 1u);
  // Without these zeros the last message bits would stay in the register, and the result would not
  // match the table version.
  for (int bit = 0; bit < 16; ++bit) reg = ShiftBit(reg, 0);
  return reg;
}

}  // namespace trel
