// The live readings panel on real widgets over the program's own
// user-interface state: what the switches and the valve button say for a
// device state, which rows and groups show, that a reading reaches its cell
// through the bindings (and dashes take its place without a live device),
// that a warning leaves the readings where they are, and that clicks reach
// the hooks.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../app/LogicRig.h"
#include "model/BoolVariable.h"
#include "model/Variable.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/readings/ReadingsSwitches.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReadingsBar.h"
#include "ui/widgets/ReadingsText.h"
#include "ui_qt/ProgramRig.h"

namespace trel::ui::test {
namespace {

// Asks Qt's accessibility layer for the widget's interface and returns its Value text. A widget
// with no interface yields an empty string, so the comparisons below fail instead of dereferencing
// null.
QString AccessibleValue(QWidget& Widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Widget);
  return accessible ? accessible->text(QAccessible::Value) : QString();
}

// --- The switch rules, without widgets.

struct TSwitchCase {
  // The cylinder number, which opens both the caption and the hint of the expected view.
  int Number;
  bool Compatible;
  bool Active;
  bool GasBit;
  TSwitchView Expected;
};

// Table test of CylinderSwitchView. By the table, the hint reads "n: Gas" or "n: Petrol" only when
// the device is compatible and the cylinder active, and "n: ---" otherwise. The first flag follows
// the gas bit only in that case. The second flag is set only for a compatible device with an
// active cylinder.
TEST(ReadingsSwitchRules, CylinderSwitchFollowsDeviceActivityAndBit) {
  const TSwitchCase cases[] = {
      {1, true, true, true, {"1", "1: Gas", true, true}},
      {2, true, true, false, {"2", "2: Petrol", false, true}},
      // An inactive cylinder cannot be switched, whatever its bit says.
      {5, true, false, true, {"5", "5: ---", false, false}},
      // No device: nothing to switch.
      {3, false, true, true, {"3", "3: ---", false, false}},
      {8, false, false, false, {"8", "8: ---", false, false}},
  };
  // The failure message carries the number and the compatibility, so a failing row of the table
  // can be told apart.
  for (const TSwitchCase& c : cases)
    EXPECT_EQ(CylinderSwitchView(c.Number, c.Compatible, c.Active, c.GasBit), c.Expected)
        << "cylinder " << c.Number << " compatible " << c.Compatible;
}

// Table test of GasValveView. With a compatible device, any non-zero pin (1 or 2) reads as open
// and checked, and pin 0 as closed. An incompatible device gives "Valve testing: ---" with both
// flags clear, whatever the pin.
TEST(ReadingsSwitchRules, GasValveFollowsDeviceAndPin) {
  const struct {
    bool Compatible;
    int Pin;
    TSwitchView Expected;
  } cases[] = {
      {true, 1, {"Valve", "Valve OPEN", true, true}},
      {true, 2, {"Valve", "Valve OPEN", true, true}},
      {true, 0, {"Valve", "Valve CLOSED", false, true}},
      {false, 1, {"Valve", "Valve testing: ---", false, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GasValveView(c.Compatible, c.Pin), c.Expected) << c.Compatible << " pin " << c.Pin;
}

// MaskBitNumber gives the index of the highest set bit. For 0x0C = 0b1100, bits 2 and 3 are set
// and the answer is 3. A zero mask, which has no bit, gives -1.
TEST(ReadingsGroupsTable, MaskBitNumberIsTheBaseTwoLogarithm) {
  const std::pair<std::uint32_t, int> cases[] = {{1, 0}, {8, 3}, {0x80, 7}, {0x0C, 3}, {0, -1}};
  for (const auto& [mask, bit] : cases) EXPECT_EQ(MaskBitNumber(mask), bit) << mask;
}

// Walks the integer values from rboCylSwitch to rboDummy inclusive. It expects every option in
// that range in the standard set except the direct-injection petrol time and the debug readings.
TEST(ReadingsGroupsTable, StandardSetLeavesOutDirectInjectionAndDebug) {
  const auto standard = TReadingsBuilderOptions::FromBits(kStandardReadingsOptionBits);
  for (int bit = rboCylSwitch; bit <= rboDummy; ++bit) {
    const auto option = static_cast<TReadingsBuilderOption>(bit);
    EXPECT_EQ(standard.Contains(option),
              option != rboTrueTimePetrol_DI && option != rboDebugReadings)
        << bit;
  }
}

// --- The panel over a logic without a device.

class ReadingsPanelTest : public ::testing::Test {
 protected:
  // A destroyed widget makes the registry forget its control, so a rebuild or a pass that comes
  // later never reaches a dead widget. The panel is shown at once, so every test works on a shown
  // window.
  ReadingsPanelTest() {
    controls.OnControlDestroyed = [this](IBindControl& c) { Bindings().ForgetControl(c); };
    panel->show();
  }
  // The panel is dropped first, while the rig and the control factory still live. Destroying its
  // widgets calls OnControlDestroyed, which reaches the rig's binding registry.
  ~ReadingsPanelTest() override { panel.reset(); }

  TBindingRegistry& Bindings() { return rig.Logic->Bindings(); }
  // Looks the name up in the logic's user-interface state. An unknown name throws with the name in
  // its message, so a misspelt variable fails the test plainly rather than through a null
  // reference.
  TVariable& Var(std::string_view Name) {
    TVariable* variable = rig.Logic->UIState().VariableByName(Name);
    if (!variable) throw std::runtime_error("no variable " + std::string(Name));
    return *variable;
  }
  // Marking the variable's bindings does not touch any widget yet. The control changes only on the
  // next Process, as the test of a changed reading shows.
  void SetValue(std::string_view Name, int Value) {
    TVariable& variable = Var(Name);
    variable.SetIntValue(Value);
    Bindings().MarkBindingsForUpdate(&variable);
  }
  // Passing true builds the full standard set. With false nothing is built at all, as a test below
  // checks.
  TCtlReadingsPanel2& Standard() {
    panel->PrepareStandardReadingsPanel(true);
    return *panel;
  }
  void Process() { rig.Logic->ProcessBindingEvents(""); }
  // Counts as shown when the group exists and its own holder is not explicitly hidden. isHidden
  // ignores the ancestors, so this reports the group's own state. A group that was never built
  // counts as not shown.
  bool Shown(const std::string& Group) const {
    TReadingsGroup* group = panel->Group(Group);
    return group && !group->ParentPanel()->isHidden();
  }

  trel::test::TLogicRig rig;
  TQtBindControls controls;
  // Declared after the rig and the control factory, so both exist when the panel is built on them.
  std::unique_ptr<TCtlReadingsPanel2> panel =
      std::make_unique<TCtlReadingsPanel2>(*rig.Logic, controls);
};

// Every group of the table except the debug one is built by the standard set. The checks on cell
// counts show that no cell was dropped for want of its variable.
TEST_F(ReadingsPanelTest, StandardPanelBuildsTheGroupsOfItsOptions) {
  Standard();
  for (const TReadingsGroupDef& def : kReadingsGroups)
    EXPECT_EQ(panel->Group(std::string(def.Name)) != nullptr, def.Option != rboDebugReadings)
        << def.Name;
  for (std::string_view name : {kInjectionGroupName, kSmallPetrolGroupName, kSmallGasGroupName})
    EXPECT_NE(panel->Group(std::string(name)), nullptr) << name;
  ASSERT_NE(panel->SwitchRow(), nullptr);
  EXPECT_NE(panel->ValveButton(), nullptr);
  // Every cell of the table found its variable.
  EXPECT_EQ(panel->Group("PanelMainOBDLambdaUEGOVoltage")->ReadingsInfos().size(), 6u);
  EXPECT_EQ(panel->Group("PanelMainAIOInput")->ReadingsInfos().size(), 4u);
  EXPECT_EQ(panel->InjectionGroup()->ReadingsInfos().size(), 16u);
}

// Building with false leaves no group, no switch row and not one binding.
TEST_F(ReadingsPanelTest, WithoutAllReadingsNothingIsBuilt) {
  panel->PrepareStandardReadingsPanel(false);
  EXPECT_EQ(panel->Group("PanelMainReadingsRPM"), nullptr);
  EXPECT_EQ(panel->SwitchRow(), nullptr);
  EXPECT_EQ(Bindings().BindingCount(), 0u);
}

// The second build must replace the first build's bindings rather than add to them, so the count
// stays equal. The clean pass that follows shows that no binding still points at a widget of the
// first build.
TEST_F(ReadingsPanelTest, ARebuildLeavesOnlyTheNewBindings) {
  Standard();
  const std::size_t once = Bindings().BindingCount();
  Standard();
  EXPECT_EQ(Bindings().BindingCount(), once);
  Process();
  EXPECT_EQ(Bindings().BindingErrorsCount(), 0);
}

// The device is made compatible before the build. Between SetValue and Process the cell still
// holds its old text; only the pass brings the formatted value in.
TEST_F(ReadingsPanelTest, AChangedReadingReachesItsCellAfterTheBindingsAreProcessed) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  TReadingsText* rpm = panel->Group("PanelMainReadingsRPM")->FindInfo("RealRPM")->ValueLabel();
  SetValue("RealRPM", 2350);
  EXPECT_NE(rpm->Text().toStdString(), Var("RealRPM").Formatted());
  Process();
  EXPECT_EQ(rpm->Text().toStdString(), Var("RealRPM").Formatted());
  EXPECT_NE(rpm->Text().toStdString().find("2350"), std::string::npos);
  EXPECT_EQ(Bindings().BindingErrorsCount(), 0);
}

// 3.5 written as a double reaches the bar as "3.50", two decimals by the %.02f format. Header
// labels name petrol cylinders Pn and gas cylinders Gn.
TEST_F(ReadingsPanelTest, InjectionTimesShowAsBarsWithTwoDecimals) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  TVariable& petrol = Var("RealTimePetrol_2");
  petrol.SetDoubleValue(3.5);
  Bindings().MarkBindingsForUpdate(&petrol);
  Process();
  auto* cell =
      dynamic_cast<TReadingsInjInfo*>(panel->InjectionGroup()->FindInfo("RealTimePetrol_2"));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Bar()->Text(), QString::asprintf("%.02f", petrol.DoubleValue()));
  EXPECT_EQ(cell->HeaderLabel()->text(), "P2");
  EXPECT_EQ(panel->InjectionGroup()->FindInfo("RealTimeLPG_7")->HeaderLabel()->text(), "G7");
}

