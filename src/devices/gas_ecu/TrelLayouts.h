#pragma once

// Byte layouts of the gas ECU's commands, as data: where each variable lies
// from the first data byte of the answer (after the command echo, or after
// the block or action echo), how many bytes it takes on the wire and from
// which firmware release the ECU carries it. A write command sends the same
// layout unless its own is given.

#include <cstddef>

#include "devices/BlockLayout.h"
#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

namespace trel_layout {
// Variable of field Field of record Element of a record array at First.
constexpr std::size_t Rec(TTrelStateVar First, std::size_t FieldCount, std::size_t Element,
                          std::size_t Field) {
  return First + Element * FieldCount + Field;
}
constexpr std::size_t EepromVar(std::size_t Element, TEepromErrorField Field) {
  return Rec(tvEepromError, eeFieldCount, Element, Field);
}
constexpr std::size_t FreezeVar(std::size_t Frame, TFreezeFrameField Field) {
  return Rec(tvFreezeFrame, ffFieldCount, Frame, Field);
}
// The release from which the ECU keeps error record Record.
constexpr char EepromRelease(std::size_t Record) {
  return Record < 29 ? 'A' : Record < 31 ? 'B' : Record < 32 ? 'E' : 'G';
}
}  // namespace trel_layout

// clang-format off
// Test answer (0x01): the versions, then from release B the product family,
// application type, hosted modules and their versions.
inline constexpr TLayoutRow kTrelTestRows[] = {
    {tvTestAppMainVersion, 0, 1},
    {tvTestAppReleaseVersion, 1, 1},
    {tvTestAppCompatBootVersion, 2, 1},
    {tvTestAppProductFamilyName, 3, 1, 'B'},
    {tvTestAppApplicationType, 4, 1, 'B'},
    {tvTestAppSupportedModules, 5, 1, 'B'},
    {tvTestAppOBDMainVersion, 6, 1, 'B'},
    {tvTestAppOBDReleaseVersion, 7, 1, 'B'},
    {tvTestAppOBDRevisionVersion, 8, 1, 'B'},
    {tvTestAppAIOMainVersion, 9, 1, 'B'},
    {tvTestAppAIOReleaseVersion, 10, 1, 'B'},
    {tvTestAppAIORevisionVersion, 11, 1, 'B'},
};

// Information answer (0x02): the device-type bytes after the identity
// block (the identity record's own fields follow them).
inline constexpr TLayoutRow kTrelInfoRows[] = {
    {tvAppDeviceType, 60, 1},
    {tvAppSoftOptions, 61, 1},
    {tvAppHardwareOptions, 62, 1},
    {tvAppHardwareVersion, 63, 1},
};

// Session constants (0x05).
inline constexpr TLayoutRow kTrelSessionRows[] = {
    {tvSessionInjectorsCountHW, 0, 1},
    {tvSessionMinInterestingPcol, 1, 1},
    {tvSessionMaxInterestingPcol, 2, 1},
    {tvSessionPcolClassStep, 3, 1},
    {tvSessionPcolClassCount, 4, 1},
    {tvSessionMinInterestingRpm, 5, 2},
    {tvSessionMaxInterestingRpm, 7, 2},
    {tvSessionRpmClassStep, 9, 1},
    {tvSessionRpmClassCount, 10, 1},
    {tvSessionAutoSetupMaxStep, 11, 1},
    {tvSessionCalibrationMaxStep, 12, 2},
};

// Diagnostic parameters (0x18 read, 0x19 write: always two bytes, the
// second 0 before release J).
inline constexpr TLayoutRow kTrelDiagnosticRows[] = {
    {tvDiagnosticBitOptions, 0, 1},
    {tvMaxEmergencyStarts, 1, 1, 'J'},
};

// Change history (0x25): the first PC, the five latest, then from release B
// the index of the latest and the inspection settings.
inline constexpr TLayoutRow kTrelChangesRows[] = {
    {tvFirstPCcomputerCode, 0, 4},
    {tvFirstPCtimeAndDate, 4, 4},
    {tvLastChangesPCcomputerCode + 0, 8, 4},  {tvLastChangesPCtimeAndDate + 0, 12, 4},
    {tvLastChangesPCcomputerCode + 1, 16, 4}, {tvLastChangesPCtimeAndDate + 1, 20, 4},
    {tvLastChangesPCcomputerCode + 2, 24, 4}, {tvLastChangesPCtimeAndDate + 2, 28, 4},
    {tvLastChangesPCcomputerCode + 3, 32, 4}, {tvLastChangesPCtimeAndDate + 3, 36, 4},
    {tvLastChangesPCcomputerCode + 4, 40, 4}, {tvLastChangesPCtimeAndDate + 4, 44, 4},
    {tvLastModificationIdx, 48, 1, 'B'},
    {tvInspectionTimeDistRatio, 49, 1, 'B'},
    {tvNextInspectionDistance, 50, 2, 'B'},
};

