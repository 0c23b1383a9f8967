/*
 * These tests build a TDeviceInfo over a mocked main module and check the identity record it
 * keeps. The record adds thirty identity variables, named after the module, to a shared variable
 * list, or to its own list when none is given. It registers itself with a TSupportedDevices
 * catalogue for as long as it lives. THeaderResolver parses saved header lines back into the
 * record and into UI-state variables that must already exist by name. GetTrelFullInfo and
 * GetAdapterFullInfo rebuild the status line from those same variables, so a header can round-trip
 * through the record unchanged.
 */
#include "devices/DeviceInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/HeaderResolver.h"
#include "devices/SupportedDevices.h"
#include "devices/TrelIdentTexts.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using ::testing::Return;

// GetModuleName returns the fixed name given at construction, and that name prefixes every
// variable the record creates. The other module methods are mocked so the forwarding test can
// expect exactly one call to each.
class MockMainModule : public IDeviceMainModule {
 public:
  explicit MockMainModule(std::string name = "Trel") : FName(std::move(name)) {}
  std::string GetModuleName() const override { return FName; }
  MOCK_METHOD(std::string, GetOfflineAppFirmwareVersion, (), (const, override));
  MOCK_METHOD(std::string, GetAppFirmwareVersion, (TVersionAppFormatOption), (const, override));
  MOCK_METHOD(std::string, GetBootFirmwareVersion, (TVersionBootFormatOption), (const, override));
  MOCK_METHOD(bool, GetTest, (bool), (override));
  MOCK_METHOD(bool, GetInfo, (), (override));
  MOCK_METHOD(bool, GoToBootloader, (), (override));

 private:
  std::string FName;
};

struct VariableCase {
  const char* Suffix;
  const char* Class;
  bool Reading;
};

// Lists the identity variables in creation order, each with its class name and whether it must be
// read-only. The Tester* production fields are the only writable ones.
constexpr VariableCase kExpectedVariables[] = {
    {"AppProductFamilyName", "TByteVariable", true},    {"AppCompatBootVersion", "TByteVariable", true},
    {"AppMainVersion", "TByteVariable", true},          {"AppReleaseVersion", "TByteVariable", true},
    {"AppRevisionVersion", "TByteVariable", true},      {"AppTimeCompilation", "TStringVariable", true},
    {"AppDateCompilation", "TStringVariable", true},    {"BootProductFamilyName", "TByteVariable", true},
    {"BootCompatAppFamily", "TByteVariable", true},     {"BootMainVersion", "TByteVariable", true},
    {"BootReleaseVersion", "TByteVariable", true},      {"BootRevisionVersion", "TByteVariable", true},
    {"BootTimeCompilation", "TStringVariable", true},   {"BootDateCompilation", "TStringVariable", true},
    {"TesterProductName", "TByteVariable", false},      {"TesterKitType", "TByteVariable", false},
    {"TesterApplicationType", "TByteVariable", false},  {"TesterHardwareCylinders", "TByteVariable", false},
    {"TesterEmulatorType", "TByteVariable", false},     {"TesterServiceMode", "TByteVariable", false},
    {"TesterNoPetrolAdd", "TByteVariable", false},      {"TesterSerialNumber", "TIntVariable", false},
    {"TesterProductionYear", "TByteVariable", false},   {"TesterProductionMonth", "TByteVariable", false},
    {"TesterProductionDay", "TByteVariable", false},    {"HardwareType", "TByteVariable", true},
    {"MinSoftVer_Major", "TByteVariable", true},        {"MinSoftVer_Minor", "TByteVariable", true},
    {"MinSoftVer_Release", "TByteVariable", true},      {"MinSoftVer_Build", "TByteVariable", true},
};

// FCatalogue is a local catalogue, so these tests do not change the program-wide
// TSupportedDevices::Instance(). FUIState is the shared list the records add their variables to.
class DeviceInfoTest : public ::testing::Test {
 protected:
  MockMainModule FModule;
  TSupportedDevices FCatalogue;
  TVariableList FUIState;
};

