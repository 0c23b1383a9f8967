// The gas ECU configuration pages' model through the application logic
// without a device: the release gates of single controls (below, at their
// release and off-line), the choices refused with a warning (and left out of
// their variable), the questions of the fuel type and the cut-off reset, the
// swaps of the ignition sequence, the lamps and hints; and the binding table
// against the parameters' option lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogicRig.h"
#include "app/core/ModuleSet.h"
#include "app/pages/ConfigurationBindings.h"
#include "app/pages/EngineConfiguration.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"

namespace trel::test {
namespace {

using TPolicy = TPolicyUserInterface::TPolicy;

struct TConfigRig : TLogicRig {
  // The page is built on the rig's logic, so page calls read and write the same state the
  // accessors below expose.
  TEngineConfiguration Page{*Logic};
  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }
  TUIStateTrel& State() { return Trel().UIStateTrel(); }
  // Element picks one item of an array variable, such as the ignition sequence entry of one
  // cylinder.
  TVariable& Var(TTrelStateVar V, std::size_t Element = 0) { return State().Var(V, Element); }
  TVariable& UIVar(TTrelUIVar V) { return State().UIVar(V); }

  // A gas ECU of release Release answers.
  void Connect(char Release) {
    Trel().DeviceInfo().AppReleaseVersion().SetIntValue(Release);
    Trel().SetModuleCompatible(true);
  }
  // Clears only the compatibility flag and leaves the release as it was; the gate tests show that
  // this alone reopens every gate.
  void GoOffLine() { Trel().SetModuleCompatible(false); }
  // Keeps only warning boxes, in the order shown, so questions do not count when a test asserts
  // that a refusal produced exactly one warning.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& box : UI.Shown())
      if (box.Type == TMsgDlgType::mtWarning) texts.push_back(box.Text);
    return texts;
  }
  std::string LastBox() const { return UI.Shown().empty() ? "" : UI.Shown().back().Text; }
};

// ---------------------------------------------------------------------------
// Release gates.

char Below(char Release) { return static_cast<char>(Release - 1); }

// One rig is reused, and each Connect switches the release, so the test walks below, at and then
// off-line for each row.
TEST(EngineConfiguration, EachGatedControlOpensAtItsReleaseAndOffLine) {
  TConfigRig rig;
  using R = TEngineConfiguration::TGateRule;
  for (const TEngineConfiguration::TGateRow& row : TEngineConfiguration::Gates()) {
    // Only these three rules close below a single release letter; rows with other rules are
    // skipped here.
    if (row.Rule != R::From && row.Rule != R::HotStart && row.Rule != R::IgnitionSequence) continue;
    // A From row names its own letter, e.g. "G" gives 'G' and Below gives 'F'; hot start and
    // ignition sequence rows both open at 'K'.
    const char release = row.Rule == R::From ? row.From[0] : 'K';
    const std::string name(row.Control);
    rig.Connect(Below(release));
    const TReleaseGate below = rig.Page.Gate(row.Control);
    EXPECT_FALSE(below.Enabled) << name;
    EXPECT_EQ(below.Hint, std::string("Available from version: 4.0") + release) << name;
    rig.Connect(release);
    EXPECT_TRUE(rig.Page.Gate(row.Control).Enabled) << name;
    // An open gate carries no hint.
    EXPECT_EQ(rig.Page.Gate(row.Control).Hint, "") << name;
    rig.GoOffLine();
    EXPECT_TRUE(rig.Page.Gate(row.Control).Enabled) << name;
  }
}

// Both ends of the range are checked: 'B' and 'K' are closed, and 'C' through 'J' are open.
TEST(EngineConfiguration, TheSignalFilterIsForReleasesCToJOnly) {
  struct TCase {
    char Release;
    bool Enabled;
  };
  const TCase cases[] = {{'B', false}, {'C', true}, {'F', true}, {'J', true}, {'K', false}};
  TConfigRig rig;
  for (const TCase& c : cases) {
    rig.Connect(c.Release);
    const TReleaseGate gate = rig.Page.Gate("GrBTbSignalFilter");
    EXPECT_EQ(gate.Enabled, c.Enabled) << c.Release;
    EXPECT_EQ(gate.Hint, c.Enabled ? "" : "Available with versions: 4.0C - 4.0J") << c.Release;
  }
}

