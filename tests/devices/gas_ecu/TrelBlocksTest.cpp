// The gas ECU's own blocks on a scripted line: short answers change nothing
// and are reported, longer ones decode normally, the history tells an ECU
// never configured, the speed change needs its release, and the module's
// predicates and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "devices/BaudRate.h"
#include "devices/gas_ecu/TrelFixture.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel {
namespace {

struct TBlockCase {
  const char* Name;  // the decoder's name in error texts
  std::uint8_t Command;
  std::size_t DataBytes;  // what a release K answer carries
  std::function<bool(TModuleTrel&)> Run;
  TTrelStateVar Probe;  // a variable the first data byte reaches
};

std::vector<TBlockCase> BlockCases() {
  const TSectionNames diagnostics{snAppDiagnInjsTest, snAppDiagnTests};
  return {
      {"Decode_GetSessionVariables", 0x05, 14,
       [](TModuleTrel& M) { return M.GetSessionVariables(); }, tvSessionInjectorsCountHW},
      {"Decode_ReadDiagnosticParams", 0x18, 2,
       [diagnostics](TModuleTrel& M) { return M.ReadDiagnosticParams(diagnostics); },
       tvDiagnosticBitOptions},
      {"Decode_ReadActualEepromErrors", 0x1A, 77,
       [](TModuleTrel& M) { return M.ReadActualEepromErrors(); }, tvActualErrorsByte},
      {"Decode_GetFreezeFrames", 0x1C, 84, [](TModuleTrel& M) { return M.GetFreezeFrames(); },
       tvFreezeFrame},
      // Answers the ECU sends without a minimum are held to what their
      // release's fields reach.
      {"Decode_GetATDreadings", 0x20, 24, [](TModuleTrel& M) { return M.GetATDreadings(); },
       tvSupplyVoltageATD},
      {"Decode_GetChangesList", 0x25, 52, [](TModuleTrel& M) { return M.GetChangesList(); },
       tvFirstPCcomputerCode},
      {"Decode_GetGasInjEffTestReadings", 0x28, 63,
       [](TModuleTrel& M) { return M.GetGasInjEffTestReadings(); }, tvRealSystemWorkType},
      {"Decode_ReadConfigRGBPanel", 0x2F, 30,
       [](TModuleTrel& M) { return M.ReadConfigRGBPanel({snAppPanel}); }, tvPanelRgbLedState},
  };
}

TEST_F(IdentifiedTrelTest, AShortAnswerIsReportedAndChangesNothing_ALongerOneDecodes) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  for (const TBlockCase& c : BlockCases()) {
    SCOPED_TRACE(c.Name);
    TVariable& probe = Module.UIStateTrel().Var(c.Probe);
    const std::int32_t before = probe.IntValue();

    Manager.Errors.clear();
    Device.Then(Answer(c.Command, Bytes(c.DataBytes - 1, 0x11)));
    EXPECT_FALSE(c.Run(Module));
    EXPECT_EQ(probe.IntValue(), before);
    const std::size_t length = c.DataBytes + 3;  // one short: header 3, checksum 1
    EXPECT_EQ(Manager.Errors,
              std::vector<std::string>{"[Trel] " + std::string(c.Name) +
                                       ": [Answer] = " + std::to_string(length) +
                                       ", Offset = 3, Len = " + std::to_string(length) +
                                       ", Expected = " + std::to_string(length + 1)});

    Manager.Errors.clear();
    Device.Then(Answer(c.Command, Bytes(c.DataBytes + 2, 0x11)));
    EXPECT_TRUE(c.Run(Module));
    EXPECT_NE(probe.IntValue(), before);
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
  }
}

