/*
 * Describes in one static table how each configuration variable is bound to a control of the
 * configuration pages. Each row gives the variable's name, the control's name, a kind and,
 * optionally, whether the first list item is "Disabled", a standard value, a format for item
 * texts, fixed item texts and one more value. The kind decides the binding options and the control
 * property; the variable's option list gives a list control its item texts and values.
 * BindConfigurationRows walks the rows, skips drawn lamps and controls the form does not have, and
 * registers each binding with its value table and standard value.
 */
#include "app/pages/ConfigurationBindings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "app/bindings/BindControl.h"
#include "app/bindings/BindingRegistry.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/Formatting.h"
#include "model/VariableList.h"

namespace trel {

namespace {

using K = TConfigBind;
// Marks rows whose list starts with a "Disabled" item: their options gain boDisabledItem, and
// ItemText shows item 0 as the list has it.
constexpr bool D = true;  // item 0 is "Disabled"

// Fixed texts for the divider box, which binds the same variable as the ignition-system box;
// ConfigItemTexts translates them instead of building texts from the option list, but the values
// still come from the variable's list.
constexpr const char* kIgnitionDividerNames[] = {"1:1", "/2", "/cyl", "/cyl * 2"};

// clang-format off
constexpr TConfigBindingRow kRows[] = {
    // ---- Basic: Installation
    {"ConfigFuelType",                "CmBConfFuelType",               K::Chosen},
    {"ConfigGasInjectors",            "CmBConfGasInjectors",           K::IntValues},
    {"ConfigCylindersCount",          "CmBConfCylindersCount",         K::Chosen},
    {"ConfigInjectionSystem",         "CmBConfInjectionSystem",        K::Index1},
    {"ConfigRpmSource",               "CmBConfRpmSource",              K::Chosen},
    {"ConfigIgnitionSystem",          "CmBConfIgnitionSystem",         K::Index1},
    {"ConfigIgnitionSystem",          "CmBConfIgnitionSystemDivider",  K::Index1, false, kNoDefault, {}, kIgnitionDividerNames},
    {"CamshaftRpmDivider",            "YedRpmCamshaftDividerVal",      K::Chosen},
    {"LocalCamshaftRpmValue",         "YedActualRpmValue",             K::EditText},
    {"ConfigWorkingPressure",         "CmBConfWorkingPressure",        K::DoubleValues},
    {"ConfigReducerTempSensor",       "CmBConfReducerTempSensor",      K::IntValues},
    {"ConfigPressureSensor",          "CmBConfPressureSensor",         K::IntValues},
    {"ConfigPressureSensorInputType", "CmBPressureSensorInputType",    K::Index, D},
    {"RealPressureSensorInputValue",  "LblPressureSensorInputValue",   K::Show},
    {"OptionAutoConfigDriveGasInjFromRpm", "ChBAutoConfigDriveGasInjFromRpm", K::Chosen},
    {"ConfigRpmAvgSamplesCount",      "CmBRpmAvgSamplesCount",         K::IntValues},
    // ---- Basic: Switching to gas
    {"ConfigSwitchingTemp",           "CmBConfSwitchingTemp",          K::DoubleValues, false, 35},
    {"OptionSwitchingTempAuto",       "ChBConfSwitchingTempAuto",      K::Check},
    {"ConfigSwitchingRpm",            "CmBConfSwitchingRpm",           K::Text1},
    {"ConfigSwitchingDelay",          "CmBConfSwitchingDelay",         K::Text},
    {"ConfigValveOpenTime",           "CmBConfValveOpenTime",          K::IntValues, false, 1000},
    {"ConfigCylinderSwitchTime",      "CmBConfCylinderSwitchTime",     K::IntValues, false, 500},
    {"ConfigFuelOverlapCycles",       "CmBConfFuelOverlapCycles",      K::Index, D},
    {"ConfigFuelOverlapTime",         "CmBConfFuelOverlapTime",        K::DoubleValues, false, 2},
    {"ConfigInjectorsHeatingTemp",    "CmBConfInjectorsHeatingTemp",   K::DoubleValues, D, kNoDefault, TrNoop("Enable if Tred <%s")},
    {"OptionHotEngineStartOnGas",     "ChBConfHotEngineStartOnGas",    K::Check},
    {"ConfigHotStartTemp",            "CmBConfHotEngineStartOnGas",    K::DoubleValues, false, 50},
    // ---- Basic: Switching to petrol
    {"ConfigMinimalPressure",         "CmBConfMinimalPressure",        K::DoubleValues, false, 0.5},
    {"ConfigMinimalPressureDelay",    "CmBConfMinimalPressureDelay",   K::DoubleValues, false, 1000},
    {"ConfigPetrolSeqReturnTime",     "CmBConfPetrolSeqReturnTime",    K::IntValues, D, 65535},
    // ---- Basic: Engine options
    {"ConfigMicroInjectionTime",      "CmBConfMicroInjectionTime",     K::DoubleValues, D},
    {"OptionPetrolInjPlusControl",    "ChBConfPetrolInjPlusControl",   K::Check},
    {"OptionMasterMode",              "ChBConfMasterMode",             K::Check},
    {"OptionEngineHemi",              "ChBConfEngineHemi",             K::Check},
    {"OptionEngineTurbo",             "ChBConfEngineTurbo",            K::Check},
    {"OptionEngineValvetronic",       "ChBConfEngineValvetronic",      K::Check},
    {"OptionAdvInjSysChangesSensing", "ChBConfEngineMazda",            K::Check},
    {"OptionEngineStartStop",         "ChBConfEngineStartStop",        K::Check},

    // ---- Advanced: Correction for acceleration
    {"ConfigAccelerationCorrect",     "TrBConfAccelerationCorrect",    K::Position},
    {"ConfigAccelerationCorrect",     "LblConfAccelerationCorrect",    K::Show},
    {"ConfigAccelerationAggressiveness", "TrBConfAccelerationAggressiveness", K::Position},
    {"ConfigAccelerationAggressiveness", "LblConfAccelerationAggressiveness", K::Show},
    {"RealCarIsAccelerating",         "StIAccelerationCorrActive",     K::Drawn},
    // ---- Advanced: Add petrol for high RPM
    {"ConfigPetrolAddRpmMin",         "CmBConfPetrolAddRpmMin",        K::IntValues},
    {"ConfigPetrolAddRpmMax",         "CmBConfPetrolAddRpmMax",        K::IntValues},
    {"ConfigPetrolAddTbMin",          "CmBConfPetrolAddTbMin",         K::DoubleValues},
    {"ConfigPetrolAddTbValue",        "CmBConfPetrolAddTbValue",       K::DoubleValues, false, 2},
    {"ConfigPetrolAddPetrolTimeDiv",  "TrBConfPetrolAddPetrolTimeDiv", K::Position},
    {"ConfigPetrolAddPetrolTimeDiv",  "LblConfPetrolAddPetrolTimeDiv", K::Show},
    {"RealAddingPetrolOnGasActive",   "StIAddingPetrolOnGasActive",    K::Drawn},
    // ---- Advanced: Cut-off
    {"ConfigCutOffPressLettingOff",   "CmBConfCutOffPressLettingOff",  K::DoubleValues, D},
    {"ConfigCutOffEnrichTg",          "CmBConfCutOffEnrichTb",         K::DoubleValues, D},
    {"ConfigCutOffEnrichRpm",         "CmBConfCutOffEnrichRpm",        K::IntValues},
    {"RealPreinjectionProcessDuringCutOffStarted", "StIPressLettingOffActive", K::Drawn},
    // ---- Advanced: Correction for injection system change
    {"ConfigInjectionSystemCorr",     "TrBConfInjectionSystemCorr",    K::Position, false, kNoDefault, {}, {}, 5},
    {"ConfigInjectionSystemCorr",     "LblConfInjectionSystemCorr",    K::Show},
    {"IgnitionTypeCorrInProgress",    "StIIgnitionTypeCorrActive",     K::Drawn},
    {"OptionSemiSeqGasControl",       "ChBConfSemiSeqGasControl",      K::Check},
    // ---- Advanced: Shifted injection system, petrol times signals filter
    {"ConfigNumberOfShiftedIgnitions", "CmBNumberOfShiftedInj",        K::Index, D},
    {"OptionPollPetrolReadingsEnabled", "ChBTbSignalFilter",           K::Check},
    {"ConfigPollPetrolReadingsFilter", "TbSignalFilterVal",            K::Position},
    {"ConfigPollPetrolReadingsFilter", "LblSignalFilterVal",           K::Show},
    // ---- Advanced: Switching to petrol with automatic return to gas
    {"OptionStrategiesActive",        "ChBConfStrategiesActive",       K::Check},
    {"ConfigAutoRetRpmMin",           "CmBConfAutoRetRpmMin",          K::Text, D},
    {"ConfigAutoRetRpmMax",           "CmBConfAutoRetRpmMax",          K::IntValues},
    {"ConfigAutoRetTbMax",            "CmBConfAutoRetTbMax",           K::DoubleValues, D},
    {"ConfigAutoRetLoadTbMax",        "CmBConfAutoRetLoadTbMax",       K::IntValues},
    {"ConfigAutoRetLoadEngineMax",    "CmBConfAutoRetLoadEngineMax",   K::IntValues},
    {"ConfigAutoRetPcolMin",          "CmBConfAutoRetPcolMin",         K::DoubleValues},  // "Disabled" is 255
    {"ConfigAutoRetTgasMin",          "CmBConfAutoRetTgasMin",         K::DoubleValues, D},
    {"ConfigAutoRetTgasLoadType",     "CmBConfAutoRetTgasLoadType",    K::Index1},
    {"ConfigAutoRetTredLoadType",     "CmBConfAutoRetTredLoadType",    K::Index1},
    {"ConfigAutoRetTgasLoadValue",    "CmBConfAutoRetTgasLoadValue",   K::IntValues},
    {"ConfigAutoRetTredLoadValue",    "CmBConfAutoRetTredLoadValue",   K::IntValues},
    {"ConfigAutoRetTredMin",          "CmBConfAutoRetTredMin",         K::DoubleValues, D},
    {"ConfigAutoRetLongCutOffTime",   "CmBConfAutoRetLongCutOffTime",  K::IntValues, D},
    {"ConfigAutoRetLongCutOffCylTime", "CmBConfAutoRetLongCutOffCylTime", K::IntValues, false, 500},
    // ---- Advanced: Gas injection time, cold engines
    {"ConfigMinInjectionTime",        "CmBConfMinInjectionTime",       K::DoubleValues, D},
    {"ConfigMaxInjectionTime",        "CmBConfMaxInjectionTime",       K::DoubleValues, D},
    {"ConfigColdVagMaxTred",          "CmBConfColdVagTred",            K::DoubleValues, D},
    {"ConfigColdVagMaxRpm",           "CmBConfColdVagRpm",             K::IntValues, false, 4000},
    {"ConfigColdVagMaxGasTime",       "CmBConfColdVagMaxGasTime",      K::DoubleValues, false, 20},
    {"ConfigColdVagGasTimeOffset",    "CmBConfColdVagGasTimeOffset",   K::DoubleValues, false, 5},
    {"OptionColdVagAutoCalcGasTime",  "ChBConfColdVagAutoMaxGasTime",  K::Check},
    // ---- Advanced: mode lamps
    {"LowRPMModeInProgress",          "StILowRPMModeInProgress",       K::Drawn},
    {"HighRPMModeInProgress",         "StIHighRPMModeInProgress",      K::Drawn},
    {"RealAutoRetTbMaxModeInProgress", "StIRealAutoRetTbMaxModeInProgress", K::Drawn},
    {"HighLoadPetrolModeInProgress",  "StIHighLoadPetrolModeInProgress", K::Drawn},
    {"RealHighEngineLoadModeInProgress", "StIRealHighEngineLoadModeInProgress", K::Drawn},
    {"LowPcolModeInProgress",         "StILowPcolModeInProgress",      K::Drawn},
    {"LowTgasAndHighLoadPetrolModeInProgress", "StILowTgasAndHighLoadPetrolModeInProgress", K::Drawn},
    {"LowTredAndHighLoadPetrolModeInProgress", "StILowTredAndHighLoadPetrolModeInProgress", K::Drawn},
    {"CutOffModeInProgress",          "StICutOffModeInProgress",       K::Drawn},
    {"PreinjectionsDuringCutOffForLowRpmActive", "StIPreinjectionsDuringCutOffForLowRpmActive", K::Drawn},
    {"RealCutOffState",               "StIRealCutOffState",            K::Drawn},

    // ---- Extended: CarIsAccelTbRpm
    {"AccelTbRpmCorrect",             "TrBAccelTbRpmCorrect",          K::Position},
    {"AccelTbRpmCorrect",             "LblAccelTbRpmCorrect",          K::Show},
    {"AccelTbRpmAggressiv",           "TrBAccelTbRpmAggressiv",        K::Position},
    {"AccelTbRpmAggressiv",           "LblAccelTbRpmAggressiv",        K::Show},
    {"AccelTbRpmPeriod",              "TrBAccelTbRpmPeriod",           K::Position},
    {"AccelTbRpmPeriod",              "LblAccelTbRpmPeriod",           K::Show},
    {"OptionAccelTbRpmCorrectEnabled", "ChBAccelTbRpmCorrectEnabled",  K::Check},
    {"RealIsCarAccelTbRpmCyl1",       "StIRealIsCarAccelTbRpmCyl1",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl2",       "StIRealIsCarAccelTbRpmCyl2",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl3",       "StIRealIsCarAccelTbRpmCyl3",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl4",       "StIRealIsCarAccelTbRpmCyl4",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl5",       "StIRealIsCarAccelTbRpmCyl5",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl6",       "StIRealIsCarAccelTbRpmCyl6",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl7",       "StIRealIsCarAccelTbRpmCyl7",    K::Drawn},
    {"RealIsCarAccelTbRpmCyl8",       "StIRealIsCarAccelTbRpmCyl8",    K::Drawn},
    // ---- Extended: DriveGasInjFromRPM
    {"GasInjFromRpmInterval",         "TrBGasInjFromRpmInterval",      K::Position},
    {"GasInjFromRpmInterval",         "LblGasInjFromRpmInterval",      K::Show},
    {"GasInjFromRpmHysteresis",       "TrBGasInjFromRpmHysteresis",    K::Position},
    {"GasInjFromRpmHysteresis",       "LblGasInjFromRpmHysteresis",    K::Show},
    {"GasInjFromRpmMaxTime",          "TrBGasInjFromRpmMaxTime",       K::Position},
    {"GasInjFromRpmMaxTime",          "LblGasInjFromRpmMaxTime",       K::Show},
    {"OptionDriveGasInjFromRpmEnabled", "ChBDriveGasInjFromRpmEnabled", K::Check},
    {"OptionDriveGasInjFromRpmLastTime", "ChBDriveGasInjFromRpmLastTime", K::Check},
    {"OptionDriveGasInjFromRpmMapCorrs", "ChBDriveGasInjFromRpmMapCorrs", K::Check},
    {"RealDriveGasInjFromRpm",        "StIRealDriveGasInjFromRpm",     K::Drawn},
    {"LocalDriveGasInjFromRPMonTb",   "LblLocalDriveGasInjFromRPMonTb", K::Show},
    {"LocalDriveGasInjFromRPMoffTb",  "LblLocalDriveGasInjFromRPMoffTb", K::Show},
    {"RealRpmInt",                    "LblRealRpmInt",                 K::Show},
    {"RealAvgTb",                     "LblRealAvgTb",                  K::Show},
    // ---- Extended: CarIsAccelTbInjs
    {"AccelTbInjsAggressiv",          "TrBAccelTbInjsAggressiv",       K::Position},
    {"AccelTbInjsAggressiv",          "LblAccelTbInjsAggressiv",       K::Show},
    {"AccelTbInjsCount1",             "TrBAccelTbInjsCount1",          K::Position},
    {"AccelTbInjsCount1",             "LblAccelTbInjsCount1",          K::Show},
    {"AccelTbInjsCount2",             "TrBAccelTbInjsCount2",          K::Position},
    {"AccelTbInjsCount2",             "LblAccelTbInjsCount2",          K::Show},
    {"AccelTbInjsCount3",             "TrBAccelTbInjsCount3",          K::Position},
    {"AccelTbInjsCount3",             "LblAccelTbInjsCount3",          K::Show},
    {"AccelTbInjsCountCutOff",        "TrBAccelTbInjsCountCutOff",     K::Position},
    {"AccelTbInjsCountCutOff",        "LblAccelTbInjsCountCutOff",     K::Show},
    {"AccelTbInjsPercent1",           "TrBAccelTbInjsPercent1",        K::Position},
    {"AccelTbInjsPercent1",           "LblAccelTbInjsPercent1",        K::Show},
    {"AccelTbInjsPercent2",           "TrBAccelTbInjsPercent2",        K::Position},
    {"AccelTbInjsPercent2",           "LblAccelTbInjsPercent2",        K::Show},
    {"AccelTbInjsPercent3",           "TrBAccelTbInjsPercent3",        K::Position},
    {"AccelTbInjsPercent3",           "LblAccelTbInjsPercent3",        K::Show},
    {"AccelTbInjsPercentCutOff",      "TrBAccelTbInjsPercentCutOff",   K::Position},
    {"AccelTbInjsPercentCutOff",      "LblAccelTbInjsPercentCutOff",   K::Show},
    {"OptionAccelTbInjsCorrectEnabled", "ChBAccelTbInjsCorrectEnabled", K::Check},
    {"OptionAccelTbInjsAllCyls",      "ChBAccelTbInjsAllCyls",         K::Check},
    {"OptionAccelTbInjsAccelPedal",   "ChBAccelTbInjsAccelPedal",      K::Check},
    {"OptionAccelTbInjsCutOff",       "ChBAccelTbInjsCutOff",          K::Check},
    {"OptionAccelTbInjsOffset",       "ChBAccelTbInjsOffset",          K::Check},
    {"OptionAccelTbInjsPercX10",      "ChBAccelTbInjsPercentX10",      K::Check},
    {"OptionAccelTbInjsAllCylsCutOff", "ChBAccelTbInjsAllCylsCutOff",  K::Check},
    {"RealIsCarAccelTbInjsCyl1",      "StIRealIsCarAccelTbInjsCyl1",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl2",      "StIRealIsCarAccelTbInjsCyl2",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl3",      "StIRealIsCarAccelTbInjsCyl3",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl4",      "StIRealIsCarAccelTbInjsCyl4",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl5",      "StIRealIsCarAccelTbInjsCyl5",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl6",      "StIRealIsCarAccelTbInjsCyl6",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl7",      "StIRealIsCarAccelTbInjsCyl7",   K::Drawn},
    {"RealIsCarAccelTbInjsCyl8",      "StIRealIsCarAccelTbInjsCyl8",   K::Drawn},
    // ---- Extended: Ignition sequence
    {"LocalIgnitionSequenceChanged",  "LblIgnitionSequence",           K::Drawn},
    {"LocalIgnitionSeqSecurity",      "ChBIgnitionSeqSecurity",        K::Check},
    {"ConfigIgnitionSequence_1_",     "CmBIgnitionSequence1",          K::Chosen},
    {"ConfigIgnitionSequence_2_",     "CmBIgnitionSequence2",          K::Chosen},
    {"ConfigIgnitionSequence_3_",     "CmBIgnitionSequence3",          K::Chosen},
    {"ConfigIgnitionSequence_4_",     "CmBIgnitionSequence4",          K::Chosen},
    {"ConfigIgnitionSequence_5_",     "CmBIgnitionSequence5",          K::Chosen},
    {"ConfigIgnitionSequence_6_",     "CmBIgnitionSequence6",          K::Chosen},
    {"ConfigIgnitionSequence_7_",     "CmBIgnitionSequence7",          K::Chosen},
    {"ConfigIgnitionSequence_8_",     "CmBIgnitionSequence8",          K::Chosen},
};
// clang-format on

// The text of one item: "Disabled" as the list has it, the others through
// the row's own text when it has one.
std::string ItemText(const TConfigBindingRow& Row, const TOptionList& List, std::size_t Index) {
  // The caller keeps Index below List.Items.size(); nothing is checked here.
  const std::string listed = OptionText(List, List.Items[Index].Value);
  const bool disabled = Row.DisabledItem && Index == 0;
  // Item 0 of a "Disabled" row keeps the list's own word even when the row has a format, so that
  // it is not shown as a number.
  if (disabled || Row.ItemText.empty()) return Tr(listed);
  // For example the format "Enable if Tred <%s" and the listed text "40" give "Enable if Tred
  // <40", after translating the format.
  return FormatMessage(Tr(Row.ItemText), {listed});
}

// The digits after the point of a number's text, -1 for no number.
int DecimalsOf(const std::string& Text) {
  double value = 0;
  // from_chars must consume the whole text: "1.25" gives 2 and "3" gives 0, while "1.5 s", "abc"
  // and an empty text give -1.
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc{} || end != Text.data() + Text.size()) return -1;
  const std::size_t point = Text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(Text.size() - point - 1);
}

// "0.7", "0.8", ... "1", "1.1" reads better as "1.0": the numbers of a
// list get as many decimals as the longest has.
void AlignDecimals(std::vector<std::string>& Texts) {
  // Starting at 0 lets a -1 never raise the maximum; a list without any point is left unchanged.
  int decimals = 0;
  for (const std::string& text : Texts) decimals = std::max(decimals, DecimalsOf(text));
  if (decimals == 0) return;
  for (std::string& text : Texts) {
    const int has = DecimalsOf(text);
    // Texts that are not numbers, and texts that already have enough digits, stay as they are.
    if (has < 0 || has == decimals) continue;
    // For example {"0.75", "1", "1.5"} gives 2 decimals: "1" becomes "1." and then "1.00", and
    // "1.5" becomes "1.50".
    if (has == 0) text += '.';
    text.append(static_cast<std::size_t>(decimals - has), '0');
  }
}

// A chosen value is shown by the kind of its control: a list's item, an
// edit box's text, a check box's state.
TBindOptions OptionsOn(const TConfigBindingRow& Row, const IBindControl& Control) {
  // Only Chosen rows depend on the control, so one variable can appear as a combo box on one form
  // and as a check box or label on another.
  if (Row.Kind != K::Chosen) return ConfigBindOptions(Row);
  // A combo box keeps the table's read-only integer-array options and so shows the chosen item.
  if (Control.Kind() == TControlKind::ckComboBox) return ConfigBindOptions(Row);
  // Any control that is neither a combo box nor a check box gets the value's formatted text.
  if (Control.Kind() == TControlKind::ckCheckBox) return {boReadOnly, boBoolValue};
  return {boReadOnly, boFormatted};
}

std::string_view PropertyOn(const TConfigBindingRow& Row, const IBindControl& Control) {
  // Kept in step with OptionsOn: a combo box gets ItemIndex (the property of Chosen), a check box
  // "Checked", and anything else "Text".
  if (Row.Kind != K::Chosen || Control.Kind() == TControlKind::ckComboBox)
    return ConfigBindProperty(Row.Kind);
  return Control.Kind() == TControlKind::ckCheckBox ? "Checked" : "Text";
}

}  // namespace

