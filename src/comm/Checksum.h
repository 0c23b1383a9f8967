#pragma once

// Checksums of the device frames: an 8-bit sum for the gas ECU and bootloader
// frames, CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final
// XOR) for requests to the adapter.

#include <cstdint>
#include <span>

namespace trel {

// Sum of the bytes modulo 256.
std::uint8_t Sum8(std::span<const std::uint8_t> Bytes);

// Table-driven CRC-16/XMODEM; "123456789" gives 0x31C3.
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> Bytes);

// The same CRC computed as the devices' firmware does it: a bit-serial shift
// register fed with every message bit, most significant first, and then with
// 16 zero bits. Kept as the reference the table is checked against.
std::uint16_t Crc16XmodemBitwise(std::span<const std::uint8_t> Bytes);

}  // namespace trel
