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

namespace trel {

class TVariableList;
class TSupportedDevices;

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
  static constexpr std::size_t kVariableCount = 30;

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

  static std::string GetProductFamilyString(int ProdFamily) { return trel::GetProductFamilyString(ProdFamily); }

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

  TByteVariable& AppProductFamilyName() const { return *FAppProductFamilyName; }
  TByteVariable& AppCompatBootVersion() const { return *FAppCompatBootVersion; }
  TByteVariable& AppMainVersion() const { return *FAppMainVersion; }
  TByteVariable& AppReleaseVersion() const { return *FAppReleaseVersion; }
  TByteVariable& AppRevisionVersion() const { return *FAppRevisionVersion; }
  TStringVariable& AppTimeCompilation() const { return *FAppTimeCompilation; }
  TStringVariable& AppDateCompilation() const { return *FAppDateCompilation; }
  TByteVariable& BootProductFamilyName() const { return *FBootProductFamilyName; }
  TByteVariable& BootCompatAppFamily() const { return *FBootCompatAppFamily; }
  TByteVariable& BootMainVersion() const { return *FBootMainVersion; }
  TByteVariable& BootReleaseVersion() const { return *FBootReleaseVersion; }
  TByteVariable& BootRevisionVersion() const { return *FBootRevisionVersion; }
  TStringVariable& BootTimeCompilation() const { return *FBootTimeCompilation; }
  TStringVariable& BootDateCompilation() const { return *FBootDateCompilation; }
  TByteVariable& TesterProductName() const { return *FTesterProductName; }
  TByteVariable& TesterKitType() const { return *FTesterKitType; }
  TByteVariable& TesterApplicationType() const { return *FTesterApplicationType; }
  TByteVariable& TesterHardwareCylinders() const { return *FTesterHardwareCylinders; }
  TByteVariable& TesterEmulatorType() const { return *FTesterEmulatorType; }
  TByteVariable& TesterServiceMode() const { return *FTesterServiceMode; }
  TByteVariable& TesterNoPetrolAdd() const { return *FTesterNoPetrolAdd; }
  TIntVariable& TesterSerialNumber() const { return *FTesterSerialNumber; }
  TByteVariable& TesterProductionYear() const { return *FTesterProductionYear; }
  TByteVariable& TesterProductionMonth() const { return *FTesterProductionMonth; }
  TByteVariable& TesterProductionDay() const { return *FTesterProductionDay; }
  TByteVariable& HardwareType() const { return *FHardwareType; }
  TByteVariable& MinSoftVer_Major() const { return *FMinSoftVer_Major; }
  TByteVariable& MinSoftVer_Minor() const { return *FMinSoftVer_Minor; }
  TByteVariable& MinSoftVer_Release() const { return *FMinSoftVer_Release; }
  TByteVariable& MinSoftVer_Build() const { return *FMinSoftVer_Build; }

 private:
  std::string VariableName(std::string_view Suffix) const;
  TByteVariable* Reading(std::string_view Suffix);
  TStringVariable* Text(std::string_view Suffix, std::size_t Length);
  TByteVariable* FactoryCode(std::string_view Suffix);
  void CreateVariables();
  void InstallHandlers();

  IDeviceMainModule& FMainModule;
  std::string FModuleName;
  std::string FUpgraderFileExtension;
  TSupportedDevices* FCatalogue;
  std::unique_ptr<TVariableList> FOwnVariables;  // only when created without an owner
  TVariableList* FOwner;
  std::array<TVariable*, kVariableCount> FVariables{};
  std::size_t FCreated = 0;

  TByteVariable* FAppProductFamilyName = nullptr;
  TByteVariable* FAppCompatBootVersion = nullptr;
  TByteVariable* FAppMainVersion = nullptr;
  TByteVariable* FAppReleaseVersion = nullptr;
  TByteVariable* FAppRevisionVersion = nullptr;
  TStringVariable* FAppTimeCompilation = nullptr;
  TStringVariable* FAppDateCompilation = nullptr;
  TByteVariable* FBootProductFamilyName = nullptr;
  TByteVariable* FBootCompatAppFamily = nullptr;
  TByteVariable* FBootMainVersion = nullptr;
  TByteVariable* FBootReleaseVersion = nullptr;
  TByteVariable* FBootRevisionVersion = nullptr;
  TStringVariable* FBootTimeCompilation = nullptr;
  TStringVariable* FBootDateCompilation = nullptr;
  TByteVariable* FTesterProductName = nullptr;
  TByteVariable* FTesterKitType = nullptr;
  TByteVariable* FTesterApplicationType = nullptr;
  TByteVariable* FTesterHardwareCylinders = nullptr;
  TByteVariable* FTesterEmulatorType = nullptr;
  TByteVariable* FTesterServiceMode = nullptr;
  TByteVariable* FTesterNoPetrolAdd = nullptr;
  TIntVariable* FTesterSerialNumber = nullptr;
  TByteVariable* FTesterProductionYear = nullptr;
  TByteVariable* FTesterProductionMonth = nullptr;
  TByteVariable* FTesterProductionDay = nullptr;
  TByteVariable* FHardwareType = nullptr;
  TByteVariable* FMinSoftVer_Major = nullptr;
  TByteVariable* FMinSoftVer_Minor = nullptr;
  TByteVariable* FMinSoftVer_Release = nullptr;
  TByteVariable* FMinSoftVer_Build = nullptr;
};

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
std::string GetTrelFullInfo(const TDeviceInfo& Info, const TVariableList* UIState, TFullInfoType Type);
std::string GetAdapterFullInfo(const TDeviceInfo& Info, const TVariableList* UIState, TFullInfoType Type);

}  // namespace trel
