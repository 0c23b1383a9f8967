#pragma once

// trelctl firmware update: one update file into the connected gas ECU, with
// the settings saved before and offered back after, a progress line, and a
// Ctrl-C that asks before it leaves the device in its bootloader.

#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

// Files: the words after "update" (one file).
int RunFirmwareUpdate(const TOptions& Options, const std::vector<std::string>& Files);

}  // namespace trel::ctl