TEST_F(IdentifiedTrelTest, TheHistoryTellsAnEcuNoPcHasConfigured) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  const struct {
    const char* Label;
    Bytes First;  // code, then time
    bool Empty;
  } cases[] = {
      {"both stamped", {0, 0, 0, 1, 0x7E, 0xAC, 0x65, 0xCF}, false},
      {"no PC code, a time", {0, 0, 0, 0, 0x7E, 0xAC, 0x65, 0xCF}, true},
      {"a PC code, no time", {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Manager.EmptyDevice = false;
    Bytes data = c.First;
    data.resize(52, 0);
    Device.Then(Answer(0x25, data));
    ASSERT_TRUE(Module.GetChangesList());
    EXPECT_EQ(Manager.EmptyDevice, c.Empty);
  }
  EXPECT_EQ(Module.UIStateTrel().Var(tvFirstPCcomputerCode).Formatted(), "1234-5678");
}

TEST_F(IdentifiedTrelTest, TheLinkSpeedChangesOnlyFromReleaseF) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'E'));
  const std::size_t sent = Device.Requests.size();
  EXPECT_FALSE(Module.ChangeBaudRate(BR_38400));
  EXPECT_EQ(Device.Requests.size(), sent) << "nothing sent";

  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'F'));
  Device.Then(Answer(0x2E, {0xA5}));
  EXPECT_TRUE(Module.ChangeBaudRate(BR_38400));
  const Bytes& request = Device.Requests.back();
  ASSERT_EQ(request.size(), 5u);
  EXPECT_EQ(request[2], 0x2E);
  EXPECT_EQ(request[3], BR_38400);
  Device.Then(Answer(0x2E, {0x00}));
  EXPECT_FALSE(Module.ChangeBaudRate(BR_38400)) << "refused";
}

TEST_F(IdentifiedTrelTest, RgbPanelBlockOnlyFromReleaseJ) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'I'));
  const std::size_t sent = Device.Requests.size();
  EXPECT_FALSE(Module.ReadConfigRGBPanel({snAppPanel}));
  EXPECT_FALSE(Module.WriteConfigRGBPanel({snAppPanel}));
  EXPECT_EQ(Device.Requests.size(), sent);
}

TEST_F(IdentifiedTrelTest, BankTextsNameTheActiveCylindersOfEachBank) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  TUIStateTrel& ui = Module.UIStateTrel();
  const struct {
    int Cylinders;
    int Bank2Bits;
    const char* Bank1;
    const char* Bank2;
  } cases[] = {
      {4, 0x00, "BANK 1 (Inj: 1, 2, 3, 4)", "BANK 2 (None)"},
      {6, 0x2A, "BANK 1 (Inj: 1, 3, 5)", "BANK 2 (Inj: 2, 4, 6)"},
      // A bank-2 bit of a cylinder the engine does not have counts for nothing.
      {4, 0xF0, "BANK 1 (Inj: 1, 2, 3, 4)", "BANK 2 (None)"},
      {8, 0xFF, "BANK 1 (None)", "BANK 2 (Inj: 1, 2, 3, 4, 5, 6, 7, 8)"},
  };
  for (const auto& c : cases) {
    ui.Var(tvConfigCylindersCount).SetIntValue(c.Cylinders);
    ui.Var(tvBankInjectorBits).SetIntValue(c.Bank2Bits);
    EXPECT_EQ(Module.GetBankInjectorsString(1), c.Bank1);
    EXPECT_EQ(Module.GetBankInjectorsString(2), c.Bank2);
    EXPECT_EQ(Module.IsActiveCylinder(c.Cylinders), true);
    EXPECT_EQ(Module.IsActiveCylinder(c.Cylinders + 1), false);
  }
}

TEST_F(IdentifiedTrelTest, AnEcuAskingForANewerProgramIsTold) {
  // The identified unit asks for 4.0.0.0 at least (release K).
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  const struct {
    const char* Software;
    bool Incompatible;
  } cases[] = {
      {"3.9.9.9", true},  {"4.0.0.0", false},  {"4.0.0.1", false},
      {"3.10.0.0", true}, {"10.0.0.0", false}, {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Software);
    const TFirmwareSoftwareCheck check = Module.IncompatibleFirmwareSoftware(c.Software);
    EXPECT_EQ(check.Incompatible, c.Incompatible);
    EXPECT_EQ(check.Firmware, "4.0.0.0");
    EXPECT_EQ(check.Software, c.Software);
  }
  // Before release D the ECU states no minimum.
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'C'));
  EXPECT_FALSE(Module.IncompatibleFirmwareSoftware("1.0.0.0").Incompatible);
}

