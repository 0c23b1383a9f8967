/*
 * Builds one configuration page from its layout and ties its controls to the ModuleTrel UI state.
 * The constructor builds the sheets through one shared TConfigForm, alone or as tabs, adds the
 * settings buttons, then fills the lists, binds the controls, connects the fitter's choices and
 * buttons, and runs RetranslateUI last to set every kept text. Bindings of variables call the Show
 * and Draw methods, which ask the page's TEngineConfiguration what to show; the IBasePage updates
 * redraw the same from outside.
 */
#include "ui/pages/ConfigurationFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/bindings/BindingRegistry.h"
#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/ConfigurationBindings.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"
#include "ui/pages/ConfigurationGroups.h"
#include "ui/pages/ConfigurationSheet.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/ComboItems.h"
#include "ui/widgets/DoubleClickFilter.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReleaseGateView.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// A list as wide as its longest item (within reason): a narrow window
// scrolls the page rather than cutting the injector names short.
void FitToItems(QComboBox& Combo) {
  const int limit = Combo.fontMetrics().horizontalAdvance(QString(28, QChar('x')));
  // Example: if 28 x's are narrower than the list's size hint, the minimum width is the 28 x's and
  // longer items are cut; a shorter list gets its whole hint.
  Combo.setMinimumWidth(std::min(Combo.sizeHint().width(), limit));
}

}  // namespace

