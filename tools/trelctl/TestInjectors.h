#pragma once

// trelctl test injectors: the gas injectors efficiency test, run and judged.

#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

int RunTestInjectors(const TOptions& Options, const std::vector<std::string>& Words);

}  // namespace trel::ctl
