#pragma once

// The analog in/out unit's device state and its user-interface mirror: the
// settings, the live inputs and outputs, the two emulation channels' curves
// and rectangular threshold tables, declared as rows in DevStateAIOVars.def;
// the program's own values in UIStateAIOVars.def.
//
// The user-interface state also keeps the curves consistent while the
// fitter edits them: a new input mode resets its channel's curve to the
// identity over the mode's voltage range (and a disabled input switches its
// emulation off), and a moved point stays between its neighbours.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "devices/aio/AIOCommands.h"
#include "devices/aio/AIOConversions.h"
#include "model/DevState.h"
#include "model/SectionName.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel {

namespace aio_catalogue {
inline constexpr TVariableClass Byte = TVariableClass::Byte;
inline constexpr TVariableClass SmallInt = TVariableClass::SmallInt;
inline constexpr TVariableClass Double = TVariableClass::Double;
inline constexpr TVariableClass Single = TVariableClass::Single;
inline constexpr TVariableClass Flags = TVariableClass::BoolByte;
inline constexpr TConversionMark None = TConversionMark::None;
// The row's scaling replaces it when the state is built.
inline constexpr TConversionMark Scaled = TConversionMark::U;
}  // namespace aio_catalogue

// The encodings of AIOConversions.h a row names; Own: the variable's own.
enum class TAIOScaling : std::uint8_t {
  Own,
  Volts,
  PointVolts,
  Fiftieths,
  Hundredths,
  RpmHundreds
};
// The encoding of a scaling; null for Own.
const TScaledConversion* AIOConversion(TAIOScaling Scaling);

namespace aio_catalogue {
inline constexpr TAIOScaling Own = TAIOScaling::Own;
inline constexpr TAIOScaling Volts = TAIOScaling::Volts;
inline constexpr TAIOScaling PointVolts = TAIOScaling::PointVolts;
inline constexpr TAIOScaling Fiftieths = TAIOScaling::Fiftieths;
inline constexpr TAIOScaling Hundredths = TAIOScaling::Hundredths;
inline constexpr TAIOScaling RpmHundreds = TAIOScaling::RpmHundreds;
}  // namespace aio_catalogue

namespace aio_catalogue {
template <class... T>
constexpr std::size_t CountOf(T...) {
  return sizeof...(T);
}
}  // namespace aio_catalogue

// Index of each variable in the device state's table; an array, list or
// grid gets the index of its first element.
enum TAIOStateVar : std::size_t {
#define AIO_VAR(Name, Scaling, Row) av##Name,
#define AIO_ARRAY(Name, Pattern, First, Count, Scaling, Row) \
  av##Name, av##Name##Last_ = av##Name + (Count)-1,
#define AIO_LIST(Name, Pattern, Scaling, Row, ...) \
  av##Name, av##Name##Last_ = av##Name + aio_catalogue::CountOf(__VA_ARGS__) - 1,
#define AIO_GRID(Name, Pattern, Rows, Cols, Scaling, Row) \
  av##Name, av##Name##Last_ = av##Name + (Rows) * (Cols)-1,
#include "devices/aio/DevStateAIOVars.def"
#undef AIO_VAR
#undef AIO_ARRAY
#undef AIO_LIST
#undef AIO_GRID
  avAIOStateVarCount,
};

// A variable with the scaling its row names.
struct TAIOScalingRule {
  TAIOStateVar Variable;
  TAIOScaling Scaling;
};

struct TAIOCatalogue {
  std::array<TVariableDescriptor, avAIOStateVarCount> Rows{};
  std::array<TAIOScalingRule, avAIOStateVarCount> Scalings{};
  std::size_t ScalingCount = 0;
};

constexpr TAIOCatalogue BuildAIOCatalogue() {
  using namespace aio_catalogue;
  TAIOCatalogue c;
  std::size_t at = 0;
  const auto add = [&c, &at](const TVariableDescriptor& Row, TAIOScaling Scaling) {
    if (Scaling != TAIOScaling::Own)
      c.Scalings[c.ScalingCount++] = {static_cast<TAIOStateVar>(at), Scaling};
    c.Rows[at++] = Row;
  };
#define AIO_VAR(Name, Scaling, Row) add((Row).Named(#Name), Scaling);
#define AIO_ARRAY(Name, Pattern, First, Count, Scaling, Row) \
  for (int i = 0; i < (Count); ++i) add((Row).Named(Pattern).At((First) + i), Scaling);
#define AIO_LIST(Name, Pattern, Scaling, Row, ...)                    \
  {                                                                   \
    int i = 0;                                                        \
    for (double value : std::initializer_list<double>{__VA_ARGS__}) { \
      TVariableDescriptor row = (Row).Named(Pattern).At(i++);         \
      row.Default = value;                                            \
      add(row, Scaling);                                              \
    }                                                                 \
  }
#define AIO_GRID(Name, Pattern, Rows, Cols, Scaling, Row) \
  for (int r = 0; r < (Rows); ++r)                        \
    for (int k = 0; k < (Cols); ++k) add((Row).Named(Pattern).At(r, k), Scaling);
#include "devices/aio/DevStateAIOVars.def"
#undef AIO_VAR
#undef AIO_ARRAY
#undef AIO_LIST
#undef AIO_GRID
  return c;
}
inline constexpr TAIOCatalogue kAIOCatalogue = BuildAIOCatalogue();
inline constexpr const std::array<TVariableDescriptor, avAIOStateVarCount>& kAIOStateVars =
    kAIOCatalogue.Rows;

