// The adapter's identification texts: the code tables, the lines built from
// an identified adapter, and the checks the main timer asks.

#include <gtest/gtest.h>

#include <cstdio>

#include "devices/adapter/AdapterFixture.h"
#include "devices/adapter/AdapterIdentTexts.h"

namespace trel::adapter_test {
namespace {

// Each text function takes a code and a short-form flag. In these rows, an unlisted code gives
// "ERROR[n]" in the first five tables and "---" in the last four. Code 0 reads PROD/PRODUCTION in
// the first five tables and UNK/UNKNOWN in the last four. A listed code may still map to an empty
// text, as cylinders 1 and emulator 1 do.
TEST(AdapterIdentTextsTest, EveryCodeInBothForms) {
  using TText = std::string (*)(int, bool);
  // Table exists only for the trace label, since the function pointer already picks the table.
  struct TCase {
    const char* Table;
    TText Text;
    int Code;
    const char* Short;
    const char* Long;
  };
  const TCase cases[] = {
      {"product", &TAdapterIdentTexts::GetProductNameString, 0, "PROD", "PRODUCTION"},
      {"product", &TAdapterIdentTexts::GetProductNameString, 1, "*1*", "*1*"},
      {"product", &TAdapterIdentTexts::GetProductNameString, 2, "TAV", "TAV Adapter"},
      {"product", &TAdapterIdentTexts::GetProductNameString, 3, "ERROR[3]", "ERROR[3]"},
      {"kit", &TAdapterIdentTexts::GetKitTypeString, 0, "PROD", "PRODUCTION"},
      {"kit", &TAdapterIdentTexts::GetKitTypeString, 1, "STANDARD", "STANDARD"},
      {"kit", &TAdapterIdentTexts::GetKitTypeString, 2, "ERROR[2]", "ERROR[2]"},
      {"application", &TAdapterIdentTexts::GetApplicationTypeString, 0, "PROD", "PRODUCTION"},
      {"application", &TAdapterIdentTexts::GetApplicationTypeString, 1, "OBDv2", "OBDv2"},
      {"application", &TAdapterIdentTexts::GetApplicationTypeString, 2, "ERROR[2]", "ERROR[2]"},
      {"cylinders", &TAdapterIdentTexts::GetHardwareCylindersString, 0, "PROD", "PRODUCTION"},
      {"cylinders", &TAdapterIdentTexts::GetHardwareCylindersString, 1, "", ""},
      {"cylinders", &TAdapterIdentTexts::GetHardwareCylindersString, 2, "ERROR[2]", "ERROR[2]"},
      {"emulator", &TAdapterIdentTexts::GetEmulatorTypeString, 0, "PROD", "PRODUCTION"},
      {"emulator", &TAdapterIdentTexts::GetEmulatorTypeString, 1, "", ""},
      {"emulator", &TAdapterIdentTexts::GetEmulatorTypeString, 255, "ERROR[255]", "ERROR[255]"},
      {"device type", &TAdapterIdentTexts::GetDeviceTypeString, 0, "UNK", "UNKNOWN"},
      {"device type", &TAdapterIdentTexts::GetDeviceTypeString, 1, "XDG", "XDG128"},
      {"device type", &TAdapterIdentTexts::GetDeviceTypeString, 2, "---", "---"},
      {"software options", &TAdapterIdentTexts::GetSoftwareOptionsString, 0, "UNK", "UNKNOWN"},
      {"software options", &TAdapterIdentTexts::GetSoftwareOptionsString, 1, "AdOBDv1",
       "ViVAD_ver1"},
      {"software options", &TAdapterIdentTexts::GetSoftwareOptionsString, 2, "---", "---"},
      {"hardware options", &TAdapterIdentTexts::GetHardwareOptionsString, 0, "UNK", "UNKNOWN"},
      {"hardware options", &TAdapterIdentTexts::GetHardwareOptionsString, 1, "AdOBDv1",
       "ViVAD_ver1"},
      {"hardware options", &TAdapterIdentTexts::GetHardwareOptionsString, 9, "---", "---"},
      {"hardware version", &TAdapterIdentTexts::GetHardwareVersionString, 0, "UNK", "UNKNOWN"},
      {"hardware version", &TAdapterIdentTexts::GetHardwareVersionString, 1, "AdOBDv1",
       "ViVAD_ver1"},
      {"hardware version", &TAdapterIdentTexts::GetHardwareVersionString, -1, "---", "---"},
  };
  // Each row is checked twice, once with true against Short and once with false against Long, so a
  // row where both texts match still checks both forms.
  for (const TCase& c : cases) {
    // The label joins the table name and the code, so a failure points at one row, such as
    // "emulator 255".
    SCOPED_TRACE(std::string(c.Table) + " " + std::to_string(c.Code));
    EXPECT_EQ(c.Text(c.Code, true), c.Short);
    EXPECT_EQ(c.Text(c.Code, false), c.Long);
  }
}

using AdapterTextsTest = AdapterFixture;

TEST_F(AdapterTextsTest, FullInformationByKind) {
  // Checked before Identify: an unidentified adapter already yields the 15-character "Serial
  // number: " prefix, and only that prefix is compared.
  EXPECT_EQ(Adapter.GetFullInfo(fitApplication).substr(0, 15), "Serial number: ");
  Identify();
  struct TCase {
    TFullInfoType Kind;
    const char* Line;
  };
  const TCase cases[] = {
      {fitApplication, "Serial number: 123456020319  |  Hardware: 5   14/03/19   3.7r2   |  1 1 0"},
      {fitBootloader, "Serial number: 123456020319  |  Hardware: 5   14/03/19"},
      {fitUnknown, "Serial number: (unknown)  |  Hardware: (unknown)"},
  };
  // The line for fitBootloader is the fitApplication line cut after the date, and fitUnknown
  // prints "(unknown)" even after identification; int{c.Kind} shows the enum value on failure.
  for (const TCase& c : cases) EXPECT_EQ(Adapter.GetFullInfo(c.Kind), c.Line) << int{c.Kind};
}

TEST_F(AdapterTextsTest, FullVersionString) {
  Identify();
  struct TCase {
    int Kit, Emulator;
    bool ShortForm;
    const char* Text;
  };
  // Kit and emulator texts appear only for a unit that is not the standard one.
  const TCase cases[] = {
      {1, 1, true, "111 0511 20C AdOBDv1 [2] "},
      {1, 1, false, "111 0511 20C AdOBDv1 [2] "},
      {0, 0, true, "110 0511 20C AdOBDv1 [2-PROD] PROD"},
      {0, 0, false, "110 0511 20C AdOBDv1 [2-PRODUCTION] PRODUCTION"},
      {3, 1, true, "111 0511 20C AdOBDv1 [2-ERROR[3]] "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // The rows run in order on one identified adapter, so each row sets both kit and emulator and
    // leaves nothing over from the row before.
    Info().TesterKitType().SetIntValue(c.Kit);
    Info().TesterEmulatorType().SetIntValue(c.Emulator);
    // The rows with kit 0 differ only in the flag: true gives PROD, false gives PRODUCTION, in
    // both the bracket and the tail.
    EXPECT_EQ(Adapter.GetFullVersionString(c.ShortForm), c.Text);
  }
}

// No Identify here: the offline version, module name and upgrader extension are fixed values,
// present before any answer.
TEST_F(AdapterTextsTest, OfflineVersion) {
  EXPECT_EQ(Adapter.GetOfflineAppFirmwareVersion(), "2.0E r0");
  EXPECT_EQ(Info().GetModuleName(), "Adapter");
  EXPECT_EQ(Info().UpgraderFileExtension(), "*.upy");
  EXPECT_NE(Adapter.UIStateAdapter().VariableByName("AdapterAppMainVersion"), nullptr)
      << "the identity record is named after the module";
}

// Only product 2 and application 1 pass their checks in these rows. Each check also writes its
// expected text into its out parameter, "2" and "OBD v2", whether or not the value passes.
TEST_F(AdapterTextsTest, ProductAndApplicationChecks) {
  struct TCase {
    int Product, Application;
    bool ProductValid, ApplicationValid;
  };
  const TCase cases[] = {
      {2, 1, true, true},
      {1, 1, false, true},
      {0, 0, false, false},
      {2, 2, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Product) + "/" + std::to_string(c.Application));
    Info().TesterProductName().SetIntValue(c.Product);
    Info().TesterApplicationType().SetIntValue(c.Application);
    // Both start empty, so the later checks prove the checks filled them.
    std::string pn, at;
    EXPECT_EQ(Adapter.CheckProductNameValid(pn), c.ProductValid);
    EXPECT_EQ(Adapter.CheckApplicationTypeValid(at), c.ApplicationValid);
    EXPECT_EQ(pn, "2");
    EXPECT_EQ(at, "OBD v2");
  }
}

// Release B is identified because the minimum software fields only arrive from release B on;
// release A leaves them at 0.0.0.0.
TEST_F(AdapterTextsTest, FirmwareAsksForANewerProgram) {
  Identify('B');
  struct TCase {
    const char* Required;
    const char* Program;
    bool Incompatible;
  };
  const TCase cases[] = {
      {"1.2.0.0", "1.1.9.9", true},   {"1.2.0.0", "1.3.0.0", false},
      {"1.2.0.0", "1.2.0.0", false},  {"1.2.0.10", "1.2.0.9", true},  // numbers, not texts
      {"2.0.0.0", "10.0.0.0", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Required) + " vs " + c.Program);
    // The parts start at zero so any field the text lacks reads as 0; sscanf splits the dotted
    // text into four ints.
    int parts[4] = {};
    std::sscanf(c.Required, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    Info().MinSoftVer_Major().SetIntValue(parts[0]);
    Info().MinSoftVer_Minor().SetIntValue(parts[1]);
    Info().MinSoftVer_Release().SetIntValue(parts[2]);
    Info().MinSoftVer_Build().SetIntValue(parts[3]);
    const TFirmwareSoftwareCheck check = Adapter.IncompatibleFirmwareSoftware(c.Program);
    EXPECT_EQ(check.Incompatible, c.Incompatible);
    // Firmware comes back as the four stored parts joined with dots, and Software as the program
    // text given.
    EXPECT_EQ(check.Firmware, c.Required);
    EXPECT_EQ(check.Software, c.Program);
  }
  // Only a connected adapter can ask.
  Manager.SetDeviceCompatible(false);
  EXPECT_FALSE(Adapter.IncompatibleFirmwareSoftware("0.0.0.0").Incompatible);
}

TEST_F(AdapterTextsTest, ServiceModeNeedsTheConnectedAdapter) {
  Identify('B');
  // Release B identifies with service mode 1, which counts as active; 2 does not, and 1 stops
  // counting once the device is no longer compatible.
  EXPECT_TRUE(Adapter.ServiceModeActive());
  Info().TesterServiceMode().SetIntValue(2);
  EXPECT_FALSE(Adapter.ServiceModeActive());
  Info().TesterServiceMode().SetIntValue(1);
  Manager.SetDeviceCompatible(false);
  EXPECT_FALSE(Adapter.ServiceModeActive());
}

}  // namespace
}  // namespace trel::adapter_test
