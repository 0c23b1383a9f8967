// The installation tests page's model against the simulated gas ECU: what
// the valve and emulator indicators show, the counters' resets, the arrows
// of the emergency-starts limit, the settings buttons, and the injectors
// cleaning procedure driven tick by tick with what it switches in the ECU.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/InstallationTests.h"
#include "app/procedures/InjectorCleaning.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

class InstallationTestsTest : public ::testing::Test {
 protected:
  InstallationTestsTest() {
    ShortTimeouts(Manager);
    // Each beep the logic raises is counted. Tests expect one beep for each refusal caused by a
    // lock.
    Logic.OnBeep = [this] { ++Beeps; };
  }

  void Connect(sim::TRelease Release = 'K') {
    Sim = StartSim(Release);
    Logic.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
  }

  // The ECU runs on gas on every cylinder with the valve closed, as the
  // program reads it before a test.
  void RunningOnGas() {
    // Each entry is a name followed by a value. The simulator is told the reading, and then
    // release is sent with the name alone, such as RealValvePin, cut at the first space.
    for (const char* name : {"RealValvePin 0", "RealEmulatorsOnOffMask 255"}) {
      const std::string text(name);
      ASSERT_EQ(Sim->Control("reading " + text), "OK\n");
      ASSERT_EQ(Sim->Control("release " + text.substr(0, text.find(' '))), "OK\n");
    }
    // Readings are fetched while holding the manager's atomic section, as the tests do wherever
    // they read directly.
    const std::lock_guard lock(Manager.AtomicSection());
    ASSERT_TRUE(Module().GetReadings());
  }

  TModuleTrel& Module() { return Logic.Modules().ModuleTrel(); }
  TUIStateTrel& State() { return Module().UIStateTrel(); }
  // A locked device is what makes the page refuse with a beep in the tests below.
  void SetLocked(bool Locked) { State().UIVar(tuRealDeviceIsLocked).SetIntValue(Locked ? 1 : 0); }
  int WritesToEcu() { return DeviceWrites(*Sim); }

  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  // Outlives the logic, which puts switched outputs back when it goes.
  std::unique_ptr<sim::TSimulator> Sim;
  TManager Manager;
  TLogic Logic{Manager, Common};
  TInstallationTests Page{Logic, Common};
  int Beeps = 0;
};

// --- Indicators.

TEST_F(InstallationTestsTest, TheValveIndicatorFollowsTheConnectionAndThePin) {
  struct TCase {
    bool Connected;
    int Pin;
    TOutputIndicatorView Expected;
  };
  // Off-line the valve shows dashes and cannot be clicked. On-line, any pin value other than 0
  // reads as open, so pin 2 shows the same as pin 1.
  const TCase cases[] = {
      {false, 1, {true, false, "---", "", kIndicatorBlack, kIndicatorWhite}},
      {true,
       0,
       {true, true, "Valve CLOSED", "Valve power PLUS is OFF", kIndicatorOlive, kIndicatorWhite}},
      {true,
       1,
       {true, true, "Valve OPEN", "Valve power PLUS is ON", kIndicatorYellow, kIndicatorBlack}},
      {true,
       2,
       {true, true, "Valve OPEN", "Valve power PLUS is ON", kIndicatorYellow, kIndicatorBlack}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Connected << "/" << c.Pin);
    // Connects only once, at the first on-line case, and the remaining cases reuse that
    // connection.
    if (c.Connected && !Sim) Connect();
    State().Var(tvRealValvePin).SetIntValue(c.Pin);
    EXPECT_EQ(Page.ValveIndicator(), c.Expected);
  }
}

