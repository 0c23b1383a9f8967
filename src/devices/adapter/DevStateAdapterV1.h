#pragma once

// The first-generation adapter is only detected, never read: its states
// hold no variables of their own.

#include "model/DevState.h"

namespace trel {

class TDevStateAdapterV1 : public TBaseDevState {
 public:
  using TBaseDevState::TBaseDevState;
};

class TUIStateAdapterV1 : public TDevStateAdapterV1 {
 public:
  TUIStateAdapterV1(TGlobalDevState* AParent, TDevStateAdapterV1& ADevState)
      : TDevStateAdapterV1(AParent, &ADevState) {}
};

}  // namespace trel
