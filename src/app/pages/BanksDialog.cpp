/*
 * Backs the injector-banks dialog with a static binding table of eight check boxes and helpers
 * that ask the gas ECU module for each bank's text and active cylinders. The settings buttons go
 * through the shared gas-ECU settings action over the bank section alone. While the dialog is
 * active, UpdateUI copies that section from the device state under the manager's lock.
 */
#include "app/pages/BanksDialog.h"

#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/pages/GasEcuSettingsAction.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {
// The one section the buttons and UpdateUI work on.
const TSectionNames kSections{snAppBank};
}  // namespace

TBanksDialog::TBanksDialog(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TBanksDialog::Module() const { return FLogic.Modules().ModuleTrel(); }

// Each box is bound read-write as a boolean and reacts to clicks; the table is static, so the span
// stays valid for the program's life.
std::span<const TBindingRow> TBanksDialog::Bindings() {
  static constexpr TBindOptions kFlag{boReadWrite, boBoolValue};
  static constexpr auto kClick = IBindControl::kClickEvent;
  // clang-format off
  static constexpr TBindingRow rows[] = {
      {"OptionBank2Injector_1", "CheckBank2Injector1", "Checked", kFlag, kClick},
      {"OptionBank2Injector_2", "CheckBank2Injector2", "Checked", kFlag, kClick},
      {"OptionBank2Injector_3", "CheckBank2Injector3", "Checked", kFlag, kClick},
      {"OptionBank2Injector_4", "CheckBank2Injector4", "Checked", kFlag, kClick},
      {"OptionBank2Injector_5", "CheckBank2Injector5", "Checked", kFlag, kClick},
      {"OptionBank2Injector_6", "CheckBank2Injector6", "Checked", kFlag, kClick},
      {"OptionBank2Injector_7", "CheckBank2Injector7", "Checked", kFlag, kClick},
      {"OptionBank2Injector_8", "CheckBank2Injector8", "Checked", kFlag, kClick},
  };
  // clang-format on
  return rows;
}

std::string TBanksDialog::BankText(int Bank) const {
  // The module builds the text from variables that another thread may update, so the variables'
  // atomic section is held while it does.
  const std::lock_guard variables(TVariable::AtomicSection());
  return Module().GetBankInjectorsString(Bank);
}

bool TBanksDialog::CylinderActive(int Cylinder) const {
  return Module().IsActiveCylinder(Cylinder);
}

bool TBanksDialog::SettingsAction(TSettingsButton Button, bool Perform) {
  return GasEcuSettingsAction(FLogic, kSections, Button, Perform, "TBanksDialog.SettingsAction");
}

void TBanksDialog::UpdateUI(bool Active) {
  if (!Active) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // Uses both the read-only and the write-only copy options together.
  FLogic.Modules().CopySectionsFromDevState(kSections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
