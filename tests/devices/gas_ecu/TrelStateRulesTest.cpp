// The gas ECU state's own rules: the texts that replace a value's display
// format, the colours of readings, the correction of loaded values the
// connected release cannot take, and the refreshes that keep one variable's
// text and colour in step with another's.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelStateRules.h"
#include "model/ConversionMark.h"
#include "model/DevState.h"

namespace trel {
namespace {

// What the rules ask of the module: set by each case.
class TFakeContext : public ITrelStateContext {
 public:
  bool Compatible = true;
  char Release = 'K';
  bool Colouring = true;

  bool StateModuleCompatible() const override { return Compatible; }
  // The release letters are compared by their first character, so 'K' passes "J" and fails "L". An
  // empty letter never passes.
  bool StateReleaseAtLeast(std::string_view Letter) const override {
    return !Letter.empty() && Release >= Letter.front();
  }
  bool StateColouringAllowed() const override { return Colouring; }
};

// A value the rules leave alone shows in the bindings' own colour.
constexpr TColor kOwnColour = 0x123456;

// Element Element of an array, or field of a record array, starting at First.
constexpr TTrelStateVar At(TTrelStateVar First, std::size_t Element) {
  // For a record array, Element is the point index times the field count plus the field, as in 3 *
  // cpFieldCount + cpRange.
  return static_cast<TTrelStateVar>(First + Element);
}

using TValues = std::vector<std::pair<TTrelStateVar, double>>;

class TrelStateRulesTest : public ::testing::Test {
 protected:
  // The context is set before any case runs, because every rule asks it about compatibility,
  // release and colouring.
  TrelStateRulesTest() { State.SetContext(&Context); }

  // A reading as the module decodes it: into its raw bytes, so the value,
  // the text and the colour are what an answer from the ECU gives.
  void Put(TTrelStateVar Index, double Value) {
    TVariable& v = State.Var(Index);
    TRawData bytes(v.DataLength());
    // A scaled variable is encoded through its conversion, and an out-of-range value is refused
    // rather than clamped.
    if (const TScaledConversion* conv = ConversionOf(kTrelStateVars[Index].Conversion)) {
      conv->ValueToRaw(Value, bytes, TOutOfRange::Refuse);
    } else {
      // An unscaled value is truncated to an integer and sign-extended through int64, so -1
      // becomes all FF bytes.
      const auto raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(Value));
      // The bytes are written most significant first. For example, 0x1A2B3C4D in four bytes gives
      // 1A 2B 3C 4D.
      for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
    v.SetRawData(bytes, true);
  }
  void Put(const TValues& Values) {
    // The pairs are put in order, so a later pair for the same variable overwrites an earlier one.
    for (const auto& [index, value] : Values) Put(index, value);
  }
  // The text as shown now, after the rules' inputs changed.
  std::string Text(TTrelStateVar Index) {
    // The rules' inputs live in other variables, so the text is refreshed first to reflect them.
    State.Var(Index).Refresh(false);
    return State.Var(Index).Formatted();
  }

