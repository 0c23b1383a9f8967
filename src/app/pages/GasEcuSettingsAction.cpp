/*
 * Carries out a settings button for gas ECU sections: Standard needs only the standard
 * authorisation and no device, while Read and Write also need a compatible ECU.
 */
#include "app/pages/GasEcuSettingsAction.h"

#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

bool GasEcuSettingsAction(TLogic& Logic, const TSectionNames& Sections, TSettingsButton Button,
                          bool Perform, std::string_view Caller) {
  if (Button == sbStandard) {
    if (!Logic.AuthorizedStandardAction()) return false;
    if (Perform) Logic.SetStandardSettings(Sections);
    return true;
  }
  TModuleTrel& module = Logic.Modules().ModuleTrel();
  if (!Logic.AuthorizedAction() || !module.ModuleCompatible()) return false;
  if (!Perform) return true;
  // Both guards last until the return, so the whole transfer runs as one long operation with the
  // manager's section held.
  const TLongOperation operation(Logic, Caller);
  const std::lock_guard lock(Logic.Manager().AtomicSection());
  return Button == sbWrite ? module.WriteConfiguration(Sections)
                           : module.ReadConfiguration(Sections);
}

}  // namespace trel
