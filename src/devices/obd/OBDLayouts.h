#pragma once

// Byte layouts of the OBD client's answers, as data: where each variable
// lies from the first data byte (after the command echo), how many bytes it
// takes on the wire and from which gate on the client carries it.
//
// The client runs in the OBD adapter or in the gas ECU, whose releases
// count differently; a gate names one release of each ("D/B": gas ECU D,
// adapter B). Both sequences rise together, so a gate is kept in the rows
// as its adapter letter and a gas ECU host's release is first turned into
// the gate level it reaches (OBDGateLevel).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devices/BaseModule.h"
#include "devices/BlockLayout.h"
#include "devices/obd/DevStateOBD.h"

namespace trel {

// The gates, by their adapter letter.
inline constexpr char kOBDGateAlways = 'A';
inline constexpr char kOBDGateExtended = 'B';   // D/B: extended readings and settings
inline constexpr char kOBDGateDebug = 'C';      // F/C: debug state, on-board test info
inline constexpr char kOBDGateAutoClear = 'D';  // J/D: automatic trouble-code clearing
inline constexpr char kOBDGateEthanol = 'E';    // K/E: ethanol percentage

struct TOBDGate {
  char Level;  // the adapter letter, as the rows carry it
  char Trel;   // the gas ECU release of the same gate
};
inline constexpr TOBDGate kOBDGates[] = {
    {kOBDGateExtended, 'D'},
    {kOBDGateDebug, 'F'},
    {kOBDGateAutoClear, 'J'},
    {kOBDGateEthanol, 'K'},
};

// The gas ECU letter of a gate level ("D" for B); empty below the first gate.
constexpr char OBDTrelLetter(char Level) {
  for (const TOBDGate& g : kOBDGates)
    if (g.Level == Level) return g.Trel;
  return 0;
}

namespace obd_layout {
constexpr std::size_t At(TOBDStateVar First, int Index) { return First + Index; }
}  // namespace obd_layout

// clang-format off
// Readings (0xB1).
inline constexpr TLayoutRow kOBDReadingsRows[] = {
    {ovOBDFlags1, 0, 1},
    {ovOBDFlags2, 1, 1},
    {ovOBDFlags3, 2, 1},
    {ovOBDFlags4, 3, 1},
    {ovOBDactionMain, 4, 1},
    {ovOBDactionDetect, 5, 1},
    {ovOBDactionConnecting, 6, 1},
    {ovOBDactionConnected, 7, 1},
    {ovOBDstateClearErrors, 8, 1},
    {ovOBDstateReadTroubleCodes, 9, 1},
    {ovOBDstateReadPendingTroubleCodes, 10, 1},
    {ovOBDstateReadFreezeFrame, 11, 1},
    {ovOBDactualProtocol, 12, 1},
    {ovOBDnumberOfControllers, 13, 1},
    {ovOBDerrorProtocolCode, 14, 1},
    {ovOBDPIDs01to08, 15, 1},
    {ovOBDPIDs09to10, 16, 1},
    {ovOBDPIDs11to18, 17, 1},
    {ovOBDPIDs19to20, 18, 1},
    {ovOBDPIDs21to28, 19, 1},
    {ovOBDPIDs29to30, 20, 1},
    {ovOBDPIDs31to38, 21, 1},
    {ovOBDPIDs39to40, 22, 1},
    {ovOBDnumberOfTroubleCodes, 23, 1},
    {ovOBDStFtB1, 24, 1},
    {ovOBDLtFtB1, 25, 1},
    {ovOBDStFtB2, 26, 1},
    {ovOBDLtFtB2, 27, 1},
    {ovOBDRPM, 28, 2},
    {ovOBDSpeed, 30, 1},
    {ovOBDLoad, 31, 1},
    {ovOBDCoolantTemp, 32, 1},
    {ovOBDMAP, 33, 1},
    {ovOBDTimingAdvance, 34, 1},
    {ovOBDIntakeAirTemp, 35, 1},
    {ovOBDMAF, 36, 2},
    {ovOBDAbslThrottlePos, 38, 1},
    {ovOBDFuelSystemStatusB1, 39, 1},
    {ovOBDFuelSystemStatusB2, 40, 1},
    {ovOBDLambda1B1, 41, 1},
    {ovOBDLambda2B1, 42, 1},
    {ovOBDLambda1B2, 43, 1},
    {ovOBDLambda2B2, 44, 1},
    {ovOBDLambdaUEGOCurrent1Ratio, 45, 2},
    {ovOBDLambdaUEGOCurrent1, 47, 2},
    {ovOBDLambdaUEGOCurrent5Ratio, 49, 2},
    {ovOBDLambdaUEGOCurrent5, 51, 2},
    {ovOBDDistanceTraveledWithMILon, 53, 2},
    {ovOBDversion, 55, 1},
    {ovOBDdelayConnectCounter, 56, 2},
    {ovOBDnrOfInitErrors, 58, 1},
    {ovOBDnrOfSendControlFrameErrors, 59, 1},
    {ovOBDnrOfRecvControlFrameErrors, 60, 1},
    {ovOBDhelper1, 61, 1},
    {ovOBDPIDs41to48, 62, 1, kOBDGateExtended},
    {ovOBDPIDs49to50, 63, 1, kOBDGateExtended},
    {ovOBDPIDs51to58, 64, 1, kOBDGateExtended},
    {ovOBDPIDs59to60, 65, 1, kOBDGateExtended},
    {ovOBDFuelPressure, 66, 1, kOBDGateExtended},
    {ovOBDFuelRailPressure, 67, 2, kOBDGateExtended},
    {ovOBDFuelRailPressureDiesel, 69, 2, kOBDGateExtended},
    {ovOBDBarometricPressure, 71, 1, kOBDGateExtended},
    // Behind the extended fields, which every host of this gate carries.
    {ovOBDEthanolFuelPerc, 72, 1, kOBDGateEthanol},
};

// Trouble codes and freeze frame (0xB2).
inline constexpr TLayoutRow kOBDErrorsRows[] = {
    {obd_layout::At(ovOBDRecordedError, 0), 0, 2},
    {obd_layout::At(ovOBDRecordedError, 1), 2, 2},
    {obd_layout::At(ovOBDRecordedError, 2), 4, 2},
    {obd_layout::At(ovOBDRecordedError, 3), 6, 2},
    {obd_layout::At(ovOBDRecordedError, 4), 8, 2},
    {obd_layout::At(ovOBDRecordedError, 5), 10, 2},
    {obd_layout::At(ovOBDRecordedError, 6), 12, 2},
    {obd_layout::At(ovOBDPendingError, 0), 14, 2},
    {obd_layout::At(ovOBDPendingError, 1), 16, 2},
    {obd_layout::At(ovOBDPendingError, 2), 18, 2},
    {obd_layout::At(ovOBDPendingError, 3), 20, 2},
    {obd_layout::At(ovOBDPendingError, 4), 22, 2},
    {obd_layout::At(ovOBDPendingError, 5), 24, 2},
    {obd_layout::At(ovOBDPendingError, 6), 26, 2},
    {ovOBDFreezeFrame_0_ErrorCode, 28, 2},
    {ovOBDFreezeFrame_0_FuelSysStatB1, 30, 1},
    {ovOBDFreezeFrame_0_FuelSysStatB2, 31, 1},
    {ovOBDFreezeFrame_0_Load, 32, 1},
    {ovOBDFreezeFrame_0_CoolantTemp, 33, 1},
    {ovOBDFreezeFrame_0_StFtB1, 34, 1},
    {ovOBDFreezeFrame_0_LtFtB1, 35, 1},
    {ovOBDFreezeFrame_0_StFtB2, 36, 1},
    {ovOBDFreezeFrame_0_LtFtB2, 37, 1},
    {ovOBDFreezeFrame_0_MAP, 38, 1},
    {ovOBDFreezeFrame_0_RPM, 39, 2},
    {ovOBDFreezeFrame_0_Speed, 41, 1},
};

// Allow masks and settings (0xB3 read; 0xB4 writes the same bytes in a
// request of 50 bytes, 46 of them data). Below the automatic-clearing gate
// a write sends zeros where its fields would be.
inline constexpr TLayoutRow kOBDConfigRows[] = {
    {ovOBDAllows01to08, 0, 1},
    {ovOBDAllows09to10, 1, 1},
    {ovOBDAllows11to18, 2, 1},
    {ovOBDAllows19to20, 3, 1},
    {ovOBDAllows21to28, 4, 1},
    {ovOBDAllows29to30, 5, 1},
    {ovOBDAllows31to38, 6, 1},
    {ovOBDAllows39to40, 7, 1},
    {ovOBDProtocol_EE, 8, 1},
    {ovOBDConfig_1_EE, 9, 1},
    // Bits 3..7 are OBDConfig_2_EE in place; bits 0..2 carry OBDAdaptType
    // (the module splits and joins them).
    {ovOBDConfig_2_EE, 10, 1},
    {ovOBDAdaptStFtBase_EE, 11, 1},
    {ovOBDAdaptStFtRange_EE, 12, 1},
    {ovOBDAdaptLtFtBaseB1_EE, 13, 1},
    {ovOBDAdaptLtFtBaseB2_EE, 14, 1},
    {ovOBDAdaptLtFtRange_EE, 15, 1},
    {ovOBDAdaptMaxCorr_EE, 16, 1},
    {ovOBDAdaptMinRPM_EE, 17, 2},
    {ovOBDAllows41to48, 19, 1, kOBDGateExtended},
    {ovOBDAllows49to50, 20, 1, kOBDGateExtended},
    {ovOBDAllows51to58, 21, 1, kOBDGateExtended},
    {ovOBDAllows59to60, 22, 1, kOBDGateExtended},
    {ovOBDAutoClearErrorsType, 23, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 0), 24, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 1), 26, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 2), 28, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 3), 30, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 4), 32, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 5), 34, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 6), 36, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 7), 38, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 8), 40, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEUserTable, 9), 42, 2, kOBDGateAutoClear},
    {ovOBDAdaptMinTRed_EE, 44, 2, kOBDGateAutoClear},
};

