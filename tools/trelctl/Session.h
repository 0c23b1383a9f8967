#pragma once

// Connecting the way the program's main timer does, without widgets: one
// attempt on the given port, then the poll worker keeps trying until a
// device answers or the manager says it is time to work off-line, which is
// offered as a question answered by the tool's policy.

#include <functional>
#include <string>

#include "app/Manager.h"
#include "app/UserInterface.h"

namespace trel::ctl {

enum class TConnectResult { Connected, NoDevice, PortError };

struct TConnectOutcome {
  TConnectResult Result = TConnectResult::NoDevice;
  std::string Error;  // one line for stderr when not connected
};

// Opens Port and identifies what answers there.
TConnectOutcome ConnectPort(TManager& Manager, IUserInterface& UI, const std::string& Port);

// Tries every serial port; Progress is called whenever the search moves on.
TConnectOutcome SearchPorts(TManager& Manager,
                            const std::function<void(const TSearchPortProgress&)>& Progress);

}  // namespace trel::ctl
