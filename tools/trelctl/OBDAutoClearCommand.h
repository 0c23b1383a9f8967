#pragma once

// trelctl obd autoclear: the OBD client's automatic clearing of chosen
// trouble codes. show reads the switch, the chosen codes with how often
// each was cleared, the client's state and counters; set CODE..., on and
// off change the client's settings (old -> new, asked, read back); reset
// clears the codes and counters the client keeps.

#include <string>
#include <vector>

#include "Command.h"

namespace trel::ctl {

int RunOBDAutoClear(const TOptions& Options, const std::vector<std::string>& Words);

}  // namespace trel::ctl
