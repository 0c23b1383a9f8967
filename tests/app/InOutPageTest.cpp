// The in/out control page through the application logic without a device:
// the inputs' rich/lean marks by their modes, the mode lists, the 12 V
// modes a gas ECU's release allows (and the warning of a refused one), the
// temperature limit of mode 5, the pin's lamp and the settings buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AIOLogicRig.h"
#include "app/pages/InOutPage.h"

namespace trel::test {
namespace {

// The page is built over the rig's own logic, so it reads the same state variables that the test
// writes through the rig.
struct TInOutRig : TAIOLogicRig {
  TPageInOut Page{*Logic};
  // The unit measures in the mode it was last written (or read) with.
  void SetInput(int Input, int Mode, double Volts) {
    // The mode goes into both the UI state and the device state. Inputs are numbered from 1 here,
    // but AIOAt takes a zero-based index, so input 1 is index 0.
    for (TDevStateAIO* state : {static_cast<TDevStateAIO*>(&State()), &Device()})
      state->Var(AIOAt(avAnalogInputType, Input - 1)).SetIntValue(Mode);
    // The voltage goes to the input's measured value, which the page compares against the
    // threshold of the input's own mode.
    SetVolts(AIOAt(avRealAnalogInput1, Input - 1), Volts);
  }
};

TEST(InOutPage, InputMarkFollowsTheInputsOwnMode) {
  struct TCase {
    int Input, Mode;
    double Volts;
    TColor Color;
    const char* Label;  // empty: hidden
  };
  // Trace of the thresholds: mode 2 splits between 0.5 and 0.6 V, and 0.5 itself is lean. Mode 3
  // splits between 2.4 and 2.6 V. Mode 4 is inverted, so 2.4 V is rich. Mode 5 splits between 1.0
  // and 1.3 V. Modes 1, 6 and 7 show no label and the standard colour.
  const TCase cases[] = {
      {1, 2, 0.6, kAIOColorRich, "RICH"},
      {1, 2, 0.5, kAIOColorLean, "LEAN"},  // the threshold itself is lean
      {2, 3, 2.6, kAIOColorRich, "RICH"},
      {2, 3, 2.4, kAIOColorLean, "LEAN"},
      {3, 4, 2.4, kAIOColorRich, "RICH"},  // 5 - 0 V: low is rich
      {3, 4, 3.0, kAIOColorLean, "LEAN"},
      {4, 5, 1.3, kAIOColorRich, "RICH"},
      {4, 5, 1.0, kAIOColorLean, "LEAN"},
      {1, 1, 0.9, TPageInOut::kStandardColor, ""},  // disabled
      {3, 6, 4.0, TPageInOut::kStandardColor, ""},  // PPO
      {4, 7, 4.0, TPageInOut::kStandardColor, ""},  // Tred
  };
  // One rig serves every case. Each SetInput overwrites only that input's mode and voltage, so a
  // case sees whatever the earlier cases left on the other inputs.
  TInOutRig rig;
  for (const TCase& c : cases) {
    rig.SetInput(c.Input, c.Mode, c.Volts);
    const TPageInOut::TInputMark mark = rig.Page.InputMark(c.Input);
    const std::string name = "input " + std::to_string(c.Input) + " mode " +
                             std::to_string(c.Mode) + " at " + std::to_string(c.Volts);
    EXPECT_EQ(mark.Color, c.Color) << name;
    EXPECT_EQ(mark.Label, c.Label) << name;
    EXPECT_EQ(mark.LabelVisible, *c.Label != 0) << name;
  }
  // Another input's rich voltage does not colour this one.
  rig.SetInput(1, 2, 0.1);
  // In mode 2, 0.9 V would be rich for input 2. Input 1, at 0.1 V in the same mode, must still
  // read lean.
  rig.SetInput(2, 2, 0.9);
  EXPECT_EQ(rig.Page.InputMark(1).Label, "LEAN");
}

TEST(InOutPage, InputModeListsGrowForInputsThreeAndFour) {
  const std::vector<std::string> common{"Disabled", "Lambda 0 - 1 V", "Lambda 0 - 5 V",
                                        "Lambda 5 - 0 V", "Lambda 0.8 - 1.6 V"};
  // Both lists start from the five common modes: input 3 adds one item and input 4 adds two.
  std::vector<std::string> input3 = common, input4 = common;
  input3.push_back("PPO (Valvetronic)");
  input4.insert(input4.end(), {"Tgas", "Tred"});
  EXPECT_EQ(TPageInOut::InputModeItems(1), common);
  EXPECT_EQ(TPageInOut::InputModeItems(2), common);
  EXPECT_EQ(TPageInOut::InputModeItems(3), input3);
  EXPECT_EQ(TPageInOut::InputModeItems(4), input4);
}

TEST(InOutPage, Out12vModeNeedsTheGasEcuReleaseUnlessOffLine) {
  struct TCase {
    const char* Name;
    // Release 0 means no gas ECU is connected and the rig goes off-line instead.
    char Release;  // 0: off-line
    int Item;
    bool Accepted;
    const char* Warning;  // empty: none
  };
  // Item 5 (mode 6) needs release I, and item 4 (mode 5) needs release H. Item 3 is accepted even
  // on release A. Items 6 and -1 lie outside the list and are refused with no warning.
  const TCase cases[] = {
      {"fuel pump cut-off on H", 'H', 5, false,
       "Cut off fuel pump on gas\r\n\r\nThis option is available from version: 4.0I"},
      {"fuel pump cut-off on I", 'I', 5, true, ""},
      {"fuel pump cut-off off-line", 0, 5, true, ""},
      {"Tred limit on G", 'G', 4, false,
       "With gas valve, disable after Tred>\r\n\r\nThis option is available from version: 4.0H"},
      {"Tred limit on H", 'H', 4, true, ""},
      {"ungated mode on an old ECU", 'A', 3, true, ""},
      {"no such item", 'K', 6, false, ""},
      {"negative item", 'K', -1, false, ""},
  };
  for (const TCase& c : cases) {
    // A fresh rig for each case keeps earlier cases' warnings out of the expected list.
    TInOutRig rig;
    if (c.Release)
      rig.ConnectGasEcu(c.Release);
    else
      rig.GoOffLine();
    // The starting mode 2 differs from every accepted result, so a refusal shows as the value left
    // unchanged.
    rig.Var(avOut12vType).SetIntValue(2);
    EXPECT_EQ(rig.Page.ChooseOut12vMode(c.Item), c.Accepted) << c.Name;
    // For example, an accepted item 5 stores mode 6, and a refused one leaves 2.
    EXPECT_EQ(rig.Var(avOut12vType).IntValue(), c.Accepted ? c.Item + 1 : 2) << c.Name;
    const std::vector<std::string> expected =
        *c.Warning ? std::vector<std::string>{c.Warning} : std::vector<std::string>{};
    EXPECT_EQ(rig.Warnings(), expected) << c.Name;
  }
}

TEST(InOutPage, TemperatureLimitListIsShownInModeFiveOnly) {
  TInOutRig rig;
  // Nine steps of 5 degrees from 30 to 70, so item i stands for 30 + 5 * i.
  const std::vector<std::string> items{"30", "35", "40", "45", "50", "55", "60", "65", "70"};
  EXPECT_EQ(TPageInOut::Out12vLimitItems(), items);
  EXPECT_EQ(TPageInOut::Out12vLimitUnit(), "[C.deg]");
  for (int mode = 1; mode <= 6; ++mode) {
    rig.Var(avOut12vType).SetIntValue(mode);
    EXPECT_EQ(rig.Page.Out12vLimitVisible(), mode == 5) << mode;
  }
  // Item 4 is "50", the value the limit starts at.
  EXPECT_EQ(rig.Page.Out12vLimitItem(), 4);  // the default 50
  // Item 8 is "70". Item 9 is past the end, so it is refused and the stored 70 is left unchanged.
  EXPECT_TRUE(rig.Page.ChooseOut12vLimit(8));
  EXPECT_EQ(rig.Var(avOut12vParam1).IntValue(), 70);
  EXPECT_FALSE(rig.Page.ChooseOut12vLimit(9));
  EXPECT_EQ(rig.Var(avOut12vParam1).IntValue(), 70);
  // A device value between the steps (or below them) selects no item.
  for (int value : {52, 25, 75}) {
    rig.Var(avOut12vParam1).SetIntValue(value);
    EXPECT_EQ(rig.Page.Out12vLimitItem(), -1) << value;
  }
}

TEST(InOutPage, Out12vLampShowsThePinWhileConnected) {
  TInOutRig rig;
  rig.Var(avOut12vPin).SetIntValue(1);
  // Before any connection the lamp shows "-" and is not red, even though the pin reads 1.
  EXPECT_EQ(rig.Page.Out12vLamp().Text, "-");
  EXPECT_FALSE(rig.Page.Out12vLamp().Red);
  rig.ConnectGasEcu('K');
  EXPECT_EQ(rig.Page.Out12vLamp().Text, "1");
  EXPECT_TRUE(rig.Page.Out12vLamp().Red);
  // While connected, the lamp shows the pin's value, and it is red only while the pin is 1.
  rig.Var(avOut12vPin).SetIntValue(0);
  EXPECT_EQ(rig.Page.Out12vLamp().Text, "0");
  EXPECT_FALSE(rig.Page.Out12vLamp().Red);
}

TEST(InOutPage, ReadAndWriteNeedTheUnitStandardWorksOffLine) {
  TInOutRig rig;
  // A new rig is neither connected nor off-line, so all three buttons are refused.
  for (TSettingsButton button : {sbRead, sbWrite, sbStandard})
    EXPECT_FALSE(rig.Page.SettingsAction(button, false)) << button;
  rig.ConnectGasEcu('K');
  for (TSettingsButton button : {sbRead, sbWrite, sbStandard})
    EXPECT_TRUE(rig.Page.SettingsAction(button, false)) << button;
  // Off-line, only Standard still works, because it needs no unit.
  rig.GoOffLine();
  EXPECT_FALSE(rig.Page.SettingsAction(sbRead, false));
  EXPECT_FALSE(rig.Page.SettingsAction(sbWrite, false));
  EXPECT_TRUE(rig.Page.SettingsAction(sbStandard, false));
}

TEST(InOutPage, StandardResetsSettingsAndBothCurvesButNotTheTables) {
  TInOutRig rig;
  rig.GoOffLine();
  // Every value set here differs from its default, so the reset is visible in each one.
  rig.Var(AIOAt(avAnalogInputType, 0)).SetIntValue(3);  // channel 1 curve 0..5 V
  rig.Var(AIOAt(avAnalogInputType, 1)).SetIntValue(2);
  rig.Var(avLam1EmulationType).SetIntValue(aioEmuLinear);
  rig.Var(avOut12vType).SetIntValue(5);
  rig.Var(avOut12vParam1).SetIntValue(65);
  rig.Var(avLam1EmuRectMax).SetDoubleValue(0.6);
  // Unlike the earlier calls, this one passes true as the second argument.
  ASSERT_TRUE(rig.Page.SettingsAction(sbStandard, true));
  EXPECT_EQ(rig.Var(AIOAt(avAnalogInputType, 0)).IntValue(), 1);
  EXPECT_EQ(rig.Var(AIOAt(avAnalogInputType, 1)).IntValue(), 1);
  EXPECT_EQ(rig.Var(avLam1EmulationType).IntValue(), aioEmuNone);
  EXPECT_EQ(rig.Var(avOut12vType).IntValue(), 1);
  EXPECT_EQ(rig.Var(avOut12vParam1).IntValue(), 50);
  // Every point of both channels' curves comes back as zero.
  for (int channel : {1, 2})
    for (int p = 0; p < kLamEmuModelPoints; ++p) {
      EXPECT_DOUBLE_EQ(rig.Var(AIOChannel(channel).X[p]).DoubleValue(), 0) << channel << p;
      EXPECT_DOUBLE_EQ(rig.Var(AIOChannel(channel).Y[p]).DoubleValue(), 0) << channel << p;
    }
  // The threshold table keeps 0.6; the reset does not touch it.
  EXPECT_NEAR(rig.Var(avLam1EmuRectMax).DoubleValue(), 0.6, 1e-9);
}

TEST(InOutPage, BecomingActiveTakesTheDevicesSettingsAndCurves) {
  TInOutRig rig;
  rig.Device().Var(avOut12vType).SetIntValue(4);
  rig.Device().Var(avLam2EmuModelPoints_1_Y).SetDoubleValue(0.7);
  rig.Device().Var(avLam1EmuRectMin).SetDoubleValue(0.2);
  // Without becoming active, the page copies nothing, so the mode keeps its default of 1.
  rig.Page.UpdateUI(false);
  EXPECT_EQ(rig.Var(avOut12vType).IntValue(), 1);
  rig.Page.UpdateUI(true);
  EXPECT_EQ(rig.Var(avOut12vType).IntValue(), 4);
  EXPECT_NEAR(rig.Var(avLam2EmuModelPoints_1_Y).DoubleValue(), 0.7, 1e-9);
  // The threshold tables are the emulation pages' business.
  EXPECT_NEAR(rig.Var(avLam1EmuRectMin).DoubleValue(), 0.1, 1e-9);
}

TEST(InOutPage, HintsNameVariablesOfTheUnit) {
  TInOutRig rig;
  for (const TPageInOut::THint& hint : TPageInOut::Hints()) {
    bool found = false;
    // A linear search by name over every AIO state variable; each hint must match one of them.
    for (std::size_t v = 0; v < avAIOStateVarCount; ++v)
      found = found || rig.Var(static_cast<TAIOStateVar>(v)).Name() == hint.Variable;
    EXPECT_TRUE(found) << hint.Variable;
  }
}

}  // namespace
}  // namespace trel::test
