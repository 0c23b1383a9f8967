#pragma once
// The simulated OBD adapter of the current generation: it shares the serial
// line with the gas ECU, answers the PC's CRC-16 frames (test, identity,
// bootloader jump, actions), carries a bootloader of its own and talks to
// the gas ECU by itself while the PC allows it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/AioUnit.h"
#include "core/Bootloader.h"
#include "core/Frame.h"
#include "core/Layouts.h"
#include "core/ObdClient.h"

namespace trel::sim {

class TAdapter {
 public:
  static constexpr TRelease DefaultRelease = 'C';

  // Commands of the adapter's application.
  enum class TCommand : uint8_t { Test = 1, Info = 2, GoToBootloader = 3, Action = 4 };
  // Parameters of the action command.
  enum class TAction : uint8_t {
    AllowInternalComm = 1,
    BlockInternalComm = 2,
    GetState = 3,
    TestModeInit1 = 4,
    TestModeInit2 = 5,
    TestModeInit3 = 6,
    TestModeRequest = 7,
    TestModeExit = 8,
    ResetEeprom = 9,
    BlockReturnUartTo9600 = 10,
    AllowReturnUartTo9600 = 11,
  };

  // First helper byte: the adapter's own traffic with the gas ECU.
  static constexpr uint8_t AllowInternalCommBit = 0x01;
  static constexpr uint8_t SendingToEcuBit = 0x02;
  static constexpr uint8_t WaitingForEcuBit = 0x04;
  // Second helper byte: what it knows of the gas ECU.
  static constexpr uint8_t EcuVersionDetectedBit = 0x01;
  static constexpr uint8_t WaitingForGasEcuBit = 0x20;

  // Test-mode global result bits.
  static constexpr uint8_t TestModeRequested = 0x01;
  static constexpr uint8_t TestModeInitialised = 0x02;
  static constexpr uint8_t TestModeInitCanError = 0x04;
  static constexpr uint8_t TestModeActive = 0x08;
  static constexpr uint8_t NormalModeActive = 0x80;
  // Result of a test-mode action: done, or refused (out of order).
  static constexpr uint8_t TestStepDone = 0;
  static constexpr uint8_t TestStepRefused = 1;

  // Every this many answers of the gas ECU to the PC, the adapter's own
  // exchange with the ECU comes first on the line (while allowed).
  static constexpr unsigned DefaultTrafficInterval = 5;

  // Identity block offsets.
  static constexpr size_t ServiceModeOffset = 64;
  static constexpr size_t MinPcVersionOffset = 65;
  static constexpr size_t NoPetrolAddOffset = 69;
  static constexpr size_t IdentitySize = 70;

  explicit TAdapter(TRelease release = DefaultRelease, bool gasEcuPresent = true);

  // A CRC-16 frame or a bootloader frame in, the answer out; nothing when
  // the program it addresses is not the one running.
  std::optional<std::vector<uint8_t>> Handle(const TRequest& request);

  TRelease Release() const { return FRelease; }
  TMode Mode() const { return FMode; }
  void SetMode(TMode mode);
  TBootloader& Bootloader() { return FBootloader; }
  const TBootloader& Bootloader() const { return FBootloader; }

  // Internal communication with the gas ECU, as the PC (or the adapter
  // itself) last set it.
  bool InternalCommAllowed() const { return FInternalAllowed; }
  void SetInternalComm(bool allowed);
  unsigned TrafficInterval() const { return FTrafficInterval; }
  void SetTrafficInterval(unsigned answers) { FTrafficInterval = answers; }

  // Called for each answer of the gas ECU's application to the PC: whether
  // the adapter's own exchange with the ECU lands on the line before it, and
  // whether its answer got through whole or was cut by the PC's request.
  struct TInternalExchange {
    bool Whole;
  };
  std::optional<TInternalExchange> NextInternalExchange();
  // The request the adapter sends the gas ECU for its own purposes.
  static std::vector<uint8_t> InternalRequest();

  uint8_t Helper1() const;
  uint8_t Helper2() const;
  uint8_t NrOfDetectionEcu() const { return FGasEcuPresent ? 1 : 0; }

  // The test-mode initialisation finds this many CAN errors.
  void SetTestModeCanErrors(uint8_t count) { FCanErrors = count; }

  std::vector<uint8_t>& Identity() { return FIdentity; }
  const std::vector<uint8_t>& Identity() const { return FIdentity; }

  std::optional<unsigned> TakeBaudChange();
  unsigned TakeAnswerDelay();
  bool ReturnTo9600Allowed() const { return FReturnTo9600Allowed; }

  // The OBD client the adapter carries (commands 0xB0..0xB7).
  TObdClient& Obd() { return FObd; }

  // Makes this an adapter that carries analog in/out (commands 0xD0..0xD7);
  // its supported modules gain bit 1.
  void CarryAio(const TEngine* car);
  // The analog in/out unit it carries, or nullptr.
  TAioUnit* Aio() { return FAio ? &*FAio : nullptr; }
  uint8_t SupportedModules() const;

 private:
  using TBytes = std::vector<uint8_t>;

  std::optional<TBytes> HandleBoot(const TRequest& request);
  TBytes HandleApplication(const TRequest& request);
  TBytes TestData() const;
  TBytes InfoData() const;
  TBytes Action(uint8_t action);
  TBytes StateData() const;
  uint8_t TestModeStep(uint8_t action);
  void InstallFirmware(const TImageTag& tag);
  void PowerUp();
  TBytes Answer(uint8_t command, const TBytes& data) const;
  TBytes Refuse(uint8_t command, TRefusal why) const;

  TRelease FRelease;
  TMode FMode = TMode::Application;
  TBootloader FBootloader;
  TBytes FIdentity;
  bool FGasEcuPresent;

  bool FInternalAllowed = true;
  unsigned FTrafficInterval = DefaultTrafficInterval;
  unsigned FAnswersSinceTraffic = 0;
  unsigned FTrafficCount = 0;
  bool FWaitingForRest = false;

  uint8_t FTestGlobal = NormalModeActive;
  uint8_t FTestStatus = 0;
  uint8_t FCanErrors = 0;
  uint8_t FTestResults[4] = {};  // K-line, CAN, L-line, analog in/out

  std::optional<unsigned> FBaudChange;
  bool FReturnTo9600Allowed = true;
  unsigned FAnswerDelayMs = 0;

  TObdClient FObd;
  std::optional<TAioUnit> FAio;
};

}  // namespace trel::sim