// The variable created first takes index 0, so the record's thirty variables sit at indices 1 to
// 30 and the count is 31. The string lengths fit "12:34:56" (8 characters) and "Jan 12 2019" (11
// characters).
TEST_F(DeviceInfoTest, CreatesThirtyIdentityVariablesInOrderAfterTheStatesOwn) {
  TByteVariable::Create(&FUIState, "AppTest:TestAppMainVersion", "");
  TDeviceInfo info(FModule, &FUIState, &FCatalogue);
  ASSERT_EQ(FUIState.VariableCount(), 31);
  ASSERT_EQ(std::size(kExpectedVariables), TDeviceInfo::kVariableCount);
  for (std::size_t i = 0; i < TDeviceInfo::kVariableCount; ++i) {
    const auto& expected = kExpectedVariables[i];
    const TVariable* v = FUIState.Variables(static_cast<int>(i) + 1);
    EXPECT_EQ(v, info.Variables()[i]);
    EXPECT_EQ(v->Section(), "DevInfo");
    EXPECT_EQ(v->Name(), std::string("Trel") + expected.Suffix);
    EXPECT_STREQ(v->ClassName(), expected.Class) << expected.Suffix;
    EXPECT_EQ(v->ReadOnly(), expected.Reading) << expected.Suffix;
    EXPECT_FALSE(v->Persistable()) << expected.Suffix;
    EXPECT_EQ(v->IntValue(), 0) << expected.Suffix;
  }
  EXPECT_EQ(info.AppTimeCompilation().DataLength(), 8u);
  EXPECT_EQ(info.AppDateCompilation().DataLength(), 11u);
  EXPECT_EQ(info.BootDateCompilation().DataLength(), 11u);
}

// Two records in one list add 2 × 30 = 60 variables. Their names do not clash only because each
// prefix comes from its own module's name.
TEST_F(DeviceInfoTest, NamesFollowTheOwningModule) {
  MockMainModule adapter("Adapter");
  TDeviceInfo trel(FModule, &FUIState, &FCatalogue);
  TDeviceInfo other(adapter, &FUIState, &FCatalogue);  // same list: names must not clash
  EXPECT_EQ(other.ModuleName(), "Adapter");
  EXPECT_NE(FUIState.VariableByName("AdapterAppMainVersion"), nullptr);
  EXPECT_EQ(FUIState.VariableCount(), 60);
}

// Main version 0x44 shows as "4.4", one digit per nibble. A release letter shows as its character,
// but 0 shows as "0". A known family code shows its name and an unknown one shows in brackets.
// Dates are rewritten as year-month-day, keeping the space padding of the day ("Feb  3" gives "-
// 3"). The serial is padded to five digits.
TEST_F(DeviceInfoTest, ShowsVersionsFamiliesDatesAndSerial) {
  TDeviceInfo info(FModule, &FUIState, &FCatalogue);
  info.AppMainVersion().SetIntValue(0x44);
  info.AppReleaseVersion().SetIntValue('K');
  info.AppProductFamilyName().SetIntValue(99);
  info.BootCompatAppFamily().SetIntValue(7);
  info.AppDateCompilation().SetStringValue("Jan 12 2019");
  info.BootDateCompilation().SetStringValue("Feb  3 2020");
  info.TesterSerialNumber().SetIntValue(42);
  EXPECT_EQ(info.AppMainVersion().Formatted(), "4.4");
  EXPECT_EQ(info.AppReleaseVersion().Formatted(), "K");
  EXPECT_EQ(info.AppProductFamilyName().Formatted(), "Trel");
  EXPECT_EQ(info.BootCompatAppFamily().Formatted(), "[7]");
  EXPECT_EQ(info.AppDateCompilation().Formatted(), "2019-01-12");
  EXPECT_EQ(info.BootDateCompilation().Formatted(), "2020-02- 3");
  EXPECT_EQ(info.TesterSerialNumber().Formatted(), "00042");
  info.AppReleaseVersion().SetIntValue(0);
  EXPECT_EQ(info.AppReleaseVersion().Formatted(), "0");
}

// The option picks the parts of the text. With main 0x44, release 'K' and revision 3, foFull gives
// "4.4K r3", while foMain drops the dot and gives "44".
TEST_F(DeviceInfoTest, VersionTextsOfTheRecord) {
  TDeviceInfo info(FModule, &FUIState, &FCatalogue);
  info.AppMainVersion().SetIntValue(0x44);
  info.AppReleaseVersion().SetIntValue('K');
  info.AppRevisionVersion().SetIntValue(3);
  info.BootMainVersion().SetIntValue(1);
  info.BootReleaseVersion().SetIntValue(2);
  info.BootRevisionVersion().SetIntValue(3);
  EXPECT_EQ(info.AppVersionText(foFull), "4.4K r3");
  EXPECT_EQ(info.AppVersionText(foMainRelease), "44K");
  EXPECT_EQ(info.AppVersionText(foMainVersion), "4.4");
  EXPECT_EQ(info.AppVersionText(foMain), "44");
  EXPECT_EQ(info.AppVersionText(foMainVerRelease), "4.4K");
  EXPECT_EQ(info.BootVersionText(bfoFull), "1.2 r3");
  EXPECT_EQ(info.BootVersionText(bfoMain), "12");
}