  TGlobalDevState Parent;
  TDevStateTrel State{&Parent};
  TFakeContext Context;
};

TEST(TrelTextRules, DeviceTypeAndOptionBytesInLongAndShortForm) {
  struct TCase {
    int Value;
    const char* DeviceLong;
    const char* DeviceShort;
    const char* OptionsLong;
    const char* OptionsShort;
  };
  // Only device types 1 to 4 and option byte 1 have names. Zero shows as UNKNOWN/UNK, and every
  // other value, including 255 and -1, shows as dashes.
  const TCase cases[] = {
      {0, "UNKNOWN", "UNK", "UNKNOWN", "UNK"}, {1, "XDG128", "XDG", "Trel_ver1", "Trelv1"},
      {2, "XS128", "XS", "---", "---"},        {3, "G128", "G", "---", "---"},
      {4, "XET256", "XET", "---", "---"},      {5, "---", "---", "---", "---"},
      {255, "---", "---", "---", "---"},       {-1, "---", "---", "---", "---"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(FormatDeviceType(c.Value, false), c.DeviceLong);
    EXPECT_EQ(FormatDeviceType(c.Value, true), c.DeviceShort);
    EXPECT_EQ(FormatOptionsByte(c.Value, false), c.OptionsLong);
    EXPECT_EQ(FormatOptionsByte(c.Value, true), c.OptionsShort);
  }
}

// The catalogue's rows name their text rules: the byte from the ECU shows
// through them in the long form.
TEST_F(TrelStateRulesTest, RowsShowTheirBytesThroughTheirTextRules) {
  struct TCase {
    TTrelStateVar Var;
    double Value;
    const char* Text;
  };
  const TCase cases[] = {
      {tvAppDeviceType, 4, "XET256"},
      {tvAppDeviceType, 9, "---"},
      {tvAppSoftOptions, 1, "Trel_ver1"},
      {tvAppHardwareOptions, 0, "UNKNOWN"},
      {tvAppHardwareVersion, 2, "---"},
      {tvConfigPressureSensorInputType, 1, "Lambda 0 - 1 V"},
      {tvConfigPressureSensorInputType, 2, "Lambda 0 - 5 V"},
      {tvConfigPressureSensorInputType, 3, "Lambda 5 - 0 V"},
      {tvConfigPressureSensorInputType, 4, "Lambda 0.8 - 1.6 V"},
      {tvConfigPressureSensorInputType, 5, "Analog 0 - 5 V"},
      {tvConfigPressureSensorInputType, 255, "Disabled"},
      {tvConfigPressureSensorInputType, 0, "Disabled"},
      {tvConfigPressureSensorInputType, 6, "Disabled"},
      {tvRealWorkTimeOnPetrol, 90061, "1:01:01:01"},
      {tvRealWorkTimeOnGas, 0, "0:00:00:00"},
      {tvRealWorkTimeOnGas, 86399, "0:23:59:59"},
      {tvLocalTotalWorkTime, 864000, "10:00:00:00"},
      {tvRealWorkTimeOnPetrol, 2147483647, "24855:03:14:07"},
      {tvFirstPCcomputerCode, 0x1A2B3C4D, "1A2B-3C4D"},
      {At(tvLastChangesPCcomputerCode, 4), 0x000F00A0, "000F-00A0"},
      {tvFirstPCcomputerCode, -1, "FFFF-FFFF"},  // all bits set: no sign on either half
      // 2026-12-12 23:15 packed: year 2026 << 20 | 12 << 16 | 12 << 11 | 23 << 6 | 15.
      {tvFirstPCtimeAndDate, (2026 << 20) | (12 << 16) | (12 << 11) | (23 << 6) | 15,
       "2026-12-12 23:15"},
      {tvLastChangesPCtimeAndDate, (2001 << 20) | (1 << 16) | (2 << 11) | (3 << 6) | 4,
       "2001-01-02 03:04"},
      {At(tvLastChangesPCtimeAndDate, 4), 0, "0000-00-00 00:00"},
      // Converter counts as volts: x 5 / 255 in the display format "%.2f V".
      {tvPanelLedThreshold0, 190, "3.73 V"},
      {tvPanelLedThreshold1, 0, "0.00 V"},
      {tvPanelLedThreshold3, 255, "5.00 V"},
      {tvPanelLedThreshold2, 51, "1.00 V"},
      // Whole numbers through "%d", whatever the conversion.
      {At(tvCorrTgas, cpRange), -10, "-10"},
      {At(tvCorrRpm, 3 * cpFieldCount + cpRange), 1500, "1500"},
      {At(tvCorrPsys, 19 * cpFieldCount + cpValue), -128, "-128"},
      {At(tvCorrTred, cpValue), 7, "7"},
  };
  for (const TCase& c : cases) {
    // The trace names the variable and the value put, so a failing row can be found in the table.
    SCOPED_TRACE(DescriptorBareName(kTrelStateVars[c.Var]) + " = " + std::to_string(c.Value));
    Put(c.Var, c.Value);
    EXPECT_EQ(State.Var(c.Var).Formatted(), c.Text);
  }
}

TEST_F(TrelStateRulesTest, PanelThresholdsShowTheirDefaultsAsVolts) {
  // No Put here: these are the defaults, counts 190 and 40, and 40 × 5 / 255 = 0.784 shows as
  // 0.78.
  EXPECT_EQ(State.Var(tvPanelLedThreshold0).Formatted(), "3.73 V");  // 190
  EXPECT_EQ(State.Var(tvPanelLedThreshold3).Formatted(), "0.78 V");  // 40
  EXPECT_EQ(State.Var(tvPanelLedThreshold0).IntValue(), 190) << "the value stays the count";
}

TEST(TrelTextRules, PcTimePacksAndUnpacksEveryField) {
  const TPCtime times[] = {
      {2026, 12, 12, 23, 15}, {0, 0, 0, 0, 0},
      {4095, 15, 31, 31, 63},  // every bit of every field
      {2000, 2, 29, 0, 59},   {1999, 1, 1, 12, 0},
  };
  for (const TPCtime& t : times) {
    const TPCtime back = UnpackPCtime(PackPCtime(t));
    EXPECT_EQ(back.Year, t.Year);
    EXPECT_EQ(back.Month, t.Month);
    EXPECT_EQ(back.Day, t.Day);
    EXPECT_EQ(back.Hour, t.Hour);
    EXPECT_EQ(back.Minute, t.Minute);
  }
  // 2026 << 20 = 0x7EA00000; adding 0xC0000, 0x6000, 0x5C0 and 0xF gives 0x7EAC65CF.
  EXPECT_EQ(PackPCtime({2026, 12, 12, 23, 15}), 0x7EAC65CFu);
  EXPECT_EQ(FormatPCtime(0x7EAC65CFu), "2026-12-12 23:15");
  // All ones unpack to the largest value of each field, and these show even though they are no
  // real date.
  EXPECT_EQ(FormatPCtime(0xFFFFFFFFu), "4095-15-31 31:63") << "shown as stored, not refused";
}

TEST_F(TrelStateRulesTest, FuelTypeIsNamedOnlyForACompatibleModule) {
  struct TCase {
    int Value;
    bool Compatible;
    const char* Text;
  };
  const TCase cases[] = {
      {1, true, "LPG"},   {2, true, "CNG"}, {3, true, "? [3]"},
      {0, true, "? [0]"}, {1, false, "?"},  {3, false, "?"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Value) + (c.Compatible ? " compatible" : " not compatible"));
    Context.Compatible = c.Compatible;
    // The value is set directly, and Text refreshes the variable so the changed compatibility
    // takes effect.
    State.Var(tvConfigFuelType).SetIntValue(c.Value);
    EXPECT_EQ(Text(tvConfigFuelType), c.Text);
  }
  State.SetContext(nullptr);
  EXPECT_EQ(Text(tvConfigFuelType), "?") << "no module at all";
}

TEST_F(TrelStateRulesTest, SensorInputAndSwitchTemperatureShowDashesWhenNotAvailable) {
  // The readings are put once. Only the input type and the release change between cases.
  Put(tvRealPressureSensorInputValue, 1.25);
  Put(tvRealCalcSwitchTemp, 42.5);
  struct TCase {
    int InputType;
    char Release;
    const char* InputText;
    const char* SwitchTempText;
  };
  const TCase cases[] = {
      {255, 'J', "----", "42.5"}, {1, 'J', "1.25", "42.5"},
      {5, 'K', "1.25", "42.5"},   {0, 'I', "1.25", "----"},  // only the type 255 disables the input
      {255, 'A', "----", "----"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.InputType) + " release " + c.Release);
    Context.Release = c.Release;
    State.Var(tvConfigPressureSensorInputType).SetIntValue(c.InputType);
    EXPECT_EQ(Text(tvRealPressureSensorInputValue), c.InputText);
    EXPECT_EQ(Text(tvRealCalcSwitchTemp), c.SwitchTempText);
  }
}

TEST_F(TrelStateRulesTest, ReadingsAreColouredByTheirRules) {
  struct TCase {
    const char* Label;
    TTrelStateVar Var;
    double Value;
    TValues Others;  // the other variables the rule reads
    char Release;
    TColor Colour;
  };
  // Olive marks a reading between its threshold and 50 for Tred, and above 1.1 for Pcol. Green
  // marks a sensor input in range.
  const TColor red = kColorRed, olive = kColorOlive, green = kColorGreen, own = kOwnColour;
  // Tred's threshold is the ECU's switch temperature from release J on, the
  // configured one before it: the two are set apart so a case shows which.
  const TValues tredThreshold = {{tvRealCalcSwitchTemp, 30}, {tvConfigSwitchingTemp, 40}};
  // On gas, with the idle model in charge and nothing wrong: Psys is fine.
  const TValues idleModel = {{tvRealSystemState, 3},       {tvModelBitOptions, 0x02},
                             {tvIdlePointIsReady, 1},      {tvRealPanelOutputs, 0x04},
                             {tvRealSystemStateFlags3, 0}, {tvConfigMinimalPressure, 2}};
  // The appended pair is put after the base pairs, so it overrides the base's value for that
  // variable.
  const auto idleModelWith = [&](TTrelStateVar Var, double Value) {
    TValues v = idleModel;
    v.emplace_back(Var, Value);
    return v;
  };
  const TCase cases[] = {
      {"RPM 0", tvRealRPM, 0, {}, 'K', red},
      {"RPM running", tvRealRPM, 800, {}, 'K', own},
      {"Tred below the threshold", tvRealTred, 29.9, tredThreshold, 'J', red},
      {"Tred at the threshold", tvRealTred, 30, tredThreshold, 'J', own},
      {"Tred a degree above", tvRealTred, 31, tredThreshold, 'J', olive},
      {"Tred just below 50", tvRealTred, 49.9, tredThreshold, 'J', olive},
      {"Tred at 50", tvRealTred, 50, tredThreshold, 'J', own},
      {"Tred hot", tvRealTred, 80, tredThreshold, 'J', own},
      {"Tred before J: configured threshold", tvRealTred, 35, tredThreshold, 'I', red},
      {"Tred before J at it", tvRealTred, 40, tredThreshold, 'I', own},
      {"Tred before J above it", tvRealTred, 41, tredThreshold, 'I', olive},
      {"Tgas below 0", tvRealTgas, -0.1, {}, 'K', red},
      {"Tgas at 0", tvRealTgas, 0, {}, 'K', own},
      {"Tgas at 90", tvRealTgas, 90, {}, 'K', own},
      {"Tgas above 90", tvRealTgas, 90.01, {}, 'K', red},
      {"PCB at 100", tvRealTempPCB, 100, {}, 'K', own},
      {"PCB above 100", tvRealTempPCB, 100.1, {}, 'K', red},
      {"supply 10.99 from H", tvRealSupplyVoltage, 10.99, {}, 'H', red},
      {"supply 11 from H", tvRealSupplyVoltage, 11, {}, 'H', own},
      {"supply 11.2 from H", tvRealSupplyVoltage, 11.2, {}, 'H', own},
      {"supply 11.2 before H", tvRealSupplyVoltage, 11.2, {}, 'G', red},
      {"supply 11.5 before H", tvRealSupplyVoltage, 11.5, {}, 'G', own},
      {"Psys state 5 at the minimum",
       tvRealPsys,
       1.0,
       {{tvRealSystemState, 5}, {tvConfigMinimalPressure, 1.0}},
       'K',
       own},
      {"Psys state 5 below the minimum",
       tvRealPsys,
       0.99,
       {{tvRealSystemState, 5}, {tvConfigMinimalPressure, 1.0}},
       'K',
       red},
      {"Psys state 5 above the minimum",
       tvRealPsys,
       2.5,
       {{tvRealSystemState, 5}, {tvConfigMinimalPressure, 1.0}},
       'K',
       own},
      {"Psys state 2",
       tvRealPsys,
       3.0,
       {{tvRealSystemState, 2}, {tvConfigMinimalPressure, 1.0}},
       'K',
       red},
      {"Psys state 4",
       tvRealPsys,
       3.0,
       {{tvRealSystemState, 4}, {tvConfigMinimalPressure, 1.0}},
       'K',
       red},
      {"Psys idle model", tvRealPsys, 1.0, idleModel, 'K', own},
      {"Psys idle model, panel bit 16", tvRealPsys, 1.0, idleModelWith(tvRealPanelOutputs, 0x10),
       'K', own},
      {"Psys idle model, malfunction", tvRealPsys, 1.0,
       idleModelWith(tvRealSystemStateFlags3, 0x10), 'K', red},
      {"Psys idle model, other flags", tvRealPsys, 1.0,
       idleModelWith(tvRealSystemStateFlags3, 0xEF), 'K', own},
      {"Psys idle model, panel bit 1 only", tvRealPsys, 1.0,
       idleModelWith(tvRealPanelOutputs, 0x01), 'K', red},
      {"Psys idle model, panel bit 32 only", tvRealPsys, 1.0,
       idleModelWith(tvRealPanelOutputs, 0x20), 'K', red},
      {"Psys idle model, no auto verification", tvRealPsys, 1.0,
       idleModelWith(tvModelBitOptions, 0x01), 'K', red},
      {"Psys idle model, idle point not ready", tvRealPsys, 1.0,
       idleModelWith(tvIdlePointIsReady, 0), 'K', red},
      {"Psys idle model, state 4", tvRealPsys, 1.0, idleModelWith(tvRealSystemState, 4), 'K', red},
      {"Pcol below 0.2", tvRealPcol, 0.19, {}, 'K', red},
      {"Pcol at 0.2", tvRealPcol, 0.2, {}, 'K', own},
      {"Pcol at 1.1", tvRealPcol, 1.1, {}, 'K', own},
      {"Pcol above 1.1", tvRealPcol, 1.11, {}, 'K', olive},
      {"input 1 high",
       tvRealPressureSensorInputValue,
       0.501,
       {{tvConfigPressureSensorInputType, 1}},
       'K',
       red},
      {"input 1 at 0.5",
       tvRealPressureSensorInputValue,
       0.5,
       {{tvConfigPressureSensorInputType, 1}},
       'K',
       green},
      {"input 2 high",
       tvRealPressureSensorInputValue,
       2.6,
       {{tvConfigPressureSensorInputType, 2}},
       'K',
       red},
      {"input 2 at 2.5",
       tvRealPressureSensorInputValue,
       2.5,
       {{tvConfigPressureSensorInputType, 2}},
       'K',
       green},
      {"input 3 low",
       tvRealPressureSensorInputValue,
       2.4,
       {{tvConfigPressureSensorInputType, 3}},
       'K',
       red},
      {"input 3 at 2.5",
       tvRealPressureSensorInputValue,
       2.5,
       {{tvConfigPressureSensorInputType, 3}},
       'K',
       green},
      {"input 4 high",
       tvRealPressureSensorInputValue,
       1.3,
       {{tvConfigPressureSensorInputType, 4}},
       'K',
       red},
      {"input 4 at 1.2",
       tvRealPressureSensorInputValue,
       1.2,
       {{tvConfigPressureSensorInputType, 4}},
       'K',
       green},
      {"input 5",
       tvRealPressureSensorInputValue,
       4.9,
       {{tvConfigPressureSensorInputType, 5}},
       'K',
       own},
      {"input disabled",
       tvRealPressureSensorInputValue,
       4.9,
       {{tvConfigPressureSensorInputType, 255}},
       'K',
       own},
  };
  // State carries over from case to case, so each case re-puts every other input its rule reads.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Context.Release = c.Release;
    // The inputs are put before the reading, so they are in place when the reading's colour is
    // asked for.
    Put(c.Others);
    Put(c.Var, c.Value);
    EXPECT_EQ(State.Var(c.Var).GetColor(kOwnColour), c.Colour);
  }
}