// Off-line or in the firmware updater the variables keep the last values
// read; the cells must not pass them off as live readings.
TEST_F(ReadingsPanelTest, WithoutALiveDeviceTheCellsShowDashes) {
  // Each case is one way of losing the live device. The loop restores a compatible on-line device
  // and rebuilds first, so every case starts from the same state.
  const struct {
    const char* Name;
    std::function<void(TManager&)> Lose;
  } cases[] = {
      {"off-line", [](TManager& Manager) { Manager.SetOffLineMode(true); }},
      {"firmware updater", [](TManager& Manager) { Manager.SetBootloaderMode(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    rig.Manager.SetOffLineMode(false);
    rig.Manager.SetDeviceCompatible(true);
    Standard();
    TReadingsText* rpm = panel->Group("PanelMainReadingsRPM")->FindInfo("RealRPM")->ValueLabel();
    auto* petrol =
        dynamic_cast<TReadingsInjInfo*>(panel->InjectionGroup()->FindInfo("RealTimePetrol_1"));
    ASSERT_NE(petrol, nullptr);
    SetValue("RealRPM", 842);
    Process();
    // The cyclic update follows the pass here, and only then is "842" expected in the cell.
    panel->UpdateCyclicValues();
    ASSERT_EQ(rpm->Text(), "842");

    // With the device lost, one cyclic update turns the text to dashes and empties the bar to 0.
    c.Lose(rig.Manager);
    panel->UpdateCyclicValues();
    EXPECT_EQ(rpm->Text(), "-----");
    EXPECT_EQ(petrol->Bar()->Text(), "-----");
    EXPECT_EQ(petrol->Bar()->Value(), 0);
    // A value that still reaches the state changes nothing on the screen.
    SetValue("RealRPM", 900);
    // The pass still delivers 900 to the state, but the cell keeps its dashes.
    Process();
    EXPECT_EQ(rpm->Text(), "-----");

    // Both modes are cleared whichever case set them. The next cyclic update shows 900, the value
    // the variable kept while the cell showed dashes.
    rig.Manager.SetBootloaderMode(false);
    rig.Manager.SetOffLineMode(false);
    rig.Manager.SetDeviceCompatible(true);
    panel->UpdateCyclicValues();
    EXPECT_EQ(rpm->Text(), "900");
  }
}

// The warnings row keeps its place while empty: a warning that comes up
// must not push the readings down under the fitter's eyes.
TEST_F(ReadingsPanelTest, AWarningThatComesUpLeavesTheReadingsWhereTheyAre) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  // A fixed size keeps the switch row's position comparable across the three readings.
  panel->resize(320, 700);
  // Where the switch row sits once the layouts have taken in the change.
  const auto switchRowTop = [this] {
    // Pending layout requests are handled first, so the position is taken after the layouts have
    // moved the row.
    QCoreApplication::processEvents();
    return panel->SwitchRow()->mapTo(panel.get(), QPoint(0, 0)).y();
  };
  const int before = switchRowTop();
  SetValue("RealEepromErrorsCount", 2);
  // With a compatible device, a stored count of 2 brings the diagnostic warning up.
  panel->CheckErrorsWarning();
  ASSERT_FALSE(panel->DiagnosticWarning()->isHidden());
  EXPECT_EQ(switchRowTop(), before);
  SavePicture(*panel, "panel_stored_errors.png");
  // Clearing the count must not move the row either, so the warnings row holds its space in both
  // states.
  SetValue("RealEepromErrorsCount", 0);
  panel->CheckErrorsWarning();
  EXPECT_EQ(switchRowTop(), before);
}

// Four configured cylinders: rows, small gas cells and switches beyond 4 are hidden or disabled,
// and their hints read "n: ---".
TEST_F(ReadingsPanelTest, OnlyActiveCylindersShowRowsAndCanBeSwitched) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  SetValue("ConfigCylindersCount", 4);
  Process();
  panel->UpdateCyclicValues();
  TMultiReadingsInjGroup& injection = *panel->InjectionGroup();
  TReadingsGroup& smallGas = *panel->Group(std::string(kSmallGasGroupName));
  for (int n = 1; n <= kCylinderCount; ++n) {
    const bool active = n <= 4;
    EXPECT_EQ(injection.Row(n)->isHidden(), !active) << n;
    // Cylinders are numbered from 1 and cells from 0, hence n - 1.
    EXPECT_EQ(smallGas.ReadingsInfos()[static_cast<std::size_t>(n - 1)]->ValuePanel()->isHidden(),
              !active)
        << n;
    EXPECT_EQ(panel->CylinderSwitch(n)->isEnabled(), active) << n;
    if (!active) {
      EXPECT_EQ(panel->CylinderSwitch(n)->toolTip().toStdString(), std::to_string(n) + ": ---");
    }
  }
  // Back to six: rows 5 and 6 come back, collapsing and expanding keeps 7 and 8 away.
  SetValue("ConfigCylindersCount", 6);
  // Collapsing and expanding must bring back only the six active rows, not every row.
  Process();
  injection.SetExpand(false);
  injection.SetExpand(true);
  for (int n = 1; n <= kCylinderCount; ++n) EXPECT_EQ(injection.Row(n)->isHidden(), n > 6) << n;
}

// Bindings alone set the switches here, with no cyclic update. Emulator mask 3 set to 1 checks
// switch 3 as gas. Switch 2 has no bit and reads petrol. Pin 1 opens the valve.
TEST_F(ReadingsPanelTest, SwitchesShowTheEmulatorBitsOfACompatibleDevice) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  SetValue("ConfigCylindersCount", 8);
  SetValue("RealEmulatorMask3", 1);
  SetValue("RealValvePin", 1);
  Process();
  EXPECT_TRUE(panel->CylinderSwitch(3)->isChecked());
  EXPECT_EQ(panel->CylinderSwitch(3)->toolTip(), "3: Gas");
  EXPECT_FALSE(panel->CylinderSwitch(2)->isChecked());
  EXPECT_EQ(panel->CylinderSwitch(2)->toolTip(), "2: Petrol");
  EXPECT_TRUE(panel->ValveButton()->isChecked());
  EXPECT_TRUE(panel->ValveButton()->isEnabled());
  EXPECT_EQ(panel->ValveButton()->toolTip(), "Valve OPEN");
}

