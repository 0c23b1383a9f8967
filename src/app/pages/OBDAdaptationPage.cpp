/*
 * Reads and writes the OBD client's adaptation settings through the OBD module. When the gas ECU
 * is compatible and passes the module's minimum-release check, it also handles that ECU's two
 * adaptation tables through the gas ECU module. Device work runs under a long operation and the
 * manager's atomic section. Each table read or clear is followed by copying the table sections
 * from the device state. Static helpers build the trim window texts, the list values and the table
 * cell for an engine speed and an injection time; OperatingPoint feeds that last helper with the
 * gas ECU's live readings.
 */
#include "app/pages/OBDAdaptationPage.h"

#include <cmath>
#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"
#include "model/Variable.h"

namespace trel {

namespace {

const TSectionNames kSettings{snOBDSettings};
const TSectionNames kTables{snAppOBDAdaptTableB1, snAppOBDAdaptTableB2};

constexpr const char* kStFtCaption = TrNoop("STFT [%]:");
constexpr const char* kLtFtB1Caption = TrNoop("LTFT B1 [%]:");
constexpr const char* kLtFtB2Caption = TrNoop("LTFT B2 [%]:");

// Upper bounds of the tables' columns (r/min) and rows (whole ms); past
// the last bound the fifth column or row.
constexpr int kRpmColumnLast[] = {2000, 2999, 3999, 4999};
constexpr int kTbRowLast[] = {2, 5, 9, 13};

template <std::size_t N>
int BandOf(int Value, const int (&Last)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (Value <= Last[i]) return static_cast<int>(i) + 1;
  return static_cast<int>(N) + 1;
}

std::vector<int> Steps(int First, int Last, int Step) {
  // Covers First to Last inclusive; Steps(1000, 2500, 100) gives the 16 values from 1000 to 2500.
  std::vector<int> values;
  for (int v = First; v <= Last; v += Step) values.push_back(v);
  return values;
}

}  // namespace

TOBDAdaptationPage::TOBDAdaptationPage(TLogic& Logic) : FLogic(Logic) {}

TModuleOBD& TOBDAdaptationPage::OBD() const { return FLogic.Modules().ModuleOBD(); }
TModuleTrel& TOBDAdaptationPage::Trel() const { return FLogic.Modules().ModuleTrel(); }

bool TOBDAdaptationPage::Connected() const {
  return FLogic.Manager().Connected() && OBD().ModuleCompatible();
}

// The tables came with release C; an older gas ECU beside an adapter has
// none (the module keeps the adaptation off then).
bool TOBDAdaptationPage::GasEcuHasTables() const {
  return Trel().ModuleCompatible() && Trel().CheckMinReleaseVersion("C");
}

// --- Page protocol.

bool TOBDAdaptationPage::SettingsAction(TSettingsButton Button, bool Perform) {
  if (Button == sbStandard) {
    // Standard needs neither a connection nor the general authorisation, and sets the module's
    // standard values under the variables' lock.
    if (!FLogic.AuthorizedStandardAction()) return false;
    if (Perform) {
      const std::lock_guard variables(TVariable::AtomicSection());
      OBD().SetAdaptationStandard();
    }
    return true;
  }
  // Any other button is refused. With Perform false, only the authorisation and the connection
  // decide the answer.
  if (Button != sbRead && Button != sbWrite) return false;
  if (!FLogic.AuthorizedAction() || !Connected()) return false;
  if (!Perform) return true;
  const TLongOperation operation(FLogic, "TPageOBDAdaptation.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Button == sbWrite ? WriteSettings() : ReadSettings();
}

bool TOBDAdaptationPage::ReadSettings() {
  const bool settings = OBD().ReadConfig(kSettings);
  // The tables are read even when the settings failed: they come from
  // another device.
  const bool tables = !GasEcuHasTables() || ReadTables();
  // Without tables on the gas ECU, the tables count as read, so only the settings decide the
  // result.
  return settings && tables;
}

bool TOBDAdaptationPage::ReadTables() {
  // Bank 2 is read even when bank 1 failed, and the device state is copied either way, so the page
  // shows whatever did arrive.
  const bool b1 = Trel().ReadOBDAdaptTableB1();
  const bool b2 = Trel().ReadOBDAdaptTableB2();
  FLogic.Modules().CopySectionsFromDevState(kTables,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
  return b1 && b2;
}

bool TOBDAdaptationPage::WriteSettings() {
  bool clearTables = false;
  // WriteAdaptationSettings sets clearTables. A failed write returns at once; when no clear is
  // needed, or the gas ECU has no tables, a good write is the whole result.
  if (!OBD().WriteAdaptationSettings(clearTables)) return false;
  if (!clearTables || !GasEcuHasTables()) return true;
  // Both tables are cleared even when one clear fails: each left as it was
  // would keep corrections learnt under the option no longer in force.
  const bool b1 = Trel().DoAction(doACT_APP_clearOBDAdaptTableB1);
  const bool b2 = Trel().DoAction(doACT_APP_clearOBDAdaptTableB2);
  // The tables are read back so the page shows them cleared. The result is true only if both
  // clears and this read succeed.
  const bool shown = ReadTables();
  return b1 && b2 && shown;
}

void TOBDAdaptationPage::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // The two table sections and the OBD settings section are copied in one call.
  TSectionNames sections = kTables;
  sections.Include(snOBDSettings);
  FLogic.Modules().CopySectionsFromDevState(sections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

void TOBDAdaptationPage::SetThreadOptions(bool PageActive) {
  TManager& manager = FLogic.Manager();
  const TThreadOptions tables = ThreadOption(optOBDAdaptTableB1) | ThreadOption(optOBDAdaptTableB2);
  // Only the two table options are added or removed; every other thread option keeps its value.
  manager.SetThreadOptions(PageActive ? manager.ThreadOptions() | tables
                                      : manager.ThreadOptions() & ~tables);
}

// --- Trim windows.

std::string TOBDAdaptationPage::TrimWindowText(std::string_view Caption, int Base, int Range) {
  // With Base 2 and Range 5, the caption is followed by "   -3   -:-   7".
  return std::string(Caption) + "   " + std::to_string(Base - Range) + "   -:-   " +
         std::to_string(Base + Range);
}

TOBDTrimWindowTexts TOBDAdaptationPage::TrimWindowTexts(const TUIStateOBD& State) {
  const auto value = [&State](TOBDStateVar Index) { return State.Var(Index).IntValue(); };
  // The two long-term windows share one range but each bank has its own base.
  const int stRange = value(ovOBDAdaptStFtRange_EE);
  const int ltRange = value(ovOBDAdaptLtFtRange_EE);
  return {TrimWindowText(Tr(kStFtCaption), value(ovOBDAdaptStFtBase_EE), stRange),
          TrimWindowText(Tr(kLtFtB1Caption), value(ovOBDAdaptLtFtBaseB1_EE), ltRange),
          TrimWindowText(Tr(kLtFtB2Caption), value(ovOBDAdaptLtFtBaseB2_EE), ltRange)};
}

TOBDTrimWindowTexts TOBDAdaptationPage::TrimWindows() const {
  return TrimWindowTexts(OBD().UIStateOBD());
}

// --- Inversion panel.

bool TOBDAdaptationPage::InversionHighlighted() const {
  return OBD().UIStateOBD().UIVar(ouOBDConfig_1_EE_isCorrectionsInverted).IntValue() != 0;
}

std::optional<TColor> TOBDAdaptationPage::InversionPanelColour(bool Inverted) {
  if (!Inverted) return std::nullopt;
  return kInversionColour;
}

// --- Lists.

std::vector<int> TOBDAdaptationPage::MinRpmValues() { return Steps(1000, 2500, 100); }

std::vector<int> TOBDAdaptationPage::MinReducerTemperatureValues() { return Steps(15, 70, 5); }

std::vector<TOBDAdaptListItem> TOBDAdaptationPage::AdaptationTypes() {
  return {{1, Tr(kOBDAdaptTypeRpmAndTbText)}, {2, Tr(kOBDAdaptTypeRpmText)}};
}

// --- Operating point.

TOBDAdaptCell TOBDAdaptationPage::OperatingPointCell(int Rpm, double AvgTbMs) {
  // Whole milliseconds, as the gas ECU bands the time; a reading that is
  // no number counts as no time at all.
  const double whole = std::isfinite(AvgTbMs) ? std::floor(AvgTbMs) : 0.0;
  // The whole milliseconds are clamped to 0..1000 before banding. For example, 5.9 ms floors to 5,
  // which is row 2, and a non-number counts as 0, which is row 1.
  const int ms = whole < 0 ? 0 : whole > 1000 ? 1000 : static_cast<int>(whole);
  return {BandOf(Rpm, kRpmColumnLast), BandOf(ms, kTbRowLast)};
}

std::optional<TOBDAdaptCell> TOBDAdaptationPage::OperatingPoint() const {
  // Without a connection or without tables there is no cell; otherwise the gas ECU's live engine
  // speed and average Tb choose it.
  if (!FLogic.Manager().Connected() || !GasEcuHasTables()) return std::nullopt;
  const TUIStateTrel& state = Trel().UIStateTrel();
  return OperatingPointCell(state.Var(tvRealRPM).IntValue(), state.Var(tvRealAvgTb).DoubleValue());
}

}  // namespace trel
