/*
 * Keeps one zero-filled byte block per pair of command code and block number, made only for
 * read-like commands, and gives big-endian number access into those blocks. Block throws on an
 * unknown pair, and Has lets callers check first. The Get and Set forms are built on Block and
 * clip reads and writes at the block's end. Dump and the hex helpers turn blocks into text and
 * back.
 */
#include "core/ByteStore.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace trel::sim {

TByteStore::TByteStore() {
  for (const auto& command : Commands()) {
    // Only Read, Readings, Test and Info commands get storage; write-only kinds get none, so Block
    // on their codes throws.
    const bool kept = command.Kind == TCommandKind::Read || command.Kind == TCommandKind::Readings ||
                      command.Kind == TCommandKind::Test || command.Kind == TCommandKind::Info;
    if (!kept) continue;
    // A command with Blocks of 0 still gets one block, number 0, so every kept code can be read as
    // block 0.
    const uint8_t blocks = command.Blocks == 0 ? 1 : command.Blocks;
    for (uint8_t b = 0; b < blocks; ++b)
      FBlocks[{command.Code, b}] = TBlock(FullLength(command.Answer), 0);
  }
}

TByteStore::TBlock& TByteStore::Block(uint8_t storeCode, uint8_t block) {
  auto it = FBlocks.find({storeCode, block});
  if (it == FBlocks.end()) throw std::out_of_range("no such store block");
  return it->second;
}

const TByteStore::TBlock& TByteStore::Block(uint8_t storeCode, uint8_t block) const {
  // Reuses the non-const lookup, which only searches the map, so both overloads throw the same
  // out_of_range for an unknown pair.
  return const_cast<TByteStore*>(this)->Block(storeCode, block);
}

bool TByteStore::Has(uint8_t storeCode, uint8_t block) const {
  return FBlocks.count({storeCode, block}) != 0;
}

uint32_t TByteStore::Get(uint8_t storeCode, uint8_t block, uint16_t offset,
                         uint8_t length) const {
  const TBlock& data = Block(storeCode, block);
  uint32_t value = 0;
  // Bytes past the block's end are skipped, not read as zero: reading length 4 at offset 6 of an
  // 8-byte block holding 0x12 0x34 there gives 0x1234, not 0x12340000.
  for (uint8_t i = 0; i < length && offset + i < data.size(); ++i)
    value = (value << 8) | data[offset + i];
  return value;
}

void TByteStore::Set(uint8_t storeCode, uint8_t block, uint16_t offset, uint8_t length,
                     uint32_t value) {
  TBlock& data = Block(storeCode, block);
  // Walks from the last byte back, shifting value each step, so the last byte gets the lowest
  // bits: length 2 and value 0x1234 write 0x12 then 0x34. A position past the end is dropped but
  // still uses up its byte of value.
  for (int i = length - 1; i >= 0; --i, value >>= 8)
    if (offset + i < static_cast<int>(data.size())) data[offset + i] = value & 0xFF;
}

uint32_t TByteStore::Get(uint8_t storeCode, const TField& field) const {
  return Get(storeCode, 0, field.Offset, field.Length);
}

void TByteStore::Set(uint8_t storeCode, const TField& field, uint32_t value) {
  Set(storeCode, 0, field.Offset, field.Length, value);
}

std::string TByteStore::Dump() const {
  std::string out;
  char head[16];
  for (const auto& [key, data] : FBlocks) {
    std::snprintf(head, sizeof head, "%02X/%u: ", key.first, key.second);
    out += head + ToHex(data) + "\n";
  }
  return out;
}

std::string ToHex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

bool FromHex(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // high holds the first nibble of a pending byte, or -1; whitespace is skipped even inside a
  // byte, so "1 2" gives 0x12.
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const int v = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  // An odd count of digits leaves a nibble pending and fails, with bytes holding the complete
  // pairs read so far.
  return high < 0;
}

}  // namespace trel::sim
