/*
 * Holds the settings-button logic and the section copy shared by the OBD pages. Both helpers work
 * through the logic's module set and hold the manager's atomic section while they touch the
 * module.
 */
#include "app/pages/OBDPageSupport.h"

#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/obd/ModuleOBD.h"

namespace trel {

bool OBDSettingsAction(TLogic& Logic, TSettingsButton Button, bool Perform,
                       const TSectionNames& Sections, std::string_view Caller) {
  TModuleOBD& module = Logic.Modules().ModuleOBD();
  if (Button == sbStandard) {
    // Standard needs only the standard-action authorisation, not a connection or a compatible
    // module.
    if (!Logic.AuthorizedStandardAction()) return false;
    if (Perform) module.SetSectionsStandard(Sections);
    return true;
  }
  if (!Logic.AuthorizedAction() || !Logic.Manager().Connected() || !module.ModuleCompatible())
    return false;
  // With Perform false, reaching this line reports only that Read or Write is available.
  if (!Perform) return true;
  const TLongOperation operation(Logic, Caller);
  const std::lock_guard lock(Logic.Manager().AtomicSection());
  // Any button other than sbWrite, in practice sbRead, reads the sections; the lock covers the
  // whole transfer.
  return Button == sbWrite ? module.WriteConfig(Sections) : module.ReadConfig(Sections);
}

void CopyOBDSectionsFromDevState(TLogic& Logic) {
  const std::lock_guard lock(Logic.Manager().AtomicSection());
  TSectionNames sections;
  for (TSectionName section : TUIStateOBD::kSections) sections.Include(section);
  // Variables flagged read-only and those flagged write-only are both included in the copy.
  Logic.Modules().CopySectionsFromDevState(sections,
                                           TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
