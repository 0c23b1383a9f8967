/*
 * Turns the numeric state and status codes of the gas ECU's Auto-Setup and Auto-Calibration into
 * translated text, using four fixed tables in which a text's index is its code. TrNoop only marks
 * the strings, and TableText translates them at lookup. All four public functions share TableText,
 * each with its own table and fallback text.
 */
#include "devices/gas_ecu/AutoSetupTexts.h"

#include <span>

#include "devices/TextFormat.h"

namespace trel {

namespace {

// clang-format off
constexpr const char* kAutoSetupStates[] = {
    TrNoop("Preparing..."),
    TrNoop("Checking injectors count..."),
    TrNoop("Reducer temperature - WAITING... (>50C.deg)"),
    TrNoop("Checking RPM..."),
    TrNoop("Waiting for idle..."),
    TrNoop("Checking injection system type..."),
    TrNoop("Preparing Auto-Calibration..."),
    TrNoop("(Auto-Calibration phase)"),
    TrNoop("Finished."),
    TrNoop("Aborted!"),
};
// Shown with the code added for any code outside kAutoSetupStates (0 to 9).
constexpr const char* kAutoSetupStateOther = TrNoop("Unrecognized Auto-Setup state");

constexpr const char* kCalibrationStates[] = {
    TrNoop("Initializing..."),
    TrNoop("Waiting for complete switch to petrol..."),
    TrNoop("Checking errors..."),
    TrNoop("Checking gas injectors connection..."),
    TrNoop("Reducer temperature - WAITING... (>50C.deg)"),
    TrNoop("Setting idle model point..."),
    TrNoop("Stabilization of time on petrol..."),
    TrNoop("Waiting for stable time on petrol..."),
    TrNoop("Switching to gas..."),
    TrNoop("Waiting for complete switch to gas..."),
    TrNoop("Stabilization of time on gas..."),
    TrNoop("Waiting for stable time on gas..."),
    TrNoop("Making model corrections..."),
    TrNoop("Checking nozzles size..."),
    TrNoop("Checking conditions for next step..."),
    TrNoop("Checking petrol time differences..."),
    TrNoop("Switching to petrol after model modification..."),
    TrNoop("Calibration aborted!"),
    TrNoop("Calibration finished."),
    TrNoop("Calibration error!"),
};
constexpr const char* kCalibrationStateOther = TrNoop("Unrecognized Auto-Calibration state");

// Codes 3 to 6 hold the unrecognised text itself, so they show it without a number. Code 7 shows
// "Unrecognized Auto-Setup status (7)".
constexpr const char* kAutoSetupStatuses[] = {
    TrNoop("Waiting..."),
    TrNoop("OK"),
    TrNoop("Error!"),
    TrNoop("Unrecognized Auto-Setup status"),
    TrNoop("Unrecognized Auto-Setup status"),
    TrNoop("Unrecognized Auto-Setup status"),
    TrNoop("Unrecognized Auto-Setup status"),
};
constexpr const char* kAutoSetupStatusOther = TrNoop("Unrecognized Auto-Setup status");

// Unlike Auto-Setup, codes 3 to 6 here name specific calibration failures.
constexpr const char* kCalibrationStatuses[] = {
    TrNoop("Waiting..."),
    TrNoop("OK"),
    TrNoop("Error!"),
    TrNoop("Nozzles are too big."),
    TrNoop("Nozzles are too small."),
    TrNoop("Gas pressure is too low."),
    TrNoop("Invalid vacuum value or Valvetronic engine (please check proper option)."),
};
constexpr const char* kCalibrationStatusOther = TrNoop("Unrecognized Auto-Calibration status");
// clang-format on

// The table's text of Code; Other with the code for codes it lacks.
std::string TableText(std::span<const char* const> Table, const char* Other, int Code,
                      bool Compatible) {
  // A negative code fails this test as well as one past the end.
  if (Code >= 0 && Code < static_cast<int>(Table.size()))
    return TranslateText(Table[static_cast<std::size_t>(Code)]);
  // Compatible only matters for codes outside the table. Codes inside it show their text even with
  // nothing connected.
  if (!Compatible) return TranslateText(kDeviceDisconnectedText);
  // Example: calibration state 20, the first past its 20 entries, gives "Unrecognized
  // Auto-Calibration state (20)".
  return TranslateText(Other) + FormatPlain(" (%d)", Code);
}

}  // namespace

std::string AutoSetupStateText(int State, bool Compatible) {
  return TableText(kAutoSetupStates, kAutoSetupStateOther, State, Compatible);
}

// States 17 to 19 are the end states: aborted, finished and error.
std::string CalibrationStateText(int State, bool Compatible) {
  return TableText(kCalibrationStates, kCalibrationStateOther, State, Compatible);
}

std::string AutoSetupStatusText(int Status, bool Compatible) {
  return TableText(kAutoSetupStatuses, kAutoSetupStatusOther, Status, Compatible);
}

std::string CalibrationStatusText(int Status, bool Compatible) {
  return TableText(kCalibrationStatuses, kCalibrationStatusOther, Status, Compatible);
}

}  // namespace trel
