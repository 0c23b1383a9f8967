#pragma once

// trelctl diag: the gas ECU's diagnostic errors, their freeze frames and
// the reactions set for them.

#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

int RunDiag(const TOptions& Options);

}  // namespace trel::ctl
