#include "core/AioUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace trel::sim {

namespace {

// Request frame lengths in the gas ECU's framing (the adapter's CRC-16 adds
// one byte).
constexpr size_t ActionLength = 5, PwmActionLength = 7, ReadingsLength = 12;
constexpr size_t BareLength = 4;
constexpr size_t WriteConfigLength = TAioUnit::SettingsSize + 4;
constexpr size_t WriteRectLength = TAioUnit::RectSize + 4;

// Converter: 8 bits over 0..5 V.
constexpr double AtdFullScale = 5, AtdCounts = 255;

// Rectangle raw steps: levels and thresholds 0.02 V, MAP 0.01 bar, RPM 100.
constexpr double RectVoltStep = 0.02, RectBarStep = 0.01, RectRpmStep = 100;

// A narrow-band sensor in closed loop swings between these a few times a
// second; cold or in open loop it sits at the controller's bias.
constexpr double NarrowRich = 0.8, NarrowLean = 0.1, NarrowBias = 0.45;
constexpr double NarrowSwitchHz = 1.5;

// Coolant temperature from which the petrol controller runs closed loop.
constexpr double ClosedLoopCoolantC = 40;

// Factory settings: every input disabled, 12 V output disabled, nothing on
// the driver's panel, no emulation; the reducer limit of mode 5 at 50 C.deg.
constexpr uint8_t DefaultOut12vParam1 = 50;
constexpr uint8_t DefaultRectMin = 5, DefaultRectMax = 40, DefaultThreshold = 25;
constexpr uint8_t DefaultMapRanges[TAioUnit::MapRanges] = {30, 50, 80, 100};

std::vector<uint8_t> DefaultSettings() {
  std::vector<uint8_t> s(TAioUnit::SettingsSize, 0);
  std::fill_n(s.begin() + TAioUnit::SettingsInputType, TAioUnit::Inputs,
              uint8_t(TAioUnit::TInputMode::Disabled));
  s[TAioUnit::SettingsOut12vType] = uint8_t(TAioUnit::TOut12v::Disabled);
  s[TAioUnit::SettingsPanelInput] = 1;
  s[TAioUnit::SettingsOut12vParam1] = DefaultOut12vParam1;
  return s;
}

std::vector<uint8_t> DefaultRect() {
  std::vector<uint8_t> r(TAioUnit::RectSize, DefaultThreshold);
  r[TAioUnit::RectMin] = DefaultRectMin;
  r[TAioUnit::RectMax] = DefaultRectMax;
  std::copy(std::begin(DefaultMapRanges), std::end(DefaultMapRanges),
            r.begin() + TAioUnit::RectMapRanges);
  for (size_t i = 0; i < TAioUnit::RpmRanges; ++i)
    r[TAioUnit::RectRpmRanges + i] = static_cast<uint8_t>(5 * (i + 1));  // 500..6000
  return r;
}

// Signed 16-bit millivolts, high byte first.
void PutVolts(std::vector<uint8_t>& data, size_t at, double volts) {
  const long mv = std::clamp(std::lround(volts * 1000), -32768l, 32767l);
  const auto word = static_cast<uint16_t>(static_cast<int16_t>(mv));
  data[at] = static_cast<uint8_t>(word >> 8);
  data[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

double GetVolts(std::span<const uint8_t> data, size_t at) {
  return static_cast<int16_t>(data[at] << 8 | data[at + 1]) / 1000.0;
}

// The index of the range value nearest to value (ranges in raw steps).
size_t NearestRange(std::span<const uint8_t> ranges, double value, double step) {
  size_t best = 0;
  for (size_t i = 1; i < ranges.size(); ++i)
    if (std::abs(ranges[i] * step - value) < std::abs(ranges[best] * step - value)) best = i;
  return best;
}

}  // namespace

TAioUnit::TAioUnit(THost host, TRelease hostRelease)
    : FHost(host),
      FRelease(hostRelease),
      FSettings(DefaultSettings()),
      FRect{DefaultRect(), DefaultRect()} {}

bool TAioUnit::Carries(uint8_t command) { return command >= 0xD0 && command <= 0xD7; }

// The tables came with gas ECU release F; on the adapter with its release
// C, the one that pairs with F in the other gates of the adapter's units.
bool TAioUnit::RectGate() const { return FRelease >= (FHost == THost::GasEcu ? 'F' : 'C'); }

uint8_t TAioUnit::AnswerPreamble() const {
  return FHost == THost::Adapter ? PreambleAdapterAnswer : PreambleAppAnswer;
}

TAioUnit::TBytes TAioUnit::Answer(uint8_t command, const TBytes& data) const {
  return BuildAnswer(AnswerPreamble(), command, data);
}

TAioUnit::TBytes TAioUnit::Refuse(uint8_t command, TRefusal why) const {
  return BuildErrorFrame(AnswerPreamble(), command, static_cast<uint8_t>(why));
}

std::optional<size_t> TAioUnit::RequestLength(TCommand command, const TRequest& request) const {
  size_t length = BareLength;
  switch (command) {
    case TCommand::Action:
      length = request.Bytes.size() > 3 && request.Bytes[3] == uint8_t(TAction::StartXgatePwmDuty)
                   ? PwmActionLength
                   : ActionLength;
      break;
    case TCommand::Readings:
      length = ReadingsLength;
      break;
    case TCommand::WriteConfig:
      length = WriteConfigLength;
      break;
    case TCommand::WriteLam1EmuRect:
    case TCommand::WriteLam2EmuRect:
      length = WriteRectLength;
      break;
    case TCommand::ReadConfig:
    case TCommand::ReadLam1EmuRect:
    case TCommand::ReadLam2EmuRect:
      break;
    default:
      return std::nullopt;
  }
  return length + ExtraFrameBytes();
}

std::vector<uint8_t> TAioUnit::Handle(const TRequest& request) {
  const uint8_t code = request.Command();
  const auto command = static_cast<TCommand>(code);
  const auto length = RequestLength(command, request);
  if (!length || (command >= TCommand::ReadLam1EmuRect && !RectGate()))
    return Refuse(code, TRefusal::UnknownCommand);
  if (request.Bytes.size() != *length) return Refuse(code, TRefusal::BadLength);
  return Serve(command, request);
}

TAioUnit::TBytes TAioUnit::Serve(TCommand command, const TRequest& request) {
  const uint8_t code = uint8_t(command);
  // The adapter's data ends with the first byte of its CRC-16.
  const auto data = request.Data().first(request.Data().size() - ExtraFrameBytes());
  switch (command) {
    case TCommand::Action: {
      const uint8_t action = data[0];
      if (action == 0 || action > uint8_t(TAction::StopXgatePwmDuty))
        return Refuse(code, TRefusal::BadParameter);
      return Answer(code, DoAction(action, request));
    }
    case TCommand::Readings:
      return Answer(code, ReadingsData());
    case TCommand::WriteConfig:
      FSettings.assign(data.begin(), data.end());
      // A new 12 V mode takes the pin over from the last action.
      FOut12vForced.reset();
      [[fallthrough]];
    case TCommand::ReadConfig:
      return Answer(code, FSettings);
    case TCommand::WriteLam1EmuRect:
    case TCommand::WriteLam2EmuRect:
      FRect[command == TCommand::WriteLam1EmuRect ? 0 : 1].assign(data.begin(), data.end());
      [[fallthrough]];
    case TCommand::ReadLam1EmuRect:
    case TCommand::ReadLam2EmuRect:
      return Answer(code, FRect[code <= uint8_t(TCommand::WriteLam1EmuRect) ? 0 : 1]);
  }
  return Refuse(code, TRefusal::UnknownCommand);
}

// ---------------------------------------------------------------- actions

TAioUnit::TBytes TAioUnit::DoAction(uint8_t action, const TRequest& request) {
  switch (static_cast<TAction>(action)) {
    case TAction::SetEmuRelayPin:
    case TAction::ClearEmuRelayPin:
      FRelayPin = action == uint8_t(TAction::SetEmuRelayPin);
      break;
    case TAction::Set12VoutPin:
    case TAction::Clear12VoutPin:
      FOut12vForced = action == uint8_t(TAction::Set12VoutPin);
      break;
    case TAction::SetAin4PullUpPin:
    case TAction::ClearAin4PullUpPin:
      FPullUpPin = action == uint8_t(TAction::SetAin4PullUpPin);
      break;
    case TAction::StartXgatePwmDuty:
      FPwm = true;
      FPwmDuty[0] = request.Bytes[4];
      FPwmDuty[1] = request.Bytes[5];
      break;
    case TAction::StopXgatePwmDuty:
      FPwm = false;
      break;
  }
  return {action};
}

// ---------------------------------------------------------------- inputs

bool TAioUnit::HoldInput(int input, double volts) {
  if (input < 1 || input > Inputs || !(volts >= LowestHeldVolts && volts <= HighestHeldVolts))
    return false;
  FHeld[input - 1] = volts;
  return true;
}

bool TAioUnit::FreeInput(int input) {
  if (input < 1 || input > Inputs) return false;
  FHeld[input - 1].reset();
  return true;
}

// What a sensor of this mode shows for the engine as it runs now. Without
// a running engine the sensors are cold and give nothing; the modes the
// simulator does not model (inputs 3 and 4's temperature and valve modes)
// read 0 V too.
double TAioUnit::SensorVolts(uint8_t mode) const {
  if (!FCar || FCar->Rpm() <= 0) return 0;
  const double coolant = std::min(90.0, FCar->TredC() + 5);
  const bool closedLoop = coolant >= ClosedLoopCoolantC;
  const double t = FCar->Clock();
  // Rich above 0, lean below: a fast switch for the narrow band, a slow
  // swing for the others.
  const double narrow =
      closedLoop ? std::tanh(4 * std::sin(2 * std::numbers::pi * NarrowSwitchHz * t)) : 0;
  const double wide = closedLoop ? std::sin(t * 0.9) : 0;
  switch (static_cast<TInputMode>(mode)) {
    case TInputMode::Lambda0To1V:
      return NarrowBias + narrow * (narrow > 0 ? NarrowRich - NarrowBias : NarrowBias - NarrowLean);
    case TInputMode::Lambda0To5V:
      return 2.5 + 0.5 * wide;
    case TInputMode::Lambda5To0V:
      return 2.5 - 0.5 * wide;
    case TInputMode::Lambda08To16V:
      return 1.2 + 0.15 * wide;
    default:
      return 0;
  }
}

double TAioUnit::InputVolts(int input) const {
  if (FHeld[input - 1]) return *FHeld[input - 1];
  return SensorVolts(InputMode(input));
}

uint8_t TAioUnit::InputAtd(int input) const {
  const long counts = std::lround(InputVolts(input) / AtdFullScale * AtdCounts);
  return static_cast<uint8_t>(std::clamp(counts, 0l, static_cast<long>(AtdCounts)));
}

// ---------------------------------------------------------------- outputs

double TAioUnit::OutputVolts(int channel) const {
  const double input = InputVolts(channel);
  switch (EmulationType(channel)) {
    case EmulationLinear:
      return LinearOutput(channel, input);
    case EmulationRectangular:
      return RectangularOutput(channel, input);
    default:
      return input;
  }
}

// Through the channel's three model points: flat before the first and
// after the last, straight between neighbours.
double TAioUnit::LinearOutput(int channel, double input) const {
  const size_t base = SettingsModelPoints + size_t(channel - 1) * 12;
  double x[3], y[3];
  for (size_t i = 0; i < 3; ++i) {
    x[i] = GetVolts(FSettings, base + 4 * i);
    y[i] = GetVolts(FSettings, base + 4 * i + 2);
  }
  if (input <= x[0]) return y[0];
  for (size_t i = 1; i < 3; ++i) {
    if (input > x[i]) continue;
    if (x[i] <= x[i - 1]) return y[i];
    return y[i - 1] + (input - x[i - 1]) * (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
  }
  return y[2];
}

// The high level while the input is above the threshold of the cell the
// engine is in (the MAP row and RPM column nearest to it), else the low.
double TAioUnit::RectangularOutput(int channel, double input) const {
  const TBytes& rect = FRect[channel - 1];
  const double map = FCar ? FCar->PcolBar() : 1.0;
  const double rpm = FCar ? FCar->Rpm() : 0;
  const auto ranges = std::span(rect);
  const size_t row = NearestRange(ranges.subspan(RectMapRanges, MapRanges), map, RectBarStep);
  const size_t column = NearestRange(ranges.subspan(RectRpmRanges, RpmRanges), rpm, RectRpmStep);
  const double threshold = rect[RectThresholds + row * RpmRanges + column] * RectVoltStep;
  return (input > threshold ? rect[RectMax] : rect[RectMin]) * RectVoltStep;
}

// ---------------------------------------------------------------- pins

bool TAioUnit::Out12vPin() const { return FOut12vForced ? *FOut12vForced : Out12vByMode(); }

// On gas the output works in every mode but "disabled"; mode 5 drops it
// once the reducer is warmer than its limit, and "before the first
// injector" already switches on while the cylinders are being switched.
// Modes the unit does not know leave it off.
bool TAioUnit::Out12vByMode() const {
  if (!FCar) return false;
  const auto mode = static_cast<TOut12v>(FSettings[SettingsOut12vType]);
  const TSystemState state = FCar->State();
  switch (mode) {
    case TOut12v::WithGasValve:
    case TOut12v::AfterLastInjector:
    case TOut12v::CutFuelPumpOnGas:
      return state == TSystemState::Gas;
    case TOut12v::BeforeFirstInjector:
      return state == TSystemState::Gas || state == TSystemState::Wait;
    case TOut12v::WithGasValveUntilTred:
      return state == TSystemState::Gas && FCar->TredC() <= FSettings[SettingsOut12vParam1];
    default:
      return false;
  }
}

// ---------------------------------------------------------------- answers

TAioUnit::TBytes TAioUnit::ReadingsData() const {
  TBytes data(ReadingsSize, 0);
  for (int n = 1; n <= Inputs; ++n) {
    data[size_t(n - 1)] = InputAtd(n);
    PutVolts(data, ReadingsInputVolts + size_t(n - 1) * 2, InputVolts(n));
  }
  for (int c = 1; c <= Channels; ++c) {
    PutVolts(data, ReadingsInputVolts + size_t(Inputs + c - 1) * 2, OutputVolts(c));
    const bool emulating =
        EmulationType(c) == EmulationLinear || EmulationType(c) == EmulationRectangular;
    data[ReadingsOutLambda1Pin + size_t(c - 1)] = emulating ? 1 : 0;
  }
  data[ReadingsOut12vPin] = Out12vPin() ? 1 : 0;
  data[ReadingsPullUpPin] = FPullUpPin ? 1 : 0;
  data[ReadingsRelayPin] = FRelayPin ? 1 : 0;
  data[ReadingsHelper1] = 0;
  return data;
}

void TAioUnit::FactoryReset() {
  const TEngine* car = FCar;
  const auto held = FHeld;
  *this = TAioUnit(FHost, FRelease);
  FCar = car;
  FHeld = held;
}

std::string TAioUnit::Status() const {
  char line[320];
  std::snprintf(line, sizeof line,
                "modes %u,%u,%u,%u inputs %.3f,%.3f,%.3f,%.3f outputs %.3f,%.3f emulation %u,%u "
                "out12v %d out12vtype %u relay %d pullup %d pwm %d duty %u,%u held %d,%d,%d,%d",
                InputMode(1), InputMode(2), InputMode(3), InputMode(4), InputVolts(1),
                InputVolts(2), InputVolts(3), InputVolts(4), OutputVolts(1), OutputVolts(2),
                EmulationType(1), EmulationType(2), Out12vPin() ? 1 : 0,
                unsigned{FSettings[SettingsOut12vType]}, FRelayPin ? 1 : 0, FPullUpPin ? 1 : 0,
                FPwm ? 1 : 0, unsigned{FPwmDuty[0]}, unsigned{FPwmDuty[1]}, FHeld[0] ? 1 : 0,
                FHeld[1] ? 1 : 0, FHeld[2] ? 1 : 0, FHeld[3] ? 1 : 0);
  return line;
}

}  // namespace trel::sim
