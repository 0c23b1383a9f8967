#pragma once

// Byte layouts of the analog in/out unit's blocks, as data: where each
// variable lies from the first data byte (after the command echo) and how
// many bytes it takes on the wire. The settings and the rectangle blocks
// are written back in the same layout they are read in.

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/BaseModule.h"
#include "devices/BlockLayout.h"
#include "devices/aio/DevStateAIO.h"

namespace trel {

// clang-format off
// Readings (0xD1).
inline constexpr TLayoutRow kAIOReadingsRows[] = {
    {AIOAt(avAnalogInputATD, 0), 0, 1},
    {AIOAt(avAnalogInputATD, 1), 1, 1},
    {AIOAt(avAnalogInputATD, 2), 2, 1},
    {AIOAt(avAnalogInputATD, 3), 3, 1},
    {avRealAnalogInput1, 4, 2},
    {avRealAnalogInput2, 6, 2},
    {avRealAnalogInput3, 8, 2},
    {avRealAnalogInput4, 10, 2},
    {avRealAnalogOutput1, 12, 2},
    {avRealAnalogOutput2, 14, 2},
    {avOut12vPin, 16, 1},
    {avAnalogInput4PullUpPin, 17, 1},
    {avAIORelayPin, 18, 1},
    {avOutLambda1Pin, 19, 1},
    {avOutLambda2Pin, 20, 1},
    {avAIOhelper1, 21, 1},
};

// Settings (0xD2 read; 0xD3 writes the same 38 bytes).
inline constexpr TLayoutRow kAIOConfigRows[] = {
    {avAIOConfigs1, 0, 1},
    {avAIOConfigs2, 1, 1},
    {AIOAt(avAnalogInputType, 0), 2, 1},
    {AIOAt(avAnalogInputType, 1), 3, 1},
    {AIOAt(avAnalogInputType, 2), 4, 1},
    {AIOAt(avAnalogInputType, 3), 5, 1},
    {avOut12vType, 6, 1},
    {avPanelLambdaInput, 7, 1},
    {avLam1EmulationType, 8, 1},
    {avLam2EmulationType, 9, 1},
    {avLam1EmuModelPoints_0_X, 10, 2},
    {avLam1EmuModelPoints_0_Y, 12, 2},
    {avLam1EmuModelPoints_1_X, 14, 2},
    {avLam1EmuModelPoints_1_Y, 16, 2},
    {avLam1EmuModelPoints_2_X, 18, 2},
    {avLam1EmuModelPoints_2_Y, 20, 2},
    {avLam2EmuModelPoints_0_X, 22, 2},
    {avLam2EmuModelPoints_0_Y, 24, 2},
    {avLam2EmuModelPoints_1_X, 26, 2},
    {avLam2EmuModelPoints_1_Y, 28, 2},
    {avLam2EmuModelPoints_2_X, 30, 2},
    {avLam2EmuModelPoints_2_Y, 32, 2},
    {avOut12vParam1, 34, 1},
    {AIOAt(avOut12vParams2to4, 0), 35, 1},
    {AIOAt(avOut12vParams2to4, 1), 36, 1},
    {AIOAt(avOut12vParams2to4, 2), 37, 1},
};
// clang-format on

// The gas ECU release the threshold tables come with.
inline constexpr char kAIORectRelease = 'F';

// A channel's rectangle block (0xD4/0xD6 read; 0xD5/0xD7 write): the low and
// high output levels, the four MAP ranges, the twelve RPM ranges, then the
// 48 thresholds with the MAP index outer and the RPM index inner.
template <int Channel>
constexpr std::array<TLayoutRow, 66> BuildAIORectRows() {
  constexpr TAIOStateVar min = Channel == 1 ? avLam1EmuRectMin : avLam2EmuRectMin;
  constexpr TAIOStateVar max = Channel == 1 ? avLam1EmuRectMax : avLam2EmuRectMax;
  constexpr TAIOStateVar map = Channel == 1 ? avLam1EmuRectMapRange : avLam2EmuRectMapRange;
  constexpr TAIOStateVar rpm = Channel == 1 ? avLam1EmuRectRpmRange : avLam2EmuRectRpmRange;
  std::array<TLayoutRow, 66> rows{};
  std::uint16_t at = 0;
  constexpr char from = kAIORectRelease;
  rows[at] = {min, at, 1, from};
  ++at;
  rows[at] = {max, at, 1, from};
  ++at;
  for (int m = 0; m < kLamEmuRectMapRanges; ++m, ++at) rows[at] = {AIOAt(map, m), at, 1, from};
  for (int r = 0; r < kLamEmuRectRpmRanges; ++r, ++at) rows[at] = {AIOAt(rpm, r), at, 1, from};
  for (int m = 0; m < kLamEmuRectMapRanges; ++m)
    for (int r = 0; r < kLamEmuRectRpmRanges; ++r, ++at)
      rows[at] = {AIOThreshold(Channel, m, r), at, 1, from};
  return rows;
}
inline constexpr std::array<TLayoutRow, 66> kAIOLam1RectRows = BuildAIORectRows<1>();
inline constexpr std::array<TLayoutRow, 66> kAIOLam2RectRows = BuildAIORectRows<2>();

inline constexpr TBlockLayout kAIOReadingsLayout{kAIOReadingsRows};
inline constexpr TBlockLayout kAIOConfigLayout{kAIOConfigRows};
inline constexpr TBlockLayout kAIOLam1RectLayout{kAIOLam1RectRows};
inline constexpr TBlockLayout kAIOLam2RectLayout{kAIOLam2RectRows};

// Whole answers, preamble to checksum: what each command needs.
inline constexpr std::size_t kAIOActionMinimum = 5;
inline constexpr std::size_t kAIOReadingsMinimum = 26;
inline constexpr std::size_t kAIOConfigMinimum = 42;
inline constexpr std::size_t kAIORectMinimum = 70;

static_assert(LayoutAnswerLength(kAIOReadingsLayout, 'A', kAnswerDataOffset) ==
              kAIOReadingsMinimum);
static_assert(LayoutAnswerLength(kAIOConfigLayout, 'A', kAnswerDataOffset) == kAIOConfigMinimum);
static_assert(LayoutAnswerLength(kAIOLam1RectLayout, kAIORectRelease, kAnswerDataOffset) ==
              kAIORectMinimum);

}  // namespace trel
