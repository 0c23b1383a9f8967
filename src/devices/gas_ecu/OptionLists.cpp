/*
 * Builds one shared table of option lists for ECU settings variables. Each list is a set of
 * allowed values with optional texts and a minimum release, a whole-number range, or a marker that
 * the ECU keeps the value. The helpers in the anonymous namespace compose item vectors,
 * `BuildLists` assembles the table, and `WithIgnitionSequence` appends the per-cylinder
 * firing-order lists. `TrelOptionLists` builds the table on its first call; `FindOptionList` looks
 * lists up by name. `OfferedItems` and `CheckOption` apply the same release and injector-output
 * rules to filter or judge values, and `OptionText` maps a stored value back to its display text.
 */
#include "devices/gas_ecu/OptionLists.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "devices/gas_ecu/GasInjectors.h"
#include "devices/gas_ecu/ProductCustomisation.h"
#include "model/Formatting.h"
#include "model/Translator.h"

namespace trel {

namespace {

using TItems = std::vector<TOptionItem>;

// 65535 (or 255 for one byte) is the ECU's "disabled".
constexpr double kDisabledWord = 65535;
constexpr double kDisabledByte = 255;
constexpr const char* kDisabled = TrNoop("Disabled");

// Relative tolerance scaled by the magnitude of `B`, with a floor of an absolute 1e-6. For `B` =
// 65535 the allowed difference is about 0.066, so the sentinel values still match exactly enough
// while 0.1-step values computed in floating point compare equal.
bool Same(double A, double B) { return std::fabs(A - B) <= 1e-6 * std::max(1.0, std::fabs(B)); }

// From, From + Step, ... To, counted in whole steps so that 0.1 steps do
// not drift.
TItems Steps(double From, double To, double Step) {
  TItems items;
  // The step count is rounded rather than truncated: for `Steps(0.7, 2.0, 0.1)`, 1.3 / 0.1
  // evaluates just under 13, and `lround` gives 13, so 14 items run from 0.7 to 2.0. When `To` <
  // `From` the count is negative and the list is empty.
  const long count = std::lround((To - From) / Step);
  // Each value is computed from `From + i * Step` and rounded to 6 decimals, so error does not
  // accumulate from item to item.
  for (long i = 0; i <= count; ++i)
    items.push_back({std::round((From + i * Step) * 1e6) / 1e6, {}, 0});
  return items;
}

// Keeps the given order and any duplicates; texts are empty, so `OptionText` formats the number
// itself.
TItems Values(std::initializer_list<double> List) {
  TItems items;
  for (const double value : List) items.push_back({value, {}, 0});
  return items;
}

// Concatenates in order with no sorting or de-duplication, so the order of the parts is the order
// the list is shown in.
TItems Join(std::initializer_list<TItems> Parts) {
  TItems items;
  for (const TItems& part : Parts) items.insert(items.end(), part.begin(), part.end());
  return items;
}

// Items the list shows in one unit and the ECU takes in another: "0.5" s
// for 500 ms.
TItems Scaled(TItems Shown, double Factor) {
  // The text is taken from the shown value before the value is multiplied, e.g. 0.5 with `Factor`
  // 1000 shows "0.5" and stores 500. Any preset text is overwritten, which is why the callers join
  // `Disabled` outside `Scaled`.
  for (TOptionItem& item : Shown) {
    item.Text = FloatToText(item.Value);
    item.Value = std::round(item.Value * Factor * 1e6) / 1e6;
  }
  return Shown;
}

// A single item holding the sentinel with the "Disabled" text and `Since` 0, so it is offered in
// every release.
TItems Disabled(double Value) { return {{Value, kDisabled, 0}}; }

// Texts for the values 1, 2, ... (a list bound by index + 1).
TItems Named(std::initializer_list<const char*> Texts, double First = 1) {
  TItems items;
  // `First` defaults to 1, so `Named({"LPG", "CNG"})` stores 1 for LPG and 2 for CNG. Successive
  // texts take consecutive values.
  double value = First;
  for (const char* text : Texts) items.push_back({value++, text, 0});
  return items;
}

// Tags items whose value lies in [`AtOrAbove`, `Below`) as needing release `Release`; other items
// keep their tag. For example, `From(Values({1,2,3,4,5,6,8}), 'G', 1, 3)` tags only 1 and 2. The
// default `Below` leaves the range open upward.
TItems From(TItems Items, char Release, double AtOrAbove, double Below = 1e9) {
  for (TOptionItem& item : Items)
    if (item.Value >= AtOrAbove && item.Value < Below) item.Since = Release;
  return Items;
}

// An item list with zero bounds and no injector-output limit.
TOptionList List(const char* Variable, TItems Items) {
  return {Variable, TOptionKind::Items, std::move(Items), 0, 0, false};
}

// No items; `CheckOption` accepts whole numbers between the two bounds inclusive, and `OptionText`
// returns an empty text for any value.
TOptionList Range(const char* Variable, double Minimum, double Maximum) {
  return {Variable, TOptionKind::Range, {}, Minimum, Maximum, false};
}

// The codes the product offers, with their names.
template <class TName>
TItems Codes(std::span<const std::uint8_t> Offered, TName Name) {
  // The order and choice of codes come from the product's span, and each text comes from the
  // callback, e.g. `Codes({2}, f)` yields one item valued 2 named `f(2)`.
  TItems items;
  for (const std::uint8_t code : Offered) items.push_back({double(code), Name(code), 0});
  return items;
}

// Indexed by code through `NameOr`, so a code's name is the entry at that position.
constexpr const char* kReducerTempSensorNames[] = {"4.7k", "2.2k", "10k", "3.3k"};
constexpr const char* kPressureSensorNames[] = {"CCT5-D/CCT4-D", "CCT6-D", "CCT6"};

// Entry 0 doubles as the fallback text in `DriverPanelTypeText`.
constexpr const char* kPanelTypeNames[] = {
    TrNoop("Unknown"),
    TrNoop("Lx4: square, 4 LEDs"),
    TrNoop("Lx5: round, 5 LEDs"),
    TrNoop("..Lx6: uP, round, 5 LEDs"),
    TrNoop("Lx7: round, RGB LEDs"),
    TrNoop("..Lx7-RF: wireless, RGB LEDs"),
};

template <std::size_t N>
std::string NameOr(const char* const (&Names)[N], int Code) {
  // Codes outside the table, negative or ≥ N, show as their decimal number, e.g. code 7 with the
  // 4-entry sensor table gives "7".
  return Code >= 0 && Code < int(N) ? Names[Code] : std::to_string(Code);
}

// Lists appear in the order of their settings groups. Disabled sentinels use the word or the byte
// form to match each variable. `ConfigCylindersCount` is the only entry built with the
// injector-output limit switched on, and its counts 1 and 2 also need release 'G'.
std::vector<TOptionList> BuildLists() {
  // The product customisation decides which injectors, sensors, gas level sensors and driver
  // panels are offered.
  const TProductCustomisation& product = kProductCustomisation;
  const TItems upTo5Seconds = Join({Values({0}), Steps(100, 900, 100), Steps(1000, 5000, 1000)});
  // clang-format off
  return {
      // Installation
      List("ConfigFuelType",            Named({TrNoop("LPG"), TrNoop("CNG")})),
      List("ConfigGasInjectors",        Codes(product.GasInjectors, [](int c) { return std::string(kGasInjectors[std::size_t(c)].Name); })),
      {"ConfigCylindersCount", TOptionKind::Items, From(Values({1, 2, 3, 4, 5, 6, 8}), 'G', 1, 3), 0, 0, true},
      List("ConfigInjectionSystem",     Named({TrNoop("Sequential"), TrNoop("Semi-Sequential"), TrNoop("Fullgroup"), TrNoop("Other")})),
      List("ConfigRpmSource",           From(Named({TrNoop("Wire not connected"), TrNoop("RPM signal"), TrNoop("Signal \"engine running\""), TrNoop("Camshaft sensor")}), 'D', 4)),
      List("ConfigIgnitionSystem",      Named({TrNoop("1 coil per 1 cylinder (1:1)"), TrNoop("DIS (/2)"), TrNoop("Rev counter"), TrNoop("Rev counter 2")})),
      List("ConfigWorkingPressure",     Steps(0.7, 2.0, 0.1)),
      List("ConfigReducerTempSensor",   Codes(product.ReducerTempSensors, [](int c) { return NameOr(kReducerTempSensorNames, c); })),
      List("ConfigPressureSensor",      Codes(product.PressureSensors, [](int c) { return NameOr(kPressureSensorNames, c); })),
      List("ConfigPressureSensorInputType", Join({Disabled(kDisabledByte), Named({TrNoop("Lambda 0 - 1 V"), TrNoop("Lambda 0 - 5 V"), TrNoop("Lambda 5 - 0 V"), TrNoop("Lambda 0.8 - 1.6 V"), TrNoop("Analog 0 - 5 V")})})),
      List("ConfigRpmAvgSamplesCount",  Values({1, 2, 3, 4, 8, 16})),
      // Switching to gas
      List("ConfigSwitchingTemp",       Steps(20, 50, 5)),
      List("ConfigSwitchingRpm",        Join({Steps(400, 1000, 50), Steps(1200, 2000, 200)})),
      List("ConfigSwitchingDelay",      Values({0, 1, 2, 3, 4, 5, 10, 20, 30, 40, 50, 60, 90, 120, 180, 240})),
      List("ConfigValveOpenTime",       Scaled(Values({0, 1, 2, 3, 4, 5, 10, 20, 30}), 1000)),
      List("ConfigCylinderSwitchTime",  Scaled(Join({Values({0}), Steps(0.1, 0.9, 0.1), Steps(1, 5, 1)}), 1000)),
      List("ConfigFuelOverlapCycles",   Join({Disabled(kDisabledByte), Steps(1, 10, 1)})),
      List("ConfigFuelOverlapTime",     Steps(2, 8, 1)),
      List("ConfigInjectorsHeatingTemp", Join({Disabled(kDisabledWord), Steps(0, 50, 5)})),
      List("ConfigHotStartTemp",        Steps(35, 70, 5)),
      // Switching to petrol
      List("ConfigMinimalPressure",     Steps(0.4, 1.4, 0.1)),
      List("ConfigMinimalPressureDelay", Scaled(Join({Steps(0.1, 0.9, 0.1), Values({1}), Steps(1.5, 5, 0.5)}), 1000)),
      List("ConfigPetrolSeqReturnTime", Join({Disabled(kDisabledWord), Scaled(Join({Steps(0.1, 0.9, 0.1), Steps(1, 5, 1)}), 1000)})),
      // Engine options
      List("ConfigMicroInjectionTime",  Join({Disabled(kDisabledWord), Steps(0.2, 2.6, 0.1)})),
      // Strategies
      Range("ConfigAccelerationCorrect", -20, 20),
      Range("ConfigAccelerationAggressiveness", 3, 8),
      List("ConfigPetrolAddRpmMin",     Join({Disabled(kDisabledWord), Steps(500, 1000, 100), Values({1250, 1500}), Steps(2000, 4000, 500), Steps(4100, 5000, 100)})),
      List("ConfigPetrolAddRpmMax",     Join({Steps(800, 2000, 200), Steps(2500, 9000, 500)})),
      List("ConfigPetrolAddTbMin",      Steps(1, 25, 1)),
      List("ConfigPetrolAddTbValue",    Steps(1, 10, 0.5)),
      Range("ConfigPetrolAddPetrolTimeDiv", 0, 9),
      List("ConfigCutOffPressLettingOff", Join({Disabled(kDisabledWord), Steps(1.8, 3.0, 0.1)})),
      List("ConfigCutOffEnrichTg",      Join({Disabled(kDisabledWord), Steps(1, 10, 1)})),
      List("ConfigCutOffEnrichRpm",     Join({Steps(1000, 1500, 100), Values({2000, 2200, 2500, 2700, 3000, 3200, 3500})})),
      Range("ConfigInjectionSystemCorr", -50, 50),
      List("ConfigNumberOfShiftedIgnitions", Join({Disabled(kDisabledByte), Values({1, 2})})),
      Range("ConfigPollPetrolReadingsFilter", 1, 10),
      List("ConfigAutoRetRpmMin",       Join({Disabled(kDisabledWord), Steps(400, 2000, 25)})),
      List("ConfigAutoRetRpmMax",       Join({Disabled(kDisabledWord), Steps(3000, 8000, 250)})),
      List("ConfigAutoRetTbMax",        Join({Disabled(kDisabledWord), Steps(10, 30, 1)})),
      List("ConfigAutoRetLoadTbMax",    Join({Disabled(kDisabledByte), Steps(50, 95, 5)})),
      List("ConfigAutoRetLoadEngineMax", Join({Disabled(kDisabledByte), Steps(50, 95, 5)})),
      List("ConfigAutoRetPcolMin",      Join({Disabled(kDisabledByte), Steps(0.2, 1.0, 0.1)})),
      List("ConfigAutoRetTgasMin",      Join({Disabled(kDisabledWord), Steps(-10, 10, 1)})),
      List("ConfigAutoRetTgasLoadType", Named({TrNoop("and load (petrol) >"), TrNoop("and engine load >")})),
      List("ConfigAutoRetTredLoadType", Named({TrNoop("and load (petrol) >"), TrNoop("and engine load >")})),
      List("ConfigAutoRetTgasLoadValue", Steps(20, 95, 5)),
      List("ConfigAutoRetTredLoadValue", Steps(20, 95, 5)),
      List("ConfigAutoRetTredMin",      Join({Disabled(kDisabledWord), Steps(15, 60, 5)})),
      List("ConfigAutoRetLongCutOffTime", Join({Disabled(kDisabledWord), Scaled(Steps(1, 10, 1), 1000)})),
      List("ConfigAutoRetLongCutOffCylTime", Scaled(Join({Values({0}), Steps(0.1, 0.9, 0.1), Steps(1, 5, 1)}), 1000)),
      List("ConfigMinInjectionTime",    Join({Disabled(kDisabledWord), Steps(1.0, 5.0, 0.1)})),
      List("ConfigMaxInjectionTime",    Join({Disabled(kDisabledWord), Steps(15, 30, 1), Values({35, 40, 45, 50})})),
      List("ConfigColdVagMaxTred",      Join({Disabled(kDisabledWord), Steps(15, 60, 5)})),
      List("ConfigColdVagMaxRpm",       Steps(1500, 8000, 250)),
      List("ConfigColdVagMaxGasTime",   Steps(10, 30, 1)),
      List("ConfigColdVagGasTimeOffset", Steps(3, 10, 1)),
      // Extended
      Range("AccelTbRpmCorrect", -99, 127),
      Range("AccelTbInjsCount1", 0, 100),
      Range("AccelTbInjsCount2", 0, 100),
      Range("AccelTbInjsCount3", 0, 100),
      Range("AccelTbInjsCountCutOff", 0, 100),
      Range("AccelTbInjsPercent1", -20, 127),
      Range("AccelTbInjsPercent2", -20, 127),
      Range("AccelTbInjsPercent3", -20, 127),
      Range("AccelTbInjsPercentCutOff", -20, 127),
      // Driver panel
      List("ConfigGasLevelSensor",      From(Codes(product.GasLevelSensors, [](int c) { return std::to_string(c); }), 'D', 6)),
      List("PanelLowGasLevelIndicMethod", From(Named({TrNoop("Blinking red"), TrNoop("Red and green"), TrNoop("4 levels")}), 'I', 3)),
      {"TankLevelInputType", TOptionKind::KeptByEcu, {}, 0, 0, false},
      List("DriverPanelType",           From(Codes(product.DriverPanels, [](int c) { return std::string(DriverPanelTypeText(c)); }), 'J', 3)),
      Range("PanelDarkAtdValue", 1, 255),
      Range("PanelBuzzerVolume", 0, 20),
      Range("PanelRgbLedState", 0, 0xFFFFFF),
      Range("PanelRgbLedLevelR", 0, 0xFFFFFF),
      Range("PanelRgbLedLevelG1", 0, 0xFFFFFF),
      Range("PanelRgbLedLevelG2", 0, 0xFFFFFF),
      Range("PanelRgbLedLevelG3", 0, 0xFFFFFF),
      Range("PanelRgbLedLevelG4", 0, 0xFFFFFF),
      Range("PanelRgbLedSwitch", 0, 0xFFFFFF),
      List("PanelRgbColorSchema",       Named({TrNoop("User defined colors"), TrNoop("Lx4: square + BLUE"), TrNoop("Lx4: square + RED"), TrNoop("Lx5: round + ORANGE"), TrNoop("Lx5: round + WHITE"), TrNoop("Colorful + WHITE")})),
      Range("PanelRgbBuzzerPwm", 8, 128),
      List("PanelRgbBuzzerFreq",        Values({500, 1000, 1500, 2000, 2500, 2800, 3000, 3500, 4000, 4500, 5000})),
      List("PanelRgbMalfunctionColorSchema", Named({TrNoop("WHITE + ORANGE"), TrNoop("BLUE + RED")})),
      Range("PanelRgbBrightScale", 0, 80),
      Range("PanelRgbDarkScale", 0, 80),
      // Map collection window and corrections map
      List("MinRpmForMap",              From(Join({Steps(1000, 1500, 100), Steps(1750, 3000, 250), Steps(3500, 6000, 500)}), 'D', 0, 1500)),
      List("MaxRpmForMap",              From(Join({Steps(1100, 1500, 100), Steps(1750, 3000, 250), Steps(3500, 8000, 500)}), 'D', 0, 1750)),
      List("ConfigMapCorrsBank1MapCorrsType", From(Named({TrNoop("Petrol inj time - Rpm"), TrNoop("Petrol inj time - Vacuum"), TrNoop("Vacuum - Rpm"), TrNoop("Vacuum - Petrol inj time"), TrNoop("Rpm - Petrol inj time"), TrNoop("Rpm - Vacuum")}), 'F', 4)),
      List("ConfigMapCorrsBank2MapCorrsType", From(Named({TrNoop("Petrol inj time - Rpm"), TrNoop("Petrol inj time - Vacuum"), TrNoop("Vacuum - Rpm"), TrNoop("Vacuum - Petrol inj time"), TrNoop("Rpm - Petrol inj time"), TrNoop("Rpm - Vacuum")}), 'F', 4)),
  };
  // clang-format on
}

// Appends eight lists named `ConfigIgnitionSequence_1_` to `ConfigIgnitionSequence_8_`, one per
// cylinder, after the lists from `BuildLists`.
std::vector<TOptionList> WithIgnitionSequence(std::vector<TOptionList> Lists) {
  // Each cylinder's position in the firing order, "1" .. "8".
  for (int cylinder = 1; cylinder <= 8; ++cylinder) {
    TItems positions;
    // Positions are stored zero-based but shown one-based: value 0 shows "1", value 7 shows "8".
    for (int p = 0; p < 8; ++p) positions.push_back({double(p), std::to_string(p + 1), 0});
    Lists.push_back(
        List(("ConfigIgnitionSequence_" + std::to_string(cylinder) + "_").c_str(), positions));
  }
  return Lists;
}

// Two rules. First, a context `Release` of 0 or an item `Since` of 0 means no release limit;
// otherwise the chars are compared by code, so an item tagged 'D' is hidden for release 'C'.
// Second, for flagged lists only, a known injector-output count hides larger values: with 4
// outputs, cylinder counts 5, 6 and 8 are hidden, while 0 outputs means no limit.
bool Offered(const TOptionItem& Item, const TOptionList& List, const TOptionContext& Context) {
  if (Context.Release != 0 && Item.Since != 0 && Context.Release < Item.Since) return false;
  return !(List.UpToInjectorOutputs && Context.InjectorOutputs > 0 &&
           Item.Value > Context.InjectorOutputs);
}

}  // namespace

const std::vector<TOptionList>& TrelOptionLists() {
  // A function-local static, initialised once on first call under the language's thread-safe rule;
  // the returned reference and pointers into it stay valid for the rest of the program.
  static const std::vector<TOptionList> lists = WithIgnitionSequence(BuildLists());
  return lists;
}

// Linear search returning the first list with that exact name, or `nullptr` if none matches.
const TOptionList* FindOptionList(std::string_view Variable) {
  for (const TOptionList& list : TrelOptionLists())
    if (list.Variable == Variable) return &list;
  return nullptr;
}

// Keeps the list's order. Range and `KeptByEcu` lists have no items, so they yield an empty
// vector.
std::vector<TOptionItem> OfferedItems(const TOptionList& List, const TOptionContext& Context) {
  std::vector<TOptionItem> items;
  for (const TOptionItem& item : List.Items)
    if (Offered(item, List, Context)) items.push_back(item);
  return items;
}

// Matches with `Same`'s tolerance and falls back to the formatted number when the item has no
// text, e.g. `ConfigValveOpenTime` value 2000 gives "2" from `Scaled`. Returns an empty string
// when nothing matches.
std::string OptionText(const TOptionList& List, double Value) {
  for (const TOptionItem& item : List.Items)
    if (Same(item.Value, Value)) return item.Text.empty() ? FloatToText(item.Value) : item.Text;
  return {};
}

// A default-constructed result means the value is accepted; the other verdicts are checked in a
// fixed order.
TOptionCheck CheckOption(const TOptionList& List, double Value, const TOptionContext& Context) {
  switch (List.Kind) {
    // Values the ECU keeps are reported as such without looking at `Value`.
    case TOptionKind::KeptByEcu:
      return {TOptionVerdict::KeptByEcu};
    case TOptionKind::Range:
      // Whole numbers only, within tolerance: 3.5 for `ConfigAccelerationAggressiveness` (3 to 8)
      // is out of range, and so is 9.
      if (Value < List.Minimum || Value > List.Maximum || !Same(Value, std::round(Value)))
        return {TOptionVerdict::OutOfRange};
      return {};
    case TOptionKind::Items:
      break;
  }
  // The first item equal to `Value` within `Same`'s tolerance decides the remaining checks.
  const auto item = std::find_if(List.Items.begin(), List.Items.end(),
                                 [Value](const TOptionItem& i) { return Same(i.Value, Value); });
  // Values absent from the list fail before any release or output check.
  if (item == List.Items.end()) return {TOptionVerdict::NotListed};
  // Same release rule as `Offered`, but the result also reports the release the item needs.
  if (Context.Release != 0 && item->Since != 0 && Context.Release < item->Since)
    return {TOptionVerdict::LaterRelease, item->Since};
  // Checked last, so a value that is both too new and above the output count is reported as
  // `LaterRelease`.
  if (List.UpToInjectorOutputs && Context.InjectorOutputs > 0 && Value > Context.InjectorOutputs)
    return {TOptionVerdict::AboveInjectorOutputs};
  return {};
}

// Codes outside the table map to entry 0, "Unknown", rather than to a number as in `NameOr`.
const char* DriverPanelTypeText(int Code) {
  return Code >= 0 && Code < int(std::size(kPanelTypeNames)) ? kPanelTypeNames[Code]
                                                             : kPanelTypeNames[0];
}

}  // namespace trel