TEST_F(InstallationTestsTest, EmulatorIndicatorsShowEachCylindersFuelUpToTheCylinderCount) {
  State().Var(tvConfigCylindersCount).SetIntValue(6);
  // Mask 0x05 has bits 0 and 2 set, so cylinders 1 and 3 are on gas and cylinder 2 is on petrol.
  State().Var(tvRealEmulatorsOnOffMask).SetIntValue(0x05);
  auto offline = Page.EmulatorIndicators();
  EXPECT_EQ(offline[0],
            (TOutputIndicatorView{true, false, "1: ---", "", kIndicatorBlack, kIndicatorWhite}));
  EXPECT_EQ(offline[7].Caption, "8: ---");

  Connect();
  // The values are set again after connecting, so the views use these values and not those the
  // connection may have brought in.
  State().Var(tvConfigCylindersCount).SetIntValue(6);
  State().Var(tvRealEmulatorsOnOffMask).SetIntValue(0x05);
  const auto views = Page.EmulatorIndicators();
  EXPECT_EQ(views[0], (TOutputIndicatorView{true, true, "1: Gas", "1: Click to switch to PETROL",
                                            kIndicatorGreen, kIndicatorBlack}));
  EXPECT_EQ(views[1], (TOutputIndicatorView{true, true, "2: Petrol", "2: Click to switch to GAS",
                                            kIndicatorRed, kIndicatorWhite}));
  EXPECT_EQ(views[2].Caption, "3: Gas");
  // With 6 cylinders, indicators 7 and 8 are hidden. Indices 0 and 9 fall outside 1 to 8 and are
  // hidden too.
  for (int c = 1; c <= 8; ++c) EXPECT_EQ(views[c - 1].Visible, c <= 6) << "cylinder " << c;
  EXPECT_FALSE(Page.EmulatorIndicator(0).Visible);
  EXPECT_FALSE(Page.EmulatorIndicator(9).Visible);
}

TEST_F(InstallationTestsTest, ClicksSwitchTheOutputsThroughTheController) {
  Connect();
  RunningOnGas();
  ASSERT_EQ(SimOutput(*Sim, "valve"), "0");
  ASSERT_EQ(SimOutput(*Sim, "emulators"), "0xFF");
  State().Var(tvRealValvePin).SetIntValue(0);
  EXPECT_TRUE(Page.ValveClicked());
  EXPECT_EQ(SimOutput(*Sim, "valve"), "1");
  // The page toggles from the pin value it holds, and the click has updated that value to 1.
  EXPECT_TRUE(Page.ValveClicked()) << "the pin now reads 1: it closes";
  EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
  EXPECT_TRUE(Page.EmulatorClicked(2));
  // Clicking cylinder 2 clears bit 1, so 0xFF becomes 0xFD.
  EXPECT_EQ(SimOutput(*Sim, "emulators"), "0xFD");
  EXPECT_TRUE(Page.SwitchAllEmulators(false));
  EXPECT_EQ(SimOutput(*Sim, "emulators"), "0x00");
  EXPECT_TRUE(Page.SwitchAllEmulators(true));
  EXPECT_EQ(SimOutput(*Sim, "emulators"), "0xFF");

  SetLocked(true);
  // When locked, the click is refused with one beep and the output stays as it was.
  EXPECT_FALSE(Page.ValveClicked());
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
}

// --- Counters and the emergency-starts limit.