TConfigurationFrame::TConfigurationFrame(TLogic& Logic, TController& Controller,
                                         TQtBindControls& Controls, TQtActions& Actions,
                                         const TConfigPageLayout& Layout, QWidget* parent)
    : QWidget(parent),
      FLogic(Logic),
      FController(Controller),
      FControls(Controls),
      FModel(Logic),
      FPage(Layout.Page) {
  // Bindings made below belong to this page.
  setObjectName(Text(FPage));
  setProperty(TQtBindControl::kPageProperty, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // One sheet fills the page directly; two or more become tabs, and stretch 1 gives them the spare
  // height above the buttons row.
  if (Layout.Sheets.size() == 1) {
    layout->addWidget(BuildSheet(Layout.Sheets.front()), 1);
  } else {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControlConfig");
    for (const TConfigSheetLayout& sheet : Layout.Sheets) {
      QWidget* page = BuildSheet(sheet);
      tabs->addTab(page, {});
      // Tabs start with no text; the setter copies the title and looks up the tab's index at each
      // run.
      FForm.Keep([tabs, page, title = sheet.Title] {
        tabs->setTabText(tabs->indexOf(page), Text(trel::Tr(title)));
      });
    }
    layout->addWidget(tabs, 1);
  }
  layout->addWidget(
      SettingsButtonsRow(*this, Actions, "PanelConfigSettingsButtons",
                         {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"}));
  AddDetectButton(Actions);
  // Only the gated controls this page has are kept, with a pointer into the gate table that
  // ApplyGates reads.
  for (const TEngineConfiguration::TGateRow& gate : TEngineConfiguration::Gates())
    if (auto* widget = Child(gate.Control.data())) FGated.emplace_back(widget, &gate);
  FSequenceGroup = Child("GrBIgnitionSequence");
  // These lookups and connections need the sheets built above; RetranslateUI comes last because no
  // kept text is set before it runs.
  FillLists();
  BindControls();
  ConnectChoices();
  ConnectButtons();
  RetranslateUI();
}

QWidget* TConfigurationFrame::BuildSheet(const TConfigSheetLayout& Sheet) {
  auto* sheet = new TConfigSheet(this);
  std::vector<std::vector<QWidget*>> columns;
  for (const auto& groups : Sheet.Columns) {
    auto& column = columns.emplace_back();
    // Every group is built with the page's one form, so its kept texts all run in
    // FForm.Retranslate.
    for (const TConfigGroup group : groups)
      column.push_back(BuildConfigGroup(group, FForm, sheet->Content()));
  }
  sheet->SetColumns(std::move(columns));
  return sheet;
}

// The sequence's detect command sits with the sequence.
void TConfigurationFrame::AddDetectButton(TQtActions& Actions) {
  auto* group = Child<QGroupBox>("GrBIgnitionSequence");
  if (!group) return;
  auto* button = SettingsButton(*group, *Actions["ActConfigDetectIgnitionSeq"]);
  button->setObjectName("BtnConfigDetectIgnitionSeq");
  group->layout()->addWidget(button);
}

// ---------------------------------------------------------------------------
// Lists and bindings.

void TConfigurationFrame::FillLists() {
  // The list of combos is collected once from the binding table; later calls, as from
  // RetranslateUI, only reset texts and widths. The cylinder count is left out because its items
  // come from the model.
  if (FLists.empty())
    for (const TConfigBindingRow& row : ConfigurationBindings())
      if (auto* combo = Child<QComboBox>(row.Control.data()))
        if (row.Control != "CmBConfCylindersCount") FLists.emplace_back(combo, &row);
  for (const auto& [combo, row] : FLists) {
    SetComboItems(*combo, ConfigItemTexts(*row));
    FitToItems(*combo);
  }
  FillCylinderList();
}

// Only the counts the ECU can drive; rebuilt when their number changes.
void TConfigurationFrame::FillCylinderList() {
  auto* combo = Child<QComboBox>("CmBConfCylindersCount");
  if (!combo) return;
  const std::vector<std::string> items = FModel.CylinderItems();
  // Only the count is compared, so a language change alone does not rebuild this list.
  if (combo->count() == static_cast<int>(items.size())) return;
  SetComboItems(*combo, items);
  // Fires the combo's binding again so it shows the stored value among the new items.
  FLogic.Bindings().ForceBindingEvent(FControls.Of(combo));
}

void TConfigurationFrame::BindControls() {
  const TVariableList& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  BindConfigurationRows(state, ControlsOf(*this, FControls), FLogic.Bindings());
  BindDrawn(state);
  BindRules(state);
}

void TConfigurationFrame::BindDrawn(const TVariableList& State) {
  for (const TConfigBindingRow& row : ConfigurationBindings()) {
    // Only Drawn rows are handled here; a row whose label or variable the page lacks is skipped.
    if (row.Kind != TConfigBind::Drawn) continue;
    auto* label = Child<QLabel>(row.Control.data());
    TVariable* variable = State.VariableByName(row.Variable);
    if (!label || !variable) continue;
    // The sequence label is redrawn from the model together with the enabled position lists, not
    // as a lamp.
    if (row.Control == "LblIgnitionSequence") {
      FLogic.Bindings().BindReadOnly(*variable, FControls.Of(label),
                                     [this](auto&) { ShowIgnitionSequence(); });
      continue;
    }
    // Kept so DrawLamps can repaint every lamp without a change of its variable.
    FLamps.emplace_back(label, variable);
    FLogic.Bindings().BindReadOnly(*variable, FControls.Of(label),
                                   [this, label, variable](auto&) { DrawLamp(*label, *variable); });
  }
}

void TConfigurationFrame::Follow(const TVariableList& State, const char* Variable,
                                 const char* Control, void (TConfigurationFrame::*Show)()) {
  QWidget* widget = Child(Control);
  TVariable* variable = State.VariableByName(Variable);
  if (!widget || !variable) return;
  // The handler ignores the changed variable; Show reads what it needs from the model.
  FLogic.Bindings().BindReadOnly(*variable, FControls.Of(widget),
                                 [this, Show](auto&) { (this->*Show)(); });
}

// What other controls show or allow follows some values.
void TConfigurationFrame::BindRules(const TVariableList& State) {
  using F = TConfigurationFrame;
  Follow(State, "ConfigPressureSensor", "PnlPressureSensorOptions", &F::ShowPressureSensorOptions);
  Follow(State, "ConfigRpmSource", "NtBRpmConfiguration", &F::ShowRpmConfiguration);
  Follow(State, "OptionHotEngineStartOnGas", "LblConfHotEngineStartOnGas", &F::ShowHotStart);
  Follow(State, "OptionStrategiesActive", "PnlAutoReturn", &F::ShowStrategiesActive);
  // A change of the hardware's injector count rebuilds the cylinder list.
  Follow(State, "SessionInjectorsCountHW", "CmBConfCylindersCount", &F::FillCylinderList);
  // Two labels by three variables make six bindings, each calling ShowCutOffHints, which redraws
  // both labels.
  for (const char* label : {"LblCutOffPressLettingOff", "LblCutOffEnrich"})
    for (const char* variable :
         {"ConfigCutOffPressLettingOffTg", "ConfigCutOffPressLettingOffSpace",
          "ConfigCutOffPressEnrichSpace"})
      Follow(State, variable, label, &F::ShowCutOffHints);
}

// ---------------------------------------------------------------------------
// The fitter's choices the page decides on.

void TConfigurationFrame::ConnectChoices() {
  // Connected only where the page has the combo; activated comes only from the user, so a list set
  // by a binding does not call the model back, and the model's bool answer is dropped.
  const auto choose = [this](const char* Name, std::function<bool(int)> Choose) {
    auto* combo = Child<QComboBox>(Name);
    if (combo) connect(combo, &QComboBox::activated, this, [Choose](int Index) { Choose(Index); });
  };
  choose("CmBConfFuelType", [this](int i) { return FModel.ChooseFuelType(i); });
  choose("CmBConfCylindersCount", [this](int i) { return FModel.ChooseCylinders(i); });
  choose("CmBConfRpmSource", [this](int i) { return FModel.ChooseRpmSource(i); });
  // Positions 1 to 8 pass their cylinder number with the chosen index; missing position lists are
  // skipped.
  for (int c = 1; c <= 8; ++c) {
    const std::string name = "CmBIgnitionSequence" + std::to_string(c);
    choose(name.c_str(), [this, c](int i) { return FModel.ChooseIgnitionPosition(c, i); });
  }
  if (auto* divider = Child<QLineEdit>("YedRpmCamshaftDividerVal"))
    connect(divider, &QLineEdit::editingFinished, this, [this, divider] {
      // editingFinished comes on Return and on focus loss; isModified lets only typed changes
      // through, and clearing it stops a second focus loss from entering the same text again.
      if (divider->isModified()) FModel.EnterCamshaftDivider(divider->text().toStdString());
      divider->setModified(false);
    });
  // clicked is not emitted when a binding sets the box, so only the user's click changes the mode.
  if (auto* merge = Child<QCheckBox>("ChBAutoConfigDriveGasInjFromRpm"))
    connect(merge, &QCheckBox::clicked, this,
            [this](bool Checked) { FModel.SetMergeMode(Checked); });
  // A double-click on either cut-off label resets the advanced cut-off values; the filter is the
  // label's child and goes with it.
  for (const char* name : {"LblCutOffPressLettingOff", "LblCutOffEnrich"})
    if (QWidget* label = Child(name))
      label->installEventFilter(
          new TDoubleClickFilter(label, [this] { FModel.ResetCutOffAdvanced(); }));
}

void TConfigurationFrame::ConnectButtons() {
  const auto click = [this](const char* Name, std::function<void()> Action) {
    if (auto* button = Child<QToolButton>(Name))
      connect(button, &QToolButton::clicked, this, [Action] { Action(); });
  };
  click("BtnDetermineCamshaftDiv", [this] { FController.DetermineCamshaftDivider(); });
  click("BtBClearDebugCounters1", [this] { FController.ClearDebugCounters(1); });
  click("BtBClearDebugCounters2", [this] { FController.ClearDebugCounters(2); });
  click("BtBAutoConfigDriveGasInjFromRpmInfo",
        [this] { FController.ShowAutoConfigDriveGasInjFromRpmInfo(); });
  // The dialog callbacks may be empty; each click checks them, and UpdateGUIToHardware hides the
  // buttons while they are empty.
  click("BtnConfGasInjectorsBanks", [this] {
    if (FController.OnShowBanksConfigDialog) FController.OnShowBanksConfigDialog();
  });
  click("BtnConfDriverPanel", [this] {
    if (FController.OnShowPanelConfigDialog) FController.OnShowPanelConfigDialog();
  });
}

// ---------------------------------------------------------------------------
// What the page shows beyond the bound values.

void TConfigurationFrame::ApplyGates() {
  // Each gate is asked of the model anew on every call.
  for (const auto& [widget, gate] : FGated) ShowReleaseGate(*widget, FModel.Gate(*gate));
}

void TConfigurationFrame::DrawLamp(QLabel& Lamp, const TVariable& Variable) {
  const TEngineConfiguration::TLamp lamp = FModel.Lamp(Variable);
  const QString text = Text(lamp.Text);
  if (Lamp.text() != text) Lamp.setText(text);
  // Starting from the parent's palette returns a lamp that is no longer red to the page's colours.
  QPalette palette = Lamp.parentWidget()->palette();
  if (lamp.Red) {
    palette.setColor(QPalette::Window, Qt::red);
    palette.setColor(QPalette::WindowText, Qt::white);
  }
  // Set only on change, so an unchanged lamp is not repainted.
  if (Lamp.palette() != palette) Lamp.setPalette(palette);
}

void TConfigurationFrame::DrawLamps() {
  for (const auto& [label, variable] : FLamps) DrawLamp(*label, *variable);
}

void TConfigurationFrame::ShowPressureSensorOptions() {
  QWidget* panel = Child("PnlPressureSensorOptions");
  if (!panel) return;
  ShowReleaseGate(*panel, FModel.PressureSensorOptions());
  // Called from a binding's update: the edit (and the write it may start
  // under automatic saving) comes once the update is over.
  QTimer::singleShot(0, this, [this] { FModel.ResetPressureSensorInput(); });
}

void TConfigurationFrame::ShowRpmConfiguration() {
  auto* pages = Child<QStackedWidget>("NtBRpmConfiguration");
  if (!pages) return;
  const int shown = FModel.RpmConfigurationPage();
  pages->setCurrentIndex(shown);
  // Only the shown page takes room; none when there is nothing to set.
  for (int i = 0; i < pages->count(); ++i)
    pages->widget(i)->setSizePolicy(i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                    i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  pages->setVisible(shown != 0);
}

void TConfigurationFrame::ShowHotStart() {
  // Combo, caption and unit (the names Combo gives with a CaptionName) are shown or hidden
  // together; without the combo nothing changes.
  const bool visible = FModel.HotStartVisible();
  auto* combo = Child<QComboBox>("CmBConfHotEngineStartOnGas");
  if (!combo) return;
  combo->setVisible(visible);
  // Its caption and unit.
  if (QWidget* caption = Child("LblConfHotEngineStartOnGas")) caption->setVisible(visible);
  if (QWidget* unit = Child("LblConfHotEngineStartOnGasUnit")) unit->setVisible(visible);
}

void TConfigurationFrame::ShowStrategiesActive() {
  // Disabled rather than hidden, so the panel keeps its place.
  if (QWidget* panel = Child("PnlAutoReturn")) panel->setEnabled(FModel.StrategiesActive());
}

void TConfigurationFrame::ShowCutOffHints() {
  for (const auto& [name, enrichment] :
       {std::pair{"LblCutOffPressLettingOff", false}, std::pair{"LblCutOffEnrich", true}}) {
    auto* label = Child<QLabel>(name);
    if (!label) continue;
    const TEngineConfiguration::TCutOffHint hint = FModel.CutOffHint(enrichment);
    label->setToolTip(Text(hint.Hint));
    // Maroon text and a pointing cursor mark a non-standard value, which a double-click resets
    // (see ConnectChoices); an empty style sheet restores the normal look.
    label->setStyleSheet(hint.NonStandard ? "color: maroon;" : QString());
    label->setCursor(hint.NonStandard ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

void TConfigurationFrame::ShowIgnitionSequence() {
  auto* label = Child<QLabel>("LblIgnitionSequence");
  if (!label) return;
  const TEngineConfiguration::TSequenceText sequence = FModel.IgnitionSequence();
  label->setText(Text(sequence.Text));
  // Red text when the model marks the sequence in error.
  label->setStyleSheet(sequence.Error ? "color: red;" : QString());
  // Only the engine's cylinders have a place in the sequence.
  for (int c = 1; c <= 8; ++c)
    if (QWidget* position = Child(("CmBIgnitionSequence" + std::to_string(c)).c_str()))
      position->setEnabled(FModel.CylinderActive(c));
}

// ---------------------------------------------------------------------------
// Page operations.

void TConfigurationFrame::RetranslateUI() {
  // Kept texts first; the lists are refilled in the new language before the page's bindings fire
  // again, so each control shows its value among the new items; hints and gates carry texts too.
  FForm.Retranslate();
  FillLists();
  FLogic.Bindings().ForceBindingEvents(FPage);
  ShowCutOffHints();
  ApplyGates();
}

void TConfigurationFrame::UpdateCyclicValues() {
  // The sequence may not change while the engine runs on petrol.
  if (FSequenceGroup) ShowReleaseGate(*FSequenceGroup, FModel.IgnitionSequenceGate());
}

void TConfigurationFrame::UpdateGUIToHardware() {
  ApplyGates();
  DrawLamps();
  FillCylinderList();
  // Each call also queues a reset of the pressure sensor input, as ShowPressureSensorOptions
  // always does.
  ShowPressureSensorOptions();
  // A dialog the window does not offer has no button.
  if (QWidget* banks = Child("BtnConfGasInjectorsBanks"))
    banks->setVisible(bool(FController.OnShowBanksConfigDialog));
  if (QWidget* panel = Child("BtnConfDriverPanel"))
    panel->setVisible(bool(FController.OnShowPanelConfigDialog));
}

void TConfigurationFrame::UpdateUI(bool PageActive) {
  // The model hears of every update, active or not; only the active page redraws itself.
  FModel.UpdateUI(FPage, PageActive);
  if (!PageActive) return;
  UpdateGUIToHardware();
  ShowRpmConfiguration();
  ShowHotStart();
  ShowStrategiesActive();
  ShowCutOffHints();
  ShowIgnitionSequence();
}

}  // namespace trel::ui
