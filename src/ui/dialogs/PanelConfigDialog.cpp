/*
 * Edits the driver panel settings: a top group with panel type and gas level sensor, then tabs for
 * configuration, buzzer and RGB LEDs. Widgets are built through FForm and found again by object
 * name. BindControls ties them to variables of UIStateTrel, and Follow adds read-only bindings
 * whose changes call a Show method. Combos, buttons and LED shapes send the fitter's choices to
 * FModel and then redraw what depends on them. Retranslated ends the constructor by forcing
 * binding events and running UpdateGUIToHardware; later, UpdateCyclicValues processes pending
 * binding events and refreshes the test buttons.
 */
#include "ui/dialogs/PanelConfigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/bindings/BindingRegistry.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"
#include "ui/dialogs/ColorSelectDialog.h"
#include "ui/widgets/ComboItems.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReleaseGateView.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {

using TLed = TDriverPanelDialog::TLed;
using TAction = TDriverPanelDialog::TPanelAction;

// Tr translates a TrNoop key through trel::Tr and converts it for Qt; Keep lambdas call it so
// their texts can be set again.
QString Text(const std::string& Value) { return QString::fromStdString(Value); }
QString Tr(const char* Value) { return Text(trel::Tr(Value)); }

// The side of each coloured shape in pixels; PaintShape uses half of it as the border radius, so
// the shapes are round.
constexpr int kShape = 26;

// The shapes of the RGB picture: name, what a screen reader says.
struct TLedShapeRow {
  // Led doubles as the index into FLeds. The table's order is the order of the picture from left
  // to right.
  TLed Led;
  const char* Name;
  const char* Speak;
};
// clang-format off
constexpr TLedShapeRow kLedShapes[] = {
    {TLed::State,     "Lx7RgbShpLedState",   TrNoop("State LED")},
    {TLed::Reserve,   "Lx7RgbShpLedLevelR",  TrNoop("Reserve LED")},
    {TLed::Level1,    "Lx7RgbShpLedLevelG1", TrNoop("Gas level LED 1")},
    {TLed::Level2,    "Lx7RgbShpLedLevelG2", TrNoop("Gas level LED 2")},
    {TLed::Level3,    "Lx7RgbShpLedLevelG3", TrNoop("Gas level LED 3")},
    {TLed::Level4,    "Lx7RgbShpLedLevelG4", TrNoop("Gas level LED 4")},
    {TLed::Backlight, "Lx7RgbShpLedSwitch",  TrNoop("Button backlight")},
};

// The panels with a fixed-colour state LED: the shape that sets the colour
// flag and the one that clears it.
struct TStatePageRow {
  // Page is matched against the names from ConfigPages(), and Prefix starts the names of the
  // page's widgets. Set and Cleared are 0xRRGGBB; QColor::fromRgb ignores any alpha.
  const char* Page;
  const char* Prefix;
  QRgb Set, Cleared;
};
constexpr TStatePageRow kStatePages[] = {
    {"Lx4",   "Lx4", 0xFF0000, 0x0000FF},
    {"Lx5",   "Lx5", 0xFF8000, 0xFFFFFF},
    {"..Lx6", "Lx6", 0xFF8000, 0xFFFFFF},
};
// clang-format on

QString Css(std::int32_t Colour) { return TColorSelectDialog::ToQColor(Colour).name(); }

// The style sheet is only replaced when it differs, because DrawLeds and ShowStateColour repaint
// on every bound change and setting a style sheet restyles the widget.
void PaintShape(QToolButton& Shape, const QColor& Fill, const QColor& Border, int Width = 3) {
  const QString css = QString(
                          "QToolButton { background-color: %1; border: %2px solid %3; "
                          "border-radius: %4px; }")
                          .arg(Fill.name())
                          .arg(Width)
                          .arg(Border.name())
                          .arg(kShape / 2);
  if (Shape.styleSheet() != css) Shape.setStyleSheet(css);
}

}  // namespace

