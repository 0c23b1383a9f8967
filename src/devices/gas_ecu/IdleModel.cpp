/*
 * Evaluates the idle model. UsedModelPoints trims the point list at its first empty point, and
 * ModelGasTicks uses the remaining points to turn a petrol time into a gas time in ECU ticks.
 */
#include "devices/gas_ecu/IdleModel.h"

#include <cmath>

#include "model/Formatting.h"

namespace trel {

namespace {
constexpr double kEmpty = 65535.0;
constexpr double kTicksPerMs = 187.0;
}  // namespace

std::span<const TModelPointValue> UsedModelPoints(std::span<const TModelPointValue> Points) {
  std::size_t used = 0;
  while (used < Points.size() && Points[used].Tb != kEmpty && Points[used].Tg != kEmpty) ++used;
  return Points.first(used);
}

std::optional<std::uint16_t> ModelGasTicks(double PetrolMs,
                                           std::span<const TModelPointValue> Points) {
  const std::span<const TModelPointValue> used = UsedModelPoints(Points);
  if (used.empty()) return std::nullopt;
  std::size_t a = used.size() - 1;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i].Tb > PetrolMs) {
      a = i;
      break;
    }
  }
  // The negated test also rejects a NaN petrol time, which a plain <= 0 test would let through.
  if (!(used[a].Tb > 0.0)) return std::nullopt;
  // With points (1.0, 0.5), (2.0, 1.2), (3.0, 2.0) and P = 2.5, a is 2. G = 2.5 x 2.0 / 3.0 + 0.5
  // = 2.167 ms, and 2.167 x 187 = 405.2 rounds to 405 ticks.
  const double gas = PetrolMs * used[a].Tg / used[a].Tb + used[0].Tg;
  const double ticks = RoundHalfEven(gas * kTicksPerMs);
  // 0xFFFF would read as the empty mark.
  if (!std::isfinite(ticks) || ticks < 0.0 || ticks >= 65535.0) return std::nullopt;
  return static_cast<std::uint16_t>(ticks);
}

}  // namespace trel
