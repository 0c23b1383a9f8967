#pragma once

// The OBD adapter's commands and actions.

#include <cstdint>

#include "devices/BaseModule.h"

namespace trel {

// The current adapter answers the four commands every device family shares.
inline constexpr std::uint8_t cmdAdapterGetTest = cmdGetTest;
inline constexpr std::uint8_t cmdAdapterGetInfo = cmdGetInfo;
inline constexpr std::uint8_t cmdAdapterGoToBootloader = cmdGoToBootloader;
inline constexpr std::uint8_t cmdAdapterDoAction = cmdDoAction;

// The adapter's actions (the DoAction parameter).
enum TDoActionAdapter : std::uint8_t {
  doACT_ADAPTER_UNKNOWN = 0,
  doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU = 1,
  doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU = 2,
  doACT_ADAPTER_GET_STATE = 3,
  doACT_ADAPTER_TEST_MODE_INIT_1 = 4,
  doACT_ADAPTER_TEST_MODE_INIT_2 = 5,
  doACT_ADAPTER_TEST_MODE_INIT_3 = 6,
  doACT_ADAPTER_TEST_MODE_REQUEST = 7,
  doACT_ADAPTER_TEST_MODE_EXIT = 8,
  doACT_ADAPTER_RESET_EEPROM_FIRMWARE = 9,
  doACT_ADAPTER_blockReturnUartTo9600 = 10,
  doACT_ADAPTER_allowReturnUartTo9600 = 11,
};

// Bits of AdapterTestModeGlobalResult.
inline constexpr std::uint8_t kTestModeRequestBit = 0x01;
inline constexpr std::uint8_t kTestModeInitBit = 0x02;
inline constexpr std::uint8_t kTestModeInitCanErrBit = 0x04;
inline constexpr std::uint8_t kTestModeActiveBit = 0x08;
inline constexpr std::uint8_t kNormalModeActiveBit = 0x80;

// The first-generation adapter's test exchange: a fixed request (the
// protocol adds its CRC) and a fixed answer of preamble, two bytes, sum.
inline constexpr std::uint8_t kAdapterV1TestRequest[] = {0x01, 0x01};
inline constexpr std::size_t kAdapterV1TestAnswerLength = 4;

}  // namespace trel
