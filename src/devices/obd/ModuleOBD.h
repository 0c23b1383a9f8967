#pragma once

// The OBD module: the PC side of the OBD client that runs in the OBD adapter
// or in a gas ECU that carries one. It has no device of its own; it talks
// to its host (the parent module) through a framing instance of its own,
// starts and stops the client's connection to the car, polls the client's
// state and readings, reads the trouble codes and the freeze frame, and
// reads and writes the client's settings block.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "devices/BaseModule.h"
#include "devices/BlockLayout.h"
#include "devices/obd/DevStateOBD.h"
#include "devices/obd/OBDCommands.h"

namespace trel {

class TModuleAdapter;

enum class TOBDHost : std::uint8_t { None, GasECU, Adapter };

// What the module knows of its host and of the other device beside it.
struct TOBDHostLinks {
  TOBDHost Host = TOBDHost::None;
  // The releases as their identity records show them ("K"); empty function:
  // no such device in this session.
  std::function<std::string()> TrelRelease;
  std::function<std::string()> AdapterRelease;
  // The adapter, when one is connected beside a gas ECU host: the polls go
  // between its allow and block actions.
  TModuleAdapter* Adapter = nullptr;
  // The application runs for the adapter alone.
  bool AdapterOnly = false;
};

class TModuleOBD : public TBaseModule {
 public:
  static constexpr const char* kModuleName = "OBD";
  static constexpr int kBlockRepeats = 5;

  TModuleOBD(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
             TGlobalDevState* UIParent);

  std::string GetModuleName() const override { return kModuleName; }

  // The links are set up once; the module set moves the client between
  // hosts with SetHost while the worker may be reading it.
  void SetHostLinks(TOBDHostLinks Links) {
    FHost = Links.Host;
    FLinks = std::move(Links);
  }
  const TOBDHostLinks& HostLinks() const { return FLinks; }
  void SetHost(TOBDHost Host) { FHost = Host; }
  TOBDHost Host() const { return FHost; }
  void SetAdapterOnly(bool Value) { FLinks.AdapterOnly = Value; }
  bool UsedOBDwithTrel() const { return FHost == TOBDHost::GasECU; }
  bool UsedOBDwithAdapter() const { return FHost == TOBDHost::Adapter; }
  // The PC's identifier and clock the readings request carries (no clock:
  // the local time).
  void SetPcIdentity(std::function<std::uint32_t()> Identifier, std::function<std::tm()> Now) {
    FPcIdentifier = std::move(Identifier);
    if (Now) FNow = std::move(Now);
  }

  // ---- Commands; none is sent while the module is not compatible.
  bool DoAction(std::uint8_t Param) override;
  bool GetReadings();
  // Readings answers decoded so far: a watcher tells a fresh set of values
  // from one it has shown already.
  std::uint64_t ReadingsCount() const { return FReadingsCount.load(); }
  bool GetAllErrorsTables();
  bool ReadConfig(const TSectionNames& Sections);
  bool WriteConfig(const TSectionNames& Sections);
  bool GetExtdReadings();
  // Only from gate F/C on; no screen asks for it.
  bool GetDebugState();

  // ---- The adaptation (VAZ) settings page. Write: true when the write
  // changed the inversion or long-term-trim option as the client now
  // holds it, so that the gas ECU's adaptation tables must be cleared.
  bool WriteAdaptationSettings(bool& ClearAdaptationTables);
  void SetAdaptationStandard() { SetSectionsStandard({snOBDSettings}); }
  // The user-interface side of the sections back to their standard values.
  void SetSectionsStandard(const TSectionNames& Sections);

  // ---- Version gates
  bool CheckMinReleaseTrelandAdapter(char RelTrel, char RelAdapter) const;
  bool CheckMinReleaseTrelandAdapterWarning(char RelTrel, char RelAdapter,
                                            std::string& Warning) const;
  TOBDAppReleaseStatus CheckBothReleaseTrelandAdapter(char RelTrel, char RelAdapter) const;
  // The highest gate the host passes, as its adapter letter ('A': none).
  char GateLevel() const;

