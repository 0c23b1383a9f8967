// The model page's model through the application logic without a device:
// the steps of Move and Tilt with and without Shift, what they do to a
// four-point model (point 0 keeps its place under a tilt, nothing below 0,
// the empty points untouched) and that they are the fitter's edits; the
// refusals without the standard action authorised and while the ECU
// verifies its model; "Default"; the multipliers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogicRig.h"
#include "app/core/ModuleSet.h"
#include "app/pages/ModelPage.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// Off-line mode gives the rights to edit. The four points used are Tb 0, 2, 4, 6 and Tg 1, 2, 3,
// 4. Every later point holds only 0xFF bytes, the fill the tests check as empty. Beeps are counted
// through OnBeep so refusals can be checked.
struct TModelRig : TLogicRig {
  TModelRig() {
    Manager.SetOffLineMode(true);  // off-line work may edit the model
    // Points 0..3 in use, 4.. empty.
    const double tb[] = {0, 2, 4, 6}, tg[] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) {
      Point(i, mpTb).SetDoubleValue(tb[i]);
      Point(i, mpTg).SetDoubleValue(tg[i]);
    }
    // Two bytes of 0xFF per field, the same fill that RawDataContainsOnly(0xFF) checks after an
    // edit to prove the empty points were left alone.
    for (std::size_t i = 4; i < kModelPointCount; ++i)
      for (const TModelPointField f : {mpTb, mpTg}) Point(i, f).SetRawData(TRawData(2, 0xFF), true);
    // Every dirty flag the setup left is cleared, so a later Dirty() can only come from the edit
    // under test.
    for (std::size_t i = 0; i < kModelPointCount; ++i)
      for (const TModelPointField f : {mpTb, mpTg}) Point(i, f).SetDirty(false);
    // Cleared for the same reason, so Modified() reports only the test's own edit.
    Logic->UIState().SetModified(false);
    Logic->OnBeep = [this] { ++Beeps; };
  }
  TUIStateTrel& State() { return Logic->Modules().ModuleTrel().UIStateTrel(); }
  // The model is one flat variable array with mpFieldCount entries per point. For example, point
  // 3's gas time is entry 3 * mpFieldCount + mpTg.
  TVariable& Point(std::size_t I, TModelPointField F) {
    return State().Var(tvModelPoint, I * mpFieldCount + F);
  }
  std::vector<double> GasTimes() {
    std::vector<double> times;
    for (std::size_t i = 0; i < 4; ++i) times.push_back(Point(i, mpTg).DoubleValue());
    return times;
  }
  // Makes the device and the module compatible, turns on the auto-verify option and marks the idle
  // point ready. With all of these set, the refusal test expects AutoVerifyShown().
  void StartAutoVerify() {
    Manager.SetDeviceCompatible(true);
    Logic->Modules().ModuleTrel().SetModuleCompatible(true);
    State().UIVar(tuOptionAutoVerifyEnabled).SetIntValue(1);
    State().Var(tvIdlePointIsReady).SetIntValue(1);
  }

  // A member initialiser, so it runs after the TLogicRig base but before the constructor body sets
  // up the points.
  TModelPage Page{*Logic};
  int Beeps = 0;
};

// A move adds 0.1, or 1.0 with Shift. A tilt up multiplies by 1.01, or 1.1 with Shift, and a tilt
// down divides by the same factor.
TEST(ModelPage, StepsWithAndWithoutShift) {
  EXPECT_DOUBLE_EQ(TModelPage::MoveStep(false), 0.1);
  EXPECT_DOUBLE_EQ(TModelPage::MoveStep(true), 1.0);
  EXPECT_DOUBLE_EQ(TModelPage::TiltFactor(true, false), 1.01);
  EXPECT_DOUBLE_EQ(TModelPage::TiltFactor(true, true), 1.1);
  EXPECT_DOUBLE_EQ(TModelPage::TiltFactor(false, false), 1 / 1.01);
  EXPECT_DOUBLE_EQ(TModelPage::TiltFactor(false, true), 1 / 1.1);
}