// While the device is incompatible, a firmware update runs or the injector
// test does, readings keep their own colour; the sensor input still shows
// whether its voltage is in range.
TEST_F(TrelStateRulesTest, ColouringNotAllowedLeavesAllButTheSensorInput) {
  // With colouring refused, even an RPM of 0, 9 V supply and a PCB at 120 keep their own colour.
  Context.Colouring = false;
  Put({{tvRealRPM, 0},
       {tvRealTgas, -5},
       {tvRealTempPCB, 120},
       {tvRealSupplyVoltage, 9},
       {tvRealPcol, 0},
       {tvRealSystemState, 2},
       {tvRealPsys, 0},
       {tvRealCalcSwitchTemp, 30},
       {tvRealTred, 10},
       {tvConfigPressureSensorInputType, 1},
       {tvRealPressureSensorInputValue, 0.9}});
  for (TTrelStateVar v : {tvRealRPM, tvRealTgas, tvRealTempPCB, tvRealSupplyVoltage, tvRealPcol,
                          tvRealPsys, tvRealTred}) {
    EXPECT_EQ(State.Var(v).GetColor(kOwnColour), kOwnColour) << State.Var(v).Name();
  }
  // Type 1 with 0.9 V is above its 0.5 V limit, and this check is still applied.
  EXPECT_EQ(State.Var(tvRealPressureSensorInputValue).GetColor(kOwnColour), kColorRed);
  State.SetContext(nullptr);
  EXPECT_EQ(State.Var(tvRealRPM).GetColor(kOwnColour), kOwnColour) << "no module at all";
}

