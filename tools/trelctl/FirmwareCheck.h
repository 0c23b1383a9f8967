#pragma once

// trelctl firmware check: what update files hold and whether the program
// would accept them, without a device.

#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

// Files: the files as given after "check".
int RunFirmwareCheck(const TOptions& Options, const std::vector<std::string>& Files);

}  // namespace trel::ctl