// Losing the device needs only a cyclic update to disable the valve and every switch. It also
// unchecks the valve, even though pin 1 is still stored.
TEST_F(ReadingsPanelTest, LosingTheDeviceDisablesValveAndSwitches) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  SetValue("ConfigCylindersCount", 4);
  SetValue("RealValvePin", 1);
  Process();
  panel->UpdateCyclicValues();
  ASSERT_TRUE(panel->ValveButton()->isEnabled());
  rig.Manager.SetDeviceCompatible(false);
  panel->UpdateCyclicValues();
  EXPECT_FALSE(panel->ValveButton()->isEnabled());
  EXPECT_FALSE(panel->ValveButton()->isChecked());
  EXPECT_EQ(panel->ValveButton()->toolTip(), "Valve testing: ---");
  for (int n = 1; n <= kCylinderCount; ++n) {
    EXPECT_FALSE(panel->CylinderSwitch(n)->isEnabled()) << n;
    EXPECT_EQ(panel->CylinderSwitch(n)->toolTip().toStdString(), std::to_string(n) + ": ---");
  }
}

// Builds only the debug set. Each flag cell's hint ends with the number of its bit.
TEST_F(ReadingsPanelTest, FlagCellsNameTheirBitInTheHint) {
  panel->PrepareReadingsPanel(TReadingsBuilderOptions{rboDebugReadings});
  TReadingsGroup* debug = panel->Group("PanelMainTAVDebug");
  ASSERT_NE(debug, nullptr);
  const std::pair<const char*, const char*> cases[] = {{"dPanelFactoryTrimC4bit", "  bit: 0"},
                                                       {"dPanelProgrammedTrimC4bit", "  bit: 1"},
                                                       {"dPanelTempSwitchState", "  bit: 2"}};
  for (const auto& [name, ending] : cases) {
    TReadingsInfo* cell = debug->FindInfo(name);
    ASSERT_NE(cell, nullptr) << name;
    EXPECT_TRUE(cell->ValuePanel()->toolTip().endsWith(ending))
        << name << ": " << cell->ValuePanel()->toolTip().toStdString();
  }
  // A cell of its own over the fourth emulator bit (mask 8).
  TReadingsGroup group("Flags", debug->ColorSchema(), nullptr);
  // A cell made here for emulator mask 4, marked as a flag.
  auto info = std::make_unique<TReadingsInfo>(Var("RealEmulatorMask4"));
  info->SetFlag(true);
  TReadingsInfo& cell = group.AddCell(std::move(info), 0, 0);
  TReadingsBindContext context{Bindings(), controls};
  group.BindAndWire(context);
  // "bit: 3" matches MaskBitNumber(8) = 3, checked above.
  EXPECT_TRUE(cell.ValuePanel()->toolTip().endsWith("  bit: 3"))
      << cell.ValuePanel()->toolTip().toStdString();
  // Once bound through BindAndWire, the cell gets its value by the usual path: SetValue, then a
  // pass.
  SetValue("RealEmulatorMask4", 1);
  Process();
  EXPECT_EQ(cell.ValueLabel()->Text(), "1");
  // The group's panel, made without a parent widget, is deleted here by hand.
  delete group.ParentPanel();
}

