// Faults, pacing and reconnection as the program's frame layer meets them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "core/SimLink.h"

namespace trel::sim {
namespace test {
namespace {

using TBytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

TEST(FaultLinkTest, EachFaultMeetsTheProgramsRecovery) {
  struct TCase {
    const char* Fault;
    bool Ok, ErrorFrame;
    int Repeats, CrcErrors;
  };
  const TCase cases[] = {
      {"stray=50@01", true, false, 0, 0},     // within the preamble search
      {"stray=51@01", true, false, 1, 0},     // one too many: found on the repeat
      {"badsum@01", true, false, 1, 1},
      {"echo@01", true, false, 1, 0},
      {"truncate@01", true, false, 1, 0},
      {"silence@01", true, false, 1, 0},
      {"silence@01#1,silence@01#2", false, false, 1, 0},
      {"error@01", true, true, 0, 0},
      {"delay=50@01", true, false, 0, 0},     // late, but within the time-out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    TSimLink link;
    ASSERT_EQ(link.Sim().Control(std::string("fault ") + c.Fault), "OK\n");
    const TExchange x = link.App(0x01);
    EXPECT_EQ(x.Ok, c.Ok);
    EXPECT_EQ(x.ErrorFrame, c.ErrorFrame);
    EXPECT_EQ(link.Stats().Repeats, c.Repeats);
    EXPECT_EQ(link.Stats().CrcErrors, c.CrcErrors);
    // The next exchange is clean whatever happened before.
    EXPECT_TRUE(link.App(0x01).Ok);
  }
}

TEST(FaultLinkTest, ShortAnswerIsWellFormedButBelowTheDecodersMinimum) {
  TSimLink link;
  ASSERT_EQ(link.Sim().Control("fault short@07"), "OK\n");
  const TExchange x = link.App(0x07);
  ASSERT_TRUE(x.Ok);
  EXPECT_FALSE(x.ErrorFrame);
  EXPECT_LT(x.Answer.size(), 99u);
  EXPECT_EQ(link.Stats().Repeats, 0);
}

TEST(FaultLinkTest, FaultsAtARateAreLoggedWithTheExchange) {
  TSimOptions options = TSimLink::Quiet('K');
  options.Faults = "badsum:0.5";
  options.Seed = 3;
  TSimLink link(options);
  for (int i = 0; i < 10; ++i) link.App(0x01);
  int marked = 0;
  for (const auto& entry : link.Sim().Log()) marked += entry.Note == "badsum";
  EXPECT_GT(marked, 0);
  EXPECT_EQ(link.Stats().CrcErrors, marked);
}

TEST(FaultLinkTest, DisconnectDropsThePortAndTheLinkComesBack) {
  TSimOptions options = TSimLink::Quiet('K');
  options.LinkPath = "/tmp/trelsim-test-" + std::to_string(::getpid());
  TSimLink link(options);
  ASSERT_EQ(link.Sim().Control("fault disconnect=300@01"), "OK\n");
  ASSERT_TRUE(link.App(0x01).Ok);  // the answer leaves before the cable goes
  link.AppProtocol().SetRepeatCommandIfError(false);
  EXPECT_FALSE(link.App(0x01).Ok);
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(std::filesystem::is_symlink(options.LinkPath));
  link.Reopen();
  EXPECT_TRUE(link.App(0x01).Ok);
}

TEST(FaultLinkTest, ProgramMayCloseAndReopenThePort) {
  TSimLink link;
  ASSERT_TRUE(link.App(0x01).Ok);
  link.Port().Close();
  std::this_thread::sleep_for(50ms);
  link.Port().Open();
  EXPECT_TRUE(link.App(0x02).Ok);
}

// Answers leave at the wire rate: a readings exchange at 9600 bit/s cannot
// be over before its 12 + 165 bytes have crossed the line.
TEST(PacingTest, AnswerTakesItsWireTime) {
  TSimOptions options = TSimLink::Quiet('K');
  options.Baud = 9600;
  TSimLink link(options);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(link.App(0x06, TBytes(8, 0)).Ok);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::microseconds(177 * 10 * 1'000'000 / 9600));
}

TEST(PacingTest, SpeedChangeAndItsReturnTo9600) {
  TSimOptions options = TSimLink::Quiet('K');
  options.Baud = 9600;
  options.ReturnTo9600After = 0.3;
  TSimLink link(options);
  ASSERT_EQ(link.App(0x2E, {5}).Data(), TBytes{0xA5});
  EXPECT_EQ(link.Sim().Baud(), 115200u);
  std::this_thread::sleep_for(700ms);  // a quiet link: back to the safe speed
  EXPECT_EQ(link.Sim().Baud(), 9600u);

  ASSERT_TRUE(link.App(0x04, {50}).Ok);  // keep the changed speed
  ASSERT_EQ(link.App(0x2E, {4}).Data(), TBytes{0xA5});
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(link.Sim().Baud(), 57600u);
}

TEST(PacingTest, DeviceUnderstandsOnlyItsOwnLineSpeed) {
  TSimOptions options = TSimLink::Quiet('K');
  options.Baud = 9600;
  TSimLink link(options);
  link.AppProtocol().SetRepeatCommandIfError(false);
  link.Port().SetBaudRate(comBR19200);
  EXPECT_FALSE(link.App(0x01).Ok);
  link.Port().SetBaudRate(comBR9600);
  ASSERT_EQ(link.App(0x2E, {5}).Data(), TBytes{0xA5});
  EXPECT_FALSE(link.App(0x01).Ok);  // the program has to follow the speed change
  link.Port().SetBaudRate(comBR115200);
  EXPECT_TRUE(link.App(0x01).Ok);
  EXPECT_NE(link.Sim().Log().at(0).Note.find("line speed 19200"), std::string::npos);
}

// A rate set over the control channel behaves like one given at the start.
TEST(PacingTest, RateFromTheControlChannelFollowsTheSpeedChange) {
  TSimLink link;
  ASSERT_EQ(link.Sim().Control("baud 9600"), "OK\n");
  ASSERT_EQ(link.App(0x2E, {5}).Data(), TBytes{0xA5});
  EXPECT_EQ(link.Sim().Baud(), 115200u);
  link.AppProtocol().SetRepeatCommandIfError(false);
  EXPECT_FALSE(link.App(0x01).Ok);  // the port is still at 9600
  link.Port().SetBaudRate(comBR115200);
  EXPECT_TRUE(link.App(0x01).Ok);
}

TEST(PacingTest, WithoutARateTheSpeedChangeOnlyAnswers) {
  TSimLink link;
  ASSERT_EQ(link.App(0x2E, {5}).Data(), TBytes{0xA5});
  EXPECT_EQ(link.Sim().Baud(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace trel::sim
