/*
 * Implements one bank's corrections map on a state's variables. Var turns each bank 1 variable id
 * into bank 2's by a fixed offset, so every method reads and writes the shared state and the
 * object holds only the state reference and bank number. Breakpoints are kept as step counts and
 * as axis-unit doubles; UpdateLocalValues and UpdateRawValues convert between them through the
 * stored step variables, which UpdateRangeSteps sets from the type and variant. After a file load,
 * CheckLoadedCorrsVariant runs before CheckLoadedMapCorrs, which resets any faulty axis to
 * Breakpoints' defaults.
 */
#include "devices/gas_ecu/MapCorrs.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/Formatting.h"
#include "model/Translator.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Bank 2's variables follow bank 1's in the same order.
constexpr std::size_t kBankOffset =
    tvConfigMapCorrsBank2MapCorrsType - tvConfigMapCorrsBank1MapCorrsType;
// The offset is measured on the type variable and checked on two more fields, so an id list where
// bank 2 is laid out differently fails to compile instead of addressing the wrong variable.
static_assert(tvConfigMapCorrsBank2MapRangeYStep - tvConfigMapCorrsBank1MapRangeYStep ==
              kBankOffset);
static_assert(tvConfigMapCorrsBank2MapCorrValue - tvConfigMapCorrsBank1MapCorrValue == kBankOffset);

// Absorbs floating error in step arithmetic, e.g. 0.1 * 3 gives 0.30000000000000004 rather than
// 0.3.
constexpr double kStepTolerance = 0.00001;

// Twelve default breakpoints in axis units: petrol time 0, 2 .. 22 ms; vacuum 0 .. 1.1 bar, or 0
// .. 2.2 bar for a turbo engine; rpm 500 .. 6000. An unknown kind returns empty on the first pass,
// which callers read as "leave the axis as it is".
std::vector<double> Breakpoints(TMapAxisKind Kind, bool EngineTurbo) {
  std::vector<double> values(TMapCorrs::kSize);
  for (int i = 0; i < TMapCorrs::kSize; ++i) {
    switch (Kind) {
      case TMapAxisKind::PetrolTime:
        values[i] = 2.0 * i;  // 0 .. 22 ms
        break;
      case TMapAxisKind::Vacuum:
        values[i] = (EngineTurbo ? 0.2 : 0.1) * i;
        break;
      case TMapAxisKind::Rpm:
        values[i] = 500.0 * (i + 1);  // 500 .. 6000 r/min
        break;
      case TMapAxisKind::Unknown:
        return {};
    }
  }
  return values;
}

// Rounds half to even and keeps the low byte: 25 ms at step 0.1 is 250 and fits, but 30 ms gives
// 300 and is sent as 44. A zero step gives 0 instead of dividing by zero.
int RawValue(double Value, double Step) {
  return Step == 0 ? 0 : static_cast<int>(RoundHalfEven(Value / Step)) & 0xFF;
}

// The first fault of an axis's breakpoints, or null.
const char* LoadedAxisFault(const std::vector<double>& Values, const TMapCorrsRange& Range,
                            const char* Invalid, const char* Order, const char* Step) {
  // Checks in order and returns the first failing message. Example with step 0.5: previous 1.0 and
  // v 2.5 gives 3 whole steps and passes; v 2.7 gives 3.4, rounds to 3, misses by 0.2 and returns
  // Step.
  for (std::size_t i = 0; i < Values.size(); ++i) {
    const double v = Values[i];
    if (v < 0 || v > Range.RangeMax) return Invalid;
    // The first breakpoint is checked only against the range.
    if (i == 0) continue;
    const double previous = Values[i - 1];
    // Equal or falling breakpoints report Order before any step check.
    if (previous >= v) return Order;
    // A whole positive number of steps above the previous breakpoint.
    const double steps = Range.RangeStep == 0 ? 0 : (v - previous) / Range.RangeStep;
    const double whole = std::round(steps);
    // A gap under half a step rounds to 0 and fails. With a zero step, steps is 0, so every
    // breakpoint after the first fails.
    if (whole < 1 || std::abs(previous + whole * Range.RangeStep - v) > kStepTolerance) return Step;
  }
  return nullptr;
}

}  // namespace

// Map types 1..6 each pair two different axis kinds; for example, type 1 has petrol-time rows and
// rpm columns. Any other type is Unknown, which gives no default breakpoints and an all-zero
// range.
TMapAxisKind MapRowKind(int Type) {
  switch (Type) {
    case 1:
    case 2:
      return TMapAxisKind::PetrolTime;
    case 3:
    case 4:
      return TMapAxisKind::Vacuum;
    case 5:
    case 6:
      return TMapAxisKind::Rpm;
    default:
      return TMapAxisKind::Unknown;
  }
}

