/*
 * Builds the analog in/out unit's state from the generated catalogue. InstallRules attaches scaled
 * conversions and per-input text and colour callbacks. A mirror reads input modes from the state
 * it mirrors, so hiding and colouring follow the unit's settings rather than unwritten edits.
 * TUIStateAIO adds the program's own variables and edit rules. A user-written input type resets
 * its channel's three curve points, and a moved point is clamped between its neighbours. A
 * per-channel guard stops the clamp while a reset rewrites the points.
 */
#include "devices/aio/DevStateAIO.h"

#include <algorithm>
#include <string>

namespace trel {

namespace {

// The curve's channels: channel n works on input n and output n.
const TAIOChannel kChannels[] = {
    {avAnalogInputType,
     avLam1EmulationType,
     avRealAnalogInput1,
     avRealAnalogOutput1,
     {avLam1EmuModelPoints_0_X, avLam1EmuModelPoints_1_X, avLam1EmuModelPoints_2_X},
     {avLam1EmuModelPoints_0_Y, avLam1EmuModelPoints_1_Y, avLam1EmuModelPoints_2_Y}},
    {AIOAt(avAnalogInputType, 1),
     avLam2EmulationType,
     avRealAnalogInput2,
     avRealAnalogOutput2,
     {avLam2EmuModelPoints_0_X, avLam2EmuModelPoints_1_X, avLam2EmuModelPoints_2_X},
     {avLam2EmuModelPoints_0_Y, avLam2EmuModelPoints_1_Y, avLam2EmuModelPoints_2_Y}},
};

constexpr TAIOStateVar kInputs[] = {avRealAnalogInput1, avRealAnalogInput2, avRealAnalogInput3,
                                    avRealAnalogInput4};
constexpr const char* kHidden = "-----";

// The edits that are the fitter's (or a page's): copies from the device
// and the state's own resets are not.
bool ValueWritten(TVariableReasonChange Reason) {
  // Any other reason leaves FollowInputType and KeepPointOrdered inert.
  return Reason == vcValue || Reason == vcCorrected;
}

}  // namespace

const TScaledConversion* AIOConversion(TAIOScaling Scaling) {
  switch (Scaling) {
    case TAIOScaling::Volts:
      return &aio_conversion::Volts;
    case TAIOScaling::PointVolts:
      return &aio_conversion::PointVolts;
    case TAIOScaling::Fiftieths:
      return &aio_conversion::Fiftieths;
    case TAIOScaling::Hundredths:
      return &aio_conversion::Hundredths;
    case TAIOScaling::RpmHundreds:
      return &aio_conversion::RpmHundreds;
    case TAIOScaling::Own:
      break;
  }
  // Own, and any value outside the enum, gives null. InstallRules then keeps the variable's own
  // conversion.
  return nullptr;
}

// 5-0 V shares the 0..5 span, since the direction only matters for the colour. Disabled, unknown
// and modes 6 and 7 fall to 0..0.
TAIOVoltageRange AIOInputRange(int Mode) {
  switch (Mode) {
    case AIO_TYPE_IN1_Lambda_0_1V:
      return {0, 1};
    case AIO_TYPE_IN1_Lambda_0_5V:
    case AIO_TYPE_IN1_Lambda_5_0V:
      return {0, 5};
    case AIO_TYPE_IN1_Lambda_0_8_1_6V:
      return {0.8, 1.6};
    default:
      return {};
  }
}

// Any channel other than 2 maps to channel 1, so the index never leaves the table.
const TAIOChannel& AIOChannel(int Channel) { return kChannels[Channel == 2 ? 1 : 0]; }

double AIOLinearCurve(const std::array<double, kLamEmuModelPoints>& Xs,
                      const std::array<double, kLamEmuModelPoints>& Ys, double X) {
  // This assumes Xs rise, as KeepPointOrdered keeps them. For example, Xs {0, 0.5, 1}, Ys {0, 0.2,
  // 1} and X 0.75 stop at index 2. With dx 0.5, the result is 0.2 + 0.25 * 0.8 / 0.5 = 0.6.
  const auto above = std::find_if(Xs.begin(), Xs.end(), [X](double P) { return P >= X; });
  // X at or below the first point.
  if (above == Xs.begin()) return Ys.front();
  // X beyond the last point.
  if (above == Xs.end()) return Ys.back();
  const auto i = static_cast<std::size_t>(above - Xs.begin());
  const double dx = Xs[i] - Xs[i - 1];
  // Two points on one X: the line is vertical there, the upper one holds.
  if (dx == 0) return Ys[i];
  return Ys[i - 1] + (X - Xs[i - 1]) * (Ys[i] - Ys[i - 1]) / dx;
}

// ---------------------------------------------------------------------------

TDevStateAIO::TDevStateAIO(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState),
      FVars(*this, kAIOStateVars),
      FModeSource(AMirroredDevState ? static_cast<const TDevStateAIO*>(AMirroredDevState) : this) {
  InstallRules();
}

int TDevStateAIO::InputMode(int Input) const {
  // Input is 1-based; the callers here check 1..4 first.
  return FModeSource->Var(AIOAt(avAnalogInputType, Input - 1)).IntValue();
}

bool TDevStateAIO::InputShown(int Input) const {
  // The range test comes first, so InputMode never sees a bad input. Unknown (0) and Disabled (1)
  // hide the reading.
  return Input >= 1 && Input <= 4 && InputMode(Input) > 1;
}

void TDevStateAIO::RefreshReadingTexts() {
  // Every index between input 1 and output 2 is refreshed, so this relies on their order in
  // DevStateAIOVars.def.
  for (TAIOStateVar v = avRealAnalogInput1; v <= avRealAnalogOutput2; v = AIOAt(v, 1))
    Var(v).UpdateFormatted();
}

bool TDevStateAIO::InputColor(int Input, TColor& Color) const {
  if (Input < 1 || Input > 4) return false;
  const double v = Var(kInputs[Input - 1]).DoubleValue();
  bool rich = false;
  // Each threshold is the midpoint of the mode's range, for example 1.2 for 0.8-1.6 V. The 5-0 V
  // mode is inverted, so a low voltage is rich.
  switch (InputMode(Input)) {
    case AIO_TYPE_IN1_Lambda_0_1V:
      rich = v > 0.5;
      break;
    case AIO_TYPE_IN1_Lambda_0_5V:
      rich = v > 2.5;
      break;
    case AIO_TYPE_IN1_Lambda_5_0V:
      rich = v < 2.5;
      break;
    case AIO_TYPE_IN1_Lambda_0_8_1_6V:
      rich = v > 1.2;
      break;
    default:
      // Non-lambda modes leave Color untouched.
      return false;
  }
  Color = rich ? kAIOColorRich : kAIOColorLean;
  return true;
}

void TDevStateAIO::InstallRules() {
  for (std::size_t i = 0; i < kAIOCatalogue.ScalingCount; ++i) {
    const TAIOScalingRule& rule = kAIOCatalogue.Scalings[i];
    // Only rows with a non-Own scaling are listed, so Own rows keep their conversion.
    if (const TScaledConversion* conversion = AIOConversion(rule.Scaling))
      conversion->Install(FVars[rule.Variable]);
  }
  // Inputs by their own mode; outputs 1 and 2 follow inputs 1 and 2.
  for (int input = 1; input <= 4; ++input) {
    // Text is replaced only when hidden. Outputs 1 and 2 share their input's callback, so they
    // hide with it.
    const auto text = [this, input](TVariable& V, std::string& Text) {
      if (!InputShown(input)) Text = kHidden;
      (void)V;
    };
    FVars[kInputs[input - 1]].SetOnValueToString(text);
    if (input <= 2) FVars[AIOChannel(input).Output].SetOnValueToString(text);
    // The result is ignored; non-lambda modes keep the default colour.
    FVars[kInputs[input - 1]].SetOnValueToColor(
        [this, input](TVariable&, TColor& Color) { InputColor(input, Color); });
  }
}

// ---------------------------------------------------------------------------

TUIStateAIO::TUIStateAIO(TGlobalDevState* AParent, TDevStateAIO& ADevState)
    : TDevStateAIO(AParent, &ADevState), FUIVars(*this, kAIOUIVars, &Vars()) {
  // The base is a mirror of ADevState, and the UI variables are laid over its variables.
  InstallEditRules();
}

void TUIStateAIO::InstallEditRules() {
  Var(avPanelLambdaInput).SetOnAfterChange([this](TVariable& V) {
    // The flag is 1 for any panel lambda input above 1.
    FUIVars[auLocalPanelLambdaInputActive].SetIntValue(V.IntValue() > 1 ? 1 : 0);
  });
  for (int input = 1; input <= 4; ++input)
    Var(AIOAt(avAnalogInputType, input - 1))
        .SetOnChange([this, input](TVariable&, TVariableReasonChange Reason) {
          FollowInputType(input, Reason);
        });
  for (int channel = 1; channel <= 2; ++channel)
    for (int point = 0; point < kLamEmuModelPoints; ++point)
      for (bool isX : {true, false}) {
        const TAIOChannel& c = AIOChannel(channel);
        Var(isX ? c.X[point] : c.Y[point])
            .SetOnChange([this, channel, isX, point](TVariable&, TVariableReasonChange Reason) {
              // Only fitter or page edits clamp; device copies load as they come.
              if (ValueWritten(Reason)) KeepPointOrdered(channel, isX, point);
            });
      }
}

void TUIStateAIO::FollowInputType(int Input, TVariableReasonChange Reason) {
  // Only inputs 1 and 2 drive a curve; inputs 3 and 4 are ignored.
  if (Input > 2 || !ValueWritten(Reason)) return;
  ResetModelPoints(Input);
  if (Var(AIOChannel(Input).InputType).IntValue() == AIO_TYPE_IN1_Disabled)
    Var(AIOChannel(Input).EmulationType).SetIntValue(aioEmuNone);
}

void TUIStateAIO::ResetModelPoints(int Channel) {
  const TAIOChannel& c = AIOChannel(Channel);
  const TAIOVoltageRange range = AIOInputRange(Var(c.InputType).IntValue());
  // The points are written one at a time while their neighbours still hold old values. The guard
  // keeps KeepPointOrdered from clamping them meanwhile.
  bool& guard = Channel == 1 ? FLam1EmuRangeChanging : FLam2EmuRangeChanging;
  guard = true;
  // For example, 0.8-1.6 V gives 0.8, 1.2 and 1.6 for both X and Y. A mode without a range puts
  // all three at 0.
  const double values[kLamEmuModelPoints] = {range.Low, range.Low + (range.High - range.Low) / 2,
                                             range.High};
  for (int p = 0; p < kLamEmuModelPoints; ++p) {
    Var(c.X[p]).SetDoubleValue(values[p]);
    Var(c.Y[p]).SetDoubleValue(values[p]);
  }
  guard = false;
}

void TUIStateAIO::KeepPointOrdered(int Channel, bool IsX, int Point) {
  if (EmuRangeChanging(Channel)) return;
  const TAIOChannel& c = AIOChannel(Channel);
  const auto& coordinate = IsX ? c.X : c.Y;
  TVariable& moved = Var(coordinate[Point]);
  double value = moved.DoubleValue();
  // For example, with X {0, 0.5, 1}, moving point 1 to 1.3 ends at 1.0. The end points are bounded
  // on one side only.
  if (Point > 0) value = std::max(value, Var(coordinate[Point - 1]).DoubleValue());
  if (Point + 1 < kLamEmuModelPoints)
    value = std::min(value, Var(coordinate[Point + 1]).DoubleValue());
  // It writes only when clamped. Any further change handling then finds the value already inside
  // its bounds.
  if (value != moved.DoubleValue()) moved.SetDoubleValue(value);
}

}  // namespace trel
