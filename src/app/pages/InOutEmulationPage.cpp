/*
 * Implements one channel's analog emulation page. The input-mode and emulation-type choices pick
 * the view, the linear points are picked and dragged on the chart, a rectangular selection writes
 * one value into a block of thresholds, and a ring of samples feeds the time chart. Every setting
 * lives in the unit's user-interface state, which is filled from the device state when the page
 * becomes active and is exchanged with the device by the settings buttons. Pick must come before
 * Drag, and SelectCells sets the block that SetSelectedThreshold fills.
 */
#include "app/pages/InOutEmulationPage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/aio/AIOLayouts.h"
#include "devices/aio/AIOTexts.h"
#include "devices/aio/ModuleAIO.h"

namespace trel {

namespace {

// ChooseInputType stores item i of this list as input type i + 1, so its five items cover the
// values 1 to 5.
constexpr const char* kInputTypes[] = {
    TrNoop("Disabled"), TrNoop("0 - 1 V"),     TrNoop("0 - 5 V"),
    TrNoop("5 - 0 V"),  TrNoop("0.8 - 1.6 V"),
};
// The page offers the types up to EZP; the fuel-pump view comes only from
// the unit's settings.
constexpr int kOfferedEmulationTypes = 4;
// These are the counts of the two lists; ChooseInputType and ChooseEmulationType refuse indices at
// or beyond them.
constexpr int kInputTypeCount = static_cast<int>(std::size(kInputTypes));
constexpr int kEmulationTypeCount = kOfferedEmulationTypes;

// How the editors name the release the threshold tables come with.
constexpr const char* kRectReleaseShown = "4.0F";

// Snaps to the nearest multiple of kDragStep; for example 1.23 V gives round(12.3) = 12, so 1.2 V.
double RoundedToStep(double Value) {
  return std::round(Value / TPageInOutEmulation::kDragStep) * TPageInOutEmulation::kDragStep;
}

}  // namespace

// ---------------------------------------------------------------------------

void TEmulationSampleRing::Add(const TEmulationSample& Sample) {
  // While the ring is not full, the new sample goes just past the newest one; for example with
  // FFirst 3 and FCount 5 it lands in slot 8.
  if (FCount < kCapacity) {
    FSamples[(FFirst + FCount++) % kCapacity] = Sample;
    return;
  }
  // Once the ring is full, the oldest slot is overwritten and FFirst advances, so the ring keeps
  // the newest kCapacity samples in order.
  FSamples[FFirst] = Sample;
  FFirst = (FFirst + 1) % kCapacity;
}

// Index 0 is the oldest sample; callers keep Index below Size(), as ChartSamples does.
const TEmulationSample& TEmulationSampleRing::operator[](std::size_t Index) const {
  return FSamples[(FFirst + Index) % kCapacity];
}

// ---------------------------------------------------------------------------

const TPageInOutEmulation::TCaptions TPageInOutEmulation::kCaptions{
    TrNoop("Input type:"),
    TrNoop("Emulation Type"),
    TrNoop("EMULATION DISABLED"),
    TrNoop("Emulation points [V]"),
    TrNoop("Threshold"),
    TrNoop("Value"),
    TrNoop("Output - low:"),
    TrNoop("Output - high:"),
    TrNoop("Emulation values [V]"),
    TrNoop("MAP [bar]"),
    TrNoop("RPM"),
    TrNoop("Fuel Pump Emulation [V]"),
    TrNoop("Selected lambda threshold:"),
    "[V]",
};

// Any channel other than 2 becomes 1, so every channel-dependent lookup below has only two cases.
TPageInOutEmulation::TPageInOutEmulation(TLogic& Logic, int Channel)
    : FLogic(Logic), FChannel(Channel == 2 ? 2 : 1) {}

std::string TPageInOutEmulation::PageName() const {
  return "PageInOutEmulation" + std::to_string(FChannel);
}

TModuleAIO& TPageInOutEmulation::Module() const { return FLogic.Modules().ModuleAIO(); }

TUIStateAIO& TPageInOutEmulation::UIState() const { return Module().UIStateAIO(); }

TAIOUIVar TPageInOutEmulation::SelColVar() const {
  return FChannel == 1 ? auLocalLam1RectangularSelCol : auLocalLam2RectangularSelCol;
}

TAIOUIVar TPageInOutEmulation::SelRowVar() const {
  return FChannel == 1 ? auLocalLam1RectangularSelRow : auLocalLam2RectangularSelRow;
}

TAIOUIVar TPageInOutEmulation::SelThresholdVar() const {
  return FChannel == 1 ? auLocalLam1RectangularSelThreshold : auLocalLam2RectangularSelThreshold;
}

TSectionName TPageInOutEmulation::EmulationSection() const {
  return FChannel == 1 ? snAIOLam1Emulation : snAIOLam2Emulation;
}

TSectionName TPageInOutEmulation::RectSection() const {
  return FChannel == 1 ? snAIOLam1EmuRect : snAIOLam2EmuRect;
}

// ---------------------------------------------------------------------------
// Input and emulation type.

std::vector<std::string> TPageInOutEmulation::InputTypeItems() {
  std::vector<std::string> items;
  for (const char* text : kInputTypes) items.push_back(Tr(text));
  return items;
}

std::vector<std::string> TPageInOutEmulation::EmulationTypeItems() {
  std::vector<std::string> items;
  // Only the first kOfferedEmulationTypes types are listed, so the fuel-pump type can be shown but
  // not chosen here.
  for (int type = 0; type < kOfferedEmulationTypes; ++type)
    items.push_back(Tr(AIOEmulationTypeText(type)));
  return items;
}

bool TPageInOutEmulation::ChooseInputType(int ItemIndex) {
  if (ItemIndex < 0 || ItemIndex >= kInputTypeCount) return false;
  UIState().Var(ChannelVars().InputType).SetIntValue(ItemIndex + 1);
  return true;
}

bool TPageInOutEmulation::ChooseEmulationType(int ItemIndex) {
  if (ItemIndex < 0 || ItemIndex >= kEmulationTypeCount) return false;
  // The emulation type is stored as the item index itself, unlike the input type.
  UIState().Var(ChannelVars().EmulationType).SetIntValue(ItemIndex);
  return true;
}

TEmulationView TPageInOutEmulation::ViewOf(int EmulationType) {
  // Any value not listed here falls to Disabled.
  switch (EmulationType) {
    case aioEmuLinear:
      return TEmulationView::Linear;
    case aioEmuRectangular:
      return TEmulationView::Rectangular;
    case aioEmuEZP:
      return TEmulationView::Empty;
    case aioEmuFuelPump:
      return TEmulationView::FuelPump;
    default:
      return TEmulationView::Disabled;
  }
}

TEmulationView TPageInOutEmulation::View() const {
  return ViewOf(UIState().Var(ChannelVars().EmulationType).IntValue());
}

// ---------------------------------------------------------------------------
// The curve.

TAIOVoltageRange TPageInOutEmulation::InputRange() const {
  return AIOInputRange(UIState().Var(ChannelVars().InputType).IntValue());
}

std::vector<TPageInOutEmulation::TPoint> TPageInOutEmulation::Points() const {
  // Only the linear and fuel-pump views have points; the others yield an empty list, so Pick finds
  // nothing there.
  std::size_t count = 0;
  if (View() == TEmulationView::Linear) count = kLamEmuModelPoints;
  if (View() == TEmulationView::FuelPump) count = 2;
  std::vector<TPoint> points;
  const TAIOChannel& c = ChannelVars();
  for (std::size_t p = 0; p < count; ++p)
    points.push_back({UIState().Var(c.X[p]).DoubleValue(), UIState().Var(c.Y[p]).DoubleValue()});
  return points;
}

std::vector<TPageInOutEmulation::TPoint> TPageInOutEmulation::CurveSamples(int Count) const {
  // A Count below 1 returns nothing, which also keeps the division by Count below away from zero.
  if (Count < 1) return {};
  const TAIOChannel& c = ChannelVars();
  std::array<double, kLamEmuModelPoints> xs{}, ys{};
  for (int p = 0; p < kLamEmuModelPoints; ++p) {
    xs[p] = UIState().Var(c.X[p]).DoubleValue();
    ys[p] = UIState().Var(c.Y[p]).DoubleValue();
  }
  const TAIOVoltageRange range = InputRange();
  std::vector<TPoint> samples;
  // For Count 4 and an input range of 0 to 5 V the x values are 0, 1.25, 2.5, 3.75 and 5, each
  // paired with the curve's value there.
  for (int i = 0; i <= Count; ++i) {
    const double x = range.Low + (range.High - range.Low) * i / Count;
    samples.push_back({x, AIOLinearCurve(xs, ys, x)});
  }
  return samples;
}

int TPageInOutEmulation::Pick(double X, double Y) {
  // The drag ends first, so a press that misses every point leaves nothing dragged.
  FDragPoint = -1;
  const std::vector<TPoint> points = Points();
  // The last point first: where points lie on one another, the one drawn
  // on top is taken.
  for (int p = static_cast<int>(points.size()) - 1; p >= 0; --p) {
    const TPoint& point = points[static_cast<std::size_t>(p)];
    // The pick area is a square of 2 x kPickDistance volts around the point, tested on X and Y
    // separately.
    if (std::abs(X - point.X) <= kPickDistance && std::abs(Y - point.Y) <= kPickDistance) {
      FDragPoint = p;
      break;
    }
  }
  return FDragPoint;
}

bool TPageInOutEmulation::Drag(double X, double Y) {
  if (FDragPoint < 0) return false;
  const TAIOVoltageRange range = InputRange();
  const TAIOChannel& c = ChannelVars();
  const auto p = static_cast<std::size_t>(FDragPoint);
  bool changed = false;
  for (const auto& [variable, value] : {std::pair{c.X[p], X}, std::pair{c.Y[p], Y}}) {
    // Rounding comes before clamping, so the result stays inside the range; for a 0 to 1 V range,
    // X 1.07 rounds to 1.1 and is clamped to 1.0.
    const double wanted = std::clamp(RoundedToStep(value), range.Low, range.High);
    TVariable& v = UIState().Var(variable);
    // Differences within kDragStep/100, that is 0.001 V, count as unchanged, so a cursor that does
    // not move causes no writes.
    if (!v.Diffrent(wanted, kDragStep / 100)) continue;
    // The state keeps the point between its neighbours.
    v.SetDoubleValue(wanted);
    changed = true;
  }
  return changed;
}

// ---------------------------------------------------------------------------
// The threshold table.

std::vector<std::string> TPageInOutEmulation::MapHeads() const {
  // The heads come from consecutive state variables, starting at the channel's first range
  // variable.
  const TAIOStateVar first = FChannel == 1 ? avLam1EmuRectMapRange : avLam2EmuRectMapRange;
  std::vector<std::string> heads;
  for (int m = 0; m < kLamEmuRectMapRanges; ++m)
    heads.push_back(UIState().Var(AIOAt(first, m)).Formatted());
  return heads;
}

std::vector<std::string> TPageInOutEmulation::RpmHeads() const {
  const TAIOStateVar first = FChannel == 1 ? avLam1EmuRectRpmRange : avLam2EmuRectRpmRange;
  std::vector<std::string> heads;
  for (int r = 0; r < kLamEmuRectRpmRanges; ++r)
    heads.push_back(std::to_string(std::lround(UIState().Var(AIOAt(first, r)).DoubleValue())));
  return heads;
}

double TPageInOutEmulation::Threshold(int Col, int Row) const {
  // Cells outside the table read as 0 without touching the state.
  if (Col < 0 || Col >= kLamEmuRectRpmRanges || Row < 0 || Row >= kLamEmuRectMapRanges) return 0;
  return UIState().Var(AIOThreshold(FChannel, Row, Col)).DoubleValue();
}

bool TPageInOutEmulation::SelectCells(int Col1, int Row1, int Col2, int Row2) {
  // All four coordinates are checked before any is stored, so a bad cell leaves the previous
  // selection intact.
  for (int col : {Col1, Col2})
    if (col < 0 || col >= kLamEmuRectRpmRanges) return false;
  for (int row : {Row1, Row2})
    if (row < 0 || row >= kLamEmuRectMapRanges) return false;
  FSelCol1 = Col1;
  FSelRow1 = Row1;
  FSelCol2 = Col2;
  FSelRow2 = Row2;
  TUIStateAIO& ui = UIState();
  // The user-interface variables get only the start cell and its threshold, which the editor
  // shows.
  ui.UIVar(SelColVar()).SetIntValue(Col1);
  ui.UIVar(SelRowVar()).SetIntValue(Row1);
  ui.UIVar(SelThresholdVar()).SetDoubleValue(Threshold(Col1, Row1));
  return true;
}

bool TPageInOutEmulation::SetSelectedThreshold(double Value) {
  if (!RectangularGate().Enabled) return false;
  // A value a threshold's byte cannot carry (typed in the editor) is
  // refused here: the variable would raise it out of the page.
  TUIStateAIO& ui = UIState();
  // The limits are taken from the table's first cell and applied to the whole selection.
  const bool fits = ui.Var(AIOThreshold(FChannel, 0, 0)).WithinLimits(Value);
  if (fits)
    for (int row = std::min(FSelRow1, FSelRow2); row <= std::max(FSelRow1, FSelRow2); ++row)
      for (int col = std::min(FSelCol1, FSelCol2); col <= std::max(FSelCol1, FSelCol2); ++col)
        ui.Var(AIOThreshold(FChannel, row, col)).SetDoubleValue(Value);
  // The editor shows what the table holds: the kept value, or the new one
  // rounded to the byte's steps.
  ui.UIVar(SelThresholdVar()).SetDoubleValue(Threshold(FSelCol1, FSelRow1));
  return fits;
}

TReleaseGate TPageInOutEmulation::RectangularGate() const {
  TReleaseGate gate;
  // An incompatible unit gets the default gate, without the release check or the hint.
  if (!Module().ModuleCompatible()) return gate;
  gate.Enabled = Module().CheckMinReleaseTrel(kAIORectRelease);
  gate.Hint = Tr("Available from version:") + " " + kRectReleaseShown;
  return gate;
}

// ---------------------------------------------------------------------------
// The time chart.

bool TPageInOutEmulation::WatchDevice() {
  if (!Module().ModuleCompatible()) {
    // The loss is only remembered here; the chart is cleared when the device returns.
    FDeviceLost = true;
    return false;
  }
  // The clearing happens once, on the first call after the loss, before FDeviceLost is reset.
  if (FDeviceLost) FSamples.Clear();
  FDeviceLost = false;
  return true;
}

void TPageInOutEmulation::FastCyclicStep(std::uint32_t Tick) {
  // While the unit is incompatible no samples are taken, and on its return the old ones are
  // dropped.
  if (!WatchDevice()) return;
  const TAIOChannel& c = ChannelVars();
  TEmulationSample sample;
  {
    // Input and output are read together under the variables' section, so no write made under that
    // section falls between the two reads.
    const std::lock_guard lock(TVariable::AtomicSection());
    sample.Input = UIState().Var(c.Input).DoubleValue();
    sample.Output = UIState().Var(c.Output).DoubleValue();
  }
  sample.Tick = Tick;
  FSamples.Add(sample);
}

std::vector<TEmulationSample> TPageInOutEmulation::ChartSamples() const {
  std::vector<TEmulationSample> samples;
  if (FSamples.Size() == 0) return samples;
  // The window is measured back from the newest tick: with newest at 5000 after a wrap, a sample
  // at 4294967000 is 5296 ms old and is kept.
  const std::uint32_t newest = FSamples[FSamples.Size() - 1].Tick;
  for (std::size_t i = 0; i < FSamples.Size(); ++i)
    // Unsigned difference: the window holds across the tick counter's wrap.
    if (newest - FSamples[i].Tick <= kTimeWindowMs) samples.push_back(FSamples[i]);
  return samples;
}

bool TPageInOutEmulation::TimeChartVisible() const {
  const TAIOChannel& c = ChannelVars();
  return UIState().Var(c.InputType).IntValue() > 0 &&
         UIState().Var(c.EmulationType).IntValue() != aioEmuNone;
}

// ---------------------------------------------------------------------------
// Page operations.

bool TPageInOutEmulation::ReadSettings() {
  TModuleAIO& aio = Module();
  // The general settings and this channel's emulation section are read first, and a failure stops
  // before the tables.
  if (!aio.ReadConfig({snAIOSettings, EmulationSection()})) return false;
  // Below the threshold-table release the read counts as done without any table.
  if (!aio.CheckMinReleaseTrel(kAIORectRelease)) return true;
  // Both channels' tables are read whichever channel the page shows, the second only if the first
  // succeeded.
  return aio.ReadLam1EmuRect() && aio.ReadLam2EmuRect();
}

bool TPageInOutEmulation::WriteSettings() {
  TModuleAIO& aio = Module();
  if (!aio.WriteConfig({snAIOSettings, EmulationSection()})) return false;
  if (!aio.CheckMinReleaseTrel(kAIORectRelease)) return true;
  return aio.WriteLam1EmuRect() && aio.WriteLam2EmuRect();
}

bool TPageInOutEmulation::SettingsAction(TSettingsButton Button, bool Perform) {
  if (Button == sbStandard) {
    if (!FLogic.AuthorizedStandardAction()) return false;
    // Standard covers only this channel's curve and table, not the shared settings section.
    if (Perform) FLogic.SetStandardSettings({EmulationSection(), RectSection()});
    return true;
  }
  if (!FLogic.AuthorizedAction() || !Module().ModuleCompatible()) return false;
  if (!Perform) return true;
  const TLongOperation operation(FLogic, "TPageInOutEmulation.SettingsAction");
  // The long operation and the manager's section are held for the whole transfer, tables included.
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Button == sbWrite ? WriteSettings() : ReadSettings();
}

void TPageInOutEmulation::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  // The chart is emptied before the copy, so samples from before the page was shown never mix with
  // new ones.
  FSamples.Clear();
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState({snAIOSettings, EmulationSection(), RectSection()},
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
