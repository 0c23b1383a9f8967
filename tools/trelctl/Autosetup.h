#pragma once

// trelctl autosetup: the gas ECU's Auto-Config, Auto-Calibration and
// Auto-Verification started (or a running one followed), shown as they go,
// and what they changed listed at the end.

#include "Command.h"

namespace trel::ctl {

int RunAutosetup(const TOptions& Options);

}  // namespace trel::ctl