TPanelConfigDialog::TPanelConfigDialog(TLogic& Logic, TQtBindControls& Controls,
                                       TQtActions& Actions, QWidget* parent)
    : TSettingsDialog(kName, TrNoop("Driver's panel configuration"), Logic, Actions, parent),
      FLogic(Logic),
      FControls(Controls),
      FActions(Actions),
      FModel(Logic) {
  // Its bindings are its own, updated while it is open.
  setProperty(TQtBindControl::kPageProperty, true);
  // The tab titles stay empty here; Retranslated sets them.
  Body().addWidget(BuildPanelGroup());
  FTabs = new QTabWidget(this);
  FTabs->setObjectName("PageControlPanel");
  FTabs->addTab(BuildConfigTab(), {});
  FTabs->addTab(BuildBuzzerTab(), {});
  FTabs->addTab(BuildRgbTab(), {});
  Body().addWidget(FTabs, 1);
  // Only gates whose control exists under this dialog are kept for ApplyGates.
  for (const TDriverPanelDialog::TGateRow& gate : TDriverPanelDialog::Gates())
    if (auto* widget = Child(gate.Control.data())) FGated.emplace_back(widget, &gate);
  // Lists are filled before binding, and binding comes before Retranslated, which forces the
  // binding events; so the first values arrive in filled, bound controls.
  FillLists();
  BindControls();
  ConnectControls();
  Retranslated();
  ResizeWithinScreen(sizeHint());
}

// ---------------------------------------------------------------------------
// Building.

QWidget* TPanelConfigDialog::BuildPanelGroup() {
  // The rows FForm adds next go into the group opened last.
  QGroupBox* group = FForm.Group(*this, "GrBDriverPanel", TrNoop("Driver panel"));
  FForm.Combo("CmBDriverPanelType", TrNoop("Panel type"));
  FForm.Combo("CmBConfGasLevelSensor", TrNoop("Gas level sensor"));
  return group;
}

QWidget* TPanelConfigDialog::BuildConfigTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TabPanelConfig");
  auto* grid = new QGridLayout(tab);
  // The page of the panel type.
  grid->addWidget(FForm.Group(*tab, "GrBPanelPage", TrNoop("Panel")), 0, 0);
  // The page stack belongs to the open group's widget and fills a whole row of it.
  FConfigPages = new QStackedWidget(FForm.Grid().parentWidget());
  FConfigPages->setObjectName("NtBPanelConfig");
  FForm.Wide(FConfigPages);
  // Names found in kStatePages get a state LED page; every other name gets a single label.
  for (const char* name : TDriverPanelDialog::ConfigPages()) {
    QWidget* page = nullptr;
    for (const TStatePageRow& row : kStatePages)
      if (std::string_view(row.Page) == name) page = BuildStatePage(row.Prefix);
    if (!page) {
      page = new QWidget(FConfigPages);
      auto* layout = new QVBoxLayout(page);
      auto* label = new QLabel(page);
      label->setWordWrap(true);
      // The "Unknown" label gets no Keep text because ShowPanelType writes it.
      const bool unknown = std::string_view(name) == "Unknown";
      label->setObjectName(unknown ? "LblPanelUnknown" : "LblPanelRgbNote");
      if (!unknown)
        FForm.Keep([label] { label->setText(Tr("The colours are set on the RGB Options tab.")); });
      layout->addWidget(label);
      layout->addStretch(1);
    }
    // ShowPanelType finds the page by this object name.
    page->setObjectName(name);
    FConfigPages->addWidget(page);
  }
  // The gas level group spans rows 0 and 1 of column 1, next to the panel and light sensor groups.
  grid->addWidget(BuildGasLevelGroup(*tab), 0, 1, 2, 1);
  // The dimming of the panels with a light sensor.
  grid->addWidget(FForm.Group(*tab, "GrBLightSensor", TrNoop("Light sensor")), 1, 0);
  FForm.Value("LblRealLightLevelSensor", TrNoop("Light level"));
  FForm.Panel("PnlRealLightLevelATD");
  FForm.Value("LblRealLightLevelATD", TrNoop("Light level (converter)"));
  FForm.EndPanel();
  FForm.TrackBar("TrBDarkAtdLevel", TrNoop("Dark below"), 1, 255);
  grid->addWidget(FForm.Group(*tab, "GrBPanelOptions", TrNoop("Options")), 2, 0, 1, 2);
  FForm.Check("ChBPanelBlinkingTempToGasSwitching",
              TrNoop("Display temperature for switching to gas"));
  FForm.Check("ChBPanelGasReserveSoundAtStart",
              TrNoop("Enable additional sound for gas reserve at start"));
  FForm.Check("ChBPanelAutoSwitchToSilenMalf",
              TrNoop("Switch automatically to silent malfunction mode"));
  FForm.Check("ChBPanelSignalingSwitchingToGas", TrNoop("Signaling switching to gas"));
  // Stretch below the options keeps the groups at the top.
  grid->setRowStretch(3, 1);
  return tab;
}