// Converter counts (0x20): answer indexes 5, 7, 11.. are data offsets 2, 4, 8..;
// the bytes between them are not interpreted.
inline constexpr TLayoutRow kTrelAtdRows[] = {
    {tvSupplyVoltageATD, 2, 1},
    {tvTankLevelATD, 4, 1},
    {tvLinPcolATD, 8, 1},
    {tvLinPredATD, 9, 1},
    {tvLinTgasATD, 10, 1},
    {tvLinTredATD, 11, 1},
    {tvAnalogInATD + 0, 12, 1},
    {tvAnalogInATD + 1, 13, 1},
    {tvAnalogInCATD + 0, 14, 1, 'C'},
    {tvAnalogInCATD + 1, 15, 1, 'C'},
    {tvDetectGasInjATD + 0, 16, 1, 'C'}, {tvDetectGasInjATD + 1, 17, 1, 'C'},
    {tvDetectGasInjATD + 2, 18, 1, 'C'}, {tvDetectGasInjATD + 3, 19, 1, 'C'},
    {tvDetectGasInjATD + 4, 20, 1, 'C'}, {tvDetectGasInjATD + 5, 21, 1, 'C'},
    {tvDetectGasInjATD + 6, 22, 1, 'C'}, {tvDetectGasInjATD + 7, 23, 1, 'C'},
};

// Gas-injector efficiency test readings (0x28): a few readings, the test's
// state, then a 32-bit result and a 16-bit cycle count per cylinder.
inline constexpr TLayoutRow kTrelGasInjTestRows[] = {
    {tvRealSystemWorkType, 0, 1},
    {tvRealSystemState, 1, 1},
    {tvRealRPM, 2, 2},
    {tvRealPcol, 4, 2},
    {tvRealPsys, 6, 2},
    {tvRealTred, 8, 2},
    {tvGasInjsTestState, 10, 1, 'B'},
    {tvGasInjsTestActiveGasInj, 11, 1, 'B'},
    {tvGasInjsTestASelectedCylindersMask, 12, 1, 'B'},
    {tvGasInjsTestFinished, 13, 1, 'B'},
    {tvGasInjTestProgress, 14, 1, 'B'},
    {tvGasInjsTestResultTable + 0, 15, 4, 'B'}, {tvGasInjsTestResultTable + 1, 19, 4, 'B'},
    {tvGasInjsTestResultTable + 2, 23, 4, 'B'}, {tvGasInjsTestResultTable + 3, 27, 4, 'B'},
    {tvGasInjsTestResultTable + 4, 31, 4, 'B'}, {tvGasInjsTestResultTable + 5, 35, 4, 'B'},
    {tvGasInjsTestResultTable + 6, 39, 4, 'B'}, {tvGasInjsTestResultTable + 7, 43, 4, 'B'},
    {tvGasInjsTestCyclesCountTable + 0, 47, 2, 'B'}, {tvGasInjsTestCyclesCountTable + 1, 49, 2, 'B'},
    {tvGasInjsTestCyclesCountTable + 2, 51, 2, 'B'}, {tvGasInjsTestCyclesCountTable + 3, 53, 2, 'B'},
    {tvGasInjsTestCyclesCountTable + 4, 55, 2, 'B'}, {tvGasInjsTestCyclesCountTable + 5, 57, 2, 'B'},
    {tvGasInjsTestCyclesCountTable + 6, 59, 2, 'B'}, {tvGasInjsTestCyclesCountTable + 7, 61, 2, 'B'},
};

