/*
 * Holds the wire layouts of every firmware release of the simulated ECU in constexpr tables. These
 * cover which commands exist, how long each block's payload is in a given release, and where named
 * fields sit in the test, info, readings, configuration, calibration and injector-test blocks.
 * They also cover the freeze-frame and error-record positions, the change flags, the actions and
 * the baud codes. The exported functions either hand out a table as a span or search it linearly
 * by code or name, returning nullptr when nothing matches. Block lengths grow by release: each
 * TReleaseGroup list names the releases from which a block got longer and its new end, and
 * LengthForRelease picks the last one reached. Ticks and Hundredths turn physical values into the
 * raw 16-bit wire values.
 */
#include "core/Layouts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace trel::sim {

namespace {

using G = TReleaseGroup;
using K = TCommandKind;

// Test answers are 3 bytes before release B and 12 from B on; the 12 bytes are exactly
// TestFieldTable's offsets 0..11, so the OBD and AIO version bytes at 6..11 are only present from
// B.
constexpr G TestGroups[] = {{'A', 3}, {'B', 12}};
// Ties to InfoFieldTable: release A ends at 64, release D adds offsets 64..68 (TesterServiceMode
// and the four MinSoftVer bytes), and release F adds TesterNoPetrolAdd at 69.
constexpr G InfoGroups[] = {{'A', 64}, {'D', 69}, {'F', 70}};
// Shared by GoToBootloader and ChangeBaudRate: one byte of data in every release.
constexpr G OneByte[] = {{'A', 1}};
// LengthForRelease gives 0 for DoAction in every release.
constexpr G NoData[] = {{'A', 0}};
constexpr G SessionGroups[] = {{'A', 14}};
// Each end is where a release's additions to ReadingsFieldTable stop, e.g. the release-J fields
// run from 151 to RealPanelRgbLedSwitchNotifyColor at 160, so the J length is 161; a reading added
// for a new release needs a new group here too.
constexpr G ReadingsGroups[] = {{'A', 111}, {'B', 115}, {'C', 119}, {'E', 120},
                                {'F', 125}, {'G', 131}, {'I', 151}, {'J', 161}};
// Same tie to ConfigFieldTable: release K's last field ConfigHotStartTemp sits at 160 and is 2
// bytes wide, giving 162. For release D, LengthForRelease passes A (95), B (108), C (116), D (118)
// and stops growing at 118.
constexpr G ConfigGroups[] = {{'A', 95},  {'B', 108}, {'C', 116}, {'D', 118}, {'E', 120},
                              {'F', 128}, {'I', 140}, {'J', 156}, {'K', 162}};
// CalibrationFieldTable spans 16 bytes; by this list offset 14 joins the block with release D and
// offset 15 with release K.
constexpr G CalibrationGroups[] = {{'A', 14}, {'D', 15}, {'K', 16}};
constexpr G ModelGroups[] = {{'A', 68}};
constexpr G MapBlockGroups[] = {{'A', 80}};
constexpr G CorrectionGroups[] = {{'A', 39}};
constexpr G Table25Groups[] = {{'A', 25}};
constexpr G MapCorrsValuesGroups[] = {{'A', 72}};
// One byte of diagnostic parameters, two from release J.
constexpr G DiagnosticGroups[] = {{'A', 1}, {'J', 2}};
// Active-error bytes 0..3 and records 0..28; records 29..30; record 31;
// active-error byte 4 and records 32..35.
constexpr G EepromGroups[] = {{'A', 62}, {'B', 66}, {'E', 68}, {'G', 77}};
// Four release-A frames of 14 bytes end at 56; release C adds six bytes for each of the four
// frames (56 + 4 × 6 = 80) and release K one byte each (80 + 4 = 84), matching FreezeFieldTable's
// bases and strides.
constexpr G FreezeFrameGroups[] = {{'A', 56}, {'C', 80}, {'K', 84}};
constexpr G RpmMapBlockGroups[] = {{'A', 40}};
// ATD readings: 14 bytes, 24 from release C.
constexpr G AtdGroups[] = {{'A', 14}, {'C', 24}};
// Changes list: 48 bytes, 52 from release B.
constexpr G ChangesGroups[] = {{'A', 48}, {'B', 52}};
// One length for all releases; GasInjTestFieldTable names only the first 15 of these 63 bytes.
constexpr G GasInjTestGroups[] = {{'A', 63}};
// No group before release J, so LengthForRelease gives 0 there; 29 bytes on J, 30 from K.
constexpr G RgbPanelGroups[] = {{'J', 29}, {'K', 30}};

// Each row: command code, name, kind, the store code whose block it uses, two further numbers, a
// release letter and its length groups. A write names its read's store code, e.g. 0x08
// WriteConfiguration uses 0x07 like ReadConfiguration, so both share ConfigGroups. FindCommand
// scans the rows in order, so their order (0x26 sits among the map commands) does not matter as
// long as each code appears once, as it does here.
constexpr TCommandInfo CommandTable[] = {
    {0x01, "GetTest", K::Test, 0x01, 0, 4, 'A', TestGroups},
    {0x02, "GetInfo", K::Info, 0x02, 0, 4, 'A', InfoGroups},
    {0x03, "GoToBootloader", K::GoToBootloader, 0x00, 0, 4, 'A', OneByte},
    {0x04, "DoAction", K::Action, 0x00, 0, 0, 'A', NoData},
    {0x05, "GetSessionVariables", K::Read, 0x05, 0, 4, 'A', SessionGroups},
    {0x06, "GetReadings", K::Readings, 0x06, 0, 12, 'A', ReadingsGroups},
    {0x07, "ReadConfiguration", K::Read, 0x07, 0, 4, 'A', ConfigGroups},
    {0x08, "WriteConfiguration", K::Write, 0x07, 0, 166, 'A', ConfigGroups},
    {0x09, "ReadCalibrationParams", K::Read, 0x09, 0, 4, 'A', CalibrationGroups},
    {0x0A, "WriteCalibrationParams", K::Write, 0x09, 0, 20, 'A', CalibrationGroups},
    {0x0B, "ReadModel", K::Read, 0x0B, 0, 4, 'A', ModelGroups},
    {0x0C, "WriteModel", K::Write, 0x0B, 0, 72, 'A', ModelGroups},
    {0x0D, "ReadMapPetrolBlock", K::Read, 0x0D, 4, 5, 'A', MapBlockGroups},
    {0x0E, "WriteMapPetrolBlock", K::Write, 0x0D, 4, 86, 'A', MapBlockGroups},
    {0x0F, "GetMapGasBlock", K::Read, 0x0F, 4, 5, 'A', MapBlockGroups},
    {0x26, "TestWriteMapGasBlock", K::Write, 0x0F, 4, 86, 'A', MapBlockGroups},
    {0x10, "ReadCorrectionBlock", K::Read, 0x10, 5, 5, 'A', CorrectionGroups},
    {0x11, "WriteCorrectionBlock", K::Write, 0x10, 5, 44, 'A', CorrectionGroups},
    {0x12, "ReadMapCorrsRanges", K::Read, 0x12, 0, 4, 'B', Table25Groups},
    {0x13, "WriteMapCorrsRanges", K::Write, 0x12, 0, 29, 'B', Table25Groups},
    {0x14, "ReadMapCorrsValuesB1Block", K::Read, 0x14, 2, 5, 'B', MapCorrsValuesGroups},
    {0x16, "WriteMapCorrsValuesB1Block", K::Write, 0x14, 2, 77, 'B', MapCorrsValuesGroups},
    {0x15, "ReadMapCorrsValuesB2Block", K::Read, 0x15, 2, 5, 'B', MapCorrsValuesGroups},
    {0x17, "WriteMapCorrsValuesB2Block", K::Write, 0x15, 2, 77, 'B', MapCorrsValuesGroups},
    {0x18, "ReadDiagnosticParams", K::Read, 0x18, 0, 4, 'A', DiagnosticGroups},
    {0x19, "WriteDiagnosticParams", K::Write, 0x18, 0, 6, 'A', DiagnosticGroups},
    {0x1A, "ReadActualEepromErrors", K::Read, 0x1A, 0, 4, 'A', EepromGroups},
    {0x1B, "WriteEepromErrors", K::Write, 0x1A, 0, 40, 'A', EepromGroups},
    {0x1C, "GetFreezeFrames", K::Read, 0x1C, 0, 4, 'A', FreezeFrameGroups},
    {0x1D, "ReadRpmMapPetrolBlock", K::Read, 0x1D, 5, 5, 'A', RpmMapBlockGroups},
    {0x1E, "WriteRpmMapPetrolBlock", K::Write, 0x1D, 5, 46, 'A', RpmMapBlockGroups},
    {0x1F, "GetRpmMapGasBlock", K::Read, 0x1F, 5, 5, 'A', RpmMapBlockGroups},
    {0x27, "TestWriteRpmMapGasBlock", K::Write, 0x1F, 5, 46, 'A', RpmMapBlockGroups},
    {0x20, "GetATDreadings", K::Read, 0x20, 0, 4, 'A', AtdGroups},
    {0x21, "ReadAdaptCorrsB1", K::Read, 0x21, 0, 4, 'A', Table25Groups},
    {0x23, "WriteAdaptCorrsB1", K::Write, 0x21, 0, 29, 'A', Table25Groups},
    {0x25, "GetChangesList", K::Read, 0x25, 0, 4, 'A', ChangesGroups},
    {0x28, "GetGasInjEffTestReadings", K::Read, 0x28, 0, 4, 'B', GasInjTestGroups},
    {0x29, "ReadOBDAdaptTableB1", K::Read, 0x29, 0, 4, 'C', Table25Groups},
    {0x2A, "ReadOBDAdaptTableB2", K::Read, 0x2A, 0, 4, 'C', Table25Groups},
    {0x2B, "WriteOBDAdaptTableB1", K::Write, 0x29, 0, 29, 'C', Table25Groups},
    {0x2C, "WriteOBDAdaptTableB2", K::Write, 0x2A, 0, 29, 'C', Table25Groups},
    {0x2E, "ChangeBaudRate", K::ChangeBaud, 0x00, 0, 5, 'F', OneByte},
    {0x2F, "ReadConfigRGBPanel", K::Read, 0x2F, 0, 4, 'J', RgbPanelGroups},
    {0x30, "WriteConfigRGBPanel", K::Write, 0x2F, 0, 34, 'J', RgbPanelGroups},
};

// BlockAvailable treats any store/block pair not listed here as present in every release; this row
// withholds block 4 of store 0x10 before release C.
constexpr TBlockGate BlockGates[] = {
    {0x10, 4, 'C'},  // reducer temperature correction
};

// The tables below keep their columns aligned by hand.
// clang-format off
constexpr TField TestFieldTable[] = {
    {"TestAppMainVersion", 0, 1, 0x40},      {"TestAppReleaseVersion", 1, 1, 'K'},
    {"TestAppCompatBootVersion", 2, 1, 9},   {"TestAppProductFamilyName", 3, 1, 99},
    {"TestAppApplicationType", 4, 1, 4},     {"TestAppSupportedModules", 5, 1, 3},
    {"TestAppOBDMainVersion", 6, 1, 2},      {"TestAppOBDReleaseVersion", 7, 1, 1},
    {"TestAppOBDRevisionVersion", 8, 1, 4},  {"TestAppAIOMainVersion", 9, 1, 1},
    {"TestAppAIOReleaseVersion", 10, 1, 2},  {"TestAppAIORevisionVersion", 11, 1, 0},
};

// Texts (compilation times and dates) are not in this table; the device
// writes them itself.
constexpr TField InfoFieldTable[] = {
    {"AppProductFamilyName", 0, 1, 99},    {"AppCompatBootVersion", 1, 1, 9},
    {"AppMainVersion", 2, 1, 0x40},        {"AppReleaseVersion", 3, 1, 'K'},
    {"AppRevisionVersion", 4, 1, 3},       {"BootProductFamilyName", 24, 1, 1},
    {"BootCompatAppFamily", 25, 1, 99},    {"BootMainVersion", 26, 1, 9},
    {"BootReleaseVersion", 27, 1, 6},      {"BootRevisionVersion", 28, 1, 0},
    {"TesterProductName", 48, 1, 1},       {"TesterKitType", 49, 1, 1},
    {"TesterApplicationType", 50, 1, 4},   {"TesterHardwareCylinders", 51, 1, 1},
    {"TesterEmulatorType", 52, 1, 1},      {"TesterSerialNumber", 53, 4, 12345},
    {"TesterProductionYear", 57, 1, 19},   {"TesterProductionMonth", 58, 1, 3},
    {"TesterProductionDay", 59, 1, 14},    {"AppDeviceType", 60, 1, 1},
    {"AppSoftOptions", 61, 1, 0},          {"AppHardwareOptions", 62, 1, 0},
    {"AppHardwareVersion", 63, 1, 2},      {"TesterServiceMode", 64, 1, 0},
    {"MinSoftVer_Major", 65, 1, 0},        {"MinSoftVer_Minor", 66, 1, 1},
    {"MinSoftVer_Release", 67, 1, 0},      {"MinSoftVer_Build", 68, 1, 0},
    {"TesterNoPetrolAdd", 69, 1, 0},
};

// Offsets are contiguous: each field starts where the previous one ends, e.g. RealWorkTimeOnPetrol
// at 61 is 4 bytes wide, so RealWorkTimeOnGas starts at 65. Release A's last field,
// RealTransistorEmulatorOnOffMask at 110, ends at 111, the first ReadingsGroups end.
constexpr TField ReadingsFieldTable[] = {
    {"RealTimePetrol_1", 0, 2, 0}, {"RealTimePetrol_2", 2, 2, 0},
    {"RealTimePetrol_3", 4, 2, 0}, {"RealTimePetrol_4", 6, 2, 0},
    {"RealTimePetrol_5", 8, 2, 0}, {"RealTimePetrol_6", 10, 2, 0},
    {"RealTimePetrol_7", 12, 2, 0}, {"RealTimePetrol_8", 14, 2, 0},
    {"RealTimeLPG_1", 16, 2, 0}, {"RealTimeLPG_2", 18, 2, 0},
    {"RealTimeLPG_3", 20, 2, 0}, {"RealTimeLPG_4", 22, 2, 0},
    {"RealTimeLPG_5", 24, 2, 0}, {"RealTimeLPG_6", 26, 2, 0},
    {"RealTimeLPG_7", 28, 2, 0}, {"RealTimeLPG_8", 30, 2, 0},
    {"RealRPM", 32, 2, 0}, {"RealAvgTb", 34, 2, 0}, {"RealAvgTg", 36, 2, 0},
    {"RealPcol", 38, 2, 100}, {"RealPsys", 40, 2, 0}, {"RealPred", 42, 2, 0},
    {"RealTred", 44, 2, 2000}, {"RealTgas", 46, 2, 2000},
    {"RealLoadTb", 48, 1, 0}, {"RealLoadTg", 49, 1, 0},
    {"RealSupplyVoltage", 50, 2, 1240}, {"RealTankLevel", 52, 1, 180},
    {"RealLightLevelSensor", 53, 1, 120}, {"RealPanelOutputs", 54, 1, 0},
    {"RealSystemState", 55, 1, 0}, {"RealSystemWorkType", 56, 1, 0},
    {"RealEmulatorLatch", 57, 1, 0}, {"RealEmulatorTransistorPort", 58, 1, 0},
    {"RealEmulatorRelayPort", 59, 1, 0}, {"RealValvePin", 60, 1, 0},
    {"RealWorkTimeOnPetrol", 61, 4, 36000}, {"RealWorkTimeOnGas", 65, 4, 720000},
    {"RealActualErrorsCount", 69, 1, 0}, {"RealEepromErrorsCount", 70, 1, 0},
    {"RealLastPetrolMapPointIdx", 71, 1, 0}, {"RealLastGasMapPointIdx", 72, 1, 0},
    {"RealActualInjectionSystem", 73, 1, 1}, {"RealFoundInjectionSystem", 74, 1, 1},
    {"RealCalibrationState", 75, 1, 0}, {"RealCalibrationStatus", 76, 1, 0},
    {"RealCalibrationStep", 77, 2, 0}, {"RealAutoSetupState", 79, 1, 0},
    {"RealAutoSetupStatus", 80, 1, 0}, {"RealAutoSetupStep", 81, 1, 0},
    {"RealBitsInfoToSoft", 82, 1, 0},
    {"RealPetrolMapPointsCount2000", 83, 1, 0}, {"RealPetrolMapPointsCount3000", 84, 1, 0},
    {"RealPetrolMapPointsCount4000", 85, 1, 0}, {"RealPetrolMapPointsCount5000", 86, 1, 0},
    {"RealPetrolMapPointsCount6000", 87, 1, 0},
    {"RealGasMapPointsCount2000", 88, 1, 0}, {"RealGasMapPointsCount3000", 89, 1, 0},
    {"RealGasMapPointsCount4000", 90, 1, 0}, {"RealGasMapPointsCount5000", 91, 1, 0},
    {"RealGasMapPointsCount6000", 92, 1, 0},
    {"RealSystemStateFlags1", 93, 1, 0}, {"RealSystemStateFlags2", 94, 1, 0},
    {"RealSystemStateFlags3", 95, 1, 0}, {"RealSystemStateFlags4", 96, 1, 0},
    {"RealNumOfEmergencyStarts", 97, 1, 0}, {"RealNumOfResets", 98, 1, 2},
    {"RealTempPCB", 99, 2, 2000}, {"RealHighestTempPCB", 101, 2, 5150},
    {"RealActualPsysCorrVal", 103, 1, 0}, {"RealActualTgasCorrVal", 104, 1, 0},
    {"RealActualRpmCorrVal", 105, 1, 0}, {"RealActualPcolCorrVal", 106, 1, 0},
    {"RealActualMapAdaptCorrVal", 107, 1, 0}, {"RealEmulatorsOnOffMask", 108, 1, 0},
    {"RealEngineLoad", 109, 1, 0}, {"RealTransistorEmulatorOnOffMask", 110, 1, 0},
    // release B
    {"LeftInspectionDistance", 111, 2, 0}, {"RealActualMapCorrsBank1Val", 113, 1, 0},
    {"RealActualMapCorrsBank2Val", 114, 1, 0},
    // release C
    {"RealActualOBDAdaptCorrValB1", 115, 1, 0}, {"RealActualOBDAdaptCorrValB2", 116, 1, 0},
    {"RealActualTredCorrVal", 117, 1, 0}, {"RealBitsInfoToSoft2", 118, 1, 0},
    // release E
    {"RealSystemStateHelper1", 119, 1, 0},
    // release F
    {"RealAutoVerificationState", 120, 1, 0}, {"RealCylinderIsCarAccelTbRpm", 121, 1, 0},
    {"RealRpmInt", 122, 2, 0}, {"RealLearnFromButtonCounter", 124, 1, 0},
    // release G
    {"RealCyl1AddingPetrolStartTime", 125, 2, 0},
    {"RealCyl1AddingPetrolModelCalcDelay", 127, 2, 0},
    {"RealCyl1AddPetrolTimeForModelCalculation", 129, 2, 0},
    // release I
    {"RealCylinderIsCarAccelTbInjs", 131, 1, 0},
    {"RealDebugCounters1_1", 132, 1, 0}, {"RealDebugCounters1_2", 133, 1, 0},
    {"RealDebugCounters1_3", 134, 1, 0}, {"RealDebugCounters1_4", 135, 1, 0},
    {"RealDebugCounters1_5", 136, 1, 0}, {"RealDebugCounters1_6", 137, 1, 0},
    {"RealDebugCounters1_7", 138, 1, 0}, {"RealDebugCounters1_8", 139, 1, 0},
    {"RealDebugCounters2_1", 140, 1, 0}, {"RealDebugCounters2_2", 141, 1, 0},
    {"RealDebugCounters2_3", 142, 1, 0}, {"RealDebugCounters2_4", 143, 1, 0},
    {"RealDebugCounters2_5", 144, 1, 0}, {"RealDebugCounters2_6", 145, 1, 0},
    {"RealDebugCounters2_7", 146, 1, 0}, {"RealDebugCounters2_8", 147, 1, 0},
    {"RealWasPetrolInLastTimes", 148, 1, 0}, {"RealCalcSwitchTemp", 149, 2, 3500},
    // release J
    {"RealPressureSensorInputValue", 151, 2, 0}, {"RealTankLevelATD", 153, 1, 180},
    {"RealLightLevelATD", 154, 1, 120}, {"RealBitsInfoToSoft3", 155, 1, 0},
    {"RealSystemStateFlags5", 156, 1, 0}, {"RealPanelRGBhelper1", 157, 1, 0},
    {"RealPanelRGBhelper2", 158, 1, 0}, {"RealPanelRgbLedSwitchNotify", 159, 1, 0},
    {"RealPanelRgbLedSwitchNotifyColor", 160, 1, 0},
};

// Factory values of the configuration block as raw wire values (times in
// 1/187 ms ticks, pressures and temperatures in hundredths).
constexpr TField ConfigFieldTable[] = {
    {"ConfigFuelType", 0, 1, 1}, {"ConfigGasInjectors", 1, 1, 2},
    {"ConfigGasInjFullOpenTime", 2, 2, 617}, {"ConfigGasInjPwmFrequency", 4, 1, 125},
    {"ConfigGasInjPwmDuty", 5, 1, 38}, {"ConfigCylindersCount", 6, 1, 4},
    {"ConfigInjectionSystem", 7, 1, 1}, {"ConfigInjectionSystemCorr", 8, 1, 0},
    {"ConfigRpmSource", 9, 1, 1}, {"ConfigIgnitionSystem", 10, 1, 1},
    {"ConfigWorkingPressure", 11, 2, 100}, {"ConfigSwitchingTemp", 13, 2, 3500},
    {"ConfigSwitchingRpm", 15, 2, 400}, {"ConfigSwitchingDelay", 17, 2, 20},
    {"ConfigValveOpenTime", 19, 2, 2000}, {"ConfigCylinderSwitchTime", 21, 2, 500},
    {"ConfigFuelOverlapCycles", 23, 1, 255}, {"ConfigFuelOverlapTime", 24, 2, 561},
    {"ConfigInjectorsHeatingTemp", 26, 2, 1500}, {"ConfigMinimalPressure", 28, 2, 50},
    {"ConfigMinimalPressureDelay", 30, 1, 4}, {"ConfigPetrolSeqReturnTime", 31, 2, 0xFFFF},
    {"ConfigMicroInjectionTime", 33, 2, 205}, {"ConfigGasLevelSensor", 35, 1, 2},
    {"ConfigReducerTempSensor", 36, 1, 1}, {"ConfigPressureSensor", 37, 1, 2},
    {"PanelLedThreshold0", 38, 1, 190}, {"PanelLedThreshold1", 39, 1, 143},
    {"PanelLedThreshold2", 40, 1, 92}, {"PanelLedThreshold3", 41, 1, 40},
    {"PanelDarkAtdValue", 42, 1, 210}, {"ConfigNozzleSize", 43, 1, 150},
    {"ConfigEnginePower", 44, 2, 0}, {"ConfigEngineCubicCapacity", 46, 2, 0},
    {"ConfigAccelerationCorrect", 48, 1, 0}, {"ConfigPetrolAddRpmMin", 49, 2, 0xFFFF},
    {"ConfigPetrolAddRpmMax", 51, 2, 8000}, {"ConfigPetrolAddTbMin", 53, 2, 1309},
    {"ConfigPetrolAddTbValue", 55, 2, 374}, {"ConfigCutOffPressLettingOff", 57, 2, 250},
    {"ConfigCutOffEnrichTg", 59, 2, 0xFFFF}, {"ConfigCutOffEnrichRpm", 61, 2, 1000},
    {"ConfigMinInjectionTime", 63, 2, 0xFFFF}, {"ConfigMaxInjectionTime", 65, 2, 6545},
    {"ConfigAutoRetRpmMin", 67, 2, 0xFFFF}, {"ConfigAutoRetRpmMax", 69, 2, 0xFFFF},
    {"ConfigAutoRetTbMax", 71, 2, 0xFFFF}, {"ConfigAutoRetLoadTbMax", 73, 1, 255},
    {"ConfigAutoRetLoadEngineMax", 74, 1, 255}, {"ConfigAutoRetPcolMin", 75, 1, 255},
    {"ConfigAutoRetTgasMin", 76, 2, 0xFFFF}, {"ConfigAutoRetTgasLoadType", 78, 1, 1},
    {"ConfigAutoRetTgasLoadValue", 79, 1, 90}, {"ConfigAutoRetTredMin", 80, 2, 0xFFFF},
    {"ConfigAutoRetTredLoadType", 82, 1, 1}, {"ConfigAutoRetTredLoadValue", 83, 1, 90},
    {"ConfigAutoRetLongCutOffTime", 84, 2, 0xFFFF},
    {"ConfigAutoRetLongCutOffCylTime", 86, 2, 500}, {"BankInjectorBits", 88, 1, 0},
    {"PanelLinBitOptions", 89, 1, 85}, {"ConfigBasicBitOptions", 90, 1, 0},
    {"ConfigStrategiesBitOptions", 91, 1, 0}, {"ConfigAccelerationAggressiveness", 92, 1, 5},
    {"ConfigPetrolAddPetrolTimeDiv", 93, 1, 0}, {"PanelBuzzerVolume", 94, 1, 20},
    // release B
    {"ConfigInjectorCorrection1", 95, 1, 0}, {"ConfigInjectorCorrection2", 96, 1, 0},
    {"ConfigInjectorCorrection3", 97, 1, 0}, {"ConfigInjectorCorrection4", 98, 1, 0},
    {"ConfigInjectorCorrection5", 99, 1, 0}, {"ConfigInjectorCorrection6", 100, 1, 0},
    {"ConfigInjectorCorrection7", 101, 1, 0}, {"ConfigInjectorCorrection8", 102, 1, 0},
    {"ConfigNumberOfShiftedIgnitions", 103, 1, 255}, {"ConfigBank2CorrMult", 104, 2, 1024},
    {"ConfigBank2CorrOffset", 106, 2, 0},
    // release C: firing positions of cylinders 1..8
    {"ConfigIgnitionSequence_1_", 108, 1, 0}, {"ConfigIgnitionSequence_2_", 109, 1, 2},
    {"ConfigIgnitionSequence_3_", 110, 1, 3}, {"ConfigIgnitionSequence_4_", 111, 1, 1},
    {"ConfigIgnitionSequence_5_", 112, 1, 0}, {"ConfigIgnitionSequence_6_", 113, 1, 0},
    {"ConfigIgnitionSequence_7_", 114, 1, 0}, {"ConfigIgnitionSequence_8_", 115, 1, 0},
    // release D
    {"ConfigPollPetrolReadingsFilter", 116, 1, 5}, {"CamshaftRpmDivider", 117, 1, 1},
    // release E
    {"PanelLowGasLevelIndicMethod", 118, 1, 1}, {"PanelLinBitOptions2", 119, 1, 1},
    // release F
    {"TankLevelInputType", 120, 1, 1}, {"AccelTbRpmCorrect", 121, 1, 0},
    {"AccelTbRpmAggressiv", 122, 1, 25}, {"AccelTbRpmPeriod", 123, 1, 10},
    {"ConfigParamsExtended", 124, 1, 0}, {"GasInjFromRpmInterval", 125, 1, 10},
    {"GasInjFromRpmHysteresis", 126, 1, 10}, {"GasInjFromRpmMaxTime", 127, 1, 18},
    // release I
    {"DriverPanelType", 128, 1, 1}, {"AccelTbInjsAggressiv", 129, 1, 10},
    {"AccelTbInjsCount1", 130, 1, 2}, {"AccelTbInjsCount2", 131, 1, 1},
    {"AccelTbInjsCount3", 132, 1, 0}, {"AccelTbInjsPercent1", 133, 1, 100},
    {"AccelTbInjsPercent2", 134, 1, 50}, {"AccelTbInjsPercent3", 135, 1, 0},
    {"AccelTbInjsCountCutOff", 136, 1, 1}, {"AccelTbInjsPercentCutOff", 137, 1, 100},
    {"ConfigParamsExtended2", 138, 1, 0}, {"ConfigParamsExtended3", 139, 1, 0},
    // release J
    {"ConfigBasicBitOptions2", 140, 1, 0}, {"ConfigStrategiesBitOptions2", 141, 1, 0},
    {"ConfigColdVagMaxTred", 142, 2, 0xFFFF}, {"ConfigColdVagMaxRpm", 144, 2, 4000},
    {"ConfigColdVagMaxGasTime", 146, 2, 3740}, {"ConfigPressureSensorInputType", 148, 1, 255},
    {"ConfigRpmAvgSamplesCount", 149, 1, 1}, {"ConfigDelayTankLevel", 150, 2, 2000},
    {"ConfigDelayLightLevel", 152, 1, 3}, {"PanelLinBitOptions3", 153, 1, 0},
    {"ConfigColdVagGasTimeOffset", 154, 2, 935},
    // release K
    {"ConfigCutOffPressLettingOffTg", 156, 2, 748},
    {"ConfigCutOffPressLettingOffSpace", 158, 1, 20},
    {"ConfigCutOffPressEnrichSpace", 159, 1, 40}, {"ConfigHotStartTemp", 160, 2, 5000},
};

// Offsets 0..15 end at 16, the calibration length from release K; older releases' shorter blocks
// end before MapAdaptMaxCorr or CalibrationReserved.
constexpr TField CalibrationFieldTable[] = {
    {"MinRpmForMap", 0, 2, 1200},          {"MaxRpmForMap", 2, 2, 3000},
    {"MapCollectingPointsDelay", 4, 1, 15}, {"ModelBitOptions", 5, 1, 0},
    {"MapBitOptions", 6, 1, 16},           {"CorrsMapBitOptions", 7, 1, 3},
    {"IdlePointTb", 8, 2, 0},              {"IdlePointRpm", 10, 2, 0},
    {"IdlePointPcol", 12, 1, 0},           {"IdlePointIsReady", 13, 1, 0},
    {"CalibrationReserved", 14, 1, 1},     {"MapAdaptMaxCorr", 15, 1, 10},
};

// The gas-injector efficiency test block: the main readings, then the test.
constexpr TField GasInjTestFieldTable[] = {
    {"RealSystemWorkType", 0, 1, 0},   {"RealSystemState", 1, 1, 0},
    {"RealRPM", 2, 2, 0},              {"RealPcol", 4, 2, 0},
    {"RealPsys", 6, 2, 0},             {"RealTred", 8, 2, 0},
    {"GasInjsTestState", 10, 1, 0},    {"GasInjsTestActiveGasInj", 11, 1, 0},
    {"GasInjsTestASelectedCylindersMask", 12, 1, 0xFF},
    {"GasInjsTestFinished", 13, 1, 0}, {"GasInjTestProgress", 14, 1, 0},
};

// Columns: name, base offset, stride per frame, size, first release, and the name of the
// ReadingsFieldTable field it corresponds to (ErrorCode and OccursCount name none). The eight
// release-A fields fill bytes 0..13, exactly one 14-byte stride.
constexpr TFreezeField FreezeFieldTable[] = {
    {"ErrorCode",   0, 14, 1, 'A', ""},
    {"Rpm",         1, 14, 2, 'A', "RealRPM"},
    {"Tb",          3, 14, 2, 'A', "RealAvgTb"},
    {"Tg",          5, 14, 2, 'A', "RealAvgTg"},
    {"Psys",        7, 14, 2, 'A', "RealPsys"},
    {"Pcol",        9, 14, 2, 'A', "RealPcol"},
    {"SupplyVolt", 11, 14, 2, 'A', "RealSupplyVoltage"},
    {"OccursCount", 13, 14, 1, 'A', ""},
    // release C: after the four frames above, six bytes per frame
    {"Tgas",       56, 6, 2, 'C', "RealTgas"},
    {"Tred",       58, 6, 2, 'C', "RealTred"},
    {"LoadTb",     60, 6, 1, 'C', "RealLoadTb"},
    {"LoadTg",     61, 6, 1, 'C', "RealLoadTg"},
    // release K: one byte per frame
    {"TankLevel",  80, 1, 1, 'K', "RealTankLevel"},
};

// Each flag is one bit of a readings byte (offset 82 is RealBitsInfoToSoft, 118 is
// RealBitsInfoToSoft2) plus the store code of the read command for the changed data. For example,
// RealConfigurationChanged is bit 0x40 of byte 82 and belongs to 0x07, ReadConfiguration. The
// eight flags in byte 82 use each of its bits once. Byte 118 lies in the readings group added with
// release C.
constexpr TChangeFlag ChangeFlagTable[] = {
    {"RealGasMapWasAutoCleared", 82, 0x01, 0x0F},
    {"RealPetrolMapWasAutoCleared", 82, 0x02, 0x0D},
    {"RealModelWasAutoChanged", 82, 0x04, 0x0B},
    {"RealPsysCorrsWasAutoChanged", 82, 0x08, 0x10},
    {"RealAutoVerifyChanged", 82, 0x10, 0x09},
    {"RealErrorsStateChanged", 82, 0x20, 0x1A},
    {"RealConfigurationChanged", 82, 0x40, 0x07},
    {"RealMapAdaptationChanged", 82, 0x80, 0x21},
    {"RealOBDadaptWasChanged", 118, 0x40, 0x29},
};

using A = TActionAnswer;
// Codes run 1..57 in order, each used once, and FindAction scans them linearly. Rows without a
// release letter take TActionInfo's default. Codes 21 and 22 carry release B, the same letter as
// command 0x28, which reads the injector test's block.
constexpr TActionInfo ActionTable[] = {
    {1, "autoCalibration_START", 5, A::Confirm},
    {2, "autoCalibration_STOP", 0, A::Confirm},
    {3, "autoSetup_START", 0, A::Confirm},
    {4, "autoSetup_STOP", 0, A::Confirm},
    {5, "autoVerification_START", 0, A::Confirm},
    {6, "autoVerification_STOP", 0, A::Confirm},
    {7, "toGasWithConditions", 0, A::Acknowledge},
    {8, "toPetrolImmediately", 0, A::Acknowledge},
    {9, "toGasImmediately", 0, A::Acknowledge},
    {10, "toPetrolSequentially", 0, A::Acknowledge},
    {11, "clearMapPetrol", 0, A::Acknowledge},
    {12, "clearMapGas", 0, A::Acknowledge},
    {13, "clearAllErrors", 0, A::Acknowledge},
    {14, "resetEepromFirmware", 0, A::Acknowledge},
    {15, "clearAllPetrolRpmMaps", 0, A::Acknowledge},
    {16, "clearAllGasRpmMaps", 0, A::Acknowledge},
    {17, "mapAdaptation_START", 0, A::Confirm},
    {18, "mapAdaptation_STOP", 0, A::Confirm},
    {19, "clearMapAdaptationB1", 0, A::Acknowledge},
    {20, "clearMapAdaptationB2", 0, A::Acknowledge},
    // The injector test came with its readings command (release B).
    {21, "gasInjectorsTest_START", 1, A::Confirm, 'B'},
    {22, "gasInjectorsTest_STOP", 0, A::Confirm, 'B'},
    {23, "setGasEmulatorState", 1, A::Acknowledge},
    {24, "setGasValveState", 1, A::Acknowledge},
    {25, "clearNumberOfEmergencyStarts", 0, A::Acknowledge},
    {26, "clearNumberOfResets", 0, A::Acknowledge},
    {27, "clearRealHighestTempPCBerature", 0, A::Acknowledge},
    {28, "lockDevice", 2, A::Lock},
    {29, "unLockDevice", 2, A::Unlock},
    {30, "recalculatePsysCorrs", 0, A::Acknowledge},
    {31, "readSoftwareMarkers", 0, A::Markers},
    {32, "writeSoftwareMarkers", 1, A::Markers},
    {33, "autoSetupWithAutoCalibration_START", 5, A::Confirm},
    {34, "setGasTransistorEmulatorState", 1, A::Acknowledge},
    {35, "buzzerBeep", 0, A::Acknowledge},
    {36, "setNextInspection", 3, A::Acknowledge},
    {37, "clearOBDAdaptTableB1", 0, A::Acknowledge},
    {38, "clearOBDAdaptTableB2", 0, A::Acknowledge},
    {39, "GET_STATE", 0, A::TestState},
    {40, "TEST_MODE_INIT_1", 0, A::TestMode},
    {41, "TEST_MODE_INIT_2", 0, A::TestMode},
    {42, "TEST_MODE_INIT_3", 0, A::TestMode},
    {43, "TEST_MODE_REQUEST", 0, A::TestMode},
    {44, "TEST_MODE_EXIT", 0, A::TestMode},
    {45, "setGasRelayEmulatorState", 1, A::Acknowledge},
    {46, "getGasRelayEmulatorState", 0, A::RelayMask},
    {47, "determineCamshaftRpmDivider", 2, A::Acknowledge},
    {48, "getRpmWithoutAverage", 0, A::RawRpm},
    {49, "enableGasLevelSensCalibrMode", 0, A::Acknowledge},
    {50, "blockReturnUartTo9600", 0, A::Acknowledge},
    {51, "allowReturnUartTo9600", 0, A::Acknowledge},
    {52, "clearDebugCounters1", 0, A::Acknowledge},
    {53, "clearDebugCounters2", 0, A::Acknowledge},
    {54, "panelRGB_testLedBright", 0, A::Acknowledge},
    {55, "panelRGB_testLedDark", 0, A::Acknowledge},
    {56, "panelRGB_getInfo", 0, A::PanelInfo},
    {57, "detectIgnitionSequence", 0, A::Acknowledge},
};
// clang-format on

constexpr std::array<unsigned, 6> BaudRates = {0, 9600, 19200, 38400, 57600, 115200};

}  // namespace

