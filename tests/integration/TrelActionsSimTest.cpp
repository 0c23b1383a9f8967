// The gas ECU's actions against the simulated ECU: every action code goes
// out with the data it carries and its answer is judged by its class; what
// the read actions bring back lands where the program looks for it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SimRig.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// Sent points into the fixture's Log copy, not into the simulator, so it stays valid until the
// next Run reassigns Log. It is null when the call logged no action request.
struct TActionRun {
  const sim::TLogEntry* Sent = nullptr;
  bool Result = false;
};

class TrelActionsTest : public ::testing::Test {
 protected:
  // Every test runs against a release-K simulator. A failed compatibility check stops the test
  // before any action is tried.
  void SetUp() override {
    Sim = StartSim('K');
    Rig.Manager.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Rig.Manager.DeviceCompatible());
  }

  TModuleTrel& Module() { return Rig.Set.ModuleTrel(); }

  // Only entries logged after the size taken first belong to this call. Of those, the last request
  // whose byte 2 is 0x04 and that has a code byte at index 3 counts as the action sent.
  TActionRun Run(std::uint8_t Code) {
    const std::size_t logged = Sim->Log().size();
    TActionRun run;
    run.Result = Module().DoAction(Code);
    // Copying the log into the member is what lets run.Sent outlive this call. A later Run
    // reassigns Log and so invalidates every earlier Sent pointer.
    Log = Sim->Log();
    for (std::size_t i = logged; i < Log.size(); ++i)
      if (Log[i].Request.size() > 3 && Log[i].Request[2] == 0x04) run.Sent = &Log[i];
    return run;
  }

  // Drops the four bytes up to and including the action code, and the final byte. A request of 5 +
  // n bytes therefore yields its n data bytes.
  static std::vector<std::uint8_t> Data(const sim::TLogEntry& Entry) {
    return {Entry.Request.begin() + 4, Entry.Request.end() - 1};
  }

  // Sim is declared before Rig, so the simulator is destroyed after the manager that talks to it.
  std::unique_ptr<sim::TSimulator> Sim;
  TRig Rig;
  std::vector<sim::TLogEntry> Log;
};

TEST_F(TrelActionsTest, EveryActionIsSentWithItsDataAndAnswered) {
  for (const TTrelAction& action : TrelActions()) {
    SCOPED_TRACE(std::string(action.Name));
    // Clearing the flag first makes the check below see only what this one action did.
    Module().SetWriteSettingsPerformed(false);
    const TActionRun run = Run(action.Code);
    ASSERT_NE(run.Sent, nullptr);
    // Four bytes come before the data, with the code at index 3, and one byte follows it.
    EXPECT_EQ(run.Sent->Request.size(), 5 + ActionDataLength(action.Data));
    EXPECT_EQ(run.Sent->Request[3], action.Code);
    EXPECT_EQ(run.Sent->Answer.at(3), action.Code) << "echoed";
    EXPECT_TRUE(run.Result);
    // Only the actions that merely read leave the settings as they were.
    EXPECT_EQ(Module().WriteSettingsPerformed(), !action.ReadsOnly);
  }
  // Checked once after the loop: no action in the table may leave a session command error.
  EXPECT_EQ(Rig.Manager.SessionCommandErrors(), std::vector<std::string>{});
}

