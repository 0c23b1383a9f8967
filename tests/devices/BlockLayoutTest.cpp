// Blocks read and written through one layout: a made-up block with every
// kind of wire width and a tail that only newer releases carry, pinned by
// its golden bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/AnswerDecoder.h"
#include "devices/BlockLayout.h"
#include "devices/ModuleTestSupport.h"
#include "devices/RequestBuilder.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using test::Bytes;
using C = TVariableClass;
using M = TConversionMark;

// These indices address both kBlockVars and Vars, and the rows name their variable by them. They
// must therefore stay in the order of the descriptor table.
enum : std::size_t {
  vMode,
  vRpm,
  vOffset,
  vCounter,
  vCorr,
  vNozzle,
  vOpenTime,
  vTag,
  vFlags,
  vTailByte,
  vTailWord
};

// clang-format off
constexpr TVariableDescriptor kBlockVars[] = {
    Param(snAppBasic, C::Byte, 1).Named("Mode"),
    Reading(snAppReadings, C::Word).Named("Rpm"),
    Reading(snAppReadings, C::SmallInt).Named("Offset"),
    Reading(snAppReadings, C::Int).Named("Counter"),
    Param(snAppStrategies, C::SmallInt, 0, M::SB, "%").Named("Corr"),  // a signed byte on the wire
    Param(snAppNozzle, C::Double, 1.5, M::N, "mm").Named("Nozzle"),    // the low byte on the wire
    Param(snAppBasic, C::Double, 3.3, M::T, "ms").Named("OpenTime"),
    Reading(snAppInfo, C::String, M::None, {}, 4).Named("Tag"),
    Reading(snAppReadings, C::Bool, M::None, {}, 2).Named("Flags"),
    Param(snAppPanel, C::Byte, 3).Since('C').Named("TailByte"),
    Param(snAppPanel, C::Word, 2000).Since('C').Named("TailWord"),
};
// Each row is variable, byte offset, wire width and, optionally, the first release that carries
// it. The base rows end at Flags, 17 + 2 = 19. The two 'C' rows follow up to byte 22, so a 24-byte
// write ends with two zero bytes.
constexpr TLayoutRow kBlockRows[] = {
    {vMode, 0, 1},  {vRpm, 1, 2},       {vOffset, 3, 2}, {vCounter, 5, 4}, {vCorr, 9, 1},
    {vNozzle, 10, 1}, {vOpenTime, 11, 2}, {vTag, 13, 4},  {vFlags, 17, 2},
    {vTailByte, 19, 1, 'C'}, {vTailWord, 20, 2, 'C'},
};
// clang-format on
constexpr TBlockLayout kBlock{kBlockRows, 24};  // a write always carries 24 data bytes

// The block's data as a release C device sends it.
const Bytes kGolden{0x02,                    // Mode 2
                    0x0C, 0x80,              // Rpm 3200
                    0xFF, 0xFE,              // Offset -2
                    0x00, 0x01, 0x00, 0x00,  // Counter 65536
                    0xC8,                    // Corr -56
                    0xC8,                    // Nozzle 2.00 mm
                    0x02, 0x69,              // OpenTime 617 ticks
                    'A',  'B',  '1',  '2',   // Tag
                    0x01, 0x02,              // Flags 0x0201, low byte first
                    0x07,                    // TailByte 7
                    0x12, 0x34};             // TailWord 4660
// This is the byte where the last ungated row, Flags at 17 with width 2, ends. It is the data
// length that a release before C sends.
constexpr std::size_t kBaseLength = 19;

// Returns the first Length bytes of kGolden, so Length must not exceed its 22 bytes.
Bytes Head(std::size_t Length) {
  return Bytes(kGolden.begin(), kGolden.begin() + static_cast<std::ptrdiff_t>(Length));
}

// Vars binds the descriptor table to List. Read and Write move that list's values through kBlock,
// and Shown lists every variable's formatted text in table order.
class BlockLayoutTest : public ::testing::Test {
 protected:
  // Reads Data as a release's answer; true when it was committed.
  bool Read(const Bytes& Data, std::uint8_t Release) {
    const TAnswerArray answer = test::Answer(0x07, Data);
    TAnswerDecoder reader(answer, kAnswerDataOffset);
    // DecodeBlock only queues the values on the reader. Commit stores them and returns false when
    // the answer is shorter than Expected, in which case no variable changes.
    DecodeBlock(reader, kBlock, Vars, Release);
    Expected = reader.Expected();
    return reader.Commit();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < Vars.Count(); ++i) texts.push_back(Vars[i].Formatted());
    return texts;
  }
  // The frame is 3 leading bytes, WriteLength data bytes and 1 trailing byte. Only the data bytes
  // are returned, and Clips receives any values that did not fit their wire width.
  Bytes Write(std::uint8_t Release, std::vector<TLayoutClip>* Clips = nullptr) {
    TRequestBuilder request(test::kPreambPC, 0x08);
    auto clips = EncodeBlock(request, kBlock, Vars, Release);
    if (Clips) *Clips = clips;
    const TCommandArray frame = request.Finish();
    // Every write carries 3 + 24 + 1 = 28 bytes, whatever the release.
    EXPECT_EQ(frame.size(), 3 + kBlock.WriteLength + 1);
    return Bytes(frame.begin() + 3, frame.end() - 1);
  }

  TVariableList List;
  TDescribedVariables Vars{List, kBlockVars};
  std::size_t Expected = 0;
};

