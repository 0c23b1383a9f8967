/*
 * Works in place on the whole span; each key byte depends only on a byte's offset within its
 * block, never on the data.
 */
#include "model/Scramble.h"

namespace trel {

void ScrambleCodeFile(std::span<std::uint8_t> Data) {
  for (std::size_t i = 0; i < Data.size(); ++i) {
    const std::size_t inBlock = i % kScrambleBlockSize;
    Data[i] ^= static_cast<std::uint8_t>((inBlock + 1) % kScrambleModulus) ^ kScrambleByte;
  }
}

}  // namespace trel