// The state LED of a fixed-colour panel: its list, the two coloured shapes
// and "Turn off".
QWidget* TPanelConfigDialog::BuildStatePage(const char* Prefix) {
  auto* page = new QWidget(FConfigPages);
  // Into sends FForm's rows into this page until EndPanel.
  FForm.Into(*page);
  const QString prefix = QString::fromLatin1(Prefix);
  const std::string combo = prefix.toStdString() + "CmBLedStateColor";
  const TStatePageRow* row = nullptr;
  // Only called with a Prefix from kStatePages, so a row is found.
  for (const TStatePageRow& candidate : kStatePages)
    if (prefix == candidate.Prefix) row = &candidate;
  auto* list = FForm.Combo(combo.c_str(), TrNoop("State LED colour"));
  auto* shapes = new QWidget(page);
  auto* line = new QHBoxLayout(shapes);
  line->setContentsMargins(0, 0, 0, 0);
  // The set shape stands for combo item 0 and the cleared one for item 1; their names take the
  // item texts, so they follow the list's language.
  for (const bool set : {true, false}) {
    auto* shape = new QToolButton(shapes);
    shape->setObjectName(prefix + (set ? "ShpStateSet" : "ShpStateCleared"));
    shape->setFixedSize(kShape, kShape);
    const QColor colour = QColor::fromRgb(set ? row->Set : row->Cleared);
    PaintShape(*shape, colour, colour);
    FForm.Keep([shape, list, set] {
      const int item = set ? 0 : 1;
      shape->setAccessibleName(list->itemText(item));
      shape->setToolTip(list->itemText(item));
    });
    // Choosing by shape skips the combo and redraws the state colour at once.
    connect(shape, &QToolButton::clicked, this, [this, set] {
      FModel.ChooseStateColour(set);
      ShowStateColour();
    });
    line->addWidget(shape);
  }
  line->addStretch(1);
  FForm.Wide(shapes);
  const std::string off = prefix.toStdString() + "ChBLedStateColorDisabled";
  FForm.Check(off.c_str(), TrNoop("Turn off"));
  // An empty stretching row after the last row pushes the content up.
  FForm.Grid().setRowStretch(FForm.Grid().rowCount(), 1);
  FForm.EndPanel();
  return page;
}

QWidget* TPanelConfigDialog::BuildGasLevelGroup(QWidget& Parent) {
  QGroupBox* group = FForm.Group(Parent, "GrBGasLevel", TrNoop("Gas level"));
  FForm.Panel("PnlGasLevelDisplaySchema");
  FForm.Combo("Lx4CmBlGasLevelDisplaySchema", TrNoop("Low gas level display"));
  FForm.EndPanel();
  // ShowThresholdPage selects by index, so the order of pages below must match the model's
  // ThresholdPage.
  FThresholdPages = new QStackedWidget(group);
  FThresholdPages->setObjectName("NtBGasLevelThresholds");
  FForm.Wide(FThresholdPages);
  struct TPageRow {
    const char* Name;
    const char* Labels[4];
    const char* Captions[4];
    const char* Auto;
  };
  // On the second page, labels 0 to 3 carry "Level 4" down to "Level 1".
  static constexpr TPageRow pages[] = {
      {"PnlLedThresholds",
       {"LblPanelLedThreshold0", "LblPanelLedThreshold1", "LblPanelLedThreshold2",
        "LblPanelLedThreshold3"},
       {TrNoop("LED threshold 1"), TrNoop("LED threshold 2"), TrNoop("LED threshold 3"),
        TrNoop("LED threshold 4")},
       "BtnPanelAuto1"},
      {"PnlLevelThresholds",
       {"LblPanelLevelThreshold0", "LblPanelLevelThreshold1", "LblPanelLevelThreshold2",
        "LblPanelLevelThreshold3"},
       {TrNoop("Level 4 from"), TrNoop("Level 3 from"), TrNoop("Level 2 from"),
        TrNoop("Level 1 from")},
       "BtnPanelAuto2"},
  };
  for (const TPageRow& row : pages) {
    auto* page = new QWidget(FThresholdPages);
    page->setObjectName(row.Name);
    FForm.Into(*page);
    for (int i = 0; i < 4; ++i) FForm.Value(row.Labels[i], row.Captions[i]);
    // Both Auto buttons are connected to TAction::Auto in ConnectControls.
    ButtonsRow({{row.Auto, TrNoop("Auto")}});
    FForm.Grid().setRowStretch(FForm.Grid().rowCount(), 1);
    FThresholdPages->addWidget(page);
  }
  // Closes the page stack so the tank level rows go back into the group.
  FForm.EndPanel();
  FForm.Value("LblRealTankLevel", TrNoop("Tank level"));
  FForm.Panel("PnlRealTankLevelATD");
  FForm.Value("LblRealTankLevelATD", TrNoop("Tank level (converter)"));
  FForm.EndPanel();
  FForm.Grid().setRowStretch(FForm.Grid().rowCount(), 1);
  return group;
}