// Both checks return fault texts, and an empty vector means the descriptors and rows agree.
TEST_F(BlockLayoutTest, TheTablesHold) {
  EXPECT_EQ(CheckDescriptors(kBlockVars), std::vector<std::string>{});
  EXPECT_EQ(CheckLayout(kBlock, kBlockVars), std::vector<std::string>{});
}

// Read-only readings are cleared and parameters go back to their defaults before each case. That
// way release B, which sends no tail, must leave TailByte at 3 and TailWord at 2000.
TEST_F(BlockLayoutTest, EveryWidthKindReadsBackAsItself) {
  const std::vector<std::string> defaults{"1",    "0", "0", "0", "0",   "1.50",
                                          "3.30", "",  "0", "3", "2000"};
  ASSERT_EQ(Shown(), defaults);
  const struct {
    const char* Label;
    std::uint8_t Release;
    std::size_t Length;
    std::vector<std::string> Shown;
  } cases[] = {
      {"release B: no tail",
       'B',
       kBaseLength,
       {"2", "3200", "-2", "65536", "-56", "2.00", "3.30", "AB12", "1", "3", "2000"}},
      {"release C",
       'C',
       kGolden.size(),
       {"2", "3200", "-2", "65536", "-56", "2.00", "3.30", "AB12", "1", "7", "4660"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    for (std::size_t i = 0; i < Vars.Count(); ++i) {
      if (Vars[i].ReadOnly())
        Vars[i].Clear(false);
      else
        Vars[i].ResetDefault(false);
    }
    ASSERT_TRUE(Read(Head(c.Length), c.Release));
    // The reader expects the data length plus the 4 framing bytes, for example 3 + 19 + 1 = 23 for
    // release B.
    EXPECT_EQ(Expected, 3 + c.Length + 1);
    EXPECT_EQ(Shown(), c.Shown);
  }
  // Corr's wire byte 0xC8 reads as signed, giving -56. The Flags bytes 0x01 0x02 arrive low byte
  // first and form 0x0201, which is 513.
  EXPECT_EQ(Vars.As<TSmallIntVariable>(vCorr).SmallIntValue(), -56);
  EXPECT_EQ(Vars.As<TBoolVariable>(vFlags).IntValue(), 0x0201);
}

// Release C expects 3 + 22 + 1 = 26 bytes but gets 23. The read is refused as a whole and every
// variable keeps its default.
TEST_F(BlockLayoutTest, AnAnswerShortOfItsReleaseChangesNothing) {
  // A release C device must send the tail; a base-length answer is short.
  EXPECT_FALSE(Read(Head(kBaseLength), 'C'));
  EXPECT_EQ(Expected, 3 + kGolden.size() + 1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"1", "0", "0", "0", "0", "1.50", "3.30", "", "0",
                                               "3", "2000"}));
}

// Releases whose byte value is at or above 'C' get the tail and need 26 bytes: 'C', 'c' (0x63) and
// 'K'. 'A', 'B' and 0x13 need only 23.
TEST_F(BlockLayoutTest, AnswerLengthsComeFromTheRows) {
  const struct {
    std::uint8_t Release;
    std::size_t Length;
  } cases[] = {{'A', 23}, {'B', 23}, {'C', 26}, {'c', 26}, {'K', 26}, {0x13, 23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Release);
    EXPECT_EQ(LayoutAnswerLength(kBlock, c.Release, kAnswerDataOffset), c.Length);
  }
  // LayoutAnswerLength is usable in a constant expression, so the length is fixed at compile time.
  static_assert(LayoutAnswerLength(kBlock, 'C', kAnswerDataOffset) == 26, "known while compiling");
}

// Writing for release C sends the golden bytes back unchanged, padded with zeros to 24, and clips
// nothing. Writing for release B also zeroes the tail bytes 19 to 21.
TEST_F(BlockLayoutTest, AWriteSendsWhatTheReadTook) {
  ASSERT_TRUE(Read(kGolden, 'C'));
  std::vector<TLayoutClip> clips;
  Bytes full = kGolden;
  full.resize(kBlock.WriteLength, 0);
  EXPECT_EQ(Write('C', &clips), full);
  EXPECT_TRUE(clips.empty());
  // An older device gets zeros where it has no fields.
  Bytes base = Head(kBaseLength);
  base.resize(kBlock.WriteLength, 0);
  EXPECT_EQ(Write('B'), base);
}

