// The main window's caption: placeholders off-line, the identity of each
// compatible device, and a device whose identity record stayed empty.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/core/FormCaption.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// Every expected caption begins with this program text.
const std::string kProgram = "Trel Workshop - 4.0.10.4";

// Builds a compatible device with fixed firmware and bootloader texts; the caption shows it as
// family, product and type, then " - ", then the firmware and the bootloader in parentheses.
TCaptionDevice KnownDevice(std::string Family, std::string Product, std::string Type) {
  TCaptionDevice device;
  device.Compatible = true;
  device.Family = std::move(Family);
  device.ProductName = std::move(Product);
  device.ApplicationType = std::move(Type);
  device.Firmware = "4.4K r3";
  device.Bootloader = "1.2 r3";
  return device;
}

TEST(FormCaption, ShowsEachDeviceOrItsPlaceholder) {
  // A compatible device whose identity is not known shows only its family followed by "(identity
  // unknown)".
  TCaptionDevice unknown;
  unknown.Compatible = true;
  unknown.IdentityKnown = false;
  unknown.Family = "Trel";
  struct TCase {
    const char* Name;
    bool Standalone;
    TCaptionDevice GasEcu, Adapter;
    std::string Expected;
  };
  // Parts are joined with "  |  ". A missing device gives "GAS ECU: ---" or "OBD Adapter: ---", an
  // empty application type is dropped with its space, and Standalone leaves out the gas ECU part
  // altogether.
  const TCase cases[] = {
      {"off-line", false, {}, {}, kProgram + "  |  GAS ECU: ---  |  OBD Adapter: ---"},
      {"standard gas ECU, trimmed",
       false,
       KnownDevice("Trel", "VESK", ""),
       {},
       kProgram + "  |  Trel VESK - 4.4K r3 (1.2 r3)  |  OBD Adapter: ---"},
      {"both", false, KnownDevice("Trel", "VESK", "PRO"), KnownDevice("Adapter", "TAV", "OBDv2"),
       kProgram + "  |  Trel VESK PRO - 4.4K r3 (1.2 r3)  |  Adapter TAV OBDv2 - 4.4K r3 (1.2 r3)"},
      {"adapter alone",
       true,
       {},
       KnownDevice("Adapter", "TAV", "OBDv2"),
       kProgram + "  |  Adapter TAV OBDv2 - 4.4K r3 (1.2 r3)"},
      {"identity unknown",
       false,
       unknown,
       {},
       kProgram + "  |  Trel (identity unknown)  |  OBD Adapter: ---"},
  };
  for (const TCase& c : cases) {
    // The fields run program text, standalone flag, gas ECU, then adapter.
    TCaptionInfo info{kProgram, c.Standalone, c.GasEcu, c.Adapter};
    EXPECT_EQ(FormatFormCaption(info), c.Expected) << c.Name;
  }
}

// The crash report's devices line: the same identities, untranslated.
TEST(FormCaption, ConnectedDevicesForTheCrashReport) {
  TCaptionDevice unknown;
  unknown.Compatible = true;
  unknown.IdentityKnown = false;
  unknown.Family = "Trel";
  struct TCase {
    bool Standalone;
    TCaptionDevice GasEcu, Adapter;
    std::string Expected;
  };
  // The crash report uses "; " between parts, lowercase labels and "none" for an absent device,
  // and omits the gas ECU when Standalone is set.
  const TCase cases[] = {
      {false, {}, {}, "gas ECU none; OBD adapter none"},
      {false, KnownDevice("Trel", "VESK", "PRO"), KnownDevice("Adapter", "TAV", "OBDv2"),
       "gas ECU Trel VESK PRO - 4.4K r3 (1.2 r3); OBD adapter Adapter TAV OBDv2 - 4.4K r3 (1.2 "
       "r3)"},
      {true, {}, {}, "OBD adapter none"},
      {false, unknown, {}, "gas ECU Trel (identity unknown); OBD adapter none"},
  };
  for (const TCase& c : cases) {
    TCaptionInfo info{kProgram, c.Standalone, c.GasEcu, c.Adapter};
    EXPECT_EQ(FormatConnectedDevices(info), c.Expected);
  }
}

