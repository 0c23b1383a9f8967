#pragma once

// The gas time the model gives for a petrol time. While the ECU runs on gas
// under its idle model it reports the petrol state; the program then shows
// the gas times the model yields rather than the ones reported.

#include <cstdint>
#include <optional>
#include <span>

namespace trel {

struct TModelPointValue {
  double Tb = 0.0;  // petrol time, ms (65535: empty)
  double Tg = 0.0;  // gas time, ms (65535: empty)
};

// The model's points in use: those before the first empty point.
std::span<const TModelPointValue> UsedModelPoints(std::span<const TModelPointValue> Points);

// G = P x Tg(a) / Tb(a) + Tg(0), with a the first point whose petrol time
// exceeds P (the last point in use when none does), as ECU ticks (187 a
// millisecond, rounded half to even). No value when the model cannot say:
// no point in use, a point with no petrol time, or a time beyond what the
// ECU's 16 bits carry below the empty mark.
std::optional<std::uint16_t> ModelGasTicks(double PetrolMs,
                                           std::span<const TModelPointValue> Points);

}  // namespace trel
