#pragma once

// trelctl obd codes and obd clear: the car's stored and pending trouble
// codes and its freeze frame, read by the OBD client while it is connected
// to the car, with their descriptions in the chosen language; and clearing
// them (asks first, reads back).

#include <chrono>
#include <string>
#include <vector>

#include "Command.h"
#include "app/files/OBDCodeTexts.h"
#include "devices/obd/DevStateOBD.h"

namespace trel {
class TModuleOBD;
}

namespace trel::ctl {

int RunOBDCodes(const TOptions& Options, const std::vector<std::string>& Words);
int RunOBDClear(const TOptions& Options, const std::vector<std::string>& Words);

// The descriptions of the language --language names (else the system's)
// and the Auto-Clear list, from the program's resources.
TOBDCodeTexts LoadOBDCodeTexts(const TOptions& Options);

// The client's readings and allow masks now; the failure's text, or empty.
std::string ReadOBDState(TManager& Manager, TModuleOBD& Module);

// Sends Action and polls the client's readings until it raises Finished
// (a flag view) or Limit has passed; the failure's text, or empty.
std::string RunOBDJob(TManager& Manager, TModuleOBD& Module, std::uint8_t Action,
                      TOBDUIVar Finished,
                      std::chrono::milliseconds Limit = std::chrono::seconds(20));

}  // namespace trel::ctl
