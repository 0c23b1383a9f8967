// The simulator on a pseudo-terminal, spoken to through the program's own
// serial port and frame protocols.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/SimLink.h"

namespace trel::sim {
namespace test {
namespace {

using TBytes = std::vector<uint8_t>;

// What the program expects of each read: the minimum answer length its
// decoder checks, and the data length each release sends (A, E, K).
struct TReadCase {
  // The read command under test.
  uint8_t Command;
  // Data sent with the read: a block number, or the 8-byte stamp that readings (0x06) take.
  TBytes Request;
  // The first release with the command; older releases answer it with an error frame.
  TRelease From;
  size_t MinAnswer;  // 0: the program checks none
  // Data lengths leave out the four framing bytes, preamble, length, command and sum, and are
  // compared with the answer size - 4.
  size_t DataA, DataE, DataK;
};
// clang-format off
const TReadCase ReadCases[] = {
    {0x01, {}, 'A', 0, 3, 12, 12},
    {0x02, {}, 'A', 68, 64, 69, 70},
    {0x05, {}, 'A', 18, 14, 14, 14},
    {0x06, TBytes(8, 0), 'A', 115, 111, 120, 161},
    {0x07, {}, 'A', 99, 95, 120, 162},
    {0x09, {}, 'A', 18, 14, 15, 16},
    {0x0B, {}, 'A', 72, 68, 68, 68},
    {0x0D, {3}, 'A', 85, 81, 81, 81},
    {0x0F, {0}, 'A', 85, 81, 81, 81},
    {0x10, {0}, 'A', 44, 40, 40, 40},
    {0x10, {4}, 'C', 44, 0, 40, 40},
    {0x12, {}, 'B', 29, 0, 25, 25},
    {0x14, {1}, 'B', 77, 0, 73, 73},
    {0x15, {0}, 'B', 77, 0, 73, 73},
    {0x18, {}, 'A', 5, 1, 1, 2},
    {0x1A, {}, 'A', 66, 62, 68, 77},
    {0x1C, {}, 'A', 60, 56, 80, 84},
    {0x1D, {4}, 'A', 45, 41, 41, 41},
    {0x1F, {2}, 'A', 45, 41, 41, 41},
    {0x20, {}, 'A', 0, 14, 24, 24},
    {0x21, {}, 'A', 29, 25, 25, 25},
    {0x25, {}, 'A', 52, 48, 52, 52},
    {0x28, {}, 'B', 0, 0, 63, 63},
    {0x29, {}, 'C', 29, 0, 25, 25},
    {0x2A, {}, 'C', 29, 0, 25, 25},
    {0x2F, {}, 'J', 33, 0, 0, 30},
};
// clang-format on

class LinkTest : public ::testing::TestWithParam<TRelease> {
 protected:
  // Each test gets its own quiet link to a simulator of the release given as parameter.
  LinkTest() : Link(TSimLink::Quiet(GetParam())) {}
  TRelease Release() const { return GetParam(); }
  TSimLink Link;
};

TEST_P(LinkTest, EveryReadAnswersInTheLayoutOfTheRelease) {
  for (const auto& c : ReadCases) {
    SCOPED_TRACE(testing::Message() << "command " << std::hex << int(c.Command));
    const TExchange x = Link.App(c.Command, c.Request);
    ASSERT_TRUE(x.Ok);
    // Releases compare as letters, so 'A' < 'C' means the command does not exist yet.
    if (Release() < c.From) {
      EXPECT_TRUE(x.ErrorFrame);
      continue;
    }
    ASSERT_FALSE(x.ErrorFrame);
    EXPECT_EQ(x.Answer[2], c.Command);
    EXPECT_GE(x.Answer.size(), c.MinAnswer);
    // The table gives lengths only for A, E and K, the releases the suite is instantiated for.
    const size_t expected = Release() == 'A' ? c.DataA : Release() == 'E' ? c.DataE : c.DataK;
    EXPECT_EQ(x.Answer.size() - 4, expected);
    // A block byte is echoed right after the command; the readings stamp is not echoed.
    if (!c.Request.empty() && c.Command != 0x06) {
      EXPECT_EQ(x.Answer[3], c.Request[0]);
    }
  }
  // Every exchange must have succeeded on the first try, with no repeats.
  EXPECT_EQ(Link.Stats().Repeats, 0);
}

TEST_P(LinkTest, IdentityCarriesTheReleaseLetter) {
  const TExchange test = Link.App(0x01);
  ASSERT_TRUE(test.Ok);
  // Answer[4] is data byte 1 of the test answer, which carries the release letter.
  EXPECT_EQ(test.Answer[4], Release());
  const TExchange info = Link.App(0x02);
  ASSERT_TRUE(info.Ok);
  EXPECT_EQ(info.Answer[3 + 0], 99);  // gas ECU family
  EXPECT_EQ(info.Answer[3 + 3], Release());
  // Data bytes 13 to 23 of the information answer hold an 11-character build date.
  EXPECT_EQ(std::string(info.Answer.begin() + 3 + 13, info.Answer.begin() + 3 + 24), "Mar 14 2019");
}

// Each write through the program's layer; the answer is the read layout with
// what was written, and a later read gives the same.
TEST_P(LinkTest, WritesComeBackFromTheStore) {
  struct TWrite {
    uint8_t Read, Write;
    TBytes Block;
    size_t Size;
    TRelease From;
  };
  // Each entry gives the read, its write, the optional block byte, the written data size and the
  // first release with the write.
  const TWrite writes[] = {
      {0x07, 0x08, {}, 162, 'A'}, {0x09, 0x0A, {}, 16, 'A'},  {0x0B, 0x0C, {}, 68, 'A'},
      {0x0D, 0x0E, {1}, 81, 'A'}, {0x0F, 0x26, {2}, 81, 'A'}, {0x10, 0x11, {3}, 39, 'A'},
      {0x12, 0x13, {}, 25, 'B'},  {0x14, 0x16, {0}, 72, 'B'}, {0x15, 0x17, {1}, 72, 'B'},
      {0x18, 0x19, {}, 2, 'A'},   {0x1A, 0x1B, {}, 36, 'A'},  {0x1D, 0x1E, {0}, 41, 'A'},
      {0x1F, 0x27, {1}, 41, 'A'}, {0x21, 0x23, {}, 25, 'A'},  {0x29, 0x2B, {}, 25, 'C'},
      {0x2A, 0x2C, {}, 25, 'C'},  {0x2F, 0x30, {}, 30, 'J'},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(testing::Message() << "write " << std::hex << int(w.Write));
    if (Release() < w.From) {
      // A release without the write refuses even a payload of the right size with an error frame.
      EXPECT_TRUE(Link.App(w.Write, TBytes(w.Block.size() + w.Size, 0)).ErrorFrame);
      continue;
    }
    const size_t offset = w.Block.empty() ? 3 : 4;
    TBytes payload = w.Block;
    const TBytes before = Link.App(w.Read, w.Block).Data(offset);
    for (size_t i = 0; i < w.Size; ++i)
      payload.push_back(i < before.size() ? static_cast<uint8_t>(before[i] ^ 0x01) : 0);
    // The EEPROM write takes one byte per record instead of the read layout, so its payload is
    // replaced with 36 bytes of 0x11.
    if (w.Write == 0x1B) payload.assign(36, 0x11);  // one byte per record
    const TExchange written = Link.App(w.Write, payload);
    ASSERT_TRUE(written.Ok);
    ASSERT_FALSE(written.ErrorFrame);
    const TExchange read = Link.App(w.Read, w.Block);
    // The write's answer must equal a later read, and that read must differ from the earlier one.
    EXPECT_EQ(written.Data(offset), read.Data(offset));
    EXPECT_NE(read.Data(offset), before);
  }
}

TEST_P(LinkTest, SettingsWriteLeavesThePcStampInTheChangeHistory) {
  const TBytes stamp{0xCA, 0xFE, 0x00, 0x42, 0x7E, 0x9C, 0x52, 0x8F};
  ASSERT_TRUE(Link.App(0x06, stamp).Ok);
  const TBytes config = Link.App(0x07).Data();
  TBytes write = config;
  // The write is padded to 162 bytes even where the release's read is shorter.
  write.resize(162, 0);
  ASSERT_TRUE(Link.App(0x08, write).Ok);
  const TBytes history = Link.App(0x25).Data();
  // From release B byte 48 gives the index of the newest entry; release A is expected to write
  // entry 1.
  const size_t index = Release() >= 'B' ? history.at(48) : 1;
  EXPECT_TRUE(
      std::equal(stamp.begin(), stamp.end(), history.begin() + 8 + 8 * static_cast<long>(index)));
}

TEST_P(LinkTest, ChangedConfigurationIsFlaggedUntilRead) {
  auto flags = [&] { return Link.App(0x06, TBytes(8, 0)).Data().at(82); };
  EXPECT_EQ(flags() & 0x40, 0);
  // The control command sets byte 6 of block 0 of store 0x07 to 6, as Poke(0x07, 0, 6, {6}) does
  // in the direct ECU tests.
  EXPECT_EQ(Link.Sim().Control("store 07 0 6 06"), "OK\n");
  EXPECT_EQ(flags() & 0x40, 0x40);
  EXPECT_EQ(flags() & 0x40, 0x40);
  EXPECT_EQ(Link.App(0x07).Data().at(6), 6);
  EXPECT_EQ(flags() & 0x40, 0);
}

TEST_P(LinkTest, ActionsThroughTheFrameLayer) {
  struct TAction {
    TBytes Request;
    size_t MinAnswer;
    TBytes Data;  // expected answer data after the echo, when given
  };
  // Answer[3] echoes the action code, and Data(4) is what follows it.
  const TAction actions[] = {
      {{1, 0x00, 0xBB, 0x01, 0x01, 0x2C}, 6, {0xA5}},
      {{2}, 6, {0xA5}},
      {{13}, 5, {}},
      {{29, 0x00, 0x07}, 6, {0}},  // not locked: any code unlocks
      {{32, 0x21}, 6, {0x21}},
      {{31}, 6, {0x21}},
      {{39}, 15, {}},
      {{40}, 6, {0}},
      {{46}, 6, {0}},
      {{48}, 7, {}},
      {{56}, 16, {}},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(testing::Message() << "action " << int(a.Request[0]));
    const TExchange x = Link.App(0x04, a.Request);
    ASSERT_TRUE(x.Ok);
    ASSERT_FALSE(x.ErrorFrame);
    EXPECT_EQ(x.Answer[3], a.Request[0]);
    EXPECT_GE(x.Answer.size(), a.MinAnswer);
    if (!a.Data.empty()) {
      EXPECT_EQ(x.Data(4), a.Data);
    }
  }
  // An action code the ECU does not know: an error frame, not silence.
  const TExchange invalid = Link.App(0x04, {0});
  EXPECT_TRUE(invalid.Ok);
  EXPECT_TRUE(invalid.ErrorFrame);
}

TEST_P(LinkTest, UnknownCommandGetsAnErrorFrame) {
  const TExchange x = Link.App(0x22);
  ASSERT_TRUE(x.Ok);
  EXPECT_TRUE(x.ErrorFrame);
  ASSERT_EQ(Link.Stats().Errors.size(), 1u);
  // The logged error shows the frame's first five bytes without the sum: preamble, length, 0xEE,
  // the command and reason 1.
  EXPECT_EQ(Link.Stats().Errors[0], "ErrorFrame: [D3, 06, EE, 22, 01]");
}

TEST_P(LinkTest, BootloaderModeAndBack) {
  ASSERT_EQ(Link.App(0x03).Data(), TBytes{0xA5});
  // Repeats are turned off so the silent exchange fails once instead of being retried.
  Link.AppProtocol().SetRepeatCommandIfError(false);
  EXPECT_FALSE(Link.App(0x01).Ok);  // the application no longer answers
  const TExchange test = Link.Boot(0x01);
  ASSERT_TRUE(test.Ok);
  EXPECT_EQ(test.Data().at(2), 99);  // serves the gas ECU
  const TExchange info = Link.Boot(0x02);
  ASSERT_TRUE(info.Ok);
  EXPECT_GE(info.Answer.size(), 65u);
  // Both bits of 0x41 in data byte 60 must be set.
  EXPECT_EQ(info.Data().at(60) & 0x41, 0x41);  // emergency, asked for by the user
  EXPECT_EQ(Link.Boot(0x04, {2}).Data(4), TBytes{0});
  EXPECT_EQ(Link.Boot(0x04, {3}).Answer.size(), 5u);     // keep a changed speed
  // Bootloader command 0x18 with speed code 5 answers 0xA5.
  EXPECT_EQ(Link.Boot(0x18, {5}).Data(), TBytes{0xA5});  // fast update speed
  EXPECT_TRUE(Link.Boot(0x07).ErrorFrame);  // a command it does not have: refused, not ignored
  EXPECT_EQ(Link.Boot(0x03).Data(), TBytes{0xA5});
  // After command 0x03 the bootloader stops answering its own preamble and the application answers
  // again.
  EXPECT_FALSE(Link.Boot(0x01).Ok);  // silent again
  EXPECT_TRUE(Link.App(0x01).Ok);
}

TEST_P(LinkTest, SpeedChangeFromReleaseF) {
  const TExchange x = Link.App(0x2E, {5});
  ASSERT_TRUE(x.Ok);
  if (Release() < 'F') {
    EXPECT_TRUE(x.ErrorFrame);
  } else {
    EXPECT_EQ(x.Data(), TBytes{0xA5});
  }
}

// Each instance is named by its release letter.
INSTANTIATE_TEST_SUITE_P(Releases, LinkTest, ::testing::Values('A', 'E', 'K'),
                         [](const auto& info) { return std::string(1, info.param); });

TEST(LinkFrames, OtherDeviceFamiliesGetNoAnswerAndConfuseNothing) {
  TSimLink link;
  size_t written = 0;
  const TBytes adapter{0xC4, 0x05, 0x02, 0x25, 0x80};    // adapter, CRC-16
  const TBytes firstGeneration{0xC2, 0x01, 0x00, 0xC3};  // fixed length
  ASSERT_TRUE(link.Port().WriteData(adapter, adapter.size(), written));
  ASSERT_TRUE(link.Port().WriteData(firstGeneration, firstGeneration.size(), written));
  TBytes buffer(1);
  size_t got = 0;
  // Neither frame gets an answer: ReadData reports failure and reads no bytes.
  EXPECT_FALSE(link.Port().ReadData(buffer, got, 1));
  EXPECT_EQ(got, 0u);
  // The gas ECU still answers its own request after the foreign traffic.
  EXPECT_TRUE(link.App(0x01).Ok);
  const auto log = link.Sim().Log();
  ASSERT_FALSE(log.empty());
  // The first log entry is the adapter frame, noted as foreign.
  EXPECT_EQ(log.front().Note, "foreign");
}

}  // namespace
}  // namespace test
}  // namespace trel::sim