// Corr goes as a signed byte (-128 to 127) and Nozzle as an unsigned byte (0 to 255). Raw values
// beyond those limits are clamped to the nearer limit, so 200 becomes 0x7F, -129 becomes 0x80 and
// 300 becomes 0xFF. Each clamp is reported as a clip.
TEST_F(BlockLayoutTest, ARawValueBeyondItsWireIsSentAsTheNearestNeverWrapped) {
  // The conversions refuse such values (the fitter cannot enter them); raw
  // bytes that hold one anyway (stored by a copy or a file) are clipped.
  EXPECT_THROW(Vars[vCorr].SetIntValue(200), EVariableError);
  EXPECT_THROW(Vars[vNozzle].SetDoubleValue(3.0), EVariableError);
  const struct {
    std::size_t Variable;
    std::int64_t Raw;  // the variable's 16-bit raw value
    std::uint8_t Sent;
    bool Clipped;
  } cases[] = {
      {vCorr, -56, 0xC8, false},  {vCorr, 127, 0x7F, false}, {vCorr, -128, 0x80, false},
      {vCorr, 200, 0x7F, true},   {vCorr, -129, 0x80, true}, {vNozzle, 255, 0xFF, false},
      {vNozzle, 300, 0xFF, true}, {vNozzle, 0, 0x00, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Vars[c.Variable].Name() << " " << c.Raw);
    for (std::size_t v : {vCorr, vNozzle}) {
      // The raw value is stored high byte first. The variable not under test gets 0, so each case
      // can yield at most one clip.
      const std::uint8_t raw[] = {static_cast<std::uint8_t>(v == c.Variable ? c.Raw >> 8 : 0),
                                  static_cast<std::uint8_t>(v == c.Variable ? c.Raw : 0)};
      Vars[v].SetRawData(raw, false);
    }
    std::vector<TLayoutClip> clips;
    const Bytes data = Write('C', &clips);
    // kBlockRows is indexed by variable here, which works only because its rows are listed in enum
    // order.
    EXPECT_EQ(data[kBlockRows[c.Variable].Offset], c.Sent);
    if (c.Clipped) {
      ASSERT_EQ(clips.size(), 1u);
      EXPECT_EQ(clips[0].Variable, Vars[c.Variable].Name());
      EXPECT_EQ(clips[0].Value, c.Raw);
      // Corr's sent byte is compared as signed, so 0x7F is 127 and 0x80 is -128. Nozzle's byte is
      // compared as unsigned.
      EXPECT_EQ(clips[0].Sent, c.Variable == vCorr ? static_cast<std::int8_t>(c.Sent) : c.Sent);
    } else {
      EXPECT_TRUE(clips.empty());
    }
  }
}

// Each case breaks the layout in one way and expects exactly one fault text, naming the variable
// as section:name. In the overlap case, Rpm covers bytes 1 and 2 while Offset starts at 2.
TEST(BlockLayoutCheckTest, FindsEveryFaultOfALayout) {
  const struct {
    const char* Label;
    std::vector<TLayoutRow> Rows;
    std::size_t WriteLength;
    std::vector<std::string> Faults;
  } cases[] = {
      {"overlap",
       {{vRpm, 1, 2}, {vOffset, 2, 2}},
       0,
       {"AppReadings:Offset overlaps AppReadings:Rpm in release A"}},
      {"gated row inside the base",
       {{vMode, 0, 1}, {vTailByte, 1, 1, 'C'}, {vRpm, 2, 2}},
       0,
       {"AppPanel:TailByte (release C) lies before AppReadings:Rpm (release A)"}},
      {"wire wider than the variable",
       {{vMode, 0, 2}},
       0,
       {"AppBasic:Mode: 2 bytes on the wire for a variable of 1"}},
      {"flags narrowed",
       {{vFlags, 0, 1}},
       0,
       {"AppReadings:Flags: a TBoolVariable cannot travel narrower than it is kept"}},
      {"no such row", {{99, 0, 1}}, 0, {"row 99: not in the table of 11 rows"}},
      {"read before the variable exists",
       {{vTailByte, 0, 1}},
       0,
       {"AppPanel:TailByte: carried from release A, the variable exists from C"}},
      {"write length short",
       {{vMode, 0, 1}, {vRpm, 1, 2}},
       2,
       {"write length 2 is short of the rows, which reach 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(CheckLayout(TBlockLayout{c.Rows, c.WriteLength}, kBlockVars), c.Faults);
  }
}

}  // namespace
}  // namespace trel
