/*
 * Runs the bootloader's command set. The test and info reads fill the device state and the shared
 * device info. Actions are sent only for codes with a known answer shape, and confirmed commands
 * pass the table's code and name to the base module. Compatibility is tracked internally; with no
 * parent, changing it also switches the manager's bootloader mode. Version gates decide which info
 * fields are read and whether fast update and the baud change are allowed. The constructor starts
 * an update timer thread, and the destructor finishes it and waits for it.
 */
#include "devices/bootloader/ModuleBootloader.h"

#include <chrono>
#include <thread>

#include "devices/DeviceInfo.h"
#include "devices/IdentityLayout.h"
#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"

namespace trel {

namespace {
// Frame index of the hardware-type byte of older bootloaders (data offset 61).
constexpr std::size_t kHardwareByteIndex = kAnswerDataOffset + 61;

// The emergency flags come back at answer index 4, after the action's echo.
const TActionAnswer kReadFlagsAnswer{"{1B}", 6, nullptr};
const TActionAnswer kSpeedReturnAnswer{"{0B}", 5, nullptr};
}  // namespace

// The first gate whose Main matches decides. For example, with a gate {2, 5}, Main 2 and Release 4
// give false, while Release 5 gives true. A main version no gate names never reaches.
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
  TimerThreadUpdate.SetInterval(0);
  TimerThreadUpdate.SetStartType(TTimerThreadStartType::stManualEnable);
  // Each work step of the update thread calls UpdateWorkStep.
  TimerThreadUpdate.SetOnWorkStep([this](TTimerThread&) { UpdateWorkStep(); });
  TimerThreadUpdate.Start();
}

// Finish and then WaitFor, so the thread has stopped before the members it uses are destroyed.
TModuleBootloader::~TModuleBootloader() {
  TimerThreadUpdate.Finish();
  TimerThreadUpdate.WaitFor();
}

// Requires the module to be enabled and internally compatible, and any parent to be compatible as
// well.
bool TModuleBootloader::ModuleCompatible() const {
  if (!Enabled() || !InternalModuleCompatible()) return false;
  return !Parent() || Parent()->ModuleCompatible();
}

void TModuleBootloader::SetModuleCompatible(bool Value) {
  // Unchanged values and nested calls are ignored. While FBlockGoesAgainIfLost is set, losing
  // compatibility is refused.
  if (FSettingCompatibilityInProgress || InternalModuleCompatible() == Value) return;
  if (!Value && FBlockGoesAgainIfLost) return;
  FSettingCompatibilityInProgress = true;
  // The flag is cleared before rethrowing, so a failed change does not block every later call.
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
  session.Name = boot::GetTest.Name;
  session.Command = boot::GetTest.Code;
  session.Received = {snBootTest};
  session.Decode = [this](TAnswerDecoder& Reader) {
    // Read in answer order: main version, release version, application family.
    Reader.Into(FDevState.TestBootMainVersion());
    Reader.Into(FDevState.TestBootReleaseVersion());
    Reader.Into(FDevState.TestCompatibleApplicationFamily());
    return true;
  };
  // The bootloader is not an application: it is not marked present.
  return RunTestSession(std::move(session), RepeatCommandIfError, false);
}

bool TModuleBootloader::GetInfo() {
  // Without device info nothing is sent and the result is false.
  if (!FDeviceInfo) return false;
  TCommandSession session;
  session.Name = boot::GetInfo.Name;
  session.Command = boot::GetInfo.Code;
  session.Minimum = kBootGetInfoMinimum;
  session.Received = {snDevInfo, snBootInfo};
  session.Decode = [this](TAnswerDecoder& Reader) {
    const TDeviceInfo& info = *FDeviceInfo;
    const TIdentityVersions versions = DecodeIdentityBlock(Reader, info);
    Reader.Into(FDevState.BootInfoBitOptions());
    // Both tester fields are zeroed first, so a bootloader that does not send them leaves 0 rather
    // than an earlier value.
    Reader.Apply([&info] {
      info.TesterServiceMode().SetIntValue(0);
      info.TesterNoPetrolAdd().SetIntValue(0);
    });
    // The fields of newer versions are read only where the answer carries
    // them; an answer that ends before them fails whole (nothing decoded).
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
      // Bits 1..2 plus one; for example, a byte of 0x04 gives ((4 & 6) >> 1) + 1 = 3.
      Reader.Apply(
          [&info, hardware] { info.HardwareType().SetIntValue(((hardware & 6) >> 1) + 1); });
    }
    return true;
  };
  return RunSession(session);
}

bool TModuleBootloader::ResetECU() { return SendConfirmed(boot::ResetECU); }

const TActionAnswer* TModuleBootloader::FindActionAnswer(std::uint8_t Code) const {
  switch (Code) {
    case doACT_BOOT_readEmergencyActive:
    case doACT_BOOT_clearEmergencyActive:
      return &kReadFlagsAnswer;
    case doACT_BOOT_blockReturnUartTo9600:
    case doACT_BOOT_allowReturnUartTo9600:
      return &kSpeedReturnAnswer;
    default:
      return nullptr;
  }
}