// Extended readings (0xB6). Fields behind a gate the host does not pass
// are not read (the module clears them).
inline constexpr TLayoutRow kOBDExtdReadingsRows[] = {
    {ovOBDRunTimeSinceEngineStart, 0, 2},
    {ovOBDLambdaUEGOVoltage1Ratio, 2, 2},
    {ovOBDLambdaUEGOVoltage1, 4, 2},
    {ovOBDLambdaUEGOVoltage5Ratio, 6, 2},
    {ovOBDLambdaUEGOVoltage5, 8, 2},
    {ovOBDCommandedEGR, 10, 1},
    {ovOBDErrorEGR, 11, 1},
    {ovOBDCommandedEvaporativePurge, 12, 1},
    {ovOBDFuelLevelInput, 13, 1},
    {ovOBDNumberOfWarmUpsSinceCodesCleared, 14, 1},
    {ovOBDDistanceTraveledSinceCodesCleared, 15, 2},
    {ovOBDEvapSystemVaporPressure, 17, 2},
    {ovOBDCatalystTemperatureBank1Sensor1, 19, 2},
    {ovOBDCatalystTemperatureBank2Sensor1, 21, 2},
    {ovOBDCatalystTemperatureBank1Sensor2, 23, 2},
    {ovOBDCatalystTemperatureBank2Sensor2, 25, 2},
    {ovOBDControlModuleVoltage, 27, 2},
    {ovOBDAbsoluteLoadValue, 29, 2},
    {ovOBDCommandedEquivalenceRatio, 31, 2},
    {ovOBDRelativeThrottlePosition, 33, 1},
    {ovOBDAmbientAirTemperature, 34, 1},
    {ovOBDAbsoluteThrottlePositionB, 35, 1},
    {ovOBDAbsoluteThrottlePositionC, 36, 1},
    {ovOBDAcceleratorPedalPositionD, 37, 1},
    {ovOBDAcceleratorPedalPositionE, 38, 1},
    {ovOBDAcceleratorPedalPositionF, 39, 1},
    {ovOBDCommandedThrottleActuator, 40, 1},
    {ovOBDTimeRunMILon, 41, 2},
    {ovOBDTimeSinceTroubleCodesCleared, 43, 2},
    {ovOBDAutoClrErrsFlags, 45, 1},
    {ovOBDAutoClearErrorsState, 46, 1},
    {ovOBDAutoClearErrorsCountERR, 47, 1},
    {ovOBDAutoClearErrorsCountOK, 48, 1},
    {obd_layout::At(ovOBDACEcntUserTable, 0), 49, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 1), 50, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 2), 51, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 3), 52, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 4), 53, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntSaveTable, 0), 54, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntSaveTable, 1), 55, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntSaveTable, 2), 56, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 0), 57, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 1), 59, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 2), 61, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDonBoardTestInfo, 0), 63, 1, kOBDGateDebug},
    {obd_layout::At(ovOBDonBoardTestInfo, 1), 64, 1, kOBDGateDebug},
    {obd_layout::At(ovOBDonBoardTestInfo, 2), 65, 1, kOBDGateDebug},
    // The debug gate comes before automatic clearing, so these always
    // follow the on-board test bytes.
    {obd_layout::At(ovOBDACEcntSaveTable, 3), 66, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntSaveTable, 4), 67, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntSaveTable, 5), 68, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntSaveTable, 6), 69, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 3), 70, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 4), 72, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 5), 74, 2, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEsaveTable, 6), 76, 2, kOBDGateAutoClear},
    {ovOBDACESaveTableIndex, 78, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 5), 79, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 6), 80, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 7), 81, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 8), 82, 1, kOBDGateAutoClear},
    {obd_layout::At(ovOBDACEcntUserTable, 9), 83, 1, kOBDGateAutoClear},
};
// clang-format on

