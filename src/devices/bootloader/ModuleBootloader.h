#pragma once

// The resident bootloader of the gas ECU and of the adapter. While it
// answers the system is in bootloader mode: every other module keeps
// silent. It identifies itself, takes the device out of its application
// and back, erases the application area and receives a new firmware image
// block by block on a worker of its own.
//
// The module has no identity record of its own: it fills the record of the
// device whose firmware it would replace (the gas ECU's unless the logic
// picks the adapter's) and reaches that device's application through it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comm/TimerThread.h"
#include "devices/BaseModule.h"
#include "devices/bootloader/BootCommands.h"
#include "devices/bootloader/DevStateBootloader.h"
#include "devices/bootloader/UpdateFile.h"

namespace trel {

class TDeviceInfo;

inline constexpr std::size_t kBootGetInfoMinimum = 65;

// Bootloader versions from which the information answer carries more fields:
// for each main version the first release that has them.
struct TBootReleaseGate {
  std::uint8_t Main;
  std::uint8_t Release;
};
// Service mode and the minimum PC software version (the "extended" answer);
// the same versions also know the service command that starts the
// application.
inline constexpr std::array<TBootReleaseGate, 4> kBootExtendedInfoFrom = {
    {{7, 4}, {8, 2}, {5, 4}, {9, 4}}};
// The no-petrol-add flag.
inline constexpr std::array<TBootReleaseGate, 4> kBootNoPetrolAddFrom = {
    {{7, 6}, {8, 4}, {5, 6}, {9, 6}}};
// The fast update (a faster link speed for the transfer).
inline constexpr std::array<TBootReleaseGate, 4> kBootFastUpdateFrom = {
    {{5, 4}, {7, 4}, {8, 2}, {9, 4}}};

bool BootVersionReaches(const std::array<TBootReleaseGate, 4>& Gates, std::uint8_t Main,
                        std::uint8_t Release);

// The bootloader's actions (the DoAction parameter).
enum TDoActionBootloader : std::uint8_t {
  doACT_BOOT_UNKNOWN = 0,
  doACT_BOOT_readEmergencyActive = 1,
  doACT_BOOT_clearEmergencyActive = 2,
  doACT_BOOT_blockReturnUartTo9600 = 3,
  doACT_BOOT_allowReturnUartTo9600 = 4,
};

// A block the bootloader rejects is sent at most this many times in a row.
inline constexpr int kUpdateBlockAttempts = 5;
// A block whose answer was lost or damaged on the line is sent again: the
// bootloader answers a block repeated right after itself as written without
// writing it twice. At most this many exchanges of one block in a row may
// bring no usable answer before the transfer ends.
inline constexpr int kUpdateBlockExchanges = 5;

class TModuleBootloader : public TBaseModule {
 public:
  static constexpr const char* kModuleName = "Bootloader";

  TModuleBootloader(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                    TGlobalDevState* UIParent);
  ~TModuleBootloader() override;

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

  // How the waits of the preparation steps pass: the window keeps drawing
  // between slices; without a handler the thread sleeps.
  using TWaitHandler = std::function<void(std::uint32_t Milliseconds)>;
  void SetWaitHandler(TWaitHandler Handler) { FWait = std::move(Handler); }
  // Opens the serial port when it is closed (the connection manager's).
  void SetPortOpener(std::function<void()> Opener) { FOpenPort = std::move(Opener); }

  // ---- Commands; each returns false without sending while the module is
  // not compatible (identification excepted).
  bool GetTest(bool RepeatCommandIfError);
  bool GetInfo();
  // Starts the application.
  bool ResetECU();
  bool DoAction(std::uint8_t Param) override;
  // Sends the next block of the loaded image.
  bool ProgramBinaryFile();
  // Status: the answer's status byte (0xEE for an error frame, 0 when
  // nothing came); Error: the exchange failed.
  bool FlashMassErase(bool& Error, std::uint8_t& Status);
  bool EepromSetFirstTimeFlag(bool& Error, std::uint8_t& Status);
  // Service commands: the factory area of the device.
  bool EepromReadSpecialArea();
  bool EepromWriteSpecialSector(std::uint8_t Sector, std::span<const std::uint8_t, 4> Data);
  bool FlashReadCommon1(std::uint8_t Len);
  bool FlashWriteCommon1(std::uint8_t Len);
  bool FlashReadCommon2();
  bool FlashWriteCommon2();
  bool ChangeBaudRate(std::uint8_t BaudRate);
  bool GoToAppService();

  // Fast update needs a recent enough bootloader; Required tells from which
  // version (" 8.2") when it is too old.
  bool CheckFastUpdateAvailableMinVer(std::string& Required) const;
  bool CheckFastUpdateAvailable() const;
  // " [active/user/crc]" of the emergency flags, each 0 or 1.
  std::string GetEmergencyActiveStatus() const;

  // ---- Switching between application and bootloader (caller's thread).
  bool PrepareBootloader(std::string& Error);
  bool PrepareApplication(std::string& Error);

  // An update file against the device whose record the bootloader shares:
  // its bootloader generation (any, off-line) and the oldest firmware the
  // product customisation accepts (none asked without one).
  bool CheckUpdateFile(TUpdateFile& AFile, std::string& Error, bool Refresh,
                       std::optional<int> Customisation = std::nullopt) const;