// A value loaded from a settings file that the connected release cannot
// take becomes 1, and the loader hears that it was changed.
TEST_F(TrelStateRulesTest, LoadedValuesTheReleaseCannotTakeBecomeOne) {
  struct TCase {
    TTrelStateVar Var;
    char Release;
    int Loaded;
    bool Changed;
    int Kept;
  };
  // Before release D, an RPM source above 3 becomes 1. Before J, a driver panel type of 3 becomes
  // 1. Later releases keep the loaded value.
  const TCase cases[] = {
      {tvConfigRpmSource, 'C', 4, true, 1},  {tvConfigRpmSource, 'C', 7, true, 1},
      {tvConfigRpmSource, 'C', 3, false, 3}, {tvConfigRpmSource, 'D', 4, false, 4},
      {tvConfigRpmSource, 'K', 6, false, 6}, {tvDriverPanelType, 'I', 3, true, 1},
      {tvDriverPanelType, 'I', 2, false, 2}, {tvDriverPanelType, 'J', 3, false, 3},
      {tvDriverPanelType, 'K', 4, false, 4},
  };
  for (const TCase& c : cases) {
    TVariable& v = State.Var(c.Var);
    SCOPED_TRACE(v.Name() + " " + std::to_string(c.Loaded) + " on release " + c.Release);
    Context.Release = c.Release;
    v.SetIntValue(c.Loaded);
    // The validator must exist for these variables. It returns true only when it changed the
    // value.
    ASSERT_TRUE(v.OnValidateValue());
    EXPECT_EQ(v.OnValidateValue()(v), c.Changed);
    EXPECT_EQ(v.IntValue(), c.Kept);
    EXPECT_EQ(v.RawData()[0], c.Kept) << "the bytes sent carry the corrected value";
  }
}