// Debug state (0xB7): every variable of the debug section, one byte each in
// table order, except the two nibbles of OBDstatusTest (read from its byte
// by the module).
inline constexpr std::size_t kOBDDebugVarCount =
    ovOBDLiveCommandTableLast_ + 1 - ovOBDTEMPavailablePIDs_00;
inline constexpr std::size_t kOBDDebugRowCount = kOBDDebugVarCount - 2;
constexpr std::array<TLayoutRow, kOBDDebugRowCount> BuildOBDDebugRows() {
  std::array<TLayoutRow, kOBDDebugRowCount> rows{};
  std::uint16_t offset = 0;
  for (std::size_t v = ovOBDTEMPavailablePIDs_00; v <= ovOBDLiveCommandTableLast_; ++v) {
    if (v == ovOBDnrOfLastSentMODE || v == ovOBDnrOfLastSentPID) continue;
    rows[offset] = {v, offset, 1};
    ++offset;
  }
  return rows;
}
inline constexpr std::array<TLayoutRow, kOBDDebugRowCount> kOBDDebugRows = BuildOBDDebugRows();

inline constexpr std::size_t kOBDConfigWriteData = 46;  // a 50-byte request
// The settings byte shared by OBDConfig_2_EE and OBDAdaptType.
inline constexpr std::size_t kOBDConfig2Offset = 10;
inline constexpr std::uint8_t kOBDAdaptTypeBits = 0x07;

