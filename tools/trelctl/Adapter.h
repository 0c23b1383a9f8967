#pragma once

// trelctl adapter: the OBD adapter's own traffic with the gas ECU, allowed
// or blocked.

#include "Command.h"

namespace trel::ctl {

int RunAdapter(const TOptions& Options);

}  // namespace trel::ctl
