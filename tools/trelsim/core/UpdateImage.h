#pragma once
// Firmware update files for the simulated gas ECU, and the tag by which the
// simulated bootloader knows what it has been sent.
//
// The bootloader only ever receives the data area of an update file, never
// its info section, so an image made for the simulator starts with a tag
// (the first 16 bytes of its first block):
//
//   0..3   "TSIM"
//   4      application version: high nibble main, low nibble minor
//   5      release letter
//   6      revision
//   7      0
//   8..11  length of the whole data area, tag included (little endian)
//   12..15 CRC-32 of the data area after the tag (little endian)
//
// An image whose tag, length and CRC fit starts as that version after the
// reset; anything else written after an erase leaves the device in its
// bootloader (see TFlashArea).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trel::sim {

constexpr size_t UpdateBlockSize = 36;  // data bytes of one transfer request
constexpr size_t UpdateInfoSize = 31;   // trailing info section of a file
constexpr size_t ImageTagSize = 16;

struct TImageTag {
  uint8_t Version = 0x40;
  char Release = 'K';
  uint8_t Revision = 1;
  uint32_t Length = 0;    // whole data area
  uint32_t Checksum = 0;  // CRC-32 of the bytes from ImageTagSize to Length
};

// CRC-32 as zlib computes it (reflected, polynomial 0xEDB88320).
uint32_t Crc32(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodeImageTag(const TImageTag& tag);
// The tag at the start of a data area; nothing for an image without one.
std::optional<TImageTag> DecodeImageTag(std::span<const uint8_t> data);

struct TUpdateFileOptions {
  uint8_t Device = 99;     // 99 gas ECU, 98 OBD adapter
  uint8_t Bootloader = 9;  // main version of the bootloader it is built for
  uint8_t Version = 0x40;  // 4.0
  char Release = 'K';
  uint8_t Revision = 1;
  size_t Blocks = 8;                 // whole 36-byte blocks of the data area
  uint64_t Seed = 1;                 // of the payload after the tag
  std::string Time = "12:00:00";     // hh:mm:ss
  std::string Date = "Jan 01 2024";  // Mmm dd yyyy
};

// A complete update file: the tagged image (none when Blocks is 0), then the
// info section.
std::vector<uint8_t> BuildUpdateFile(const TUpdateFileOptions& options);
// The 31-byte info section of a file of fileSize bytes.
std::vector<uint8_t> BuildInfoSection(const TUpdateFileOptions& options, size_t fileSize);

// Reads a firmware text as the program shows it ("4.0K r4") into Version,
// Release and Revision; false when it does not fit that form.
bool ParseFirmwareText(std::string_view text, TUpdateFileOptions& options);

}  // namespace trel::sim
