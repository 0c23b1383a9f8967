/*
 * Drives the gas ECU's calibration map page. Combo boxes and check boxes are bound to
 * configuration variables through a static table, and each choice for the engine-speed window is
 * checked against the ECU's release before it is edited. The fit-ratio, adaptation-table and
 * auto-verification queries read the module's user-interface state live, keeping no copy. The
 * settings buttons and UpdateUI move the calibration map section through the device state under
 * the manager's atomic section. PollMaps turns the background reading of both maps on or off with
 * the page.
 */
#include "app/pages/MapPage.h"

#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/ReleaseRefusal.h"
#include "devices/TextFormat.h"
#include "devices/ThreadOptions.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/Variable.h"

namespace trel {

namespace {

using K = TConfigBind;

// The single section that Read, Write, Standard and UpdateUI act on.
const TSectionNames kSections{snAppCalibrMap};

// clang-format off
constexpr TConfigBindingRow kRows[] = {
    {"MinRpmForMap",               "CmBMinRpmForMap",          K::Chosen},
    {"MaxRpmForMap",               "CmBMaxRpmForMap",          K::Chosen},
    {"OptionRotatingBaseMaps",     "ChBRotatingMap",           K::Check},
    {"OptionBlockPetrolBaseMap",   "ChBBlockPetrol",           K::Check},
    {"OptionLimitPcolPoints",      "ChBLimitPcolPoints",       K::Check},
    {"OptionMapAdaptationEnabled", "ChBMapAdaptationEnabled",  K::Check},
    {"OptionMapAdaptationLocked",  "ChBMapAdaptationLocked",   K::Check},
};

// The petrol RPM maps behind the adaptation table's columns.
constexpr TTrelStateVar kBandMaps[TMapPage::kAdaptColumns] = {
    tvMapPetrolPoint2000, tvMapPetrolPoint3000, tvMapPetrolPoint4000,
    tvMapPetrolPoint5000, tvMapPetrolPoint6000};
// clang-format on

constexpr std::size_t kBandPoints = 10;
constexpr double kHighPcol = 0.6;  // bar: rows 0 and 1 lie at or below it
// Rows 0 and 1 form the low-pressure class; rows 2 to 4 form the high one.
constexpr int kLowRows = 2;

// Decides the pressure class of a table row from its index.
bool HighRow(int Row) { return Row >= kLowRows; }

// Collects 80 points of a map as (local Pcol, Tb) pairs. Each point spans mapFieldCount variables,
// so point i starts at i * mapFieldCount. The number of filled points is passed on separately, as
// the last point index.
std::vector<TMapSample> Samples(TUIStateTrel& State, TTrelStateVar Map) {
  std::vector<TMapSample> samples;
  for (std::size_t i = 0; i < 80; ++i)
    samples.push_back({State.Var(Map, i * mapFieldCount + mapLocalPcol).DoubleValue(),
                       State.Var(Map, i * mapFieldCount + mapTb).DoubleValue()});
  return samples;
}

}  // namespace

TMapPage::TMapPage(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TMapPage::Module() const { return FLogic.Modules().ModuleTrel(); }

TUIStateTrel& TMapPage::State() const { return Module().UIStateTrel(); }

std::span<const TConfigBindingRow> TMapPage::Bindings() { return kRows; }

// A linear search by control name; an unknown control gives null.
const TConfigBindingRow* TMapPage::FindBinding(std::string_view Control) {
  for (const TConfigBindingRow& row : kRows)
    if (row.Control == Control) return &row;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The collection window.

bool TMapPage::ChooseRpm(std::string_view Control, const char* Refused, int Item) {
  // An unknown control, a control without an option list, or an item outside the list refuses the
  // choice without any message.
  const TConfigBindingRow* row = FindBinding(Control);
  const TOptionList* list = row ? ConfigOptionList(*row) : nullptr;
  if (!list || Item < 0 || Item >= static_cast<int>(list->Items.size())) return false;
  const TOptionItem& item = list->Items[static_cast<std::size_t>(Item)];
  TVariable& variable = *State().VariableByName(row->Variable);
  // Refused is the speed range shown in the warning, followed by a blank line.
  // RefusedBeforeRelease weighs the item's Since release, and a refused choice leaves the variable
  // as stored.
  if (RefusedBeforeRelease(FLogic, variable, item.Since, std::string(Refused) + "\r\n\r\n"))
    return false;
  // The value stored is the item's Value, not its index.
  FLogic.UIState().EditVariable(variable, item.Value);
  return true;
}

// Each string is the speed range that the refusal names for its list.
bool TMapPage::ChooseMinRpm(int Item) { return ChooseRpm("CmBMinRpmForMap", "1000 - 1400", Item); }

bool TMapPage::ChooseMaxRpm(int Item) { return ChooseRpm("CmBMaxRpmForMap", "1000 - 1500", Item); }

// ---------------------------------------------------------------------------
// The adaptation limit.

bool TMapPage::SetAdaptationLimit(int Limit) {
  TVariable& limit = State().Var(tvMapAdaptMaxCorr);
  // A locked ECU or a limit outside 0..127 is refused. Forcing the binding events puts the stored
  // limit back into the edit before the beep.
  if (FLogic.GasEcuLocked() || Limit < 0 || Limit > 127) {
    FLogic.Bindings().ForceBindingEvents(limit);
    if (FLogic.OnBeep) FLogic.OnBeep();
    return false;
  }
  // The new limit goes to the ECU at once, as a long operation under the manager's atomic section;
  // the result is whether the update succeeded.
  const TLongOperation operation(FLogic, "TMapPage.SetAdaptationLimit");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Module().UpdateMosaMaxCorr(Limit);
}

// ---------------------------------------------------------------------------
// Fit ratio.

TFitRatio TMapPage::FitRatio() const {
  TUIStateTrel& state = State();
  // TVariable's atomic section keeps both maps and their last indices from changing between the
  // four reads.
  const std::lock_guard variables(TVariable::AtomicSection());
  return ComputeFitRatio(
      Samples(state, tvMapPetrolPoint), state.UIVar(tuLocalLastPetrolMapPointIdx).IntValue(),
      Samples(state, tvMapGasPoint), state.UIVar(tuLocalLastGasMapPointIdx).IntValue());
}

std::string TMapPage::FitRatioText() const {
  const TFitRatio ratio = FitRatio();
  // An invalid ratio gives an empty label. Otherwise the percentage has one decimal and the mean
  // two.
  if (!ratio.Valid) return {};
  return StrFormat("Fit ratio = %.1f%%, %.2f", ratio.Percent(), ratio.Mean);
}

// ---------------------------------------------------------------------------
// Adaptation table.

TMapPage::TCellPoints TMapPage::AdaptationPoints(int Row, int Column) const {
  // Low rows want 4 points and high rows 6. An unknown column keeps that target with a count of 0,
  // so the hint never divides by zero.
  TCellPoints cell{0, HighRow(Row) ? 6 : 4};
  if (Column < 0 || Column >= kAdaptColumns) return cell;
  const TTrelStateVar map = kBandMaps[Column];
  const TUIStateTrel& state = State();
  // Only the first kBandPoints points of the band map are scanned.
  for (std::size_t i = 0; i < kBandPoints; ++i) {
    const double tb = state.Var(map, i * mapFieldCount + mapTb).DoubleValue();
    const double pcol = state.Var(map, i * mapFieldCount + mapLocalPcol).DoubleValue();
    // A point with a zero Tb or a zero Pcol is skipped.
    if (tb == 0 || pcol == 0) continue;
    // A point counts for a high row when its Pcol is above 0.6 bar, and for a low row otherwise; a
    // Pcol of exactly 0.6 counts as low.
    if ((pcol > kHighPcol) == HighRow(Row)) ++cell.Count;
  }
  return cell;
}

std::string TMapPage::AdaptationHint(int Row, int Column) const {
  const TCellPoints cell = AdaptationPoints(Row, Column);
  const bool high = HighRow(Row);
  // The percentage uses integer division: 5 of 6 points shows 83%. Counts may exceed the target,
  // so 8 of 6 shows 133%.
  return StrFormat("%s (%s %.1f [%s])  -  %s:  %d / %d  (%d%%)",
                   (high ? Tr("HIGH Pcol") : Tr("LOW Pcol")).c_str(), high ? ">" : "<=", kHighPcol,
                   Tr("bar").c_str(), Tr("Petrol map points").c_str(), cell.Count, cell.Target,
                   cell.Count * 100 / cell.Target);
}

// ---------------------------------------------------------------------------
// Auto-verification and sound.

bool TMapPage::AutoVerifyShown() const {
  const TUIStateTrel& state = State();
  // The panel needs a compatible module, the option enabled and an idle point ready; after that,
  // the system state decides.
  if (!Module().ModuleCompatible() || state.UIVar(tuOptionAutoVerifyEnabled).IntValue() == 0 ||
      state.Var(tvIdlePointIsReady).IntValue() <= 0)
    return false;
  const int system = state.Var(tvRealSystemState).IntValue();
  // levelLeds is set when any of bits 1 to 4 (mask 0x1E) of the panel outputs is set.
  const bool levelLeds = (state.Var(tvRealPanelOutputs).IntValue() & 0x1E) != 0;
  // State 5 shows the panel outright; state 3 also needs no malfunction and levelLeds set.
  return system == 5 ||
         (system == 3 && state.UIVar(tuRealMalfunction).IntValue() == 0 && levelLeds);
}

bool TMapPage::SoundDue() const {
  const TUIStateTrel& state = State();
  // No beep is due without a compatible module, with Tred below 40, or while the state's RPM
  // base-map beep is off.
  if (!Module().ModuleCompatible() || state.Var(tvRealTred).DoubleValue() < 40 ||
      !state.RpmBaseMapBeep())
    return false;
  // Without the auto-verification panel, the beep is due whenever these conditions hold.
  if (!AutoVerifyShown()) return true;
  const double pcol = state.Var(tvRealPcol).DoubleValue();
  // With the panel shown, Pcol must also lie in the half-open range [min, max): a Pcol equal to
  // the max gives no beep.
  return state.UIVar(tuLocalAutoVerifyPcolMin).DoubleValue() <= pcol &&
         pcol < state.UIVar(tuLocalAutoVerifyPcolMax).DoubleValue();
}

// ---------------------------------------------------------------------------
// Settings.

bool TMapPage::SettingsAction(TSettingsButton Button, bool Perform) {
  // Standard needs only the standard authorisation and skips the compatibility check. With Perform
  // false the call only reports whether the button is allowed.
  if (Button == sbStandard) {
    if (!FLogic.AuthorizedStandardAction()) return false;
    if (Perform) FLogic.SetStandardSettings(kSections);
    return true;
  }
  if (!FLogic.AuthorizedAction() || !Module().ModuleCompatible()) return false;
  if (!Perform) return true;
  // The calibration read or write runs as a long operation while the manager's atomic section is
  // held.
  const TLongOperation operation(FLogic, "TMapPage.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Button == sbWrite ? Module().WriteCalibrationParams(kSections)
                           : Module().ReadCalibrationParams(kSections);
}

void TMapPage::PollMaps(TLogic& Logic, bool PageActive) {
  TManager& manager = Logic.Manager();
  // Both map options are set or cleared together; all other thread options keep their state.
  const TThreadOptions maps = ThreadOption(optMapPetrol) | ThreadOption(optMapGas);
  const TThreadOptions options = manager.ThreadOptions();
  manager.SetThreadOptions(PageActive ? options | maps : options & ~maps);
}

void TMapPage::UpdateUI(bool PageActive) {
  // Only an active page refreshes its section, using both the read-only and the write-only copy
  // options.
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState(kSections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