TEST_F(InstallationTestsTest, ACounterIsResetOnlyAfterYes) {
  Connect();
  struct TCase {
    TEcuCounter Counter;
    const char* Reading;
    const char* Raw;  // the temperature in hundredths of a degree
    TTrelStateVar Var;
    const char* Caption;
  };
  const TCase cases[] = {
      {TEcuCounter::EmergencyStarts, "RealNumOfEmergencyStarts", "7", tvRealNumOfEmergencyStarts,
       "Emergency starts"},
      {TEcuCounter::HighestTempPCB, "RealHighestTempPCB", "9999", tvRealHighestTempPCB,
       "ECU temperature"},
      {TEcuCounter::Resets, "RealNumOfResets", "7", tvRealNumOfResets, "Number of resets"},
  };
  // The counter as the ECU reports it now.
  auto reading = [&](TTrelStateVar Var) {
    const std::lock_guard lock(Manager.AtomicSection());
    EXPECT_TRUE(Module().GetReadings());
    return Module().DevStateTrel().Var(Var).DoubleValue();
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    ASSERT_EQ(Sim->Control(std::string("reading ") + c.Reading + " " + c.Raw), "OK\n");
    // Each case primes its own counter with a non-zero value, so a drop after the reset can be
    // seen.
    ASSERT_EQ(Sim->Control(std::string("release ") + c.Reading), "OK\n");

    UI.SetPolicy(TPolicyUserInterface::TPolicy::No);
    UI.ClearShown();
    int writes = WritesToEcu();
    EXPECT_FALSE(Page.ResetCounter(c.Counter));
    ASSERT_EQ(UI.Shown().size(), 1u);
    EXPECT_EQ(UI.Shown()[0].Caption, c.Caption);
    EXPECT_NE(UI.Shown()[0].Text.find("Reset information in device?"), std::string::npos);
    EXPECT_EQ(WritesToEcu(), writes) << "No sends nothing";
    const double before = reading(c.Var);
    ASSERT_GT(before, 0);

    UI.SetPolicy(TPolicyUserInterface::TPolicy::Yes);
    EXPECT_TRUE(Page.ResetCounter(c.Counter));
    // Yes sends exactly one write to the ECU.
    EXPECT_EQ(WritesToEcu(), writes + 1);
    EXPECT_LT(reading(c.Var), before) << "cleared in the ECU";
  }

  SetLocked(true);
  UI.ClearShown();
  const int writes = WritesToEcu();
  EXPECT_FALSE(Page.ResetCounter(TEcuCounter::Resets));
  EXPECT_EQ(Beeps, 1);
  // The lock is checked before the question, so no message box appears at all.
  EXPECT_TRUE(UI.Shown().empty()) << "refused before asking";
  EXPECT_EQ(WritesToEcu(), writes);
}

TEST_F(InstallationTestsTest, TheCountersShowTheReadings) {
  State().Var(tvRealNumOfEmergencyStarts).SetIntValue(3);
  State().Var(tvRealHighestTempPCB).SetDoubleValue(41.5);
  State().Var(tvRealNumOfResets).SetIntValue(12);
  const TEcuCountersView view = Page.Counters();
  EXPECT_EQ(view.EmergencyStarts, "3");
  EXPECT_EQ(view.HighestTempPCB, "41.5 [C.deg]");
  EXPECT_EQ(view.Resets, "12");
}

TEST_F(InstallationTestsTest, TheMaxArrowsStepWithinTheByteAndNeedAuthorisation) {
  Connect();
  struct TCase {
    int Before;
    bool Up, Shift, Locked;
    int After;
    bool Changed, Beeped;
  };
  // Plain arrows step by 1 and shifted arrows by 5. A step that would leave 0 to 255 is refused
  // and nothing changes, so 253 up by 5 stays 253 while 250 becomes 255. A locked device refuses
  // with a beep.
  const TCase cases[] = {
      {10, true, false, false, 11, true, false},   {10, true, true, false, 15, true, false},
      {10, false, false, false, 9, true, false},   {10, false, true, false, 5, true, false},
      {254, true, false, false, 255, true, false}, {255, true, false, false, 255, false, false},
      {253, true, true, false, 253, false, false}, {250, true, true, false, 255, true, false},
      {0, false, false, false, 0, false, false},   {4, false, true, false, 4, false, false},
      {5, false, true, false, 0, true, false},     {10, true, false, true, 10, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Before << (c.Up ? " up" : " down")
                                    << (c.Shift ? " shift" : "") << (c.Locked ? " locked" : ""));
    SetLocked(c.Locked);
    // Beeps are reset for each case, so only this step's beep is counted.
    Beeps = 0;
    State().Var(tvMaxEmergencyStarts).SetIntValue(c.Before);
    EXPECT_EQ(Page.StepMaxEmergencyStarts(c.Up, c.Shift), c.Changed);
    EXPECT_EQ(State().Var(tvMaxEmergencyStarts).IntValue(), c.After);
    EXPECT_EQ(Beeps, c.Beeped ? 1 : 0);
  }
}

