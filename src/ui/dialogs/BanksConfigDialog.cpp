/*
 * Builds the injector banks dialog, binds its controls to the gas module's UI state and keeps them
 * in step with TBanksDialog. The constructor creates one check box per cylinder and one label per
 * bank, binds the rows, then calls Retranslated, which ends in ShowBanks. The cyclic and UI
 * updates first apply the binding events registered under kName, then refresh the same enable
 * states and bank lines.
 */
#include "ui/dialogs/BanksConfigDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/bindings/BindingTable.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/widgets/QtBindControls.h"

namespace trel::ui {

namespace {
QString Text(const std::string& Value) { return QString::fromStdString(Value); }
constexpr int kColumns = 4;
}  // namespace

TBanksConfigDialog::TBanksConfigDialog(TLogic& Logic, TQtBindControls& Controls,
                                       TQtActions& Actions, QWidget* parent)
    : TSettingsDialog(kName, TrNoop("Banks Configuration"), Logic, Actions, parent),
      FLogic(Logic),
      FModel(Logic) {
  // Its bindings are its own, updated while it is open.
  setProperty(TQtBindControl::kPageProperty, true);
  // Retranslated looks this object name up again to set the title, so both strings must stay the
  // same.
  auto* group = new QGroupBox(this);
  group->setObjectName("GroupBank2Injectors");
  auto* grid = new QGridLayout(group);
  // Boxes fill rows of kColumns, so index 5 (cylinder 6) lands at row 1, column 1. Names count
  // from 1, so index 0 is CheckBank2Injector1.
  for (int c = 0; c < TBanksDialog::kCylinders; ++c) {
    auto* check = new QCheckBox(group);
    check->setObjectName("CheckBank2Injector" + QString::number(c + 1));
    grid->addWidget(check, c / kColumns, c % kColumns);
    FChecks[static_cast<std::size_t>(c)] = check;
  }
  Body().addWidget(group);
  for (std::size_t bank = 0; bank < FBankLines.size(); ++bank) {
    FBankLines[bank] = new QLabel(this);
    FBankLines[bank]->setObjectName("LabelBank" + QString::number(bank + 1));
    Body().addWidget(FBankLines[bank]);
  }
  Body().addStretch(1);
  BindRows(TBanksDialog::Bindings(), Logic.Modules().ModuleTrel().UIStateTrel(),
           ControlsOf(*this, Controls), Logic.Bindings());
  Retranslated();
  ResizeWithinScreen(sizeHint());
}

void TBanksConfigDialog::Retranslated() {
  if (auto* group = findChild<QGroupBox*>("GroupBank2Injectors"))
    group->setTitle(Text(Tr("Gas injectors driven as bank 2")));
  for (std::size_t c = 0; c < FChecks.size(); ++c)
    FChecks[c]->setText(Text(Tr("Cylinder")) + " " + QString::number(c + 1));
  ShowBanks();
}

// Cylinders beyond the configured count have no bank; the lines follow
// the boxes.
void TBanksConfigDialog::ShowBanks() {
  for (std::size_t c = 0; c < FChecks.size(); ++c)
    FChecks[c]->setEnabled(FModel.CylinderActive(static_cast<int>(c) + 1));
  for (std::size_t bank = 0; bank < FBankLines.size(); ++bank) {
    const QString line = Text(FModel.BankText(static_cast<int>(bank) + 1));
    // A text is set only when it changed, so the cyclic refresh leaves unchanged lines alone.
    if (FBankLines[bank]->text() != line) FBankLines[bank]->setText(line);
  }
}

void TBanksConfigDialog::UpdateCyclicValues() {
  FLogic.ProcessBindingEvents(kName);
  ShowBanks();
}

void TBanksConfigDialog::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  // An inactive dialog only passes the state on to the model. The forced events and the refresh
  // happen only while it is in view.
  if (!PageActive) return;
  FLogic.ForceBindingEvents(kName);
  ShowBanks();
}

}  // namespace trel::ui
