/*
 * Turns the gas ECU's error and freeze-frame sections into the list the diagnostic codes page
 * shows. UpdateUI copies both sections from the device state and then rebuilds FList from the
 * module's user-interface state. EmptyText, FreezeFramePanel and OpenReactionsDialog all read that
 * cached list, so they reflect the last rebuild rather than the live state. A row is handed to the
 * reactions dialog by writing its error number into LocalEditErrorAction, which that dialog reads
 * and then clears.
 */
#include "app/pages/DiagnosticCodesPage.h"

#include <cmath>
#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

TDiagnosticCodesPage::TDiagnosticCodesPage(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TDiagnosticCodesPage::Module() const { return FLogic.Modules().ModuleTrel(); }

// Only the error-codes bit is added or removed; every other option the poll worker already has is
// kept as it was.
void TDiagnosticCodesPage::SetThreadOptions(bool PageActive) {
  TManager& manager = FLogic.Manager();
  const TThreadOptions errors = ThreadOption(optErrorsCodes);
  manager.SetThreadOptions(PageActive ? manager.ThreadOptions() | errors
                                      : manager.ThreadOptions() & ~errors);
}

void TDiagnosticCodesPage::UpdateUI(bool PageActive) {
  if (PageActive) {
    // The manager's atomic section is held for the whole copy, so no other holder of that mutex
    // can change the two sections partway through.
    const std::lock_guard lock(FLogic.Manager().AtomicSection());
    FLogic.Modules().CopySectionsFromDevState({snAppErrors, snAppFreezeFrame},
                                              TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
  }
  // The list is rebuilt even when the page is inactive, from whatever the user-interface state
  // already holds.
  Rebuild();
}

void TDiagnosticCodesPage::Rebuild() { FList = BuildDiagnosticErrorList(Module().UIStateTrel()); }

std::string TDiagnosticCodesPage::EmptyText() const {
  return FList.Rows.empty() ? Tr(kNoRegisteredErrorsText) : std::string();
}

std::array<int, kErrorListColumns.size()> TDiagnosticCodesPage::ColumnWidths(int ClientWidth,
                                                                             int CreatedWidth) {
  std::array<int, kErrorListColumns.size()> widths{};
  // A list never shown yet keeps the widths it was made with.
  const double ratio = CreatedWidth > 0 ? static_cast<double>(ClientWidth) / CreatedWidth : 1.0;
  for (std::size_t c = 0; c < widths.size(); ++c)
    widths[c] = static_cast<int>(std::lround(kErrorListColumns[c].Width * ratio));
  return widths;
}

TFreezeFramePanel TDiagnosticCodesPage::FreezeFramePanel(int Row) const {
  TFreezeFramePanel panel;
  // A row of -1 or one past the end gives frame -1, so the panel stays hidden and shows the "no
  // freeze frame" caption with no lines.
  const bool inList = Row >= 0 && Row < static_cast<int>(FList.Rows.size());
  const int frame = inList ? FList.Rows[static_cast<std::size_t>(Row)].FreezeFrame : -1;
  panel.Visible = frame >= 0;
  panel.Caption = Tr(panel.Visible ? kFreezeFrameCaptionText : kNoFreezeFrameText);
  if (panel.Visible) panel.Lines = FreezeFrameLines(Module().UIStateTrel(), frame);
  return panel;
}

TReleaseGate TDiagnosticCodesPage::TemperaturesAndLoadsGate() const {
  return FLogic.GasEcuReleaseGate("C", "4.0C");
}

TReleaseGate TDiagnosticCodesPage::GasLevelGate() const {
  return FLogic.GasEcuReleaseGate("K", "4.0K, 5.0K");
}

bool TDiagnosticCodesPage::OpenReactionsDialog(int Row, bool ActionEnabled) {
  // A disabled command or an out-of-range row writes nothing and returns false.
  if (!ActionEnabled || Row < 0 || Row >= static_cast<int>(FList.Rows.size())) return false;
  Module()
      .UIStateTrel()
      .UIVar(tuLocalEditErrorAction)
      .SetIntValue(FList.Rows[static_cast<std::size_t>(Row)].Number);
  // The error number is stored even when no handler is set, and the call still reports success.
  if (FLogic.OnDiagnosticErrorSettings) FLogic.OnDiagnosticErrorSettings();
  return true;
}

}  // namespace trel
