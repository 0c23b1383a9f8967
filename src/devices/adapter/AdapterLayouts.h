#pragma once

// Byte layouts of the adapter's answers, as data: where each variable lies
// from the first data byte (after the command echo, or for the state action
// after the action echo) and how many bytes it takes on the wire. No field
// of these answers depends on the adapter's release; the gated tail of the
// information answer belongs to the identity record and is read by the
// module.

#include <cstddef>

#include "devices/BaseModule.h"
#include "devices/BlockLayout.h"
#include "devices/adapter/DevStateAdapter.h"

namespace trel {

// clang-format off
// Test answer (0x01): the twelve test variables in order.
inline constexpr TLayoutRow kAdapterTestRows[] = {
    {avTestAdapterMainVersion,        0, 1},
    {avTestAdapterReleaseVersion,     1, 1},
    {avTestAdapterCompatBootVersion,  2, 1},
    {avTestAdapterProductFamilyName,  3, 1},
    {avTestAdapterApplicationType,    4, 1},
    {avTestAdapterSupportedModules,   5, 1},
    {avTestAdapterOBDMainVersion,     6, 1},
    {avTestAdapterOBDReleaseVersion,  7, 1},
    {avTestAdapterOBDRevisionVersion, 8, 1},
    {avTestAdapterAIOMainVersion,     9, 1},
    {avTestAdapterAIOReleaseVersion,  10, 1},
    {avTestAdapterAIORevisionVersion, 11, 1},
};

// Information answer (0x02): the device-type bytes after the 60-byte
// identity block.
inline constexpr TLayoutRow kAdapterInfoRows[] = {
    {avAdapterDeviceType,      60, 1},
    {avAdapterSoftOptions,     61, 1},
    {avAdapterHardwareOptions, 62, 1},
    {avAdapterHardwareVersion, 63, 1},
};

// State action (GET_STATE): from data byte 1, right after the echoed action.
inline constexpr TLayoutRow kAdapterIntStateRows[] = {
    {avAdapterHelper1,          0, 1},
    {avAdapterHelper2,          1, 1},
    {avAdapterNrOfDetectionECU, 2, 1},
};
inline constexpr TLayoutRow kAdapterTestModeRows[] = {
    {avAdapterTestModeGlobalResult, 3, 1},
    {avAdapterTestModeStatus,       4, 1},
    {avAdapterTestModeNrOfCanErr,   5, 1},
    {avAdapterTestModeKlineResult,  6, 1},
    {avAdapterTestModeCanResult,    7, 1},
    {avAdapterTestModeLlineResult,  8, 1},
    {avAdapterTestModeAioResult,    9, 1},
};
// clang-format on

inline constexpr TBlockLayout kAdapterTestLayout{kAdapterTestRows};
inline constexpr TBlockLayout kAdapterInfoLayout{kAdapterInfoRows};
inline constexpr TBlockLayout kAdapterIntStateLayout{kAdapterIntStateRows};
inline constexpr TBlockLayout kAdapterTestModeLayout{kAdapterTestModeRows};

// Whole answers, preamble to checksum. The test answer is read only when all
// twelve bytes are there; the information answer of a release before B ends
// with the device-type bytes, and later releases add the identity record's
// service fields after them (see the module).
inline constexpr std::size_t kAdapterGetTestMinimum = 16;
inline constexpr std::size_t kAdapterGetInfoMinimum = 68;
inline constexpr std::size_t kAdapterGetStateMinimum = 15;

static_assert(LayoutAnswerLength(kAdapterTestLayout, 'A', kAnswerDataOffset) ==
              kAdapterGetTestMinimum);
static_assert(LayoutAnswerLength(kAdapterInfoLayout, 'A', kAnswerDataOffset) ==
              kAdapterGetInfoMinimum);
static_assert(LayoutAnswerLength(kAdapterTestModeLayout, 'A', kAnswerEchoDataOffset) ==
              kAdapterGetStateMinimum);

}  // namespace trel
