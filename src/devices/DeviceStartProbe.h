#pragma once

// Waiting for a device that is starting up (a jump into its bootloader, a
// reset, a new link speed) by asking it rather than by the clock: a probe
// request goes out again and again, each waiting only briefly for an
// answer, until the device answers or the longest time it may need has
// passed. A device that is still starting misses a request at worst.

#include <cstdint>
#include <functional>

#include "comm/ComChannel.h"

namespace trel {

// How long a probe waits for an answer's first byte, and the pause between
// two probes.
inline constexpr std::uint32_t kProbeAnswerMs = 60;
inline constexpr std::uint32_t kProbeIntervalMs = 20;

// Whether Probe succeeded within MaxMilliseconds; Wait pauses between probes
// (a window keeps drawing meanwhile).
bool AwaitDeviceStart(IComChannel* Port, const std::function<bool()>& Probe,
                      std::uint32_t MaxMilliseconds,
                      const std::function<void(std::uint32_t)>& Wait);

}  // namespace trel