// RGB driver panel (0x2F read, 0x30 write: always 30 data bytes, byte 29
// 0 before release K). Colours are 24-bit, least significant byte first.
inline constexpr TLayoutRow kTrelRgbPanelRows[] = {
    LittleEndianField(tvPanelRgbLedState, 0, 3, 'J'),
    LittleEndianField(tvPanelRgbLedLevelR, 3, 3, 'J'),
    LittleEndianField(tvPanelRgbLedLevelG1, 6, 3, 'J'),
    LittleEndianField(tvPanelRgbLedLevelG2, 9, 3, 'J'),
    LittleEndianField(tvPanelRgbLedLevelG3, 12, 3, 'J'),
    LittleEndianField(tvPanelRgbLedLevelG4, 15, 3, 'J'),
    {tvPanelRgbColorSchema, 18, 1, 'J'},
    {tvPanelRgbDarkScale, 19, 1, 'J'},
    {tvPanelRgbBuzzerPwm, 20, 1, 'J'},
    {tvPanelRgbBuzzerFreq, 21, 1, 'J'},
    {tvPanelRgbMalfunctionColorSchema, 22, 1, 'J'},
    {tvPanelRgbLevelDisplaySchema, 23, 1, 'J'},
    LittleEndianField(tvPanelRgbLedSwitch, 24, 3, 'J'),
    {tvPanelRgbBitOptions, 27, 1, 'J'},
    {tvPanelRgbLedSwitchNotify, 28, 1, 'J'},
    {tvPanelRgbBrightScale, 29, 1, 'K'},
};

// Production test state (action 39): data bytes 0..2 are not interpreted.
inline constexpr TLayoutRow kTrelTestStateRows[] = {
    {tvTrelTestModeGlobalResult, 3, 1},
    {tvTrelTestModeStatus, 4, 1},
    {tvTrelTestModeNrOfCanErr, 5, 1},
    {tvTrelTestModeKlineResult, 6, 1},
    {tvTrelTestModeCanResult, 7, 1},
    {tvTrelTestModeLlineResult, 8, 1},
    {tvTrelTestModeAioResult, 9, 1},
};

// Driver-panel information (action 56).
inline constexpr TLayoutRow kTrelPanelInfoRows[] = {
    {tvdPanelRgbInfoValue, 0, 1, 'J'},
    {tvdPanelMainVersion, 1, 1, 'J'},
    {tvdPanelReleaseVersion, 2, 1, 'J'},
    {tvdPanelRevisionVersion, 3, 1, 'J'},
    {tvdPanelHelperResponse, 4, 1, 'J'},
    {tvdPanelFactoryTrimC3byte, 5, 1, 'J'},
    {tvdPanelProgrammedTrimC3byte, 6, 1, 'J'},
    {tvdPanelCrcErrorsCounter, 7, 1, 'J'},
    {tvdPanelRequestsCounter, 8, 1, 'J'},
    {tvdPanelTimeBreak, 9, 2, 'J'},
};