TEST_F(TrelActionsTest, ActionDataIsBuiltFromTheModuleAndTheUserInterfaceState) {
  TModuleTrel& m = Module();
  TUIStateTrel& ui = m.UIStateTrel();
  const struct {
    TDoActionTrel Code;
    std::function<void()> Set;
    std::vector<std::uint8_t> Data;
  } cases[] = {
      // Times in ECU ticks cut toward zero: 1.5 ms = 280.5 ticks, 2 ms = 374.
      {doACT_APP_autoCalibration_START,
       [&] {
         // The 1.5 ms offset goes out as 0x0118 (280). Both options fold into the single byte
         // 0x01. The 2 ms minimum follows as 0x0176 (374).
         m.AutoCalibrationParams().InitialOffset = 1.5;
         m.AutoCalibrationParams().OptionAllCylinders = true;
         m.AutoCalibrationParams().OptionMazdaCar = false;
         m.AutoCalibrationParams().MinInjTime = 2.0;
       },
       {0x01, 0x18, 0x01, 0x01, 0x76}},
      // A time beyond what 16 bits carry goes out as the largest, never wrapped.
      {doACT_APP_autoSetupWithAutoCalibration_START,
       [&] {
         // 400 ms is 74800 ticks, past 0xFFFF. The negative minimum goes out as 0x0000. The Mazda
         // option alone turns the option byte into 0x02.
         m.AutoCalibrationParams().InitialOffset = 400.0;
         m.AutoCalibrationParams().OptionAllCylinders = false;
         m.AutoCalibrationParams().OptionMazdaCar = true;
         m.AutoCalibrationParams().MinInjTime = -1.0;
       },
       {0xFF, 0xFF, 0x02, 0x00, 0x00}},
      {doACT_APP_gasInjectorsTest_START,
       [&] { m.SetGasInjsTestSelectedCylindersMask(0x0F); },
       {0x0F}},
      {doACT_APP_setGasEmulatorState,
       [&] { ui.Var(tvRealEmulatorsOnOffMask).SetIntValue(0x21); },
       {0x21}},
      {doACT_APP_setGasValveState, [&] { ui.Var(tvRealValvePin).SetIntValue(1); }, {0x01}},
      {doACT_APP_lockDevice, [&] { m.SetDeviceLockCode(1234); }, {0x04, 0xD2}},
      {doACT_APP_unLockDevice, [&] { m.SetDeviceLockCode(1234); }, {0x04, 0xD2}},
      {doACT_APP_writeSoftwareMarkers,
       [&] { ui.Var(tvSoftwareMarkers).SetIntValue(0x5A); },
       {0x5A}},
      {doACT_APP_setGasTransistorEmulatorState,
       [&] { ui.Var(tvRealTransistorEmulatorOnOffMask).SetIntValue(0x80); },
       {0x80}},
      {doACT_APP_setNextInspection,
       [&] {
         ui.Var(tvInspectionTimeDistRatio).SetIntValue(60);
         ui.Var(tvNextInspectionDistance).SetIntValue(15000);
       },
       {0x3C, 0x3A, 0x98}},
      {doACT_APP_setGasRelayEmulatorState, [&] { m.SetRelayEmulatorOnOffMask(0x05); }, {0x05}},
      {doACT_APP_determineCamshaftRpmDivider, [&] { m.SetSetRpmFromCamshaft(700); }, {0x02, 0xBC}},
  };
  // All cases share one module and simulator, so a value set by an earlier case is still in place
  // for the later ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FindTrelAction(c.Code)->Name));
    c.Set();
    const TActionRun run = Run(c.Code);
    ASSERT_NE(run.Sent, nullptr);
    EXPECT_EQ(Data(*run.Sent), c.Data);
  }
}

TEST_F(TrelActionsTest, ReadActionsBringBackWhatTheEcuHolds) {
  TModuleTrel& m = Module();
  // Each pair writes a value, clears the local copy, then reads. The value can only reappear if it
  // came back from the ECU.
  m.UIStateTrel().Var(tvSoftwareMarkers).SetIntValue(0x3C);
  ASSERT_TRUE(m.DoAction(doACT_APP_writeSoftwareMarkers));
  m.UIStateTrel().Var(tvSoftwareMarkers).SetIntValue(0);
  ASSERT_TRUE(m.DoAction(doACT_APP_readSoftwareMarkers));
  EXPECT_EQ(m.UIStateTrel().Var(tvSoftwareMarkers).IntValue(), 0x3C);

  m.SetRelayEmulatorOnOffMask(0x05);
  ASSERT_TRUE(m.DoAction(doACT_APP_setGasRelayEmulatorState));
  m.SetRelayEmulatorOnOffMask(0);
  ASSERT_TRUE(m.DoAction(doACT_APP_getGasRelayEmulatorState));
  EXPECT_EQ(m.RelayEmulatorOnOffMask(), 0x05);

  Sim->Control("engine on");
  Sim->Control("advance 20");
  // The first read shows the action works. The second goes through Run so its request and answer
  // are at hand. The decoded value must equal bytes 4 and 5 of that later answer, high byte first.
  ASSERT_TRUE(m.DoAction(doACT_APP_getRpmWithoutAverage));
  const TActionRun rpm = Run(doACT_APP_getRpmWithoutAverage);
  ASSERT_NE(rpm.Sent, nullptr);
  EXPECT_EQ(m.RpmWithoutAverage(), rpm.Sent->Answer.at(4) << 8 | rpm.Sent->Answer.at(5));
  EXPECT_GT(m.RpmWithoutAverage(), 0);

  ASSERT_TRUE(m.DoAction(doACT_APP_GET_STATE));
  EXPECT_TRUE(m.IsNormalModeActive());
  EXPECT_FALSE(m.IsTestModeActive());
  EXPECT_EQ(m.UIStateTrel().Var(tvTrelTestModeKlineResult).IntValue(), 1);

  // The expected panel values are whatever the simulator answers; this test sets none of them.
  ASSERT_TRUE(m.DoAction(doACT_APP_panelRGB_getInfo));
  EXPECT_EQ(m.UIStateTrel().Var(tvdPanelMainVersion).IntValue(), 1);
  EXPECT_EQ(m.UIStateTrel().Var(tvdPanelReleaseVersion).IntValue(), 3);
  EXPECT_EQ(m.UIStateTrel().Var(tvdPanelRequestsCounter).IntValue(), 17);
  EXPECT_EQ(m.UIStateTrel().Var(tvdPanelTimeBreak).IntValue(), 0x32);
}

