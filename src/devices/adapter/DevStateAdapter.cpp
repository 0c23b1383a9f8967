/*
 * Builds the adapter's device-state variables from their table, and a user-interface mirror of a
 * given device state with its one-bit views over the mirror's own variables.
 */
#include "devices/adapter/DevStateAdapter.h"

namespace trel {

TDevStateAdapter::TDevStateAdapter(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState), FVars(*this, kAdapterStateVars) {}

TUIStateAdapter::TUIStateAdapter(TGlobalDevState* AParent, TDevStateAdapter& ADevState)
    : TDevStateAdapter(AParent, &ADevState), FUIVars(*this, kAdapterUIVars, &Vars()) {}

}  // namespace trel