// Readings (0x06): petrol and (buffered) gas times per cylinder, engine
// values, state, counters, flag bytes, then the groups releases appended.
constexpr auto BuildReadingsRows() {
  std::array<TLayoutRow, 120> rows{};
  std::size_t at = 0;
  for (std::uint16_t c = 0; c < 8; ++c) rows[at++] = {tvRealTimePetrol + c, static_cast<std::uint16_t>(2 * c), 2};
  for (std::uint16_t c = 0; c < 8; ++c) rows[at++] = {tvRealTimeLPG + c, static_cast<std::uint16_t>(16 + 2 * c), 2};
  constexpr TLayoutRow fixed[] = {
      {tvRealRPM, 32, 2},
      {tvRealAvgTb, 34, 2},
      {tvRealAvgTg, 36, 2},
      {tvRealPcol, 38, 2},
      {tvRealPsys, 40, 2},
      {tvRealPred, 42, 2},
      {tvRealTred, 44, 2},
      {tvRealTgas, 46, 2},
      {tvRealLoadTb, 48, 1},
      {tvRealLoadTg, 49, 1},
      {tvRealSupplyVoltage, 50, 2},
      {tvRealTankLevel, 52, 1},
      {tvRealLightLevelSensor, 53, 1},
      {tvRealPanelOutputs, 54, 1},
      {tvRealSystemState, 55, 1},
      {tvRealSystemWorkType, 56, 1},
      {tvRealEmulatorLatch, 57, 1},
      {tvRealEmulatorTransistorPort, 58, 1},
      {tvRealEmulatorRelayPort, 59, 1},
      {tvRealValvePin, 60, 1},
      {tvRealWorkTimeOnPetrol, 61, 4},
      {tvRealWorkTimeOnGas, 65, 4},
      {tvRealActualErrorsCount, 69, 1},
      {tvRealEepromErrorsCount, 70, 1},
      {tvRealLastPetrolMapPointIdx, 71, 1},
      {tvRealLastGasMapPointIdx, 72, 1},
      {tvRealActualInjectionSystem, 73, 1},
      {tvRealFoundInjectionSystem, 74, 1},
      {tvRealCalibrationState, 75, 1},
      {tvRealCalibrationStatus, 76, 1},
      {tvRealCalibrationStep, 77, 2},
      {tvRealAutoSetupState, 79, 1},
      {tvRealAutoSetupStatus, 80, 1},
      {tvRealAutoSetupStep, 81, 1},
      {tvRealBitsInfoToSoft, 82, 1},
      {tvRealPetrolMapPointsCount2000, 83, 1},
      {tvRealPetrolMapPointsCount3000, 84, 1},
      {tvRealPetrolMapPointsCount4000, 85, 1},
      {tvRealPetrolMapPointsCount5000, 86, 1},
      {tvRealPetrolMapPointsCount6000, 87, 1},
      {tvRealGasMapPointsCount2000, 88, 1},
      {tvRealGasMapPointsCount3000, 89, 1},
      {tvRealGasMapPointsCount4000, 90, 1},
      {tvRealGasMapPointsCount5000, 91, 1},
      {tvRealGasMapPointsCount6000, 92, 1},
      {tvRealSystemStateFlags1, 93, 1},
      {tvRealSystemStateFlags2, 94, 1},
      {tvRealSystemStateFlags3, 95, 1},
      {tvRealSystemStateFlags4, 96, 1},
      {tvRealNumOfEmergencyStarts, 97, 1},
      {tvRealNumOfResets, 98, 1},
      {tvRealTempPCB, 99, 2},
      {tvRealHighestTempPCB, 101, 2},
      {tvRealActualPsysCorrVal, 103, 1},
      {tvRealActualTgasCorrVal, 104, 1},
      {tvRealActualRpmCorrVal, 105, 1},
      {tvRealActualPcolCorrVal, 106, 1},
      {tvRealActualMapAdaptCorrVal, 107, 1},
      {tvRealEmulatorsOnOffMask, 108, 1},
      {tvRealEngineLoad, 109, 1},
      {tvRealTransistorEmulatorOnOffMask, 110, 1},
      // Release B.
      {tvLeftInspectionDistance, 111, 2, 'B'},
      {tvRealActualMapCorrsBank1Val, 113, 1, 'B'},
      {tvRealActualMapCorrsBank2Val, 114, 1, 'B'},
      // Release C.
      {tvRealActualOBDAdaptCorrValB1, 115, 1, 'C'},
      {tvRealActualOBDAdaptCorrValB2, 116, 1, 'C'},
      {tvRealActualTredCorrVal, 117, 1, 'C'},
      {tvRealBitsInfoToSoft2, 118, 1, 'C'},
      // Release E.
      {tvRealSystemStateHelper1, 119, 1, 'E'},
      // Release F.
      {tvRealAutoVerificationState, 120, 1, 'F'},
      {tvRealCylinderIsCarAccelTbRpm, 121, 1, 'F'},
      {tvRealRpmInt, 122, 2, 'F'},
      {tvRealLearnFromButtonCounter, 124, 1, 'F'},
      // Release G.
      {tvRealCyl1AddingPetrolStartTime, 125, 2, 'G'},
      {tvRealCyl1AddingPetrolModelCalcDelay, 127, 2, 'G'},
      {tvRealCyl1AddPetrolTimeForModelCalculation, 129, 2, 'G'},
      // Release I (debug counters follow).
      {tvRealCylinderIsCarAccelTbInjs, 131, 1, 'I'},
  };
  for (const TLayoutRow& row : fixed) rows[at++] = row;
  for (std::uint16_t i = 0; i < 8; ++i) rows[at++] = {tvRealDebugCounters1 + i, static_cast<std::uint16_t>(132 + i), 1, 'I'};
  for (std::uint16_t i = 0; i < 8; ++i) rows[at++] = {tvRealDebugCounters2 + i, static_cast<std::uint16_t>(140 + i), 1, 'I'};
  constexpr TLayoutRow tail[] = {
      {tvRealWasPetrolInLastTimes, 148, 1, 'I'},
      {tvRealCalcSwitchTemp, 149, 2, 'I'},
      // Release J.
      {tvRealPressureSensorInputValue, 151, 2, 'J'},
      {tvRealTankLevelATD, 153, 1, 'J'},
      {tvRealLightLevelATD, 154, 1, 'J'},
      {tvRealBitsInfoToSoft3, 155, 1, 'J'},
      {tvRealSystemStateFlags5, 156, 1, 'J'},
      {tvRealPanelRGBhelper1, 157, 1, 'J'},
      {tvRealPanelRGBhelper2, 158, 1, 'J'},
      {tvRealPanelRgbLedSwitchNotify, 159, 1, 'J'},
      {tvRealPanelRgbLedSwitchNotifyColor, 160, 1, 'J'},
  };
  for (const TLayoutRow& row : tail) rows[at++] = row;
  if (at != rows.size()) throw "row count";
  return rows;
}
inline constexpr auto kTrelReadingsRows = BuildReadingsRows();