// Rounds ms × TicksPerMs to the nearest integer and saturates to 16 bits: negative input gives 0
// and anything past 65535 ticks gives 0xFFFF.
uint16_t Ticks(double ms) {
  // The bounds are written as long because std::clamp needs all three arguments of one type and
  // std::lround returns long.
  return static_cast<uint16_t>(std::clamp(std::lround(ms * TicksPerMs), 0L, 0xFFFFL));
}

// Scales by 100 and rounds, then goes through int16_t so negatives come out in two's complement:
// -5.25 gives -525, sent as 65011 (0xFDF3); 35.0 gives 3500. Unlike Ticks it does not saturate:
// 700 gives 70000, which wraps to 70000 − 65536 = 4464.
uint16_t Hundredths(double value) {
  return static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 100)));
}

// Keeps the End of the last group whose release has been reached; the loop never breaks, so groups
// must be listed by rising release. No groups, or a release before the first group, gives 0. For
// example, ConfigGroups on release G reaches A..F but not I, giving 128.
uint16_t LengthForRelease(std::span<const TReleaseGroup> groups, TRelease release) {
  uint16_t length = 0;
  for (const auto& group : groups)
    if (release >= group.Release) length = group.End;
  return length;
}

// The whole command table in its listed order, not sorted by code.
std::span<const TCommandInfo> Commands() { return CommandTable; }