// Each case gets a fresh rig. Tilt up with Shift gives 2 * 1.1 = 2.2, 3.3 and 4.4 while point 0
// stays at 1. MoveText always matches point 0's new gas time, and TiltText is (factor − 1) × 100:
// 1.1 shows "10.0" and 1/1.01 shows "-1.0". The tolerance of 0.011 allows results about a
// hundredth away from the exact products.
TEST(ModelPage, MoveAndTiltChangeThePointsInUseAsTheFittersEdits) {
  struct TCase {
    const char* Label;
    bool (TModelPage::*Edit)(bool, bool);
    bool Up, Shift;
    std::vector<double> GasTimes;
    const char *Move, *Tilt;
  };
  const TCase cases[] = {
      {"move up", &TModelPage::Move, true, false, {1.1, 2.1, 3.1, 4.1}, "1.1", "0.0"},
      {"move up with Shift", &TModelPage::Move, true, true, {2, 3, 4, 5}, "2.0", "0.0"},
      {"move down with Shift, not below 0",
       &TModelPage::Move,
       false,
       true,
       {0, 1, 2, 3},
       "0.0",
       "0.0"},
      {"tilt up: point 0 stays", &TModelPage::Tilt, true, true, {1, 2.2, 3.3, 4.4}, "1.0", "10.0"},
      {"tilt down",
       &TModelPage::Tilt,
       false,
       false,
       {1, 2 / 1.01, 3 / 1.01, 4 / 1.01},
       "1.0",
       "-1.0"},
  };
  for (const TCase& c : cases) {
    TModelRig rig;
    // The brackets are needed because .* binds more loosely than the call.
    EXPECT_TRUE((rig.Page.*c.Edit)(c.Up, c.Shift)) << c.Label;
    const std::vector<double> times = rig.GasTimes();
    for (std::size_t i = 0; i < times.size(); ++i)
      EXPECT_NEAR(times[i], c.GasTimes[i], 0.011) << c.Label << " point " << i;
    EXPECT_EQ(rig.Page.MoveText(), c.Move) << c.Label;
    EXPECT_EQ(rig.Page.TiltText(), c.Tilt) << c.Label;
    // Point 3 is the last point in use, so its flag shows the whole edit reached the end of the
    // model.
    EXPECT_TRUE(rig.Point(3, mpTg).Dirty()) << c.Label << ": unsent until written";
    EXPECT_TRUE(rig.Logic->UIState().Modified()) << c.Label;
    EXPECT_TRUE(rig.Point(4, mpTg).RawDataContainsOnly(0xFF)) << c.Label << ": empty stays empty";
    EXPECT_FALSE(rig.Point(4, mpTg).Dirty()) << c.Label;
    EXPECT_NE(rig.State().UIVar(tuLocalModelManualChange).IntValue(), 0) << c.Label;
  }
}

// Without a device and with off-line mode off there are no rights, so all three actions are
// refused with one beep each and the model stays as set up. With rights, an auto-verify in
// progress still refuses a move, closes the edit gate with a hint and refuses the standard
// settings action.
TEST(ModelPage, EditsAreRefusedWithABeepWithoutRightsOrWhileTheEcuVerifies) {
  {
    TModelRig rig;
    rig.Manager.SetOffLineMode(false);  // no device, not off-line
    EXPECT_FALSE(rig.Page.Move(true, false));
    EXPECT_FALSE(rig.Page.Tilt(true, false));
    EXPECT_FALSE(rig.Page.Default());
    EXPECT_EQ(rig.Beeps, 3);
    EXPECT_EQ(rig.GasTimes(), (std::vector<double>{1, 2, 3, 4}));
  }
  TModelRig rig;
  EXPECT_TRUE(rig.Page.EditGate().Enabled);
  rig.StartAutoVerify();
  EXPECT_TRUE(rig.Page.AutoVerifyShown());
  EXPECT_FALSE(rig.Page.Move(true, false));
  EXPECT_EQ(rig.Beeps, 1);
  const TReleaseGate gate = rig.Page.EditGate();
  EXPECT_FALSE(gate.Enabled);
  EXPECT_EQ(gate.Hint, "Auto-Setup verification in progress");
  EXPECT_FALSE(rig.Page.SettingsAction(sbStandard, false));
}

// Default clears the idle-model option, resets the tilt and writes a standard model that runs past
// point 3. Point 0's dirty Tb shows the model is waiting to be sent.
TEST(ModelPage, DefaultPutsTheStandardModelBackNotUsedAtIdle) {
  TModelRig rig;
  rig.State().UIVar(tuOptionUseOnIdleModel).SetIntValue(1);
  rig.Page.Tilt(true, true);
  EXPECT_TRUE(rig.Page.Default());
  EXPECT_EQ(rig.State().UIVar(tuOptionUseOnIdleModel).IntValue(), 0);
  EXPECT_EQ(rig.Page.TiltText(), "0.0");
  // The standard model reaches further than the four points.
  EXPECT_GT(rig.Logic->Modules().ModuleTrel().LastUsedModelPoint(), 3);
  EXPECT_TRUE(rig.Point(0, mpTb).Dirty());
}

// Each multiplier is Tg / Tb: point 1 gives 2/2 = 1.0 and point 2 gives 3/4 = 0.75. Point 0 has Tb
// 0, so its value is its gas time of 1. Tb is passed on unchanged, for example 6 at point 3.
TEST(ModelPage, MultipliersAreGasOverPetrolTimeAndThePointZeroGasTimeAtZero) {
  TModelRig rig;
  const std::vector<TTemplatePoint> points = rig.Page.Multipliers();
  ASSERT_EQ(points.size(), 4u);
  EXPECT_DOUBLE_EQ(points[0].Tg, 1.0) << "Tb 0: the gas time of point 0";
  EXPECT_DOUBLE_EQ(points[1].Tg, 1.0);
  EXPECT_DOUBLE_EQ(points[2].Tg, 0.75);
  EXPECT_DOUBLE_EQ(points[3].Tb, 6.0);
}

// With tuLocalLastGasMapPointIdx at 3 no template is offered and ApplyTemplate refuses.
TEST(ModelPage, NoTemplateBeforeFourGasPointsWereRead) {
  TModelRig rig;
  rig.State().UIVar(tuLocalLastGasMapPointIdx).SetIntValue(3);
  EXPECT_TRUE(rig.Page.Template().empty());
  EXPECT_FALSE(rig.Page.ApplyTemplate());
}

}  // namespace
}  // namespace trel::test
