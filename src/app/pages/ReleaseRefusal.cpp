/*
 * Compares the connected gas ECU's release with the one a setting needs. Reached treats a zero
 * release, or a missing or incompatible ECU, as satisfied. The other functions build on it: one
 * builds a disabled gate with a hint, and the other raises a warning and rebinds the variable when
 * an older ECU refuses a choice.
 */
#include "app/pages/ReleaseRefusal.h"

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {

const TModuleTrel& Trel(const TLogic& Logic) { return Logic.Modules().ModuleTrel(); }

bool Reached(const TLogic& Logic, char Release) {
  // Release 0 means any release; an incompatible module counts as reached.
  return Release == 0 || !Trel(Logic).ModuleCompatible() ||
         Trel(Logic).CheckMinReleaseVersion(std::string(1, Release));
}

}  // namespace

std::string GasEcuVersionText(const TLogic& Logic, char Release) {
  // Release 'J' passes "4.0J, 5.0J" to ChooseVersion, which picks the text for the connected ECU.
  return Trel(Logic).ChooseVersion(std::string("4.0") + Release + ", 5.0" + Release);
}

TReleaseGate GasEcuGateFrom(const TLogic& Logic, char Release) {
  if (Reached(Logic, Release)) return {};
  return {false, Tr("Available from version:") + GasEcuVersionText(Logic, Release)};
}

bool RefusedBeforeRelease(TLogic& Logic, TVariable& Variable, char Since,
                          const std::string& Prefix) {
  if (Reached(Logic, Since)) return false;
  // The binding events are forced before the warning is shown.
  Logic.Bindings().ForceBindingEvents(Variable);
  Logic.Common().WarningMessage(Prefix + Tr("This option is available from version:") +
                                GasEcuVersionText(Logic, Since));
  return true;
}

}  // namespace trel
