/*
 * Builds firmware update files for the simulator and reads back their image tag. A file is a data
 * area of whole 36-byte blocks, then a 31-byte info section. The data area opens with a 16-byte
 * tag holding the version, the whole length and a CRC-32 of everything after the tag.
 * BuildUpdateFile fills the payload from a seeded generator, computes the CRC, writes the encoded
 * tag over the front, then appends the info section. ParseFirmwareText fills the Version, Release
 * and Revision fields that both parts use.
 */
#include "core/UpdateImage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <random>

namespace trel::sim {

namespace {

constexpr std::string_view TagMagic = "TSIM";

void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Text fields of the info section are padded with blanks to their width.
void PutText(std::vector<uint8_t>& out, size_t offset, size_t width, std::string_view text) {
  std::fill_n(out.begin() + static_cast<long>(offset), width, uint8_t(' '));
  // A text longer than the field is cut at its width; a shorter one keeps the blank padding.
  std::copy_n(text.begin(), std::min(width, text.size()), out.begin() + static_cast<long>(offset));
}

// Reads a decimal number at the front of text and drops it.
bool TakeNumber(std::string_view& text, unsigned max, unsigned& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An end equal to the start means no digit was read; a value above max, such as 16 for the minor
  // version, is refused.
  if (ec != std::errc() || end == text.data() || value > max) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> EncodeImageTag(const TImageTag& tag) {
  // Byte 7 and any bytes not written below stay zero.
  std::vector<uint8_t> out(ImageTagSize, 0);
  std::memcpy(out.data(), TagMagic.data(), TagMagic.size());
  out[4] = tag.Version;
  out[5] = static_cast<uint8_t>(tag.Release);
  out[6] = tag.Revision;
  PutLe32(&out[8], tag.Length);
  PutLe32(&out[12], tag.Checksum);
  return out;
}

std::optional<TImageTag> DecodeImageTag(std::span<const uint8_t> data) {
  // Only the magic and the size are checked here; length and CRC are left to the caller.
  if (data.size() < ImageTagSize || std::memcmp(data.data(), TagMagic.data(), TagMagic.size()))
    return std::nullopt;
  TImageTag tag;
  tag.Version = data[4];
  tag.Release = static_cast<char>(data[5]);
  tag.Revision = data[6];
  tag.Length = GetLe32(&data[8]);
  tag.Checksum = GetLe32(&data[12]);
  return tag;
}

std::vector<uint8_t> BuildUpdateFile(const TUpdateFileOptions& options) {
  // With Blocks 0 the file is empty, and the tag and payload are skipped.
  std::vector<uint8_t> file(options.Blocks * UpdateBlockSize);
  if (!file.empty()) {
    // The generator's raw output is the same everywhere (distributions are not).
    std::mt19937_64 random(options.Seed);
    for (size_t i = ImageTagSize; i < file.size(); ++i) file[i] = static_cast<uint8_t>(random());
    TImageTag tag{options.Version, options.Release, options.Revision,
                  static_cast<uint32_t>(file.size()), 0};
    // The CRC is taken before the tag is copied in, but it covers only the bytes after the tag, so
    // the order does not change it.
    tag.Checksum = Crc32(std::span(file).subspan(ImageTagSize));
    const auto encoded = EncodeImageTag(tag);
    std::copy(encoded.begin(), encoded.end(), file.begin());
  }
  // The size passed includes the info section: 288 + 31 = 319.
  const auto info = BuildInfoSection(options, file.size() + UpdateInfoSize);
  file.insert(file.end(), info.begin(), info.end());
  return file;
}

std::vector<uint8_t> BuildInfoSection(const TUpdateFileOptions& options, size_t fileSize) {
  std::vector<uint8_t> info(UpdateInfoSize, 0);
  info[0] = info[1] = info[2] = '#';
  info[3] = options.Device;
  info[4] = options.Bootloader;
  info[5] = options.Version;
  info[6] = static_cast<uint8_t>(options.Release);
  info[7] = options.Revision;
  PutText(info, 8, 8, options.Time);
  info[16] = ' ';
  PutText(info, 17, 11, options.Date);
  unsigned sum = 0;
  // The sum covers bytes 3 to 28 and keeps only its low byte.
  for (size_t i = 3; i <= 28; ++i) sum += info[i];
  info[29] = static_cast<uint8_t>(sum);
  // Only the low byte of the size is kept: 319 is stored as 63.
  info[30] = static_cast<uint8_t>(fileSize);
  return info;
}

bool ParseFirmwareText(std::string_view text, TUpdateFileOptions& options) {
  unsigned main = 0, minor = 0, revision = 0;
  if (!TakeNumber(text, 15, main) || !text.starts_with('.')) return false;
  text.remove_prefix(1);
  // At least three characters must remain: the release letter and " r".
  if (!TakeNumber(text, 15, minor) || text.size() < 3) return false;
  const char release = text[0];
  if (!((release >= 'A' && release <= 'Z') || (release >= 'a' && release <= 'z'))) return false;
  text.remove_prefix(1);
  if (!text.starts_with(" r")) return false;
  text.remove_prefix(2);
  if (!TakeNumber(text, 255, revision) || !text.empty()) return false;
  // Each part is at most 15, so "4.0K r4" packs to 0x40.
  options.Version = static_cast<uint8_t>(main << 4 | minor);
  options.Release = release;
  options.Revision = static_cast<uint8_t>(revision);
  return true;
}

}  // namespace trel::sim