TEST_F(IdentifiedTrelTest, GatesAndPredicatesFollowTheIdentifiedUnit) {
  const struct {
    char Release;
    int MapCorrsVariant;
    bool Fast;
  } cases[] = {{'A', 1, false}, {'E', 2, false}, {'F', 2, true}, {'J', 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Release);
    ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, c.Release));
    EXPECT_EQ(Module.DetectMapCorrsVariant(), c.MapCorrsVariant);
    EXPECT_EQ(Module.CheckFastCommunicationAvailable(), c.Fast);
  }
  EXPECT_EQ(Module.ChooseVersion("J, K"), " J");
  EXPECT_TRUE(Module.CheckMinReleaseVersion("J, K"));
  // The test answer of the fixture's unit says application type 4.
  EXPECT_TRUE(Module.AppTypeProfessionalPlus());
  EXPECT_FALSE(Module.AppTypeStandard());
  Module.UIStateTrel().Var(tvRealSystemWorkType).SetIntValue(3);
  EXPECT_TRUE(Module.WorkTypeGasInjsEfficiencyTestActive());
  EXPECT_FALSE(Module.StateColouringAllowed()) << "no colours while the injector test runs";
  Manager.SetDeviceCompatible(false);
  EXPECT_FALSE(Module.WorkTypeGasInjsEfficiencyTestActive());
  EXPECT_FALSE(Module.AppTypeProfessionalPlus());
}

TEST(TrelBaudRateTexts, SpeedsAsNumbersOrAsTheDefaults) {
  const struct {
    TComBaudRate Rate;
    bool AsText;
    const char* Text;
  } cases[] = {
      {comBR9600, false, "9600"},    {comBR115200, false, "115200"}, {comBR14400, false, "???"},
      {comBR9600, true, "STANDARD"}, {comBR38400, true, "FAST"},     {comBR57600, true, "57600"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatComBaudRateAsString(c.Rate, c.AsText, comBR9600, comBR38400), c.Text);
}

TEST_F(ModuleTrelTest, SettingsFilesHoldTheSettingsSectionsOnly) {
  TSectionNames sections;
  Module.PrepareFileSections(sections);
  // The diagnostic tests' settings (emergency starts) belong to the car too.
  for (TSectionName held : {snAppBasic, snAppModel, snAppErrors, snAppMapGas6000,
                            snAppOBDAdaptTableB2, snAppDiagnInjsTest, snAppDiagnTests})
    EXPECT_TRUE(sections.Contains(held)) << SectionName(held);
  for (TSectionName left : {snAppReadings, snAppTest, snAppInfo, snAppChanges, snAppDiagnErrors,
                            snAppFreezeFrame, snSoftMarkers})
    EXPECT_FALSE(sections.Contains(left)) << SectionName(left);
}

// Readings of an ECU idling on its model: petrol state, auto-verification
// on with a ready idle point, a level LED lit and no malfunction.
class IdleModelReadingsTest : public IdentifiedTrelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
    Module.DevStateTrel().Var(tvModelBitOptions).SetRawData(TRawData{0x02}, true);
    Module.DevStateTrel().Var(tvIdlePointIsReady).SetRawData(TRawData{1}, true);
  }
  // Point i as (Tb, Tg) in ticks; points after the given ones are empty.
  void SetModel(std::vector<std::pair<std::uint16_t, std::uint16_t>> Points) {
    Points.resize(15, {0xFFFF, 0xFFFF});
    for (std::size_t i = 0; i < Points.size(); ++i) {
      auto word = [](std::uint16_t v) {
        return TRawData{static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
      };
      Module.DevStateTrel()
          .Var(tvModelPoint, i * mpFieldCount + mpTb)
          .SetRawData(word(Points[i].first), true);
      Module.DevStateTrel()
          .Var(tvModelPoint, i * mpFieldCount + mpTg)
          .SetRawData(word(Points[i].second), true);
    }
  }
  // Cylinder 1 on petrol for 374 ticks (2 ms), the ECU's gas time 0x0100.
  bool ReadReadings(std::uint8_t SystemState) {
    Bytes data(LayoutAnswerLength(kTrelReadingsLayout, 'K', 0), 0);
    data[0] = 0x01, data[1] = 0x76;
    data[16] = 0x01, data[17] = 0x00;
    data[54] = 0x02;  // first level LED
    data[55] = SystemState;
    Device.Then(Answer(0x06, data));
    return Module.GetReadings();
  }
  std::int32_t GasTicks() {
    const auto raw = Module.DevStateTrel().Var(tvRealTimeLPG, 0).RawData();
    return raw[0] << 8 | raw[1];
  }
};

