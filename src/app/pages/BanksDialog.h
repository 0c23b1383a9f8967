#pragma once

// The injector banks dialog without its widgets: which cylinders' gas
// injectors are driven as bank 2 (the others are bank 1), and the line of
// each bank the fitter checks it by ("BANK 2 (Inj: 2, 4)"). Cylinders
// beyond the configured count have no bank.

#include <span>
#include <string>

#include "app/bindings/BindingTable.h"
#include "app/pages/BaseView.h"

namespace trel {

class TLogic;
class TModuleTrel;

class TBanksDialog {
 public:
  static constexpr int kCylinders = 8;

  explicit TBanksDialog(TLogic& Logic);

  // The eight check boxes "CheckBank2Injector1" .. 8.
  static std::span<const TBindingRow> Bindings();

  // Bank 1 or 2.
  std::string BankText(int Bank) const;
  bool CylinderActive(int Cylinder) const;

  // Read, Write and Standard over the banks section.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // While the dialog is the active view: the section from the device state.
  void UpdateUI(bool Active);

 private:
  TModuleTrel& Module() const;

  TLogic& FLogic;
};

}  // namespace trel