TMapAxisKind MapColumnKind(int Type) {
  switch (Type) {
    case 1:
    case 3:
      return TMapAxisKind::Rpm;
    case 2:
    case 6:
      return TMapAxisKind::Vacuum;
    case 4:
    case 5:
      return TMapAxisKind::PetrolTime;
    default:
      return TMapAxisKind::Unknown;
  }
}

// TrNoop marks the texts for translation but returns them untranslated; the caller translates
// them.
const char* MapAxisName(TMapAxisKind Kind) {
  switch (Kind) {
    case TMapAxisKind::PetrolTime:
      return TrNoop("Petrol injection time");
    case TMapAxisKind::Vacuum:
      return TrNoop("Vacuum");
    case TMapAxisKind::Rpm:
      return TrNoop("Rpm");
    case TMapAxisKind::Unknown:
      break;
  }
  return TrNoop("Unknown");
}

const char* MapAxisUnit(TMapAxisKind Kind) {
  switch (Kind) {
    case TMapAxisKind::PetrolTime:
      return "ms";
    case TMapAxisKind::Vacuum:
      return "bar";
    case TMapAxisKind::Rpm:
      return "r/min";
    case TMapAxisKind::Unknown:
      break;
  }
  return "";
}

// A variant outside 1..3, including unknown 0, gives an all-zero range and so zero steps. Each
// known range's maximum fits a byte of steps: 25 / 0.1 = 250, 2.5 / 0.01 = 250, 4.0 / 0.02 = 200,
// 9900 / 100 = 99.
TMapCorrsRange MapAxisRange(TMapAxisKind Kind, int Variant) {
  const bool known = Variant >= MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us &&
                     Variant <= MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us;
  if (!known) return {};
  switch (Kind) {
    case TMapAxisKind::PetrolTime:
      return Variant == MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us ? TMapCorrsRange{0.1, 25, 0.1}
                                                                : TMapCorrsRange{0.5, 25, 0.5};
    case TMapAxisKind::Vacuum:
      return Variant == MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us ? TMapCorrsRange{0.01, 2.5, 0.1}
                                                                : TMapCorrsRange{0.02, 4.0, 0.1};
    case TMapAxisKind::Rpm:
      return {100, 9900, 100};
    case TMapAxisKind::Unknown:
      break;
  }
  return {};
}

// Only a reference is kept, so the state must outlive this object.
TMapCorrs::TMapCorrs(const TDevStateTrel& State, int Bank) : FState(State), FBank(Bank) {}

// Bank 2 shifts the field id by kBankOffset; any other bank number reads bank 1's variables.
TVariable& TMapCorrs::Var(TTrelStateVar Field, std::size_t Element) const {
  return FState.Var(static_cast<TTrelStateVar>(Field + (FBank == 2 ? kBankOffset : 0)), Element);
}

int TMapCorrs::Type() const { return Var(tvConfigMapCorrsBank1MapCorrsType).IntValue(); }
int TMapCorrs::Variant() const { return Var(tvConfigMapCorrsBank1MapCorrsVariant).IntValue(); }
double TMapCorrs::LocalX(int i) const {
  return Var(tvConfigMapCorrsBank1LocalRangeX, i).DoubleValue();
}
double TMapCorrs::LocalY(int i) const {
  return Var(tvConfigMapCorrsBank1LocalRangeY, i).DoubleValue();
}

int TMapCorrs::RangeXRawValue(double Value) const {
  return RawValue(Value, Var(tvConfigMapCorrsBank1MapRangeXStep).DoubleValue());
}

int TMapCorrs::RangeYRawValue(double Value) const {
  return RawValue(Value, Var(tvConfigMapCorrsBank1MapRangeYStep).DoubleValue());
}

// Local value = step × raw, e.g. raw 6 at step 0.5 gives 3.0 ms.
void TMapCorrs::UpdateLocalValues() {
  const double stepX = Var(tvConfigMapCorrsBank1MapRangeXStep).DoubleValue();
  const double stepY = Var(tvConfigMapCorrsBank1MapRangeYStep).DoubleValue();
  for (int i = 0; i < kSize; ++i) {
    Var(tvConfigMapCorrsBank1LocalRangeX, i)
        .SetDoubleValue(stepX * Var(tvConfigMapCorrsBank1RangeX, i).IntValue());
    Var(tvConfigMapCorrsBank1LocalRangeY, i)
        .SetDoubleValue(stepY * Var(tvConfigMapCorrsBank1RangeY, i).IntValue());
  }
}

