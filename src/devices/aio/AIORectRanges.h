#pragma once

// The axes of an emulation channel's threshold table: the MAP ranges and
// the RPM ranges, each a byte of whole steps that must rise, since the unit
// finds a threshold between the ranges around the readings.

#include <optional>

#include "devices/AxisFault.h"
#include "devices/aio/DevStateAIO.h"

namespace trel {

// The first range of channel 1 or 2, MAP ranges first, whose step does not
// rise above the one before it.
std::optional<TAxisFault> RectRangesFault(const TDevStateAIO& State, int Channel);

}  // namespace trel