  // ---- Helpers of the pages
  int GetDevStateValue_Config1EE() const { return FDevState.Var(ovOBDConfig_1_EE).IntValue(); }
  static std::uint32_t CalculateCANid(std::uint8_t R0, std::uint8_t R1, std::uint8_t R2,
                                      std::uint8_t R3);
  static std::uint32_t ConvertNumbertToCANid(int Number);
  static int CalculateNumberOfPIDsOrAllows(const std::uint8_t (&Bytes)[4]);
  static std::string DecodePIDsOrAllows(int First, const std::uint8_t (&Bytes)[4]);
  // Asked when the client's connection to the car resumed or broke: the
  // recorder's views must show the OBD values afresh.
  void SetRecorderRefreshRequest(std::function<void()> Request) {
    FRecorderRefresh = std::move(Request);
  }
  // Reading it clears it: the OBD values must be shown afresh.
  bool MemOBDClearRequired() { return FMemOBDClearRequired.exchange(false); }
  bool InternalReadErrorsFinished() const { return FInternalReadErrorsFinished; }
  bool InternalClearErrorsFinished() const { return FInternalClearErrorsFinished; }
  bool ProtocolDetectionStarted() const { return FUIState.ProtocolDetectionStarted(); }
  // A read or clear the fitter started: the progress flags the page and the
  // polling step share. The controller clears them before it sends the
  // action ("Starting") and raises them once the client took it ("Started").
  void NoteReadErrorsStarting() {
    FMemOBDClearRequired = false;
    FInternalReadErrorsFinished = false;
    FInternalReadErrorsStarted = false;
  }
  void NoteClearErrorsStarting() {
    FMemOBDClearRequired = false;
    FInternalClearErrorsFinished = false;
    FInternalClearErrorsStarted = false;
  }
  void NoteReadErrorsStarted() {
    FMemOBDClearRequired = true;
    FInternalReadErrorsStarted = true;
  }
  void NoteClearErrorsStarted() {
    FMemOBDClearRequired = true;
    FInternalClearErrorsStarted = true;
  }
  bool InternalReadErrorsStarted() const { return FInternalReadErrorsStarted; }
  bool InternalClearErrorsStarted() const { return FInternalClearErrorsStarted; }
  // The page takes a finished job once: it clears "started" (and, when it
  // becomes active, "finished").
  void ClearInternalReadErrorsStarted() { FInternalReadErrorsStarted = false; }
  void ClearInternalClearErrorsStarted() { FInternalClearErrorsStarted = false; }
  void ClearInternalErrorsFinished() {
    FInternalReadErrorsFinished = false;
    FInternalClearErrorsFinished = false;
  }
  TOBDErrorCodesAction LastErrorCodesAction() const { return FLastErrorCodesAction; }
  void SetLastErrorCodesAction(TOBDErrorCodesAction Action) { FLastErrorCodesAction = Action; }

  // ---- Automatic clearing: the three indicators follow the client's flags
  // and stay on for kACEHoldMs after their condition went. Run by the
  // polling step when the host passes the gate.
  static constexpr std::uint32_t kACEHoldMs = 2000;
  void UpdateACEIndicatorTimersAndFlags();
  // The millisecond tick count the indicators are stamped with.
  void SetTickCount(std::function<std::uint32_t()> TickCount) { FTickCount = std::move(TickCount); }

  TDevStateOBD& DevStateOBD() { return FDevState; }
  TUIStateOBD& UIStateOBD() { return FUIState; }

  // ---- Module frame
  // Offered while the client has a host.
  void AddRecorderVariables(TVariableRecList& RecList) override;
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override {
    (void)Variable;
    (void)Available;
  }
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override;
  void ReadInitParameters() override;
  void SetFactorySettings() override;
  void TimerThreadWorkStep() override;
  void WriteAllParameters(TDataTransferOptions DataOptions) override;

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateOBD*>(&FDevState); }
  const TActionAnswer* FindActionAnswer(std::uint8_t Code) const override;
  std::uint8_t ActionCommand() const override { return cmdOBDDoAction; }

 private:
  bool HostCompatible() const;
  bool TrelPasses(char Letter) const;
  bool AdapterPasses(char Letter) const;
  bool FlagSet(int Index) const;
  TByteArray ReadingsRequestData() const;
  // The shared settings byte: the adaptation type in its low bits.
  void SplitConfig2(TAnswerDecoder& Reader);
  TCommandSession BlockSession(std::string Name, std::uint8_t Command, const TBlockLayout& Layout,
                               std::size_t Minimum, TSectionNames Received);
  // Runs a session with its sections marked changed while they are copied.
  bool RunOBDSession(const TCommandSession& Session);
  bool PollFramedByAdapter() const;
  void PollReadings();
  void ReactToFlags();

  TDevStateOBD FDevState;
  TUIStateOBD FUIState;
  TOBDHostLinks FLinks;
  std::atomic<TOBDHost> FHost{TOBDHost::None};
  std::function<std::uint32_t()> FPcIdentifier;
  std::function<std::tm()> FNow;
  TActionAnswer FDetectAnswer;
  std::function<void()> FRecorderRefresh;

  std::atomic<std::uint64_t> FReadingsCount{0};
  std::atomic<bool> FMemOBDClearRequired{false};
  std::atomic<bool> FInternalReadErrorsStarted{false};
  std::atomic<bool> FInternalReadErrorsFinished{false};
  std::atomic<bool> FInternalClearErrorsStarted{false};
  std::atomic<bool> FInternalClearErrorsFinished{false};
  std::atomic<TOBDErrorCodesAction> FLastErrorCodesAction{obdUI_ACTION_UNKNOWN};
  std::function<std::uint32_t()> FTickCount;
  std::uint32_t FACEtimerInProgress = 0;
  std::uint32_t FACEtimerNotice = 0;
  std::uint32_t FACEtimerWarning = 0;
};

}  // namespace trel
