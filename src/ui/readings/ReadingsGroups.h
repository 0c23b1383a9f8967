#pragma once

// What the live readings panel shows, as data: the builder options, the
// groups in the order they are built, the variables of their cells and the
// texts of their headers. The panel turns these rows into widgets; keeping
// them apart lets a reader check every group in one place and lets the
// tests walk the same rows the panel builds from.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/bindings/BindingTypes.h"
#include "model/Translator.h"

namespace trel::ui {

// Bit positions of the builder's option set; the order is fixed (the
// standard set is stored as a number).
enum TReadingsBuilderOption : std::uint8_t {
  rboCylSwitch,
  rboRowInjTime,
  rboSmallInjTIme,
  rboTrueTimePetrol_DI,
  rboRPM,
  rboP_col_sys,
  rboTemps,
  rboLoad,
  rboCustom,
  rboObdCorrs,
  rboObdLambdaI,
  rboObdLambdaV,
  rboObdCustom,
  rboAioInput,
  rboAioOutput,
  rboDebugReadings,
  rboDummy,
};
using TReadingsBuilderOptions = TEnumSet<TReadingsBuilderOption>;

// Every option but the direct-injection petrol times and the debug values.
inline constexpr std::uint32_t kStandardReadingsOptionBits = 98295;

// Which colours a group wears.
enum class TReadingsSchemaKind : std::uint8_t { GasEcu, OBD, AIO, Debug };

// A header text kept as its English source so that it can follow the
// language: Source (a msgid, may hold "%s" filled from the translated Args),
// then Suffix as it is (a cylinder number).
struct TCaption {
  std::string Source{};
  std::vector<std::string> Args{};
  std::string Suffix{};

