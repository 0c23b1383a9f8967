// The bootloader module: its answer is bootloader mode, and its information
// answer fills the shared identity record in the layout of its version.

#include "devices/bootloader/ModuleBootloader.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/ModuleTestSupport.h"
#include "devices/SupportedDevices.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {
namespace {

using test::Bytes;

Bytes BootAnswer(std::uint8_t Command, const Bytes& Data) {
  Bytes frame{0xBF, static_cast<std::uint8_t>(Data.size() + 4), Command};
  frame.insert(frame.end(), Data.begin(), Data.end());
  frame.push_back(Sum8(frame));
  return frame;
}

class ModuleBootloaderTest : public ::testing::Test {
 protected:
  ModuleBootloaderTest() {
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Logic.Link(Boot.DevStateBootloader(), Boot.UIStateBootloader());
    Boot.SetDeviceInfo(&Trel.DeviceInfo());
  }
  TDeviceInfo& Info() { return Trel.DeviceInfo(); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, 0xBE, 0xBF, 0xEE, 6};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  TGlobalDevState UIParent;
  TSupportedDevices Catalogue;
  TModuleTrel Trel{Manager, Logic, nullptr, &UIParent, &Catalogue};
  TModuleBootloader Boot{Manager, Logic, &Protocol, &UIParent};
};

TEST_F(ModuleBootloaderTest, ItsAnswerIsBootloaderMode) {
  Manager.SetDeviceCompatible(true);
  // With an application connected the bootloader is not asked.
  Boot.InitCommunication();
  EXPECT_TRUE(Device.Requests.empty());

  Manager.SetDeviceCompatible(false);
  Device.Then(BootAnswer(0x01, {9, 6, 99}));
  EXPECT_TRUE(Boot.GetTest(false));
  EXPECT_TRUE(Manager.BootloaderMode());
  EXPECT_TRUE(Boot.ModuleCompatible());
  EXPECT_FALSE(Boot.PresentInSession()) << "the bootloader is not an application";
  EXPECT_EQ(Logic.Log.back(), "reconfigure:Bootloader");

  // Losing the application does not end bootloader mode.
  Manager.SetDeviceCompatible(false);
  EXPECT_TRUE(Boot.ModuleCompatible());
  // The application answering does.
  Manager.SetDeviceCompatible(true);
  Boot.TimerThreadWorkStep();
  EXPECT_FALSE(Boot.ModuleCompatible());
}

Bytes BootInfoData(std::uint8_t Main, std::uint8_t Release, std::size_t Length) {
  Bytes d = {99, 9, 0x40, 'K', 3};
  const std::string texts = "10:42:17Mar 14 2019";
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 99, Main, Release, 0});
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 1, 4, 1, 1, 0x00, 0x01, 0xE2, 0x40, 19, 3, 14});
  d.push_back(0x41);                     // 60: options
  d.insert(d.end(), {0x04, 4, 1, 2, 3});  // 61: hardware byte or service mode, minimum PC version
  d.push_back(1);                        // 66: no petrol add
  d.resize(Length);
  return d;
}

TEST_F(ModuleBootloaderTest, InformationFollowsTheBootloaderVersion) {
  struct TCase {
    const char* Label;
    std::uint8_t Main, Release;
    std::size_t Length;
    const char* HardwareType;  // "9": left as it was
    const char* ServiceMode;
    const char* MinSoftMajor;  // "7": left as it was
    const char* NoPetrolAdd;
  };
  const TCase cases[] = {
      {"7.3 with the hardware byte", 7, 3, 62, "3", "0", "7", "0"},
      {"7.3 at the minimum length", 7, 3, 61, "9", "0", "7", "0"},
      {"9.5 extended", 9, 5, 66, "9", "4", "4", "0"},
      {"9.6 extended with no-petrol-add", 9, 6, 67, "9", "4", "4", "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Manager.Errors.clear();
    Boot.SetModuleCompatible(true);
    Info().HardwareType().SetIntValue(9);
    Info().MinSoftVer_Major().SetIntValue(7);
    Device.Then(BootAnswer(0x02, BootInfoData(c.Main, c.Release, c.Length)));
    ASSERT_TRUE(Boot.GetInfo());
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
    EXPECT_EQ(Info().BootVersionText(bfoFull), std::to_string(c.Main) + "." + std::to_string(c.Release) + " r0");
    EXPECT_EQ(Info().HardwareType().Formatted(), c.HardwareType);
    EXPECT_EQ(Info().TesterServiceMode().Formatted(), c.ServiceMode);
    EXPECT_EQ(Info().MinSoftVer_Major().Formatted(), c.MinSoftMajor);
    EXPECT_EQ(Info().TesterNoPetrolAdd().Formatted(), c.NoPetrolAdd);
    EXPECT_EQ(Boot.UIStateBootloader().BootInfoBitOptions().IntValue(), 0x41);
  }
}

TEST_F(ModuleBootloaderTest, ShortInformationChangesNothing) {
  Boot.SetModuleCompatible(true);
  Device.Then(BootAnswer(0x02, BootInfoData(7, 3, 60)));
  EXPECT_FALSE(Boot.GetInfo());
  EXPECT_EQ(Manager.Errors,
            std::vector<std::string>{"[B] Decode_GetInfo: [Answer] = 64, Offset = 3, Len = 64, Expected = 65"});
  EXPECT_EQ(Info().BootMainVersion().IntValue(), 0);
}

}  // namespace
}  // namespace trel