// Uses the stored step variables, not the computed range, so UpdateRangeSteps must run first after
// a type or variant change.
void TMapCorrs::UpdateRawValues() {
  for (int i = 0; i < kSize; ++i) {
    Var(tvConfigMapCorrsBank1RangeX, i).SetIntValue(RangeXRawValue(LocalX(i)));
    Var(tvConfigMapCorrsBank1RangeY, i).SetIntValue(RangeYRawValue(LocalY(i)));
  }
}

// The unknown variant is replaced before the ranges are read, because CorrsRangeX and CorrsRangeY
// compute from Variant(). A step is written only when it differs.
void TMapCorrs::UpdateRangeSteps() {
  TVariable& variant = Var(tvConfigMapCorrsBank1MapCorrsVariant);
  if (variant.IntValue() == MapCorrs_VARIANT_UNKNOWN)
    variant.SetIntValue(MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us);
  TVariable& stepX = Var(tvConfigMapCorrsBank1MapRangeXStep);
  TVariable& stepY = Var(tvConfigMapCorrsBank1MapRangeYStep);
  if (stepX.DoubleValue() != CorrsRangeX().RangeStep) stepX.SetDoubleValue(CorrsRangeX().RangeStep);
  if (stepY.DoubleValue() != CorrsRangeY().RangeStep) stepY.SetDoubleValue(CorrsRangeY().RangeStep);
}

// Writes only as many breakpoints as Values holds.
void TMapCorrs::SetLocalRows(const std::vector<double>& Values) {
  for (std::size_t i = 0; i < Values.size(); ++i)
    Var(tvConfigMapCorrsBank1LocalRangeX, i).SetDoubleValue(Values[i]);
}

void TMapCorrs::SetLocalCols(const std::vector<double>& Values) {
  for (std::size_t i = 0; i < Values.size(); ++i)
    Var(tvConfigMapCorrsBank1LocalRangeY, i).SetDoubleValue(Values[i]);
}

// An unknown row kind leaves everything as it is. Otherwise UpdateRawValues recomputes the raw
// values of both axes, not only the rows.
void TMapCorrs::UpdateMapCorrsRangesForRows(bool EngineTurbo) {
  const std::vector<double> values = Breakpoints(MapRowKind(Type()), EngineTurbo);
  if (values.empty()) return;
  SetLocalRows(values);
  UpdateRawValues();
}

void TMapCorrs::UpdateMapCorrsRangesForCols(bool EngineTurbo) {
  const std::vector<double> values = Breakpoints(MapColumnKind(Type()), EngineTurbo);
  if (values.empty()) return;
  SetLocalCols(values);
  UpdateRawValues();
}

void TMapCorrs::UpdateMapCorrsRanges(bool EngineTurbo) {
  UpdateMapCorrsRangesForRows(EngineTurbo);
  UpdateMapCorrsRangesForCols(EngineTurbo);
}

// Type 1 has no vacuum axis, so passing false for turbo changes nothing here.
void TMapCorrs::SetStandardMapCorrRanges() {
  Var(tvConfigMapCorrsBank1MapCorrsType).SetIntValue(1);
  UpdateRangeSteps();
  UpdateMapCorrsRanges(false);
}

void TMapCorrs::ResetCorrValues() {
  for (std::size_t i = 0; i < kSize * kSize; ++i)
    Var(tvConfigMapCorrsBank1MapCorrValue, i).SetIntValue(0);
}

// Out-of-range indices are skipped. An index listed twice gets Delta twice. Example: 120 + 10
// clamps to 127, and 127 + 10 leaves 127 unwritten.
void TMapCorrs::AddToCells(const std::vector<int>& Cells, int Delta) {
  for (const int cell : Cells) {
    if (cell < 0 || cell >= kSize * kSize) continue;
    TVariable& value = Var(tvConfigMapCorrsBank1MapCorrValue, static_cast<std::size_t>(cell));
    const int changed = std::clamp(value.IntValue() + Delta, -127, 127);
    if (changed != value.IntValue()) value.SetIntValue(changed);
  }
}

// Copies only the 144 cell values; the other bank's type, variant and breakpoints stay as they
// are.
void TMapCorrs::CopyValuesTo(TMapCorrs& Other) const {
  for (std::size_t i = 0; i < kSize * kSize; ++i)
    Other.Var(tvConfigMapCorrsBank1MapCorrValue, i)
        .SetIntValue(Var(tvConfigMapCorrsBank1MapCorrValue, i).IntValue());
}

// A copy, so it survives later changes of the variant or steps.
TMapCorrs::TLocalBreakpoints TMapCorrs::LocalBreakpoints() const {
  TLocalBreakpoints breakpoints;
  for (int i = 0; i < kSize; ++i) {
    breakpoints.Rows.push_back(LocalX(i));
    breakpoints.Cols.push_back(LocalY(i));
  }
  return breakpoints;
}