bool TModuleBootloader::DoAction(std::uint8_t Param) {
  const TActionAnswer* expected = FindActionAnswer(Param);
  // An unknown action is the caller's mistake: it is reported and never
  // sent, so that nothing unforeseen reaches the bootloader.
  if (!expected) {
    // The caller's mistake is reported once and the call fails without sending.
    RegisterSessionError(StrFormat("[B] Prepare_DoAction {case}: Param = %d", Param));
    return false;
  }
  // Told apart by pointer identity, since both flag actions share kReadFlagsAnswer.
  const bool readsFlags = expected == &kReadFlagsAnswer;
  TCommandSession session;
  session.Name = StrFormat("Decode_DoAction %s", std::string(expected->ErrorName).c_str());
  session.Context = StrFormat("Param = %d, ", Param);
  // The answer's data starts after the echoed action.
  session.Offset = kAnswerEchoDataOffset;
  session.Minimum = expected->Minimum;
  if (!readsFlags) session.Tag = "[BOOT]";
  // Captures Param and this by reference, so Prepare must run before DoAction returns.
  session.Prepare = [&] {
    return TRequestBuilder(Protocol()->PreambPC(), boot::DoAction.Code).Byte(Param).Finish();
  };
  // The flags are kept raw, as the bootloader sends them.
  if (readsFlags) {
    session.Received = {snBootInfo};
    session.Decode = [this](TAnswerDecoder& Reader) {
      Reader.Into(FDevState.BootInfoBitOptions());
      return true;
    };
  }
  return RunSession(session);
}

bool TModuleBootloader::SendConfirmed(const TBootCommand& Command,
                                      std::span<const std::uint8_t> Data) {
  return SendConfirmedCommand(Command.Code, Command.Name, Data);
}

TBootReleaseGate TModuleBootloader::BootVersion() const {
  // Without device info the version is {0, 0}.
  if (!FDeviceInfo) return {0, 0};
  return {static_cast<std::uint8_t>(FDeviceInfo->BootMainVersion().IntValue()),
          static_cast<std::uint8_t>(FDeviceInfo->BootReleaseVersion().IntValue())};
}

bool TModuleBootloader::CheckFastUpdateAvailableMinVer(std::string& Required) const {
  Required.clear();
  const TBootReleaseGate version = BootVersion();
  for (const TBootReleaseGate& gate : kBootFastUpdateFrom)
    if (gate.Main == version.Main && version.Release < gate.Release) {
      Required = StrFormat(" %d.%d", gate.Main, gate.Release);
      return false;
    }
  return true;
}

bool TModuleBootloader::CheckFastUpdateAvailable() const {
  std::string required;
  return CheckFastUpdateAvailableMinVer(required);
}

bool TModuleBootloader::ChangeBaudRate(std::uint8_t BaudRate) {
  // Needs a compatible module and a bootloader new enough for fast update; otherwise nothing is
  // sent.
  if (!ModuleCompatible() || !CheckFastUpdateAvailable()) return false;
  const std::uint8_t data[] = {BaudRate};
  return SendConfirmed(boot::ChangeBaudRate, data);
}

bool TModuleBootloader::GoToAppService() {
  const TBootReleaseGate version = BootVersion();
  // Only bootloaders at or past the extended-info gates get this command.
  if (!BootVersionReaches(kBootExtendedInfoFrom, version.Main, version.Release)) return false;
  return SendConfirmed(boot::GoToAppService);
}

std::string TModuleBootloader::GetEmergencyActiveStatus() const {
  // Each flag is written as 1 or 0, for example " [1/0/1]".
  return StrFormat(" [%d/%d/%d]", FUIState.EmergencyActive().IntValue() != 0 ? 1 : 0,
                   FUIState.EmergencyAct_USER().IntValue() != 0 ? 1 : 0,
                   FUIState.EmergencyAct_CRC().IntValue() != 0 ? 1 : 0);
}

void TModuleBootloader::InitCommunication() {
  // An application that already answered rules the bootloader out.
  if (Manager().DeviceCompatible()) {
    SetInternalModuleCompatible(false);
    return;
  }
  // A single try with no repeat on error; the answer alone decides compatibility.
  GetTest(false);
  if (ModuleCompatible()) ReadInitParameters();
}

void TModuleBootloader::TimerThreadWorkStep() {
  // Once an application answers, the bootloader stops counting as compatible.
  if (Manager().DeviceCompatible()) SetInternalModuleCompatible(false);
}

void TModuleBootloader::Wait(std::uint32_t Milliseconds) {
  // A wait function, when one is set, replaces the thread sleep entirely.
  if (FWait) {
    FWait(Milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void TModuleBootloader::ClearReceiveBuffer() {
  // Clears only the receive side, and only when a port exists.
  if (IComChannel* port = Manager().ComPort()) port->ClearBuffer(cbRxOnly);
}

}  // namespace trel