// Linear search by code; nullptr for a code no row carries, such as 0x22, 0x24 or 0x2D.
const TCommandInfo* FindCommand(uint8_t code) {
  for (const auto& command : CommandTable)
    if (command.Code == code) return &command;
  return nullptr;
}

// The first gate matching the store code and block decides. For example, (0x10, 4) on release B
// gives false and on release C gives true, while (0x10, 3) gives true on any release because no
// gate names that block.
bool BlockAvailable(uint8_t storeCode, uint8_t block, TRelease release) {
  for (const auto& gate : BlockGates)
    if (gate.StoreCode == storeCode && gate.Block == block) return release >= gate.Release;
  return true;
}

// The readings and injector-test tables both name RealRPM, RealPcol and others at different
// offsets (RealRPM is at 32 in one and 2 in the other), so a lookup must search the span of the
// block being built.
std::span<const TField> ReadingsFields() { return ReadingsFieldTable; }
std::span<const TField> GasInjTestFields() { return GasInjTestFieldTable; }
std::span<const TField> ConfigurationFields() { return ConfigFieldTable; }
std::span<const TField> CalibrationFields() { return CalibrationFieldTable; }
std::span<const TField> InfoFields() { return InfoFieldTable; }
std::span<const TField> TestFields() { return TestFieldTable; }