// Configuration (0x07 read, 0x08 write: always 162 data bytes). The byte
// of the tank-level input type is read but written as 1.
constexpr auto BuildConfigurationRows(bool Write) {
  std::array<TLayoutRow, 123> rows{};
  std::size_t at = 0;
  constexpr TLayoutRow base[] = {
      {tvConfigFuelType, 0, 1},
      {tvConfigGasInjectors, 1, 1},
      {tvConfigGasInjFullOpenTime, 2, 2},
      {tvConfigGasInjPwmFrequency, 4, 1},
      {tvConfigGasInjPwmDuty, 5, 1},
      {tvConfigCylindersCount, 6, 1},
      {tvConfigInjectionSystem, 7, 1},
      {tvConfigInjectionSystemCorr, 8, 1},
      {tvConfigRpmSource, 9, 1},
      {tvConfigIgnitionSystem, 10, 1},
      {tvConfigWorkingPressure, 11, 2},
      {tvConfigSwitchingTemp, 13, 2},
      {tvConfigSwitchingRpm, 15, 2},
      {tvConfigSwitchingDelay, 17, 2},
      {tvConfigValveOpenTime, 19, 2},
      {tvConfigCylinderSwitchTime, 21, 2},
      {tvConfigFuelOverlapCycles, 23, 1},
      {tvConfigFuelOverlapTime, 24, 2},
      {tvConfigInjectorsHeatingTemp, 26, 2},
      {tvConfigMinimalPressure, 28, 2},
      {tvConfigMinimalPressureDelay, 30, 1},
      {tvConfigPetrolSeqReturnTime, 31, 2},
      {tvConfigMicroInjectionTime, 33, 2},
      {tvConfigGasLevelSensor, 35, 1},
      {tvConfigReducerTempSensor, 36, 1},
      {tvConfigPressureSensor, 37, 1},
      {tvPanelLedThreshold0, 38, 1},
      {tvPanelLedThreshold1, 39, 1},
      {tvPanelLedThreshold2, 40, 1},
      {tvPanelLedThreshold3, 41, 1},
      {tvPanelDarkAtdValue, 42, 1},
      {tvConfigNozzleSize, 43, 1},
      {tvConfigEnginePower, 44, 2},
      {tvConfigEngineCubicCapacity, 46, 2},
      {tvConfigAccelerationCorrect, 48, 1},
      {tvConfigPetrolAddRpmMin, 49, 2},
      {tvConfigPetrolAddRpmMax, 51, 2},
      {tvConfigPetrolAddTbMin, 53, 2},
      {tvConfigPetrolAddTbValue, 55, 2},
      {tvConfigCutOffPressLettingOff, 57, 2},
      {tvConfigCutOffEnrichTg, 59, 2},
      {tvConfigCutOffEnrichRpm, 61, 2},
      {tvConfigMinInjectionTime, 63, 2},
      {tvConfigMaxInjectionTime, 65, 2},
      {tvConfigAutoRetRpmMin, 67, 2},
      {tvConfigAutoRetRpmMax, 69, 2},
      {tvConfigAutoRetTbMax, 71, 2},
      {tvConfigAutoRetLoadTbMax, 73, 1},
      {tvConfigAutoRetLoadEngineMax, 74, 1},
      {tvConfigAutoRetPcolMin, 75, 1},
      {tvConfigAutoRetTgasMin, 76, 2},
      {tvConfigAutoRetTgasLoadType, 78, 1},
      {tvConfigAutoRetTgasLoadValue, 79, 1},
      {tvConfigAutoRetTredMin, 80, 2},
      {tvConfigAutoRetTredLoadType, 82, 1},
      {tvConfigAutoRetTredLoadValue, 83, 1},
      {tvConfigAutoRetLongCutOffTime, 84, 2},
      {tvConfigAutoRetLongCutOffCylTime, 86, 2},
      {tvBankInjectorBits, 88, 1},
      {tvPanelLinBitOptions, 89, 1},
      {tvConfigBasicBitOptions, 90, 1},
      {tvConfigStrategiesBitOptions, 91, 1},
      {tvConfigAccelerationAggressiveness, 92, 1},
      {tvConfigPetrolAddPetrolTimeDiv, 93, 1},
      {tvPanelBuzzerVolume, 94, 1},
  };
  for (const TLayoutRow& row : base) rows[at++] = row;
  // Release B: per-cylinder corrections, shifted ignitions, bank 2.
  for (std::uint16_t c = 0; c < 8; ++c) rows[at++] = {tvConfigInjectorCorrection + c, static_cast<std::uint16_t>(95 + c), 1, 'B'};
  constexpr TLayoutRow b[] = {
      {tvConfigNumberOfShiftedIgnitions, 103, 1, 'B'},
      {tvConfigBank2CorrMult, 104, 2, 'B'},
      {tvConfigBank2CorrOffset, 106, 2, 'B'},
  };
  for (const TLayoutRow& row : b) rows[at++] = row;
  // Release C: the firing order.
  for (std::uint16_t c = 0; c < 8; ++c) rows[at++] = {tvConfigIgnitionSequence + c, static_cast<std::uint16_t>(108 + c), 1, 'C'};
  constexpr TLayoutRow later[] = {
      // Release D.
      {tvConfigPollPetrolReadingsFilter, 116, 1, 'D'},
      {tvCamshaftRpmDivider, 117, 1, 'D'},
      // Release E.
      {tvPanelLowGasLevelIndicMethod, 118, 1, 'E'},
      {tvPanelLinBitOptions2, 119, 1, 'E'},
      // Release F (the first byte, see Write below).
      {tvTankLevelInputType, 120, 1, 'F'},
      {tvAccelTbRpmCorrect, 121, 1, 'F'},
      {tvAccelTbRpmAggressiv, 122, 1, 'F'},
      {tvAccelTbRpmPeriod, 123, 1, 'F'},
      {tvConfigParamsExtended, 124, 1, 'F'},
      {tvGasInjFromRpmInterval, 125, 1, 'F'},
      {tvGasInjFromRpmHysteresis, 126, 1, 'F'},
      {tvGasInjFromRpmMaxTime, 127, 1, 'F'},
      // Release I.
      {tvDriverPanelType, 128, 1, 'I'},
      {tvAccelTbInjsAggressiv, 129, 1, 'I'},
      {tvAccelTbInjsCount1, 130, 1, 'I'},
      {tvAccelTbInjsCount2, 131, 1, 'I'},
      {tvAccelTbInjsCount3, 132, 1, 'I'},
      {tvAccelTbInjsPercent1, 133, 1, 'I'},
      {tvAccelTbInjsPercent2, 134, 1, 'I'},
      {tvAccelTbInjsPercent3, 135, 1, 'I'},
      {tvAccelTbInjsCountCutOff, 136, 1, 'I'},
      {tvAccelTbInjsPercentCutOff, 137, 1, 'I'},
      {tvConfigParamsExtended2, 138, 1, 'I'},
      {tvConfigParamsExtended3, 139, 1, 'I'},
      // Release J.
      {tvConfigBasicBitOptions2, 140, 1, 'J'},
      {tvConfigStrategiesBitOptions2, 141, 1, 'J'},
      {tvConfigColdVagMaxTred, 142, 2, 'J'},
      {tvConfigColdVagMaxRpm, 144, 2, 'J'},
      {tvConfigColdVagMaxGasTime, 146, 2, 'J'},
      {tvConfigPressureSensorInputType, 148, 1, 'J'},
      {tvConfigRpmAvgSamplesCount, 149, 1, 'J'},
      {tvConfigDelayTankLevel, 150, 2, 'J'},
      {tvConfigDelayLightLevel, 152, 1, 'J'},
      {tvPanelLinBitOptions3, 153, 1, 'J'},
      {tvConfigColdVagGasTimeOffset, 154, 2, 'J'},
      // Release K.
      {tvConfigCutOffPressLettingOffTg, 156, 2, 'K'},
      {tvConfigCutOffPressLettingOffSpace, 158, 1, 'K'},
      {tvConfigCutOffPressEnrichSpace, 159, 1, 'K'},
      {tvConfigHotStartTemp, 160, 2, 'K'},
  };
  for (const TLayoutRow& row : later) {
    // The ECU's tank-level input type is read but never written back.
    rows[at++] = Write && row.Variable == tvTankLevelInputType ? ConstantField(120, 1, 'F') : row;
  }
  if (at != rows.size()) throw "row count";
  return rows;
}
inline constexpr auto kTrelConfigurationRows = BuildConfigurationRows(false);
inline constexpr auto kTrelConfigurationWriteRows = BuildConfigurationRows(true);

