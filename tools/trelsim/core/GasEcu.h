#pragma once
// The simulated gas ECU: answers the program's requests from its byte store
// and its engine, in the layouts of one firmware release, and hands over to
// its bootloader on request.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/AioUnit.h"
#include "core/Bootloader.h"
#include "core/ByteStore.h"
#include "core/Diagnostics.h"
#include "core/Engine.h"
#include "core/Frame.h"
#include "core/Layouts.h"
#include "core/ObdClient.h"
#include "core/Procedures.h"

namespace trel::sim {

class TGasEcu {
 public:
  explicit TGasEcu(TRelease release = LastRelease, uint64_t seed = 1);
  // The procedures hold on to the store and the engine.
  TGasEcu(const TGasEcu&) = delete;
  TGasEcu& operator=(const TGasEcu&) = delete;

  // One request frame in, the answer frame out; nothing for silence (a
  // frame for the other mode or for another device family).
  std::optional<std::vector<uint8_t>> Handle(const TRequest& request);

  // Lets the car run for a while.
  void Advance(double seconds);

  TRelease Release() const { return FRelease; }
  TMode Mode() const { return FMode; }
  void SetMode(TMode mode);

  // A speed change agreed in the last answer, to take effect once that
  // answer has left.
  std::optional<unsigned> TakeBaudChange();
  // How long the device is busy before the last answer may leave (a mass
  // erase), handed out once.
  unsigned TakeAnswerDelay();
  // Whether the ECU falls back to 9600 bit/s when the link stays quiet.
  bool ReturnTo9600Allowed() const { return FReturnTo9600Allowed; }

  TByteStore& Store() { return FStore; }
  const TByteStore& Store() const { return FStore; }
  TEngine& Engine() { return FEngine; }
  TBootloader& Bootloader() { return FBootloader; }
  // Auto-setup, auto-calibration and auto-verification.
  TProcedures& Procedures() { return FProcedures; }

  // Holds a reading at a raw value until released; false for an unknown name.
  bool PinReading(std::string_view name, uint32_t raw);
  void ReleaseReading(std::string_view name);  // "all" releases every one
  // Raises a change flag as if the ECU had changed something by itself.
  bool RaiseFlag(std::string_view name);
  // Changes stored bytes from outside (a fitter at the car); raises the
  // change flag of that block.
  bool Poke(uint8_t storeCode, uint8_t block, uint16_t offset, const std::vector<uint8_t>& bytes);
  bool Locked() const { return FLocked; }

  // The fault memory (error records, active errors, freeze frames).
  TDiagnostics Diagnostics() { return TDiagnostics(FStore, FRelease); }

  // Cycle counts the injector test reports for cylinders 1..n instead of
  // the ones that follow from the engine's flow; empty: from the flow.
  void SetGasInjTestCycles(std::vector<uint16_t> cycles) { FGasInjTestCycles = std::move(cycles); }
  // How long an injector test runs.
  void SetGasInjTestSeconds(double seconds) { FGasInjTestSeconds = seconds; }
  bool GasInjTestRunning() const { return FGasInjTestLeft > 0; }

  // Outputs the PC drives: the gas relay emulators (the others are readings).
  uint8_t RelayMask() const { return FRelayMask; }

  // The current readings block (as the next answer would carry it).
  const TByteStore::TBlock& Readings();

  // The kind of unit (application type) and the functions it runs itself
  // (supported modules: bit 0 the OBD client, bit 1 analog in/out), in its
  // test and information answers.
  void SetApplicationType(uint8_t type, uint8_t supportedModules);

  // Makes this a unit that carries the OBD client itself (from release C);
  // false for an older release.
  bool CarryObdClient();
  // The client it carries, or nullptr.
  TObdClient* Obd() { return FObd ? &*FObd : nullptr; }

  // Makes this a unit that carries analog in/out (from release C): the
  // supported modules gain bit 1, the application type stays unless it is
  // one that cannot carry the unit (then PLUS). False for an older release.
  bool CarryAio();
  // The analog in/out unit it carries, or nullptr.
  TAioUnit* Aio() { return FAio ? &*FAio : nullptr; }

 private:
  using TBytes = std::vector<uint8_t>;

  TEngineSettings EngineSettings() const;
  void InstallFirmware(const TImageTag& tag);
  // After a new release's factory load: the unit stays what it was (see
  // InstallFirmware).
  void KeepUnit(const TByteStore::TBlock& test, const TByteStore::TBlock& info);

  TBytes Answer(uint8_t command, const TBytes& data) const;
  TBytes Refuse(uint8_t command, TRefusal why) const;
  TBytes HandleCommand(const TCommandInfo& info, const TRequest& request);
  TBytes HandleRead(const TCommandInfo& info, const TRequest& request);
  TBytes HandleWrite(const TCommandInfo& info, const TRequest& request);
  TBytes HandleAction(const TRequest& request);
  TBytes ActionData(uint8_t code, std::span<const uint8_t> params);
  void ActionEffect(uint8_t code, std::span<const uint8_t> params);
  void ShowPanelTests();
  TBytes StoredAnswer(uint8_t command, uint8_t storeCode, std::optional<uint8_t> block);
  void StoreEepromWrite(std::span<const uint8_t> data);
  void RecordChange();
  void RefreshReadings();
  void RefreshCounts();
  void RefreshGasInjTest();
  void SetReading(std::string_view name, uint32_t raw);
  void ClearFlagsServedBy(uint8_t storeCode);
  void RaiseFlagFor(uint8_t storeCode);
  uint8_t WorkType() const;
  void StartGasInjTest(uint8_t cylinders);
  void StopGasInjTest();

  TRelease FRelease;
  TMode FMode = TMode::Application;
  TByteStore FStore;
  TEngine FEngine;
  TBootloader FBootloader;
  TProcedures FProcedures;
  std::map<std::string, uint32_t, std::less<>> FPinned;
  std::set<const TChangeFlag*> FRaisedFlags;
  std::optional<unsigned> FBaudChange;
  bool FReturnTo9600Allowed = true;
  unsigned FAnswerDelayMs = 0;

  // PC stamp of the latest readings request: author of the next change.
  uint32_t FPcIdentity = 0, FPcTime = 0;

  // Action state.
  bool FLocked = false;
  uint16_t FLockCode = 0;
  uint8_t FSoftwareMarkers = 0;
  uint8_t FRelayMask = 0;
  bool FTestMode = false;
  // The RGB panel's LED tests (bright, dark): seconds each still runs.
  double FPanelTestLeft[2] = {0, 0};

  // Injector test: its length, time left, results given from outside, and
  // whether the fitter had forced petrol before it (otherwise gas comes back
  // after it).
  double FGasInjTestSeconds = 10;
  double FGasInjTestLeft = 0, FGasInjTestLength = 0;
  std::vector<uint16_t> FGasInjTestCycles;
  bool FPetrolForcedBeforeTest = false;

  std::optional<TObdClient> FObd;
  std::optional<TAioUnit> FAio;
};

}  // namespace trel::sim
