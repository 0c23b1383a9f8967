// The configuration as the fitter edits it: the drive of the chosen
// injector, values at the edges of their conversions, the strategy
// indicators, the firing order, the RGB panel preview and the standard
// settings, all in the user-interface state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/gas_ecu/GasInjectors.h"
#include "devices/gas_ecu/ProductCustomisation.h"
#include "devices/gas_ecu/TrelFixture.h"

namespace trel {
namespace {

// Folds the raw bytes most significant first into one number, so {0x07, 0xD0} gives 2000; only the
// last four bytes of a longer value would survive the shifts.
std::uint32_t RawNumber(const TVariable& V) {
  std::uint32_t n = 0;
  for (std::uint8_t b : V.RawData()) n = n << 8 | b;
  return n;
}

// Each test starts on a unit identified as release K of the standard application. The two Ui
// overloads reach the user-interface state: catalogue variables through Var, interface-only
// variables through UIVar, each by element index.
class TrelConfigurationTest : public IdentifiedTrelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K')); }
  TVariable& Ui(TTrelStateVar V, std::size_t Element = 0) {
    return Module.UIStateTrel().Var(V, Element);
  }
  TVariable& Ui(TTrelUIVar V, std::size_t Element = 0) {
    return Module.UIStateTrel().UIVar(V, Element);
  }
};

TEST_F(TrelConfigurationTest, TheChosenInjectorSetsItsDrive) {
  const struct {
    int Type;
    std::uint32_t Ticks, Frequency, Duty;
  } cases[] = {
      {4, 9350, 0, 0},                          // 50.0 ms, no PWM
      {2, 617, 125, 38},                        // control type 2
      {16, 561, 63, 25},                        // control type 0
      {43, 598, 125, 42},  {44, 598, 125, 42},  // beyond the table: the drive stays as it was
      {255, 598, 125, 42},
  };
  // The drive is read back as raw numbers, not through their conversions, so each row checks the
  // stored bytes rather than the displayed times.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    Ui(tvConfigGasInjectors).SetIntValue(c.Type);
    EXPECT_EQ(RawNumber(Ui(tvConfigGasInjFullOpenTime)), c.Ticks);
    EXPECT_EQ(RawNumber(Ui(tvConfigGasInjPwmFrequency)), c.Frequency);
    EXPECT_EQ(RawNumber(Ui(tvConfigGasInjPwmDuty)), c.Duty);
  }
}

