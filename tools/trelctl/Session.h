#pragma once

// Connecting for a one-shot command, without widgets. On a given port the
// connection attempts run on the calling thread, paced like the poll
// worker's, until a device answers or the manager says it is time to work
// off-line, which is offered as a question answered by the tool's policy.
// No poll runs: a command that only needs the identity must not lose the
// device to a keep-alive it never asked for.

#include <functional>
#include <string>

#include "app/core/Manager.h"
#include "app/core/UserInterface.h"

namespace trel::ctl {

enum class TConnectResult { Connected, NoDevice, PortError };

struct TConnectOutcome {
  TConnectResult Result = TConnectResult::NoDevice;
  std::string Error;   // one line for stderr when not connected
  std::string Reason;  // its stable name for scripts ("no-device", "port-in-use" ...)
};

// Opens Port and identifies what answers there.
TConnectOutcome ConnectPort(TManager& Manager, IUserInterface& UI, const std::string& Port);

// After the device stopped answering in the middle of a command: tries the
// port again for a few seconds, keeping the values the command set; true
// when the device answers again.
bool Reconnect(TManager& Manager, const std::string& Port);

// Tries every serial port; Progress is called whenever the search moves on.
TConnectOutcome SearchPorts(TManager& Manager,
                            const std::function<void(const TSearchPortProgress&)>& Progress);

}  // namespace trel::ctl
