#pragma once

// --speed: the link to the gas ECU at a faster rate for as long as one
// command runs. After connecting at the safe speed the ECU is told to
// switch and the port follows; when the command ends, also after Ctrl-C,
// both go back to the safe speed. A device that stops answering returns to
// the safe speed by itself, and the reconnect attempts follow it there.

#include <optional>
#include <string>

#include "Command.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"

namespace trel::ctl {

// The rate --speed names (comBR9600 when not given), or the usage problem.
struct TSpeedChoice {
  TComBaudRate Rate = comBR9600;
  std::string Problem;
};
TSpeedChoice ReadSpeedOption(const TOptions& Options);

class TCommandSpeed {
 public:
  TCommandSpeed(const TOptions& Options, TManager& Manager, TModuleSet& Modules);
  ~TCommandSpeed();
  TCommandSpeed(const TCommandSpeed&) = delete;
  TCommandSpeed& operator=(const TCommandSpeed&) = delete;

  // Switches when a fast speed was asked for; the exit code of a failure
  // (already printed), or nothing when the link runs as asked.
  std::optional<int> Switch();

 private:
  bool Change(TComBaudRate Rate, bool Reopen);

  const TOptions& FOptions;
  TManager& FManager;
  TModuleSet& FModules;
  bool FSwitched = false;
};

}  // namespace trel::ctl
