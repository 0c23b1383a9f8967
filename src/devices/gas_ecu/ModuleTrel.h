#pragma once

// The gas ECU application module. This first step identifies the device: the
// test command (which also serves as the keep-alive of the poll until the
// readings command takes over) and the information command that fills the
// identity record. Further commands join as table entries and sessions of
// the same shape.

#include <memory>
#include <string>
#include <string_view>

#include "devices/BaseModule.h"
#include "devices/DeviceInfo.h"
#include "devices/DeviceMainModule.h"
#include "devices/FullInfo.h"
#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

class TSupportedDevices;

// Gas ECU command codes.
enum TCommandTrel : std::uint8_t {
  cmdTrelGetTest = cmdGetTest,
  cmdTrelGetInfo = cmdGetInfo,
  cmdTrelGoToBootloader = cmdGoToBootloader,
};

// Answer lengths (whole frame) the information command needs.
inline constexpr std::size_t kTrelGetInfoMinimum = 68;

class TModuleTrel : public TBaseModule, public IDeviceMainModule {
 public:
  static constexpr const char* kModuleName = "Trel";

  // UIParent is the global user-interface state; the device state joins the
  // manager's global device state.
  TModuleTrel(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
              TGlobalDevState* UIParent, TSupportedDevices* Catalogue = nullptr);
  ~TModuleTrel() override;

  std::string GetModuleName() const override { return kModuleName; }

  // Identification.
  bool GetTest(bool RepeatCommandIfError) override;
  bool GetInfo() override;
  bool GoToBootloader() override;

  std::string GetOfflineAppFirmwareVersion() const override;
  std::string GetAppFirmwareVersion(TVersionAppFormatOption Option) const override;
  std::string GetBootFirmwareVersion(TVersionBootFormatOption Option) const override;
  std::string GetFullSN(bool UseSeparators) const { return FDeviceInfo->FullSN(UseSeparators); }
  // The serial and hardware line of the status view and settings-file headers;
  // the hosted-function versions and device options come from the user side.
  std::string GetFullInfo(TFullInfoType InfoType) const;

  // Texts of the factory identification codes. The application type's short
  // form depends on the connected unit's product code (VAZ variants).
  std::string GetKitTypeString(int Code, bool ShortForm) const;
  std::string GetApplicationTypeString(int Code, bool ShortForm) const;
  std::string GetHardwareCylindersString(int Code, bool ShortForm) const;
  std::string GetEmulatorTypeString(int Code, bool ShortForm) const;
  std::string GetProductNameString(int Code, bool ShortForm) const;
  // Whether the identified unit is a product / application type this program
  // serves; the argument receives what is served, for the mismatch message.
  bool CheckProductNameValid(std::string& SupportedPN) const;
  bool CheckApplicationTypeValid(std::string& SupportedAT) const;

  // Release gates: the identity record's release (from the information
  // answer) or the test answer's release, compared as letters.
  bool CheckMinReleaseVersion(std::string_view Release) const;
  // Upper gate: the identity record's release is the given letter or older.
  bool CheckMaxReleaseVersion(std::string_view Release) const;
  bool CheckTestMinReleaseVersion(std::string_view Release) const;

  TDeviceInfo& DeviceInfo() const { return *FDeviceInfo; }
  TDevStateTrel& DevStateTrel() { return FDevState; }
  TUIStateTrel& UIStateTrel() { return FUIState; }

  // Module frame.
  void AddRecorderVariables(TVariableRecList& RecList) override { (void)RecList; }
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override {
    (void)Variable;
    (void)Available;
  }
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override { (void)Sections; }
  void ReadInitParameters() override;
  void TimerThreadWorkStep() override;
  void WriteAllParameters(TDataTransferOptions DataOptions) override { (void)DataOptions; }

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateTrel*>(&FDevState); }
  std::string SessionTag() const override { return "[Trel]"; }

 private:
  // The test exchange. An answer that is not a gas ECU's (no release
  // letter, another product family) takes the module's compatibility away
  // again.
  TCommandSession TestSession();
  bool AfterTest(bool Answered);

  TDevStateTrel FDevState;
  TUIStateTrel FUIState;
  std::unique_ptr<TDeviceInfo> FDeviceInfo;
  bool FForeignDevice = false;
};

}  // namespace trel