QWidget* TPanelConfigDialog::BuildBuzzerTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TabPanelBuzzer");
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(FForm.Group(*tab, "GrBBuzzer", TrNoop("Buzzer")));
  // Every move is heard: the volume is stored as the bar moves.
  FForm.TrackBar("TrBBuzzerVolume", TrNoop("Volume"), 0, 20)->setTracking(true);
  FBuzzerPages = new QStackedWidget(FForm.Grid().parentWidget());
  FBuzzerPages->setObjectName("NtBPanelBuzzer");
  FForm.Wide(FBuzzerPages);
  for (const char* name : TDriverPanelDialog::BuzzerPages()) {
    auto* page = new QWidget(FBuzzerPages);
    // The "Buzzer" prefix keeps these names apart from config pages with the same name;
    // ShowPanelType adds it when it searches.
    page->setObjectName(QString("Buzzer") + name);
    FForm.Into(*page);
    const std::string_view which(name);
    if (which == "Unknown") {
      FForm.Wide(FForm.Label(TrNoop("Unknown"), "LblBuzzerUnknown"));
    } else if (which == "Lx4Lx5") {
      ButtonsRow({{"Lx4BtnBuzzerTest", TrNoop("Buzzer test")}});
    } else {
      FForm.TrackBar("TrBBuzzerPwm", TrNoop("Buzzer PWM"), 8, 128);
      FForm.Combo("CmBBuzzerFrequency", TrNoop("Buzzer frequency"));
      ButtonsRow({{"Lx6BtnBuzzerTest", TrNoop("Buzzer test")}});
    }
    FForm.Grid().setRowStretch(FForm.Grid().rowCount(), 1);
    FBuzzerPages->addWidget(page);
  }
  FForm.EndPanel();
  layout->addStretch(1);
  return tab;
}

// Buttons side by side in a row of their own.
void TPanelConfigDialog::ButtonsRow(
    std::initializer_list<std::pair<const char*, const char*>> Buttons) {
  // Captions are captured as pointers, so they must be string literals such as the TrNoop keys
  // passed here.
  auto* row = new QWidget(&FForm.Owner());
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  for (const auto& [name, caption] : Buttons) {
    auto* button = new QToolButton(row);
    button->setObjectName(name);
    FForm.Keep([button, caption] { button->setText(Tr(caption)); });
    line->addWidget(button);
  }
  line->addStretch(1);
  FForm.Wide(row);
}

QToolButton* TPanelConfigDialog::LedShape(QWidget& Parent, const char* Name, const char* Speak) {
  auto* shape = new QToolButton(&Parent);
  shape->setObjectName(Name);
  shape->setFixedSize(kShape, kShape);
  FForm.Keep([shape, Speak] {
    shape->setAccessibleName(Tr(Speak));
    shape->setToolTip(Tr(Speak));
  });
  return shape;
}

// The RGB panel as the driver sees it: the state LED, the reserve LED and
// the four gas level LEDs in a row, the button's backlight apart.
QWidget* TPanelConfigDialog::BuildLedPicture(QWidget& Parent) {
  auto* picture = new QWidget(&Parent);
  picture->setObjectName("PnlRgbPicture");
  auto* line = new QHBoxLayout(picture);
  line->setContentsMargins(0, 0, 0, 0);
  for (const TLedShapeRow& row : kLedShapes) {
    // A gap one shape wide sets the backlight apart from the six LEDs.
    if (row.Led == TLed::Backlight) line->addSpacing(kShape);
    QToolButton* shape = LedShape(*picture, row.Name, row.Speak);
    // DrawLeds reads every entry of FLeds, so each LED in kLedShapes must be stored here.
    FLeds[static_cast<std::size_t>(row.Led)] = shape;
    // A click opens the colour editor for that LED, unless EditColour finds the colours not
    // editable.
    connect(shape, &QToolButton::clicked, this, [this, led = row.Led] { EditColour(led); });
    line->addWidget(shape);
  }
  line->addStretch(1);
  return picture;
}

