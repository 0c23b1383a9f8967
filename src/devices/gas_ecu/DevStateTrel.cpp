#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

TDevStateTrel::TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState), FVars(*this, kTrelStateVars) {
  InstallStateRules(*this);
}

TUIStateTrel::TUIStateTrel(TGlobalDevState* AParent, TDevStateTrel& ADevState)
    : TDevStateTrel(AParent, &ADevState),
      FDevState(ADevState),
      FUIVars(*this, kTrelUIVars, &Vars()) {
  InstallUIStateRules(*this);
}

}  // namespace trel