  bool Empty() const { return Source.empty() && Suffix.empty(); }
  std::string Text() const;
};

// One cell of a group: the UI-state variable, its place in the group's grid
// and its own header (none when the group's column headers name it).
struct TReadingsCellDef {
  std::string_view Variable;
  int Row = 0;
  int Column = 0;
  const char* Header = nullptr;  // msgid, or "%s [%s]" of Header and Unit
  const char* Unit = nullptr;
  bool Flag = false;  // a one-bit view shown as "1"/"0"
};

struct TReadingsGroupDef {
  TReadingsBuilderOption Option;
  std::string_view Name;
  TReadingsSchemaKind Schema;
  // The master header; null for none. TitleFromVariable: the first cell's
  // own description instead (the user-chosen cells).
  const char* Title = nullptr;
  bool TitleFromVariable = false;
  std::span<const char* const> ColumnHeaders;
  std::span<const TReadingsCellDef> Cells;
  // A description column left of the cells, one label per row, naming the
  // row by its first cell's paired description.
  bool DescColumn = false;
};

// --- The injection-time groups: built from the cylinder patterns below.
inline constexpr std::string_view kInjectionGroupName = "PanelMainInjectionTime";
inline constexpr std::string_view kSmallPetrolGroupName = "PanelSmallInjectionTimePetrol";
inline constexpr std::string_view kSmallGasGroupName = "PanelSmallInjectionTimeGas";
inline constexpr std::string_view kInjectionRowPrefix = "PnlInjRow_";
inline constexpr const char* kPetrolTimePattern = "RealTimePetrol_%d";
inline constexpr const char* kGasTimePattern = "RealTimeLPG_%d";
inline constexpr const char* kInjectionTitle = TrNoop("Injection time [ms]");
inline constexpr const char* kPetrolRowLabel = TrNoop("P");
inline constexpr const char* kGasRowLabel = TrNoop("G");
inline constexpr const char* kSmallPetrolTitle = TrNoop("Petrol");
inline constexpr const char* kSmallGasTitle = TrNoop("Gas");
inline constexpr int kCylinderCount = 8;

// --- The switch row.
inline constexpr std::string_view kSwitchRowName = "PanelCylSwitch";
inline constexpr const char* kEmulatorMaskPattern = "RealEmulatorMask%d";
inline constexpr std::string_view kValvePinVariable = "RealValvePin";
inline constexpr std::string_view kCylindersCountVariable = "ConfigCylindersCount";

// --- The warning indicators.
inline constexpr std::string_view kEepromErrorsCountVariable = "RealEepromErrorsCount";
inline constexpr std::string_view kOBDTroubleCodesCountVariable = "OBDnumberOfTroubleCodes";

// --- The user-chosen cells start with these.
inline constexpr std::string_view kDefaultCustomVariable = "RealSupplyVoltage";
inline constexpr std::string_view kDefaultOBDCustomVariable = "OBDCoolantTemp";

// clang-format off
inline constexpr TReadingsCellDef kRPMCells[] = {{"RealRPM", 0, 0}};
inline constexpr TReadingsCellDef kPressureCells[] = {
    {"RealPcol", 0, 0, TrNoop("MAP"), TrNoop("bar")},
    {"RealPsys", 0, 1, TrNoop("Psys"), TrNoop("bar")}};
inline constexpr TReadingsCellDef kTempCells[] = {
    {"RealTgas", 0, 0, TrNoop("Tgas"), TrNoop("C.deg")},
    {"RealTred", 0, 1, TrNoop("Tred"), TrNoop("C.deg")}};
inline constexpr const char* kLoadColumns[] = {TrNoop(" P"), TrNoop(" G"), TrNoop(" Engine")};
inline constexpr TReadingsCellDef kLoadCells[] = {
    {"RealLoadTb", 0, 0}, {"RealLoadTg", 0, 1}, {"RealEngineLoad", 0, 2}};
inline constexpr TReadingsCellDef kCustomCells[] = {{kDefaultCustomVariable, 0, 0}};
inline constexpr const char* kBankColumns[] = {TrNoop("Bank1"), TrNoop("Bank2")};
inline constexpr TReadingsCellDef kFuelTrimCells[] = {
    {"OBDStFtB1", 0, 0}, {"OBDStFtB2", 0, 1},
    {"OBDLtFtB1", 1, 0}, {"OBDLtFtB2", 1, 1}};
inline constexpr TReadingsCellDef kLambdaCurrentCells[] = {
    {"OBDLambda1B1", 0, 0}, {"OBDLambda1B2", 0, 1},
    {"OBDLambda2B1", 1, 0}, {"OBDLambda2B2", 1, 1},
    {"OBDLambdaUEGOCurrent1Ratio", 2, 0}, {"OBDLambdaUEGOCurrent5Ratio", 2, 1}};
inline constexpr TReadingsCellDef kLambdaVoltageCells[] = {
    {"OBDLambda1B1", 0, 0}, {"OBDLambda1B2", 0, 1},
    {"OBDLambda2B1", 1, 0}, {"OBDLambda2B2", 1, 1},
    {"OBDLambdaUEGOVoltage1Ratio", 2, 0}, {"OBDLambdaUEGOVoltage5Ratio", 2, 1}};
inline constexpr TReadingsCellDef kOBDCustomCells[] = {{kDefaultOBDCustomVariable, 0, 0}};
inline constexpr TReadingsCellDef kAioInputCells[] = {
    {"RealAnalogInput1", 0, 0}, {"RealAnalogInput2", 0, 1},
    {"RealAnalogInput3", 1, 0}, {"RealAnalogInput4", 1, 1}};
inline constexpr TReadingsCellDef kAioOutputCells[] = {
    {"RealAnalogOutput1", 0, 0}, {"RealAnalogOutput2", 0, 1}};
inline constexpr TReadingsCellDef kDebugCells[] = {
    {"dPanelRgbInfoValue", 0, 0}, {"dPanelCrcErrorsCounter", 0, 1},
    {"dPanelRequestsCounter", 1, 0}, {"dPanelTimeBreak", 1, 1},
    {"dPanelFactoryTrimC4bit", 2, 0, nullptr, nullptr, true},
    {"dPanelProgrammedTrimC4bit", 2, 1, nullptr, nullptr, true},
    {"dPanelTempSwitchState", 2, 2, nullptr, nullptr, true}};

// The plain groups in building order (the switch row and the injection
// groups come first and are built from the constants above).
inline constexpr TReadingsGroupDef kReadingsGroups[] = {
    {rboRPM,        "PanelMainReadingsRPM",          TReadingsSchemaKind::GasEcu, TrNoop("RPM [r/min]"), false, {}, kRPMCells},
    {rboP_col_sys,  "PanelMainTrelPress",            TReadingsSchemaKind::GasEcu, nullptr, false, {}, kPressureCells},
    {rboTemps,      "PanelMainReadingsTemp",         TReadingsSchemaKind::GasEcu, nullptr, false, {}, kTempCells},
    {rboLoad,       "PanelMainReadingsLoad",         TReadingsSchemaKind::GasEcu, TrNoop("Load [%]"), false, kLoadColumns, kLoadCells},
    {rboCustom,     "PanelMainReadingsCustom",       TReadingsSchemaKind::GasEcu, nullptr, true, {}, kCustomCells},
    {rboObdCorrs,   "PanelMainOBDFuelTrim",          TReadingsSchemaKind::OBD,    TrNoop("Cors [%]"), false, kBankColumns, kFuelTrimCells, true},
    {rboObdLambdaI, "PanelMainOBDLambdaUEGOCurrent", TReadingsSchemaKind::OBD,    TrNoop("Lam [V]"), false, kBankColumns, kLambdaCurrentCells, true},
    {rboObdLambdaV, "PanelMainOBDLambdaUEGOVoltage", TReadingsSchemaKind::OBD,    TrNoop("Lam [V]"), false, kBankColumns, kLambdaVoltageCells, true},
    {rboObdCustom,  "PanelMainOBDCustom",            TReadingsSchemaKind::OBD,    nullptr, true, {}, kOBDCustomCells},
    {rboAioInput,   "PanelMainAIOInput",             TReadingsSchemaKind::AIO,    TrNoop("Input [V]"), false, {}, kAioInputCells, true},
    {rboAioOutput,  "PanelMainAIOOutput",            TReadingsSchemaKind::AIO,    TrNoop("Output [V]"), false, {}, kAioOutputCells, true},
    {rboDebugReadings, "PanelMainTAVDebug",          TReadingsSchemaKind::Debug,  TrNoop("Debug UI"), false, {}, kDebugCells},
};
// clang-format on

// Groups hidden while the adapter works alone (no gas ECU behind it).
inline constexpr std::string_view kStandaloneHiddenGroups[] = {
    "PanelMainTrelPress",      "PanelMainInjectionTime",
    "PanelMainReadings",       "PanelMainReadingsTemp",
    "PanelMainReadingsCustom", "PanelMainReadingsRPM",
    "PanelMainReadingsLoad",   "PanelMainOBDLambdaUEGOVoltage",
    "PanelMainAIOInput",       "PanelMainAIOOutput",
    "PanelMainTAVDebug",       kSwitchRowName};

// The variable name of a cylinder's reading ("RealTimePetrol_%d", 3).
std::string CylinderVariableName(const char* Pattern, int Cylinder);

// The bit a one-bit view reads: the base-2 logarithm of its mask (the
// highest bit for a mask of several); -1 for no mask.
int MaskBitNumber(std::uint32_t Mask);

}  // namespace trel::ui