// "Button backlight on:" with a box for each fuel.
void TPanelConfigDialog::BacklightRow() {
  auto* row = new QWidget(&FForm.Owner());
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(row);
  FForm.Keep([caption] { caption->setText(Tr("Button backlight on:")); });
  line->addWidget(caption);
  struct TRow {
    const char* Name;
    const char* Caption;
    const char* Speak;
  };
  static constexpr TRow boxes[] = {
      {"ChBRgbLedSwitchOnPetrol", TrNoop("Petrol"), TrNoop("Backlight on petrol")},
      {"ChBRgbLedSwitchOnGas", TrNoop("Gas"), TrNoop("Backlight on gas")},
  };
  for (const TRow& box : boxes) {
    auto* check = new QCheckBox(row);
    check->setObjectName(box.Name);
    FForm.Keep([check, box] {
      check->setText(Tr(box.Caption));
      check->setAccessibleName(Tr(box.Speak));
    });
    line->addWidget(check);
  }
  line->addStretch(1);
  FForm.Wide(row);
}

QWidget* TPanelConfigDialog::BuildRgbTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName("TabPanelRgb");
  auto* grid = new QGridLayout(tab);
  grid->addWidget(FForm.Group(*tab, "GrBRgbColours", TrNoop("Colours")), 0, 0);
  FForm.Combo("Lx7RgbCmBColorSchema", TrNoop("Color scheme"));
  FForm.Combo("Lx7RgbCmBMalfunctionColor", TrNoop("Malfunction colors"));
  QLabel* malfunction = FForm.Label(TrNoop("MALFUNCTION"), "LblRgbMalfunction");
  // A fixed red bold text; ShowMalfunction shows it only during a malfunction.
  malfunction->setStyleSheet("color: red; font-weight: bold;");
  FForm.Wide(malfunction);
  // The picture belongs to the open group's widget.
  FForm.Wide(BuildLedPicture(*FForm.Grid().parentWidget()));
  ButtonsRow({{"Lx7RgbSpBSelectAllLevelLeds", TrNoop("Link gas level LEDs")}});
  BacklightRow();

  grid->addWidget(FForm.Group(*tab, "GrBRgbOptions", TrNoop("Options")), 0, 1);
  FForm.Check("ChBRgbLedRalwaysOn", TrNoop("Gas level reserve LED always on"));
  FForm.Check("ChBRgbLedRuseG1color", TrNoop("Auto change colors of gas level reserve LED"));
  FForm.Check("ChBRgbButtonScheme", TrNoop("Long press of panel button to change color scheme"));
  FForm.Grid().setRowStretch(FForm.Grid().rowCount(), 1);

  grid->addWidget(FForm.Group(*tab, "GrBRgbBrightness", TrNoop("Brightness")), 1, 0);
  FForm.Panel("PnlBrightnessScales");
  FForm.TrackBar("TrBBrightScale", TrNoop("Bright surroundings"), 0, 80);
  FForm.TrackBar("TrBDarkScale", TrNoop("Dark surroundings"), 0, 80);
  FForm.EndPanel();

  grid->addWidget(FForm.Group(*tab, "GrBRgbTests", TrNoop("LED tests")), 1, 1);
  ButtonsRow(
      {{"Lx7RgbBtnTestBright", TrNoop("Test Bright")}, {"Lx7RgbBtnTestDark", TrNoop("Test Dark")}});
  FForm.Grid().setRowStretch(FForm.Grid().rowCount(), 1);
  grid->addWidget(BuildLinInfoGroup(*tab), 2, 0, 1, 2);
  grid->setRowStretch(3, 1);
  return tab;
}