TEST(EngineConfiguration, AddingPetrolClosesOnAnEcuWithoutIt) {
  TConfigRig rig;
  rig.Connect('K');
  EXPECT_TRUE(rig.Page.Gate("GrBConfPetrolAdd").Enabled);
  // The tester flag closes the control even at release 'K', with its own hint rather than a
  // version.
  rig.Trel().DeviceInfo().TesterNoPetrolAdd().SetIntValue(1);
  const TReleaseGate gate = rig.Page.Gate("GrBConfPetrolAdd");
  EXPECT_FALSE(gate.Enabled);
  EXPECT_EQ(gate.Hint, "Connected with GAS ECU that does not support this feature");
  // Off-line reopens the control even though the flag is still 1.
  rig.GoOffLine();
  EXPECT_TRUE(rig.Page.Gate("GrBConfPetrolAdd").Enabled);
}

TEST(EngineConfiguration, TheIgnitionSequenceWaitsWhileTheEngineRunsOnPetrol) {
  struct TCase {
    int SystemState;
    bool Enabled;
  };
  // States 4 and 5 close the gate and the others listed open it; the hint lists the states that
  // allow it.
  const TCase cases[] = {{0, true}, {3, true}, {4, false}, {5, false}, {6, true}};
  TConfigRig rig;
  rig.Connect('K');
  for (const TCase& c : cases) {
    rig.Var(tvRealSystemState).SetIntValue(c.SystemState);
    const TReleaseGate gate = rig.Page.Gate("GrBIgnitionSequence");
    EXPECT_EQ(gate.Enabled, c.Enabled) << c.SystemState;
    EXPECT_EQ(gate.Hint, c.Enabled ? "" : "Available with: [IGNITION, PETROL]") << c.SystemState;
  }
}

// ---------------------------------------------------------------------------
// Installation.

TEST(EngineConfiguration, FuelTypeOffersTheWorkingPressureOfTheFuel) {
  struct TCase {
    int Item;
    TPolicy Answer;
    int Fuel;
    double Pressure;
  };
  // Item 1 gives fuel 2 and item 0 gives fuel 1; Yes moves the pressure to the fuel's suggested
  // value, while No keeps the 1.5 set beforehand.
  const TCase cases[] = {
      {1, TPolicy::Yes, 2, 2.0},
      {0, TPolicy::Yes, 1, 1.0},
      {1, TPolicy::No, 2, 1.5},  // the pressure stays
  };
  for (const TCase& c : cases) {
    TConfigRig rig;
    int told = 0;
    // Counts the callbacks, which fire once per fuel choice whatever the answer.
    rig.Page.OnAutoSetupOffsetChanged = [&told] { ++told; };
    rig.Var(tvConfigWorkingPressure).SetDoubleValue(1.5);
    rig.UI.SetPolicy(c.Answer);
    EXPECT_TRUE(rig.Page.ChooseFuelType(c.Item));
    EXPECT_EQ(rig.Var(tvConfigFuelType).IntValue(), c.Fuel);
    EXPECT_TRUE(rig.Var(tvConfigFuelType).Dirty());
    EXPECT_DOUBLE_EQ(rig.Var(tvConfigWorkingPressure).DoubleValue(), c.Pressure);
    EXPECT_EQ(told, 1);
  }
  // A new rig with the default answer, whose question for item 1 names CNG and the same 2.0 that
  // the table expects.
  TConfigRig rig;
  rig.Page.ChooseFuelType(1);
  EXPECT_EQ(rig.LastBox(),
            "Changing fuel type to: CNG\r\n\r\nSuggested working pressure is: 2.0\r\n\r\n"
            "Do you want to change working pressure?");
}

TEST(EngineConfiguration, TheCylinderListEndsAtTheInjectorOutputs) {
  struct TCase {
    int Outputs;
    std::vector<std::string> Items;
  };
  // The hardware output count caps the list: 4 lists 1 to 4 and 6 lists 1 to 6; 8 lists up to 8,
  // skipping 7, and 0 gives the same full list as 8.
  const TCase cases[] = {
      {4, {"1", "2", "3", "4"}},
      {0, {"1", "2", "3", "4", "5", "6", "8"}},
      {6, {"1", "2", "3", "4", "5", "6"}},
      {8, {"1", "2", "3", "4", "5", "6", "8"}},
  };
  TConfigRig rig;
  for (const TCase& c : cases) {
    rig.Var(tvSessionInjectorsCountHW).SetIntValue(c.Outputs);
    EXPECT_EQ(rig.Page.CylinderItems(), c.Items) << c.Outputs;
  }
}

