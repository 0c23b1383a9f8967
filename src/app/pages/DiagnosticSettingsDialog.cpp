/*
 * Carries out the reactions dialog's Read, Write and Standard buttons against the gas ECU's error
 * section. Standard hands the section to the logic's standard settings. Write and Read run under a
 * long-operation marker and the manager's atomic section. A successful Read copies the section
 * from the device state into the user-interface state, as UpdateUI does while the dialog is shown.
 */
#include "app/pages/DiagnosticSettingsDialog.h"

#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

TDiagnosticSettingsDialog::TDiagnosticSettingsDialog(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TDiagnosticSettingsDialog::Module() const { return FLogic.Modules().ModuleTrel(); }

bool TDiagnosticSettingsDialog::SettingsAction(TSettingsButton Button, bool Perform) {
  // With Perform false the call only asks whether the button is available, and every button
  // answers yes.
  if (!Perform) return true;
  const TSectionNames sections{snAppErrors};
  if (Button == sbStandard) {
    FLogic.SetStandardSettings(sections);
    return true;
  }
  // Any button other than Standard and Write is handled as Read. Write returns the module's result
  // without copying anything back; Read copies only after the module read succeeds.
  const TLongOperation operation(FLogic, "TDlgDiagnosticSettings.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  if (Button == sbWrite) return Module().WriteEepromErrors();
  if (!Module().ReadActualEepromErrors()) return false;
  FLogic.Modules().CopySectionsFromDevState(sections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
  return true;
}

void TDiagnosticSettingsDialog::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState({snAppErrors},
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

bool TDiagnosticSettingsDialog::WriteHighlighted() const { return FLogic.UIState().Modified(); }

const TReactionGroup* TDiagnosticSettingsDialog::ScrollToErrorAction() {
  TVariable& asked = Module().UIStateTrel().UIVar(tuLocalEditErrorAction);
  // A value of zero or below means no error was asked for. Clearing it afterwards stops a later
  // opening from scrolling to the same group again.
  const TReactionGroup* group =
      asked.IntValue() > 0 ? FindReactionGroup(asked.IntValue()) : nullptr;
  asked.SetIntValue(0);
  return group;
}

}  // namespace trel
