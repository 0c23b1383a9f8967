#pragma once

// The bootloader's device state and its user-interface mirror: what its test
// and information answers carry besides the identity record it shares with
// the device it updates.

#include "model/DevState.h"
#include "model/Variable.h"

namespace trel {

class TDevStateBootloader : public TBaseDevState {
 public:
  explicit TDevStateBootloader(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TByteVariable& TestBootMainVersion() const { return *FTestBootMainVersion; }
  TByteVariable& TestBootReleaseVersion() const { return *FTestBootReleaseVersion; }
  // Product family of the application this bootloader carries (98 adapter, 99 gas ECU).
  TByteVariable& TestCompatibleApplicationFamily() const { return *FTestCompatibleApplicationFamily; }
  TBoolByteVariable& BootInfoBitOptions() const { return *FBootInfoBitOptions; }

 private:
  TByteVariable* FTestBootMainVersion;
  TByteVariable* FTestBootReleaseVersion;
  TByteVariable* FTestCompatibleApplicationFamily;
  TBoolByteVariable* FBootInfoBitOptions;
};

class TUIStateBootloader : public TDevStateBootloader {
 public:
  TUIStateBootloader(TGlobalDevState* AParent, TDevStateBootloader& ADevState)
      : TDevStateBootloader(AParent, &ADevState) {}
};

}  // namespace trel
