#pragma once

// The OBD adapter module (the current adapter generation): it identifies the
// adapter, offers its identification texts, sends its actions and takes it
// into its bootloader. It is the parent of the OBD module and, by default,
// of the analog in/out module.
//
// The adapter also talks to the gas ECU over the shared line by itself;
// the PC allows that only while it reads the OBD readings, so that its own
// exchanges with the gas ECU are not disturbed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devices/BaseModule.h"
#include "devices/DeviceInfo.h"
#include "devices/DeviceMainModule.h"
#include "devices/FirmwareSoftwareCheck.h"
#include "devices/FullInfo.h"
#include "devices/adapter/AdapterCommands.h"
#include "devices/adapter/DevStateAdapter.h"

namespace trel {

class TSupportedDevices;

// Whether an adapter module may send its test: under a parent (the gas ECU)
// only while that answers, unless the bootloader is just bringing an
// application back (ApplicationRestart, may be empty), when the parent
// cannot answer yet.
bool AdapterTestReachable(const TBaseModule& Module,
                          const std::function<bool()>& ApplicationRestart);

class TModuleAdapter : public TBaseModule, public IDeviceMainModule {
 public:
  static constexpr const char* kModuleName = "Adapter";
  // How often BlockInternalCommunication sends the block again while it fails.
  static constexpr int kBlockRepeats = 5;

  // UIParent is the global user-interface state; the device state joins the
  // manager's global device state. The identity record registers with
  // Catalogue (the program-wide one when none is given).
  TModuleAdapter(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                 TGlobalDevState* UIParent, TSupportedDevices* Catalogue = nullptr);
  ~TModuleAdapter() override;

  std::string GetModuleName() const override { return kModuleName; }

  // Tells whether the bootloader module is starting an application again.
  void SetApplicationRestartQuery(std::function<bool()> Query) {
    FApplicationRestart = std::move(Query);
  }

  // ---- Commands; all but the test need the module compatible.
  // The test answer: on success the module is present in this session and
  // the logic reconfigures for the adapter. An answer without all of its
  // twelve bytes does not identify the adapter.
  bool GetTest(bool RepeatCommandIfError) override;
  // The identity record and the device-type bytes; the record's service
  // fields as the adapter's own release carries them.
  bool GetInfo() override;
  bool GoToBootloader() override;
  // The internal communication with the gas ECU. The block is sent again up
  // to Repeats more times while it fails: left open, the adapter's traffic
  // would disturb the PC's exchanges with the gas ECU.
  bool AllowInternalCommunication();
  bool BlockInternalCommunication(int Repeats = kBlockRepeats);
  // The adapter's last state answer says it may talk to the gas ECU.
  bool InternalCommunicationAllowed() const;

  // ---- Identification texts
  std::string GetOfflineAppFirmwareVersion() const override;
  std::string GetAppFirmwareVersion(TVersionAppFormatOption Option) const override;
  std::string GetBootFirmwareVersion(TVersionBootFormatOption Option) const override;
  std::string GetFullSN(bool UseSeparators) const { return FDeviceInfo->FullSN(UseSeparators); }
  std::string GetFullInfo(TFullInfoType InfoType) const;
  // "111 1111 20E AdOBDv1 [2] " of the codes, the version, the software
  // options and the product; kit and emulator texts (in the form asked)
  // only where they differ from the standard unit.
  std::string GetFullVersionString(bool ShortForm) const;
  std::string GetProductNameString(int Code, bool ShortForm) const;
  std::string GetKitTypeString(int Code, bool ShortForm) const;
  std::string GetApplicationTypeString(int Code, bool ShortForm) const;
  std::string GetHardwareCylindersString(int Code, bool ShortForm) const;
  std::string GetEmulatorTypeString(int Code, bool ShortForm) const;
  std::string GetDeviceTypeString(int Code, bool ShortForm) const;
  std::string GetSoftwareOptionsString(int Code, bool ShortForm) const;
  std::string GetHardwareOptionsString(int Code, bool ShortForm) const;
  std::string GetHardwareVersionString(int Code, bool ShortForm) const;

  // ---- Checks
  bool CheckProductNameValid(std::string& SupportedPN) const;
  bool CheckApplicationTypeValid(std::string& SupportedAT) const;
  bool ServiceModeActive() const;
  // The adapter (release B on) asks for a newer PC program than AppVersion.
  TFirmwareSoftwareCheck IncompatibleFirmwareSoftware(std::string_view AppVersion) const;
  // The identity record's release compared as a letter.
  bool CheckMinReleaseVersion(std::string_view Letter) const;

  // ---- The test mode as the last state answer left it
  std::uint8_t TestModeInitResult() const { return FTestModeInitResult; }
  bool IsTestModeRequest() const { return FIsTestModeRequest; }
  bool IsTestModeInit() const { return FIsTestModeInit; }
  bool IsTestModeInitCanErr() const { return FIsTestModeInitCanErr; }
  bool IsTestModeActive() const { return FIsTestModeActive; }
  bool IsNormalModeActive() const { return FIsNormalModeActive; }

  TDeviceInfo& DeviceInfo() const { return *FDeviceInfo; }
  TDevStateAdapter& DevStateAdapter() { return FDevState; }
  TUIStateAdapter& UIStateAdapter() { return FUIState; }

  // ---- Module frame. The adapter keeps no settings of its own.
  void AddRecorderVariables(TVariableRecList& RecList) override { (void)RecList; }
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override {
    (void)Variable;
    (void)Available;
  }
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override { (void)Sections; }
  void ReadInitParameters() override { GetInfo(); }
  // Without a parent the test is the presence check of every step; the state
  // is read while a page asks for it.
  void TimerThreadWorkStep() override;
  void WriteAllParameters(TDataTransferOptions DataOptions) override { (void)DataOptions; }

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateAdapter*>(&FDevState); }
  // The actions' texts carry the short tag; the other commands set "[Adapter]".
  std::string SessionTag() const override { return "[A]"; }
  const TActionAnswer* FindActionAnswer(std::uint8_t Code) const override;

 private:
  bool DecodeState(TAnswerDecoder& Reader);
  void BuildActionAnswers();

  TDevStateAdapter FDevState;
  TUIStateAdapter FUIState;
  std::unique_ptr<TDeviceInfo> FDeviceInfo;
  std::function<bool()> FApplicationRestart;
  TActionAnswer FInternalCommAnswer;
  TActionAnswer FStateAnswer;
  TActionAnswer FTestModeAnswer;

  // Written by the state decoder on the poll worker, read by the pages.
  std::atomic<std::uint8_t> FTestModeInitResult{0};
  std::atomic<bool> FIsTestModeRequest{false};
  std::atomic<bool> FIsTestModeInit{false};
  std::atomic<bool> FIsTestModeInitCanErr{false};
  std::atomic<bool> FIsTestModeActive{false};
  std::atomic<bool> FIsNormalModeActive{false};
};

}  // namespace trel