// What the panel tells of itself over its LIN line, for the debug view.
QWidget* TPanelConfigDialog::BuildLinInfoGroup(QWidget& Parent) {
  // ShowPanelType shows this group only while ActShowDebugUI is checked.
  QGroupBox* group = FForm.Group(Parent, "GrBPanelLinInfo", TrNoop("Panel information"));
  FForm.Value("LbldPanelMainVersion", TrNoop("Main version"));
  FForm.Value("LbldPanelReleaseVersion", TrNoop("Release version"));
  FForm.Value("LbldPanelRevisionVersion", TrNoop("Revision"));
  FForm.Value("LbldPanelRgbInfoValue", TrNoop("Information"));
  FForm.Value("LbldPanelCrcErrorsCounter", TrNoop("CRC errors"));
  FForm.Value("LbldPanelRequestsCounter", TrNoop("Requests"));
  FForm.Value("LbldPanelTimeBreak", TrNoop("Time break"));
  auto* read = new QToolButton(group);
  read->setObjectName("BtnGetLinPanelInfo");
  // The default action gives the button its text, state and handler.
  read->setDefaultAction(FActions["ActGetLinPanelInfo"]);
  FForm.Wide(read);
  return group;
}

// ---------------------------------------------------------------------------
// Lists, bindings and the fitter's choices.

void TPanelConfigDialog::FillLists() {
  // The combos are collected once; later calls, as from Retranslated, only reset their item texts.
  if (FLists.empty())
    for (const TConfigBindingRow& row : TDriverPanelDialog::Bindings())
      if (auto* combo = Child<QComboBox>(row.Control.data())) FLists.emplace_back(combo, &row);
  for (const auto& [combo, row] : FLists) SetComboItems(*combo, ConfigItemTexts(*row));
}

void TPanelConfigDialog::Follow(const char* Variable, QWidget* Control,
                                void (TPanelConfigDialog::*Show)()) {
  // A missing variable or control means no binding is made and nothing is reported.
  TVariable* variable = FLogic.Modules().ModuleTrel().UIStateTrel().VariableByName(Variable);
  if (!Control || !variable) return;
  // The callback ignores the value and calls the named Show method.
  FLogic.Bindings().BindReadOnly(*variable, FControls.Of(Control),
                                 [this, Show](auto&) { (this->*Show)(); });
}

void TPanelConfigDialog::BindControls() {
  BindConfigurationRows(TDriverPanelDialog::Bindings(), FLogic.Modules().ModuleTrel().UIStateTrel(),
                        ControlsOf(*this, FControls), FLogic.Bindings());
  using D = TPanelConfigDialog;
  Follow("DriverPanelType", FConfigPages, &D::ShowPanelType);
  Follow("PanelLowGasLevelIndicMethod", FThresholdPages, &D::ShowThresholdPage);
  // Each state combo follows both the colour and its disabled flag, so ShowStateColour runs when
  // either changes.
  for (const TStatePageRow& row : kStatePages) {
    const std::string combo = std::string(row.Prefix) + "CmBLedStateColor";
    Follow("OptionPanelLedStateColor", Child(combo.c_str()), &D::ShowStateColour);
    Follow("OptionPanelLedStateColorDisabled", Child(combo.c_str()), &D::ShowStateColour);
  }
  Follow("RealMalfunction", Child("LblRgbMalfunction"), &D::ShowMalfunction);
  // Drawn rows whose control starts with "Lx7RgbShp" are the LED shapes, and any change to them
  // redraws all shapes.
  for (const TConfigBindingRow& row : TDriverPanelDialog::Bindings())
    if (row.Kind == TConfigBind::Drawn && row.Control.starts_with("Lx7RgbShp"))
      Follow(row.Variable.data(), Child(row.Control.data()), &D::DrawLeds);
  // FLeds[0] only serves as the control the colour scheme binding is attached to.
  Follow("PanelRgbColorSchema", FLeds[0], &D::DrawLeds);
}

// A button that is not found is left unconnected. Its name goes to the model with the action.
void TPanelConfigDialog::ConnectAction(const char* Button, TAction Action) {
  if (auto* button = Child<QToolButton>(Button))
    connect(button, &QToolButton::clicked, this, [this, Action, Button] {
      FModel.PanelAction(Action, Button);
      ShowTests();
    });
}

