// The OBD module's poll step beside an adapter: with a gas ECU host of
// release C on, every poll goes between the adapter's allow and block
// actions, and a block that keeps failing is repeated five times and then
// left without failing the step. Then the step's reactions to the client's
// flags.

#include <gtest/gtest.h>

#include "comm/TrelProtocol.h"
#include "devices/adapter/AdapterFixture.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDLayouts.h"

namespace trel {
namespace {

namespace at = adapter_test;

class ModuleOBDPollTest : public at::AdapterFixture {
 protected:
  ModuleOBDPollTest() {
    Manager.SetDeviceCompatible(true);
    OBDLogic.Link(OBD.DevStateOBD(), OBD.UIStateOBD());
    Host.SetInternalModuleCompatible(true);
    OBD.SetParent(&Host);
  }
  void Link(std::string TrelRelease, bool WithAdapter) {
    Release = std::move(TrelRelease);
    OBD.SetHostLinks(
        {TOBDHost::GasECU, [this] { return Release; }, nullptr, WithAdapter ? &Adapter : nullptr});
    Manager.TesterSkip = true;
    OBD.InitCommunication();
    Manager.TesterSkip = false;
    Manager.Options = ThreadOption(optOBDRealVariables);
  }
  // A readings answer of a host below every gate with the given flag bytes.
  static test::Bytes Readings(std::uint8_t Flags2, std::uint8_t Flags3, std::uint8_t Flags4) {
    test::Bytes data(62, 0);
    data[1] = Flags2;
    data[2] = Flags3;
    data[3] = Flags4;
    return test::Answer(cmdOBDGetReadings, data);
  }

  TTrelProtocol TrelProtocol{&Line, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                             test::kErrFrameLen};
  test::TFakeLogic OBDLogic;
  test::TTestModule Host{Manager, OBDLogic, nullptr, "Trel"};
  TGlobalDevState OBDUIParent;
  TModuleOBD OBD{Manager, OBDLogic, &TrelProtocol, &OBDUIParent};
  std::string Release;
};

TEST_F(ModuleOBDPollTest, PollsGoBetweenTheAdaptersAllowAndBlock) {
  struct TCase {
    const char* Name;
    std::string Release;
    bool WithAdapter;
    int FailedBlocks;  // of the six the step may send
    std::size_t Requests;
  };
  const TCase cases[] = {
      {"release C with adapter", "C", true, 0, 3},
      {"block fails once", "C", true, 1, 4},
      {"block keeps failing", "C", true, 6, 8},
      {"release B: the adapter is left alone", "B", true, 0, 1},
      {"no adapter", "K", false, 0, 2},  // readings and extended readings
  };
  Identify();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Link(c.Release, c.WithAdapter);
    Device.Requests.clear();
    const bool framed = c.WithAdapter && c.Release >= "C";
    if (framed) Device.Then(at::Answer(0x04, {doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU, 0xA5}));
    Device.Then(c.Release == "K" ? test::Answer(cmdOBDGetReadings, test::Bytes(73, 0))
                                 : Readings(0, 0, 0));
    if (c.Release == "K") Device.Then(test::Answer(cmdOBDGetExtdReadings, test::Bytes(84, 0)));
    for (int i = 0; framed && i < c.FailedBlocks; ++i)
      Device.Then(at::Answer(0x04, {doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU, 0x00}));
    if (framed && c.FailedBlocks < 6)
      Device.Then(at::Answer(0x04, {doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU, 0xA5}));
    OBD.TimerThreadWorkStep();
    EXPECT_EQ(Device.Requests.size(), c.Requests);
    EXPECT_EQ(Device.Unused(), 0u);
    if (framed) {
      EXPECT_EQ(Device.Requests.front(),
                at::Request(0x04, {doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU}));
      EXPECT_EQ(Device.Requests.back(),
                at::Request(0x04, {doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU}));
    }
  }
}

TEST_F(ModuleOBDPollTest, FlagsOfTheClientDriveTheStep) {
  Link("B", false);
  // Connection resumed (flag 22: Flags3 0x20): the values are shown afresh.
  ASSERT_TRUE(OBD.MemOBDClearRequired()) << "raised by the start-up";
  Device.Then(Readings(0, 0, 0));
  OBD.TimerThreadWorkStep();
  EXPECT_FALSE(OBD.MemOBDClearRequired());
  Device.Then(Readings(0, 0x20, 0));
  OBD.TimerThreadWorkStep();
  EXPECT_TRUE(OBD.MemOBDClearRequired());
  EXPECT_FALSE(OBD.MemOBDClearRequired()) << "reading it clears it";

  // Reading finished (flag 13: Flags2 0x10): the codes are fetched.
  Device.Requests.clear();
  Device.Then(Readings(0x10, 0, 0));
  Device.Then(test::Answer(cmdOBDGetAllErrorsTables, test::Bytes(42, 0)));
  OBD.TimerThreadWorkStep();
  EXPECT_EQ(Device.Requests.size(), 2u);
  EXPECT_TRUE(OBD.InternalReadErrorsFinished());

  // Clearing finished (flag 25: Flags4 0x01); a short exit stops before it.
  Manager.ShortExit = true;
  Device.Then(Readings(0, 0, 0x01));
  OBD.TimerThreadWorkStep();
  EXPECT_FALSE(OBD.InternalClearErrorsFinished());
  Manager.ShortExit = false;
  Device.Then(Readings(0, 0, 0x01));
  OBD.TimerThreadWorkStep();
  EXPECT_TRUE(OBD.InternalClearErrorsFinished());
}

}  // namespace
}  // namespace trel
