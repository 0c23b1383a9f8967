#pragma once

// What a device module needs of the application logic: the section copies
// between its device state and the user-interface state, and the request to
// rebuild the module set after a device identified itself. The logic
// implements it; the modules stay free of the application layer.

#include <string>

#include "model/SectionName.h"
#include "model/VariableList.h"

namespace trel {

class IModuleLogic {
 public:
  virtual ~IModuleLogic() = default;

  // Device state to user-interface state.
  virtual void CopyFromDevState(TSectionName Section, TVariableCopyOptions Options) = 0;
  virtual void CopySectionsFromDevState(const TSectionNames& Sections,
                                        TVariableCopyOptions Options) = 0;
  // User-interface state to device state.
  virtual void CopyToDevState(TSectionName Section, TVariableCopyOptions Options) = 0;
  virtual void CopySectionsToDevState(const TSectionNames& Sections,
                                      TVariableCopyOptions Options) = 0;

  // Rebuild the module set and pages for ModuleName ("Trel", "Adapter" ...).
  virtual void ReconfigureModules(const std::string& ModuleName, bool ShortSelect) = 0;

  // The user may run an action that changes the device now (a device is
  // connected and nothing else is running).
  virtual bool AuthorizedAction() const { return true; }
};

}  // namespace trel
