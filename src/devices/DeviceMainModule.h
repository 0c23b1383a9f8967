#pragma once

#include <string>

#include "devices/Versions.h"

namespace trel {

// What an identity record needs of the device module that owns it. The gas
// ECU and the adapter modules implement it; the bootloader module, which only
// holds the record of the device it updates, reaches that device through it.
//
// The module owns the record (through its user-interface state), so the
// record refers back to it without owning it.
class IDeviceMainModule {
 public:
  virtual ~IDeviceMainModule() = default;

  // "Trel" for the gas ECU, "Adapter" for the OBD adapter; also the prefix of
  // the identity variables' names.
  virtual std::string GetModuleName() const = 0;
  // The version assumed while off-line with no identity ("4.0K r0").
  virtual std::string GetOfflineAppFirmwareVersion() const = 0;
  virtual std::string GetAppFirmwareVersion(TVersionAppFormatOption option) const = 0;
  virtual std::string GetBootFirmwareVersion(TVersionBootFormatOption option) const = 0;
  // The device's test command.
  virtual bool GetTest(bool repeatCommandIfError) = 0;
  // The device's information command, which fills the identity record.
  virtual bool GetInfo() = 0;
  // Makes the device restart into its bootloader.
  virtual bool GoToBootloader() = 0;
};

}  // namespace trel