TEST_F(TrelActionsTest, AWrongUnlockCodeFailsButTheLockIsReadAgain) {
  Module().SetDeviceLockCode(1234);
  ASSERT_TRUE(Module().DoAction(doACT_APP_lockDevice));
  EXPECT_TRUE(Rig.Manager.RefreshHardwareLockRequired());
  Module().SetDeviceLockCode(4321);
  // With the wrong code the device still reports that a hardware lock is required. The right code
  // then unlocks it.
  EXPECT_FALSE(Module().DoAction(doACT_APP_unLockDevice));
  EXPECT_TRUE(Rig.Manager.RefreshHardwareLockRequired());
  Module().SetDeviceLockCode(1234);
  EXPECT_TRUE(Module().DoAction(doACT_APP_unLockDevice));
}

TEST_F(TrelActionsTest, CodesTheEcuDoesNotKnowAreNeverSent) {
  // The module cannot prepare these codes, so DoAction fails before anything reaches the simulator
  // and no settings count as written.
  for (const std::uint8_t code : {std::uint8_t{0}, std::uint8_t{58}, std::uint8_t{255}}) {
    SCOPED_TRACE(code);
    const TActionRun run = Run(code);
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(run.Sent, nullptr);
    EXPECT_FALSE(Module().WriteSettingsPerformed());
  }
  // One error per rejected code, in the order tried, each naming the code in decimal.
  EXPECT_EQ(Rig.Manager.SessionCommandErrors(),
            (std::vector<std::string>{"[Trel] Prepare_DoAction {case}: Param = 0",
                                      "[Trel] Prepare_DoAction {case}: Param = 58",
                                      "[Trel] Prepare_DoAction {case}: Param = 255"}));
}

TEST_F(TrelActionsTest, AShortActionAnswerIsReportedAndChangesNothing) {
  Sim->Control("engine on");
  Sim->Control("advance 20");
  ASSERT_TRUE(Module().DoAction(doACT_APP_getRpmWithoutAverage));
  const std::uint16_t before = Module().RpmWithoutAverage();
  // From here the simulator's answer to command 0x04 comes back shorter than the decoder needs.
  // The reported error shows 6 answer bytes where 7 were expected; 48 is this action's code in
  // decimal.
  Sim->Control("fault short=1@04");
  EXPECT_FALSE(Module().DoAction(doACT_APP_getRpmWithoutAverage));
  // A decode that fails stores nothing, so the reading taken before the fault survives.
  EXPECT_EQ(Module().RpmWithoutAverage(), before);
  EXPECT_EQ(
      Rig.Manager.SessionCommandErrors(),
      std::vector<std::string>{"[Trel] Decode_DoAction {doACT_APP_getRpmWithoutAverage}: "
                               "Param = 48, [Answer] = 6, Offset = 4, Len = 6, Expected = 7"});
}

}  // namespace
}  // namespace trel::test
