/*
 * Builds the workshop page from four groups through the shared TConfigForm, fills its two combo
 * boxes, binds its controls to the gas ECU's UI-state variables and then translates it.
 * ForceBindingEvents with the page name pushes the bound values into the controls again after a
 * translation or a new inspection date. The changes table has a fixed number of rows and is
 * refilled from TWorkshopPage on each cyclic update and on activation. The model's gates are shown
 * on the changes group and on the block checkbox through ShowReleaseGate.
 */
#include "ui/pages/WorkshopFrame.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/bindings/BindingRegistry.h"
#include "app/bindings/BindingTable.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ChangeHistory.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/ComboItems.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReleaseGateView.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

}  // namespace

TWorkshopFrame::TWorkshopFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
                               QWidget* parent)
    : QWidget(parent), FLogic(Logic), FControls(Controls), FModel(Logic) {
  // Bindings made below belong to this page.
  setObjectName(Text(FModel.PageName()));
  setProperty(TQtBindControl::kPageProperty, true);
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  columns->addStretch(1);
  layout->addLayout(columns, 1);
  // The Read and Write settings buttons sit below both columns.
  layout->addWidget(SettingsButtonsRow(*this, Actions, "PanelWorkshopSettingsButtons",
                                       {"ActSettingsRead", "ActSettingsWrite"}));
  left->addWidget(BuildComputers(FForm));
  left->addWidget(BuildChanges(FForm));
  left->addStretch(1);
  right->addWidget(BuildInspection(FForm));
  right->addWidget(BuildWorkTimes(FForm));
  right->addStretch(1);
  // Order matters: the items exist before the ItemIndex bindings are made, and RetranslateUI comes
  // last to fill texts, refill the lists and force the binding events once everything is bound.
  FillLists();
  BindControls();
  RetranslateUI();
}

QGroupBox* TWorkshopFrame::BuildComputers(TConfigForm& Form) {
  // The Form calls after Group take no group argument, so they add their rows to the group just
  // opened.
  QGroupBox* group = Form.Group(*this, "GroupComputers", TrNoop("Computers"));
  Form.Value("LabelThisComputerCode", TrNoop("This computer code:"));
  Form.Value("LabelFirstPCcomputerCode", TrNoop("First computer code:"));
  Form.Value("LabelFirstPCtimeAndDate", TrNoop("First configured:"));
  return group;
}

QGroupBox* TWorkshopFrame::BuildChanges(TConfigForm& Form) {
  QGroupBox* group = Form.Group(*this, "GroupChangesList", TrNoop("Changes list"));
  // The table is kChangeEntries rows by two columns (date, computer code). Every cell is
  // pre-filled with an item, so ShowChanges can use item() without a null check.
  FChanges = new QTableWidget(kChangeEntries, 2, &Form.Owner());
  FChanges->setObjectName("GridChangesList");
  FChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FChanges->setSelectionMode(QAbstractItemView::NoSelection);
  FChanges->verticalHeader()->hide();
  FChanges->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FChanges->horizontalHeader()->setStretchLastSection(true);
  for (int row = 0; row < kChangeEntries; ++row)
    for (int column = 0; column < 2; ++column) FChanges->setItem(row, column, new QTableWidgetItem);
  // Five rows and the header, no scrolling.
  FChanges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FChanges->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is the header, plus kChangeEntries default row heights, plus the frame at top and
  // bottom.
  const int height = FChanges->horizontalHeader()->sizeHint().height() +
                     kChangeEntries * FChanges->verticalHeader()->defaultSectionSize() +
                     2 * FChanges->frameWidth();
  FChanges->setFixedHeight(height);
  // The minimum width fits a date-time sample plus twice a code sample, measured in the table's
  // font.
  FChanges->setMinimumWidth(FChanges->fontMetrics().horizontalAdvance("0000-00-00 00:00:00") +
                            FChanges->fontMetrics().horizontalAdvance("0000-0000") * 2);
  Form.Wide(FChanges);
  Form.Keep([this] {
    FChanges->setHorizontalHeaderLabels({Text(Tr("Date")), Text(Tr("Computer code"))});
    FChanges->setAccessibleName(Text(Tr("Changes list")));
  });
  return group;
}

QGroupBox* TWorkshopFrame::BuildInspection(TConfigForm& Form) {
  QGroupBox* group = Form.Group(*this, "GroupInspection", TrNoop("Inspection"));
  Form.Combo("CmBInspectionRatio", TrNoop("Inspection ratio:"), TrNoop("[%]"));
  Form.Combo("CmBNextInspection", TrNoop("Next inspection in:"), TrNoop("[km]"));
  Form.Value("LabelLeftInspectionDistance", TrNoop("Left to the inspection:"), TrNoop("[km]"));
  Form.Check("CheckBlockWorkOnGasAfterInspection",
             TrNoop("Block work on gas after inspection time"));
  QToolButton* set = Form.Button("ButtonSetNextInspection", TrNoop("Set"));
  // Set goes through SetNextInspection, which forces binding events and redraws the changes only
  // when the model reports success.
  connect(set, &QToolButton::clicked, this, &TWorkshopFrame::SetNextInspection);
  return group;
}

