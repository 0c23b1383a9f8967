/*
 * Builds and refreshes the live readings panel: a warnings row, an optional cylinder switch row,
 * and a scroll area holding groups made from the row tables. PrepareReadingsPanel clears any
 * earlier build, builds the switch row, the injection groups and the selected plain groups, lays
 * them into columns, and then binds their cells. This order matters, because a binding takes its
 * page from the control's parents at bind time. Cyclic updates read the variables under
 * TVariable::AtomicSection and send changed views to the buttons. Clicks never set switch states
 * directly; they go through the On... hooks, which ConnectToController points at the controller.
 */
#include "ui/readings/ReadingsPanel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"
#include "ui/readings/ReadingsSwitches.h"
#include "ui/widgets/QtBindControls.h"

namespace trel::ui {
namespace {

// The menu entries of the switch row, in order.
enum TSwitchMenuItem { smAllGas, smAllPetrol, smDirect, smDriverPanel, smCount };
// Indexed by TSwitchMenuItem; RetranslateMenu pairs these texts with the menu's actions by
// position.
constexpr const char* kSwitchMenuTexts[smCount] = {
    TrNoop("Switch all to GAS"), TrNoop("Switch all to PETROL"), TrNoop("Direct switch"),
    TrNoop("Driver panel configuration...")};

constexpr const char* kDiagnosticWarningText = TrNoop("Stored errors");
constexpr const char* kOBDWarningText = TrNoop("OBD trouble codes");

// An unset hook is skipped, so a click before wiring does nothing.
void Call(const std::function<void()>& Hook) {
  if (Hook) Hook();
}

// Runs on every tick of the main timer: a caption or hint that differs from
// the button's reaches it, no other (a hint set again still sends its change
// event). The checked and enabled states check for a change themselves.
void ApplyView(QToolButton* Button, const TSwitchView& View) {
  const QString caption = QString::fromStdString(View.Caption);
  const QString hint = QString::fromStdString(View.Hint);
  if (Button->text() != caption) Button->setText(caption);
  if (Button->toolTip() != hint) Button->setToolTip(hint);
  Button->setChecked(View.Down);
  Button->setEnabled(View.Enabled);
}

}  // namespace

TReadingsPresence TReadingsPresence::FromFlags(const TUIActiveFlags& Flags) {
  TReadingsPresence presence;
  // The analog unit always carries both its inputs and its outputs.
  presence.AIOInput = Flags[uiTabInOut];
  presence.AIOOutput = Flags[uiTabInOut];
  // This one flag gates all four OBD groups and the OBD warning.
  presence.OBD = Flags[uiTabOBD];
  presence.UegoCurrent = Flags[uiOBDUegoCurrent];
  presence.UegoVoltage = Flags[uiOBDUegoVoltage];
  return presence;
}

TCtlReadingsPanel2::TCtlReadingsPanel2(TLogic& Logic, TQtBindControls& Controls, QWidget* Parent)
    : QWidget(Parent),
      FLogic(Logic),
      FControls(Controls),
      FLayout(new QVBoxLayout(this)),
      FScroll(new QScrollArea(this)) {
  setObjectName("CtlReadingsPanel2");
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(2);
  auto* warnings = new QWidget(this);
  warnings->setObjectName("PnlWarnings");
  auto* row = new QHBoxLayout(warnings);
  row->setContentsMargins(0, 0, 0, 0);
  // The warnings row is added before the scroll area, so it sits at layout index 0 and the switch
  // row is later inserted at 1.
  FDiagnosticWarning = MakeWarning("SpBDiagnosticWarning", &OnDiagnosticWarningClicked);
  FOBDWarning = MakeWarning("SpBOBDWarning", &OnOBDWarningClicked);
  row->addWidget(FDiagnosticWarning);
  row->addWidget(FOBDWarning);
  row->addStretch();
  FLayout->addWidget(warnings);
  FScroll->setObjectName("ScbReadings");
  FScroll->setWidgetResizable(true);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FScroll->setFrameShape(QFrame::NoFrame);
  FLayout->addWidget(FScroll, 1);
  // Only the warning buttons exist yet; groups and the menu get their texts when they are built.
  RetranslateUI();
}

// The controls' bindings go through the adapters' destruction watch
// (TQtBindControls::OnControlDestroyed); the logic may be gone already.
TCtlReadingsPanel2::~TCtlReadingsPanel2() = default;

QToolButton* TCtlReadingsPanel2::MakeWarning(const char* Name, std::function<void()>* Hook) {
  auto* button = new QToolButton(this);
  button->setObjectName(Name);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
  button->setAutoRaise(true);
  // The row keeps its height while no warning shows: a warning that comes
  // up must not push the readings down under the fitter's eyes.
  QSizePolicy policy = button->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  button->setSizePolicy(policy);
  button->hide();
  // The hook member is read through its pointer at click time, so a hook assigned after
  // construction is the one called.
  connect(button, &QToolButton::clicked, this, [Hook] { Call(*Hook); });
  return button;
}

TVariable* TCtlReadingsPanel2::FindVariable(std::string_view Name) const {
  // Null when the UI state has no variable of that name; callers then leave the cell or binding
  // out.
  return FLogic.UIState().VariableByName(Name);
}

// --- Building

void TCtlReadingsPanel2::ClearReadings() {
  // The bindings go with their controls, before the controls go.
  for (QWidget* holder : {FContent, FSwitchRow}) {
    // Either holder is null before the first build, and the switch row is null when no switch row
    // was built.
    if (!holder) continue;
    FLogic.Bindings().UnbindControls(FControls.Of(holder));
    FLogic.Bindings().Unbind(FControls.Of(holder));
  }
  FGroups.clear();
  FInjectionGroup = nullptr;
  // Deleting the row deletes its buttons with it; the pointer arrays are cleared so that nothing
  // reads them afterwards.
  delete FSwitchRow;
  FSwitchRow = nullptr;
  FSwitches.fill(nullptr);
  // Forgetting the last shown inputs makes the next RefreshSwitches apply every view.
  FShownSwitches.reset();
  FMasks.fill(nullptr);
  FValvePin = nullptr;
  FValveButton = nullptr;
  // takeWidget hands the content back from the scroll area, and deleting it removes every group
  // widget under it.
  delete FScroll->takeWidget();
  FContent = nullptr;
}

void TCtlReadingsPanel2::PrepareStandardReadingsPanel(bool AllReadings) {
  // false builds nothing and keeps the current build.
  if (!AllReadings) return;
  PrepareReadingsPanel(TReadingsBuilderOptions::FromBits(kStandardReadingsOptionBits));
}

void TCtlReadingsPanel2::PrepareReadingsPanel(TReadingsBuilderOptions Options) {
  ClearReadings();
  // Built without a parent and placed afterwards: bindings made meanwhile
  // belong to no page, so every update pass refreshes them.
  FContent = new QWidget;
  FContent->setObjectName("PnlReadingsContent");
  // Switch row, then injection groups, then kReadingsGroups in table order; FGroups, and so the
  // columns, follow this order.
  if (Options.Contains(rboCylSwitch)) BuildSwitchRow();
  if (Options.Contains(rboRowInjTime) || Options.Contains(rboSmallInjTIme))
    BuildInjectionGroups(Options);
  for (const TReadingsGroupDef& def : kReadingsGroups)
    if (Options.Contains(def.Option)) BuildGroup(def);
  // Laid out before the cells are bound: a binding takes its page from the
  // control's parents as they are then.
  LayOutGroups();
  // A page-owned panel places the content now, so its bindings find the page; a side panel places
  // it only after binding.
  if (FOwnedByPage) FScroll->setWidget(FContent);
  TReadingsBindContext context{FLogic.Bindings(), FControls};
  for (const auto& group : FGroups) group->BindAndWire(context);
  BindCylinderActivity();
  // A rebuild keeps the standalone hiding chosen earlier.
  if (FStandalone) HidePanelsStandaloneAtStart();
  // Index 1 puts the switch row under the warnings row and above the scroll area.
  if (FSwitchRow) FLayout->insertWidget(1, FSwitchRow);
  FScroll->setWidget(FContent);
  RefreshSwitches();
  // Forced, so every new cell gets its liveness even when the device state has not changed.
  ShowLiveness(true);
  CheckErrorsWarning();
}

void TCtlReadingsPanel2::AddGroup(std::unique_ptr<TReadingsGroup> Group) {
  FGroups.push_back(std::move(Group));
}

void TCtlReadingsPanel2::SetColumns(int Count, bool OwnedByPage) {
  // Counts below 1 become 1; for example, 0 gives one column.
  FColumns = std::max(1, Count);
  FOwnedByPage = OwnedByPage;
}

// One column beside the pages; several on a page of their own, each about
// as tall as the others, the groups kept in their order.
void TCtlReadingsPanel2::LayOutGroups() {
  auto* row = new QHBoxLayout(FContent);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(FColumns > 1 ? 12 : 0);
  int total = 0;
  for (const auto& group : FGroups) total += group->ParentPanel()->sizeHint().height();
  // The target height per column, plus 1 to offset rounding down; for example, a total of 900 in 3
  // columns gives 301.
  const int share = total / FColumns + 1;
  QVBoxLayout* column = nullptr;
  int filled = 0;
  int made = 0;
  for (const auto& group : FGroups) {
    QWidget* panel = group->ParentPanel();
    const int height = panel->sizeHint().height();
    // A new column starts for the first group, or while fewer than FColumns columns exist and the
    // current column is not empty and half the next group would pass the share. Once the limit is
    // reached, the remaining groups go to the last column. Example: share 301, filled 250, height
    // 120 gives 250 + 60 > 301, so a new column starts.
    if (!column || (made < FColumns && filled > 0 && filled + height / 2 > share)) {
      column = new QVBoxLayout;
      column->setSpacing(3);
      row->addLayout(column, 1);
      ++made;
      filled = 0;
    }
    column->addWidget(panel);
    filled += height;
  }
  for (int i = 0; i < row->count(); ++i)
    if (auto* each = qobject_cast<QVBoxLayout*>(row->itemAt(i)->layout())) each->addStretch();
  // With no groups at all, the row still gets a stretch.
  if (!column) row->addStretch();
}

void TCtlReadingsPanel2::BuildGroup(const TReadingsGroupDef& Def) {
  auto group = std::make_unique<TReadingsGroup>(
      std::string(Def.Name), ReadingsColorSchema(Def.Schema, palette()), FContent);
  if (Def.Title) group->SetTitle({Def.Title});
  if (Def.TitleFromVariable) group->SetTitleFromVariable();
  std::vector<TCaption> columns;
  for (const char* header : Def.ColumnHeaders) columns.push_back({header});
  group->SetDescColumn(Def.DescColumn);
  if (!columns.empty()) group->SetColumnHeaders(std::move(columns));
  for (const TReadingsCellDef& cell : Def.Cells) {
    TVariable* variable = FindVariable(cell.Variable);
    if (!variable) continue;  // not in this program's state: the cell is left out
    auto info = std::make_unique<TReadingsInfo>(*variable);
    // Header and unit together give the caption "%s [%s]" with both parts translated; a unit
    // without a header gives no caption.
    if (cell.Header && cell.Unit)
      info->Header = {"%s [%s]", {cell.Header, cell.Unit}};
    else if (cell.Header)
      info->Header = {cell.Header};
    // Flag cells show one bit as "1" or "0".
    info->SetFlag(cell.Flag);
    group->AddCell(std::move(info), cell.Row, cell.Column);
  }
  group->Finish();
  AddGroup(std::move(group));
}

void TCtlReadingsPanel2::BuildInjectionGroups(TReadingsBuilderOptions Options) {
  std::vector<TVariable*> petrol, gas;
  for (int cylinder = 1; cylinder <= kCylinderCount; ++cylinder) {
    TVariable* p = FindVariable(CylinderVariableName(kPetrolTimePattern, cylinder));
    TVariable* g = FindVariable(CylinderVariableName(kGasTimePattern, cylinder));
    // Stops at the first cylinder lacking either time, so both lists hold cylinders 1..k in order
    // and have the same length; if cylinder 1 lacks one, both lists are empty.
    if (!p || !g) break;
    petrol.push_back(p);
    gas.push_back(g);
  }
  auto group = std::make_unique<TMultiReadingsInjGroup>(
      ReadingsColorSchema(TReadingsSchemaKind::GasEcu, palette()), FContent);
  group->Build(petrol, gas, Options.Contains(rboRowInjTime), Options.Contains(rboSmallInjTIme));
  // Kept so that Group, ForEachCell and RefreshCylinders can reach its subgroups.
  FInjectionGroup = group.get();
  AddGroup(std::move(group));
}

void TCtlReadingsPanel2::BuildSwitchRow() {
  // Has no parent yet; it is inserted into the panel's layout at the end of PrepareReadingsPanel.
  FSwitchRow = new QWidget;
  FSwitchRow->setObjectName(QString::fromStdString(std::string(kSwitchRowName)));
  auto* row = new QHBoxLayout(FSwitchRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  TBindingRegistry& bindings = FLogic.Bindings();
  // Any mask or valve-pin change redraws the whole switch row.
  const auto refresh = [this](const TVariableChange&) { RefreshSwitches(); };
  for (int n = 1; n <= kCylinderCount; ++n) {
    auto* button = new QToolButton(FSwitchRow);
    button->setObjectName(QString("SpBGasEmulatorMask%1").arg(n));
    button->setCheckable(true);
    button->setContextMenuPolicy(Qt::NoContextMenu);  // the row's menu shows
    connect(button, &QToolButton::clicked, this, [this, n] {
      RefreshSwitches();  // the device decides the state, not the click
      if (OnSetGasEmulatorState) OnSetGasEmulatorState(n);
    });
    row->addWidget(button);
    // Cylinder n sits at index n - 1; for example, button 8 is at index 7.
    FSwitches[static_cast<std::size_t>(n - 1)] = button;
    TVariable* mask = FindVariable(CylinderVariableName(kEmulatorMaskPattern, n));
    FMasks[static_cast<std::size_t>(n - 1)] = mask;
    // A missing mask leaves the button unbound, and ReadSwitchInputs then reads that cylinder as
    // not on gas.
    if (mask) bindings.BindReadOnly(*mask, FControls.Of(button), refresh);
  }
  FValveButton = new QToolButton(FSwitchRow);
  FValveButton->setObjectName("SpBGasValve");
  FValveButton->setCheckable(true);
  FValveButton->setContextMenuPolicy(Qt::NoContextMenu);
  connect(FValveButton, &QToolButton::clicked, this, [this] {
    TVariable* pin = FindVariable(kValvePinVariable);
    bool open = false;
    {
      const std::lock_guard variables(TVariable::AtomicSection());
      // A pin value of 1 or more counts as open, and a missing pin counts as closed; the hook
      // receives the state read before the refresh.
      open = pin && pin->IntValue() >= 1;
    }
    RefreshSwitches();
    if (OnSetGasValveState) OnSetGasValveState(open);
  });
  // Stretch 1 gives the valve button the row's spare width.
  row->addWidget(FValveButton, 1);
  FValvePin = FindVariable(kValvePinVariable);
  if (FValvePin) bindings.BindReadOnly(*FValvePin, FControls.Of(FValveButton), refresh);
  BuildSwitchMenu();
}

void TCtlReadingsPanel2::BuildSwitchMenu() {
  FSwitchMenu = new QMenu(FSwitchRow);
  FSwitchMenu->setObjectName("PpMSwitches");
  // The order matches TSwitchMenuItem: all to gas, all to petrol, direct switch, then the driver
  // panel dialog.
  const std::function<void()> actions[smCount] = {[this] {
                                                    if (OnSetAllGasEmulatorState)
                                                      OnSetAllGasEmulatorState(true);
                                                  },
                                                  [this] {
                                                    if (OnSetAllGasEmulatorState)
                                                      OnSetAllGasEmulatorState(false);
                                                  },
                                                  [this] {
                                                    if (OnPanelSwitch) OnPanelSwitch(true);
                                                  },
                                                  [this] { Call(OnShowPanelConfigDialog); }};
  for (int i = 0; i < smCount; ++i)
    connect(FSwitchMenu->addAction(QString()), &QAction::triggered, this, actions[i]);
  // The buttons defer their context menus to their parent, so a right-click on any button opens
  // this row menu.
  FSwitchRow->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FSwitchRow, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { FSwitchMenu->popup(FSwitchRow->mapToGlobal(At)); });
  RetranslateMenu();
}

void TCtlReadingsPanel2::BindCylinderActivity() {
  TVariable* count = FindVariable(kCylindersCountVariable);
  // Without a cylinder count, nothing is bound and RefreshCylinders does not run.
  if (!count) return;
  // Bound on FContent, so ClearReadings removes this binding together with the content's bindings.
  FLogic.Bindings().BindReadOnly(*count, FControls.Of(FContent), [this](const TVariableChange&) {
    RefreshCylinders();
    RefreshSwitches();
  });
  // Applied once now; later count changes arrive through the binding.
  RefreshCylinders();
}

// --- Showing

TReadingsGroup* TCtlReadingsPanel2::Group(const std::string& Name) const {
  for (const auto& group : FGroups) {
    if (group->Name() == Name) return group.get();
    // Only the injection group is searched for subgroups, and only after its own name fails to
    // match.
    if (group.get() == FInjectionGroup)
      if (TReadingsGroup* sub = FInjectionGroup->SubGroup(Name)) return sub;
  }
  return nullptr;
}

QToolButton* TCtlReadingsPanel2::CylinderSwitch(int Number) const {
  // Numbers outside 1..kCylinderCount give null, and so does any number after ClearReadings until
  // a switch row is built.
  if (Number < 1 || Number > kCylinderCount) return nullptr;
  return FSwitches[static_cast<std::size_t>(Number - 1)];
}

bool TCtlReadingsPanel2::ShowReadingsPanel(const std::string& Name, bool Visible) {
  // The switch row is not in FGroups, so its name is handled here; false means no such row or
  // group was built.
  if (Name == kSwitchRowName) {
    if (!FSwitchRow) return false;
    FSwitchRow->setVisible(Visible);
    return true;
  }
  TReadingsGroup* group = Group(Name);
  if (!group) return false;
  group->SetVisible(Visible);
  return true;
}

void TCtlReadingsPanel2::ShowOrHideReadingsPanels(const TReadingsPresence& Presence) {
  // Stored for CheckErrorsWarning, which shows the OBD warning only while OBD is present.
  FOBDPresent = Presence.OBD;
  ShowReadingsPanel("PanelMainAIOInput", Presence.AIOInput);
  ShowReadingsPanel("PanelMainAIOOutput", Presence.AIOOutput);
  ShowReadingsPanel("PanelMainOBDFuelTrim", Presence.OBD);
  ShowReadingsPanel("PanelMainOBDCustom", Presence.OBD);
  ShowReadingsPanel("PanelMainOBDLambdaUEGOCurrent", Presence.OBD && Presence.UegoCurrent);
  ShowReadingsPanel("PanelMainOBDLambdaUEGOVoltage", Presence.OBD && Presence.UegoVoltage);
  CheckErrorsWarning();
}

void TCtlReadingsPanel2::HidePanelsStandaloneAtStart() {
  FStandalone = true;
  // Names with no built group return false from ShowReadingsPanel and are skipped.
  for (std::string_view name : kStandaloneHiddenGroups) ShowReadingsPanel(std::string(name), false);
  CheckErrorsWarning();
}

// --- Cyclic refresh

bool TCtlReadingsPanel2::CylinderActive(int Number) const {
  return FLogic.Modules().ModuleTrel().IsActiveCylinder(Number);
}

void TCtlReadingsPanel2::RefreshCylinders() {
  if (!FInjectionGroup) return;
  // Every cylinder's activity is read under one lock, so all cylinders are read in the same state.
  const std::lock_guard variables(TVariable::AtomicSection());
  FInjectionGroup->ShowCylinders([this](int n) { return CylinderActive(n); });
}

TCtlReadingsPanel2::TSwitchInputs TCtlReadingsPanel2::ReadSwitchInputs() const {
  TSwitchInputs inputs;
  // Compatibility is read before the lock is taken.
  inputs.Compatible = FLogic.Manager().DeviceCompatible();
  const std::lock_guard variables(TVariable::AtomicSection());
  for (int n = 1; n <= kCylinderCount; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const TVariable* mask = FMasks[i];
    inputs.Active[i] = CylinderActive(n);
    // Any nonzero mask counts as gas, and a missing mask counts as not gas.
    inputs.Gas[i] = mask && mask->IntValue() != 0;
  }
  // A missing valve-pin variable reads as 0.
  inputs.Pin = FValvePin ? FValvePin->IntValue() : 0;
  return inputs;
}

void TCtlReadingsPanel2::RefreshSwitches(bool Force) {
  if (!FSwitchRow) return;
  const TSwitchInputs inputs = ReadSwitchInputs();
  // Unless forced, unchanged inputs skip all button work.
  if (!Force && FShownSwitches == inputs) return;
  FShownSwitches = inputs;
  for (int n = 1; n <= kCylinderCount; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    ApplyView(FSwitches[i],
              CylinderSwitchView(n, inputs.Compatible, inputs.Active[i], inputs.Gas[i]));
  }
  ApplyView(FValveButton, GasValveView(inputs.Compatible, inputs.Pin));
}

void TCtlReadingsPanel2::UpdateCyclicValues() {
  // The device's compatibility is no variable: the switches and the cells
  // follow it here.
  RefreshSwitches(false);
  // Not forced, so cells are redrawn only when compatibility changes.
  ShowLiveness(false);
  CheckErrorsWarning();
}

void TCtlReadingsPanel2::ForEachCell(const std::function<void(TReadingsInfo&)>& Visit) const {
  for (const auto& group : FGroups) {
    for (const auto& cell : group->ReadingsInfos()) Visit(*cell);
    // Only the injection group has subgroups to visit.
    if (group.get() != FInjectionGroup) continue;
    for (const auto& sub : FInjectionGroup->SubGroups())
      for (const auto& cell : sub->ReadingsInfos()) Visit(*cell);
  }
}

// Off-line and in the firmware updater the variables keep the last values
// read; shown as they are they would pass for live readings.
void TCtlReadingsPanel2::ShowLiveness(bool Force) {
  const bool live = FLogic.Manager().DeviceCompatible();
  // An unforced call returns early when compatibility is unchanged; a forced call redraws every
  // cell.
  if (!Force && live == FLive) return;
  FLive = live;
  // Every cell is marked and redrawn while the variables are locked.
  const std::lock_guard variables(TVariable::AtomicSection());
  ForEachCell([live](TReadingsInfo& Cell) {
    Cell.SetLive(live);
    Cell.ShowValue();
  });
}

void TCtlReadingsPanel2::CheckErrorsWarning() {
  const TVariable* errors = FindVariable(kEepromErrorsCountVariable);
  const TVariable* codes = FindVariable(kOBDTroubleCodesCountVariable);
  const bool compatible = FLogic.Manager().DeviceCompatible();
  const std::lock_guard variables(TVariable::AtomicSection());
  // Needs a non-standalone, compatible device and an error count above zero; a missing variable
  // hides the warning.
  FDiagnosticWarning->setVisible(!FStandalone && compatible && errors && errors->IntValue() > 0);
  // Compatibility and standalone mode are not checked here; the warning needs OBD presence and a
  // code count above zero.
  FOBDWarning->setVisible(FOBDPresent && codes && codes->IntValue() > 0);
}

// --- Language

void TCtlReadingsPanel2::RetranslateMenu() {
  if (!FSwitchMenu) return;
  const QList<QAction*> actions = FSwitchMenu->actions();
  // Bounded by both counts in case the menu holds fewer actions than texts.
  for (int i = 0; i < smCount && i < actions.size(); ++i)
    actions[i]->setText(QString::fromStdString(Tr(kSwitchMenuTexts[i])));
}

void TCtlReadingsPanel2::RetranslateUI() {
  FDiagnosticWarning->setText(QString::fromStdString(Tr(kDiagnosticWarningText)));
  FOBDWarning->setText(QString::fromStdString(Tr(kOBDWarningText)));
  for (const auto& group : FGroups) group->Retranslate();
  RetranslateMenu();
  // Called last so that the switch captions and hints are redone after the language change.
  RefreshSwitches();
}

// Each hook captures the controller by reference, so the controller must outlive the panel.
void ConnectToController(TCtlReadingsPanel2& Panel, TController& Controller) {
  Panel.OnSetGasEmulatorState = [&Controller](int n) { Controller.SetGasEmulatorState(n); };
  Panel.OnSetGasValveState = [&Controller](bool open) { Controller.SetGasValveState(open); };
  Panel.OnSetAllGasEmulatorState = [&Controller](bool gas) {
    Controller.SetAllGasEmulatorState(gas);
  };
  // The direct-switch menu entry calls this with true.
  Panel.OnPanelSwitch = [&Controller](bool right) { Controller.PanelSwitchClick(right); };
  Panel.OnShowPanelConfigDialog = [&Controller] { Controller.ShowPanelConfigDialog(); };
}

}  // namespace trel::ui
