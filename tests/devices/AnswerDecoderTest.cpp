// Bounded answer decoding and request frames.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/AnswerDecoder.h"
#include "devices/BaseModule.h"
#include "devices/RequestBuilder.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using ::testing::ElementsAre;

// Preamble, length, echo, five data bytes, checksum (not checked here).
const TAnswerArray kAnswer{0xD3, 0x09, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0xCC};

// The reader starts at index 3, the first data byte. Byte gives 0x11 and Word the next two bytes
// high first, 0x2233. Seek(3) goes back, and Long reads indices 3 to 6 as 0x11223344. Expected is
// the furthest position read plus one byte for the checksum: 7 + 1 = 8. That is within the 9 bytes
// of kAnswer, so the answer is complete.
TEST(AnswerDecoderTest, ReadsBigEndianValuesWithinTheData) {
  TAnswerDecoder reader(kAnswer, 3);
  EXPECT_EQ(reader.Byte(), 0x11);
  EXPECT_EQ(reader.Word(), 0x2233);
  reader.Seek(3);
  EXPECT_EQ(reader.Long(), 0x11223344u);
  EXPECT_TRUE(reader.Complete());
  EXPECT_EQ(reader.Expected(), 8u);
}

// Skip(4) moves from 3 to 7, so Word needs indices 7 and 8. Index 8 is the checksum, so the read
// gives 0 even though byte 7 exists. Expected becomes 9 + 1 = 10, which is more than 9, so the
// answer is short.
TEST(AnswerDecoderTest, TheChecksumIsNeverData) {
  TAnswerDecoder reader(kAnswer, 3);
  reader.Skip(4);
  EXPECT_EQ(reader.Word(), 0);  // byte 7 and the checksum
  EXPECT_FALSE(reader.Complete());
  EXPECT_EQ(reader.Expected(), 10u);
}

// Skip(10) moves to 13, and Bytes(3) moves to 16 and gives zeros. Expected is 16 + 1 = 17. The
// short-answer text puts the report name and prefix first, then the length, the offset and the
// length needed.
TEST(AnswerDecoderTest, ReadsPastTheEndGiveZerosAndKeepCounting) {
  TAnswerDecoder reader(kAnswer, 3);
  reader.Skip(10);
  const auto zeros = reader.Bytes(3);
  EXPECT_THAT(std::vector<std::uint8_t>(zeros.begin(), zeros.end()), ElementsAre(0, 0, 0));
  EXPECT_EQ(reader.Position(), 16u);
  EXPECT_EQ(reader.Expected(), 17u);
  reader.SetReport("Decode_ReadMapPetrol", "Block = 2, ");
  EXPECT_EQ(reader.ShortAnswerText("[Trel]"),
            "[Trel] Decode_ReadMapPetrol: Block = 2, [Answer] = 9, Offset = 3, Len = 9, "
            "Expected = 17");
}

// The third constructor argument is a minimum for Expected: 10 is more than the 9 bytes available,
// so reading one byte does not make the answer complete. Require only ever raises Expected: 9 fits
// the answer, and a later 8 leaves it at 9.
TEST(AnswerDecoderTest, MinimumCountsEvenWhenLessIsRead) {
  TAnswerDecoder reader(kAnswer, 3, 10);
  reader.Byte();
  EXPECT_FALSE(reader.Complete());
  TAnswerDecoder raised(kAnswer, 3);
  raised.Require(9);
  EXPECT_TRUE(raised.Complete());
  raised.Require(8);
  EXPECT_EQ(raised.Expected(), 9u);
}

// A far seek or skip (an index computed from a damaged answer) never wraps
// round into the data: the reads give zeros and the answer counts as short.
TEST(AnswerDecoderTest, FarPositionsNeverWrapIntoTheData) {
  // Both moves would overflow a size_t: the seek as the position plus the checksum byte, the skip
  // as 4 + SIZE_MAX. The checks below show Expected stops at SIZE_MAX instead of wrapping back to
  // a small index.
  const auto farSeek = [](TAnswerDecoder& r) { r.Seek(SIZE_MAX - 1); };
  const auto farSkip = [](TAnswerDecoder& r) {
    r.Byte();
    r.Skip(SIZE_MAX);
  };
  for (const auto& move : {std::function<void(TAnswerDecoder&)>(farSeek),
                           std::function<void(TAnswerDecoder&)>(farSkip)}) {
    TAnswerDecoder reader(kAnswer, 3);
    move(reader);
    EXPECT_EQ(reader.Word(), 0);
    EXPECT_EQ(reader.Long(), 0u);
    EXPECT_FALSE(reader.Complete());
    EXPECT_EQ(reader.Expected(), SIZE_MAX);
    EXPECT_FALSE(reader.Commit());
  }
}

