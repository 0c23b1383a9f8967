/*
 * Checks that the gas ECU's table axes rise strictly, point by point, and reports the first
 * variable that does not, with the value it had to exceed. Model and correction axes are read
 * straight from the device state by record index (point times field count plus field); the
 * corrections-map check is left to TMapCorrs.
 */
#include "devices/gas_ecu/TableAxes.h"

#include "devices/gas_ecu/MapCorrs.h"
#include "devices/gas_ecu/TrelCommands.h"

namespace trel {

namespace {

// The correction blocks' first points, by block code.
constexpr TTrelStateVar kCorrectionPoints[] = {tvCorrPsys, tvCorrTgas, tvCorrRpm, tvCorrPcol,
                                               tvCorrTred};
// The ranges of points 0 .. 18 reach the ECU; point 19's is the program's.
constexpr std::size_t kCorrectionRangesSent = 19;
// The raw value of an empty model point.
constexpr double kEmptyModelPoint = 65535;

}  // namespace

std::optional<TAxisFault> ModelAxisFault(const TDevStateTrel& State) {
  std::optional<double> previous;
  for (std::size_t point = 0; point < kModelPointCount; ++point) {
    const TVariable& tb = State.Var(tvModelPoint, point * mpFieldCount + mpTb);
    // An empty point ends the axis, so a model with no point in use, or one, gives no fault; an
    // equal time counts as not rising (100, 120, 120 faults at the third point, previous 120).
    if (tb.DoubleValue() == kEmptyModelPoint) break;
    if (previous && tb.DoubleValue() <= *previous)
      return TAxisFault{&tb, TAxisFaultKind::NotRising, *previous, 0};
    previous = tb.DoubleValue();
  }
  return std::nullopt;
}

std::optional<TAxisFault> CorrectionAxisFault(const TDevStateTrel& State, std::uint8_t Block) {
  // A block code past the five correction blocks gives no fault instead of reading outside
  // kCorrectionPoints.
  if (Block >= std::size(kCorrectionPoints)) return std::nullopt;
  // Starts at 1 because point 0 has nothing before it; stopping before 19 leaves point 19's range,
  // which is never sent, unchecked.
  for (std::size_t point = 1; point < kCorrectionRangesSent; ++point) {
    const TVariable& range = State.Var(kCorrectionPoints[Block], point * cpFieldCount + cpRange);
    const double previous =
        State.Var(kCorrectionPoints[Block], (point - 1) * cpFieldCount + cpRange).DoubleValue();
    if (range.DoubleValue() <= previous)
      return TAxisFault{&range, TAxisFaultKind::NotRising, previous, 0};
  }
  return std::nullopt;
}

std::optional<TAxisFault> MapCorrsAxisFault(const TDevStateTrel& State, int Bank) {
  return TMapCorrs(State, Bank).AxisFault();
}

}  // namespace trel
