// The simulated adapters as the program's own frame protocols meet them:
// its CRC-16 requests are understood, its readers accept the answers, and
// the adapter's traffic on the shared line costs the gas ECU's exchanges
// repeats and checksum errors until the program blocks it.

#include <gtest/gtest.h>

#include "core/SimLink.h"

namespace trel::sim {
namespace test {
namespace {

using TBytes = std::vector<uint8_t>;

TSimOptions On(TDeviceSet devices, unsigned trafficInterval = 0, TRelease adapterRelease = 'C') {
  TSimOptions options = TSimLink::Quiet('K');
  options.Devices = devices;
  options.AdapterTrafficInterval = trafficInterval;
  options.AdapterRelease = adapterRelease;
  return options;
}

TEST(AdapterLinkTest, ProgramsAdapterProtocolReadsTestAndInformationPerRelease) {
  struct TCase {
    TRelease Release;
    size_t InfoLength;
  };
  for (const TCase c : {TCase{'A', 68}, TCase{'B', 73}, TCase{'C', 74}}) {
    SCOPED_TRACE(c.Release);
    TSimLink link(On({false, true, false}, 0, c.Release));
    const TExchange test = link.Adapter(0x01);
    ASSERT_TRUE(test.Ok);
    EXPECT_EQ(test.Data().size(), 12u);
    EXPECT_EQ(test.Data().at(1), c.Release);
    EXPECT_EQ(test.Data().at(3), 98);
    const TExchange info = link.Adapter(0x02);
    ASSERT_TRUE(info.Ok);
    EXPECT_EQ(info.Answer.size(), c.InfoLength);
    EXPECT_EQ(link.Stats().Repeats, 0);
    EXPECT_EQ(link.Stats().CrcErrors, 0);
    // The program's gas ECU protocol finds nobody.
    link.AppProtocol().SetRepeatCommandIfError(false);
    EXPECT_FALSE(link.App(0x01).Ok);
  }
}

TEST(AdapterLinkTest, InternalTrafficCostsRepeatsUntilTheProgramBlocksIt) {
  TSimLink link(On({true, true, false}, 3));
  // Answers 3 and 6 of the gas ECU come after the adapter's traffic: a wrong
  // echo, then a frame that runs into the real answer. Each costs one
  // repeat, which is an answer of its own.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(link.App(0x07).Ok) << i;
  EXPECT_EQ(link.Stats().Repeats, 2);
  EXPECT_EQ(link.Stats().CrcErrors, 1);

  const TExchange block = link.Adapter(0x04, {2});
  ASSERT_TRUE(block.Ok);
  EXPECT_EQ(block.Data(), (TBytes{2, 0xA5}));
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(link.App(0x07).Ok) << i;
  EXPECT_EQ(link.Stats().Repeats, 2);
  EXPECT_EQ(link.Stats().CrcErrors, 1);
  const TExchange state = link.Adapter(0x04, {3});
  ASSERT_TRUE(state.Ok);
  EXPECT_EQ(state.Answer.size(), 15u);
  EXPECT_EQ(state.Data().at(1), 0x00);  // not allowed, not sending, not waiting
  EXPECT_EQ(state.Data().at(2), 0x01);  // the gas ECU's version is known
}

TEST(AdapterLinkTest, FirstGenerationAnswersTheTesterProtocolOnlyWhenPresent) {
  struct TCase {
    const char* Name;
    TDeviceSet Devices;
    bool Answers;
  };
  const TCase cases[] = {
      {"gas ECU alone", {true, false, false}, false},
      {"gas ECU and first generation", {true, false, true}, true},
      {"current generation alone", {false, true, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimLink link(On(c.Devices));
    const TExchange x = link.AdapterV1Test();
    EXPECT_EQ(x.Ok, c.Answers);
    if (c.Answers) {
      EXPECT_EQ(x.Answer, (TBytes{0xD2, 0x01, 0x01, 0xD4}));
    }
    EXPECT_FALSE(x.ErrorFrame);
  }
}

TEST(AdapterLinkTest, AdaptersBootloaderAnswersTheProgramsBootloaderProtocol) {
  TSimLink link(On({true, true, false}));
  ASSERT_EQ(link.Adapter(0x03).Data(), TBytes{0xA5});
  const TExchange test = link.Boot(0x01);
  ASSERT_TRUE(test.Ok);
  EXPECT_EQ(test.Data(), (TBytes{5, 6, 98}));
  EXPECT_TRUE(link.App(0x01).Ok);  // the gas ECU's application goes on
  EXPECT_EQ(link.Boot(0x04, {2}).Data(), (TBytes{2, 0}));
  EXPECT_EQ(link.Boot(0x03).Data(), TBytes{0xA5});
  EXPECT_TRUE(link.Adapter(0x01).Ok);
}

}  // namespace
}  // namespace test
}  // namespace trel::sim