TEST_F(IdleModelReadingsTest, GasTimesComeFromTheModelWhenItCanSay) {
  const struct {
    const char* Label;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Model;
    std::uint8_t SystemState;
    std::int32_t Ticks;
    std::uint8_t ModelOptions = 0x02;  // auto-verification on
  } cases[] = {
      // a = (4 ms, 5 ms): 2 x 5 / 4 + 1 = 3.5 ms, 654.5 ticks to even.
      {"the model's time", {{0, 187}, {748, 935}}, 3, 654},
      {"on gas the ECU's own time", {{0, 187}, {748, 935}}, 5, 0x0100},
      {"auto-verification off: the ECU's own time", {{0, 187}, {748, 935}}, 3, 0x0100, 0x01},
      {"no model point in use", {}, 3, 0x0100},
      {"a point without petrol time", {{0, 187}, {0, 935}}, 3, 0x0100},
      {"beyond sixteen bits", {{0, 187}, {1, 60000}}, 3, 0x0100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    SetModel(c.Model);
    Module.DevStateTrel().Var(tvModelBitOptions).SetRawData(TRawData{c.ModelOptions}, true);
    Manager.Errors.clear();
    ASSERT_TRUE(ReadReadings(c.SystemState)) << testing::PrintToString(Manager.Errors);
    EXPECT_EQ(GasTicks(), c.Ticks);
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
  }
}

// From release J the configuration write is followed by the RGB panel's;
// the write succeeded only when both did, whichever failed, and a refused
// configuration block keeps every edit unsent.
TEST_F(IdentifiedTrelTest, AConfigurationWriteSucceedsOnlyWhenBothBlocksAreTaken) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  const struct {
    const char* Label;
    bool ConfigurationTaken, PanelTaken, Written;
  } cases[] = {
      {"both taken", true, true, true},
      {"configuration refused", false, true, false},
      {"panel refused", true, false, false},
  };
  const Bytes configuration(LayoutAnswerLength(kTrelConfigurationLayout, 'K', 0), 0);
  const Bytes panel(LayoutAnswerLength(kTrelRgbPanelLayout, 'K', 0), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Device.Then(c.ConfigurationTaken ? Answer(0x08, configuration) : Answer(0x08, Bytes{0}));
    // After a refused configuration the panel block is not sent at all.
    if (c.ConfigurationTaken)
      Device.Then(c.PanelTaken ? Answer(0x30, panel) : Answer(0x30, Bytes{0}));
    const std::size_t sent = Device.Requests.size();
    Manager.Errors.clear();
    // The user's edit; the ECU's answers above hold 0 cylinders.
    TVariable& edited = Module.UIStateTrel().Var(tvConfigCylindersCount);
    TVariable& device = Module.DevStateTrel().Var(tvConfigCylindersCount);
    device.SetRawData(TRawData{4}, true);
    edited.SetIntValue(6);
    edited.SetDirty(true);
    EXPECT_EQ(Module.WriteConfiguration(kTrelConfigurationSections), c.Written);
    EXPECT_EQ(Manager.Errors.empty(), c.Written);
    // A short answer is no confirmation: the device state stays as the ECU
    // last told, the edit stays and stays unsent.
    EXPECT_EQ(Device.Requests.size() - sent, c.ConfigurationTaken ? 2u : 1u);
    if (!c.ConfigurationTaken) {
      EXPECT_EQ(device.IntValue(), 4);
      EXPECT_EQ(edited.IntValue(), 6);
      EXPECT_TRUE(edited.Dirty());
    }
  }
}