TEST_F(InstallationTestsTest, OffLineTheLimitMayBePrepared) {
  // No simulator is started here. In off-line mode the step is allowed, and 3 plus 5 gives 8.
  Manager.SetOffLineMode(true);
  State().Var(tvMaxEmergencyStarts).SetIntValue(3);
  EXPECT_TRUE(Page.StepMaxEmergencyStarts(true, true));
  EXPECT_EQ(State().Var(tvMaxEmergencyStarts).IntValue(), 8);
  EXPECT_TRUE(Page.MaxEmergencyStartsGate().Enabled);
}

TEST_F(InstallationTestsTest, TheLimitNeedsReleaseJ) {
  struct TCase {
    sim::TRelease Release;
    bool Enabled;
  };
  for (const TCase& c : {TCase{'H', false}, TCase{'J', true}, TCase{'K', true}}) {
    SCOPED_TRACE(c.Release);
    // Each release gets its own connection, and the hint stays the same whether the gate is on or
    // off.
    Connect(c.Release);
    const TReleaseGate gate = Page.MaxEmergencyStartsGate();
    EXPECT_EQ(gate.Enabled, c.Enabled);
    EXPECT_EQ(gate.Hint, "Available from version: J");
  }
}

TEST_F(InstallationTestsTest, TheSettingsButtonsReadWriteAndResetTheTestsSection) {
  Connect();
  // Each button is run once with false as the second argument before the checked round trip below.
  for (const TSettingsButton button : {sbRead, sbWrite, sbStandard})
    EXPECT_TRUE(Page.SettingsAction(button, false));

  State().Var(tvMaxEmergencyStarts).SetIntValue(17);
  ASSERT_TRUE(Page.SettingsAction(sbWrite, true));
  State().Var(tvMaxEmergencyStarts).SetIntValue(99);
  ASSERT_TRUE(Page.SettingsAction(sbRead, true));
  EXPECT_EQ(State().Var(tvMaxEmergencyStarts).IntValue(), 17) << "read back from the ECU";
  // The limit has no standard value: the standard settings keep what the
  // ECU holds, not a made-up 0.
  ASSERT_TRUE(Page.SettingsAction(sbStandard, true));
  EXPECT_EQ(State().Var(tvMaxEmergencyStarts).IntValue(), 17) << "no standard value";
}

// --- The injectors cleaning procedure.

class InjectorCleaningTest : public InstallationTestsTest {
 protected:
  // Every cleaning test starts connected and on gas, with 4 cylinders, 1.5 bar and system state 5.
  // The pressure is the one noted at the start, and state 5 is the one in which the stop opens the
  // valve.
  void SetUp() override {
    Connect();
    RunningOnGas();
    State().Var(tvConfigCylindersCount).SetIntValue(4);
    State().Var(tvRealPsys).SetDoubleValue(1.5);
    State().Var(tvRealSystemState).SetIntValue(5);
  }

  // One tick: the interval it asks for next and the emulators it left.
  struct TStep {
    std::optional<int> Next;
    std::string Emulators;
  };
  // Returns the interval the tick asks for next and the emulator output it left, which the
  // simulator reports after the tick.
  TStep Tick() {
    const std::optional<int> next = Cleaning.Tick();
    return {next, SimOutput(*Sim, "emulators")};
  }

  // Constructed after the fixture's members, so it can take the logic by reference.
  TInjectorCleaning Cleaning{Logic};
};

