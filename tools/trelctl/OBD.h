#pragma once

// trelctl obd: the OBD client on whichever host carries it (the OBD
// adapter, or a gas ECU with a client of its own). obd status reads the
// client's state once; obd watch follows its live readings the way watch
// follows the gas ECU's.

#include <functional>
#include <string>
#include <vector>

#include "Command.h"
#include "Watch.h"

namespace trel {
class TModuleOBD;
}

namespace trel::ctl {

int RunOBD(const TOptions& Options);

// Connects and checks that an OBD client answered on its host, then runs
// Body; the exit code of a failure (already printed), or Body's. What names
// the obd command in the usage failure.
int WithOBDClient(const TOptions& Options, const std::string& What,
                  const std::function<int(TManager&, TModuleOBD&, IUserInterface&)>& Body);

// The client's readings and extended readings as the device state declares
// them, then the user-interface state's views in those sections.
const std::vector<TWatchName>& OBDWatchCatalogue();

}  // namespace trel::ctl
