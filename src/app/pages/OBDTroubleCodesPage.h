#pragma once

// The OBD trouble-codes page without its widgets: the two memos (the
// stored and pending codes; the freeze frame) redrawn from the OBD client's
// tables after a read, or the result of a clear in both, and the page's
// indicators (number of codes, freeze frame, check-engine lamp, the
// distance driven with the lamp on, the status of the read and clear jobs).
//
// The page keeps no data of its own: which result the memos show is the
// module's last error-codes action, so that a language change or a
// reopened page draws them again from the module's variables.

#include <string>
#include <vector>

#include "app/pages/BaseView.h"

namespace trel {

class TLogic;
class TModuleOBD;
class TUIStateOBD;

class TOBDTroubleCodesPage {
 public:
  static constexpr const char* kPageName = "PageOBDTroubleCodes";

  explicit TOBDTroubleCodesPage(TLogic& Logic);

  // Becoming active: the OBD sections from the device state; results of an
  // earlier job are greyed.
  void UpdateUI(bool PageActive);
  // On the main timer while shown: a new job empties the memos, a finished
  // one is drawn once.
  void UpdateCyclicValues();
  // The memos of the last action again, in the new language.
  void RetranslateUI();
  // Read, Write and Standard over the client's settings.
  bool SettingsAction(TSettingsButton Button, bool Perform);

  void DisplayOBDTroubleCodesTable();
  void DisplayOBDFreezeFrameTable();
  void DisplayOBDClearErrorsInfo();

  const std::vector<std::string>& CodesMemo() const { return FCodesMemo; }
  const std::vector<std::string>& FreezeFrameMemo() const { return FFreezeFrameMemo; }
  // The memos show the result of an earlier job (button-face colour instead
  // of the window's).
  bool MemosGreyed() const { return FMemosGreyed; }

  // ---- Indicators
  std::string NumberOfTroubleCodesText() const;
  // "PRESENT", "NONE", "-----" while not connected.
  std::string FreezeFrameText() const;
  bool CheckEngineLit() const;
  // The "from ... [km]" panel beside the lamp, and its value.
  bool MilDistanceVisible() const;
  std::string MilDistanceText() const;
  std::string TroubleCodesStatus() const;
  std::string PendingCodesStatus() const;
  std::string FreezeFrameStatus() const;
  std::string ClearErrorsStatus() const;

 private:
  TModuleOBD& Module() const;
  TUIStateOBD& UIState() const;
  bool Connected() const;
  bool PidSupported(int Pid) const;
  bool ReadShown() const;
  std::string Explained(int CodeWord) const;
  void AddFreezeFrameFields();

  TLogic& FLogic;
  std::vector<std::string> FCodesMemo;
  std::vector<std::string> FFreezeFrameMemo;
  bool FMemosGreyed = false;
};

}  // namespace trel