void TMapCorrs::CheckLoadedCorrsVariant(bool OffLine, int DetectedVariant,
                                        const TLocalBreakpoints& Loaded) {
  TVariable& variant = Var(tvConfigMapCorrsBank1MapCorrsVariant);
  // Online, the device's variant wins. Offline, the file's variant stays if the file loaded one,
  // else the variant becomes 40E.
  if (!OffLine)
    variant.SetIntValue(DetectedVariant);
  else if (!variant.Loaded())
    variant.SetIntValue(MapCorrs_VARIANT_40E_Pcol_2kPa_Tb_500us);
  // Must come before the raw values are rebuilt, so they are counted in the new steps.
  UpdateRangeSteps();
  // A file of another firmware counts its breakpoints in other steps (0.1
  // ms where this ECU counts 0.5 ms): what the fitter set are the values in
  // axis units, which the new variant recomputed from the file's steps.
  SetLocalRows(Loaded.Rows);
  SetLocalCols(Loaded.Cols);
  UpdateRawValues();
}

// Rows and columns are copied first. Resetting a faulty axis rewrites only that axis's local
// values, so the column check still sees the columns as loaded. The result holds at most one fault
// per axis.
std::vector<TMapCorrsFault> TMapCorrs::CheckLoadedMapCorrs(bool EngineTurbo) {
  std::vector<TMapCorrsFault> faults;
  std::vector<double> rows(kSize), cols(kSize);
  for (int i = 0; i < kSize; ++i) {
    rows[i] = LocalX(i);
    cols[i] = LocalY(i);
  }
  if (const char* fault =
          LoadedAxisFault(rows, CorrsRangeX(), TrNoop("Invalid corrections map rows ranges"),
                          TrNoop("Corrections map ranges for rows are set in wrong order"),
                          TrNoop("Corrections map ranges for rows do not match map step"))) {
    faults.push_back({fault, GetMapRowType(), true});
    UpdateMapCorrsRangesForRows(EngineTurbo);
  }
  if (const char* fault =
          LoadedAxisFault(cols, CorrsRangeY(), TrNoop("Invalid corrections map columns ranges"),
                          TrNoop("Corrections map ranges for columns are set in wrong order"),
                          TrNoop("Corrections map ranges for columns do not match map step"))) {
    faults.push_back({fault, GetMapColumnType(), false});
    UpdateMapCorrsRangesForCols(EngineTurbo);
  }
  return faults;
}

// Unlike LoadedAxisFault, this uses tolerances and ignores step alignment. Previous 1.0 and v
// 1.000005 counts as not rising. An Outside fault carries the range 0 .. RangeMax; a NotRising
// fault carries the previous value.
std::optional<TAxisFault> TMapCorrs::AxisFault() const {
  const auto fault = [this](TTrelStateVar Axis,
                            const TMapCorrsRange& Range) -> std::optional<TAxisFault> {
    for (int i = 0; i < kSize; ++i) {
      const TVariable& breakpoint = Var(Axis, i);
      const double v = breakpoint.DoubleValue();
      if (v < -kStepTolerance || v > Range.RangeMax + kStepTolerance)
        return TAxisFault{&breakpoint, TAxisFaultKind::Outside, 0, Range.RangeMax};
      const double previous = i > 0 ? Var(Axis, i - 1).DoubleValue() : 0;
      if (i > 0 && v <= previous + kStepTolerance)
        return TAxisFault{&breakpoint, TAxisFaultKind::NotRising, previous, 0};
    }
    return std::nullopt;
  };
  if (auto row = fault(tvConfigMapCorrsBank1LocalRangeX, CorrsRangeX())) return row;
  return fault(tvConfigMapCorrsBank1LocalRangeY, CorrsRangeY());
}

const TVariable* TMapCorrs::OverflowingBreakpoint() const {
  const double stepX = Var(tvConfigMapCorrsBank1MapRangeXStep).DoubleValue();
  const double stepY = Var(tvConfigMapCorrsBank1MapRangeYStep).DoubleValue();
  for (const auto& [axis, step] : {std::pair{tvConfigMapCorrsBank1LocalRangeX, stepX},
                                   std::pair{tvConfigMapCorrsBank1LocalRangeY, stepY}}) {
    // A zero step always encodes as 0 in RawValue, so it cannot overflow.
    if (step == 0) continue;
    for (int i = 0; i < kSize; ++i) {
      // Same rounding as RawValue: 30 ms at step 0.1 gives 300 > 255 and is returned.
      const double steps = RoundHalfEven(Var(axis, i).DoubleValue() / step);
      if (steps < 0 || steps > 0xFF) return &Var(axis, i);
    }
  }
  return nullptr;
}

}  // namespace trel
