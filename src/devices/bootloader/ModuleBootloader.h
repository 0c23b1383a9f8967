#pragma once

// The bootloader that the gas ECU (and the adapter) carry. While it answers
// the system is in bootloader mode: every other module keeps silent. This
// first step identifies it (test and information commands); the firmware
// transfer joins later as further sessions of the same shape.
//
// The module has no identity record of its own: it fills the record of the
// device whose firmware it would replace (the gas ECU's unless the logic
// picks the adapter's).

#include <array>
#include <cstdint>
#include <string>

#include "devices/BaseModule.h"
#include "devices/bootloader/DevStateBootloader.h"

namespace trel {

class TDeviceInfo;

enum TCommandBootloader : std::uint8_t {
  cmdBootGetTest = cmdGetTest,
  cmdBootGetInfo = cmdGetInfo,
};

inline constexpr std::size_t kBootGetInfoMinimum = 65;

// Bootloader versions from which the information answer carries more fields:
// for each main version the first release that has them.
struct TBootReleaseGate {
  std::uint8_t Main;
  std::uint8_t Release;
};
// Service mode and the minimum PC software version (the "extended" answer).
inline constexpr std::array<TBootReleaseGate, 4> kBootExtendedInfoFrom = {{{7, 4}, {8, 2}, {5, 4}, {9, 4}}};
// The no-petrol-add flag.
inline constexpr std::array<TBootReleaseGate, 4> kBootNoPetrolAddFrom = {{{7, 6}, {8, 4}, {5, 6}, {9, 6}}};

bool BootVersionReaches(const std::array<TBootReleaseGate, 4>& Gates, std::uint8_t Main,
                        std::uint8_t Release);

class TModuleBootloader : public TBaseModule {
 public:
  static constexpr const char* kModuleName = "Bootloader";

  TModuleBootloader(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                    TGlobalDevState* UIParent);

  std::string GetModuleName() const override { return kModuleName; }

  // Its own answer alone decides (its parent's too, should it get one); a
  // change is reported to the manager as bootloader mode, not as a device.
  bool ModuleCompatible() const override;
  void SetModuleCompatible(bool Value) override;
  // Losing the application does not end bootloader mode.
  bool ChangeCompatiblityAllowed() const override { return false; }

  // The identity record the information answer fills; null until the logic
  // wires it.
  TDeviceInfo* DeviceInfo() const { return FDeviceInfo; }
  void SetDeviceInfo(TDeviceInfo* Value) { FDeviceInfo = Value; }

  bool GetTest(bool RepeatCommandIfError);
  bool GetInfo();

  TDevStateBootloader& DevStateBootloader() { return FDevState; }
  TUIStateBootloader& UIStateBootloader() { return FUIState; }

  void AddRecorderVariables(TVariableRecList& RecList) override { (void)RecList; }
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override {
    (void)Variable;
    (void)Available;
  }
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override { (void)Sections; }
  void ReadInitParameters() override { GetInfo(); }
  void TimerThreadWorkStep() override;
  void WriteAllParameters(TDataTransferOptions DataOptions) override { (void)DataOptions; }

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateBootloader*>(&FDevState); }
  std::string SessionTag() const override { return "[B]"; }

 private:
  TDevStateBootloader FDevState;
  TUIStateBootloader FUIState;
  TDeviceInfo* FDeviceInfo = nullptr;
  bool FSettingCompatibilityInProgress = false;
};

}  // namespace trel