// After the start-up hide, every gas ECU group that the standard set built stays hidden. The
// switch row is not a group and is checked on its own.
TEST_F(ReadingsPanelTest, AdapterAloneHidesTheGasEcuGroupsButShowsOBDOnceItIsThere) {
  Standard();
  panel->HidePanelsStandaloneAtStart();
  for (std::string_view name : kStandaloneHiddenGroups) {
    if (name == kSwitchRowName) continue;
    if (!panel->Group(std::string(name))) continue;  // not built by the standard set
    EXPECT_FALSE(Shown(std::string(name))) << name;
  }
  EXPECT_TRUE(panel->SwitchRow()->isHidden());
  TReadingsPresence presence;
  // Only the OBD module and the current-type lambda sensor are present. The OBD groups and the
  // current lambda show, while the voltage lambda and the gas ECU groups stay hidden.
  presence.OBD = true;
  presence.UegoCurrent = true;
  panel->ShowOrHideReadingsPanels(presence);
  EXPECT_TRUE(Shown("PanelMainOBDFuelTrim"));
  EXPECT_TRUE(Shown("PanelMainOBDCustom"));
  EXPECT_TRUE(Shown("PanelMainOBDLambdaUEGOCurrent"));
  EXPECT_FALSE(Shown("PanelMainOBDLambdaUEGOVoltage"));
  EXPECT_FALSE(Shown("PanelMainReadingsRPM"));
  EXPECT_FALSE(Shown("PanelMainInjectionTime"));
  // A rebuild keeps the adapter's view.
  Standard();
  // The rebuild keeps the hidden state rather than showing everything afresh.
  EXPECT_FALSE(Shown("PanelMainReadingsRPM"));
  EXPECT_TRUE(panel->SwitchRow()->isHidden());
}