TEST(EngineConfiguration, ChoicesOfALaterReleaseAreRefusedWithAWarning) {
  struct TCase {
    const char* What;
    char Release;  // 0: off-line
    int Item;
    TTrelStateVar Variable;
    int Before, After;
    const char* Warning;  // empty: taken
  };
  // Before G, 2 cylinders is refused and its warning starts with the option name, while 8
  // cylinders needs no release; camshaft needs D, while RPM signal does not.
  const TCase cases[] = {
      {"2 cylinders before G", 'F', 1, tvConfigCylindersCount, 4, 4,
       "Number of cylinders: 2\r\n\r\nThis option is available from version: 4.0G"},
      {"2 cylinders from G", 'G', 1, tvConfigCylindersCount, 4, 2, ""},
      {"2 cylinders off-line", 0, 1, tvConfigCylindersCount, 4, 2, ""},
      {"8 cylinders before G", 'F', 6, tvConfigCylindersCount, 4, 8, ""},
      {"camshaft before D", 'C', 3, tvConfigRpmSource, 1, 1,
       "This option is available from version: 4.0D"},
      {"camshaft from D", 'D', 3, tvConfigRpmSource, 1, 4, ""},
      {"RPM signal before D", 'C', 1, tvConfigRpmSource, 1, 2, ""},
  };
  for (const TCase& c : cases) {
    TConfigRig rig;
    if (c.Release) rig.Connect(c.Release);
    rig.Var(c.Variable).SetIntValue(c.Before);
    // The variable picks the method: cylinder count cases call ChooseCylinders, all others
    // ChooseRpmSource.
    const bool taken = c.Variable == tvConfigCylindersCount ? rig.Page.ChooseCylinders(c.Item)
                                                            : rig.Page.ChooseRpmSource(c.Item);
    // *c.Warning == 0 means the expected warning is empty, so the choice must be taken.
    EXPECT_EQ(taken, *c.Warning == 0) << c.What;
    EXPECT_EQ(rig.Var(c.Variable).IntValue(), c.After) << c.What;
    // Dirty exactly when taken, so a refused choice leaves the variable unmarked as well as
    // unchanged.
    EXPECT_EQ(rig.Var(c.Variable).Dirty(), taken) << c.What;
    const std::vector<std::string> warnings = rig.Warnings();
    if (*c.Warning)
      EXPECT_EQ(warnings, std::vector<std::string>{c.Warning}) << c.What;
    else
      EXPECT_TRUE(warnings.empty()) << c.What;
  }
}

TEST(EngineConfiguration, TheRpmSettingsShownFollowTheSource) {
  TConfigRig rig;
  // Sources 0, 1 and 3 share page 0, source 2 shows page 1 and source 4 shows page 2.
  const int pages[] = {0, 0, 1, 0, 2};
  for (int source = 0; source <= 4; ++source) {
    rig.Var(tvConfigRpmSource).SetIntValue(source);
    EXPECT_EQ(rig.Page.RpmConfigurationPage(), pages[source]) << source;
  }
}

TEST(EngineConfiguration, TheCamshaftDividerTakesWholeNumbersTo255) {
  struct TCase {
    const char* Text;
    int Value;  // -1: refused
  };
  // Leading zeros are read away ("007" is 7) and empty text reads as 0, but "0300" is 300, above
  // 255; signs and letters are refused.
  const TCase cases[] = {
      {"7", 7},    {"007", 7},   {"0", 0},   {"", 0},    {"255", 255},
      {"256", -1}, {"0300", -1}, {"-1", -1}, {"1x", -1}, {"x", -1},
  };
  for (const TCase& c : cases) {
    TConfigRig rig;
    rig.Var(tvCamshaftRpmDivider).SetIntValue(9);
    EXPECT_EQ(rig.Page.EnterCamshaftDivider(c.Text), c.Value >= 0) << c.Text;
    // A refused entry keeps the 9 set beforehand and shows one range warning.
    EXPECT_EQ(rig.Var(tvCamshaftRpmDivider).IntValue(), c.Value >= 0 ? c.Value : 9) << c.Text;
    const std::vector<std::string> warnings = rig.Warnings();
    if (c.Value < 0)
      EXPECT_EQ(warnings, std::vector<std::string>{"Value must be between 0 and 255"}) << c.Text;
    else
      EXPECT_TRUE(warnings.empty()) << c.Text;
  }
  // The same value again is no edit.
  TConfigRig rig;
  rig.Var(tvCamshaftRpmDivider).SetIntValue(9);
  // Entering the value already held must not mark the variable dirty.
  rig.Page.EnterCamshaftDivider("9");
  EXPECT_FALSE(rig.Var(tvCamshaftRpmDivider).Dirty());
}

