#pragma once

// trelctl firmware check: what update files hold and whether the program
// would accept them, without a device.

#include <optional>
#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

// --customisation as a code 0..255; Problem says why it is not one.
std::optional<int> ReadCustomisation(const TOptions& Options, std::string& Problem);

// Files: the files as given after "check".
int RunFirmwareCheck(const TOptions& Options, const std::vector<std::string>& Files);

}  // namespace trel::ctl