// Returns the first field in the span whose name matches exactly, or nullptr; the pointer refers
// to a static table and stays valid for the whole run.
const TField* FindField(std::span<const TField> fields, std::string_view name) {
  auto it =
      std::find_if(fields.begin(), fields.end(), [&](const TField& f) { return f.Name == name; });
  return it == fields.end() ? nullptr : &*it;
}

// For example, record 0 is at 4, and record 31 is at 66, ending at 68. Record 32 is at 69,
// skipping byte 68, and record 35 is at 75, ending at 77, the last EepromGroups end.
uint16_t EepromRecordOffset(int record) {
  // Records 0..31 follow the first four active-error bytes; the fifth
  // active-error byte (release G) comes before records 32..35.
  return static_cast<uint16_t>(record <= 31 ? 4 + 2 * record : 69 + 2 * (record - 32));
}

namespace {
// Returns the release of the first group whose End reaches the given end byte; because
// EepromGroups list rising ends, that is the earliest release whose block holds the byte.
TRelease EepromReleaseCovering(uint16_t end) {
  for (const auto& group : EepromGroups)
    if (group.End >= end) return group.Release;
  // Beyond every group: one past LastRelease, a release that no known release is at or after.
  return static_cast<TRelease>(LastRelease + 1);
}
}  // namespace

