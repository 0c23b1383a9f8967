#pragma once

// The axes of the gas ECU's tables: the ECU looks a value up between the
// breakpoints around it, so each axis must rise, point by point, and stay
// within what the ECU's axis holds. A table whose axis does not is never
// sent; these say where the first fault lies.

#include <cstdint>
#include <optional>

#include "devices/AxisFault.h"
#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

// The model's petrol times, over the points in use (up to the first empty
// one).
std::optional<TAxisFault> ModelAxisFault(const TDevStateTrel& State);

// The ranges of a linear correction block (CORRECTION_BLOCK_...), over the
// points that travel to the ECU (0 .. 18).
std::optional<TAxisFault> CorrectionAxisFault(const TDevStateTrel& State, std::uint8_t Block);

// Both axes of a bank's corrections map, in axis units.
std::optional<TAxisFault> MapCorrsAxisFault(const TDevStateTrel& State, int Bank);

}  // namespace trel