// A change of the system state is told to the gas pressure, whose colour
// depends on it: a listener showing Psys sees its new colour at once.
TEST_F(TrelStateRulesTest, SystemStateChangeRetellsTheGasPressure) {
  // Psys 1.5 lies above the minimum of 1.0, but state 2 makes it red.
  Put({{tvConfigMinimalPressure, 1.0}, {tvRealSystemState, 2}, {tvRealPsys, 1.5}});
  std::vector<std::pair<TVariableReasonChange, TColor>> heard;
  TVariable& psys = State.Var(tvRealPsys);
  const TVariableSubscription sub =
      psys.SubscribeChange([&](TVariable& V, TVariableReasonChange R) {
        heard.emplace_back(R, V.GetColor(kOwnColour));
      });
  // State 2 to 5: Psys hears one internal change and is now uncoloured.
  Put(tvRealSystemState, 5);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, vcInternal);
  EXPECT_EQ(heard[0].second, kOwnColour) << "on gas above the minimum pressure";
  // Putting the same state again changes nothing, so no notification is sent.
  Put(tvRealSystemState, 5);
  EXPECT_EQ(heard.size(), 1u) << "a steady state tells nothing";
  // State 1 makes Psys red again, and the listener hears that new colour.
  Put(tvRealSystemState, 1);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].second, kColorRed);
}

