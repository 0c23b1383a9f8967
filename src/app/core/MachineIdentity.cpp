/*
 * Derives a 32-bit number for this PC from the first line of the machine-id file folded to 32 bits
 * or, when that gives 0, from the root file system's id. Identity rotates that number right by 3
 * bits and XORs kMask. Format prints a value as two four-digit hexadecimal halves, so 0x12345678
 * becomes "1234-5678".
 */
#include "app/core/MachineIdentity.h"

#include <sys/statvfs.h>

#include <bit>
#include <cctype>
#include <fstream>

#include "model/Formatting.h"

namespace trel {

TMachineIdentity::TMachineIdentity(std::filesystem::path machineIdFile,
                                   std::filesystem::path rootFolder)
    : FMachineIdFile(std::move(machineIdFile)), FRootFolder(std::move(rootFolder)) {}

std::uint32_t TMachineIdentity::FoldMachineId(const std::string& text) {
  std::string hex;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) hex += c;
  // Whitespace is removed first, and anything other than exactly 32 hexadecimal digits gives 0.
  // The four 8-digit words are XORed, so "00000001000000020000000400000008" folds to 1^2^4^8 = 15.
  if (hex.size() != 32) return 0;
  std::uint32_t folded = 0;
  for (std::size_t word = 0; word < 4; ++word) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[word * 8 + i])));
      if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
      value = value << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    folded ^= value;
  }
  return folded;
}

std::uint32_t TMachineIdentity::RawId() const {
  std::ifstream in(FMachineIdFile);
  std::string line;
  if (in && std::getline(in, line))
    if (const std::uint32_t id = FoldMachineId(line); id != 0) return id;
  struct statvfs fs {};
  if (::statvfs(FRootFolder.c_str(), &fs) == 0) {
    const auto fsid = static_cast<unsigned long long>(fs.f_fsid);
    // The high half of the file system id is XORed into the low half before truncation.
    return static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
  }
  return 0;
}

std::uint32_t TMachineIdentity::Transform(std::uint32_t raw) { return std::rotr(raw, 3) ^ kMask; }

std::uint32_t TMachineIdentity::Identity() const { return Transform(RawId()); }

std::string TMachineIdentity::Format(std::uint32_t value) {
  return FormatPlain("%.4X-%.4X", value >> 16, value & 0xFFFF);
}

}  // namespace trel