void TPanelConfigDialog::ConnectControls() {
  // activated fires only on the fitter's choice and not on setCurrentIndex, so bound updates don't
  // feed back into the model. The returned bool is ignored.
  const auto choose = [this](const char* Name, std::function<bool(int)> Choose) {
    if (auto* combo = Child<QComboBox>(Name))
      connect(combo, &QComboBox::activated, this, [Choose](int Item) { Choose(Item); });
  };
  choose("CmBDriverPanelType", [this](int i) { return FModel.ChoosePanelType(i); });
  choose("CmBConfGasLevelSensor", [this](int i) { return FModel.ChooseGasLevelSensor(i); });
  choose("Lx4CmBlGasLevelDisplaySchema", [this](int i) { return FModel.ChooseDisplayScheme(i); });
  for (const TStatePageRow& row : kStatePages) {
    const std::string combo = std::string(row.Prefix) + "CmBLedStateColor";
    choose(combo.c_str(), [this](int i) {
      // Item 0 is the set colour, as in ShowStateColour.
      FModel.ChooseStateColour(i == 0);
      return true;
    });
  }
  ConnectAction("Lx4BtnBuzzerTest", TAction::BuzzerTest);
  ConnectAction("Lx6BtnBuzzerTest", TAction::BuzzerTest);
  ConnectAction("BtnPanelAuto1", TAction::Auto);
  ConnectAction("BtnPanelAuto2", TAction::Auto);
  ConnectAction("Lx7RgbBtnTestBright", TAction::TestBright);
  ConnectAction("Lx7RgbBtnTestDark", TAction::TestDark);
  if (auto* link = Child<QToolButton>("Lx7RgbSpBSelectAllLevelLeds"))
    connect(link, &QToolButton::clicked, this, [this, link] {
      FModel.LinkLevelLeds();
      link->setChecked(FModel.LevelLedsLinked());
    });
  // The link button mirrors the model's linked state after each click.
  if (auto* link = Child<QToolButton>("Lx7RgbSpBSelectAllLevelLeds")) link->setCheckable(true);
}

void TPanelConfigDialog::EditColour(TLed Led) {
  // When colours can't be edited the click does nothing.
  if (!FModel.ColoursEditable()) return;
  const std::optional<std::int32_t> colour =
      TColorSelectDialog::Choose(FModel.LedColour(Led), this);
  if (colour) FModel.ChooseColour(Led, *colour);
  DrawLeds();
}

// ---------------------------------------------------------------------------
// What the dialog shows beyond the bound values.

void TPanelConfigDialog::ShowPanelType() {
  const TDriverPanelDialog::TPanelLook look = TDriverPanelDialog::PanelLook(FModel.PanelType());
  // A name with no matching page leaves the current page in place.
  const auto show = [](QStackedWidget& Pages, const QString& Name) {
    for (int i = 0; i < Pages.count(); ++i)
      if (Pages.widget(i)->objectName() == Name) Pages.setCurrentIndex(i);
  };
  show(*FConfigPages, look.ConfigPage);
  show(*FBuzzerPages, QString("Buzzer") + look.BuzzerPage);
  // Both "Unknown" labels get the same text for the current panel type.
  const QString unknown = Text(TDriverPanelDialog::UnknownText(FModel.PanelType()));
  for (const char* name : {"LblPanelUnknown", "LblBuzzerUnknown"})
    if (auto* label = Child<QLabel>(name)) label->setText(unknown);
  if (QWidget* dimming = Child("GrBLightSensor")) dimming->setVisible(look.Dimming);
  // The panel's own information belongs to the debug view.
  if (QWidget* info = Child("GrBPanelLinInfo"))
    info->setVisible(FActions["ActShowDebugUI"]->isChecked());
  // The RGB tab appears only for panel types whose look asks for it.
  FTabs->setTabVisible(FTabs->indexOf(Child("TabPanelRgb")), look.RgbTab);
}

void TPanelConfigDialog::ShowThresholdPage() {
  FThresholdPages->setCurrentIndex(FModel.ThresholdPage());
}

