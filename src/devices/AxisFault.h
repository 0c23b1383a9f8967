#pragma once

// A breakpoint of a table axis at fault: the devices look a value up
// between the breakpoints around it, so an axis must rise point by point and
// stay within what the device's axis holds.

#include <cstdint>

#include "model/Variable.h"

namespace trel {

enum class TAxisFaultKind : std::uint8_t {
  NotRising,  // not above the breakpoint before it
  Outside,    // below 0 or beyond the axis's largest breakpoint
};

struct TAxisFault {
  const TVariable* Breakpoint = nullptr;
  TAxisFaultKind Kind = TAxisFaultKind::NotRising;
  double Previous = 0;  // NotRising: the breakpoint before it
  double Maximum = 0;   // Outside: the axis's largest breakpoint
};

}  // namespace trel
