#pragma once

// The bootloader's device state and its user-interface mirror: what its test
// and information answers carry besides the identity record it shares with
// the device it updates.

#include <cstdint>

#include "model/BoolVariable.h"
#include "model/DevState.h"
#include "model/Variable.h"

namespace trel {

class TDevStateBootloader : public TBaseDevState {
 public:
  explicit TDevStateBootloader(TGlobalDevState* AParent,
                               TBaseDevState* AMirroredDevState = nullptr);

  TByteVariable& TestBootMainVersion() const { return *FTestBootMainVersion; }
  TByteVariable& TestBootReleaseVersion() const { return *FTestBootReleaseVersion; }
  // Product family of the application this bootloader carries (98 adapter, 99 gas ECU).
  TByteVariable& TestCompatibleApplicationFamily() const {
    return *FTestCompatibleApplicationFamily;
  }
  TBoolByteVariable& BootInfoBitOptions() const { return *FBootInfoBitOptions; }

 private:
  TByteVariable* FTestBootMainVersion;
  TByteVariable* FTestBootReleaseVersion;
  TByteVariable* FTestCompatibleApplicationFamily;
  TBoolByteVariable* FBootInfoBitOptions;
};

// Adds the emergency flags as views of the option bits.
class TUIStateBootloader : public TDevStateBootloader {
 public:
  static constexpr std::uint16_t kEmergencyActiveMask = 0x01;
  static constexpr std::uint16_t kEmergencyUserMask = 0x40;
  static constexpr std::uint16_t kEmergencyCrcMask = 0x80;

  TUIStateBootloader(TGlobalDevState* AParent, TDevStateBootloader& ADevState);

  // The bootloader holds the device in its emergency mode ...
  TBoolByteVariable& EmergencyActive() const { return *FEmergencyActive; }
  // ... because the user had the application jump into it ...
  TBoolByteVariable& EmergencyAct_USER() const { return *FEmergencyActUser; }
  // ... or because the application image failed its check.
  TBoolByteVariable& EmergencyAct_CRC() const { return *FEmergencyActCrc; }

 private:
  TBoolByteVariable* FEmergencyActive;
  TBoolByteVariable* FEmergencyActUser;
  TBoolByteVariable* FEmergencyActCrc;
};

}  // namespace trel
