#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/Scramble.h"

namespace trel {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return data;
}

// Empty, one byte, either side of a block end and several blocks with a
// partial last one: the second pass must give every byte back.
TEST(Scramble, RoundTripsAtEverySize) {
  for (const std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 3000u}) {
    SCOPED_TRACE(size);
    const auto original = Pattern(size);
    auto data = original;
    ScrambleCodeFile(data);
    if (size > 0) {
      EXPECT_NE(data, original);
    }
    ScrambleCodeFile(data);
    EXPECT_EQ(data, original);
  }
}

// Worked out by hand from the rule: byte i of a block is XORed with
// ((i + 1) % 0xFB) ^ 0xA7. "P0171" is 50 30 31 37 31; the keys of the first
// five positions are A6 A5 A4 A3 A2.
TEST(Scramble, GoldenBytesOfAKnownText) {
  constexpr std::string_view kText = "P0171";
  std::vector<std::uint8_t> data(kText.begin(), kText.end());
  ScrambleCodeFile(data);
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0xF6, 0x95, 0x95, 0x94, 0x93}));
}

// Zero bytes show the key itself: where the modulus wraps inside a block
// and where the next block starts the count again.
TEST(Scramble, KeyWrapsAtTheModulusAndRestartsEveryBlock) {
  struct TCase {
    std::size_t Position;
    std::uint8_t Key;
  };
  // clang-format off
  constexpr TCase kCases[] = {
      {0, 0xA6},
      {166, 0x00},   // 167 == 0xA7: this byte passes unchanged
      {249, 0x5D},   // 250 ^ 0xA7
      {250, 0xA7},   // 251 % 0xFB == 0
      {251, 0xA6},
      {1023, 0xB3},  // 1024 % 0xFB == 0x14
      {1024, 0xA6},
      {2048, 0xA6},
  };
  // clang-format on
  std::vector<std::uint8_t> data(3000, 0);
  ScrambleCodeFile(data);
  for (const auto& c : kCases) EXPECT_EQ(data[c.Position], c.Key) << "position " << c.Position;
}

}  // namespace
}  // namespace trel
