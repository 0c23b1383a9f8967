#include "devices/aio/AIORectRanges.h"

namespace trel {

namespace {

std::optional<TAxisFault> AxisFault(const TDevStateAIO& State, TAIOStateVar First, int Count) {
  for (int i = 1; i < Count; ++i) {
    const TVariable& range = State.Var(AIOAt(First, i));
    const TVariable& before = State.Var(AIOAt(First, i - 1));
    // The byte is what the unit gets: two values rounding to the same step
    // are one breakpoint.
    if (range.RawData()[0] <= before.RawData()[0])
      return TAxisFault{&range, TAxisFaultKind::NotRising, before.DoubleValue(), 0};
  }
  return std::nullopt;
}

}  // namespace

std::optional<TAxisFault> RectRangesFault(const TDevStateAIO& State, int Channel) {
  const bool one = Channel == 1;
  if (auto map = AxisFault(State, one ? avLam1EmuRectMapRange : avLam2EmuRectMapRange,
                           kLamEmuRectMapRanges))
    return map;
  return AxisFault(State, one ? avLam1EmuRectRpmRange : avLam2EmuRectRpmRange,
                   kLamEmuRectRpmRanges);
}

}  // namespace trel
