// Frame building and answer checks of the protocols, driven through an
// in-memory channel. The same behaviours over a real pseudo-terminal are in
// ProtocolPtyTest.cpp.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/MemoryChannel.h"
#include "comm/MorloProtocol.h"
#include "comm/TrelProtocol.h"

namespace trel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Counts repeats and checksum failures and keeps each error text, so a test can tell how often a
// request went out again and why it failed.
struct TRecordingStatistics : ISessionStatistics {
  int Repeats = 0;
  int CrcErrors = 0;
  std::vector<std::string> Errors;
  void RegisterSessionCommandRepeat() override { ++Repeats; }
  void RegisterSessionCommandCrcError() override { ++CrcErrors; }
  void RegisterSessionCommandError(const std::string& Text) override { Errors.push_back(Text); }
};

class FrameTest : public ::testing::Test {
 protected:
  // All three protocols share the one channel, the statistics and a callback that appends every
  // compatibility report to Reports. Only the gas ECU instance tolerates up to 50 stray bytes
  // before an answer's preamble, which StrayBytesBeforeThePreamble probes at 50 and 51.
  void SetUp() override {
    for (TDataProtocol* p : {static_cast<TDataProtocol*>(&Ecu), static_cast<TDataProtocol*>(&Adapter),
                             static_cast<TDataProtocol*>(&Tester)}) {
      p->SetSessionStatistics(&Stats);
      p->SetSetDeviceCompatible(this, [this](bool c) { Reports.push_back(c); });
    }
    Ecu.SetPreambleDetectExtraBytes(50);
  }
  // Answers every write with the next of the given answers.
  void AnswerWith(std::vector<Bytes> answers) {
    // Next is not reset here, so a test that calls this again in a loop must zero it first; once
    // the answers run out, further writes get no input, which reads as silence.
    Answers = std::move(answers);
    Channel.SetOnWrite([this](std::span<const std::uint8_t>) {
      if (Next < Answers.size()) Channel.QueueInput(Answers[Next++]);
    });
  }
  // Request stays in the fixture so a test can check afterwards that framing left the caller's
  // bytes unchanged.
  bool Exchange(TTrelProtocol& protocol, Bytes request) {
    Request = std::move(request);
    std::size_t written = 0;
    return protocol.SendAndReceive(Request, Request.size(), written, Answer, IsErrorFrame);
  }

  TMemoryChannel Channel;
  TRecordingStatistics Stats;
  TTrelProtocol Ecu{&Channel, 0xC3, 0xD3, 0xEE, 6};
  TAdapterProtocol Adapter{&Channel, 0xC4, 0xD4, 0xEE, 6};
  TAdapterTesterProtocol Tester{&Channel, 0xC2, 0xD2, 0xEE, 4};
  std::vector<Bytes> Answers;
  std::size_t Next = 0;
  std::vector<bool> Reports;
  Bytes Request;
  Bytes Answer;
  bool IsErrorFrame = false;
};

// The wire request replaces the last byte with the low byte of the sum of the first three: C3 + 04
// + 02 = C9. The answer's last byte is the sum of the rest: D3 + 05 + 02 + 00 = DA.
TEST_F(FrameTest, GasEcuRequestGetsItsSum) {
  AnswerWith({{0xD3, 0x05, 0x02, 0x00, 0xDA}});
  EXPECT_TRUE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Channel.Written(), ElementsAre(0xC3, 0x04, 0x02, 0xC9));
  EXPECT_THAT(Answer, ElementsAre(0xD3, 0x05, 0x02, 0x00, 0xDA));
  EXPECT_FALSE(IsErrorFrame);
  EXPECT_THAT(Reports, ElementsAre(true));
  EXPECT_EQ(Stats.Repeats, 0);
  EXPECT_EQ(Channel.LockDepth(), 0u);
}

TEST_F(FrameTest, AdapterRequestCarriesCrcAndRepeatsIdentically) {
  // The third answer byte must echo the request's 02; the first answer carries 03 with a correct
  // sum (D4 + 05 + 03 + 00 = DC), so only the echo fails.
  AnswerWith({{0xD4, 0x05, 0x03, 0x00, 0xDC}, {0xD4, 0x05, 0x02, 0x00, 0xDB}});
  EXPECT_TRUE(Exchange(Adapter, {0xC4, 0x04, 0x02, 0x00}));
  // Wrong echo first, so the request went out twice: both times the same bytes.
  EXPECT_THAT(Channel.Written(),
              ElementsAre(0xC4, 0x05, 0x02, 0x25, 0x80, 0xC4, 0x05, 0x02, 0x25, 0x80));
  // On the wire the adapter frame grows to five bytes, its length 04 becoming 05 with CRC bytes 25
  // 80 in place of the placeholder, yet the caller's request still holds its four bytes.
  EXPECT_THAT(Request, ElementsAre(0xC4, 0x04, 0x02, 0x00));
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_THAT(Reports, ElementsAre(true));
}

