// The driver-panel dialog's model through the application logic without a
// device: what each panel type shows, the gas-level sensor's presets and
// release gate, the display scheme's gate, the state LED's colour, the RGB
// colours (user scheme only, the linked level LEDs), the panel actions
// refused without an authorised device, and the release gates of controls.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "LogicRig.h"
#include "app/core/ModuleSet.h"
#include "app/pages/DriverPanelDialog.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"

namespace trel::test {
namespace {

using TPolicy = TPolicyUserInterface::TPolicy;
using TLed = TDriverPanelDialog::TLed;

// Builds the dialog over the rig's own logic, so choices made through Dialog land in the gas ECU
// module's UI state that State() and Var() read back.
struct TPanelRig : TLogicRig {
  TDriverPanelDialog Dialog{*Logic};
  TUIStateTrel& State() { return Logic->Modules().ModuleTrel().UIStateTrel(); }
  TVariable& Var(TTrelStateVar V) { return State().Var(V); }
  // Puts the rig on-line at the given release letter by setting the device's release and marking
  // the module compatible; a rig never connected stays off-line, where gated controls are open.
  void Connect(char Release) {
    TModuleTrel& trel = Logic->Modules().ModuleTrel();
    trel.DeviceInfo().AppReleaseVersion().SetIntValue(Release);
    trel.SetModuleCompatible(true);
  }
  // Gathers thresholds 0 to 3 in order, so a whole preset compares in one EXPECT_EQ.
  std::array<int, 4> Thresholds() {
    return {Var(tvPanelLedThreshold0).IntValue(), Var(tvPanelLedThreshold1).IntValue(),
            Var(tvPanelLedThreshold2).IntValue(), Var(tvPanelLedThreshold3).IntValue()};
  }
  // The list item of a code of the sensor list.
  static int SensorItem(int Code) {
    // The pointer is used without a null check, so the sensor list must exist under this name.
    const TOptionList* list = FindOptionList("ConfigGasLevelSensor");
    // The Choose methods take list positions, not codes, so this returns the position of the item
    // whose Value equals Code.
    for (std::size_t i = 0; i < list->Items.size(); ++i)
      if (list->Items[i].Value == Code) return static_cast<int>(i);
    // -1 when no item carries the code.
    return -1;
  }
  // Text of the latest message box, or empty when none was shown; tests use it to check which
  // refusal or question came last.
  std::string LastBox() const { return UI.Shown().empty() ? "" : UI.Shown().back().Text; }
};

// Code 9 is not in the table of looks and falls back to the same "Unknown" pages as code 0.
TEST(DriverPanelDialog, ThePanelTypeChoosesPagesAndTabs) {
  struct TCase {
    int Code;
    const char *Config, *Buzzer;
    bool Dimming, Rgb;
  };
  const TCase cases[] = {
      {0, "Unknown", "Unknown", false, false}, {1, "Lx4", "Lx4Lx5", false, false},
      {2, "Lx5", "Lx4Lx5", false, false},      {3, "..Lx6", "Lx6Lx7", true, false},
      {4, "Lx7rgb", "Lx6Lx7", true, true},     {5, "..Lx7wrls", "Lx6Lx7", true, true},
      {9, "Unknown", "Unknown", false, false},
  };
  for (const TCase& c : cases) {
    const TDriverPanelDialog::TPanelLook look = TDriverPanelDialog::PanelLook(c.Code);
    EXPECT_STREQ(look.ConfigPage, c.Config) << c.Code;
    EXPECT_STREQ(look.BuzzerPage, c.Buzzer) << c.Code;
    EXPECT_EQ(look.Dimming, c.Dimming) << c.Code;
    EXPECT_EQ(look.RgbTab, c.Rgb) << c.Code;
  }
  // Code 0 gives plain "Unknown", while any other code appends itself in brackets, e.g. 9 gives
  // "Unknown (9)".
  EXPECT_EQ(TDriverPanelDialog::UnknownText(0), "Unknown");
  EXPECT_EQ(TDriverPanelDialog::UnknownText(9), "Unknown (9)");
}

TEST(DriverPanelDialog, ASensorPresetsTheLedThresholds) {
  TPanelRig rig;
  // Release 'K' is past the 4.0D gate that sensor 6 needs, as the next test shows.
  rig.Connect('K');
  const std::array<int, 4> defaults{190, 143, 92, 40};
  struct TCase {
    int Sensor;
    std::array<int, 4> Thresholds;
  };
  // The order 6, 2, 4, 1 changes the sensor at each step, so every preset is applied over a
  // different earlier one; sensors 2 and 1 both expect the defaults.
  const TCase cases[] = {
      {6, {51, 102, 153, 204}}, {2, defaults}, {4, {21, 47, 61, 72}}, {1, defaults}};
  for (const TCase& c : cases) {
    EXPECT_TRUE(rig.Dialog.ChooseGasLevelSensor(TPanelRig::SensorItem(c.Sensor)));
    EXPECT_EQ(rig.Var(tvConfigGasLevelSensor).IntValue(), c.Sensor);
    EXPECT_EQ(rig.Thresholds(), c.Thresholds) << "sensor " << c.Sensor;
  }
  EXPECT_TRUE(rig.Logic->UIState().Modified()) << "the presets are the fitter's edits";
  // The same sensor again keeps thresholds the fitter may have tuned.
  rig.Var(tvPanelLedThreshold0).SetIntValue(100);
  EXPECT_TRUE(rig.Dialog.ChooseGasLevelSensor(TPanelRig::SensorItem(1)));
  EXPECT_EQ(rig.Var(tvPanelLedThreshold0).IntValue(), 100);
}

TEST(DriverPanelDialog, ChoicesOfALaterReleaseAreRefusedWithTheirVersion) {
  struct TCase {
    char Release;
    int Item;
    bool (TDriverPanelDialog::*Choose)(int);
    TTrelStateVar Variable;
    const char* Version;  // empty: taken
  };
  // Looked up once, since every rig shares the same option list.
  const int sensor6 = TPanelRig::SensorItem(6);
  const TCase cases[] = {
      {'C', sensor6, &TDriverPanelDialog::ChooseGasLevelSensor, tvConfigGasLevelSensor, "4.0D"},
      {'D', sensor6, &TDriverPanelDialog::ChooseGasLevelSensor, tvConfigGasLevelSensor, ""},
      {'H', 2, &TDriverPanelDialog::ChooseDisplayScheme, tvPanelLowGasLevelIndicMethod, "4.0I"},
      {'I', 2, &TDriverPanelDialog::ChooseDisplayScheme, tvPanelLowGasLevelIndicMethod, ""},
      {0, 2, &TDriverPanelDialog::ChooseDisplayScheme, tvPanelLowGasLevelIndicMethod, ""},
  };
  // A fresh rig for each case keeps one case's choice from changing the next case's starting
  // value.
  for (const TCase& c : cases) {
    TPanelRig rig;
    // Release 0 leaves the rig off-line; the last case shows that off-line the display scheme
    // choice is taken.
    if (c.Release) rig.Connect(c.Release);
    const int before = rig.Var(c.Variable).IntValue();
    // Calls through a pointer to member, so one loop covers both the sensor and the display scheme
    // choices.
    const bool taken = (rig.Dialog.*c.Choose)(c.Item);
    const std::string version = c.Version;
    EXPECT_EQ(taken, version.empty()) << c.Release << " item " << c.Item;
    if (version.empty()) {
      EXPECT_NE(rig.Var(c.Variable).IntValue(), before);
      continue;
    }
    EXPECT_EQ(rig.Var(c.Variable).IntValue(), before);
    // The refusal names the needed release, e.g. release 'C' choosing sensor 6 reads "...from
    // version: 4.0D".
    EXPECT_EQ(rig.LastBox(), "This option is available from version: " + version);
  }
  // A fresh off-line rig, where display scheme item 2 is taken and switches the threshold page to
  // 1.
  TPanelRig rig;
  rig.Dialog.ChooseDisplayScheme(2);
  EXPECT_EQ(rig.Dialog.ThresholdPage(), 1) << "4 levels show the levels' page";
}

TEST(DriverPanelDialog, TheStateColourFollowsTheShapesUnlessTurnedOff) {
  TPanelRig rig;
  rig.Dialog.ChooseStateColour(true);
  EXPECT_TRUE(rig.Dialog.StateColourRed());
  rig.Dialog.ChooseStateColour(false);
  EXPECT_FALSE(rig.Dialog.StateColourRed());
  // Once this option is 1 the colour reads as off, and choosing red no longer makes it read red.
  rig.State().UIVar(tuOptionPanelLedStateColorDisabled).SetIntValue(1);
  EXPECT_TRUE(rig.Dialog.StateColourOff());
  rig.Dialog.ChooseStateColour(true);
  EXPECT_FALSE(rig.Dialog.StateColourRed());
  // FindBinding returns null for an unknown control, hence the ASSERT before dereferencing.
  const TConfigBindingRow* list = TDriverPanelDialog::FindBinding("Lx4CmBLedStateColor");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ConfigItemTexts(*list), (std::vector<std::string>{"RED", "BLUE"}));
}

TEST(DriverPanelDialog, ColoursAreTakenOnlyWithTheUserSchemeAndLinkedLevelsMoveTogether) {
  TPanelRig rig;
  // Scheme 2 refuses both colour choices and linking; scheme 1, set next, is the one that takes
  // them.
  rig.Var(tvPanelRgbColorSchema).SetIntValue(2);
  EXPECT_FALSE(rig.Dialog.ChooseColour(TLed::State, 0x0000FF));
  EXPECT_FALSE(rig.Dialog.LinkLevelLeds());
  rig.Var(tvPanelRgbColorSchema).SetIntValue(1);
  EXPECT_TRUE(rig.Dialog.ChooseColour(TLed::State, 0x0000FF));
  EXPECT_EQ(rig.Dialog.LedColour(TLed::State), 0x0000FF);
  // 0x1000000 is one past 0xFFFFFF, the largest 24-bit colour, so it is refused.
  EXPECT_FALSE(rig.Dialog.ChooseColour(TLed::State, 0x1000000)) << "no 24-bit colour";
  EXPECT_TRUE(rig.Dialog.ChooseColour(TLed::Level2, 0x00FF00));
  EXPECT_EQ(rig.Dialog.LedColour(TLed::Level1), 0) << "not linked yet";

  // Linking asks first: answer No refuses, Yes links, and the question warns that the chosen
  // colours get overwritten.
  rig.UI.SetPolicy(TPolicy::No);
  EXPECT_FALSE(rig.Dialog.LinkLevelLeds());
  rig.UI.SetPolicy(TPolicy::Yes);
  EXPECT_TRUE(rig.Dialog.LinkLevelLeds());
  EXPECT_NE(rig.LastBox().find("(this will overwrite currently selected colors)"),
            std::string::npos);
  // Once linked, setting any level LED sets all four levels; the reserve LED keeps its 0.
  EXPECT_TRUE(rig.Dialog.ChooseColour(TLed::Level3, 0x123456));
  for (const TLed level : {TLed::Level1, TLed::Level2, TLed::Level3, TLed::Level4})
    EXPECT_EQ(rig.Dialog.LedColour(level), 0x123456);
  EXPECT_EQ(rig.Dialog.LedColour(TLed::Reserve), 0) << "the reserve LED is not a level";

  // A shown malfunction locks both colour editing and the panel test.
  rig.State().UIVar(tuRealMalfunction).SetIntValue(1);
  EXPECT_FALSE(rig.Dialog.ColoursEditable()) << "not while a malfunction shows";
  EXPECT_FALSE(rig.Dialog.TestEnabled(true));
}

TEST(DriverPanelDialog, PanelActionsNeedAnAuthorisedDevice) {
  // The rig is never connected, so each of the four actions is refused with one beep and no
  // message box, giving 4 beeps in all.
  TPanelRig rig;
  int beeps = 0;
  rig.Logic->OnBeep = [&beeps] { ++beeps; };
  using A = TDriverPanelDialog::TPanelAction;
  for (const A action : {A::BuzzerTest, A::Auto, A::TestBright, A::TestDark})
    EXPECT_FALSE(rig.Dialog.PanelAction(action, "Button"));
  EXPECT_EQ(beeps, 4);
  EXPECT_TRUE(rig.UI.Shown().empty());
}

TEST(DriverPanelDialog, GatedControlsOpenAtTheirReleaseAndOffLine) {
  for (const TDriverPanelDialog::TGateRow& row : TDriverPanelDialog::Gates()) {
    // The first character of the row's release is its letter, e.g. 'G' yields the hint "Available
    // from version: 4.0G".
    const char release = row.Release[0];
    TPanelRig rig;
    // Off-line first, where every gated control is open.
    EXPECT_TRUE(rig.Dialog.Gate(row).Enabled) << row.Control << " off-line";
    // release - 1 is the previous letter, e.g. 'F' for 'G', the last release the control stays
    // closed for.
    rig.Connect(static_cast<char>(release - 1));
    const TReleaseGate below = rig.Dialog.Gate(row);
    EXPECT_FALSE(below.Enabled) << row.Control;
    EXPECT_EQ(below.Hint, std::string("Available from version: 4.0") + release) << row.Control;
    rig.Connect(release);
    EXPECT_TRUE(rig.Dialog.Gate(row).Enabled) << row.Control;
  }
}

TEST(DriverPanelDialog, EveryBoundVariableExists) {
  TPanelRig rig;
  // Each binding row's variable name must resolve to a variable in the gas ECU state.
  for (const TConfigBindingRow& row : TDriverPanelDialog::Bindings())
    EXPECT_NE(rig.State().VariableByName(row.Variable), nullptr) << row.Variable;
}

}  // namespace
}  // namespace trel::test
