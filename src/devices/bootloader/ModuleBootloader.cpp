#include "devices/bootloader/ModuleBootloader.h"

#include "devices/DeviceInfo.h"
#include "devices/IdentityLayout.h"

namespace trel {

namespace {
// Frame index of the hardware-type byte of older bootloaders (data offset 61).
constexpr std::size_t kHardwareByteIndex = kAnswerDataOffset + 61;
}  // namespace

bool BootVersionReaches(const std::array<TBootReleaseGate, 4>& Gates, std::uint8_t Main,
                        std::uint8_t Release) {
  for (const TBootReleaseGate& gate : Gates)
    if (gate.Main == Main) return Release >= gate.Release;
  return false;
}

TModuleBootloader::TModuleBootloader(IModuleManager& Manager, IModuleLogic& Logic,
                                     TBaseProtocol* Protocol, TGlobalDevState* UIParent)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState) {
  FInternalUIStates = {&FUIState};
}

bool TModuleBootloader::ModuleCompatible() const {
  if (!Enabled() || !InternalModuleCompatible()) return false;
  return !Parent() || Parent()->ModuleCompatible();
}

void TModuleBootloader::SetModuleCompatible(bool Value) {
  if (FSettingCompatibilityInProgress || InternalModuleCompatible() == Value) return;
  FSettingCompatibilityInProgress = true;
  try {
    SetInternalModuleCompatible(Value);
    if (!Parent()) Manager().SetBootloaderMode(Value);
  } catch (...) {
    FSettingCompatibilityInProgress = false;
    throw;
  }
  FSettingCompatibilityInProgress = false;
}

bool TModuleBootloader::GetTest(bool RepeatCommandIfError) {
  TCommandSession session;
  session.Name = "Decode_GetTest";
  session.Command = cmdBootGetTest;
  session.Received = {snBootTest};
  session.Decode = [this](TAnswerDecoder& Reader) {
    Reader.Into(FDevState.TestBootMainVersion());
    Reader.Into(FDevState.TestBootReleaseVersion());
    Reader.Into(FDevState.TestCompatibleApplicationFamily());
    return true;
  };
  // The bootloader is not an application: it is not marked present.
  return RunTestSession(std::move(session), RepeatCommandIfError, false);
}

bool TModuleBootloader::GetInfo() {
  if (!FDeviceInfo) return false;
  TCommandSession session;
  session.Name = "Decode_GetInfo";
  session.Command = cmdBootGetInfo;
  session.Minimum = kBootGetInfoMinimum;
  session.Received = {snDevInfo, snBootInfo};
  session.Decode = [this](TAnswerDecoder& Reader) {
    const TDeviceInfo& info = *FDeviceInfo;
    const TIdentityVersions versions = DecodeIdentityBlock(Reader, info);
    Reader.Into(FDevState.BootInfoBitOptions());
    Reader.Apply([&info] {
      info.TesterServiceMode().SetIntValue(0);
      info.TesterNoPetrolAdd().SetIntValue(0);
    });
    if (BootVersionReaches(kBootExtendedInfoFrom, versions.BootMain, versions.BootRelease)) {
      Reader.Into(info.TesterServiceMode());
      Reader.Into(info.MinSoftVer_Major());
      Reader.Into(info.MinSoftVer_Minor());
      Reader.Into(info.MinSoftVer_Release());
      Reader.Into(info.MinSoftVer_Build());
      if (BootVersionReaches(kBootNoPetrolAddFrom, versions.BootMain, versions.BootRelease))
        Reader.Into(info.TesterNoPetrolAdd());
    } else if (Reader.Length() > kHardwareByteIndex + 1) {
      // Older bootloaders carry the hardware type in bits 1..2 of the byte
      // after the options; an answer of the bare minimum length ends before
      // it, and its checksum is not taken for it.
      const std::uint8_t hardware = Reader.Byte();
      Reader.Apply([&info, hardware] { info.HardwareType().SetIntValue(((hardware & 6) >> 1) + 1); });
    }
    return true;
  };
  return RunSession(session);
}

void TModuleBootloader::InitCommunication() {
  // An application that already answered rules the bootloader out.
  if (Manager().DeviceCompatible()) {
    SetInternalModuleCompatible(false);
    return;
  }
  GetTest(false);
  if (ModuleCompatible()) ReadInitParameters();
}

void TModuleBootloader::TimerThreadWorkStep() {
  if (Manager().DeviceCompatible()) SetInternalModuleCompatible(false);
}

}  // namespace trel
