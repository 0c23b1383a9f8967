#pragma once

// The stamp some readings requests carry: which PC asks and its local date
// and time, so that the device can tell who last looked at it and when.

#include <cstdint>
#include <ctime>

#include "comm/ComChannel.h"

namespace trel {

// Eight bytes, high byte first: the identifier, then year x 2^20 +
// month x 2^16 + day x 2^11 + hour x 2^6 + minute.
TByteArray PcStampData(std::uint32_t Identifier, const std::tm& Now);

// The local time now.
std::tm LocalTimeNow();

}  // namespace trel