// A record's two bytes end at its offset + 2. Record 29 is at 62 and ends at 64, giving B; record
// 31 ends at 68, giving E; record 33 is at 71 and ends at 73, giving G. Record 36 or later gets
// LastRelease + 1.
TRelease EepromRecordRelease(int record) {
  return EepromReleaseCovering(EepromRecordOffset(record) + 2);
}

std::span<const TFreezeField> FreezeFrameFields() { return FreezeFieldTable; }

// Linear search by exact name; nullptr when no freeze field matches.
const TFreezeField* FindFreezeField(std::string_view name) {
  for (const auto& field : FreezeFieldTable)
    if (field.Name == name) return &field;
  return nullptr;
}

std::span<const TChangeFlag> ChangeFlags() { return ChangeFlagTable; }

// Linear search by exact name; nullptr when no change flag matches.
const TChangeFlag* FindChangeFlag(std::string_view name) {
  for (const auto& flag : ChangeFlagTable)
    if (flag.Name == name) return &flag;
  return nullptr;
}

// nullptr for code 0 or any code above 57.
const TActionInfo* FindAction(uint8_t code) {
  for (const auto& action : ActionTable)
    if (action.Code == code) return &action;
  return nullptr;
}

// Indexes BaudRates: code 1 gives 9600 and code 5 gives 115200. Code 0, and any code from 6 up,
// gives 0, so 0 stands for no valid rate.
unsigned BaudFromCode(uint8_t code) { return code < BaudRates.size() ? BaudRates[code] : 0; }

}  // namespace trel::sim