TEST_F(ReadingsPanelTest, OptionalGroupsFollowTheHardware) {
  Standard();
  const struct {
    // The presence is set positionally. By the table, the third value is the OBD module, and
    // without it neither lambda kind shows.
    TReadingsPresence Presence;
    bool Input, Output, Trims, LambdaI, LambdaV;
  } cases[] = {
      {{}, false, false, false, false, false},
      {{true, true, false, false, false}, true, true, false, false, false},
      {{false, false, true, false, false}, false, false, true, false, false},
      {{false, false, true, false, true}, false, false, true, false, true},
      // A sensor kind without the OBD module shows nothing.
      {{false, false, false, true, true}, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    panel->ShowOrHideReadingsPanels(c.Presence);
    EXPECT_EQ(Shown("PanelMainAIOInput"), c.Input);
    EXPECT_EQ(Shown("PanelMainAIOOutput"), c.Output);
    EXPECT_EQ(Shown("PanelMainOBDFuelTrim"), c.Trims);
    EXPECT_EQ(Shown("PanelMainOBDLambdaUEGOCurrent"), c.LambdaI);
    EXPECT_EQ(Shown("PanelMainOBDLambdaUEGOVoltage"), c.LambdaV);
    // The RPM group shows for every presence.
    EXPECT_TRUE(Shown("PanelMainReadingsRPM"));
  }
  // An unknown panel name is reported with false.
  EXPECT_FALSE(panel->ShowReadingsPanel("NoSuchPanel", true));
}

TEST_F(ReadingsPanelTest, HeaderAndExpanderCollapseAndExpandAGroup) {
  Standard();
  TReadingsGroup& load = *panel->Group("PanelMainReadingsLoad");
  QWidget* value = load.FindInfo("RealEngineLoad")->ValuePanel();
  ASSERT_NE(load.ExpandButton(), nullptr);
  // The expander is named "SpBExpand_" followed by its group's name.
  EXPECT_EQ(load.ExpandButton()->objectName(), "SpBExpand_PanelMainReadingsLoad");
  QTest::mouseClick(load.ExpandButton(), Qt::LeftButton);
  EXPECT_FALSE(load.Expanded());
  EXPECT_TRUE(value->isHidden());
  // A click on the group's header expands it again.
  QTest::mouseClick(load.MasterHeaderLabel(), Qt::LeftButton);
  EXPECT_TRUE(load.Expanded());
  EXPECT_FALSE(value->isHidden());
  // A group without a title collapses from a cell's header.
  TReadingsGroup& pressure = *panel->Group("PanelMainTrelPress");
  // Here the cell's header stands in for the missing group title. It stays visible while
  // collapsed, so the group can be expanded again.
  QTest::mouseClick(pressure.FindInfo("RealPsys")->HeaderLabel(), Qt::LeftButton);
  EXPECT_FALSE(pressure.Expanded());
  EXPECT_FALSE(pressure.FindInfo("RealPsys")->HeaderPanel()->isHidden());
}

TEST_F(ReadingsPanelTest, HeadersCarryTheirTexts) {
  Standard();
  const std::pair<const char*, const char*> titles[] = {
      {"PanelMainReadingsRPM", "RPM [r/min]"},
      {"PanelMainReadingsLoad", "Load [%]"},
      {"PanelMainOBDFuelTrim", "Cors [%]"},
      {"PanelMainOBDLambdaUEGOCurrent", "Lam [V]"},
      {"PanelMainAIOInput", "Input [V]"},
      {"PanelMainAIOOutput", "Output [V]"},
      {"PanelMainInjectionTime", "Injection time [ms]"},
      {"PanelSmallInjectionTimePetrol", "Petrol"},
      {"PanelSmallInjectionTimeGas", "Gas"}};
  for (const auto& [name, title] : titles)
    EXPECT_EQ(panel->Group(name)->MasterHeaderLabel()->text(), title) << name;
  const std::pair<const char*, const char*> cells[] = {{"RealPcol", "MAP [bar]"},
                                                       {"RealPsys", "Psys [bar]"},
                                                       {"RealTgas", "Tgas [C.deg]"},
                                                       {"RealTred", "Tred [C.deg]"}};
  for (const auto& [name, header] : cells) {
    TReadingsInfo* info = panel->Group("PanelMainTrelPress")->FindInfo(name);
    // The cells listed are spread over the pressure and the temperature groups, so the second
    // group is tried when the first lacks the name.
    if (!info) info = panel->Group("PanelMainReadingsTemp")->FindInfo(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->HeaderLabel()->text(), header) << name;
  }
  // The user's cell starts with the supply voltage, titled by its description.
  EXPECT_EQ(panel->Group("PanelMainReadingsCustom")->ReadingsInfos().front()->Variable().Name(),
            "RealSupplyVoltage");
  EXPECT_EQ(panel->Group("PanelMainReadingsCustom")->MasterHeaderLabel()->text(), "Supp. volt.");
}

TEST_F(ReadingsPanelTest, ClicksReachTheHooks) {
  rig.Manager.SetDeviceCompatible(true);
  Standard();
  SetValue("ConfigCylindersCount", 4);
  SetValue("RealValvePin", 1);
  Process();
  std::vector<std::string> calls;
  panel->OnSetGasEmulatorState = [&](int n) { calls.push_back("switch " + std::to_string(n)); };
  panel->OnSetGasValveState = [&](bool open) {
    calls.push_back(open ? "valve open" : "valve closed");
  };
  panel->OnSetAllGasEmulatorState = [&](bool gas) {
    calls.push_back(gas ? "all gas" : "all petrol");
  };
  panel->OnPanelSwitch = [&](bool right) { calls.push_back(right ? "panel right" : "panel left"); };
  panel->OnShowPanelConfigDialog = [&] { calls.push_back("panel config"); };
  // Two clicks and four menu actions give six calls in menu order. The third action, "Direct
  // switch", reaches OnPanelSwitch with true.
  QTest::mouseClick(panel->CylinderSwitch(2), Qt::LeftButton);
  QTest::mouseClick(panel->ValveButton(), Qt::LeftButton);
  for (QAction* action : panel->SwitchMenu()->actions()) action->trigger();
  const std::vector<std::string> expected = {"switch 2",   "valve open",  "all gas",
                                             "all petrol", "panel right", "panel config"};
  EXPECT_EQ(calls, expected);
  // The click does not flip the switch by itself: the device answers.
  EXPECT_FALSE(panel->CylinderSwitch(2)->isChecked());
  QStringList texts;
  for (QAction* action : panel->SwitchMenu()->actions()) texts << action->text();
  EXPECT_EQ(texts, QStringList({"Switch all to GAS", "Switch all to PETROL", "Direct switch",
                                "Driver panel configuration..."}));
}

// Warning visibility depends on device state as well as on counts.
TEST_F(ReadingsPanelTest, WarningsShowStoredErrorsAndTroubleCodes) {
  Standard();
  int diagnostic = 0, obd = 0;
  panel->OnDiagnosticWarningClicked = [&] { ++diagnostic; };
  panel->OnOBDWarningClicked = [&] { ++obd; };
  SetValue("RealEepromErrorsCount", 2);
  panel->CheckErrorsWarning();
  // Without a compatible device the stored count is not shown.
  EXPECT_TRUE(panel->DiagnosticWarning()->isHidden()) << "no device: the count is stale";
  rig.Manager.SetDeviceCompatible(true);
  panel->CheckErrorsWarning();
  EXPECT_FALSE(panel->DiagnosticWarning()->isHidden());
  QTest::mouseClick(panel->DiagnosticWarning(), Qt::LeftButton);
  EXPECT_EQ(diagnostic, 1);

  SetValue("OBDnumberOfTroubleCodes", 3);
  panel->CheckErrorsWarning();
  // Trouble codes show only once the OBD module is present; ShowOrHideReadingsPanels also
  // re-checks the OBD warning.
  EXPECT_TRUE(panel->OBDWarning()->isHidden()) << "no OBD module yet";
  TReadingsPresence presence;
  presence.OBD = true;
  panel->ShowOrHideReadingsPanels(presence);
  EXPECT_FALSE(panel->OBDWarning()->isHidden());
  QTest::mouseClick(panel->OBDWarning(), Qt::LeftButton);
  EXPECT_EQ(obd, 1);
  SetValue("RealEepromErrorsCount", 0);
  // A cyclic update also re-checks the warnings, so a zero count hides the diagnostic warning with
  // no CheckErrorsWarning call.
  panel->UpdateCyclicValues();
  EXPECT_TRUE(panel->DiagnosticWarning()->isHidden());
}

// --- What a main-timer tick costs on the screen.

// Counts the paints and the hint changes each watched widget receives, and
// the layout passes the watched holders are asked for.
class TRepaintCounter : public QObject {
 public:
  // Installs the filter and registers the widget for paint counting with a zero count. A null
  // widget is ignored.
  void Watch(QWidget* Widget) {
    if (!Widget) return;
    Widget->installEventFilter(this);
    FPaints[Widget] = 0;
  }
  // Counts layout requests and hint changes but not paints, unless the same widget is also passed
  // to Watch.
  void WatchLayout(QWidget* Holder) {
    if (Holder) Holder->installEventFilter(this);
  }
  // at() throws for a widget that was never watched, so a test cannot read a count that was never
  // kept.
  int Paints(QWidget* Widget) const { return FPaints.at(Widget); }
  int LayoutRequests() const { return FLayoutRequests; }
  int HintChanges() const { return FHintChanges; }
  // The watched widgets painted at least once, by object name.
  std::vector<std::string> Painted() const {
    std::vector<std::string> names;
    // The names come in the map's pointer order. A test can only rely on the set of names, not on
    // their order.
    for (const auto& [widget, count] : FPaints)
      if (count > 0) names.push_back(widget->objectName().toStdString());
    return names;
  }
  void Reset() {
    // Zeroes the counts but keeps the watched widgets and the filters.
    for (auto& entry : FPaints) entry.second = 0;
    FHintChanges = 0;
    FLayoutRequests = 0;
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Paints count only for widgets registered by Watch. The cast serves only as the key for the
    // lookup.
    if (Event->type() == QEvent::Paint)
      if (const auto found = FPaints.find(static_cast<QWidget*>(Watched)); found != FPaints.end())
        ++found->second;
    // Layout requests and hint changes count for every filtered object, including holders watched
    // for layout only.
    if (Event->type() == QEvent::LayoutRequest) ++FLayoutRequests;
    if (Event->type() == QEvent::ToolTipChange) ++FHintChanges;
    // The base filter passes every event on, so counting never swallows a paint or a layout pass.
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::map<QWidget*, int> FPaints;
  int FHintChanges = 0;
  int FLayoutRequests = 0;
};

// The panel refreshes on every tick of the main timer (20 a second) while
// the device delivers readings a few times a second, mostly the same ones:
// a cell whose text and colour stay must cost no paint and no relayout, and
// a changed value must still show, painted once.
class ReadingsRepaintTest : public ReadingsPanelTest {
 protected:
  ReadingsRepaintTest() {
    // The watches are installed only after a full first pass and settling. The first showing of
    // every value, hint and width is therefore never counted.
    rig.Manager.SetDeviceCompatible(true);
    Standard();
    SetValue("ConfigCylindersCount", 4);
    // A tall fixed size, so the groups watched below all lie out.
    panel->resize(320, 900);
    // The first reading of everything: values and hints take their places.
    SameReadingsAgain();
    Tick();
    Settle();
    for (const auto& group : {"PanelMainReadingsRPM", "PanelMainReadingsLoad", "PanelMainTrelPress",
                              "PanelMainReadingsTemp"}) {
      counter.WatchLayout(panel->Group(group)->ParentPanel());
      for (const auto& cell : panel->Group(group)->ReadingsInfos()) WatchCell(*cell);
    }
    counter.WatchLayout(panel->InjectionGroup()->ParentPanel());
    for (const auto& cell : panel->InjectionGroup()->ReadingsInfos()) WatchCell(*cell);
    for (int n = 1; n <= kCylinderCount; ++n) counter.Watch(panel->CylinderSwitch(n));
    counter.Watch(panel->ValveButton());
    counter.Watch(panel->DiagnosticWarning());
  }

  void WatchCell(TReadingsInfo& Cell) {
    // Watches the value label and its panel for paints, the panel for its layout, and the bar of
    // an injection cell.
    counter.Watch(Cell.ValueLabel());
    counter.Watch(Cell.ValuePanel());
    counter.WatchLayout(Cell.ValuePanel());
    if (auto* inj = dynamic_cast<TReadingsInjInfo*>(&Cell)) counter.Watch(inj->Bar());
  }
  // What a main-timer tick does to the panel, and the paints it asks for.
  void Tick() {
    // The pass, the cyclic update and the event processing, in that order: the widgets change in
    // the first two and paint only in the third.
    Process();
    panel->UpdateCyclicValues();
    Settle();
  }
  static void Settle() {
    // Three rounds, so events posted while an earlier round was handled, such as a layout pass
    // that asks for a paint, are also delivered.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The device read every reading again and found the same values.
  void SameReadingsAgain() { Bindings().MarkBindingsForUpdate(nullptr); }

  TRepaintCounter counter;
};

// Five ticks with every reading marked again but unchanged. No watched widget paints, no hint
// changes, and no holder asks for a layout.
TEST_F(ReadingsRepaintTest, UnchangedReadingsPaintNoCell) {
  counter.Reset();
  for (int tick = 0; tick < 5; ++tick) {
    SameReadingsAgain();
    Tick();
  }
  EXPECT_EQ(counter.Painted(), std::vector<std::string>{});
  // The cells' hints are bound to the readings too.
  EXPECT_EQ(counter.HintChanges(), 0);
  EXPECT_EQ(counter.LayoutRequests(), 0);
}

// Each change marks its own variable and then all readings, as a tick with fresh device data
// would.
TEST_F(ReadingsRepaintTest, AChangedReadingShowsAndPaintsOnlyItsCell) {
  const struct {
    const char* Variable;
    double Value;
    bool Double;
    // Wider than every text the cell showed before: the group lays out anew.
    bool Wider;
  } changes[] = {{"RealRPM", 2350, false, true},
                 {"RealRPM", 2400, false, false},
                 {"RealTimePetrol_2", 3.5, true, false},
                 {"RealTimePetrol_2", 4.25, true, false}};
  // 2350 is the only change expected to widen the RPM text. 2400 has the same width, so no layout
  // request is allowed for it. The petrol times, 3.5 then 4.25, show as "3.50" and "4.25".
  for (const auto& change : changes) {
    SCOPED_TRACE(std::string(change.Variable) + " " + std::to_string(change.Value));
    counter.Reset();
    TVariable& variable = Var(change.Variable);
    if (change.Double)
      variable.SetDoubleValue(change.Value);
    else
      variable.SetIntValue(static_cast<int>(change.Value));
    Bindings().MarkBindingsForUpdate(&variable);
    SameReadingsAgain();
    Tick();
    TReadingsInfo* cell = panel
                              ->Group(change.Double ? std::string(kInjectionGroupName)
                                                    : std::string("PanelMainReadingsRPM"))
                              ->FindInfo(change.Variable);
    ASSERT_NE(cell, nullptr);
    // Only a change that widens the text may make the group lay out anew.
    if (!change.Wider) {
      EXPECT_EQ(counter.LayoutRequests(), 0);
    }
    if (auto* inj = dynamic_cast<TReadingsInjInfo*>(cell)) {
      EXPECT_EQ(inj->Bar()->Text(), QString::asprintf("%.02f", change.Value));
      // A screen reader is told what the bar shows.
      EXPECT_EQ(AccessibleValue(*inj->Bar()), inj->Bar()->Text());
      // One paint for the new length and text together, not one for each.
      EXPECT_EQ(counter.Paints(inj->Bar()), 1);
      // Only the one changed bar, named PrbPetrol, painted during the tick.
      EXPECT_EQ(counter.Painted(), std::vector<std::string>{"PrbPetrol"});
    } else {
      // A plain cell may paint more than once, but only its label or its value panel may paint.
      EXPECT_EQ(cell->ValueLabel()->Text().toStdString(), variable.Formatted());
      EXPECT_EQ(AccessibleValue(*cell->ValueLabel()), cell->ValueLabel()->Text());
      EXPECT_GE(counter.Paints(cell->ValueLabel()), 1);
      for (const std::string& name : counter.Painted())
        EXPECT_TRUE(name == "LblValue" || name == "PnlValue") << name;
    }
  }
}

}  // namespace
}  // namespace trel::ui::test
