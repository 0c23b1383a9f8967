#include "comm/Checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace trel {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ChecksumTest, Sum8WrapsModulo256) {
  EXPECT_EQ(Sum8(std::vector<std::uint8_t>{0xC3, 0x04, 0x02}), 0xC9);
  EXPECT_EQ(Sum8(std::vector<std::uint8_t>{0xFF, 0xFF, 0x03}), 0x01);
  EXPECT_EQ(Sum8({}), 0x00);
}

TEST(ChecksumTest, Crc16XmodemCheckValue) {
  EXPECT_EQ(Crc16Xmodem(Bytes("123456789")), 0x31C3);
  EXPECT_EQ(Crc16XmodemBitwise(Bytes("123456789")), 0x31C3);
  EXPECT_EQ(Crc16Xmodem({}), 0x0000);
  EXPECT_EQ(Crc16Xmodem(std::vector<std::uint8_t>{0xC4, 0x05, 0x02}), 0x2580);
}

// The table must give what the firmware's shift register gives, for every
// length and content, not only for the check string.
TEST(ChecksumTest, TableMatchesShiftRegister) {
  std::mt19937 random(12345);
  std::vector<std::uint8_t> data;
  for (int length = 0; length < 300; ++length) {
    EXPECT_EQ(Crc16Xmodem(data), Crc16XmodemBitwise(data)) << "length " << length;
    data.push_back(static_cast<std::uint8_t>(random()));
  }
}

}  // namespace
}  // namespace trel
