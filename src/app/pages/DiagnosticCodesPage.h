#pragma once

// The gas ECU's diagnostic errors page without its widgets: the error list
// and the freeze frame of the selected row, what the page asks the poll
// worker for, the columns' widths, the release gates of the freeze frame's
// lines, and opening the reactions dialog from a row. The page draws what
// this gives (LED images for the flash codes, check boxes for the present
// marks).

#include <array>
#include <string>
#include <vector>

#include "app/pages/BaseView.h"
#include "devices/gas_ecu/DiagnosticErrors.h"

namespace trel {

class TLogic;
class TModuleTrel;

struct TFreezeFramePanel {
  bool Visible = false;  // the selected row has a frame
  std::string Caption;   // "Freeze frame for selected error:" / "No freeze frame"
  std::vector<TFreezeFrameLine> Lines;
};

class TDiagnosticCodesPage {
 public:
  explicit TDiagnosticCodesPage(TLogic& Logic);

  // The errors are polled while the page is shown.
  void SetThreadOptions(bool PageActive);
  // The errors and freeze frames from the device state, the list rebuilt.
  void UpdateUI(bool PageActive);
  // After a language change: the texts of the list again.
  void RetranslateUI() { Rebuild(); }
  // The page has no settings of its own.
  bool SettingsAction(TSettingsButton /*Button*/, bool /*Perform*/) { return false; }

  const TDiagnosticErrorList& List() const { return FList; }
  // Shown over the list when no error has occurred; empty otherwise.
  std::string EmptyText() const;
  // Column widths at the list's current client width, scaled from those
  // of its first size.
  static std::array<int, kErrorListColumns.size()> ColumnWidths(int ClientWidth, int CreatedWidth);
  // The frame of list row Row (-1: none selected).
  TFreezeFramePanel FreezeFramePanel(int Row) const;

  // The freeze frame's temperatures and loads (release C) and its gas
  // level (release K) of a connected ECU; off-line both show.
  TReleaseGate TemperaturesAndLoadsGate() const;
  TReleaseGate GasLevelGate() const;

  // A double click or "Action settings" on list row Row: with the command
  // enabled and an error in the row, the dialog opens at that error.
  bool OpenReactionsDialog(int Row, bool ActionEnabled);

 private:
  TModuleTrel& Module() const;
  void Rebuild();

  TLogic& FLogic;
  TDiagnosticErrorList FList;
};

}  // namespace trel