// The cases show that info data needs a nonzero main version and a release that is a letter of
// either case. A release of 0 or the digit '0' fails.
TEST_F(DeviceInfoTest, HasInfoDataNeedsMainVersionAndReleaseLetter) {
  struct Case {
    int Main, Release;
    bool Expected;
  };
  TDeviceInfo info(FModule, &FUIState, &FCatalogue);
  for (const Case& c : {Case{0x44, 'K', true}, Case{0x44, 'a', true}, Case{0x44, 0, false},
                        Case{0, 'K', false}, Case{0x44, '0', false}, Case{0x01, 'A', true}}) {
    info.AppMainVersion().SetIntValue(c.Main);
    info.AppReleaseVersion().SetIntValue(c.Release);
    EXPECT_EQ(info.HasInfoData(), c.Expected) << c.Main << " " << c.Release;
  }
}

// Serial 1234567 keeps only its last five digits, 34567. Then come the product as two digits (01),
// the month (03) and the year (19). With true, dashes separate the groups.
TEST_F(DeviceInfoTest, FullSerialNumberFromProductionData) {
  TDeviceInfo info(FModule, &FUIState, &FCatalogue);
  info.TesterSerialNumber().SetIntValue(1234567);
  info.TesterProductName().SetIntValue(1);
  info.TesterProductionMonth().SetIntValue(3);
  info.TesterProductionYear().SetIntValue(19);
  EXPECT_EQ(info.FullSN(true), "34567-01-0319");
  EXPECT_EQ(info.FullSN(false), "34567010319");
}

// Each call on the record must reach the module exactly once, with the same argument and the same
// result.
TEST_F(DeviceInfoTest, ForwardsCommandsToItsModule) {
  TDeviceInfo info(FModule, &FUIState, &FCatalogue);
  EXPECT_CALL(FModule, GetAppFirmwareVersion(foMainRelease)).WillOnce(Return("44K"));
  EXPECT_CALL(FModule, GetBootFirmwareVersion(bfoVersion)).WillOnce(Return("1.2"));
  EXPECT_CALL(FModule, GetTest(true)).WillOnce(Return(true));
  EXPECT_CALL(FModule, GetInfo()).WillOnce(Return(false));
  EXPECT_CALL(FModule, GoToBootloader()).WillOnce(Return(true));
  EXPECT_EQ(info.GetModuleName(), "Trel");
  EXPECT_EQ(info.GetAppFirmwareVersion(foMainRelease), "44K");
  EXPECT_EQ(info.GetBootFirmwareVersion(bfoVersion), "1.2");
  EXPECT_TRUE(info.GetTest(true));
  EXPECT_FALSE(info.GetInfo());
  EXPECT_TRUE(info.GoToBootloader());
}

// Building a record adds it to the catalogue in construction order. Calling Add again for the same
// record leaves the count at 2. Destroying a record removes it, so the catalogue is empty once
// both records are gone.
TEST_F(DeviceInfoTest, CatalogueFollowsRecordLifetimes) {
  MockMainModule adapter("Adapter");
  auto trel = std::make_unique<TDeviceInfo>(FModule, &FUIState, &FCatalogue);
  {
    TDeviceInfo other(adapter, nullptr, &FCatalogue);  // owns its own variables
    EXPECT_EQ(FCatalogue.Items(), (std::vector<TDeviceInfo*>{trel.get(), &other}));
    FCatalogue.Add(&other);
    EXPECT_EQ(FCatalogue.Count(), 2u);
  }
  EXPECT_EQ(FCatalogue.Items(), std::vector<TDeviceInfo*>{trel.get()});
  trel.reset();
  EXPECT_EQ(FCatalogue.Count(), 0u);
}

// Without a catalogue argument the record registers with the program-wide instance. The count goes
// back to its earlier value when the record is destroyed.
TEST_F(DeviceInfoTest, RegistersWithTheProgramCatalogueByDefault) {
  const std::size_t before = TSupportedDevices::Instance().Count();
  {
    TDeviceInfo info(FModule, &FUIState);
    EXPECT_EQ(TSupportedDevices::Instance().Count(), before + 1);
  }
  EXPECT_EQ(TSupportedDevices::Instance().Count(), before);
}