  // ---- The transfer. StartUpdate takes the whole update file (its data
  // area, all but the info section, goes out in blocks) and starts the
  // worker; false, with the reason in UpdateError(), when the file holds no
  // whole number of blocks and nothing was started.
  bool StartUpdate(std::span<const std::uint8_t> FileBytes);
  void StopUpdate();
  // Only while a transfer runs; it ends with "Update cancelled".
  void CancelUpdate();

  bool UpdateInProgress() const { return FUpdateInProgress; }
  void SetUpdateInProgress(bool Value) { FUpdateInProgress = Value; }
  bool UpdateFinished() const { return FUpdateFinished; }
  void SetUpdateFinished(bool Value) { FUpdateFinished = Value; }
  bool PrepareBootloaderInProgress() const { return FPrepareBootloaderInProgress; }
  bool PrepareApplicationInProgress() const { return FPrepareApplicationInProgress; }
  bool ExternalBlocked() const { return FExternalBlocked; }
  void SetExternalBlocked(bool Value) { FExternalBlocked = Value; }
  int UpdateMax() const { return FUpdateMax; }
  int UpdateStep() const { return FUpdateStep; }
  // Empty while all is well; why the transfer ended otherwise.
  std::string UpdateError() const;
  int UpdateActErrRepeatCnt() const { return FUpdateActErrRepeatCnt; }
  int UpdatePrevErrRepeatCnt() const { return FUpdatePrevErrRepeatCnt; }
  int UpdateSumErrRepeatCnt() const { return FUpdateSumErrRepeatCnt; }
  // Exchanges of a block that brought no usable answer: in a row for the
  // block in flight, and in all (each one sent the block again, but for a
  // last one that ended the transfer).
  int UpdateActLostCnt() const { return FUpdateActLostCnt; }
  int UpdateSumLostCnt() const { return FUpdateSumLostCnt; }
  // Blocks the device accepted in this transfer.
  int UpdateBlocksAccepted() const { return FUpdateAccepted; }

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
  const TActionAnswer* FindActionAnswer(std::uint8_t Code) const override;

 private:
  // A command whose answer carries a status byte at index 3, 0 for done.
  bool SendStatusCommand(const TBootCommand& Command, std::span<const std::uint8_t> Data,
                         TExchangeRecord* Exchange = nullptr);
  bool SendStatusCommandReporting(const TBootCommand& Command, bool& Error, std::uint8_t& Status);
  bool SendConfirmed(const TBootCommand& Command, std::span<const std::uint8_t> Data = {});
  // The bootloader version of the shared record: main and release.
  TBootReleaseGate BootVersion() const;
  void Wait(std::uint32_t Milliseconds);
  void ClearReceiveBuffer();
  // Asks Probe again and again, each time waiting only briefly for an
  // answer, until it succeeds or MaxMilliseconds have passed: the device is
  // taken up as soon as it has started rather than after the longest time
  // it may need.
  bool AwaitStart(const std::function<bool()>& Probe, std::uint32_t MaxMilliseconds);
  void UpdateWorkStep();
  void SetUpdateError(std::string Text);
  // A rejected block: counted, and sent again unless it was its last try.
  bool BlockRejected(std::uint8_t A4, std::uint8_t A5);
  // A block without a usable answer: likewise.
  bool AnswerLost();

  TDevStateBootloader FDevState;
  TUIStateBootloader FUIState;
  TDeviceInfo* FDeviceInfo = nullptr;
  bool FSettingCompatibilityInProgress = false;
  TWaitHandler FWait;
  std::function<void()> FOpenPort;

  // Read by the window's timer while the worker sends: single flags and
  // counters, each written by one thread at a time.
  std::atomic<bool> FExternalBlocked{false};
  std::atomic<bool> FUpdateFinished{false};
  std::atomic<bool> FPrepareBootloaderInProgress{false};
  std::atomic<bool> FUpdateInProgress{false};
  std::atomic<bool> FPrepareApplicationInProgress{false};
  std::atomic<int> FUpdateMax{0};
  std::atomic<int> FUpdateStep{0};
  std::atomic<int> FUpdateActErrRepeatCnt{0};
  std::atomic<int> FUpdatePrevErrRepeatCnt{0};
  std::atomic<int> FUpdateSumErrRepeatCnt{0};
  std::atomic<int> FUpdateAccepted{0};
  std::atomic<int> FUpdateActLostCnt{0};
  std::atomic<int> FUpdateSumLostCnt{0};
  // Set while a block is exchanged that goes again should its answer be
  // lost: the protocol's report of that failure does not end bootloader
  // mode, just as the protocol keeps quiet about a failure it repeats.
  std::atomic<bool> FBlockGoesAgainIfLost{false};
  mutable std::mutex FUpdateErrorLock;
  std::string FUpdateError;
  // The update file while a transfer runs, and the read position in it.
  std::vector<std::uint8_t> FUpdateStreamIn;
  std::size_t FUpdatePosition = 0;
  TTimerThread TimerThreadUpdate{"BootUpdate", "Bootloader"};
};

}  // namespace trel