TEST_F(FrameTest, BadChecksumIsZeroedCountedAndRepeatedOnce) {
  // DB where DA is due, twice: both attempts fail the sum, the one repeat is used up, the answer
  // comes back zeroed and the channel saw two four-byte requests, 8 bytes.
  AnswerWith({{0xD3, 0x05, 0x02, 0x00, 0xDB}, {0xD3, 0x05, 0x02, 0x00, 0xDB}});
  EXPECT_FALSE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Answer, ElementsAre(0, 0, 0, 0, 0));
  EXPECT_EQ(Stats.CrcErrors, 2);
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_EQ(Channel.Written().size(), 8u);
  EXPECT_THAT(Reports, ElementsAre(false));
  EXPECT_FALSE(Ecu.CommandRepeated());
}

TEST_F(FrameTest, StrayBytesBeforeThePreamble) {
  struct Case {
    std::size_t Stray;
    bool Found;
  };
  // 50 is the limit set in SetUp; a 51st stray byte pushes the preamble out of reach.
  for (const Case c : {Case{0, true}, Case{1, true}, Case{50, true}, Case{51, false}}) {
    SCOPED_TRACE(c.Stray);
    Bytes answer(c.Stray, 0x55);
    answer.insert(answer.end(), {0xD3, 0x05, 0x02, 0x00, 0xDA});
    // Without repeats each case makes one write and takes one queued answer; the receive buffer
    // and answer index are reset so no case sees the previous case's bytes.
    Ecu.SetRepeatCommandIfError(false);
    Channel.ClearBuffer(cbRxOnly);
    Next = 0;
    AnswerWith({answer});
    EXPECT_EQ(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}), c.Found);
  }
}

TEST_F(FrameTest, ErrorFrameSucceedsAndIsRegistered) {
  // Third byte 0xEE, the protocol's fourth constructor argument, marks an error frame; its sum D3
  // + 06 + EE + 01 + 02 = 1CA keeps the low byte CA. The frame without its sum goes to the
  // statistics as text.
  AnswerWith({{0xD3, 0x06, 0xEE, 0x01, 0x02, 0xCA}});
  EXPECT_TRUE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_TRUE(IsErrorFrame);
  EXPECT_THAT(Stats.Errors, ElementsAre("ErrorFrame: [D3, 06, EE, 01, 02]"));
  EXPECT_THAT(Reports, ElementsAre(true));
}

// A damaged error frame is a checksum error, not a device error message.
TEST_F(FrameTest, DamagedErrorFrameIsOnlyAChecksumError) {
  Ecu.SetRepeatCommandIfError(false);
  // CB is one above the correct CA, so the sum check rejects the frame before its 0xEE is looked
  // at.
  AnswerWith({{0xD3, 0x06, 0xEE, 0x01, 0x02, 0xCB}});
  EXPECT_FALSE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_FALSE(IsErrorFrame);
  EXPECT_TRUE(Stats.Errors.empty());
  EXPECT_EQ(Stats.CrcErrors, 1);
}

TEST_F(FrameTest, LengthByteBelowFiveReadsAsFive) {
  // Sum of D3 03 02 07 = DF.
  AnswerWith({{0xD3, 0x03, 0x02, 0x07, 0xDF}});
  // Length 03 is read as five bytes, so DF in fifth place is taken as the sum and the whole frame
  // is returned.
  EXPECT_TRUE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Answer, ElementsAre(0xD3, 0x03, 0x02, 0x07, 0xDF));
}

TEST_F(FrameTest, ShortFrameFailsWithoutReadingPastIt) {
  Ecu.SetRepeatCommandIfError(false);
  // Length FF promises far more than the five bytes that arrive, so the read fails on the short
  // input and reports the device incompatible.
  AnswerWith({{0xD3, 0xFF, 0x02, 0x01, 0x02}});
  EXPECT_FALSE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Reports, ElementsAre(false));
}

TEST_F(FrameTest, WrongEchoTwiceReportsIncompatibleOnce) {
  // Both answers have a correct sum (D3 + 05 + 03 + 00 = DB) but echo 03 for 02; the one repeat is
  // spent and a single false report follows, not one per attempt.
  AnswerWith({{0xD3, 0x05, 0x03, 0x00, 0xDB}, {0xD3, 0x05, 0x03, 0x00, 0xDB}});
  EXPECT_FALSE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_THAT(Reports, ElementsAre(false));
}

