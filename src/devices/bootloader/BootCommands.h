#pragma once

// The bootloader's commands: code, whole request frame length (checksum
// included; 0 where it depends on the data) and the pause the device needs
// between the request and its answer.

#include <cstdint>

namespace trel {

struct TBootCommand {
  std::uint8_t Code;
  const char* Name;          // the decoding step in error texts
  std::uint8_t FrameLength;  // 0: set by the data
  std::uint32_t DelayMs;
};

namespace boot {
// clang-format off
inline constexpr TBootCommand GetTest                 {1,  "Decode_GetTest",                 4,  0};
inline constexpr TBootCommand GetInfo                 {2,  "Decode_GetInfo",                 4,  0};
inline constexpr TBootCommand ResetECU                {3,  "Decode_ResetECU",                4,  0};
inline constexpr TBootCommand DoAction                {4,  "Decode_DoAction",                5,  0};
inline constexpr TBootCommand ProgramBinaryFile       {5,  "Decode_ProgramBinaryFile",       40, 0};
inline constexpr TBootCommand FlashMassErase          {6,  "Decode_FlashMassErase",          4,  3000};
inline constexpr TBootCommand EepromSetFirstTimeFlag  {12, "Decode_EepromSetFirstTimeFlag",  4,  0};
inline constexpr TBootCommand EepromReadSpecialArea   {13, "Decode_EepromReadSpecialArea",   4,  0};
inline constexpr TBootCommand EepromWriteSpecialSector{15, "Decode_EepromWriteSpecialSector", 9,  500};
inline constexpr TBootCommand FlashReadCommon1        {16, "Decode_FlashReadCommon1",        5,  0};
inline constexpr TBootCommand FlashWriteCommon1       {17, "Decode_FlashWriteCommon1",       0,  500};
inline constexpr TBootCommand FlashReadCommon2        {18, "Decode_FlashReadCommon2",        5,  0};
inline constexpr TBootCommand FlashWriteCommon2       {19, "Decode_FlashWriteCommon2",       11, 500};
inline constexpr TBootCommand ChangeBaudRate          {24, "Decode_ChangeBaudRate",          5,  0};
inline constexpr TBootCommand GoToAppService          {25, "Decode_GoToAppService",          4,  0};
// clang-format on
}  // namespace boot

// The second command-data byte of FlashReadCommon2: the record length asked for.
inline constexpr std::uint8_t kBootCommon2Length = 7;

}  // namespace trel
