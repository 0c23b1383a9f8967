/*
 * Builds each configuration group box on a TConfigForm and lists which groups each configuration
 * page and sheet shows. BuildConfigGroup opens a box through Form.Group and then runs that group's
 * fill, which adds rows through the form's Combo, Check, Edit, Lamp, Value and Button calls. Panel
 * and Into are each closed by a matching EndPanel, so the rows between them go into that panel or
 * widget. Installation, Car and GasSystem are built in a switch from two shared row functions, and
 * every other group comes from the kGroups table. ConfigPageLayouts builds one static list of six
 * pages on its first call and returns it on every later call.
 */
#include "ui/pages/ConfigurationGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QString>
#include <QToolButton>
#include <string>

#include "app/i18n/Translator.h"
#include "app/pages/ConfigurationBindings.h"
#include "devices/gas_ecu/OptionLists.h"
#include "ui/pages/ConfigurationForm.h"

namespace trel::ui {

namespace {

using G = TConfigGroup;

// Translates at call time and turns trel::Tr's std::string into a QString. TrNoop only marks a
// text for translation, so the Keep callbacks below call this helper to get the current language.
QString Tr(const char* Text) { return QString::fromStdString(trel::Tr(Text)); }

// A track bar over its parameter's range (a byte where the ECU has none).
QSlider* Bar(TConfigForm& Form, const char* Name, const char* Caption) {
  // Looks up the binding row under the control's own name. Without a row the bar falls back to
  // 0..255 with a step of 1.
  const TConfigBindingRow* row = FindConfigurationBinding(Name);
  // Only a row that has an option list can give limits. Otherwise list stays null.
  const TOptionList* list = row ? ConfigOptionList(*row) : nullptr;
  // Only a Range list has Minimum and Maximum. A list of named options keeps the byte range, so a
  // Range list of 0 to 100 gives a bar of 0..100 and any other list gives 0..255.
  const bool ranged = list && list->Kind == TOptionKind::Range;
  // The limits are cast to int for the track bar. The step comes from the binding row even when
  // the range falls back to a byte.
  return Form.TrackBar(Name, Caption, ranged ? int(list->Minimum) : 0,
                       ranged ? int(list->Maximum) : 255, row ? row->Step : 1);
}

// The RPM settings of the chosen source, one page each: none, the RPM
// signal's ignition type, the camshaft sensor's divider.
void AddRpmConfiguration(TConfigForm& Form, bool Compact) {
  // The stack is a child of the form's owner and spans the full width. Its pages are added in a
  // fixed order: an empty page, then the RPM signal page, then the camshaft page. Nothing in this
  // function picks the current page.
  auto* pages = new QStackedWidget(&Form.Owner());
  // The object name lets other code find the stack by name.
  pages->setObjectName("NtBRpmConfiguration");
  Form.Wide(pages);
  // Index 0 is an empty page, shown for a source with no RPM settings.
  pages->addWidget(new QWidget(pages));
  auto* signal = new QWidget(pages);
  pages->addWidget(signal);
  // From here until EndPanel the form's rows go into the signal page rather than the group box.
  Form.Into(*signal);
  // The compact layout asks for the ignition type, the full layout for the divider. The two combos
  // have different object names, so a binding finds only the one that was built.
  if (Compact)
    Form.Combo("CmBConfIgnitionSystem", TrNoop("Ignition type:"));
  else
    Form.Combo("CmBConfIgnitionSystemDivider", TrNoop("RPM divider:"));
  // Closes the signal page, so later rows go back to the enclosing box.
  Form.EndPanel();
  auto* camshaft = new QWidget(pages);
  pages->addWidget(camshaft);
  // The camshaft page gets its own Into and EndPanel pair, in the same way as the signal page.
  Form.Into(*camshaft);
  // The divider edit, the actual RPM field and the Determine button sit together on the camshaft
  // page.
  Form.Edit("YedRpmCamshaftDividerVal", TrNoop("Camshaft divider:"));
  Form.Edit("YedActualRpmValue", TrNoop("Actual RPM:"));
  Form.Button("BtnDetermineCamshaftDiv", TrNoop("Determine"));
  Form.EndPanel();
}

// Adds the car rows. They are shared by the Installation box (Compact true) and the Car box
// (Compact false), and the two differ only in the signal page's combo.
void AddCarRows(TConfigForm& Form, bool Compact) {
  Form.Combo("CmBConfCylindersCount", TrNoop("Number of cylinders:"));
  Form.Combo("CmBConfInjectionSystem", TrNoop("Injection system:"));
  Form.Combo("CmBConfRpmSource", TrNoop("RPM source:"));
  // The RPM page stack sits directly under the RPM source combo whose settings it holds.
  AddRpmConfiguration(Form, Compact);
  // The averaging combo goes inside its own named panel, so the panel can be found by name apart
  // from the other rows.
  Form.Panel("GrBRpmAvgSamplesCount");
  Form.Combo("CmBRpmAvgSamplesCount", TrNoop("RPM averaging:"), TrNoop("[samples]"));
  Form.EndPanel();
}

// Adds the gas system rows. They are shared by the Installation box and the GasSystem box.
void AddGasRows(TConfigForm& Form) {
  Form.Combo("CmBConfFuelType", TrNoop("Fuel type:"));
  Form.Combo("CmBConfGasInjectors", TrNoop("Gas injectors:"));
  // The Banks button only opens a dialog and holds no value of its own.
  Form.Button("BtnConfGasInjectorsBanks", TrNoop("Banks..."));
  Form.Combo("CmBConfWorkingPressure", TrNoop("Working pressure:"), TrNoop("[bar]"));
  Form.Combo("CmBConfReducerTempSensor", TrNoop("Reducer temp. sensor:"));
  Form.Combo("CmBConfPressureSensor", TrNoop("Pressure sensor:"));
  // The sensor input options are kept in a named panel of their own, closed at EndPanel.
  Form.Panel("PnlPressureSensorOptions");
  Form.Combo("CmBPressureSensorInputType", TrNoop("Sensor input:"));
  // ValueBeside puts a read-only value label on the same row as the sensor input combo.
  Form.ValueBeside("LblPressureSensorInputValue");
  Form.EndPanel();
  Form.Check("ChBAutoConfigDriveGasInjFromRpm", TrNoop("Petrol injection merge mode"), 2);
  // The button's caption is only "?", which means nothing to a screen reader.
  QToolButton* info = Form.Button("BtBAutoConfigDriveGasInjFromRpmInfo", TrNoop("?"));
  // The lambda captures the button pointer and translates when it runs, so each run sets the
  // spoken name in the current language.
  Form.Keep([info] { info->setAccessibleName(Tr("About petrol injection merge mode")); });
  Form.Button("BtnConfDriverPanel", TrNoop("Driver panel..."));
}

// Fills the switching-to-gas box. Every combo carries a unit caption after it, except the heating
// combo.
void SwitchingToGas(TConfigForm& Form) {
  Form.Combo("CmBConfSwitchingTemp", TrNoop("Temperature:"), TrNoop("[C.deg]"));
  // CheckBeside puts the Auto check on the temperature combo's row instead of a row of its own.
  Form.CheckBeside("ChBConfSwitchingTempAuto", TrNoop("Auto"));
  Form.Combo("CmBConfSwitchingRpm", TrNoop("RPM:"), TrNoop("[r/min]"));
  Form.Combo("CmBConfSwitchingDelay", TrNoop("Delay:"), TrNoop("[s]"));
  Form.Combo("CmBConfValveOpenTime", TrNoop("Valve open time:"), TrNoop("[s]"));
  Form.Combo("CmBConfCylinderSwitchTime", TrNoop("Cylinder switch time:"), TrNoop("[s]"));
  Form.Combo("CmBConfFuelOverlapCycles", TrNoop("Fuel overlap:"), TrNoop("[cycles]"));
  Form.Combo("CmBConfFuelOverlapTime", TrNoop("Fuel overlap time:"), TrNoop("[ms]"));
  Form.Combo("CmBConfInjectorsHeatingTemp", TrNoop("Injectors heating:"));
  Form.Check("ChBConfHotEngineStartOnGas", TrNoop("Hot start"));
  // Shown only while hot start is on (the caption and unit with it).
  Form.Combo("CmBConfHotEngineStartOnGas", TrNoop("Hot start above:"), TrNoop("[C.deg]"),
             "LblConfHotEngineStartOnGas");
}

// Fills the switching-to-petrol box with three combos, each with its unit.
void SwitchingToPetrol(TConfigForm& Form) {
  Form.Combo("CmBConfMinimalPressure", TrNoop("Minimal pressure:"), TrNoop("[bar]"));
  Form.Combo("CmBConfMinimalPressureDelay", TrNoop("Minimal pressure delay:"), TrNoop("[s]"));
  Form.Combo("CmBConfPetrolSeqReturnTime", TrNoop("Petrol sequence return:"), TrNoop("[s]"));
}

// Fills the engine options box. The same group also appears on the Car params page, so these
// controls are built twice under the same object names.
void EngineOptions(TConfigForm& Form) {
  Form.Combo("CmBConfMicroInjectionTime", TrNoop("Micro injection:"), TrNoop("[ms]"));
  Form.Check("ChBConfPetrolInjPlusControl", TrNoop("Petrol injectors PLUS controlled"));
  Form.Check("ChBConfMasterMode", TrNoop("MASTER"));
  Form.Check("ChBConfEngineHemi", TrNoop("HEMI"));
  Form.Check("ChBConfEngineTurbo", TrNoop("TURBO"));
  Form.Check("ChBConfEngineValvetronic", TrNoop("Valvetronic"));
  Form.Check("ChBConfEngineMazda", TrNoop("MAZDA"));
  // Qt takes a single & as a mnemonic marker, so && shows one ampersand in the caption.
  Form.Check("ChBConfEngineStartStop", TrNoop("Start&&Stop"));
}

// The two bars get their ranges and steps from the bindings through Bar. The lamp shows whether
// the correction is active.
void Acceleration(TConfigForm& Form) {
  Bar(Form, "TrBConfAccelerationCorrect", TrNoop("Correction [%]:"));
  Bar(Form, "TrBConfAccelerationAggressiveness", TrNoop("Aggressiveness:"));
  Form.Lamp("StIAccelerationCorrActive", TrNoop("Active:"));
}

void PetrolAdd(TConfigForm& Form) {
  Form.Combo("CmBConfPetrolAddRpmMin", TrNoop("Add above RPM:"), TrNoop("[r/min]"));
  Form.Combo("CmBConfPetrolAddRpmMax", TrNoop("Add below RPM:"), TrNoop("[r/min]"));
  Form.Combo("CmBConfPetrolAddTbMin", TrNoop("Add above petrol time:"), TrNoop("[ms]"));
  Form.Combo("CmBConfPetrolAddTbValue", TrNoop("Petrol added:"), TrNoop("[ms]"));
  // Unlike the four combos above it, the divider is a bar whose range comes from its binding.
  Bar(Form, "TrBConfPetrolAddPetrolTimeDiv", TrNoop("Petrol time divider:"));
  // The lamp and the counter button are kept in a named panel of their own.
  Form.Panel("PnlDebugPetrolAdd");
  Form.Lamp("StIAddingPetrolOnGasActive", TrNoop("Adding petrol:"));
  Form.Button("BtBClearDebugCounters1", TrNoop("Clear counters 1"));
  Form.EndPanel();
}

void CutOff(TConfigForm& Form) {
  // The fourth argument gives the caption label an object name of its own, so the label can be
  // found by name.
  Form.Combo("CmBConfCutOffPressLettingOff", TrNoop("Pressure letting off"), TrNoop("[bar]"),
             "LblCutOffPressLettingOff");
  // The lamp has no caption and follows the combo it reports on.
  Form.Lamp("StIPressLettingOffActive");
  Form.Combo("CmBConfCutOffEnrichTb", TrNoop("Injection enrichment"), TrNoop("[ms]"),
             "LblCutOffEnrich");
  Form.Combo("CmBConfCutOffEnrichRpm", TrNoop("Enrichment above:"), TrNoop("[r/min]"));
  // Lamps show state only: each is named for the reading it shows and has no value to edit.
  Form.Lamp("StIPreinjectionsDuringCutOffForLowRpmActive", TrNoop("Preinjections at low RPM:"));
  Form.Lamp("StIRealCutOffState", TrNoop("Cut-off now:"));
}

// Fills the box for a change of injection system: a correction bar, its activity lamp and the
// semi-sequential check.
void InjectionSystemCorr(TConfigForm& Form) {
  Bar(Form, "TrBConfInjectionSystemCorr", TrNoop("System change correction [%]:"));
  Form.Lamp("StIIgnitionTypeCorrActive", TrNoop("Active:"));
  Form.Check("ChBConfSemiSeqGasControl",
             TrNoop("Semi-sequential gas injectors control - CARS WITHOUT OBD ONLY"));
}

// Fills the auto-return box. Nearly every threshold combo is followed by a captionless lamp that
// shows whether that mode is in progress. The whole list sits in one named panel under the
// strategies check.
void AutoReturn(TConfigForm& Form) {
  Form.Check("ChBConfStrategiesActive", TrNoop("Activate strategies"));
  // The panel holds every threshold row, so the panel as a whole can be found apart from the check
  // above it.
  Form.Panel("PnlAutoReturn");
  Form.Combo("CmBConfAutoRetRpmMin", TrNoop("RPM <"), TrNoop("[r/min]"));
  Form.Lamp("StILowRPMModeInProgress");
  Form.Combo("CmBConfAutoRetRpmMax", TrNoop("RPM >"), TrNoop("[r/min]"));
  Form.Lamp("StIHighRPMModeInProgress");
  Form.Combo("CmBConfAutoRetTbMax", TrNoop("Petrol time >"), TrNoop("[ms]"));
  Form.Lamp("StIRealAutoRetTbMaxModeInProgress");
  Form.Combo("CmBConfAutoRetLoadTbMax", TrNoop("Load (petrol) >"), TrNoop("[%]"));
  Form.Lamp("StIHighLoadPetrolModeInProgress");
  Form.Combo("CmBConfAutoRetLoadEngineMax", TrNoop("Engine load >"), TrNoop("[%]"));
  Form.Lamp("StIRealHighEngineLoadModeInProgress");
  Form.Combo("CmBConfAutoRetPcolMin", TrNoop("Vacuum <"), TrNoop("[bar]"));
  Form.Lamp("StILowPcolModeInProgress");
  Form.Combo("CmBConfAutoRetTgasMin", TrNoop("Tgas <"), TrNoop("[C.deg]"));
  Form.Lamp("StILowTgasAndHighLoadPetrolModeInProgress");
  Form.Combo("CmBConfAutoRetTgasLoadType", TrNoop("Tgas load:"));
  Form.Combo("CmBConfAutoRetTgasLoadValue", TrNoop("Tgas load value:"), TrNoop("[%]"));
  Form.Combo("CmBConfAutoRetTredMin", TrNoop("Tred <"), TrNoop("[C.deg]"));
  Form.Lamp("StILowTredAndHighLoadPetrolModeInProgress");
  Form.Combo("CmBConfAutoRetTredLoadType", TrNoop("Tred load:"));
  Form.Combo("CmBConfAutoRetTredLoadValue", TrNoop("Tred load value:"), TrNoop("[%]"));
  Form.Combo("CmBConfAutoRetLongCutOffTime", TrNoop("Cut-off longer than:"), TrNoop("[s]"));
  Form.Lamp("StICutOffModeInProgress");
  Form.Combo("CmBConfAutoRetLongCutOffCylTime", TrNoop("Cylinder switch time:"), TrNoop("[s]"));
  Form.EndPanel();
}

void InjectionTime(TConfigForm& Form) {
  Form.Combo("CmBConfMinInjectionTime", TrNoop("Minimum:"), TrNoop("[ms]"));
  Form.Combo("CmBConfMaxInjectionTime", TrNoop("Maximum:"), TrNoop("[ms]"));
}

void ColdEngine(TConfigForm& Form) {
  Form.Combo("CmBConfColdVagTred", TrNoop("Cold below Tred:"), TrNoop("[C.deg]"));
  Form.Combo("CmBConfColdVagRpm", TrNoop("Cold below RPM:"), TrNoop("[r/min]"));
  Form.Combo("CmBConfColdVagMaxGasTime", TrNoop("Max gas time:"), TrNoop("[ms]"));
  Form.CheckBeside("ChBConfColdVagAutoMaxGasTime", TrNoop("Auto"));
  Form.Combo("CmBConfColdVagGasTimeOffset", TrNoop("Gas time offset:"), TrNoop("[ms]"));
}

// Eight lamps in a row under the cylinder numbers.
void CylinderLamps(TConfigForm& Form, const char* Prefix, const char* Caption) {
  // Builds a grid in a widget owned by the form's owner. Row 0 has the numbers 1 to 8 in columns 1
  // to 8. Row 1 has the caption in column 0 and the lamps under their numbers.
  auto* row = new QWidget(&Form.Owner());
  auto* grid = new QGridLayout(row);
  // No margins, so the row lines up with the form's other rows.
  grid->setContentsMargins(0, 0, 0, 0);
  // The caption stands in row 1, level with the lamps, and not with the numbers above them.
  grid->addWidget(Form.Label(Caption), 1, 0);
  for (int c = 1; c <= 8; ++c) {
    auto* number = new QLabel(QString::number(c), row);
    number->setAlignment(Qt::AlignCenter);
    auto* lamp = new QLabel(row);
    // Each lamp is named Prefix plus its cylinder number, so the prefix StIRealIsCarAccelTbRpmCyl
    // gives StIRealIsCarAccelTbRpmCyl3 for cylinder 3.
    lamp->setObjectName(QString(Prefix) + QString::number(c));
    // StyleLamp gives a plain QLabel the same look as the form's own lamps.
    TConfigForm::StyleLamp(*lamp);
    grid->addWidget(number, 0, c);
    grid->addWidget(lamp, 1, c);
  }
  // The grid is placed across the full width of the group.
  Form.Wide(row);
}

void AccelTbRpm(TConfigForm& Form) {
  // The visible caption is only "Enabled", so Speak gives the check a longer name that says what
  // it enables.
  Form.Speak(*Form.Check("ChBAccelTbRpmCorrectEnabled", TrNoop("Enabled")),
             TrNoop("RPM correction enabled"));
  Bar(Form, "TrBAccelTbRpmCorrect", TrNoop("RPM correction [%]:"));
  Bar(Form, "TrBAccelTbRpmAggressiv", TrNoop("Aggressiveness [%]:"));
  Bar(Form, "TrBAccelTbRpmPeriod", TrNoop("Period:"));
  // Lamps for cylinders 1 to 8 under the prefix StIRealIsCarAccelTbRpmCyl, made by CylinderLamps.
  CylinderLamps(Form, "StIRealIsCarAccelTbRpmCyl", TrNoop("Active:"));
}

void DriveGasInjFromRpm(TConfigForm& Form) {
  // Speak gives this "Enabled" check its own longer name, in the same way as in the other two
  // strategy groups.
  Form.Speak(*Form.Check("ChBDriveGasInjFromRpmEnabled", TrNoop("Enabled")),
             TrNoop("Gas injection from RPM enabled"));
  Form.Check("ChBDriveGasInjFromRpmLastTime", TrNoop("GasLastTime"));
  Form.Check("ChBDriveGasInjFromRpmMapCorrs", TrNoop("MapCorrsActive"));
  Bar(Form, "TrBGasInjFromRpmInterval", TrNoop("Interval [%]:"));
  Bar(Form, "TrBGasInjFromRpmHysteresis", TrNoop("Hysteresis [%]:"));
  Bar(Form, "TrBGasInjFromRpmMaxTime", TrNoop("Max time [ms]:"));
  Form.Lamp("StIRealDriveGasInjFromRpm", TrNoop("Active:"));
  // Value adds a read-only label with a caption and a unit, with no control to edit.
  Form.Value("LblLocalDriveGasInjFromRPMonTb", TrNoop("On above:"), TrNoop("[ms]"));
  Form.Value("LblLocalDriveGasInjFromRPMoffTb", TrNoop("Off below:"), TrNoop("[ms]"));
  // The two readings of the period and the petrol time are kept in a named panel of their own.
  Form.Panel("PnlRpmInt");
  Form.Value("LblRealRpmInt", TrNoop("RPM period:"), TrNoop("[ms]"));
  Form.Value("LblRealAvgTb", TrNoop("Petrol time:"), TrNoop("[ms]"));
  Form.EndPanel();
}

// Fills the injections correction box. The checks are paired two per row: each Check starts a row
// and the CheckBeside after it joins that row.
void AccelTbInjs(TConfigForm& Form) {
  Form.Speak(*Form.Check("ChBAccelTbInjsCorrectEnabled", TrNoop("Enabled")),
             TrNoop("Injections correction enabled"));
  Form.CheckBeside("ChBAccelTbInjsAllCyls", TrNoop("AllCyls"));
  Form.Check("ChBAccelTbInjsAccelPedal", TrNoop("AccPedal"));
  Form.CheckBeside("ChBAccelTbInjsCutOff", TrNoop("Cut-Off"));
  Form.Check("ChBAccelTbInjsOffset", TrNoop("Offset"));
  Form.CheckBeside("ChBAccelTbInjsPercentX10", TrNoop("Percent_x10"));
  Form.Check("ChBAccelTbInjsAllCylsCutOff", TrNoop("AllCylsCutOff"));
  Bar(Form, "TrBAccelTbInjsAggressiv", TrNoop("Injections aggressiveness [%]:"));
  Bar(Form, "TrBAccelTbInjsCount1", TrNoop("Injections 1:"));
  Bar(Form, "TrBAccelTbInjsPercent1", TrNoop("Percent 1:"));
  Bar(Form, "TrBAccelTbInjsCount2", TrNoop("Injections 2:"));
  Bar(Form, "TrBAccelTbInjsPercent2", TrNoop("Percent 2:"));
  Bar(Form, "TrBAccelTbInjsCount3", TrNoop("Injections 3:"));
  Bar(Form, "TrBAccelTbInjsPercent3", TrNoop("Percent 3:"));
  Bar(Form, "TrBAccelTbInjsCountCutOff", TrNoop("Injections after cut-off:"));
  Bar(Form, "TrBAccelTbInjsPercentCutOff", TrNoop("Percent after cut-off:"));
  // Lamps for cylinders 1 to 8 under the prefix StIRealIsCarAccelTbInjsCyl.
  CylinderLamps(Form, "StIRealIsCarAccelTbInjsCyl", TrNoop("Active:"));
  Form.Button("BtBClearDebugCounters2", TrNoop("Clear counters 2"));
}

void IgnitionSequence(TConfigForm& Form) {
  // The label gets the object name LblIgnitionSequence, so it can be found by name. Wide then
  // places it across the full width.
  QLabel* sequence = Form.Label(TrNoop("1 - 2 - 3 - 4 - 5 - 6 - 7 - 8"), "LblIgnitionSequence");
  Form.Wide(sequence);
  Form.Check("ChBIgnitionSeqSecurity", TrNoop("Swap cylinders"));
  // The combo row is built directly in Qt, outside the form's own row calls, like the cylinder
  // lamps.
  auto* row = new QWidget(&Form.Owner());
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(0, 0, 0, 0);
  // Eight combos, each with its number above it. They use columns 0 to 7, since this row has no
  // caption column.
  for (int c = 1; c <= 8; ++c) {
    auto* combo = new QComboBox(row);
    // Names run from CmBIgnitionSequence1 to CmBIgnitionSequence8.
    combo->setObjectName("CmBIgnitionSequence" + QString::number(c));
    auto* caption = new QLabel(QString::number(c), row);
    caption->setAlignment(Qt::AlignCenter);
    // The buddy ties each number label to its combo.
    caption->setBuddy(combo);
    // The number alone says little, so each combo is given a spoken name such as "Cylinder 3", in
    // the current language whenever the callback runs.
    Form.Keep([combo, c] { combo->setAccessibleName(Tr("Cylinder") + " " + QString::number(c)); });
    grid->addWidget(caption, 0, c - 1);
    grid->addWidget(combo, 1, c - 1);
  }
  Form.Wide(row);
}

// One table row per group: its enum value, the box's object name, its title still untranslated,
// and the function that fills the box.
struct TGroupRow {
  G Group;
  const char* Name;
  const char* Title;
  // A plain function pointer. The table's captureless lambdas convert to it, and that is why they
  // reach the form only through their parameter.
  void (*Fill)(TConfigForm&);
};

// clang-format off
const TGroupRow kGroups[] = {
    {G::SwitchingToGas,      "GrBSwitchingToGas",       TrNoop("Switching to gas"),              SwitchingToGas},
    {G::SwitchingToPetrol,   "GrBSwitchingToPetrol",    TrNoop("Switching to petrol"),           SwitchingToPetrol},
    {G::EngineOptions,       "GrBEngineOptions",        TrNoop("Engine options"),                EngineOptions},
    {G::Acceleration,        "GrBAccelerationCorrect",  TrNoop("Correction for acceleration"),   Acceleration},
    {G::PetrolAdd,           "GrBConfPetrolAdd",        TrNoop("Add petrol for high RPM"),       PetrolAdd},
    {G::CutOff,              "GrBCutOff",               TrNoop("Cut-off"),                       CutOff},
    {G::InjectionSystemCorr, "GrBInjectionSystemCorr",  TrNoop("Correction for injection system change"), InjectionSystemCorr},
    {G::ShiftedInjection,    "GrBShiftedInjSystem",     TrNoop("Shifted injection system"),      [](TConfigForm& f) { f.Combo("CmBNumberOfShiftedInj", TrNoop("Shifted injections:")); }},
    {G::SignalFilter,        "GrBTbSignalFilter",       TrNoop("Petrol times signals filter"),   [](TConfigForm& f) { f.Check("ChBTbSignalFilter", TrNoop("Filter enabled")); f.Panel("PnlTbSignalFiltration"); Bar(f, "TbSignalFilterVal", TrNoop("Filter:")); f.EndPanel(); }},
    {G::AutoReturn,          "GrBAutoReturn",           TrNoop("Switching to PETROL with automatic return to GAS when:"), AutoReturn},
    {G::InjectionTime,       "GrBInjectionTime",        TrNoop("Gas injection time [ms]"),       InjectionTime},
    {G::ColdEngine,          "GrBColdVag",              TrNoop("Cold engine"),                   ColdEngine},
    {G::AccelTbRpm,          "GrBConfCarIsAccelTbRpm",  TrNoop("CarIsAccelTbRpm"),               AccelTbRpm},
    {G::DriveGasInjFromRpm,  "GrBDriveGasInjFromRPM",   TrNoop("DriveGasInjFromRPM"),            DriveGasInjFromRpm},
    {G::AccelTbInjs,         "GrBConfCarIsAccelTbInjs", TrNoop("CarIsAccelTbInjs"),              AccelTbInjs},
    {G::IgnitionSequence,    "GrBIgnitionSequence",     TrNoop("Ignition sequence"),             IgnitionSequence},
};
// clang-format on

}  // namespace

// Returns the new group box, already filled. For example, G::CutOff matches the table row named
// GrBCutOff, so the box gets that name and the title "Cut-off", and the CutOff function fills it.
QGroupBox* BuildConfigGroup(TConfigGroup Group, TConfigForm& Form, QWidget& Parent) {
  switch (Group) {
    // The compact layout's box puts the gas rows first and then the car rows.
    case G::Installation: {
      QGroupBox* box = Form.Group(Parent, "GrBInstallation", TrNoop("Installation"));
      AddGasRows(Form);
      // True selects the ignition type combo on the RPM signal page.
      AddCarRows(Form, true);
      return box;
    }
    case G::Car: {
      QGroupBox* box = Form.Group(Parent, "GrBCar", TrNoop("Car"));
      // False selects the RPM divider combo instead.
      AddCarRows(Form, false);
      return box;
    }
    case G::GasSystem: {
      QGroupBox* box = Form.Group(Parent, "GrBGasSystem", TrNoop("Gas system"));
      AddGasRows(Form);
      return box;
    }
    // Every other group falls through to the table.
    default:
      break;
  }
  // A linear search in which the first matching row wins, so a duplicate row would never be used.
  for (const TGroupRow& row : kGroups) {
    if (row.Group != Group) continue;
    // Group is called before Fill, so that the fill's rows land in this box.
    QGroupBox* box = Form.Group(Parent, row.Name, row.Title);
    row.Fill(Form);
    return box;
  }
  // The switch and the table together cover all nineteen enumerators, so null comes only from a
  // value outside that list.
  return nullptr;
}

// Returns the page layouts that TConfigurationPages turns into frames.
const std::vector<TConfigPageLayout>& ConfigPageLayouts() {
  // The strategies sheet has two columns. It is used whole, with its title, on a compact page, and
  // only its columns are used on a simple page.
  const TConfigSheetLayout strategies{
      TrNoop("Advanced"),
      {{G::Acceleration, G::PetrolAdd, G::CutOff, G::InjectionSystemCorr, G::ShiftedInjection,
        G::SignalFilter},
       {G::AutoReturn, G::InjectionTime, G::ColdEngine}}};
  // The extended sheet is two columns of two groups each, reused in the same way as the strategies
  // sheet.
  const TConfigSheetLayout extended{
      TrNoop("Extended"),
      {{G::AccelTbRpm, G::DriveGasInjFromRpm}, {G::AccelTbInjs, G::IgnitionSequence}}};
  // Built once, on the first call, and copied from the local sheets. The returned reference stays
  // valid after those locals are gone. A null title marks a page of one sheet, and some groups
  // appear on more than one page.
  static const std::vector<TConfigPageLayout> pages = {
      {"PageConfigBasic",
       {{nullptr,
         {{G::Installation}, {G::SwitchingToGas, G::SwitchingToPetrol, G::EngineOptions}}}}},
      {"PageConfigStrategies", {strategies, extended}},
      {"PageConfigCarParams", {{nullptr, {{G::Car}, {G::EngineOptions}}}}},
      {"PageConfigGasECUParams",
       {{nullptr, {{G::GasSystem}, {G::SwitchingToGas, G::SwitchingToPetrol}}}}},
      {"PageConfigStrategiesParams", {{nullptr, strategies.Columns}}},
      {"PageConfigAdvancedParams", {{nullptr, extended.Columns}}},
  };
  // Every caller gets the same vector, so the order of the pages stays the same from call to call.
  return pages;
}

}  // namespace trel::ui