TEST_F(InjectorCleaningTest, TicksGiveEachTickedCylinderGasInTurnThenADelay) {
  EXPECT_EQ(Cleaning.CylTime(), 300);
  EXPECT_EQ(Cleaning.CycleDelay(), 9000);
  Cleaning.SetCylTime(500);
  Cleaning.SetCycleDelay(2000);
  Cleaning.SetCylinderSelected(1, true);
  Cleaning.SetCylinderSelected(3, true);
  Cleaning.SetCylinderSelected(4, true);
  Cleaning.SetCylinderSelected(5, true);  // above the cylinder count: never
  State().UIVar(tuLocalActiveCleaningGasInjectors).SetIntValue(0);

  Cleaning.SetActive(true);
  EXPECT_TRUE(Cleaning.Active());
  ASSERT_TRUE(Cleaning.TimerOn());
  // The first tick comes 250 ms after activation, before any cylinder time applies.
  EXPECT_EQ(Cleaning.Interval(), 250);
  EXPECT_EQ(Cleaning.State(), kCleaningStateStart);

  struct TExpected {
    int Next;
    const char* Emulators;
    int State;  // after the tick
  };
  // The start tick puts every cylinder on petrol. Then, for state 1 to 4, the selected cylinder n
  // gets only bit n-1: cylinder 1 gives 0x01, cylinder 3 gives 0x04 and cylinder 4 gives 0x08. The
  // unselected cylinder 2 gives 0x00 for its slot. After cylinder 4 the tick asks for the 2000 ms
  // delay, and the next cycle starts at state 1.
  const TExpected cycle[] = {
      {250, "0x00", -1},  // the start: all on petrol, the pressure noted
      {500, "0x00", 0},  {500, "0x01", 1}, {500, "0x00", 2}, {500, "0x04", 3}, {500, "0x08", 4},
      {2000, "0x00", 0},  // every cylinder done: the delay
      {500, "0x01", 1},  {500, "0x00", 2}, {500, "0x04", 3}, {500, "0x08", 4}, {2000, "0x00", 0},
  };
  for (std::size_t i = 0; i < std::size(cycle); ++i) {
    SCOPED_TRACE(testing::Message() << "tick " << i);
    const TStep step = Tick();
    EXPECT_EQ(step.Next, cycle[i].Next);
    EXPECT_EQ(step.Emulators, cycle[i].Emulators);
    EXPECT_EQ(Cleaning.State(), cycle[i].State);
  }
  EXPECT_DOUBLE_EQ(Cleaning.StartPsys(), 1.5);
  // The procedure's own switching must not mark the fitter's state as modified, and change
  // monitoring must stay on.
  EXPECT_FALSE(Logic.UIState().Modified()) << "the procedure's writes are not the fitter's";
  EXPECT_TRUE(Logic.UIState().MonitorChanges());
  EXPECT_EQ(Beeps, 0);

  // Unticked: the next tick stops it; in system state 5 the valve opens.
  Cleaning.SetActive(false);
  // Deactivating only marks the stop. The switching happens on the next tick.
  EXPECT_EQ(Cleaning.State(), kCleaningStateStop);
  const TStep stop = Tick();
  EXPECT_EQ(stop.Next, std::nullopt);
  // At the stop every cylinder goes back to gas.
  EXPECT_EQ(stop.Emulators, "0xFF");
  EXPECT_EQ(SimOutput(*Sim, "valve"), "1");
  EXPECT_FALSE(Cleaning.TimerOn());
  // After the stop the state returns to Running and the timer is off, so a further tick does
  // nothing.
  EXPECT_EQ(Cleaning.State(), kCleaningStateRunning);
  EXPECT_EQ(Cleaning.Tick(), std::nullopt) << "the timer is off";
}