// Each value is converted on the way in and checked as raw bytes. Then the same bytes are decoded
// by the device state's copy of the variable, so encoding and decoding are tested separately.
// Example: 350 ms at 187 ticks per ms gives 65450 ticks.
TEST_F(TrelConfigurationTest, ValuesAtTheEdgesOfTheirConversions) {
  const struct {
    const char* Label;
    TTrelStateVar Variable;
    double Value;
    std::uint32_t Raw;
    double ReadBack;
  } cases[] = {
      {"full-open time just below the disabled mark", tvConfigGasInjFullOpenTime, 350.0, 65450,
       65450 / 187.0},
      {"full-open time reaching 65535 ticks", tvConfigGasInjFullOpenTime, 65535 / 187.0, 0xFFFF,
       65535},
      {"full-open time above it", tvConfigGasInjFullOpenTime, 400, 0xFFFF, 65535},
      {"auto-return pressure disabled", tvConfigAutoRetPcolMin, 255, 255, 255},
      {"auto-return pressure 0.9 bar", tvConfigAutoRetPcolMin, 0.9, 90, 0.9},
      {"bank 2 multiplier 0 %", tvConfigBank2CorrMult, 0, 1024, 0},
      {"bank 2 multiplier +5 %", tvConfigBank2CorrMult, 5, 1075, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TVariable& v = Ui(c.Variable);
    v.SetDoubleValue(c.Value);
    EXPECT_EQ(RawNumber(v), c.Raw);
    TVariable& fresh = Module.DevStateTrel().Var(c.Variable);
    fresh.SetRawData(v.RawData(), true);
    // The 0.006 tolerance absorbs rounding to whole raw units, as 65450 / 187 only approximates
    // 350.0; raw 0xFFFF decodes to 65535, not to a time.
    EXPECT_NEAR(fresh.DoubleValue(), c.ReadBack, 0.006);
  }
}

// The local indicators are derived in the user-interface state as soon as their setting changes,
// with no explicit recalculation call.
TEST_F(TrelConfigurationTest, StrategyIndicatorsFollowTheirSettings) {
  Ui(tvConfigAccelerationCorrect).SetIntValue(3);
  EXPECT_EQ(Ui(tuLocalAccelerationCorrActive).IntValue(), 1);
  Ui(tvConfigAccelerationCorrect).SetIntValue(0);
  EXPECT_EQ(Ui(tuLocalAccelerationCorrActive).IntValue(), 0);

  const struct {
    TRawData Raw;
    int Active;
  } petrolAdd[] = {{{0x00, 0x00}, 0}, {{0xFF, 0xFF}, 0}, {{0x07, 0xD0}, 1}};
  for (const auto& c : petrolAdd) {
    Ui(tvConfigPetrolAddRpmMin).SetRawData(c.Raw, true);
    EXPECT_EQ(Ui(tuLocalAddingPetrolActive).IntValue(), c.Active);
  }

  // Only the corrections of the cylinders in use count.
  Ui(tvConfigCylindersCount).SetIntValue(4);
  // Element 5 is the sixth cylinder's correction, counting from 0. It counts for nothing with four
  // cylinders and turns the indicator on once six are set.
  Ui(tvConfigInjectorCorrection, 5).SetIntValue(3);
  EXPECT_EQ(Ui(tuLocalInjectorsCorrActive).IntValue(), 0);
  Ui(tvConfigCylindersCount).SetIntValue(6);
  EXPECT_EQ(Ui(tuLocalInjectorsCorrActive).IntValue(), 1);
}

// Positions[i] is the firing slot of cylinder i + 1. {0, 2, 3, 1} puts cylinder 1 first, cylinder
// 4 second, then 2 and 3, giving "1 - 4 - 2 - 3". All zeros reads as not detected, and a repeated
// slot as invalid; both set the incomplete flag.
TEST_F(TrelConfigurationTest, TheFiringOrderAsText) {
  const struct {
    const char* Label;
    int Cylinders;
    std::vector<int> Positions;  // of cylinders 1..n
    std::string Text;
    bool Incomplete;
  } cases[] = {
      {"four cylinders", 4, {0, 2, 3, 1}, "1 - 4 - 2 - 3", false},
      {"not detected", 4, {0, 0, 0, 0}, "Not detected yet", true},
      {"a position missing", 4, {0, 1, 1, 3}, "Invalid sequence", true},
      {"three cylinders", 3, {2, 0, 1}, "2 - 3 - 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Ui(tvConfigCylindersCount).SetIntValue(c.Cylinders);
    for (std::size_t i = 0; i < c.Positions.size(); ++i)
      Ui(tvConfigIgnitionSequence, i).SetIntValue(c.Positions[i]);
    // Starts false so that a true afterwards can only come from the call.
    bool incomplete = false;
    EXPECT_EQ(Module.GetIgnitionSequenceString(incomplete), c.Text);
    EXPECT_EQ(incomplete, c.Incomplete);
  }
}

// With turbo the upper limit rises from 1.1 to 2.0 and the point count from 10 to 19; the count
// expected here is release K's.
TEST_F(TrelConfigurationTest, ATurboEngineWidensTheMapPressureRange) {
  Ui(tuOptionEngineTurbo).SetIntValue(1);
  EXPECT_DOUBLE_EQ(Ui(tuLocalMapPcolCorrectMax).DoubleValue(), 2.0);
  EXPECT_EQ(Ui(tuLocalMapPcolCorrectCount).IntValue(), 19) << "release K";
  Ui(tuOptionEngineTurbo).SetIntValue(0);
  EXPECT_NEAR(Ui(tuLocalMapPcolCorrectMax).DoubleValue(), 1.1, 1e-6);
  EXPECT_EQ(Ui(tuLocalMapPcolCorrectCount).IntValue(), 10);
}

// Colours are red in bits 0..7, green 8..15, blue 16..23.
TEST_F(TrelConfigurationTest, ThePanelPreviewShowsTheSchemeAndTheLitLevel) {
  // Red sits in the low byte, so orange 0x0080FF is full red with half green.
  constexpr std::int32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, white = 0xFFFFFF,
                         orange = 0x0080FF;
  const struct {
    const char* Label;
    int Schema;
    std::uint8_t Helper2;  // RealPanelRGBhelper2: bit 0 R uses G1, bits 1.. the lit level
    std::int32_t State, BorderR, BorderG1, DisplayG1;
  } cases[] = {
      {"blue state, red reserve, green levels", 2, 0, blue, red, green, green},
      {"orange and white", 4, 0, orange, orange, white, white},
      {"the reserve in the first level's colour", 2, 0x01, blue, green, green, green},
      {"the reserve level lit: every level LED red", 2, 0x02, blue, red, green, red},
  };
  // Border and display agree on the state colour in every case. They differ only in the first
  // level: with bit 1 set (0x02) the display lights it red while the border keeps the scheme's
  // green. Bit 0 alone (0x01) turns the reserve's border colour to the first level's green.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Ui(tvPanelRgbColorSchema).SetIntValue(c.Schema);
    Ui(tvRealPanelRGBhelper2).SetRawData(TRawData{c.Helper2}, true);
    EXPECT_EQ(Ui(tuBorderPanelRgbLedState).IntValue(), c.State);
    EXPECT_EQ(Ui(tuDisplayPanelRgbLedState).IntValue(), c.State);
    EXPECT_EQ(Ui(tuBorderPanelRgbLedLevelR).IntValue(), c.BorderR);
    EXPECT_EQ(Ui(tuBorderPanelRgbLedLevelG, 1).IntValue(), c.BorderG1);
    EXPECT_EQ(Ui(tuDisplayPanelRgbLedLevelG, 1).IntValue(), c.DisplayG1);
  }
  // Under the user scheme a colour the fitter chooses shows at once.
  Ui(tvRealPanelRGBhelper2).SetRawData(TRawData{0}, true);
  // Scheme 1 takes the fitter's own colours, which the preview shows unchanged.
  Ui(tvPanelRgbColorSchema).SetIntValue(1);
  Ui(tvPanelRgbLedState).SetIntValue(0x123456);
  Ui(tvPanelRgbLedLevelG1).SetIntValue(0x654321);
  EXPECT_EQ(Ui(tuDisplayPanelRgbLedState).IntValue(), 0x123456);
  EXPECT_EQ(Ui(tuBorderPanelRgbLedLevelG, 1).IntValue(), 0x654321);
}

TEST_F(TrelConfigurationTest, StandardSettingsChangeOnlyTheSectionsAsked) {
  // Changes one value in each section and raises the wrong-panel dialog flag, so every section's
  // reset can be seen.
  auto scramble = [&] {
    Ui(tvConfigGasInjectors).SetIntValue(4);
    Ui(tvConfigGasLevelSensor).SetIntValue(6);
    Ui(tvModelPoint, 1 * mpFieldCount + mpTg).SetDoubleValue(9);
    Ui(tvCorrPsys, 0 * cpFieldCount + cpValue).SetDoubleValue(1);
    Ui(tvEepromError, 24 * eeFieldCount + eeAction).SetIntValue(0);
    Module.SetShowWrongPanelDialog(true);
  };
  const struct {
    const char* Label;
    TSectionNames Sections;
    bool Basic, Panel, Model, Corrections, Errors;
  } cases[] = {
      {"every section", {}, true, true, true, true, true},
      {"the panel alone", {snAppPanel}, false, true, false, false, false},
      {"model and errors", {snAppModel, snAppErrors}, false, false, true, false, true},
  };
  // Every case scrambles first, so a section left out of the list keeps its scrambled value and
  // fails its comparison. An empty list resets every section. The level sensor and the wrong-panel
  // dialog follow the panel section.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    scramble();
    Module.SetStandardSettings(c.Sections);
    EXPECT_EQ(Ui(tvConfigGasInjectors).IntValue() == kProductCustomisation.StandardGasInjector,
              c.Basic);
    EXPECT_EQ(Ui(tvConfigGasLevelSensor).IntValue() == kProductCustomisation.StandardGasLevelSensor,
              c.Panel);
    EXPECT_EQ(!Module.ShowWrongPanelDialog(), c.Panel);
    EXPECT_EQ(Ui(tvModelPoint, 1 * mpFieldCount + mpTg).DoubleValue() == 2.5, c.Model);
    EXPECT_EQ(Ui(tvCorrPsys, 0 * cpFieldCount + cpValue).IntValue() == 102, c.Corrections);
    EXPECT_EQ(Ui(tvEepromError, 24 * eeFieldCount + eeAction).IntValue() == 2, c.Errors);
    // The standard injector brings its drive along.
    const TGasInjectorDrive& drive =
        GasInjectorDrive(*GasInjector(kProductCustomisation.StandardGasInjector));
    // The full-open time matches the standard injector's drive exactly when the basic section was
    // reset, because choosing the injector also sets its drive.
    EXPECT_EQ(RawNumber(Ui(tvConfigGasInjFullOpenTime)) == drive.FullOpenTicks, c.Basic);
  }
  // These ranges still hold after the later cases, since the first case reset every section and
  // the scramble touches only row 0's value, not row 18's range.
  EXPECT_NEAR(Ui(tvCorrPsys, 18 * cpFieldCount + cpRange).DoubleValue(), 2.5, 1e-9);
  EXPECT_NEAR(Ui(tvCorrPcol, 18 * cpFieldCount + cpRange).DoubleValue(), 2.0, 1e-9);
  EXPECT_EQ(Ui(tvCorrRpm, 18 * cpFieldCount + cpRange).IntValue(), 9500);
  // The corrections map: petrol time on the rows, engine speed on the
  // columns, in steps of 0.1 ms and 100 r/min, the same in both banks.
  for (TTrelStateVar x : {tvConfigMapCorrsBank1RangeX, tvConfigMapCorrsBank2RangeX})
    EXPECT_EQ(Ui(x, 11).IntValue(), 220);
  // Element 11 of each axis holds 220 on X and 60 on Y in both banks. Only bank 2's map type is
  // checked, and it is 1.
  for (TTrelStateVar y : {tvConfigMapCorrsBank1RangeY, tvConfigMapCorrsBank2RangeY})
    EXPECT_EQ(Ui(y, 11).IntValue(), 60);
  EXPECT_EQ(Ui(tvConfigMapCorrsBank2MapCorrsType).IntValue(), 1);
}

}  // namespace
}  // namespace trel
