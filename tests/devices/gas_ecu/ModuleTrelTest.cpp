// Identification of the gas ECU: the test answer decides whether a gas ECU
// is there at all, the information answer fills the identity record in the
// layout of the ECU's release.

#include "devices/gas_ecu/ModuleTrel.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/ModuleTestSupport.h"
#include "devices/SupportedDevices.h"

namespace trel {
namespace {

using test::Answer;
using test::Bytes;

class ModuleTrelTest : public ::testing::Test {
 protected:
  ModuleTrelTest() {
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Logic.Link(Module.DevStateTrel(), Module.UIStateTrel());
  }
  TDeviceInfo& Info() { return Module.DeviceInfo(); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                         test::kErrFrameLen};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  TGlobalDevState UIParent;
  TSupportedDevices Catalogue;
  TModuleTrel Module{Manager, Logic, &Protocol, &UIParent, &Catalogue};
};

struct TTestCase {
  const char* Label;
  Bytes Answer;  // whole frame
  bool Identified;
  std::size_t Errors;  // session error texts
};

TEST_F(ModuleTrelTest, OnlyAGasEcuTestAnswerIdentifies) {
  const Bytes k{0x40, 'K', 9, 99, 4, 3, 0x31, 'B', 2, 0x21, 'A', 1};
  Bytes otherFamily = k;
  otherFamily[3] = 98;
  const TTestCase cases[] = {
      {"release A, three bytes", Answer(0x01, {0x40, 'A', 9}), true, 0},
      {"release K", Answer(0x01, k), true, 0},
      {"release K of another family", Answer(0x01, otherFamily), false, 0},
      {"no release letter", Answer(0x01, {0x40, 0x13, 9}), false, 0},
      {"release K cut short", Answer(0x01, {0x40, 'K', 9}), false, 1},
      {"error frame", test::ErrorFrame(), false, 0},
      {"silence", {}, false, 0},
  };
  for (const TTestCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Manager.SetDeviceCompatible(false);
    Manager.Errors.clear();
    Logic.Log.clear();
    Module.SetPresentInSession(false);
    Device.Then(c.Answer);
    EXPECT_EQ(Module.GetTest(false), c.Identified);
    EXPECT_EQ(Module.ModuleCompatible(), c.Identified);
    EXPECT_EQ(Manager.DeviceCompatible(), c.Identified);
    EXPECT_EQ(Module.PresentInSession(), c.Identified);
    EXPECT_EQ(Manager.Errors.size(), c.Errors);
    const bool reconfigured = !Logic.Log.empty() && Logic.Log.back() == "reconfigure:Trel";
    EXPECT_EQ(reconfigured, c.Identified);
  }
}

// The information answer of a release-K-like ECU: the identity block, the
// device-type bytes, then (from D) service mode and minimum PC version and
// (from F) the no-petrol-add flag.
Bytes InfoData(char Release, std::size_t Length) {
  Bytes d = {99, 9, 0x40, static_cast<std::uint8_t>(Release), 3};
  const std::string texts = "10:42:17Mar 14 2019";
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 99, 9, 6, 0});
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 1, 4, 1, 1, 0x00, 0x01, 0xE2, 0x40, 19, 3, 14});  // serial 123456
  d.insert(d.end(), {2, 1, 1, 2});          // device type, options, hardware version
  d.insert(d.end(), {1, 4, 0, 0, 0, 1});    // service mode, minimum PC 4.0.0.0, no petrol add
  d.resize(Length);
  return d;
}

TEST_F(ModuleTrelTest, InformationFollowsTheReleaseLayout) {
  struct TCase {
    char Release;
    std::size_t Length;
    const char* ServiceMode;
    const char* MinSoftMajor;  // "7": left as it was
    const char* NoPetrolAdd;
  };
  const TCase cases[] = {
      {'C', 64, "0", "7", "0"},
      {'D', 69, "1", "4", "0"},
      {'F', 70, "1", "4", "1"},
      {'K', 72, "1", "4", "1"},  // longer answers decode normally
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Release);
    Module.SetModuleCompatible(true);
    ASSERT_TRUE(Module.ModuleCompatible());
    Info().MinSoftVer_Major().SetIntValue(7);
    Device.Then(Answer(0x02, InfoData(c.Release, c.Length)));
    ASSERT_TRUE(Module.GetInfo());
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
    EXPECT_EQ(Module.GetAppFirmwareVersion(foFull), std::string("4.0") + c.Release + " r3");
    EXPECT_EQ(Module.GetBootFirmwareVersion(bfoFull), "9.6 r0");
    EXPECT_EQ(Module.GetFullSN(true), "23456-01-0319");
    EXPECT_EQ(Info().AppDateCompilation().Formatted(), "2019-03-14");
    EXPECT_EQ(Info().HardwareType().Formatted(), "2");
    EXPECT_EQ(Info().TesterServiceMode().Formatted(), c.ServiceMode);
    EXPECT_EQ(Info().MinSoftVer_Major().Formatted(), c.MinSoftMajor);
    EXPECT_EQ(Info().TesterNoPetrolAdd().Formatted(), c.NoPetrolAdd);
    EXPECT_EQ(Module.UIStateTrel().Var(tvAppDeviceType).IntValue(), 2) << "copied to the user side";
  }
}

TEST_F(ModuleTrelTest, ShortInformationChangesNothing) {
  Module.SetModuleCompatible(true);
  // Release D needs 69 data bytes; one is missing.
  Device.Then(Answer(0x02, InfoData('D', 68)));
  EXPECT_FALSE(Module.GetInfo());
  EXPECT_EQ(Manager.Errors,
            std::vector<std::string>{"[Trel] Decode_GetInfo: [Answer] = 72, Offset = 3, Len = 72, Expected = 73"});
  EXPECT_EQ(Info().AppMainVersion().IntValue(), 0);
  EXPECT_FALSE(Info().HasInfoData());
}

TEST_F(ModuleTrelTest, SilentInBootloaderMode) {
  Manager.SetBootloaderMode(true);
  Module.InitCommunication();
  Module.TimerThreadWorkStep();
  EXPECT_TRUE(Device.Requests.empty());
  EXPECT_FALSE(Module.InternalModuleCompatible());
}

}  // namespace
}  // namespace trel
