#pragma once

// The corrections map of one injector bank: a 12 x 12 table of percentages
// over two axes chosen by its type, with breakpoints kept twice: in steps
// (the bytes the ECU holds) and in axis units (what the fitter edits). The
// step of an axis follows from its kind and the map variant, which the
// firmware release decides.
//
// A TMapCorrs works on the variables of one state (the user-interface state
// or the device state), by bank; it holds nothing of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TableAxes.h"

namespace trel {

enum TMapCorrsVariant : std::uint8_t {
  MapCorrs_VARIANT_UNKNOWN = 0,
  MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us = 1,
  MapCorrs_VARIANT_40E_Pcol_2kPa_Tb_500us = 2,
  MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us = 3,
};

// What an axis is, by the map type: rows are the X axis, columns the Y axis.
enum class TMapAxisKind : std::uint8_t { PetrolTime, Vacuum, Rpm, Unknown };
TMapAxisKind MapRowKind(int Type);
TMapAxisKind MapColumnKind(int Type);
// "Petrol injection time", "Vacuum", "Rpm", "Unknown" (untranslated).
const char* MapAxisName(TMapAxisKind Kind);
// The unit of an axis's breakpoints: "ms", "bar", "r/min"; empty for an
// unknown axis.
const char* MapAxisUnit(TMapAxisKind Kind);

// An axis's breakpoint step, largest breakpoint and editing increment.
struct TMapCorrsRange {
  double RangeStep = 0;
  double RangeMax = 0;
  double RangeUnit = 0;
  bool operator==(const TMapCorrsRange&) const = default;
};
TMapCorrsRange MapAxisRange(TMapAxisKind Kind, int Variant);

// One fault found in a bank's loaded breakpoints (untranslated texts).
struct TMapCorrsFault {
  const char* Message;
  const char* Axis;
  bool Rows;
};

class TMapCorrs {
 public:
  static constexpr int kSize = 12;

  TMapCorrs(const TDevStateTrel& State, int Bank);  // Bank 1 or 2

  int Type() const;
  int Variant() const;
  TMapCorrsRange CorrsRangeX() const { return MapAxisRange(MapRowKind(Type()), Variant()); }
  TMapCorrsRange CorrsRangeY() const { return MapAxisRange(MapColumnKind(Type()), Variant()); }
  const char* GetMapRowType() const { return MapAxisName(MapRowKind(Type())); }
  const char* GetMapColumnType() const { return MapAxisName(MapColumnKind(Type())); }
  // A breakpoint in steps: value / step, rounded, as a byte; 0 without a step.
  int RangeXRawValue(double Value) const;
  int RangeYRawValue(double Value) const;

  // Breakpoints in axis units from the steps, and back.
  void UpdateLocalValues();
  void UpdateRawValues();
  // The steps of the type and variant (an unknown variant counts as the
  // newest).
  void UpdateRangeSteps();
  // The default breakpoints of each axis for the type (turbo engines have a
  // wider vacuum range), in axis units and steps.
  void UpdateMapCorrsRangesForRows(bool EngineTurbo);
  void UpdateMapCorrsRangesForCols(bool EngineTurbo);
  void UpdateMapCorrsRanges(bool EngineTurbo);
  void SetStandardMapCorrRanges();
  void ResetCorrValues();
  // The page's buttons: Delta added to each cell (Row * 12 + Column) named,
  // held within -127 .. 127 (cells that would not change stay untouched);
  // all 144 values copied to the other bank.
  void AddToCells(const std::vector<int>& Cells, int Delta);
  void CopyValuesTo(TMapCorrs& Other) const;
  // The breakpoints in axis units of both axes.
  struct TLocalBreakpoints {
    std::vector<double> Rows, Cols;
  };
  TLocalBreakpoints LocalBreakpoints() const;
  // After a settings file was loaded: off-line a variant the file held
  // stays (else 2); with a device the device's variant. Then the steps,
  // and the steps of the breakpoints the file gave in axis units (Loaded,
  // taken before any bank's variant changed: a change recomputes both
  // banks' breakpoints from the steps of the file's firmware).
  void CheckLoadedCorrsVariant(bool OffLine, int DetectedVariant, const TLocalBreakpoints& Loaded);
  // After a settings file was loaded: each axis's breakpoints must lie in
  // the axis range, rise, and differ by whole steps; an axis that does not
  // gets its default breakpoints, and a fault is listed for it.
  std::vector<TMapCorrsFault> CheckLoadedMapCorrs(bool EngineTurbo);
  // The first breakpoint, rows first, that lies outside its axis or does
  // not rise above the one before it.
  std::optional<TAxisFault> AxisFault() const;
  // The first breakpoint, rows first, whose steps do not fit the byte the
  // ECU holds them in (it would go out as their low byte); null if none.
  const TVariable* OverflowingBreakpoint() const;

 private:
  TVariable& Var(TTrelStateVar Field, std::size_t Element = 0) const;
  void SetLocalRows(const std::vector<double>& Values);
  void SetLocalCols(const std::vector<double>& Values);
  double LocalX(int i) const;
  double LocalY(int i) const;

  const TDevStateTrel& FState;
  int FBank;
};

}  // namespace trel
