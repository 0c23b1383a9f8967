// Identification of the gas ECU: the test answer decides whether a gas ECU
// is there at all, the information answer fills the identity record in the
// layout of the ECU's release.

#include <gtest/gtest.h>

#include <string>

#include "devices/ModuleTestSupport.h"
#include "devices/SupportedDevices.h"
#include "devices/TrelIdentTexts.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TrelFixture.h"

namespace trel {
namespace {

using test::Answer;
using test::Bytes;

struct TTestCase {
  const char* Label;
  Bytes Answer;  // whole frame
  bool Identified;
  std::size_t Errors;  // session error texts
};

TEST_F(ModuleTrelTest, OnlyAGasEcuTestAnswerIdentifies) {
  // Byte 3 of this frame is changed below from 99 to 98, and that change alone makes the answer
  // fail to identify.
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
  // Compatibility, errors, log and session presence are reset on every pass so that one case's
  // outcome cannot carry into the next.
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
    // Only the truncated release-K answer records a session error; silence and an error frame fail
    // without one.
    EXPECT_EQ(Manager.Errors.size(), c.Errors);
    // A successful identification must end with the reconfigure entry; checking only the last
    // entry ignores whatever was logged before it.
    const bool reconfigured = !Logic.Log.empty() && Logic.Log.back() == "reconfigure:Trel";
    EXPECT_EQ(reconfigured, c.Identified);
  }
}

TEST_F(ModuleTrelTest, InformationFollowsTheReleaseLayout) {
  struct TCase {
    char Release;
    std::size_t Length;
    const char* ServiceMode;
    const char* MinSoftMajor;  // was 7: a release without it clears it
    const char* NoPetrolAdd;
  };
  // The answer length needed grows with the release: 64 data bytes for C, 69 for D, 70 for F.
  // Longer answers such as K's 72 still decode. A field that release C lacks reads 0 even though 7
  // was set first.
  const TCase cases[] = {
      {'C', 64, "0", "0", "0"},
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
    // The release letter read from the answer becomes part of the application version string.
    EXPECT_EQ(Module.GetAppFirmwareVersion(foFull), std::string("4.0") + c.Release + " r3");
    EXPECT_EQ(Module.GetBootFirmwareVersion(bfoFull), "9.6 r0");
    EXPECT_EQ(Module.GetFullSN(true), "23456-01-0319");
    EXPECT_EQ(Info().AppDateCompilation().Formatted(), "2019-03-14");
    EXPECT_EQ(Info().HardwareType().Formatted(), "2");
    EXPECT_EQ(Info().TesterServiceMode().Formatted(), c.ServiceMode);
    EXPECT_EQ(Info().MinSoftVer_Major().Formatted(), c.MinSoftMajor);
    EXPECT_EQ(Info().TesterNoPetrolAdd().Formatted(), c.NoPetrolAdd);
    // The hardware type decoded into the identity record is also written to the user-interface
    // state.
    EXPECT_EQ(Module.UIStateTrel().Var(tvAppDeviceType).IntValue(), 2) << "copied to the user side";
  }
}

TEST_F(ModuleTrelTest, ShortInformationChangesNothing) {
  Module.SetModuleCompatible(true);
  // Release D needs 69 data bytes; one is missing.
  Device.Then(Answer(0x02, InfoData('D', 68)));
  EXPECT_FALSE(Module.GetInfo());
  EXPECT_EQ(Manager.Errors,
            std::vector<std::string>{
                "[Trel] Decode_GetInfo: [Answer] = 72, Offset = 3, Len = 72, Expected = 73"});
  EXPECT_EQ(Info().AppMainVersion().IntValue(), 0);
  EXPECT_FALSE(Info().HasInfoData());
}

TEST_F(IdentifiedTrelTest, FullInfoLineJoinsRecordAndHostedVersions) {
  Bytes d = InfoData('K', 72);
  // Device type 1 is what adds the hosted versions to the application line; the bootloader line
  // never has them, and an unknown type gives placeholders.
  d[kInfoDeviceTypeAt] = 1;  // a unit hosting the OBD client and the analog module
  ASSERT_TRUE(Identify(d));
  const struct {
    TFullInfoType Type;
    const char* Line;
  } cases[] = {
      {fitApplication,
       "Serial number: 123456010319  |  Hardware: 2 100R 4 14/03/19   2.1r4 1.2r0  |  1 1 1"},
      {fitBootloader, "Serial number: 123456010319  |  Hardware: 2 100R 4 14/03/19"},
      {fitUnknown, "Serial number: (unknown)  |  Hardware: (unknown)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    EXPECT_EQ(Module.GetFullInfo(c.Type), c.Line);
  }
}

TEST_F(IdentifiedTrelTest, CodeTextsFollowTheUnitsProduct) {
  using TText = std::string (TModuleTrel::*)(int, bool) const;
  const struct {
    const char* Label;
    TText Text;
    std::uint8_t Product;  // of the identified unit
    int Code;
    bool ShortForm;
    const char* Expected;
  } cases[] = {
      {"kit", &TModuleTrel::GetKitTypeString, 1, 1, false, "STANDARD"},
      {"kit in production", &TModuleTrel::GetKitTypeString, 1, 0, true, "PROD"},
      {"application PRO", &TModuleTrel::GetApplicationTypeString, 1, 3, true, "PRO"},
      {"application PRO of a VAZ unit", &TModuleTrel::GetApplicationTypeString, 5, 3, true, "VAZ"},
      {"application PRO+ of a VAZ unit", &TModuleTrel::GetApplicationTypeString, 5, 4, true,
       "VAZ+"},
      {"application PRO+ in full", &TModuleTrel::GetApplicationTypeString, 5, 4, false,
       "PRO+/VAZ+"},
      {"application std", &TModuleTrel::GetApplicationTypeString, 1, 1, true, ""},
      {"cylinders", &TModuleTrel::GetHardwareCylindersString, 1, 2, true, "6"},
      {"cylinders unknown", &TModuleTrel::GetHardwareCylindersString, 1, 4, true, "ERROR[4]"},
      {"emulator", &TModuleTrel::GetEmulatorTypeString, 1, 3, true, "RL_old"},
      {"emulator unknown", &TModuleTrel::GetEmulatorTypeString, 1, 7, false, "ERROR[7]"},
      {"product", &TModuleTrel::GetProductNameString, 1, 1, false, "VESK"},
      {"product in production", &TModuleTrel::GetProductNameString, 1, 0, false, "PRODUCTION"},
      {"product unknown", &TModuleTrel::GetProductNameString, 1, 13, true, "ERROR[13]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // The unit is re-identified for every case because the product changes texts: PRO's short form
    // becomes "VAZ" for product 5, while the full form names both. Unknown codes show as
    // ERROR[code].
    ASSERT_TRUE(IdentifyAs(c.Product, APP_TREL_PRO));
    EXPECT_EQ((Module.*c.Text)(c.Code, c.ShortForm), c.Expected);
  }
}

TEST_F(IdentifiedTrelTest, ServedProductAndApplicationType) {
  const struct {
    std::uint8_t Product;
    std::uint8_t ApplicationType;
    bool ProductServed;
    bool TypeServed;
  } cases[] = {
      {1, APP_TREL_STD, true, true},         {1, APP_TREL_PRO_PLUS, true, true},
      {1, APP_TREL_PRODUCTION, true, false}, {1, 5, true, false},
      {5, APP_TREL_PRO, false, true},        {0, APP_TREL_PRODUCTION, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Product) << "/" << int(c.ApplicationType));
    ASSERT_TRUE(IdentifyAs(c.Product, c.ApplicationType));
    std::string supportedPN;
    std::string supportedAT;
    EXPECT_EQ(Module.CheckProductNameValid(supportedPN), c.ProductServed);
    EXPECT_EQ(Module.CheckApplicationTypeValid(supportedAT), c.TypeServed);
    // Filled either way: the mismatch message shows it.
    EXPECT_EQ(supportedPN, "1");
    EXPECT_EQ(supportedAT, "std, PLUS, PRO/VAZ, PRO+/VAZ+");
  }
}

TEST_F(IdentifiedTrelTest, ReleaseGatesFromBothSides) {
  const struct {
    char Release;  // of the information answer
    const char* Gate;
    bool AtLeast;
    bool AtMost;
  } cases[] = {
      {'J', "K", false, true}, {'K', "K", true, true}, {'L', "K", true, false},
      {'k', "K", true, true},  // a lower-case release byte is compared upper-cased
      {0, "A", false, true},   // no release ("0") lies below every letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Release) << " vs " << c.Gate);
    ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, c.Release));
    EXPECT_EQ(Module.CheckMinReleaseVersion(c.Gate), c.AtLeast);
    EXPECT_EQ(Module.CheckMaxReleaseVersion(c.Gate), c.AtMost);
  }
}

TEST_F(ModuleTrelTest, SilentInBootloaderMode) {
  // In bootloader mode, starting communication and running one timer step send no request, and the
  // module stays incompatible.
  Manager.SetBootloaderMode(true);
  Module.InitCommunication();
  Module.TimerThreadWorkStep();
  EXPECT_TRUE(Device.Requests.empty());
  EXPECT_FALSE(Module.InternalModuleCompatible());
}

}  // namespace
}  // namespace trel