// A view of the static table, valid for the program's whole life.
std::span<const TConfigBindingRow> ConfigurationBindings() { return kRows; }

// A linear search that returns the first row with that control name, pointing into the static
// table, or nullptr when none has it.
const TConfigBindingRow* FindConfigurationBinding(std::string_view Control) {
  for (const TConfigBindingRow& row : kRows)
    if (row.Control == Control) return &row;
  return nullptr;
}

// The options start default-constructed; every kind listed below sets them, and Index1 and Text1
// differ from Index and Text only by boOneBased.
TBindOptions ConfigBindOptions(const TConfigBindingRow& Row) {
  TBindOptions options;
  switch (Row.Kind) {
    case K::Index1:
      options = {boReadWrite, boIntValue, boOneBased};
      break;
    case K::Index:
    case K::Position:
      options = {boReadWrite, boIntValue};
      break;
    case K::Text:
      options = {boReadWrite, boFormatted};
      break;
    case K::Text1:
      options = {boReadWrite, boFormatted, boOneBased};
      break;
    case K::IntValues:
      options = {boReadWrite, boIntArray};
      break;
    case K::DoubleValues:
      options = {boReadWrite, boDoubleArray};
      break;
    case K::Check:
      options = {boReadWrite, boBoolValue};
      break;
    case K::EditText:
      options = {boReadWrite, boStringValue};
      break;
    case K::Show:
      options = {boReadOnly, boFormatted};
      break;
    case K::Chosen:
      // Chosen rows are read-only, so the value comes from the device and is only shown, through
      // the integer table.
      options = {boReadOnly, boIntArray};
      break;
    case K::Drawn:
      // Drawn rows get a custom handler; BindConfigurationRows never binds them, and they are
      // painted elsewhere.
      options = {boReadOnly, boCustomHandler};
      break;
  }
  // Added after the switch, so the "Disabled" flag can combine with any kind.
  if (Row.DisabledItem) options.Include(boDisabledItem);
  return options;
}

