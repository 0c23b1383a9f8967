#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "devices/DeviceMainModule.h"
#include "devices/FullInfo.h"
#include "devices/Versions.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel {

class TVariableList;
class TSupportedDevices;

// Lengths of the compilation texts as the devices store them.
inline constexpr std::uint16_t kDeviceTimeLength = 8;   // hh:mm:ss
inline constexpr std::uint16_t kDeviceDateLength = 11;  // Mmm dd yyyy

// Index of each identity variable in the record's table.
enum TDeviceInfoVar : std::size_t {
#define DEVINFO_VAR(Name, Class, Kind, ...) div##Name,
#include "devices/DeviceInfoVars.def"
#undef DEVINFO_VAR
  divDeviceInfoVarCount,
};

// Identity of one identified device (the gas ECU or the OBD adapter): its
// application and bootloader versions with their compilation dates, the
// product and production data written at the factory, and the oldest PC
// software its firmware accepts. The device's information command fills it,
// the bootloader's flash reads too, and off-line a settings-file header can
// rebuild it.
//
// The 30 variables are appended to the owning module's user-interface state
// (they have no device-state counterpart) and are named
// "DevInfo:" + module name + suffix, e.g. DevInfo:TrelAppMainVersion. None is
// persistable: identity never reaches a settings file.
class TDeviceInfo {
 public:
  static constexpr std::size_t kVariableCount = divDeviceInfoVarCount;

  // AOwner receives and owns the variables; without one the record owns them.
  // The record registers itself with the catalogue (the program-wide one when
  // none is given) and leaves it when destroyed. Create the record from the
  // module's constructor body or later: the module's name is asked for here.
  TDeviceInfo(IDeviceMainModule& AMainModule, TVariableList* AOwner,
              TSupportedDevices* Catalogue = nullptr);
  ~TDeviceInfo();
  TDeviceInfo(const TDeviceInfo&) = delete;
  TDeviceInfo& operator=(const TDeviceInfo&) = delete;

  IDeviceMainModule& MainModule() const { return FMainModule; }
  const std::string& ModuleName() const { return FModuleName; }
  // File-name pattern of this device's firmware files ("*.up4", "*.upy" ...).
  const std::string& UpgraderFileExtension() const { return FUpgraderFileExtension; }
  void SetUpgraderFileExtension(std::string_view Value) { FUpgraderFileExtension = Value; }

  // True when the record holds a real identity: a main version and a release letter.
  bool HasInfoData() const;

  // Forwarded to the owning module, so that the bootloader module, which
  // holds only this record, can query and command the device.
  std::string GetModuleName() const { return FMainModule.GetModuleName(); }
  std::string GetAppFirmwareVersion(TVersionAppFormatOption Option) const {
    return FMainModule.GetAppFirmwareVersion(Option);
  }
  std::string GetBootFirmwareVersion(TVersionBootFormatOption Option) const {
    return FMainModule.GetBootFirmwareVersion(Option);
  }
  bool GetTest(bool RepeatCommandIfError) { return FMainModule.GetTest(RepeatCommandIfError); }
  bool GetInfo() { return FMainModule.GetInfo(); }
  bool GoToBootloader() { return FMainModule.GoToBootloader(); }

  // The version texts of this record, for the owning module's version operations.
  std::string AppVersionText(TVersionAppFormatOption Option) const;
  std::string BootVersionText(TVersionBootFormatOption Option) const;
  // Full serial number from the production data ("34567-01-0319").
  std::string FullSN(bool UseSeparators) const;
  // The record's part of the full information line; the module adds the
  // hosted-function versions and its device type and options.
  TFullInfoFields FullInfoFields() const;

  static std::string GetProductFamilyString(int ProdFamily) {
    return trel::GetProductFamilyString(ProdFamily);
  }

  // Value-to-text handlers of the identity variables. The record installs
  // them; a module may install its own on the main version and release.
  static void FormatProductFamilyAsString(TVariable& Variable, std::string& Formatted);
  static void FormatAppDateCompilationAsString(TVariable& Variable, std::string& Formatted);
  static void FormatMainVersionAsString(TVariable& Variable, std::string& Formatted);
  static void FormatReleaseVersionAsString(TVariable& Variable, std::string& Formatted);
  static const TValueToStringConversion& ProductFamilyHandler();
  static const TValueToStringConversion& DateCompilationHandler();
  static const TValueToStringConversion& MainVersionHandler();
  static const TValueToStringConversion& ReleaseVersionHandler();

  // The identity variables, in creation order.
  const std::array<TVariable*, kVariableCount>& Variables() const { return FVariables; }

  // One accessor per row, of the class the row builds.
#define DEVINFO_VAR(Name, Class, Kind, ...)                                \
  TVariableClassType<TVariableClass::Class>& Name() const {                \
    return FVars.As<TVariableClassType<TVariableClass::Class>>(div##Name); \
  }
#include "devices/DeviceInfoVars.def"
#undef DEVINFO_VAR

 private:
  IDeviceMainModule& FMainModule;
  std::string FModuleName;
  std::string FUpgraderFileExtension;
  TSupportedDevices* FCatalogue;
  std::unique_ptr<TVariableList> FOwnVariables;  // only when created without an owner
  TVariableList* FOwner;
  // The rows of kDeviceInfoVars named after the module.
  std::array<std::string, kVariableCount> FNames;
  std::array<TVariableDescriptor, kVariableCount> FRows{};
  TDescribedVariables FVars;
  std::array<TVariable*, kVariableCount> FVariables{};
};

namespace device_info_rows {
constexpr TVariableDescriptor Reading(TVariableClass Class) {
  return trel::Reading(snDevInfo, Class);
}
// Codes written at the factory are parameters (the bootloader writes them
// back), but they belong to the unit and must not travel with settings files.
constexpr TVariableDescriptor FactoryCode(TVariableClass Class) {
  return Param(snDevInfo, Class, 0).NotSaved();
}
}  // namespace device_info_rows

// The identity record's rows, named without the module's prefix.
inline constexpr std::array<TVariableDescriptor, divDeviceInfoVarCount> kDeviceInfoVars = {{
#define DEVINFO_VAR(Name, Class, Kind, ...) \
  device_info_rows::Kind(TVariableClass::Class) __VA_ARGS__.Named(#Name),
#include "devices/DeviceInfoVars.def"
#undef DEVINFO_VAR
}};

// Names of the variables of a module's user-interface state that the full
// information line and the header resolver use besides the identity record.
struct TSubModuleVariableNames {
  const char* OBDMain;
  const char* OBDRelease;
  const char* OBDRevision;
  const char* AIOMain;  // null where the device hosts no analog module
  const char* AIORelease;
  const char* AIORevision;
  const char* DeviceType;
  const char* SoftOptions;
  const char* HardwareOptions;
};

extern const TSubModuleVariableNames kTrelSubModuleNames;
extern const TSubModuleVariableNames kAdapterSubModuleNames;

// The full information line of the gas ECU and of the adapter: the record's
// fields plus the hosted-function versions and the device type and options
// from the module's user-interface state (missing variables count as 0 / empty).
std::string GetTrelFullInfo(const TDeviceInfo& Info, const TVariableList* UIState,
                            TFullInfoType Type);
std::string GetAdapterFullInfo(const TDeviceInfo& Info, const TVariableList* UIState,
                               TFullInfoType Type);

}  // namespace trel