TEST_F(InjectorCleaningTest, TheValveFollowsThePressureBetweenCyclesAndTheSystemStateAtTheStop) {
  struct TCase {
    double PsysAtCycleEnd;
    int SystemState;
    const char* ValveAfterCycle;  // "1": open to refill the line
    const char* ValveAfterStop;
  };
  // The valve opens between cycles after a drop of 0.5 bar but not after a drop of 0.3 bar. At the
  // stop it opens only in system state 5.
  const TCase cases[] = {
      {1.0, 5, "1", "1"},  // fell by 0.5 bar
      {1.2, 5, "0", "1"},  // fell by 0.3 bar only
      {1.0, 2, "1", "0"},  // stopped outside system state 5: closed
      {1.6, 0, "0", "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.PsysAtCycleEnd << " bar, state " << c.SystemState);
    // The same procedure is reused for each case, so the start pressure is reset to 1.5 before
    // reactivating.
    State().Var(tvRealPsys).SetDoubleValue(1.5);
    Cleaning.SetActive(true);
    ASSERT_EQ(Tick().Next, 250);
    // With the default 300 ms per cylinder, the five ticks for states 0 to 4 each ask for 300 ms,
    // and the cycle then asks for the 9000 ms default delay.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Tick().Next, 300) << "cylinder tick " << i;
    State().Var(tvRealPsys).SetDoubleValue(c.PsysAtCycleEnd);
    ASSERT_EQ(Tick().Next, 9000);
    EXPECT_EQ(SimOutput(*Sim, "valve"), c.ValveAfterCycle);

    State().Var(tvRealSystemState).SetIntValue(c.SystemState);
    Cleaning.SetActive(false);
    EXPECT_EQ(Tick().Next, std::nullopt);
    EXPECT_EQ(SimOutput(*Sim, "valve"), c.ValveAfterStop);
    EXPECT_EQ(SimOutput(*Sim, "emulators"), "0xFF");
  }
}

TEST_F(InjectorCleaningTest, LostAuthorisationStopsItWithABeepAndSwitchesNothing) {
  Cleaning.CheckAll();
  Cleaning.SetActive(true);
  ASSERT_EQ(Tick().Next, 250);
  ASSERT_EQ(Tick().Next, 300);
  ASSERT_EQ(Tick().Emulators, "0x01");

  SetLocked(true);
  const int writes = WritesToEcu();
  // The lock is found at the next tick. The procedure stops with one beep and sends nothing.
  EXPECT_EQ(Cleaning.Tick(), std::nullopt);
  EXPECT_EQ(Beeps, 1);
  EXPECT_FALSE(Cleaning.Active());
  EXPECT_FALSE(Cleaning.TimerOn());
  EXPECT_EQ(WritesToEcu(), writes);
  // What it left switched is the workshop outputs' to put back.
  EXPECT_EQ(Logic.WorkshopOutputs().RestState(TOutputKind::Emulators), 0xFF);

  // Ticking "Active" while not authorised clears it again, without a beep.
  Cleaning.SetActive(true);
  EXPECT_FALSE(Cleaning.Active());
  EXPECT_FALSE(Cleaning.TimerOn());
  EXPECT_EQ(Beeps, 1);
}

TEST_F(InjectorCleaningTest, SelectionAndTrackBars) {
  // Only the cylinders up to the count of 4 are ticked and visible.
  Cleaning.CheckAll();
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(Cleaning.CylinderSelected(c), c <= 4) << c;
    EXPECT_EQ(Cleaning.CylinderVisible(c), c <= 4) << c;
  }
  Cleaning.UncheckAll();
  for (int c = 1; c <= 8; ++c) EXPECT_FALSE(Cleaning.CylinderSelected(c)) << c;

  struct TCase {
    int Set, CylTime, CycleDelay;
    const char* CylText;
  };
  // Cylinder time is held within 300 to 3000 ms and cycle delay within 1000 to 40000 ms. The time
  // text is shown in seconds to one decimal, so 2560 ms shows as 2.6 s.
  const TCase cases[] = {
      {100, 300, 1000, "0.3 [s]"},
      {2560, 2560, 2560, "2.6 [s]"},
      {5000, 3000, 5000, "3.0 [s]"},
      {50000, 3000, 40000, "3.0 [s]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Set);
    Cleaning.SetCylTime(c.Set);
    Cleaning.SetCycleDelay(c.Set);
    EXPECT_EQ(Cleaning.CylTime(), c.CylTime);
    EXPECT_EQ(Cleaning.CycleDelay(), c.CycleDelay);
    EXPECT_EQ(Cleaning.CylTimeText(), c.CylText);
  }
  EXPECT_EQ(TInjectorCleaning::IntervalText(9000), "9.0 [s]");
}

}  // namespace
}  // namespace trel::test