std::string_view ConfigBindProperty(TConfigBind Kind) {
  switch (Kind) {
    case K::Check:
      return "Checked";
    case K::Position:
      return "Position";
    case K::Show:
      return "Caption";
    case K::EditText:
      return "Text";
    case K::Drawn:
      // An empty property: a drawn lamp has no property to bind.
      return {};
    default:
      // Every list-like kind (Index, Index1, Text, Text1, IntValues, DoubleValues and Chosen)
      // binds the selected item's index.
      return "ItemIndex";
  }
}

const TOptionList* ConfigOptionList(const TConfigBindingRow& Row) {
  // The list is found by the variable's name, so rows that share a variable share its list.
  return FindOptionList(Row.Variable);
}

std::vector<std::string> ConfigItemTexts(const TConfigBindingRow& Row) {
  std::vector<std::string> texts;
  // Fixed texts win over the option list and are translated but never aligned.
  if (!Row.Texts.empty()) {
    for (const char* text : Row.Texts) texts.push_back(Tr(text));
    return texts;
  }
  const TOptionList* list = ConfigOptionList(Row);
  // A row without texts or a list gives an empty vector.
  if (!list) return texts;
  for (std::size_t i = 0; i < list->Items.size(); ++i) texts.push_back(ItemText(Row, *list, i));
  // A list matched by its texts must show them as the variable formats them.
  if (Row.Kind != K::Text && Row.Kind != K::Text1) AlignDecimals(texts);
  return texts;
}