// A gas ECU user-interface state as far as the identity uses it, with the
// module's identification texts installed on the record.
class TrelIdentityFixture : public DeviceInfoTest {
 protected:
  // These UI-state variables must exist before FillTrelInfoData runs, because it finds them by
  // name. They are created before the record, so the record's own variables come after them in the
  // list. InstallOn then fits the module's texts onto the record that was just built.
  TrelIdentityFixture() {
    for (const char* name : {"AppTest:TestAppOBDMainVersion", "AppTest:TestAppOBDReleaseVersion",
                             "AppTest:TestAppOBDRevisionVersion", "AppTest:TestAppAIOMainVersion",
                             "AppTest:TestAppAIOReleaseVersion", "AppTest:TestAppAIORevisionVersion",
                             "AppInfo:AppDeviceType", "AppInfo:AppSoftOptions", "AppInfo:AppHardwareOptions"})
      TByteVariable::Create(&FUIState, name, "");
    FInfo = std::make_unique<TDeviceInfo>(FModule, &FUIState, &FCatalogue);
    TTrelIdentTexts::InstallOn(*FInfo);
  }
  std::unique_ptr<TDeviceInfo> FInfo;
};

// The version line carries the application and bootloader versions with their dates and times. The
// tests expect it to rebuild the record's version fields.
const std::string kVersionLine =
    "Trel - VESK PRO: 4.4K r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, 2018-05-01, 10:00:00";
// The info line holds the full serial, the hardware fields, two sub-module versions and three
// option bytes. GetTrelFullInfo must reproduce it byte for byte.
const std::string kInfoLine =
    "Serial number: 1234567010319  |  Hardware: 5 RL_old 6 12/03/19   4.1r2 1.0r7  |  1 2 3";

// The resolver parses both header lines, and the fill writes the record together with the UI
// state. OBD main version 4 comes from "4.1r2", AIO revision 7 from "1.0r7", and hardware options
// 3 from the trailing "1 2 3". The bootloader form of the status line stops after the production
// date.
TEST_F(TrelIdentityFixture, HeaderRebuildsTheIdentityOffLine) {
  THeaderResolver resolver;
  ASSERT_TRUE(resolver.ResolveHeader({"VersionFirmware=" + kVersionLine, "FirmwareInfo=" + kInfoLine}));
  resolver.FillTrelInfoData(*FInfo, &FUIState);
  EXPECT_TRUE(FInfo->HasInfoData());
  EXPECT_EQ(FInfo->AppVersionText(foFull), "4.4K r3");
  EXPECT_EQ(FInfo->BootVersionText(bfoFull), "1.2 r3");
  EXPECT_EQ(FInfo->AppDateCompilation().StringValue(), "Jan 12 2019");
  EXPECT_EQ(FInfo->AppDateCompilation().Formatted(), "2019-01-12");
  EXPECT_EQ(FInfo->BootDateCompilation().Formatted(), "2018-05-01");
  EXPECT_EQ(FInfo->AppTimeCompilation().StringValue(), "12:34:56");
  EXPECT_EQ(FInfo->BootCompatAppFamily().Formatted(), "Trel");
  EXPECT_EQ(FInfo->TesterProductName().IntValue(), 1);
  EXPECT_EQ(FInfo->TesterApplicationType().IntValue(), 3);
  EXPECT_EQ(FInfo->TesterApplicationType().Formatted(), "PRO");
  EXPECT_EQ(FInfo->TesterProductName().Formatted(), "VESK");
  EXPECT_EQ(FInfo->FullSN(true), "34567-01-0319");
  EXPECT_EQ(FUIState.VariableByName("TestAppOBDMainVersion")->IntValue(), 4);
  EXPECT_EQ(FUIState.VariableByName("TestAppAIORevisionVersion")->IntValue(), 7);
  EXPECT_EQ(FUIState.VariableByName("AppHardwareOptions")->IntValue(), 3);
  // The status line made from the rebuilt identity is the line it came from.
  EXPECT_EQ(GetTrelFullInfo(*FInfo, &FUIState, fitApplication), kInfoLine);
  EXPECT_EQ(GetTrelFullInfo(*FInfo, &FUIState, fitBootloader),
            "Serial number: 1234567010319  |  Hardware: 5 RL_old 6 12/03/19");
}

// With a null UI state only the record is filled. The UI-state variable stays at 0 even though the
// header carried the value 4.
TEST_F(TrelIdentityFixture, FillWithoutUIStateTouchesOnlyTheRecord) {
  THeaderResolver resolver;
  ASSERT_TRUE(resolver.ResolveHeader({"VersionFirmware=" + kVersionLine, "FirmwareInfo=" + kInfoLine}));
  resolver.FillTrelInfoData(*FInfo, nullptr);
  EXPECT_EQ(FInfo->AppMainVersion().IntValue(), 0x44);
  EXPECT_EQ(FUIState.VariableByName("TestAppOBDMainVersion")->IntValue(), 0);
}