QGroupBox* TWorkshopFrame::BuildWorkTimes(TConfigForm& Form) {
  QGroupBox* group = Form.Group(*this, "GroupWorkTimes", TrNoop("Work time"));
  Form.Value("LabelRealWorkTimeOnPetrol", TrNoop("On petrol:"));
  Form.Value("LabelRealWorkTimeOnGas", TrNoop("On gas:"));
  Form.Value("LabelLocalTotalWorkTime", TrNoop("Total:"));
  return group;
}

void TWorkshopFrame::FillLists() {
  // The combos are found by object name and dereferenced at once, so BuildInspection must have
  // created them.
  SetComboItems(*findChild<QComboBox*>("CmBInspectionRatio"), TWorkshopPage::RatioItems());
  SetComboItems(*findChild<QComboBox*>("CmBNextInspection"), TWorkshopPage::DistanceItems());
}

void TWorkshopFrame::BindControls() {
  TBindingRegistry& bindings = FLogic.Bindings();
  const TVariableList& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  BindRows(TWorkshopPage::Bindings(), state, ControlsOf(*this, FControls), bindings);
  // Each combo is bound by ItemIndex as an int array; SetArray gives the binding the values behind
  // the items and a default, 50 for the ratio and 1000 for the distance.
  const struct {
    const char* Variable;
    const char* Control;
    std::vector<std::int32_t> Values;
    std::int32_t Default;
  } lists[] = {
      {"InspectionTimeDistRatio", "CmBInspectionRatio", TWorkshopPage::RatioValues(), 50},
      {"NextInspectionDistance", "CmBNextInspection", TWorkshopPage::DistanceValues(), 1000},
  };
  for (const auto& list : lists) {
    // VariableByName is dereferenced without a check, so both variables must exist in the UI
    // state.
    TBinding& binding = bindings.Bind(*state.VariableByName(list.Variable),
                                      FControls.Of(findChild<QComboBox*>(list.Control)),
                                      "ItemIndex", {boReadWrite, boIntArray}, "OnChange");
    binding.SetArray(list.Values, list.Default);
  }
}

void TWorkshopFrame::ShowChanges() {
  const std::vector<TWorkshopPage::TChangeRow> rows = FModel.Changes();
  // The loop stops at the shorter of the table and the model's rows; table rows past the model's
  // count keep their earlier text.
  for (int row = 0; row < kChangeEntries && row < static_cast<int>(rows.size()); ++row) {
    const TWorkshopPage::TChangeRow& change = rows[static_cast<std::size_t>(row)];
    QTableWidgetItem* date = FChanges->item(row, 0);
    QTableWidgetItem* code = FChanges->item(row, 1);
    // Texts are compared first, so unchanged cells are not set again on every tick.
    if (date->text() != Text(change.Date)) date->setText(Text(change.Date));
    if (code->text() != Text(change.Code)) code->setText(Text(change.Code));
    // This PC's own changes stand out.
    QFont font = code->font();
    // Bold and tooltip change only when the bold state differs from the wanted one. A row turning
    // into this PC's change becomes bold and gets the tooltip; a row turning into another PC's
    // becomes plain and loses it.
    if (font.bold() != change.ThisComputer) {
      font.setBold(change.ThisComputer);
      code->setFont(font);
      code->setToolTip(change.ThisComputer ? Text(Tr("This computer")) : QString());
    }
  }
}

void TWorkshopFrame::SetNextInspection() {
  if (FModel.SetNextInspection()) {
    // The model's change reaches the controls by forcing the page's binding events. The changes
    // list is then redrawn at once rather than on the next cycle.
    FLogic.Bindings().ForceBindingEvents(FModel.PageName());
    ShowChanges();
  }
}

void TWorkshopFrame::RetranslateUI() {
  FForm.Retranslate();
  // The lists are refilled with fresh item texts, so the binding events are forced after that
  // refill, not before it, to set each combo's bound index again.
  FillLists();
  FLogic.Bindings().ForceBindingEvents(FModel.PageName());
}

void TWorkshopFrame::UpdateGUIToHardware() {
  // Both widgets are looked up by name and skipped if absent.
  if (QWidget* changes = findChild<QWidget*>("GroupChangesList"))
    ShowReleaseGate(*changes, FModel.ChangesGate());
  if (QWidget* block = findChild<QWidget*>("CheckBlockWorkOnGasAfterInspection"))
    ShowReleaseGate(*block, FModel.BlockWorkOnGasGate());
}

// The model hears every activation change; the computer code, the gates and the changes list are
// refreshed only for an active page.
void TWorkshopFrame::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  if (!PageActive) return;
  if (auto* code = findChild<QLabel*>("LabelThisComputerCode"))
    code->setText(Text(FModel.ThisComputerCode()));
  UpdateGUIToHardware();
  ShowChanges();
}

}  // namespace trel::ui
