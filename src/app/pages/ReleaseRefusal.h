#pragma once

// How the gas ECU pages name and enforce the firmware release a setting
// needs: the version text (" 4.0J"), a control's gate, and a choice refused
// with a warning when the connected ECU is older. Off-line (no compatible
// gas ECU) every setting is open.

#include <string>

#include "app/pages/BaseView.h"

namespace trel {

class TLogic;
class TVariable;

// " 4.0J": the release as the user interface names it.
std::string GasEcuVersionText(const TLogic& Logic, char Release);

// Enabled from Release on (and off-line); else closed with "Available from
// version:" and the version text.
TReleaseGate GasEcuGateFrom(const TLogic& Logic, char Release);

// A choice of an item the ECU takes from release Since (0: every release).
// On an older connected ECU: the warning Prefix + "This option is available
// from version:" + the version text, the variable's controls show its value
// again, and true is returned.
bool RefusedBeforeRelease(TLogic& Logic, TVariable& Variable, char Since,
                          const std::string& Prefix = {});

}  // namespace trel