// The malformed serial "34567xx-1-3" must not throw. The month -1 is stored as the byte 255, and
// the year -3 as 253.
TEST_F(TrelIdentityFixture, OddProductionFieldsStillFit) {
  THeaderResolver resolver;
  ASSERT_TRUE(resolver.ResolveHeader(
      {"FirmwareInfo=Serial number: 34567xx-1-3  |  Hardware: 5 RL_old 6 12/03/19   4.1r2 1.0r7  |  1 2 3"}));
  EXPECT_NO_THROW(resolver.FillTrelInfoData(*FInfo, &FUIState));
  EXPECT_EQ(FInfo->TesterProductionMonth().IntValue(), 255);  // "-1" kept to a byte
  EXPECT_EQ(FInfo->TesterProductionYear().IntValue(), 253);
}

// After InstallOn, a known code shows its short text and an unknown kit code 9 shows as
// "ERROR[9]". The emulator type left at 0 shows "PROD".
TEST_F(TrelIdentityFixture, FactoryCodesShowTheirShortTexts) {
  FInfo->TesterProductName().SetIntValue(5);
  FInfo->TesterApplicationType().SetIntValue(4);
  FInfo->TesterKitType().SetIntValue(9);
  EXPECT_EQ(FInfo->TesterApplicationType().Formatted(), "VAZ+");
  EXPECT_EQ(FInfo->TesterKitType().Formatted(), "ERROR[9]");
  EXPECT_EQ(FInfo->TesterEmulatorType().Formatted(), "PROD");
  EXPECT_EQ(TTrelIdentTexts::OfflineAppFirmwareVersion(), "4.0K r0");
}

// With release 'B' the status line leaves out the two sub-module versions. Product, month and year
// are all zero, so the serial reads 34567 followed by zeros. fitUnknown gives "(unknown)" in both
// fields.
TEST_F(TrelIdentityFixture, HostedFunctionsLeftOutBeforeReleaseC) {
  FInfo->AppReleaseVersion().SetIntValue('B');
  FInfo->TesterSerialNumber().SetIntValue(34567);
  EXPECT_EQ(GetTrelFullInfo(*FInfo, &FUIState, fitApplication),
            "Serial number: 34567000000  |  Hardware: 0 PROD PROD 00/00/00  |  0 0 0");
  EXPECT_EQ(GetTrelFullInfo(*FInfo, &FUIState, fitUnknown), "Serial number: (unknown)  |  Hardware: (unknown)");
}

// The adapter creates its own Adapter-prefixed UI-state variables before the record. The emulator
// and cylinder fields get formatters that return empty text, which is why the info line has blank
// gaps. The product 02 comes from the serial "00077020419", and the OBD release 3 from "2.3r4".
TEST_F(DeviceInfoTest, AdapterHeaderAndStatusLine) {
  MockMainModule adapterModule("Adapter");
  for (const char* name : {"AdapterTest:TestAdapterOBDMainVersion", "AdapterTest:TestAdapterOBDReleaseVersion",
                           "AdapterTest:TestAdapterOBDRevisionVersion", "AdapterInfo:AdapterDeviceType",
                           "AdapterInfo:AdapterSoftOptions", "AdapterInfo:AdapterHardwareOptions"})
    TByteVariable::Create(&FUIState, name, "");
  TDeviceInfo info(adapterModule, &FUIState, &FCatalogue);
  // The adapter shows no emulator or cylinder variants.
  for (TVariable* v : {static_cast<TVariable*>(&info.TesterEmulatorType()),
                       static_cast<TVariable*>(&info.TesterHardwareCylinders())})
    v->SetOnValueToString([](TVariable&, std::string& text) { text.clear(); });
  const std::string infoLine = "Serial number: 00077020419  |  Hardware: 3   12/04/19   2.3r4   |  1 1 1";
  THeaderResolver resolver;
  ASSERT_TRUE(resolver.ResolveHeader(
      {"VersionAdapter=Adapter - TAV OBDv2: 2.0E r5, 2019-02-01, 08:00:00 | Bootloader: 1.1 r0, 2018-01-01, 07:00:00",
       "AdapterInfo=" + infoLine}));
  resolver.FillAdapterInfoData(info, &FUIState);
  EXPECT_EQ(info.AppVersionText(foFull), "2.0E r5");
  EXPECT_EQ(info.TesterProductName().IntValue(), 2);
  EXPECT_EQ(FUIState.VariableByName("TestAdapterOBDReleaseVersion")->IntValue(), 3);
  EXPECT_EQ(GetAdapterFullInfo(info, &FUIState, fitApplication), infoLine);
}

}  // namespace
}  // namespace trel