TEST(EngineConfiguration, ThePressureSensorInputIsForSensorTypeTwo) {
  struct TCase {
    char Release;
    int Sensor;
    bool Enabled;
    const char* Hint;
    int InputAfter;  // the input type was 3
  };
  // Any sensor other than 2 gets its input type reset to 255, both on-line and off-line; sensor 2
  // keeps the 3, even at 'I', where the gate is closed by version.
  const TCase cases[] = {
      {'K', 1, false, "Available with pressure sensor CCT6", 255},
      {0, 0, false, "Available with pressure sensor CCT6", 255},
      {'K', 2, true, "", 3},
      {'J', 2, true, "", 3},
      {'I', 2, false, "Available from version: 4.0J", 3},
      {0, 2, true, "", 3},
  };
  for (const TCase& c : cases) {
    TConfigRig rig;
    if (c.Release) rig.Connect(c.Release);
    rig.Var(tvConfigPressureSensor).SetIntValue(c.Sensor);
    rig.Var(tvConfigPressureSensorInputType).SetIntValue(3);
    // Read before the reset, so the gate reflects the state the test set up.
    const TReleaseGate gate = rig.Page.PressureSensorOptions();
    // The reset reports true exactly when it changed the input type, which is every case expecting
    // 255.
    EXPECT_EQ(rig.Page.ResetPressureSensorInput(), c.InputAfter != 3);
    const std::string name =
        std::string(1, c.Release ? c.Release : '-') + " sensor " + std::to_string(c.Sensor);
    EXPECT_EQ(gate.Enabled, c.Enabled) << name;
    EXPECT_EQ(gate.Hint, c.Hint) << name;
    EXPECT_EQ(rig.Var(tvConfigPressureSensorInputType).IntValue(), c.InputAfter) << name;
  }
}

