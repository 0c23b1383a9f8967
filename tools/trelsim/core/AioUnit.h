#pragma once
// The simulated analog in/out unit: four analog inputs (lambda sensors as a
// rule), two outputs that can emulate a lambda signal towards the petrol
// controller, a switched 12 V output and a few pins. It lives on a host, a
// gas ECU or the OBD adapter, and the PC reaches it through the host's
// framing under commands 0xD0..0xD7: actions on the pins, the live
// readings, the settings block and the two rectangular emulation tables.
//
// The inputs follow the simulator's engine: a narrow-band sensor switches
// rich and lean while the engine runs in closed loop, the wide-band-like
// modes swing around their middle. The control channel can hold an input
// at a voltage, so that a test knows exactly what the unit reads.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Engine.h"
#include "core/Frame.h"
#include "core/Layouts.h"

namespace trel::sim {

class TAioUnit {
 public:
  enum class THost : uint8_t { Adapter, GasEcu };

  enum class TCommand : uint8_t {
    Action = 0xD0,
    Readings = 0xD1,
    ReadConfig = 0xD2,
    WriteConfig = 0xD3,
    ReadLam1EmuRect = 0xD4,
    WriteLam1EmuRect = 0xD5,
    ReadLam2EmuRect = 0xD6,
    WriteLam2EmuRect = 0xD7,
  };

  enum class TAction : uint8_t {
    SetEmuRelayPin = 1,
    ClearEmuRelayPin = 2,
    Set12VoutPin = 3,
    Clear12VoutPin = 4,
    SetAin4PullUpPin = 5,
    ClearAin4PullUpPin = 6,
    StartXgatePwmDuty = 7,
    StopXgatePwmDuty = 8,
  };

  // Input modes (AnalogInputTypeN).
  enum class TInputMode : uint8_t {
    Disabled = 1,
    Lambda0To1V = 2,
    Lambda0To5V = 3,
    Lambda5To0V = 4,
    Lambda08To16V = 5,
  };

  // Emulation types of an output channel.
  static constexpr uint8_t EmulationNone = 0, EmulationLinear = 1, EmulationRectangular = 2;

  // 12 V output modes (Out12vType).
  enum class TOut12v : uint8_t {
    Disabled = 1,
    WithGasValve = 2,
    BeforeFirstInjector = 3,
    AfterLastInjector = 4,
    WithGasValveUntilTred = 5,
    CutFuelPumpOnGas = 6,
  };

  static constexpr int Inputs = 4, Channels = 2;

  // Data sizes, without the frame.
  static constexpr size_t ReadingsSize = 22;
  static constexpr size_t SettingsSize = 38;
  static constexpr size_t RectSize = 66;

  // Readings offsets.
  static constexpr size_t ReadingsInputVolts = 4;  // four inputs, then two outputs, 2 bytes each
  static constexpr size_t ReadingsOut12vPin = 16, ReadingsPullUpPin = 17, ReadingsRelayPin = 18;
  static constexpr size_t ReadingsOutLambda1Pin = 19, ReadingsHelper1 = 21;

  // Settings block offsets.
  static constexpr size_t SettingsInputType = 2;  // inputs 1..4
  static constexpr size_t SettingsOut12vType = 6, SettingsPanelInput = 7;
  static constexpr size_t SettingsEmulationType = 8;  // channels 1, 2
  static constexpr size_t SettingsModelPoints = 10;   // channel 1; channel 2 at 22
  static constexpr size_t SettingsOut12vParam1 = 34;

  // Rectangle block offsets.
  static constexpr size_t RectMin = 0, RectMax = 1, RectMapRanges = 2, RectRpmRanges = 6;
  static constexpr size_t RectThresholds = 18;
  static constexpr size_t MapRanges = 4, RpmRanges = 12;

  // Voltages the control channel may hold an input at.
  static constexpr double LowestHeldVolts = -5, HighestHeldVolts = 10;

  TAioUnit(THost host, TRelease hostRelease);

  // Commands 0xD0..0xD7 belong to the unit.
  static bool Carries(uint8_t command);

  // A request for the unit, the answer frame out (a refusal for a wrong
  // length, a bad action, or a rectangle command the host's release lacks).
  std::vector<uint8_t> Handle(const TRequest& request);

  // The engine the inputs follow; nothing: no engine, inputs at 0 V.
  void SetCar(const TEngine* car) { FCar = car; }
  void SetHostRelease(TRelease release) { FRelease = release; }

  // Holds input 1..4 at a voltage until freed; false for another input or
  // a voltage outside LowestHeldVolts..HighestHeldVolts.
  bool HoldInput(int input, double volts);
  bool FreeInput(int input);

  double InputVolts(int input) const;     // 1..4
  double OutputVolts(int channel) const;  // 1..2
  uint8_t InputAtd(int input) const;
  bool Out12vPin() const;
  bool RelayPin() const { return FRelayPin; }
  bool PullUpPin() const { return FPullUpPin; }
  bool PwmRunning() const { return FPwm; }

  const std::vector<uint8_t>& Settings() const { return FSettings; }
  const std::vector<uint8_t>& Rect(int channel) const { return FRect[channel - 1]; }

  // The host's EEPROM erased: factory settings and tables, pins released.
  void FactoryReset();

  // One line for the control channel.
  std::string Status() const;

 private:
  using TBytes = std::vector<uint8_t>;

  bool RectGate() const;
  size_t ExtraFrameBytes() const { return FHost == THost::Adapter ? 1 : 0; }
  uint8_t AnswerPreamble() const;
  TBytes Answer(uint8_t command, const TBytes& data) const;
  TBytes Refuse(uint8_t command, TRefusal why) const;
  std::optional<size_t> RequestLength(TCommand command, const TRequest& request) const;
  TBytes Serve(TCommand command, const TRequest& request);

  TBytes DoAction(uint8_t action, const TRequest& request);
  TBytes ReadingsData() const;

  uint8_t InputMode(int input) const { return FSettings[SettingsInputType + input - 1]; }
  uint8_t EmulationType(int channel) const {
    return FSettings[SettingsEmulationType + channel - 1];
  }
  double SensorVolts(uint8_t mode) const;
  double LinearOutput(int channel, double input) const;
  double RectangularOutput(int channel, double input) const;
  bool Out12vByMode() const;

  THost FHost;
  TRelease FRelease;
  const TEngine* FCar = nullptr;
  TBytes FSettings;
  std::array<TBytes, Channels> FRect;
  std::array<std::optional<double>, Inputs> FHeld;

  bool FRelayPin = false, FPullUpPin = false;
  // Set or cleared by an action; otherwise the pin follows its mode.
  std::optional<bool> FOut12vForced;
  bool FPwm = false;
  uint8_t FPwmDuty[2] = {};
};

}  // namespace trel::sim