std::vector<double> ConfigItemValues(const TConfigBindingRow& Row) {
  std::vector<double> values;
  // The values keep the list's order, so an item index picks the same entry here as in
  // ConfigItemTexts when the texts come from that list.
  if (const TOptionList* list = ConfigOptionList(Row))
    for (const TOptionItem& item : list->Items) values.push_back(item.Value);
  return values;
}

bool ConfigItemValue(const TConfigBindingRow* Row, int Item, double& Value) {
  if (!Row) return false;
  const std::vector<double> values = ConfigItemValues(*Row);
  // A null row, a negative item, or an item at or past the end (item 3 of three values) gives
  // false and leaves Value unchanged.
  if (Item < 0 || Item >= static_cast<int>(values.size())) return false;
  Value = values[static_cast<std::size_t>(Item)];
  return true;
}

double ConfigDefaultValue(const TConfigBindingRow& Row) {
  // The row's own standard wins: ConfigSwitchingTemp gives 35 and ConfigPetrolSeqReturnTime 65535,
  // whatever their lists hold.
  if (Row.Default != kNoDefault) return Row.Default;
  const std::vector<double> values = ConfigItemValues(Row);
  // Without a row standard it falls back to the list's first value, and to 0 when there is no
  // list.
  return values.empty() ? 0 : values.front();
}