// Calibration parameters (0x09 read, 0x0A write: always 16 data bytes, byte
// 14 written as 1).
inline constexpr TLayoutRow kTrelCalibrationRows[] = {
    {tvMinRpmForMap, 0, 2},
    {tvMaxRpmForMap, 2, 2},
    {tvMapCollectingPointsDelay, 4, 1},
    {tvModelBitOptions, 5, 1},
    {tvMapBitOptions, 6, 1},
    {tvCorrsMapBitOptions, 7, 1},
    {tvIdlePointTb, 8, 2},
    {tvIdlePointRpm, 10, 2},
    {tvIdlePointPcol, 12, 1},
    {tvIdlePointIsReady, 13, 1},
    {tvMapAdaptMaxCorr, 15, 1, 'K'},
};
inline constexpr TLayoutRow kTrelCalibrationWriteRows[] = {
    {tvMinRpmForMap, 0, 2},
    {tvMaxRpmForMap, 2, 2},
    {tvMapCollectingPointsDelay, 4, 1},
    {tvModelBitOptions, 5, 1},
    {tvMapBitOptions, 6, 1},
    {tvCorrsMapBitOptions, 7, 1},
    {tvIdlePointTb, 8, 2},
    {tvIdlePointRpm, 10, 2},
    {tvIdlePointPcol, 12, 1},
    {tvIdlePointIsReady, 13, 1},
    ConstantField(14, 1),
    {tvMapAdaptMaxCorr, 15, 1, 'K'},
};

