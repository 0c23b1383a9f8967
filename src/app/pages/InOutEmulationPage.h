#pragma once

// An emulation page of the analog in/out unit without its widgets: one per
// channel (channel n reads input n and drives output n). The fitter chooses
// the input's mode and the emulation type, which decides the sheet shown:
// the linear curve's three points (dragged on its chart), the rectangular
// emulation's levels and threshold table, or the fuel-pump view. A time
// chart shows the channel's input and output while it emulates.
//
// The curve and the table live in the unit's user-interface state; the
// page keeps only what is its own: the point being dragged, the selection
// of the table and the samples of the time chart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/pages/BaseView.h"
#include "devices/aio/DevStateAIO.h"

namespace trel {

class TLogic;
class TModuleAIO;

// What the settings sheet and the view show for an emulation type.
enum class TEmulationView : std::uint8_t {
  Disabled,     // "EMULATION DISABLED"
  Linear,       // the points table and the curve's charts
  Rectangular,  // the levels and the threshold table
  Empty,        // nothing (EZP)
  FuelPump,     // the first two points
};

// One sample of the time chart: volts and the tick (ms) it was taken at.
struct TEmulationSample {
  double Input = 0;
  double Output = 0;
  std::uint32_t Tick = 0;
};

// The samples of the time chart, oldest first; a full ring drops its
// oldest sample for each new one.
class TEmulationSampleRing {
 public:
  static constexpr std::size_t kCapacity = 2000;
  void Add(const TEmulationSample& Sample);
  void Clear() { FCount = 0; }
  std::size_t Size() const { return FCount; }
  const TEmulationSample& operator[](std::size_t Index) const;

 private:
  std::array<TEmulationSample, kCapacity> FSamples{};
  std::size_t FFirst = 0;
  std::size_t FCount = 0;
};

class TPageInOutEmulation {
 public:
  // Clicks this close to a point (volts, in X and in Y) pick it.
  static constexpr double kPickDistance = 0.15;
  static constexpr double kDragStep = 0.1;
  static constexpr std::uint32_t kTimeWindowMs = 30000;
  // The sheets' captions, untranslated: the window translates them.
  struct TCaptions {
    const char* InputType;
    const char* EmulationType;
    const char* Disabled;
    const char* Points;
    const char* PointThreshold;
    const char* PointValue;
    const char* OutputLow;
    const char* OutputHigh;
    const char* Levels;
    const char* MapHead;
    const char* RpmHead;
    const char* FuelPump;
    const char* SelectedThreshold;
    const char* SelectedThresholdUnit;
  };
  static const TCaptions kCaptions;

  // Channel: 1 or 2 (anything else is taken as 1).
  TPageInOutEmulation(TLogic& Logic, int Channel);
  int Channel() const { return FChannel; }
  std::string PageName() const;

  // ---- Input and emulation type (lists bound one-based: item i is value
  // i + 1 for the input mode, i for the emulation type)
  static std::vector<std::string> InputTypeItems();
  static std::vector<std::string> EmulationTypeItems();
  bool ChooseInputType(int ItemIndex);
  bool ChooseEmulationType(int ItemIndex);
  static TEmulationView ViewOf(int EmulationType);
  TEmulationView View() const;

  // ---- The curve
  // The points the view shows (three for linear, two for the fuel pump).
  struct TPoint {
    double X = 0, Y = 0;
  };
  std::vector<TPoint> Points() const;
  // Count + 1 points of the linear curve across the input's range.
  std::vector<TPoint> CurveSamples(int Count) const;
  TAIOVoltageRange InputRange() const;
  // A press at (X, Y) volts: the point (0-based) now dragged, or -1.
  int Pick(double X, double Y);
  // The cursor at (X, Y) while dragging: the point follows, rounded to
  // 0.1 V and kept within the input's range; true when a value changed.
  bool Drag(double X, double Y);
  void Drop() { FDragPoint = -1; }
  int DraggedPoint() const { return FDragPoint; }

  // ---- The threshold table: columns are the RPM ranges, rows the MAP
  // ranges, both 0-based.
  std::vector<std::string> MapHeads() const;
  std::vector<std::string> RpmHeads() const;
  double Threshold(int Col, int Row) const;
  // The selection from the cell (Col1, Row1), where it started, to
  // (Col2, Row2); false (nothing changes) when a cell is outside the table.
  bool SelectCells(int Col1, int Row1, int Col2, int Row2);
  // Value into every cell of the selection; false when the editor is off
  // or a threshold cannot hold Value (nothing changes then).
  bool SetSelectedThreshold(double Value);
  // The rectangular settings and the threshold editor.
  TReleaseGate RectangularGate() const;

  // ---- The time chart
  // The controller's fast cyclic step: one sample at Tick (ms).
  void FastCyclicStep(std::uint32_t Tick);
  // The samples of the last 30 s, oldest first.
  std::vector<TEmulationSample> ChartSamples() const;
  bool TimeChartVisible() const;
  TAIOVoltageRange ChartRange() const { return InputRange(); }
  std::size_t SampleCount() const { return FSamples.Size(); }

  // ---- Page operations
  // Read and Write: the settings with the channel's curve and both
  // threshold tables (the tables only from gas ECU release F); Standard:
  // the channel's curve and table.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // Becoming active: the channel's sections from the device state, the
  // time chart empty.
  void UpdateUI(bool PageActive);
  // On the main timer: the device's loss is noted for the chart.
  void UpdateCyclicValues() { WatchDevice(); }

 private:
  TModuleAIO& Module() const;
  TUIStateAIO& UIState() const;
  const TAIOChannel& ChannelVars() const { return AIOChannel(FChannel); }
  TAIOUIVar SelColVar() const;
  TAIOUIVar SelRowVar() const;
  TAIOUIVar SelThresholdVar() const;
  TSectionName EmulationSection() const;
  TSectionName RectSection() const;
  bool ReadSettings();
  bool WriteSettings();
  // A device that comes back after being lost starts an empty chart.
  bool WatchDevice();

  TLogic& FLogic;
  int FChannel;
  int FDragPoint = -1;
  int FSelCol1 = 0, FSelRow1 = 0, FSelCol2 = 0, FSelRow2 = 0;
  TEmulationSampleRing FSamples;
  bool FDeviceLost = false;
};

}  // namespace trel