// A write that fails is repeated, and a repeat that succeeds leaves the
// module compatible without a false report in between.
TEST_F(FrameTest, FailedWriteSkipsTheReadAndIsRepeated) {
  // Both writes fail, so the queued answer is never read and the exchange fails after its one
  // repeat.
  Channel.SetWriteFails(true);
  Channel.QueueInput(Bytes{0xD3, 0x05, 0x02, 0x00, 0xDA});
  EXPECT_FALSE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_THAT(Reports, ElementsAre(false));
  EXPECT_EQ(Channel.LockDepth(), 0u);

  Reports.clear();
  Ecu.SetRepeatCommandIfError(true);
  int writes = 0;
  Channel.SetWriteFails(false);
  // The callback queues an answer on every write and sets the failure flag from whether this was
  // the first write; Reports must then hold a single true, with no false from the failed attempt.
  Channel.SetOnWrite([&](std::span<const std::uint8_t>) {
    Channel.QueueInput(Bytes{0xD3, 0x05, 0x02, 0x00, 0xDA});
    Channel.SetWriteFails(++writes == 1);
  });
  Channel.SetWriteFails(false);
  EXPECT_TRUE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Reports, ElementsAre(true));
}

TEST_F(FrameTest, SilenceFailsAfterTheRepeat) {
  // Nothing is queued, so both attempts read nothing, yet the lock is still given back.
  EXPECT_FALSE(Exchange(Ecu, {0xC3, 0x04, 0x02, 0x00}));
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_THAT(Reports, ElementsAre(false));
  EXPECT_EQ(Channel.LockDepth(), 0u);
}

TEST_F(FrameTest, BadRequestLengthIsRefusedWithoutWriting) {
  Ecu.SetRepeatCommandIfError(false);
  // written starts at 9 so its reset to 0 is visible; the two-byte request with count 4 is refused
  // before anything is written.
  std::size_t written = 9;
  Bytes request{0xC3, 0x04};
  EXPECT_FALSE(Ecu.SendAndReceive(request, 4, written, Answer, IsErrorFrame));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(Channel.Written().empty());
}

TEST_F(FrameTest, FixedLengthRequests) {
  Bytes request{0xC2, 0x10, 0x20, 0x00};
  std::size_t written = 0;
  TMorloProtocol morlo(&Channel, 0xC2, 0xD2, 0xEE, 4);
  // The fourth byte becomes the low byte of C2 + 10 + 20 = F2, and the frame stays four bytes
  // long.
  EXPECT_TRUE(morlo.WriteData(request, 4, written));
  EXPECT_THAT(Channel.Written(), ElementsAre(0xC2, 0x10, 0x20, 0xF2));
  Channel.ClearWritten();
  // The tester sends the first three bytes and their CRC; the placeholder stays home.
  request = {0xC4, 0x05, 0x02, 0x99};
  EXPECT_TRUE(Tester.WriteData(request, 4, written));
  // written counts the five bytes on the wire, not the four of the request.
  EXPECT_EQ(written, 5u);
  EXPECT_THAT(Channel.Written(), ElementsAre(0xC4, 0x05, 0x02, 0x25, 0x80));
}

TEST_F(FrameTest, FixedLengthAnswers) {
  struct Case {
    const char* Name;
    Bytes Input;
    std::size_t Count;
    bool Good;
    bool ErrorFrame;
    Bytes Expected;
  };
  // Good sum: D2 + 10 + 20 + 30 = 132, low byte 32; the error frame's D2 + EE + 07 = 1C7 keeps C7.
  // A four-byte error frame in place of an eight-byte answer is padded with zeros to Count, and
  // each failure zeroes Count bytes.
  const Case cases[] = {
      {"good", {0xD2, 0x10, 0x20, 0x30, 0x32}, 5, true, false, {0xD2, 0x10, 0x20, 0x30, 0x32}},
      {"bad sum", {0xD2, 0x10, 0x20, 0x30, 0x33}, 5, false, false, {0, 0, 0, 0, 0}},
      {"error frame in place of a long answer", {0xD2, 0xEE, 0x07, 0xC7}, 8, true, true,
       {0xD2, 0xEE, 0x07, 0xC7, 0, 0, 0, 0}},
      {"error frame of the answer's own length", {0xD2, 0xEE, 0x07, 0xC7}, 4, true, true,
       {0xD2, 0xEE, 0x07, 0xC7}},
      {"truncated", {0xD2, 0x10, 0x20}, 5, false, false, {0, 0, 0, 0, 0}},
      {"silence", {}, 5, false, false, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Channel.ClearBuffer(cbRxOnly);
    Channel.QueueInput(c.Input);
    Reports.clear();
    // Three unrelated bytes show that the buffer is resized to the expected length and
    // overwritten, not appended to.
    Bytes buffer{1, 2, 3};
    EXPECT_EQ(Tester.ReadDataWithControl(buffer, c.Count, IsErrorFrame), c.Good);
    EXPECT_EQ(IsErrorFrame, c.ErrorFrame);
    EXPECT_THAT(buffer, ElementsAreArray(c.Expected));
    // Each read gives exactly one compatibility report, true only when the read succeeds.
    EXPECT_THAT(Reports, ElementsAre(c.Good));
  }
}

}  // namespace
}  // namespace trel