void TPanelConfigDialog::ShowStateColour() {
  // Off leaves the combos disabled and blank (index -1) and the shapes hidden; otherwise red
  // selects item 0 and the other colour item 1.
  const bool off = FModel.StateColourOff();
  const bool red = FModel.StateColourRed();
  for (const TStatePageRow& row : kStatePages) {
    const QString prefix = row.Prefix;
    if (auto* combo = Child<QComboBox>((prefix + "CmBLedStateColor").toLatin1())) {
      combo->setEnabled(!off);
      combo->setCurrentIndex(off ? -1 : (red ? 0 : 1));
    }
    for (const bool set : {true, false}) {
      auto* shape =
          Child<QToolButton>((prefix + (set ? "ShpStateSet" : "ShpStateCleared")).toLatin1());
      if (!shape) continue;
      shape->setVisible(!off);
      // The colour in use has a dark frame.
      const QColor colour = QColor::fromRgb(set ? row.Set : row.Cleared);
      // For example, with red true the set shape gets a black frame and the cleared shape a frame
      // of its own fill colour.
      PaintShape(*shape, colour, set == red ? QColor(Qt::black) : colour);
    }
  }
}

void TPanelConfigDialog::DrawLeds() {
  const bool editable = FModel.ColoursEditable();
  for (const TLedShapeRow& row : kLedShapes) {
    QToolButton* shape = FLeds[static_cast<std::size_t>(row.Led)];
    const TDriverPanelDialog::TLedLook look = FModel.LedLook(row.Led);
    // Css turns the model's int32 colour into a name via TColorSelectDialog, and QColor parses it
    // back.
    PaintShape(*shape, QColor(Css(look.Fill)), QColor(Css(look.Border)));
    shape->setEnabled(editable);
  }
}

void TPanelConfigDialog::ShowMalfunction() {
  const bool malfunction = FModel.Malfunction();
  if (QWidget* label = Child("LblRgbMalfunction")) label->setVisible(malfunction);
  // During a malfunction the scheme can't be changed and the link button is hidden.
  if (QWidget* scheme = Child("Lx7RgbCmBColorSchema")) scheme->setEnabled(!malfunction);
  if (QWidget* link = Child("Lx7RgbSpBSelectAllLevelLeds")) link->setVisible(!malfunction);
  DrawLeds();
  ShowTests();
}

// A running test's button waits for its end; the focus moves to the other.
void TPanelConfigDialog::ShowTests() {
  auto* bright = Child<QToolButton>("Lx7RgbBtnTestBright");
  auto* dark = Child<QToolButton>("Lx7RgbBtnTestDark");
  if (!bright || !dark) return;
  // Focus is read before disabling, since disabling a focused button moves the focus away.
  const bool focusBright = bright->hasFocus(), focusDark = dark->hasFocus();
  bright->setEnabled(FModel.TestEnabled(true));
  dark->setEnabled(FModel.TestEnabled(false));
  if (focusBright && !bright->isEnabled() && dark->isEnabled()) dark->setFocus();
  if (focusDark && !dark->isEnabled() && bright->isEnabled()) bright->setFocus();
}

void TPanelConfigDialog::ApplyGates() {
  // After the gates are applied, a disabled RGB tab copies its widget's tooltip onto the tab
  // header; when the tab is enabled the tooltip is cleared.
  for (const auto& [widget, gate] : FGated) ShowReleaseGate(*widget, FModel.Gate(*gate));
  for (const auto& [widget, gate] : FGated)
    if (widget->objectName() == "TabPanelRgb")
      FTabs->setTabToolTip(FTabs->indexOf(widget),
                           widget->isEnabled() ? QString() : widget->toolTip());
}

// ---------------------------------------------------------------------------
// View operations.

void TPanelConfigDialog::Retranslated() {
  FForm.Retranslate();
  FTabs->setTabText(0, Tr("Configuration"));
  FTabs->setTabText(1, Tr("Buzzer"));
  FTabs->setTabText(2, Tr("RGB Options"));
  // Refills the lists in the new language, then forces this dialog's binding events so every bound
  // control shows its value again.
  FillLists();
  FLogic.Bindings().ForceBindingEvents(kName);
  UpdateGUIToHardware();
}

void TPanelConfigDialog::UpdateCyclicValues() {
  FLogic.ProcessBindingEvents(kName);
  // The test buttons are refreshed every cycle, since a running test ends without any binding
  // event.
  ShowTests();
}

void TPanelConfigDialog::UpdateGUIToHardware() {
  ApplyGates();
  ShowPanelType();
  ShowThresholdPage();
  ShowStateColour();
  ShowMalfunction();
}

void TPanelConfigDialog::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  // An inactive page only informs the model; an active one also forces the binding events and
  // redraws everything.
  if (!PageActive) return;
  FLogic.ForceBindingEvents(kName);
  UpdateGUIToHardware();
}

}  // namespace trel::ui
