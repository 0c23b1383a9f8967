#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

TDevStateTrel::TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState), FVars(*this, kTrelStateVars) {}

}  // namespace trel
