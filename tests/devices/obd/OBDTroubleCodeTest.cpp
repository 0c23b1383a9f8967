// The trouble-code word and its text: every letter and the edges of every
// digit field must land in the right place both ways, and texts that are no
// code must give 0 rather than a word of some other code.

#include <gtest/gtest.h>

#include "devices/obd/OBDTroubleCode.h"

namespace trel {
namespace {

TEST(OBDTroubleCodeTest, WordAndTextBothWays) {
  struct TCase {
    std::uint16_t Word;
    const char* Text;
  };
  const TCase cases[] = {
      {0x0000, "P0000"}, {0x0133, "P0133"}, {0x3FFF, "P3FFF"}, {0x2A00, "P2A00"}, {0x4000, "C0000"},
      {0x7FFF, "C3FFF"}, {0x8100, "B0100"}, {0xBFFF, "B3FFF"}, {0xC073, "U0073"}, {0xC100, "U0100"},
      {0xFFFF, "U3FFF"}, {0x0F0F, "P0F0F"}, {0x00F0, "P00F0"}, {0x1234, "P1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DecodeOBDTroubleCodes(c.Word >> 8, c.Word & 0xFF), c.Text);
    EXPECT_EQ(EncodeOBDTroubleCodes(c.Text), c.Word);
  }
}

TEST(OBDTroubleCodeTest, EveryWordSurvivesTextAndBack) {
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const std::string text = DecodeOBDTroubleCodes(word >> 8, word & 0xFF);
    ASSERT_EQ(text.size(), 5u) << word;
    ASSERT_EQ(EncodeOBDTroubleCodes(text), word) << text;
  }
}

TEST(OBDTroubleCodeTest, TextsThatAreNoCodeGiveZero) {
  for (const char* text :
       {"p0133", "P4133", "P013", "P01333", "X0133", "P0G33", "P013a", "", "P 133", "U0073 "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(EncodeOBDTroubleCodes(text), 0);
  }
}

}  // namespace
}  // namespace trel