// Element Index of an array, list or grid that starts at First.
constexpr TAIOStateVar AIOAt(TAIOStateVar First, int Index) {
  return static_cast<TAIOStateVar>(First + Index);
}
// Threshold [Map][Rpm] of a channel's table (1 or 2).
constexpr TAIOStateVar AIOThreshold(int Channel, int Map, int Rpm) {
  return AIOAt(Channel == 1 ? avLam1EmuRectThreshold : avLam2EmuRectThreshold,
               Map * kLamEmuRectRpmRanges + Rpm);
}

// Index of each variable the user-interface state adds.
enum TAIOUIVar : std::size_t {
#define AIO_UI_VAR(Name, Row) au##Name,
#include "devices/aio/UIStateAIOVars.def"
#undef AIO_UI_VAR
  auAIOUIVarCount,
};

constexpr std::array<TVariableDescriptor, auAIOUIVarCount> BuildAIOUIVars() {
  using namespace aio_catalogue;
  std::array<TVariableDescriptor, auAIOUIVarCount> t{};
  std::size_t at = 0;
#define AIO_UI_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#include "devices/aio/UIStateAIOVars.def"
#undef AIO_UI_VAR
  return t;
}
inline constexpr std::array<TVariableDescriptor, auAIOUIVarCount> kAIOUIVars = BuildAIOUIVars();

// The voltage range of an input mode (what a channel's curve spans and a
// chart shows); modes without one give 0..0.
struct TAIOVoltageRange {
  double Low = 0, High = 0;
};
TAIOVoltageRange AIOInputRange(int Mode);

// A channel's variables: its input mode, emulation type, voltages and the
// X and Y of its three curve points.
struct TAIOChannel {
  TAIOStateVar InputType, EmulationType, Input, Output;
  std::array<TAIOStateVar, kLamEmuModelPoints> X, Y;
};
const TAIOChannel& AIOChannel(int Channel);

// The output a linear curve gives for input X: the first point's Y before
// it, the last one's after it, the straight line between neighbours.
double AIOLinearCurve(const std::array<double, kLamEmuModelPoints>& Xs,
                      const std::array<double, kLamEmuModelPoints>& Ys, double X);

inline constexpr TColor kAIOColorRich = 0xFF0000;  // red
inline constexpr TColor kAIOColorLean = 0x00FF00;  // lime

class TDevStateAIO : public TBaseDevState {
 public:
  explicit TDevStateAIO(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TVariable& Var(TAIOStateVar Index) const { return FVars[Index]; }
  const TDescribedVariables& Vars() const { return FVars; }

  // Whether input Input (1..4) has a mode that shows its voltage.
  bool InputShown(int Input) const;
  // The rich/lean colour of input Input's voltage by its mode: true and the
  // colour when the mode is a lambda mode.
  bool InputColor(int Input, TColor& Color) const;
  // The readings' texts again, after the modes they depend on changed.
  void RefreshReadingTexts();

 private:
  void InstallRules();
  // The mode an input's reading was taken in: the unit's, as the device
  // state holds it (a mode the fitter chose but did not write yet does not
  // change what the unit measures).
  int InputMode(int Input) const;

  TDescribedVariables FVars;
  const TDevStateAIO* FModeSource;
};

class TUIStateAIO : public TDevStateAIO {
 public:
  TUIStateAIO(TGlobalDevState* AParent, TDevStateAIO& ADevState);

  TVariable& UIVar(TAIOUIVar Index) const { return FUIVars[Index]; }
  const TDescribedVariables& UIVars() const { return FUIVars; }

  // A channel's curve back to the identity over its input's range.
  void ResetModelPoints(int Channel);
  // True while the state resets a channel's points: the ordering rule
  // leaves them alone.
  bool EmuRangeChanging(int Channel) const {
    return Channel == 1 ? FLam1EmuRangeChanging : FLam2EmuRangeChanging;
  }

 private:
  void InstallEditRules();
  void FollowInputType(int Input, TVariableReasonChange Reason);
  void KeepPointOrdered(int Channel, bool IsX, int Point);

  TDescribedVariables FUIVars;
  bool FLam1EmuRangeChanging = false;
  bool FLam2EmuRangeChanging = false;
};

}  // namespace trel
