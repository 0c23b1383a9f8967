#pragma once

// trelctl test output: one output of the gas ECU switched for a workshop
// test and always switched back.

#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

int RunTestOutput(const TOptions& Options, const std::vector<std::string>& Words);

}  // namespace trel::ctl
