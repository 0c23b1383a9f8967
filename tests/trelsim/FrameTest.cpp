/*
 * Checks frame building and the streaming request parser. Answer and error frames end in an 8-bit
 * sum of their bytes, and the parser must find requests behind noise, across separate Feed calls,
 * past corrupt frames and among other devices' frames, marking those as foreign. ParseAll feeds
 * one chunk and drains Next until it yields nothing; the parser keeps incomplete bytes between
 * calls and counts the bytes it drops.
 */
#include <gtest/gtest.h>

#include "core/Frame.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;

std::vector<TRequest> ParseAll(TFrameParser& parser, const TBytes& bytes) {
  parser.Feed(bytes);
  std::vector<TRequest> out;
  while (auto r = parser.Next()) out.push_back(*r);
  return out;
}

TEST(FrameTest, AnswerAndErrorFrameCarryTheSumOfTheirBytes) {
  // 0xD3 + 0x05 + 0x02 + 0x00 = 0xDA; the length byte counts the whole frame, five bytes here.
  EXPECT_EQ(BuildAnswer(0xD3, 0x02, TBytes{0x00}), (TBytes{0xD3, 0x05, 0x02, 0x00, 0xDA}));
  // 0xD3 + 0x06 + 0xEE + 0x7F + 0x01 = 0x247, and the low byte 0x47 is the sum.
  EXPECT_EQ(BuildErrorFrame(0xD3, 0x7F, 1), (TBytes{0xD3, 0x06, 0xEE, 0x7F, 0x01, 0x47}));
  // 0x31C3 is the standard CRC-16/XMODEM check value for the ASCII digits 1 to 9.
  EXPECT_EQ(Crc16Xmodem(TBytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x31C3);
}

TEST(FrameTest, FindsRequestsBehindNoiseAndAcrossPieces) {
  TFrameParser parser;
  // 0x00 and 0x55 are dropped as noise, and C3 04 waits for the two bytes still missing, so
  // nothing completes yet.
  EXPECT_TRUE(ParseAll(parser, {0x00, 0x55, 0xC3, 0x04}).empty());
  // C3 04 02 C9 completes the first request; BE 04 01 C3 is a second frame with a different
  // preamble and the same sum rule, 0xBE + 4 + 1 = 0xC3.
  auto frames = ParseAll(parser, {0x02, 0xC9, 0xBE, 0x04, 0x01, 0xC3});
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].Bytes, (TBytes{0xC3, 0x04, 0x02, 0xC9}));
  EXPECT_EQ(frames[1].Command(), 0x01);
  EXPECT_EQ(parser.Dropped(), 2u);
}

TEST(FrameTest, AdapterFramesAreRecognisedWholeAndMarkedForeign) {
  TFrameParser parser;
  auto frames = ParseAll(parser, {0xC4, 0x05, 0x02, 0x25, 0x80, 0xC3, 0x04, 0x01, 0xC8});
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].Foreign);
  EXPECT_FALSE(frames[1].Foreign);
}

TEST(FrameTest, CorruptFrameIsDroppedAndTheNextOneStillFound) {
  TFrameParser parser;
  // Wrong sum: the parser rescans behind the false start.
  auto frames = ParseAll(parser, {0xC3, 0x04, 0x02, 0xCA, 0xC3, 0x04, 0x01, 0xC8});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Command(), 0x01);
}

TEST(FrameTest, StrayPreambleWithALongLengthDoesNotHoldBackTheNextRequest) {
  TFrameParser parser;
  // The first-generation adapter's frame ends in a byte that looks like the
  // gas ECU's preamble, and the next request would read as its length.
  EXPECT_TRUE(ParseAll(parser, {0xC2, 0x01, 0x00, 0xC3}).empty());
  auto frames = ParseAll(parser, {0xC3, 0x04, 0x01, 0xC8});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Bytes, (TBytes{0xC3, 0x04, 0x01, 0xC8}));
  // No bytes may be left over waiting for the stray preamble's long frame.
  EXPECT_FALSE(parser.Partial());
}

TEST(FrameTest, TooShortLengthByteIsNotAFrame) {
  TFrameParser parser;
  // A length of 2 cannot hold preamble, length, command and sum, so the candidate is dropped
  // rather than parsed.
  EXPECT_TRUE(ParseAll(parser, {0xC3, 0x02, 0xC5, 0x00}).empty());
  EXPECT_GE(parser.Dropped(), 1u);
}

}  // namespace
}  // namespace trel::sim