std::vector<const TConfigBindingRow*> BindConfigurationRows(const TVariableList& State,
                                                            const TConfigControlFinder& FindControl,
                                                            TBindingRegistry& Registry) {
  // Binds the built-in table; the returned pointers point into it and stay valid.
  return BindConfigurationRows(kRows, State, FindControl, Registry);
}

std::vector<const TConfigBindingRow*> BindConfigurationRows(std::span<const TConfigBindingRow> Rows,
                                                            const TVariableList& State,
                                                            const TConfigControlFinder& FindControl,
                                                            TBindingRegistry& Registry) {
  std::vector<const TConfigBindingRow*> bound;
  for (const TConfigBindingRow& row : Rows) {
    // Drawn lamps are painted by their own handlers and get no binding.
    if (row.Kind == K::Drawn) continue;
    IBindControl* control = FindControl(row.Control);
    // A control the form lacks is skipped without error, so one form may carry only part of the
    // table.
    if (!control) continue;
    TVariable* variable = State.VariableByName(row.Variable);
    // A control that is present but whose variable is missing throws and ends the loop, leaving
    // the later rows unbound.
    if (!variable)
      throw EBindingError("No variable " + std::string(row.Variable) + " for the control " +
                          std::string(row.Control));
    const TBindOptions options = OptionsOn(row, *control);
    const std::string_view property = PropertyOn(row, *control);
    // Writable bindings listen for clicks on check boxes and for "OnChange" otherwise; read-only
    // ones, including Chosen rows on any control, get no event.
    const std::string_view event =
        options.Contains(boReadWrite)
            ? (row.Kind == K::Check ? IBindControl::kClickEvent : std::string_view("OnChange"))
            : std::string_view{};
    TBinding& binding = Registry.Bind(*variable, *control, property, options, event);
    const std::vector<double> values = ConfigItemValues(row);
    const double standard = ConfigDefaultValue(row);
    if (options.Contains(boIntArray)) {
      std::vector<std::int32_t> table;
      // Integer tables round each value with lround, so 2.5 gives 3 and 0.4 gives 0; the standard
      // value is rounded the same way.
      for (const double value : values)
        table.push_back(static_cast<std::int32_t>(std::lround(value)));
      binding.SetArray(table, static_cast<std::int32_t>(std::lround(standard)));
    } else if (options.Contains(boDoubleArray)) {
      // Double tables take the values and standard unchanged; bindings with neither array option
      // get no table.
      binding.SetArray(values, standard);
    }
    // The pointers point into Rows, so they stay valid only as long as the caller's rows do.
    bound.push_back(&row);
  }
  return bound;
}

}  // namespace trel