inline constexpr TBlockLayout kOBDReadingsLayout{kOBDReadingsRows};
inline constexpr TBlockLayout kOBDErrorsLayout{kOBDErrorsRows};
inline constexpr TBlockLayout kOBDConfigLayout{kOBDConfigRows, kOBDConfigWriteData};
inline constexpr TBlockLayout kOBDExtdReadingsLayout{kOBDExtdReadingsRows};
inline constexpr TBlockLayout kOBDDebugLayout{kOBDDebugRows};

// Whole answers, preamble to checksum, at the lowest gate each command is
// sent at. A host of a later gate sends more, and its answer must carry
// every byte the rows of its gate read (LayoutAnswerLength): 77 for the
// readings, 50 for the settings, 88 for the extended readings at the top.
inline constexpr std::size_t kOBDReadingsMinimum = 66;
inline constexpr std::size_t kOBDErrorsMinimum = 46;
inline constexpr std::size_t kOBDConfigMinimum = 23;
// The extended readings are sent from gate D/B on; their answer is never
// shorter than the fixed 63 data bytes that gate's client sends.
inline constexpr std::size_t kOBDExtdReadingsMinimum = 67;
inline constexpr std::size_t kOBDDebugMinimum = 108;

static_assert(LayoutAnswerLength(kOBDReadingsLayout, kOBDGateAlways, kAnswerDataOffset) ==
              kOBDReadingsMinimum);
static_assert(LayoutAnswerLength(kOBDDebugLayout, kOBDGateDebug, kAnswerDataOffset) ==
              kOBDDebugMinimum);
static_assert(LayoutAnswerLength(kOBDReadingsLayout, kOBDGateEthanol, kAnswerDataOffset) == 77);
static_assert(LayoutAnswerLength(kOBDErrorsLayout, kOBDGateAlways, kAnswerDataOffset) ==
              kOBDErrorsMinimum);
static_assert(LayoutAnswerLength(kOBDConfigLayout, kOBDGateAlways, kAnswerDataOffset) ==
              kOBDConfigMinimum);
static_assert(LayoutAnswerLength(kOBDConfigLayout, kOBDGateAutoClear, kAnswerDataOffset) == 50);
static_assert(LayoutAnswerLength(kOBDExtdReadingsLayout, kOBDGateEthanol, kAnswerDataOffset) == 88);

// The answer a command needs from a host at gate Level: the fixed minimum,
// raised to what the rows of that level read.
constexpr std::size_t OBDAnswerMinimum(const TBlockLayout& Layout, std::size_t Fixed, char Level) {
  const std::size_t rows =
      LayoutAnswerLength(Layout, static_cast<std::uint8_t>(Level), kAnswerDataOffset);
  return rows > Fixed ? rows : Fixed;
}

}  // namespace trel