// clang-format on

// EEPROM errors (0x1A read): four active-error bytes, then two bytes per
// record (byte 0: bit 0 recording, bits 1..2 action, bits 3..6 occurrences,
// bit 7 overflow; byte 1: hours since the last one), in the order releases
// appended them: records 0..28, from B 29..30, from E 31, from G the fifth
// active-error byte and records 32..35.
constexpr std::uint16_t EepromRecordOffset(std::size_t Record) {
  return static_cast<std::uint16_t>(Record < 32 ? 4 + 2 * Record : 69 + 2 * (Record - 32));
}
constexpr auto BuildEepromReadRows() {
  using namespace trel_layout;
  std::array<TLayoutRow, 5 + 36 * 5> rows{};
  std::size_t at = 0;
  for (std::uint16_t i = 0; i < 4; ++i) rows[at++] = {tvActualErrorsByte + i, i, 1};
  rows[at++] = {tvActualErrorsByteG, 68, 1, 'G'};
  for (std::size_t r = 0; r < 36; ++r) {
    const std::uint16_t at0 = EepromRecordOffset(r);
    const char release = EepromRelease(r);
    rows[at++] = BitField(EepromVar(r, eeRecordingActive), at0, 0, 1, release);
    rows[at++] = BitField(EepromVar(r, eeAction), at0, 1, 2, release);
    rows[at++] = BitField(EepromVar(r, eeOccursCount), at0, 3, 4, release);
    rows[at++] = BitField(EepromVar(r, eeTimeOfLastOccurOverflow), at0, 7, 1, release);
    rows[at++] = {EepromVar(r, eeTimeOfLastOccur), static_cast<std::uint16_t>(at0 + 1), 1, release};
  }
  return rows;
}
inline constexpr auto kTrelEepromReadRows = BuildEepromReadRows();

// EEPROM error settings (0x1B write): one byte per record, the action in
// the low four bits and the recording flag in bit 4.
constexpr auto BuildEepromWriteRows() {
  using namespace trel_layout;
  std::array<TLayoutRow, 36 * 2> rows{};
  for (std::size_t r = 0; r < 36; ++r) {
    const auto at = static_cast<std::uint16_t>(r);
    rows[2 * r] = BitField(EepromVar(r, eeAction), at, 0, 4, EepromRelease(r));
    rows[2 * r + 1] = BitField(EepromVar(r, eeRecordingActive), at, 4, 1, EepromRelease(r));
  }
  return rows;
}
inline constexpr auto kTrelEepromWriteRows = BuildEepromWriteRows();

