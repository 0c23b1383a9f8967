#pragma once
// The ECU's memory as the simulator keeps it: one byte block per read
// command and block number, always in the layout of the newest release, so
// that a write followed by a read gives back what was written.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/Layouts.h"

namespace trel::sim {

class TByteStore {
 public:
  using TBlock = std::vector<uint8_t>;

  // Creates (zeroed) every block of every read command.
  TByteStore();

  TBlock& Block(uint8_t storeCode, uint8_t block = 0);
  const TBlock& Block(uint8_t storeCode, uint8_t block = 0) const;
  bool Has(uint8_t storeCode, uint8_t block = 0) const;

  // Big-endian numbers inside a block; out-of-range parts are ignored.
  uint32_t Get(uint8_t storeCode, uint8_t block, uint16_t offset, uint8_t length) const;
  void Set(uint8_t storeCode, uint8_t block, uint16_t offset, uint8_t length, uint32_t value);
  uint32_t Get(uint8_t storeCode, const TField& field) const;
  void Set(uint8_t storeCode, const TField& field, uint32_t value);

  // Text dump: one line per block, "CC/B: hex bytes".
  std::string Dump() const;

  const std::map<std::pair<uint8_t, uint8_t>, TBlock>& Blocks() const { return FBlocks; }

 private:
  std::map<std::pair<uint8_t, uint8_t>, TBlock> FBlocks;
};

std::string ToHex(std::span<const uint8_t> bytes);
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes);

}  // namespace trel::sim