// The records as the modules hold them after a connection.
class FormCaptionRecordTest : public ::testing::Test {
 protected:
  // Common is built before Logic because Logic takes it. Members are destroyed in reverse order,
  // so Logic goes before Manager and Common. The manager is put on-line and the gas ECU module
  // marked compatible so that only the identity record decides the result.
  FormCaptionRecordTest() {
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = Dir.Path() / "prog";
    roots.ProgramName = "trelmorlo";
    Common = std::make_unique<TCommon>(UI, Shell, roots);
    Logic = std::make_unique<TLogic>(Manager, *Common);
    Manager.SetOffLineMode(false);
    Trel().SetModuleCompatible(true);
  }
  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }

  TTempDir Dir;
  TPolicyUserInterface UI;
  TNullSystemShell Shell;
  std::unique_ptr<TCommon> Common;
  TManager Manager;
  std::unique_ptr<TLogic> Logic;
};

TEST_F(FormCaptionRecordTest, AnIdentifiedGasEcuShowsItsRecord) {
  // The record is filled field by field as a connection would leave it.
  TDeviceInfo& info = Trel().DeviceInfo();
  info.BootCompatAppFamily().SetIntValue(pfTrel);
  info.AppMainVersion().SetIntValue(0x44);
  info.AppReleaseVersion().SetIntValue('K');
  info.AppRevisionVersion().SetIntValue(3);
  info.BootMainVersion().SetIntValue(0x12);
  info.BootReleaseVersion().SetIntValue(0);
  info.BootRevisionVersion().SetIntValue(3);
  info.TesterProductName().SetIntValue(1);
  info.TesterApplicationType().SetIntValue(3);
  const TCaptionDevice device = GasEcuCaptionDevice(Trel(), true);
  EXPECT_TRUE(device.IdentityKnown);
  // The version texts come from the record's own formatting functions, so this test checks only
  // where they appear in the caption.
  EXPECT_EQ(FormatFormCaption({kProgram, false, device, {}}),
            kProgram + "  |  Trel VESK PRO - " + info.AppVersionText(foFull) + " (" +
                info.BootVersionText(bfoFull) + ")  |  OBD Adapter: ---");
}

TEST_F(FormCaptionRecordTest, AnEmptyRecordIsNotShownAsADeviceWithZeroVersions) {
  // A fresh module has no identity fields set, so IdentityKnown is false and the caption must not
  // show versions built from zeroes.
  const TCaptionDevice device = GasEcuCaptionDevice(Trel(), true);
  EXPECT_FALSE(device.IdentityKnown);
  const std::string caption = FormatFormCaption({kProgram, false, device, {}});
  EXPECT_EQ(caption, kProgram + "  |  Trel (identity unknown)  |  OBD Adapter: ---");
  EXPECT_EQ(caption.find("0.0"), std::string::npos);
  // The adapter module's empty record is treated the same way, while the empty gas ECU slot gives
  // its placeholder.
  const TCaptionDevice adapter = AdapterCaptionDevice(Logic->Modules().ModuleAdapter(), true);
  EXPECT_EQ(FormatFormCaption({kProgram, false, {}, adapter}),
            kProgram + "  |  GAS ECU: ---  |  Adapter (identity unknown)");
}

TEST_F(FormCaptionRecordTest, ADeviceThatIsNotCompatibleGivesThePlaceholder) {
  // With false as the second argument the gas ECU gives the placeholder, although the module is
  // marked compatible.
  EXPECT_EQ(FormatFormCaption({kProgram, false, GasEcuCaptionDevice(Trel(), false), {}}),
            kProgram + "  |  GAS ECU: ---  |  OBD Adapter: ---");
}

}  // namespace
}  // namespace trel::test
