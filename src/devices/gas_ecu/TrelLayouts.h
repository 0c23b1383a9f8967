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

}  // namespace trel