// In the user-interface state a change of the input type is told to the
// sensor input, whose text and colour depend on it.
TEST(TrelUIStateRules, InputTypeChangeRetellsTheSensorInput) {
  TGlobalDevState devParent, uiParent;
  TDevStateTrel dev(&devParent);
  // The user-interface state is built on the device state, and both need the context for their
  // rules.
  TUIStateTrel ui(&uiParent, dev);
  TFakeContext context;
  dev.SetContext(&context);
  ui.SetContext(&context);
  TVariable& input = ui.Var(tvRealPressureSensorInputValue);
  input.SetDoubleValue(0.75);
  std::vector<std::string> heard;
  const TVariableSubscription sub = input.SubscribeChange(
      [&](TVariable& V, TVariableReasonChange) { heard.push_back(V.Formatted()); });
  // Type 255 is the default, so the input starts as dashes.
  ASSERT_EQ(ui.Var(tvConfigPressureSensorInputType).IntValue(), 255);
  EXPECT_EQ(input.Formatted(), "----");
  ui.Var(tvConfigPressureSensorInputType).SetIntValue(1);
  // Changing the type to 1 re-tells the input, which now shows its value and turns red, since 0.75
  // is above 0.5.
  ASSERT_EQ(heard, std::vector<std::string>{"0.75"});
  EXPECT_EQ(input.GetColor(kOwnColour), kColorRed);
  ui.Var(tvConfigPressureSensorInputType).SetIntValue(255);
  // Back to 255, the input shows dashes again and loses its colour.
  EXPECT_EQ(heard, (std::vector<std::string>{"0.75", "----"}));
  EXPECT_EQ(input.GetColor(kOwnColour), kOwnColour);
}

}  // namespace
}  // namespace trel