// Freeze frames (0x1C): 14 bytes per frame, then from release C six more
// per frame, then from release K the tank level of each frame.
constexpr auto BuildFreezeFrameRows() {
  using namespace trel_layout;
  std::array<TLayoutRow, 4 * 13> rows{};
  std::size_t at = 0;
  for (std::size_t f = 0; f < 4; ++f) {
    const auto b = static_cast<std::uint16_t>(14 * f);
    rows[at++] = {FreezeVar(f, ffErrorCode), b, 1};
    rows[at++] = {FreezeVar(f, ffRpm), static_cast<std::uint16_t>(b + 1), 2};
    rows[at++] = {FreezeVar(f, ffTb), static_cast<std::uint16_t>(b + 3), 2};
    rows[at++] = {FreezeVar(f, ffTg), static_cast<std::uint16_t>(b + 5), 2};
    rows[at++] = {FreezeVar(f, ffPsys), static_cast<std::uint16_t>(b + 7), 2};
    rows[at++] = {FreezeVar(f, ffPcol), static_cast<std::uint16_t>(b + 9), 2};
    rows[at++] = {FreezeVar(f, ffSupplyVolt), static_cast<std::uint16_t>(b + 11), 2};
    rows[at++] = {FreezeVar(f, ffOccursCount), static_cast<std::uint16_t>(b + 13), 1};
  }
  for (std::size_t f = 0; f < 4; ++f) {
    const auto b = static_cast<std::uint16_t>(56 + 6 * f);
    rows[at++] = {FreezeVar(f, ffTgas), b, 2, 'C'};
    rows[at++] = {FreezeVar(f, ffTred), static_cast<std::uint16_t>(b + 2), 2, 'C'};
    rows[at++] = {FreezeVar(f, ffLoadTb), static_cast<std::uint16_t>(b + 4), 1, 'C'};
    rows[at++] = {FreezeVar(f, ffLoadTg), static_cast<std::uint16_t>(b + 5), 1, 'C'};
  }
  for (std::size_t f = 0; f < 4; ++f)
    rows[at++] = {FreezeVar(f, ffTankLevel), static_cast<std::uint16_t>(80 + f), 1, 'K'};
  return rows;
}
inline constexpr auto kTrelFreezeFrameRows = BuildFreezeFrameRows();

inline constexpr TBlockLayout kTrelTestLayout{kTrelTestRows};
inline constexpr TBlockLayout kTrelInfoLayout{kTrelInfoRows};
inline constexpr TBlockLayout kTrelSessionLayout{kTrelSessionRows};
inline constexpr TBlockLayout kTrelDiagnosticLayout{kTrelDiagnosticRows, 2};
inline constexpr TBlockLayout kTrelChangesLayout{kTrelChangesRows};
inline constexpr TBlockLayout kTrelAtdLayout{kTrelAtdRows};
inline constexpr TBlockLayout kTrelGasInjTestLayout{kTrelGasInjTestRows};
inline constexpr TBlockLayout kTrelRgbPanelLayout{kTrelRgbPanelRows, 30};
inline constexpr TBlockLayout kTrelTestStateLayout{kTrelTestStateRows};
inline constexpr TBlockLayout kTrelPanelInfoLayout{kTrelPanelInfoRows};
inline constexpr TBlockLayout kTrelEepromReadLayout{kTrelEepromReadRows};
inline constexpr TBlockLayout kTrelEepromWriteLayout{kTrelEepromWriteRows, 36};
inline constexpr TBlockLayout kTrelFreezeFrameLayout{kTrelFreezeFrameRows};
inline constexpr TBlockLayout kTrelReadingsLayout{kTrelReadingsRows};
inline constexpr TBlockLayout kTrelConfigurationLayout{kTrelConfigurationRows};
inline constexpr TBlockLayout kTrelConfigurationWriteLayout{kTrelConfigurationWriteRows, 162};
inline constexpr TBlockLayout kTrelCalibrationLayout{kTrelCalibrationRows};
inline constexpr TBlockLayout kTrelCalibrationWriteLayout{kTrelCalibrationWriteRows, 16};

}  // namespace trel