TEST(EngineConfiguration, CheckingMergeModeExplainsIt) {
  TConfigRig rig;
  rig.Page.SetMergeMode(true);
  EXPECT_NE(rig.UIVar(tuOptionAutoConfigDriveGasInjFromRpm).IntValue(), 0);
  ASSERT_EQ(rig.Warnings().size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the warning begins with
  // its title.
  EXPECT_EQ(rig.Warnings()[0].rfind("Petrol injection merge mode\r\n\r\n", 0), 0u);
  rig.Page.SetMergeMode(false);
  EXPECT_EQ(rig.UIVar(tuOptionAutoConfigDriveGasInjFromRpm).IntValue(), 0);
  // Turning merge mode off clears the option and adds no second warning.
  EXPECT_EQ(rig.Warnings().size(), 1u);
}

// ---------------------------------------------------------------------------
// Cut-off, ignition sequence, lamps.

TEST(EngineConfiguration, CutOffLabelsHintAtNonStandardValuesAndResetAfterTheQuestion) {
  TConfigRig rig;
  // With all three cut-off values at their defaults there is no hint, and the reset asks no
  // question and returns false.
  for (TTrelStateVar v : {tvConfigCutOffPressLettingOffTg, tvConfigCutOffPressLettingOffSpace,
                          tvConfigCutOffPressEnrichSpace})
    rig.Var(v).SetDoubleValue(rig.Var(v).DefaultDouble());
  EXPECT_FALSE(rig.Page.CutOffHint(false).NonStandard);
  EXPECT_EQ(rig.Page.CutOffHint(false).Hint, "");
  EXPECT_FALSE(rig.Page.ResetCutOffAdvanced());  // nothing to reset: no question
  EXPECT_TRUE(rig.UI.Shown().empty());

  // Moving one value off its default makes CutOffHint(false) non-standard with a coloured hint,
  // while CutOffHint(true) does not flag it.
  rig.Var(tvConfigCutOffPressLettingOffTg).SetDoubleValue(6);
  const TEngineConfiguration::TCutOffHint letting = rig.Page.CutOffHint(false);
  EXPECT_TRUE(letting.NonStandard);
  EXPECT_EQ(letting.Hint, "<FONT color=\"#000080\">Injection for letting off = 6 [ms]</FONT>");
  EXPECT_FALSE(rig.Page.CutOffHint(true).NonStandard);

  // Answer No refuses the reset and keeps the 6, though the question was still shown; Yes resets
  // the value, and it becomes dirty.
  rig.UI.SetPolicy(TPolicy::No);
  EXPECT_FALSE(rig.Page.ResetCutOffAdvanced());
  EXPECT_DOUBLE_EQ(rig.Var(tvConfigCutOffPressLettingOffTg).DoubleValue(), 6);
  EXPECT_EQ(rig.LastBox().rfind("Advanced gas injectors control parameters during cut-off", 0), 0u);
  rig.UI.SetPolicy(TPolicy::Yes);
  EXPECT_TRUE(rig.Page.ResetCutOffAdvanced());
  EXPECT_FALSE(rig.Page.CutOffHint(false).NonStandard);
  EXPECT_TRUE(rig.Var(tvConfigCutOffPressLettingOffTg).Dirty());
}

TEST(EngineConfiguration, IgnitionPositionsSwapUnderTheSafetyCheck) {
  struct TCase {
    const char* What;
    bool Safety;
    int Cylinder, Position;
    bool Taken;
    std::vector<int> After;  // cylinders 1..4
  };
  // Cylinder counts from 1 and Position is the stored value: cylinder 1 taking 2 puts 2 at element
  // 0 and gives cylinder 3 (element 2) the old 0; value 7 belongs to element 7, beyond the four
  // running cylinders.
  const TCase cases[] = {
      {"takes the position of cylinder 3", true, 1, 2, true, {2, 1, 0, 3}},
      {"no running cylinder holds position 7", true, 1, 7, false, {0, 1, 2, 3}},
      {"without the check only this one moves", false, 1, 2, true, {2, 1, 2, 3}},
      {"its own position", true, 2, 1, true, {0, 1, 2, 3}},
  };
  for (const TCase& c : cases) {
    TConfigRig rig;
    rig.Var(tvConfigCylindersCount).SetIntValue(4);
    // All eight elements are set to their own index, so each cylinder starts at a distinct
    // position.
    for (int cylinder = 0; cylinder < 8; ++cylinder)
      rig.Var(tvConfigIgnitionSequence, std::size_t(cylinder)).SetIntValue(cylinder);
    rig.UIVar(tuLocalIgnitionSeqSecurity).SetIntValue(c.Safety ? 1 : 0);
    EXPECT_EQ(rig.Page.ChooseIgnitionPosition(c.Cylinder, c.Position), c.Taken) << c.What;
    std::vector<int> after;
    for (std::size_t cylinder = 0; cylinder < 4; ++cylinder)
      after.push_back(rig.Var(tvConfigIgnitionSequence, cylinder).IntValue());
    EXPECT_EQ(after, c.After) << c.What;
  }
}

TEST(EngineConfiguration, TheSequenceLabelTurnsRedOnAnInvalidSequence) {
  TConfigRig rig;
  rig.Var(tvConfigCylindersCount).SetIntValue(4);
  // Stored values count from 0 and show from 1, so {0, 3, 1, 2} reads "1 - 3 - 4 - 2"; the
  // repeated 1 of the second order makes it invalid.
  const int orders[][4] = {{0, 3, 1, 2}, {0, 1, 1, 2}};
  for (int c = 0; c < 4; ++c)
    rig.Var(tvConfigIgnitionSequence, std::size_t(c)).SetIntValue(orders[0][c]);
  EXPECT_EQ(rig.Page.IgnitionSequence().Text, "1 - 3 - 4 - 2");
  EXPECT_FALSE(rig.Page.IgnitionSequence().Error);
  for (int c = 0; c < 4; ++c)
    rig.Var(tvConfigIgnitionSequence, std::size_t(c)).SetIntValue(orders[1][c]);
  EXPECT_EQ(rig.Page.IgnitionSequence().Text, "Invalid sequence");
  EXPECT_TRUE(rig.Page.IgnitionSequence().Error);
}

TEST(EngineConfiguration, LampsShowOneOnRedZeroOrADashOffLine) {
  TConfigRig rig;
  TVariable& mode = rig.UIVar(tuCutOffModeInProgress);
  // Off-line the lamp shows a dash and is not red even though the value is 1.
  mode.SetIntValue(1);
  EXPECT_EQ(rig.Page.Lamp(mode).Text, "-");
  EXPECT_FALSE(rig.Page.Lamp(mode).Red);
  rig.Connect('K');
  EXPECT_EQ(rig.Page.Lamp(mode).Text, "1");
  EXPECT_TRUE(rig.Page.Lamp(mode).Red);
  mode.SetIntValue(0);
  EXPECT_EQ(rig.Page.Lamp(mode).Text, "0");
  EXPECT_FALSE(rig.Page.Lamp(mode).Red);
}

TEST(EngineConfiguration, HotStartTemperatureShowsWithHotStartAndOpensAtK) {
  TConfigRig rig;
  // Visibility follows only the hot-start option, while the gate follows the release and opens at
  // 'K', not 'J'.
  rig.UIVar(tuOptionHotEngineStartOnGas).SetIntValue(0);
  EXPECT_FALSE(rig.Page.HotStartVisible());
  rig.UIVar(tuOptionHotEngineStartOnGas).SetIntValue(1);
  EXPECT_TRUE(rig.Page.HotStartVisible());
  rig.Connect('J');
  EXPECT_FALSE(rig.Page.HotStartGate().Enabled);
  rig.Connect('K');
  EXPECT_TRUE(rig.Page.HotStartGate().Enabled);
}

// ---------------------------------------------------------------------------
// The binding table.

TEST(ConfigurationBindings, EveryRowNamesAVariableAndListsItsValues) {
  TConfigRig rig;
  for (const TConfigBindingRow& row : ConfigurationBindings()) {
    const std::string name(row.Control);
    TVariable* variable = rig.State().VariableByName(row.Variable);
    ASSERT_NE(variable, nullptr) << name;
    // Only these kinds carry an item list; every row still needs a variable that resolves.
    const bool list = row.Kind == TConfigBind::IntValues || row.Kind == TConfigBind::DoubleValues ||
                      row.Kind == TConfigBind::Index || row.Kind == TConfigBind::Index1 ||
                      row.Kind == TConfigBind::Text || row.Kind == TConfigBind::Text1;
    if (!list) continue;
    const std::vector<std::string> texts = ConfigItemTexts(row);
    ASSERT_FALSE(texts.empty()) << name;
    // Only the value-list kinds carry numeric values, checked further below: one per text,
    // including the default.
    if (row.Kind != TConfigBind::IntValues && row.Kind != TConfigBind::DoubleValues) continue;
    // The value an unknown item stands for is one of the list's.
    const std::vector<double> values = ConfigItemValues(row);
    EXPECT_EQ(values.size(), texts.size()) << name;
    const double standard = ConfigDefaultValue(row);
    // std::find compares doubles exactly, so the default must equal a listed value exactly, not
    // merely round to it.
    EXPECT_NE(std::find(values.begin(), values.end(), standard), values.end()) << name;
    // A "Disabled" item is the first.
    if (row.DisabledItem) {
      EXPECT_EQ(texts.front(), "Disabled") << name;
    }
  }
}

TEST(ConfigurationBindings, ListsShowTheirItemsAsAFitterReadsThem) {
  struct TCase {
    const char* Control;
    std::vector<std::string> First;  // the first items
  };
  const TCase cases[] = {
      {"CmBConfWorkingPressure", {"0.7", "0.8", "0.9", "1.0", "1.1"}},
      {"CmBConfInjectorsHeatingTemp", {"Disabled", "Enable if Tred <0", "Enable if Tred <5"}},
      {"CmBConfIgnitionSystemDivider", {"1:1", "/2", "/cyl", "/cyl * 2"}},
      {"CmBConfValveOpenTime", {"0", "1", "2"}},
      {"CmBConfCylinderSwitchTime", {"0.0", "0.1", "0.2"}},
      {"CmBConfAutoRetPcolMin", {"Disabled", "0.2", "0.3"}},
      {"CmBConfSwitchingRpm", {"400", "450"}},  // matched by text: as the value formats
      {"CmBPressureSensorInputType", {"Disabled", "Lambda 0 - 1 V"}},
  };
  for (const TCase& c : cases) {
    const TConfigBindingRow* row = FindConfigurationBinding(c.Control);
    ASSERT_NE(row, nullptr) << c.Control;
    const std::vector<std::string> texts = ConfigItemTexts(*row);
    // Checked before slicing, so begin() plus the expected count never runs past the end.
    ASSERT_GE(texts.size(), c.First.size()) << c.Control;
    EXPECT_EQ(
        std::vector<std::string>(texts.begin(), texts.begin() + std::ptrdiff_t(c.First.size())),
        c.First)
        << c.Control;
  }
  // "Disabled" of the vacuum limit is 255, not 65535.
  EXPECT_EQ(ConfigItemValues(*FindConfigurationBinding("CmBConfAutoRetPcolMin")).front(), 255);
}

}  // namespace
}  // namespace trel::test