// A value wider than its place on the wire (a correction held in 16 bits,
// sent as one signed byte) goes out as the nearest value the place holds,
// never wrapped, and the user is told.
TEST_F(IdentifiedTrelTest, AValueWiderThanItsPlaceIsSentAtItsLimitAndReported) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  const struct {
    TRawData Raw;
    std::uint8_t Sent;
    const char* Report;
  } cases[] = {
      {{0x00, 0xC8}, 0x7F, "ConfigInjectorCorrection2 = 200 sent as 127"},
      {{0xFF, 0x38}, 0x80, "ConfigInjectorCorrection2 = -200 sent as -128"},
      {{0xFF, 0x9C}, 0x9C, nullptr},  // -100 fits
  };
  const Bytes configuration(LayoutAnswerLength(kTrelConfigurationLayout, 'K', 0), 0);
  const Bytes panel(LayoutAnswerLength(kTrelRgbPanelLayout, 'K', 0), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sent);
    Module.UIStateTrel().Var(tvConfigInjectorCorrection, 1).SetRawData(c.Raw, true);
    Device.Then(Answer(0x08, configuration));
    Device.Then(Answer(0x30, panel));
    Manager.Errors.clear();
    Module.WriteConfiguration(kTrelConfigurationSections);
    const auto request = std::find_if(Device.Requests.rbegin(), Device.Requests.rend(),
                                      [](const Bytes& R) { return R.size() > 2 && R[2] == 0x08; });
    ASSERT_NE(request, Device.Requests.rend());
    EXPECT_EQ(request->at(3 + 96), c.Sent);
    const bool reported = std::any_of(
        Manager.Errors.begin(), Manager.Errors.end(),
        [&](const std::string& E) { return c.Report && E.find(c.Report) != std::string::npos; });
    EXPECT_EQ(reported, c.Report != nullptr) << testing::PrintToString(Manager.Errors);
  }
}

// Block commands name the block in the short-answer text and decode from
// after its echo.
TEST_F(IdentifiedTrelTest, AShortBlockAnswerNamesItsBlock) {
  ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K'));
  TVariable& tb = Module.UIStateTrel().Var(tvMapPetrolPoint, 40 * mapFieldCount + mapTb);
  Bytes data(81, 0);  // the echoed block, then 20 points of four bytes
  data[0] = 2;
  data[1] = 0x01, data[2] = 0x76;
  // The ECU has filled 41 points: the first of block 2 is one.
  Module.DevStateTrel().Var(tvRealLastPetrolMapPointIdx).SetRawData(TRawData{41}, true);

  Device.Then(Answer(0x0D, Bytes(data.begin(), data.end() - 1)));
  Manager.Errors.clear();
  Module.ReadMapPetrolBlock(2);
  EXPECT_EQ(Manager.Errors,
            std::vector<std::string>{"[Trel] Decode_ReadMapPetrol: Block = 2, [Answer] = 84, "
                                     "Offset = 4, Len = 84, Expected = 85"});
  EXPECT_EQ(tb.DoubleValue(), 0.0);

  Device.Then(Answer(0x0D, data));
  Manager.Errors.clear();
  EXPECT_TRUE(Module.ReadMapPetrolBlock(2));
  EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
  EXPECT_EQ(tb.DoubleValue(), 2.0);
  EXPECT_EQ(Device.Requests.back(),
            (Bytes{Device.Requests.back()[0], 5, 0x0D, 2, Device.Requests.back()[4]}));
}

}  // namespace
}  // namespace trel
