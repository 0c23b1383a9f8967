#pragma once

// trelctl obd: the OBD client on whichever host carries it (the OBD
// adapter, or a gas ECU with a client of its own). obd status reads the
// client's state once; obd watch follows its live readings the way watch
// follows the gas ECU's.

#include <vector>

#include "Command.h"
#include "Watch.h"

namespace trel::ctl {

int RunOBD(const TOptions& Options);

// The client's readings and extended readings as the device state declares
// them, then the user-interface state's views in those sections.
const std::vector<TWatchName>& OBDWatchCatalogue();

}  // namespace trel::ctl
