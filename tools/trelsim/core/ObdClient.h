#pragma once
// The simulated OBD client: the part of the OBD adapter (or of a gas ECU
// that carries one) that talks to the car's own engine controller. The PC
// sees it through its host's framing under commands 0xB0..0xB7: actions
// (detect, connect, disconnect, trouble codes), the live readings, the
// stored codes and freeze frame, and a settings block. The car behind it is
// the simulator's engine, seen through the usual OBD-II scalings.
//
// Connections go through phases in the car's time (searching, connecting,
// connected, falling back to a delayed reconnect when the link breaks), so
// the phase a request sees depends on how long the engine has run since.
//
// The car's codes and the way it answers their services (TObdCar) are set
// by the control channel; the code services end in the job states the PC
// shows, and newer releases clear selected codes by themselves
// (TObdAutoClear).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Frame.h"
#include "core/Layouts.h"
#include "core/ObdAutoClear.h"
#include "core/ObdCar.h"

namespace trel::sim {

class TObdClient {
 public:
  enum class THost : uint8_t { Adapter, GasEcu };

  enum class TCommand : uint8_t {
    Action = 0xB0,
    Readings = 0xB1,
    Errors = 0xB2,
    ReadConfig = 0xB3,
    WriteConfig = 0xB4,
    ExtdReadings = 0xB6,
    DebugState = 0xB7,
  };

  enum class TAction : uint8_t {
    Unknown = 0,
    DetectProtocol = 1,
    CancelDetectProtocol = 2,
    Connect = 3,
    Disconnect = 4,
    ClearErrors = 5,
    ReadTroubleCodes = 6,
    ReadPendingTroubleCodes = 7,
    ReadFreezeFrame = 8,
    ReadAllErrors = 9,
    SimEnable = 10,
    SimDisable = 11,
    TestPidsInactive = 12,
    TestPidsActive = 13,
    AceClearCodesAndCounters = 14,
  };

  // The main action byte: what the client is doing as a whole.
  enum class TMain : uint8_t {
    Idle = 1,
    ConnectingWait = 2,
    Connecting = 3,
    Connected = 4,
    Disconnecting = 6,
    Disconnected = 15,
    UnableToConnect = 23,
    Detecting = 24,
    DelayConnect = 25,
  };

  // Second byte of an action answer: done, or not possible now.
  static constexpr uint8_t ActionRefused = 0x00;

  // Protocol codes 1..7; 0 is unknown.
  static constexpr uint8_t LastProtocol = 7;
  static constexpr uint8_t DefaultCarProtocol = 4;  // CAN 11-bit 500 kbit/s

  // Connection attempts before the client gives up.
  static constexpr uint8_t MaxInitErrors = 4;

  // Settings block layout (the full one, every gate passed).
  static constexpr size_t SettingsSize = 46;
  static constexpr size_t SettingsProtocol = 8;
  static constexpr size_t SettingsConfig1 = 9;
  static constexpr size_t SettingsConfig2 = 10;
  static constexpr size_t SettingsExtraAllows = 19;
  static constexpr size_t SettingsAutoClear = 23;

  TObdClient(THost host, TRelease hostRelease);

  // Commands 0xB0..0xB7 belong to the client.
  static bool Carries(uint8_t command);

  // A request for the client, the answer frame out (a refusal for a wrong
  // length, an unknown command or one the host's release lacks).
  std::vector<uint8_t> Handle(const TRequest& request);

  // The car the client reads; nothing: no engine on the line.
  void SetCar(const TEngine* car) { FCar = car; }
  void SetHostRelease(TRelease release) { FRelease = release; }

  // The car's controller stops answering (true) or answers again: a broken
  // link, a failed detection and failed connection attempts.
  void SetFailure(bool failing);
  bool Failing() const { return FFailing; }
  // The protocol the car speaks, 1..7; false for any other.
  bool SetCarProtocol(uint8_t protocol);
  uint8_t CarProtocol() const { return FCarProtocol; }

  // The car's trouble codes and how it answers their services.
  TObdCar& Codes() { return FCodes; }
  const TObdCar& Codes() const { return FCodes; }

  // The host's EEPROM erased: factory settings, no connection, the car's
  // codes as they were.
  void FactoryReset();

  // Brings the phases up to the car's clock.
  void Update();
  TMain Main() const { return FMain; }
  // One line for the control channel.
  std::string Status();

  const std::vector<uint8_t>& Settings() const { return FSettings; }

 private:
  using TBytes = std::vector<uint8_t>;
  enum class TPhase : uint8_t {
    Idle,
    DetectWait,
    DetectTry,
    ConnectWait,
    ConnectInit,
    Connected,
    Disconnecting,
    DelayConnect,
    Reading,
    Clearing,
  };

  bool Gate(TRelease gasEcu, TRelease adapter) const;
  size_t ExtraFrameBytes() const { return FHost == THost::Adapter ? 1 : 0; }
  uint8_t AnswerPreamble() const;
  TBytes Answer(uint8_t command, const TBytes& data) const;
  TBytes Refuse(uint8_t command, TRefusal why) const;
  std::optional<size_t> RequestLength(TCommand command, const TRequest& request) const;

  TBytes ActionAnswer(uint8_t action, const TRequest& request);
  bool StartAction(TAction action, const TRequest& request);
  TBytes ReadingsData();
  TBytes ErrorsData() const;
  TBytes SettingsData() const;
  bool StoreSettings(std::span<const uint8_t> data);
  TBytes ExtdReadingsData() const;
  TObdAutoClear::TSelection AutoClearSelection() const;
  bool EngineRunning() const;
  TBytes DebugData() const;
  void PutCar(TBytes& data) const;

  double Now() const;
  void Enter(TPhase phase, double seconds);
  void Step();
  void FinishPhase();
  void FinishReading();
  void FinishClearing();
  void ResetJobStates();
  void Attempt();
  void Connected();
  bool Connecting() const;
  bool IsConnected() const;

  THost FHost;
  TRelease FRelease;
  const TEngine* FCar = nullptr;
  bool FFailing = false;
  uint8_t FCarProtocol = DefaultCarProtocol;
  TBytes FSettings;

  // Phase, its end on the car's clock.
  TPhase FPhase = TPhase::Idle;
  double FPhaseEnd = 0;
  double FClock = 0;  // the car's clock when the phases were last brought up
  TMain FMain = TMain::Idle;
  uint8_t FDetect = 1, FConnecting = 1;
  uint8_t FProtocol = 0;  // the one in use or being tried
  uint8_t FInitErrors = 0;
  uint8_t FStateClear = 1, FStateCodes = 1, FStatePending = 1, FStateFreeze = 1;
  uint8_t FErrorProtocolCode = 0;  // the car's negative answer to the last failed service
  uint8_t FHelper1 = 0;
  bool FBroken = false, FResumed = false;              // told once in the readings
  bool FReadFinished = false, FClearFinished = false;  // likewise
  bool FWasConnected = false;

  TObdCar FCodes;
  TObdAutoClear FAutoClear;
};

}  // namespace trel::sim