// Each test gets one byte variable and one word variable in a fresh list. Order records change
// callbacks and effects in the order they run.
class AnswerCommitTest : public ::testing::Test {
 protected:
  AnswerCommitTest()
      : A(*TByteVariable::Create(&Vars, "AppInfo:A", "")),
        B(*TWordVariable::Create(&Vars, "AppInfo:B", "")) {}
  TVariableList Vars;
  TByteVariable& A;
  TWordVariable& B;
  std::vector<std::string> Order;
};

// Into stages the variable's bytes and returns them (0x11 for A). No variable is written until
// Commit, which applies the staged writes and the Apply effects in the order they were staged. A
// second Commit finds nothing staged and returns false.
TEST_F(AnswerCommitTest, StagedWritesAndEffectsRunInAnswerOrderOnce) {
  A.SetOnChange([&](TVariable&, TVariableReasonChange) { Order.push_back("A"); });
  B.SetOnChange([&](TVariable&, TVariableReasonChange) { Order.push_back("B"); });
  TAnswerDecoder reader(kAnswer, 3);
  EXPECT_EQ(reader.Into(A)[0], 0x11);
  reader.Apply([&] { Order.push_back("effect"); });
  reader.Into(B);
  EXPECT_EQ(A.IntValue(), 0);  // nothing before the commit
  EXPECT_TRUE(reader.Commit());
  EXPECT_EQ(A.IntValue(), 0x11);
  EXPECT_EQ(B.IntValue(), 0x2233);
  EXPECT_THAT(Order, ElementsAre("A", "effect", "B"));
  EXPECT_FALSE(reader.Commit());
  EXPECT_EQ(Order.size(), 3u);
}

// The Into(B) after Skip(4) reads past the data, so the answer is short. Commit then drops
// everything staged earlier too, including A and the effect.
TEST_F(AnswerCommitTest, AShortAnswerCommitsNothing) {
  TAnswerDecoder reader(kAnswer, 3);
  reader.Into(A);
  reader.Apply([&] { Order.push_back("effect"); });
  reader.Skip(4);
  reader.Into(B);
  EXPECT_FALSE(reader.Commit());
  EXPECT_EQ(A.IntValue(), 0);
  EXPECT_EQ(B.IntValue(), 0);
  EXPECT_TRUE(Order.empty());
}

// The frame is the preamble, a length byte that counts the whole frame, the command, the fields
// high byte first, and the variable's raw bytes. PadTo(16) adds zeros up to 16 bytes, counting the
// final 0 left for the checksum. With no fields the frame is 4 bytes long.
TEST(RequestBuilderTest, BuildsTheFrameWithItsLengthAndAChecksumPlace) {
  TVariableList vars;
  auto& word = *TWordVariable::Create(&vars, "AppBasic:W", "");
  word.SetIntValue(0xBEEF);
  const TCommandArray frame = TRequestBuilder(0xC3, 0x08)
                                  .Byte(1)
                                  .Word(0x0203)
                                  .Long(0x04050607)
                                  .Raw(word)
                                  .PadTo(16)
                                  .Finish();
  EXPECT_THAT(frame, ElementsAre(0xC3, 16, 0x08, 1, 2, 3, 4, 5, 6, 7, 0xBE, 0xEF, 0, 0, 0, 0));
  EXPECT_THAT(TRequestBuilder(0xC4, 0x02).Finish(), ElementsAre(0xC4, 4, 0x02, 0));
}

// There are 3 header bytes, 251 zeros and the checksum place, which makes 255, the most a length
// byte can hold. With 252 zeros the frame would be 256 bytes, and Finish throws instead.
TEST(RequestBuilderTest, AFrameItsLengthByteCannotCountIsRefused) {
  EXPECT_EQ(TRequestBuilder(0xC3, 0x08).Zeros(251).Finish().size(), 255u);
  EXPECT_THROW(TRequestBuilder(0xC3, 0x08).Zeros(252).Finish(), EModuleError);
}

}  // namespace
}  // namespace trel
