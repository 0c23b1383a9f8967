/*
 * Holds the table of the actions of command 0x04, one row per action code, giving each its name,
 * the data its request carries, how its answer is judged and whether it only reads. Lookups by
 * code index the table directly, which a compile-time check allows by holding rows in code order;
 * lookups by name search it. Row 0, for doACT_UNKNOWN, only keeps that order: neither the action
 * list nor either lookup returns it. ActionDataLength turns a row's data kind into the number of
 * request bytes after the action code.
 */
#include "devices/gas_ecu/TrelCommands.h"

#include <array>

namespace trel {

namespace {

using enum TActionData;
using enum TActionAnswerClass;

// clang-format off
constexpr TTrelAction kActions[] = {
    {doACT_UNKNOWN,                              "doACT_UNKNOWN",                              None,              Acknowledge},
    {doACT_APP_autoCalibration_START,            "doACT_APP_autoCalibration_START",            AutoCalibration,   Confirm},
    {doACT_APP_autoCalibration_STOP,             "doACT_APP_autoCalibration_STOP",             None,              Confirm},
    {doACT_APP_autoSetup_START,                  "doACT_APP_autoSetup_START",                  None,              Confirm},
    {doACT_APP_autoSetup_STOP,                   "doACT_APP_autoSetup_STOP",                   None,              Confirm},
    {doACT_APP_autoVerification_START,           "doACT_APP_autoVerification_START",           None,              Confirm},
    {doACT_APP_autoVerification_STOP,            "doACT_APP_autoVerification_STOP",            None,              Confirm},
    {doACT_APP_toGasWithConditions,              "doACT_APP_toGasWithConditions",              None,              Acknowledge},
    {doACT_APP_toPetrolImmediately,              "doACT_APP_toPetrolImmediately",              None,              Acknowledge},
    {doACT_APP_toGasImmediately,                 "doACT_APP_toGasImmediately",                 None,              Acknowledge},
    {doACT_APP_toPetrolSequentially,             "doACT_APP_toPetrolSequentially",             None,              Acknowledge},
    {doACT_APP_clearMapPetrol,                   "doACT_APP_clearMapPetrol",                   None,              Acknowledge},
    {doACT_APP_clearMapGas,                      "doACT_APP_clearMapGas",                      None,              Acknowledge},
    {doACT_APP_clearAllErrors,                   "doACT_APP_clearAllErrors",                   None,              Acknowledge},
    {doACT_APP_resetEepromFirmware,              "doACT_APP_resetEepromFirmware",              None,              Acknowledge},
    {doACT_APP_clearAllPetrolRpmMaps,            "doACT_APP_clearAllPetrolRpmMaps",            None,              Acknowledge},
    {doACT_APP_clearAllGasRpmMaps,               "doACT_APP_clearAllGasRpmMaps",               None,              Acknowledge},
    {doACT_APP_mapAdaptation_START,              "doACT_APP_mapAdaptation_START",              None,              Confirm},
    {doACT_APP_mapAdaptation_STOP,               "doACT_APP_mapAdaptation_STOP",               None,              Confirm},
    {doACT_APP_clearMapAdaptationB1,             "doACT_APP_clearMapAdaptationB1",             None,              Acknowledge},
    {doACT_APP_clearMapAdaptationB2,             "doACT_APP_clearMapAdaptationB2",             None,              Acknowledge},
    {doACT_APP_gasInjectorsTest_START,           "doACT_APP_gasInjectorsTest_START",           SelectedCylinders, Confirm},
    {doACT_APP_gasInjectorsTest_STOP,            "doACT_APP_gasInjectorsTest_STOP",            None,              Confirm},
    {doACT_APP_setGasEmulatorState,              "doACT_APP_setGasEmulatorState",              EmulatorMask,      Acknowledge},
    {doACT_APP_setGasValveState,                 "doACT_APP_setGasValveState",                 ValvePin,          Acknowledge},
    {doACT_APP_clearNumberOfEmergencyStarts,     "doACT_APP_clearNumberOfEmergencyStarts",     None,              Acknowledge},
    {doACT_APP_clearNumberOfResets,              "doACT_APP_clearNumberOfResets",              None,              Acknowledge},
    {doACT_APP_clearRealHighestTempPCBerature,   "doACT_APP_clearRealHighestTempPCBerature",   None,              Acknowledge},
    {doACT_APP_lockDevice,                       "doACT_APP_lockDevice",                       LockCode,          Lock},
    {doACT_APP_unLockDevice,                     "doACT_APP_unLockDevice",                     LockCode,          Unlock},
    {doACT_APP_recalculatePsysCorrs,             "doACT_APP_recalculatePsysCorrs",             None,              Acknowledge},
    {doACT_APP_readSoftwareMarkers,              "doACT_APP_readSoftwareMarkers",              None,              Markers,     true},
    {doACT_APP_writeSoftwareMarkers,             "doACT_APP_writeSoftwareMarkers",             SoftwareMarkers,   Markers},
    {doACT_APP_autoSetupWithAutoCalibration_START, "doACT_APP_autoSetupWithAutoCalibration_START", AutoCalibration, Confirm},
    {doACT_APP_setGasTransistorEmulatorState,    "doACT_APP_setGasTransistorEmulatorState",    TransistorMask,    Acknowledge},
    {doACT_APP_buzzerBeep,                       "doACT_APP_buzzerBeep",                       None,              Acknowledge},
    {doACT_APP_setNextInspection,                "doACT_APP_setNextInspection",                NextInspection,    Acknowledge},
    {doACT_APP_clearOBDAdaptTableB1,             "doACT_APP_clearOBDAdaptTableB1",             None,              Acknowledge},
    {doACT_APP_clearOBDAdaptTableB2,             "doACT_APP_clearOBDAdaptTableB2",             None,              Acknowledge},
    {doACT_APP_GET_STATE,                        "doACT_APP_GET_STATE",                        None,              TestState,   true},
    {doACT_APP_TEST_MODE_INIT_1,                 "doACT_APP_TEST_MODE_INIT_1",                 None,              TestMode},
    {doACT_APP_TEST_MODE_INIT_2,                 "doACT_APP_TEST_MODE_INIT_2",                 None,              TestMode},
    {doACT_APP_TEST_MODE_INIT_3,                 "doACT_APP_TEST_MODE_INIT_3",                 None,              TestMode},
    {doACT_APP_TEST_MODE_REQUEST,                "doACT_APP_TEST_MODE_REQUEST",                None,              TestMode},
    {doACT_APP_TEST_MODE_EXIT,                   "doACT_APP_TEST_MODE_EXIT",                   None,              TestMode},
    {doACT_APP_setGasRelayEmulatorState,         "doACT_APP_setGasRelayEmulatorState",         RelayEmulators,    Acknowledge},
    {doACT_APP_getGasRelayEmulatorState,         "doACT_APP_getGasRelayEmulatorState",         None,              RelayMask,   true},
    {doACT_APP_determineCamshaftRpmDivider,      "doACT_APP_determineCamshaftRpmDivider",      CamshaftRpm,       Acknowledge},
    {doACT_APP_getRpmWithoutAverage,             "doACT_APP_getRpmWithoutAverage",             None,              RawRpm,      true},
    {doACT_APP_enableGasLevelSensCalibrMode,     "doACT_APP_enableGasLevelSensCalibrMode",     None,              Acknowledge},
    {doACT_APP_blockReturnUartTo9600,            "doACT_APP_blockReturnUartTo9600",            None,              Acknowledge},
    {doACT_APP_allowReturnUartTo9600,            "doACT_APP_allowReturnUartTo9600",            None,              Acknowledge},
    {doACT_APP_clearDebugCounters1,              "doACT_APP_clearDebugCounters1",              None,              Acknowledge},
    {doACT_APP_clearDebugCounters2,              "doACT_APP_clearDebugCounters2",              None,              Acknowledge},
    {doACT_APP_panelRGB_testLedBright,           "doACT_APP_panelRGB_testLedBright",           None,              Acknowledge},
    {doACT_APP_panelRGB_testLedDark,             "doACT_APP_panelRGB_testLedDark",             None,              Acknowledge},
    {doACT_APP_panelRGB_getInfo,                 "doACT_APP_panelRGB_getInfo",                 None,              PanelInfo,   true},
    {doACT_APP_detectIgnitionSequence,           "doACT_APP_detectIgnitionSequence",           None,              Acknowledge},
};
// clang-format on

constexpr bool RowsFollowTheCodes() {
  // Each row's Code must equal its index, or FindTrelAction(Code) would return another action's
  // row, and with it the wrong data kind and answer class.
  for (std::size_t i = 0; i < std::size(kActions); ++i)
    if (kActions[i].Code != i) return false;
  // The row count must also equal kTrelActionCount (58), so a code added to the enumeration
  // without a row, or a row without raising the count, stops the build.
  return std::size(kActions) == kTrelActionCount;
}
// Evaluated at compile time: a misordered or missing row is a build error, never a wrong action
// sent at run time.
static_assert(RowsFollowTheCodes(), "one action row per code, in code order");

}  // namespace

// subspan(1) drops row 0, so listings and the name search see only the 57 real actions; the span
// refers to the static table and stays valid for the whole program.
std::span<const TTrelAction> TrelActions() { return std::span(kActions).subspan(1); }

const TTrelAction* FindTrelAction(std::uint8_t Code) {
  // Code 0 and codes from 58 upward give null; any other code indexes its own row, e.g. 28 gives
  // the row of doACT_APP_lockDevice with LockCode data and a Lock answer.
  if (Code == doACT_UNKNOWN || Code >= std::size(kActions)) return nullptr;
  return &kActions[Code];
}

const TTrelAction* FindTrelAction(std::string_view Name) {
  // A linear search with an exact, case-sensitive match against the enumerator spellings; since
  // row 0 is skipped, "doACT_UNKNOWN" gives null like any unknown name.
  for (const TTrelAction& action : TrelActions())
    if (action.Name == Name) return &action;
  return nullptr;
}

// Byte counts follow the data kinds' notes in the header: five for the auto-calibration block, two
// for the lock code and the engine speed, three for the inspection ratio and distance.
std::size_t ActionDataLength(TActionData Data) {
  switch (Data) {
    case None:
      return 0;
    case AutoCalibration:
      return 5;
    case LockCode:
    case CamshaftRpm:
      return 2;
    case NextInspection:
      return 3;
    // Covers the six one-byte kinds (selected cylinders, emulator mask, valve pin, software
    // markers, transistor mask, relay emulators); a new kind added to TActionData also lands here
    // as one byte unless it gets its own case.
    default:
      return 1;
  }
}

}  // namespace trel
