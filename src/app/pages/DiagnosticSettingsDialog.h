#pragma once

// The dialog of the reactions to the gas ECU's diagnostic errors
// ("Diagnostic codes - action settings") without its widgets: its Read,
// Write and Standard buttons, the state it shows, and where it opens.
// The selectors themselves are DiagnosticReactions.h's.

#include "app/pages/BaseView.h"
#include "devices/gas_ecu/DiagnosticReactions.h"
#include "model/Translator.h"

namespace trel {

class TLogic;
class TModuleTrel;

inline constexpr const char* kDiagnosticSettingsCaption =
    TrNoop("Diagnostic codes - action settings");

class TDiagnosticSettingsDialog {
 public:
  explicit TDiagnosticSettingsDialog(TLogic& Logic);

  // Read reads the errors' records, Write writes the reactions, Standard
  // puts in the program's standard reactions; all three apply.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  void WriteSettings() { SettingsAction(sbWrite, true); }
  // The records from the device state while the dialog is shown.
  void UpdateUI(bool PageActive);
  // The Write button shows that the user-interface state holds changes.
  bool WriteHighlighted() const;
  // The selector group to bring into view and focus for the error the
  // list asked for (LocalEditErrorAction), which is then cleared; null
  // when none was asked for.
  const TReactionGroup* ScrollToErrorAction();

 private:
  TModuleTrel& Module() const;

  TLogic& FLogic;
};

}  // namespace trel
