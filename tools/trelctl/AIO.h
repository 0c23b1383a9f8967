#pragma once

// trelctl aio: the analog in/out unit on whichever host carries it (a gas
// ECU that reports it, else the OBD adapter). aio reads the live inputs and
// the settings once; aio set changes the settings by name; aio table moves
// an emulation channel's threshold table to and from a CSV file.
//
// Every change goes through the module's user-interface state, as the
// program's in/out pages do: the rules that follow an edit there (a new
// input mode resets its channel's curve, a disabled input switches its
// emulation off, curve points stay in order) follow it here too, and the
// fitter sees their consequences before anything is written.

#include <functional>
#include <string>
#include <vector>

#include "Command.h"

namespace trel {
class TModuleAIO;
class TModuleSet;
}  // namespace trel

namespace trel::ctl {

int RunAIO(const TOptions& Options);

// Connects and checks that an analog in/out unit answered on its host,
// then runs Body; the exit code of a failure (already printed), or Body's.
// What names the aio command in the usage failure.
int WithAIOUnit(
    const TOptions& Options, const std::string& What,
    const std::function<int(TManager&, TModuleSet&, TModuleAIO&, IUserInterface&)>& Body);

// "gas-ecu" or "adapter": the unit's host for scripts.
std::string AIOHostKey(const TModuleSet& Modules);
// The gas ECU's release when one answers, else empty.
std::string AIOTrelRelease(TModuleSet& Modules);

// The texts the program's in/out pages show for a setting's value.
std::string AIOInputModeText(int Input, int Mode);
std::string AIOOut12vText(int Mode);
std::string AIOEmulationText(int Type);

// aio set NAME=VALUE...
int RunAIOSet(const TOptions& Options, const std::vector<std::string>& Words);
// aio table 1|2 export FILE.csv | import FILE.csv
int RunAIOTable(const TOptions& Options, const std::vector<std::string>& Words);

}  // namespace trel::ctl
