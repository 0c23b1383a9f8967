#pragma once

// The OBD client's commands and actions.

#include <cstdint>

namespace trel {

enum TOBDCommand : std::uint8_t {
  cmdOBDDoAction = 0xB0,
  cmdOBDGetReadings = 0xB1,
  cmdOBDGetAllErrorsTables = 0xB2,
  cmdOBDReadConfig = 0xB3,
  cmdOBDWriteConfig = 0xB4,
  cmdOBDGetExtdReadings = 0xB6,
  cmdOBDGetDebugState = 0xB7,
};

// The client's actions (the DoAction parameter).
enum TDoActionOBD : std::uint8_t {
  doACT_OBD_UNKNOWN = 0,
  doACT_OBD_DETECT_PROTOCOL = 1,
  doACT_OBD_CANCEL_DETECT_PROTOCOL = 2,
  doACT_OBD_CONNECT = 3,
  doACT_OBD_DISCONNECT = 4,
  doACT_OBD_CLEAR_ERRORS = 5,
  doACT_OBD_READ_TROUBLE_CODES = 6,
  doACT_OBD_READ_PENDING_TROUBLE_CODES = 7,
  doACT_OBD_READ_FREEZE_FRAME = 8,
  doACT_OBD_READ_ALL_ERRORS = 9,
  doACT_OBD_SIM_ENABLE = 10,
  doACT_OBD_SIM_DISABLE = 11,
  doACT_OBD_TestPIDs_INACTIVE = 12,
  doACT_OBD_TestPIDs_ACTIVE = 13,
  doACT_OBD_ACE_ClearCodesAndCounters = 14,
};

// Which host's release test failed (CheckBothReleaseTrelandAdapter).
enum TOBDAppReleaseStatus : std::uint8_t {
  obdAppRel_PASS = 0,
  obdAppRel_Trel_PASS_ADAPTER_FAIL = 1,
  obdAppRel_Trel_FAIL_ADAPTER_PASS = 2,
  obdAppRel_Trel_FAIL_ADAPTER_FAIL = 3,
  obdAppRel_ADAPTER_STANDALONE_FAIL = 4,
};

// The last trouble-code operation the user started.
enum TOBDErrorCodesAction : std::uint8_t {
  obdUI_ACTION_UNKNOWN = 0,
  obdUI_ACTION_READ_TROUBLE_CODES = 1,
  obdUI_ACTION_CLEAR_TROUBLE_CODES = 2,
};

// Client flags the poll step reacts to (1..32, OBD_flg_ views).
inline constexpr int kOBDFlagReadErrorsFinished = 13;
inline constexpr int kOBDFlagConnectionResumed = 22;
inline constexpr int kOBDFlagClearErrorsFinished = 25;
inline constexpr int kOBDFlagConnectionBroken = 31;

}  // namespace trel
