#pragma once

// The gas ECU's command codes, its action codes with what each carries and
// how its answer is judged, and the enumerations its commands use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "devices/BaseModule.h"

namespace trel {

// Command codes (request byte 2). Codes not listed are not used.
enum TCommandTrel : std::uint8_t {
  cmdTrelGetTest = 0x01,
  cmdTrelGetInfo = 0x02,
  cmdTrelGoToBootloader = 0x03,
  cmdTrelDoAction = 0x04,
  cmdTrelGetSessionVariables = 0x05,
  cmdTrelGetReadings = 0x06,
  cmdTrelReadConfiguration = 0x07,
  cmdTrelWriteConfiguration = 0x08,
  cmdTrelReadCalibrationParams = 0x09,
  cmdTrelWriteCalibrationParams = 0x0A,
  cmdTrelReadModel = 0x0B,
  cmdTrelWriteModel = 0x0C,
  cmdTrelReadMapPetrolBlock = 0x0D,
  cmdTrelWriteMapPetrolBlock = 0x0E,
  cmdTrelGetMapGasBlock = 0x0F,
  cmdTrelReadCorrectionBlock = 0x10,
  cmdTrelWriteCorrectionBlock = 0x11,
  cmdTrelReadMapCorrsRanges = 0x12,
  cmdTrelWriteMapCorrsRanges = 0x13,
  cmdTrelReadMapCorrsValuesB1Block = 0x14,
  cmdTrelReadMapCorrsValuesB2Block = 0x15,
  cmdTrelWriteMapCorrsValuesB1Block = 0x16,
  cmdTrelWriteMapCorrsValuesB2Block = 0x17,
  cmdTrelReadDiagnosticParams = 0x18,
  cmdTrelWriteDiagnosticParams = 0x19,
  cmdTrelReadActualEepromErrors = 0x1A,
  cmdTrelWriteEepromErrors = 0x1B,
  cmdTrelGetFreezeFrames = 0x1C,
  cmdTrelReadRpmMapPetrolBlock = 0x1D,
  cmdTrelWriteRpmMapPetrolBlock = 0x1E,
  cmdTrelGetRpmMapGasBlock = 0x1F,
  cmdTrelGetATDreadings = 0x20,
  cmdTrelReadAdaptCorrsB1 = 0x21,
  cmdTrelWriteAdaptCorrsB1 = 0x23,
  cmdTrelGetChangesList = 0x25,
  cmdTrelTestWriteMapGasBlock = 0x26,
  cmdTrelTestWriteRpmMapGasBlock = 0x27,
  cmdTrelGetGasInjEffTestReadings = 0x28,
  cmdTrelReadOBDAdaptTableB1 = 0x29,
  cmdTrelReadOBDAdaptTableB2 = 0x2A,
  cmdTrelWriteOBDAdaptTableB1 = 0x2B,
  cmdTrelWriteOBDAdaptTableB2 = 0x2C,
  cmdTrelChangeBaudRate = 0x2E,
  cmdTrelReadConfigRGBPanel = 0x2F,
  cmdTrelWriteConfigRGBPanel = 0x30,
};

// Minimum answer lengths (whole frame) of the commands this module checks.
inline constexpr std::size_t kTrelGetInfoMinimum = 68;
inline constexpr std::size_t kTrelSessionMinimum = 18;
inline constexpr std::size_t kTrelDiagnosticMinimum = 5;
inline constexpr std::size_t kTrelEepromMinimum = 66;
inline constexpr std::size_t kTrelFreezeFramesMinimum = 60;
inline constexpr std::size_t kTrelChangesMinimum = 52;
inline constexpr std::size_t kTrelRgbPanelMinimum = 33;

// Action codes of command 0x04 (request byte 3, echoed at answer index 3).
enum TDoActionTrel : std::uint8_t {
  doACT_UNKNOWN = 0,
  doACT_APP_autoCalibration_START = 1,
  doACT_APP_autoCalibration_STOP = 2,
  doACT_APP_autoSetup_START = 3,
  doACT_APP_autoSetup_STOP = 4,
  doACT_APP_autoVerification_START = 5,
  doACT_APP_autoVerification_STOP = 6,
  doACT_APP_toGasWithConditions = 7,
  doACT_APP_toPetrolImmediately = 8,
  doACT_APP_toGasImmediately = 9,
  doACT_APP_toPetrolSequentially = 10,
  doACT_APP_clearMapPetrol = 11,
  doACT_APP_clearMapGas = 12,
  doACT_APP_clearAllErrors = 13,
  doACT_APP_resetEepromFirmware = 14,
  doACT_APP_clearAllPetrolRpmMaps = 15,
  doACT_APP_clearAllGasRpmMaps = 16,
  doACT_APP_mapAdaptation_START = 17,
  doACT_APP_mapAdaptation_STOP = 18,
  doACT_APP_clearMapAdaptationB1 = 19,
  doACT_APP_clearMapAdaptationB2 = 20,
  doACT_APP_gasInjectorsTest_START = 21,
  doACT_APP_gasInjectorsTest_STOP = 22,
  doACT_APP_setGasEmulatorState = 23,
  doACT_APP_setGasValveState = 24,
  doACT_APP_clearNumberOfEmergencyStarts = 25,
  doACT_APP_clearNumberOfResets = 26,
  doACT_APP_clearRealHighestTempPCBerature = 27,
  doACT_APP_lockDevice = 28,
  doACT_APP_unLockDevice = 29,
  doACT_APP_recalculatePsysCorrs = 30,
  doACT_APP_readSoftwareMarkers = 31,
  doACT_APP_writeSoftwareMarkers = 32,
  doACT_APP_autoSetupWithAutoCalibration_START = 33,
  doACT_APP_setGasTransistorEmulatorState = 34,
  doACT_APP_buzzerBeep = 35,
  doACT_APP_setNextInspection = 36,
  doACT_APP_clearOBDAdaptTableB1 = 37,
  doACT_APP_clearOBDAdaptTableB2 = 38,
  doACT_APP_GET_STATE = 39,
  doACT_APP_TEST_MODE_INIT_1 = 40,
  doACT_APP_TEST_MODE_INIT_2 = 41,
  doACT_APP_TEST_MODE_INIT_3 = 42,
  doACT_APP_TEST_MODE_REQUEST = 43,
  doACT_APP_TEST_MODE_EXIT = 44,
  doACT_APP_setGasRelayEmulatorState = 45,
  doACT_APP_getGasRelayEmulatorState = 46,
  doACT_APP_determineCamshaftRpmDivider = 47,
  doACT_APP_getRpmWithoutAverage = 48,
  doACT_APP_enableGasLevelSensCalibrMode = 49,
  doACT_APP_blockReturnUartTo9600 = 50,
  doACT_APP_allowReturnUartTo9600 = 51,
  doACT_APP_clearDebugCounters1 = 52,
  doACT_APP_clearDebugCounters2 = 53,
  doACT_APP_panelRGB_testLedBright = 54,
  doACT_APP_panelRGB_testLedDark = 55,
  doACT_APP_panelRGB_getInfo = 56,
  doACT_APP_detectIgnitionSequence = 57,
};
inline constexpr std::uint8_t kTrelActionCount = 58;

// What follows the action code in the request.
enum class TActionData : std::uint8_t {
  None,
  AutoCalibration,    // the auto-calibration block (5 bytes)
  SelectedCylinders,  // cylinders of the gas-injector test (1)
  EmulatorMask,       // raw byte of RealEmulatorsOnOffMask (1)
  ValvePin,           // raw byte of RealValvePin (1)
  LockCode,           // the 4-digit code (2)
  SoftwareMarkers,    // raw byte of SoftwareMarkers (1)
  TransistorMask,     // raw byte of RealTransistorEmulatorOnOffMask (1)
  NextInspection,     // InspectionTimeDistRatio, NextInspectionDistance (3)
  RelayEmulators,     // the relay-emulator mask (1)
  CamshaftRpm,        // the engine speed the user entered (2)
};

// How the answer to an action is judged.
enum class TActionAnswerClass : std::uint8_t {
  Acknowledge,
  Confirm,
  Lock,
  Unlock,
  Markers,
  TestState,
  TestMode,
  RelayMask,
  RawRpm,
  PanelInfo,
};

struct TTrelAction {
  TDoActionTrel Code;
  std::string_view Name;
  TActionData Data;
  TActionAnswerClass Answer;
  // Only reads from the ECU: the settings do not count as written.
  bool ReadsOnly = false;
};

// Every action, in code order (row n is code n; code 0 is not an action).
std::span<const TTrelAction> TrelActions();
const TTrelAction* FindTrelAction(std::uint8_t Code);
const TTrelAction* FindTrelAction(std::string_view Name);
// Request data bytes of an action's data kind.
std::size_t ActionDataLength(TActionData Data);

// Blocks of the table commands.
enum TMapBlockTrel : std::uint8_t { MAP_BLOCK_0, MAP_BLOCK_1, MAP_BLOCK_2, MAP_BLOCK_3 };
enum TCorrectionBlockTrel : std::uint8_t {
  CORRECTION_BLOCK_Psys,
  CORRECTION_BLOCK_Tgas,
  CORRECTION_BLOCK_Rpm,
  CORRECTION_BLOCK_Pcol,
  CORRECTION_BLOCK_Tred,
};
enum TCorrsMapBlockTrel : std::uint8_t { CORRS_MAP_BLOCK_0, CORRS_MAP_BLOCK_1 };
enum TRpmMapBlockTrel : std::uint8_t {
  RPM_MAP_BLOCK_2000,
  RPM_MAP_BLOCK_3000,
  RPM_MAP_BLOCK_4000,
  RPM_MAP_BLOCK_5000,
  RPM_MAP_BLOCK_6000,
};

// The parameters sent with the auto-calibration start actions.
struct TAutoCalibrationParams {
  std::int32_t GasInjectorType = 0;
  double InitialOffset = 0.0;  // ms
  bool OptionAllCylinders = false;
  bool OptionMazdaCar = false;
  double MinInjTime = 0.0;  // ms
  bool WriteFactorySettingsBeforeCalibr = false;

  void Assign(const TAutoCalibrationParams& Source) { *this = Source; }
};

}  // namespace trel
