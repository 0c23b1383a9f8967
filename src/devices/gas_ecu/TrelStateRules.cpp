/*
 * Installs the display, colour and validation rules of a gas ECU state's variables, and holds the
 * formatters behind the shared text rules. InstallStateRules puts text, colour and validation
 * callbacks on a TDevStateTrel, and each callback captures the state by reference, so the state
 * must outlive its variables' callbacks. InstallUIStateRules adds after-change rules to a
 * TUIStateTrel that reformat the map-correction breakpoints and refresh the sensor input. Each
 * TTrelTextRules accessor builds one static conversion on its first call and returns it by
 * reference. Most state rules ask the state's context first and use a fallback when there is none.
 */
#include "devices/gas_ecu/TrelStateRules.h"

#include <cmath>

#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/MapCorrs.h"
#include "model/Formatting.h"

namespace trel {

namespace {

// A state's own rule needs its state and the module behind it.
bool Compatible(const TDevStateTrel& State) {
  return State.Context() && State.Context()->StateModuleCompatible();
}
// A missing context counts as an older release, so rules asking for a release take their older
// branch ("----" texts, older limits).
bool ReleaseAtLeast(const TDevStateTrel& State, std::string_view Letter) {
  return State.Context() && State.Context()->StateReleaseAtLeast(Letter);
}
bool ColouringAllowed(const TDevStateTrel& State) {
  return State.Context() && State.Context()->StateColouringAllowed();
}

// The flags variable is read as an integer; the result is true if any bit of the mask is set, so a
// mask of several bits means "any of them".
bool BitSet(const TVariable& Flags, std::uint32_t Mask) {
  return (static_cast<std::uint32_t>(Flags.IntValue()) & Mask) != 0;
}

void InstallTexts(TDevStateTrel& S) {
  // Without a compatible module the fuel type reads "?"; an unknown code shows its number, e.g. 7
  // gives "? [7]".
  S.Var(tvConfigFuelType).SetOnValueToString([&S](TVariable& V, std::string& Text) {
    if (!Compatible(S)) {
      Text = "?";
      return;
    }
    switch (V.IntValue()) {
      case 1:
        Text = Translate("LPG");
        break;
      case 2:
        Text = Translate("CNG");
        break;
      default:
        Text = StrFormat("? [%d]", V.IntValue());
    }
  });
  S.Var(tvRealPressureSensorInputValue).SetOnValueToString([&S](TVariable&, std::string& Text) {
    // Type 255 blanks the value; any other type keeps the text the variable already produced.
    if (S.Var(tvConfigPressureSensorInputType).IntValue() == 255) Text = "----";
  });
  S.Var(tvRealCalcSwitchTemp).SetOnValueToString([&S](TVariable&, std::string& Text) {
    // Before release J the calculated switching temperature is shown as "----".
    if (!ReleaseAtLeast(S, "J")) Text = "----";
  });
}

// Colour rules act only while colouring is allowed; the sensor-input rule
// acts regardless.
void Colour(TDevStateTrel& S, TTrelStateVar Index, std::function<void(double, TColor&)> Rule) {
  // When colouring is not allowed, or the rule picks nothing, the colour passed in stays as it is.
  S.Var(Index).SetOnValueToColor([&S, Rule = std::move(Rule)](TVariable& V, TColor& Color) {
    if (ColouringAllowed(S)) Rule(V.DoubleValue(), Color);
  });
}

void InstallColours(TDevStateTrel& S) {
  Colour(S, tvRealRPM, [](double V, TColor& C) {
    if (V == 0) C = kColorRed;
  });
  Colour(S, tvRealTred, [&S](double V, TColor& C) {
    // From release J the limit is the calculated switching temperature, before it the configured
    // one. With a limit of 35: 30 is red, 40 olive, 55 unchanged, and exactly 35 unchanged.
    const double x = ReleaseAtLeast(S, "J") ? S.Var(tvRealCalcSwitchTemp).DoubleValue()
                                            : S.Var(tvConfigSwitchingTemp).DoubleValue();
    if (V < x)
      C = kColorRed;
    else if (V > x && V < 50)
      C = kColorOlive;
  });
  Colour(S, tvRealTgas, [](double V, TColor& C) {
    if (V < 0 || V > 90) C = kColorRed;
  });
  Colour(S, tvRealTempPCB, [](double V, TColor& C) {
    if (V > 100) C = kColorRed;
  });
  Colour(S, tvRealSupplyVoltage, [&S](double V, TColor& C) {
    // From release H the low-voltage limit is 11.0 V, before it 11.5 V, so 11.2 V is red only on
    // older releases.
    if (V < (ReleaseAtLeast(S, "H") ? 11.0 : 11.5)) C = kColorRed;
  });
  Colour(S, tvRealPsys, [&S](double V, TColor& C) {
    // On gas with the idle model in charge the ECU reports the petrol state;
    // the pressure is fine then.
    const int state = S.Var(tvRealSystemState).IntValue();
    // All five must hold: state 3, model option bit 0x02, an idle point that is ready, any panel
    // output bit from 0x02 to 0x10, and bit 0x10 of the third state flags clear.
    const bool modelRunsOnGas = state == 3 && BitSet(S.Var(tvModelBitOptions), 0x02) &&
                                S.Var(tvIdlePointIsReady).IntValue() > 0 &&
                                BitSet(S.Var(tvRealPanelOutputs), 0x02 | 0x04 | 0x08 | 0x10) &&
                                !BitSet(S.Var(tvRealSystemStateFlags3), 0x10);
    if (modelRunsOnGas) return;
    // In states up to 4 the pressure is always red; above 4 it is red only when below the
    // configured minimal pressure.
    if (state > 4) {
      if (S.Var(tvConfigMinimalPressure).DoubleValue() > V) C = kColorRed;
    } else {
      C = kColorRed;
    }
  });
  Colour(S, tvRealPcol, [](double V, TColor& C) {
    // Values from 0.2 to 1.1 keep their colour.
    if (V < 0.2)
      C = kColorRed;
    else if (V > 1.1)
      C = kColorOlive;
  });
  // Set directly rather than through Colour, so it ignores whether colouring is allowed. Each
  // known input type has its own limit and the value turns red or green, e.g. type 2 with 3.0 is
  // red and with 2.0 green; other types, 5 and 255 among them, leave the colour alone.
  S.Var(tvRealPressureSensorInputValue).SetOnValueToColor([&S](TVariable& Variable, TColor& C) {
    const double v = Variable.DoubleValue();
    bool red = false;
    switch (S.Var(tvConfigPressureSensorInputType).IntValue()) {
      case 1:
        red = v > 0.5;
        break;
      case 2:
        red = v > 2.5;
        break;
      case 3:
        red = v < 2.5;
        break;
      case 4:
        red = v > 1.2;
        break;
      default:
        return;
    }
    C = red ? kColorRed : kColorGreen;
  });
}

// A loaded value the connected release cannot take becomes one it can.
void Validate(TDevStateTrel& S, TTrelStateVar Index, std::string_view Release, int FirstInvalid) {
  S.Var(Index).SetOnValidateValue([&S, Release, FirstInvalid](TVariable& V) {
    // Returns false, keeping the value, when the release is new enough or the value is below
    // FirstInvalid; otherwise sets it to 1 and returns true. E.g. an RPM source of 4 on a release
    // before D becomes 1.
    if (ReleaseAtLeast(S, Release) || V.IntValue() < FirstInvalid) return false;
    V.SetIntValue(1);
    return true;
  });
}

}  // namespace

// Year takes 12 bits from bit 20, month 4 from bit 16, day 5 from bit 11, hour 5 from bit 6 and
// minute the low 6 bits; oversized fields are masked, not rejected. Hour 13 and minute 5 alone
// pack to 13 << 6 | 5 = 837.
std::uint32_t PackPCtime(const TPCtime& T) {
  return (static_cast<std::uint32_t>(T.Year) & 0xFFF) << 20 |
         (static_cast<std::uint32_t>(T.Month) & 0xF) << 16 |
         (static_cast<std::uint32_t>(T.Day) & 0x1F) << 11 |
         (static_cast<std::uint32_t>(T.Hour) & 0x1F) << 6 |
         (static_cast<std::uint32_t>(T.Minute) & 0x3F);
}

TPCtime UnpackPCtime(std::uint32_t P) {
  // The year takes every bit from 20 up with no mask; values made by PackPCtime hold at most 12
  // bits there.
  return {static_cast<int>(P >> 20), static_cast<int>(P >> 16 & 0xF),
          static_cast<int>(P >> 11 & 0x1F), static_cast<int>(P >> 6 & 0x1F),
          static_cast<int>(P & 0x3F)};
}

std::string FormatPCtime(std::uint32_t Packed) {
  const TPCtime t = UnpackPCtime(Packed);
  return FormatPlain("%.4d-%.2d-%.2d %.2d:%.2d", t.Year, t.Month, t.Day, t.Hour, t.Minute);
}

std::string FormatPCcomputerCode(std::uint32_t Code) {
  // The high and low 16 bits print as four hex digits each, e.g. 0x0001ABCD gives "0001-ABCD".
  return FormatPlain("%.4X-%.4X", Code >> 16, Code & 0xFFFF);
}

std::string FormatLongTimeSeconds(std::int64_t Seconds) {
  // Negative counts show as zero; days have no upper bound. 90061 s gives "1:01:01:01".
  const std::int64_t s = Seconds < 0 ? 0 : Seconds;
  return FormatPlain("%d:%.2d:%.2d:%.2d", s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
}

std::string FormatDeviceType(int Value, bool ShortForm) {
  static constexpr const char* kLong[] = {"UNKNOWN", "XDG128", "XS128", "G128", "XET256"};
  static constexpr const char* kShort[] = {"UNK", "XDG", "XS", "G", "XET"};
  // Values outside the table show "---"; 0 is the unknown entry.
  if (Value < 0 || Value >= static_cast<int>(std::size(kLong))) return "---";
  return ShortForm ? kShort[Value] : kLong[Value];
}

std::string FormatOptionsByte(int Value, bool ShortForm) {
  switch (Value) {
    case 0:
      return ShortForm ? "UNK" : "UNKNOWN";
    case 1:
      return ShortForm ? "Trelv1" : "Trel_ver1";
    default:
      return "---";
  }
}

const TValueToStringConversion& TTrelTextRules::DeviceType() {
  static const TValueToStringConversion rule(
      [](TVariable& V, std::string& Text) { Text = FormatDeviceType(V.IntValue(), false); });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::OptionsByte() {
  static const TValueToStringConversion rule(
      [](TVariable& V, std::string& Text) { Text = FormatOptionsByte(V.IntValue(), false); });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::PressureSensorInputType() {
  static const TValueToStringConversion rule([](TVariable& V, std::string& Text) {
    switch (V.IntValue()) {
      case 1:
        Text = Translate("Lambda 0 - 1 V");
        break;
      case 2:
        Text = Translate("Lambda 0 - 5 V");
        break;
      case 3:
        Text = Translate("Lambda 5 - 0 V");
        break;
      case 4:
        Text = Translate("Lambda 0.8 - 1.6 V");
        break;
      case 5:
        Text = Translate("Analog 0 - 5 V");
        break;
      default:
        Text = Translate("Disabled");
    }
  });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::LongTimeSeconds() {
  static const TValueToStringConversion rule(
      [](TVariable& V, std::string& Text) { Text = FormatLongTimeSeconds(V.IntValue()); });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::PCcomputerCode() {
  static const TValueToStringConversion rule([](TVariable& V, std::string& Text) {
    Text = FormatPCcomputerCode(static_cast<std::uint32_t>(V.IntValue()));
  });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::PCtimeAndDate() {
  static const TValueToStringConversion rule([](TVariable& V, std::string& Text) {
    Text = FormatPCtime(static_cast<std::uint32_t>(V.IntValue()));
  });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::GasLevelValue() {
  static const TValueToStringConversion rule([](TVariable& V, std::string& Text) {
    // Scales a raw 0–255 value onto 0–5 V, so 255 shows as 5 in the variable's format and 51 as 1.
    Text = FormatDisplay(RuntimeFormat(V.DisplayFormat()), V.DoubleValue() * 5.0 / 255.0);
  });
  return rule;
}

const TValueToStringConversion& TTrelTextRules::IntValue() {
  static const TValueToStringConversion rule([](TVariable& V, std::string& Text) {
    // std::lround rounds halves away from zero, so -2.5 shows as "-3" and 2.5 as "3".
    Text = FormatDisplay("%d", static_cast<std::int64_t>(std::lround(V.DoubleValue())));
  });
  return rule;
}

void InstallStateRules(TDevStateTrel& State) {
  InstallTexts(State);
  InstallColours(State);
  // RPM sources from 4 up need release D; driver panel types from 3 up need release J.
  Validate(State, tvConfigRpmSource, "D", 4);
  Validate(State, tvDriverPanelType, "J", 3);
  // The colour of the gas pressure follows the system state.
  State.Var(tvRealSystemState).SetAfterChangeRule(TAfterChangeSide::DevState, [&State](TVariable&) {
    // The Psys colour rule reads the system state, so the pressure is refreshed whenever that
    // state changes.
    State.Var(tvRealPsys).Refresh(true);
  });
}

// A new type or variant of the corrections map: both banks' breakpoints get
// the steps and the display of their axes (whole r/min, tenths otherwise).
void MapCorrsTypeChanged(TUIStateTrel& State) {
  // Each bank is done in turn: range steps first, then the breakpoint formats, and the local
  // values last.
  for (const int bank : {1, 2}) {
    TMapCorrs corrs(State, bank);
    corrs.UpdateRangeSteps();
    // Rpm axes show whole numbers; other axes show one decimal.
    const char* rows = MapRowKind(corrs.Type()) == TMapAxisKind::Rpm ? "%.0f" : "%.01f";
    const char* cols = MapColumnKind(corrs.Type()) == TMapAxisKind::Rpm ? "%.0f" : "%.01f";
    const TTrelStateVar localX =
        bank == 1 ? tvConfigMapCorrsBank1LocalRangeX : tvConfigMapCorrsBank2LocalRangeX;
    const TTrelStateVar localY =
        bank == 1 ? tvConfigMapCorrsBank1LocalRangeY : tvConfigMapCorrsBank2LocalRangeY;
    // Every one of the kSize breakpoints on both axes gets its axis format.
    for (std::size_t i = 0; i < TMapCorrs::kSize; ++i) {
      State.Var(localX, i).SetDisplayFormat(rows);
      State.Var(localY, i).SetDisplayFormat(cols);
    }
    corrs.UpdateLocalValues();
  }
}

void InstallUIStateRules(TUIStateTrel& State) {
  // A change of either bank's type or variant redoes both banks.
  for (const TTrelStateVar changed :
       {tvConfigMapCorrsBank1MapCorrsType, tvConfigMapCorrsBank2MapCorrsType,
        tvConfigMapCorrsBank1MapCorrsVariant, tvConfigMapCorrsBank2MapCorrsVariant})
    State.Var(changed).SetAfterChangeRule(TAfterChangeSide::UIState,
                                          [&State](TVariable&) { MapCorrsTypeChanged(State); });
  // The sensor input's text and colour follow its input type.
  State.Var(tvConfigPressureSensorInputType)
      .SetAfterChangeRule(TAfterChangeSide::UIState, [&State](TVariable&) {
        // Both the text and the colour rule of the sensor input read the input type, so a new type
        // needs a refresh.
        State.Var(tvRealPressureSensorInputValue).Refresh(true);
      });
}

}  // namespace trel
