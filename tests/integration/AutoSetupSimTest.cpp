// The automatic procedures against the simulated gas ECU, whose clock the
// tests move: what the progress dialog shows from the start to the end of
// each procedure, the failure statuses in red, the progress of the combined
// procedure's two phases, cancelling (declined, confirmed, or with nothing
// left to cancel), the clearing older firmware needs before a calibration,
// the auto-verify message, and trelctl autosetup end to end.

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlRun.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/AutoSetupPage.h"
#include "app/procedures/AutoSetup.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

using namespace std::chrono_literals;

// Fixture joining a simulated gas ECU to a real TLogic and TManager, with the test holding the
// clock in Now. Members are built in declaration order, so Roots, UI, Shell and Common exist
// before Logic takes Manager and Common.
class AutoSetupTest : public ::testing::Test {
 protected:
  AutoSetupTest() {
    ShortTimeouts(Manager);
    // Beeps also counts the procedure host's beeps from Host(), so a test sees one total from the
    // logic and the procedure together.
    Logic.OnBeep = [this] { ++Beeps; };
  }

  // A warm engine at idle, procedures ten times faster than the car.
  void Connect(sim::TRelease Release, const std::vector<std::string>& Lines = {}) {
    // Each call replaces Sim with a new simulator. Looping tests therefore close the previous port
    // with InitPort("") at the end of every case.
    Sim = StartSim(Release);
    // The engine is started and the simulated clock moved on before the port opens, so the first
    // readings already come from a running engine.
    for (const std::string line : {"engine on", "advance 400", "autosetup speed 10"})
      ASSERT_EQ(Sim->Control(line), "OK\n") << line;
    // Extra lines, such as an injected failure, are sent after the standard setup and before the
    // link opens, so they are in place when the procedure starts.
    for (const std::string& line : Lines) ASSERT_EQ(Sim->Control(line), "OK\n") << line;
    Logic.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
    // Timers are stopped before the direct reads below, which run under the manager's atomic
    // section like every read in Tick.
    Manager.StopTimers();
    const std::lock_guard lock(Manager.AtomicSection());
    // Session variables and one set of readings are loaded before any procedure is built, so its
    // constructor and Start see the ECU's current state.
    ASSERT_TRUE(Module().GetSessionVariables());
    ASSERT_TRUE(Module().GetReadings());
  }
  TModuleTrel& Module() { return Logic.Modules().ModuleTrel(); }

  TAutoSetupHost Host() {
    TAutoSetupHost host;
    host.Beep = [this] { ++Beeps; };
    // Every question is recorded and answered with Answer. A test can set Answer to decline a
    // cancel and then set it again to accept the same question.
    host.Confirm = [this](const std::string& Text) {
      Questions.push_back(Text);
      return Answer;
    };
    return host;
  }

  // One poll of the readings and one update of the dialog, a second on.
  const TAutoSetupView& Tick(TAutoSetupProcedure& Procedure) {
    {
      // The lock covers only the read and is released before Update runs.
      const std::lock_guard lock(Manager.AtomicSection());
      Module().GetReadings();
    }
    // Now counts milliseconds, so a procedure started at 1000 is updated at 2000 on its first Tick
    // and at 3000 on its second. Tick always passes false (on-line) to Update.
    Now += 1000;
    return Procedure.Update(Now, false);
  }

  // Moves the ECU on until the procedure is over; the views seen.
  std::vector<TAutoSetupView> RunToEnd(TAutoSetupProcedure& Procedure) {
    std::vector<TAutoSetupView> seen;
    // The loop moves the ECU one step and then ticks, so it records one view per step, for at most
    // 200 steps. It keeps going while Started() is still true after InProgress() has turned false,
    // so the after-procedure read also gets its tick.
    for (int i = 0; i < 200 && (Procedure.InProgress() || Procedure.Started()); ++i) {
      Sim->Control("advance 1");
      seen.push_back(Tick(Procedure));
    }
    // If 200 steps are not enough, the test fails here instead of looping on.
    EXPECT_FALSE(Procedure.InProgress());
    return seen;
  }

  int Actions(const std::string& Code) {
    // Requests of the action command for Code, one without data.
    const std::string log = Sim->Control("log");
    // The count covers occurrences of the prefix followed by Code in the simulator's log text.
    int count = 0;
    // The search restarts one character past each match, so each logged request is counted once.
    for (std::size_t at = 0; (at = log.find("> C3 05 04 " + Code, at)) != std::string::npos; ++at)
      ++count;
    return count;
  }

  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  std::unique_ptr<sim::TSimulator> Sim;
  TManager Manager;
  TLogic Logic{Manager, Common};
  int Beeps = 0;
  // Every confirmation is accepted unless a test sets Answer to false.
  bool Answer = true;
  std::vector<std::string> Questions;
  // Only Tick moves Now; Start and Cancel are given its current value.
  std::uint64_t Now = 1000;
};

// Each case connects a fresh release K simulator, runs one procedure to its end and checks the
// final dialog. The two successes end in black, and the two injected failures end in red with the
// ECU's reason.
TEST_F(AutoSetupTest, EachProcedureEndsWithItsStatus) {
  struct TCase {
    TAutoSetupType Mode;
    const char* Failure;  // a control line, or empty
    std::string Status;
    bool Red;
  };
  const TCase cases[] = {
      {astAutoSetup, "",
       "Auto-Setup finished.\r\nNow drive in specific RPM range for collecting "
       "map points",
       false},
      {astAutoCalibration, "",
       "Auto-Calibration finished.\r\nNow drive in specific RPM range for collecting map points",
       false},
      {astAutoCalibration, "autosetup fail calibration 3",
       "Auto-Calibration error.\r\nNozzles are too big.", true},
      {astAutoSetupWithAutoCalibration, "autosetup fail calibration 5",
       "Auto-Setup calibration error.\r\nGas pressure is too low.", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Status);
    // c.Failure[0] is nonzero only for a non-empty string, so only the two failure cases pass a
    // control line.
    Connect('K', c.Failure[0] ? std::vector<std::string>{c.Failure} : std::vector<std::string>{});
    TAutoSetupProcedure procedure(Module(), Host(), c.Mode);
    // Before Start, only the plain calibration names Auto-Calibration; the combined procedure is
    // announced as Auto-Setup.
    EXPECT_EQ(procedure.View().Status, c.Mode == astAutoCalibration
                                           ? "Preparing for Auto-Calibration..."
                                           : "Preparing for Auto-Setup...");
    // The parameters are set from the calibration page helper before Start, which reads them.
    procedure.Params() = PageAutoCalibrationParams(Module());
    // Problem() carries the refusal reason printed when Start fails.
    ASSERT_TRUE(procedure.Start(Now)) << procedure.Problem();
    EXPECT_TRUE(procedure.InProgress());
    // A single tick after Start already shows the running dialog: Cancel offered and enabled,
    // Close hidden and the bar visible.
    const TAutoSetupView running = Tick(procedure);
    EXPECT_TRUE(running.CancelVisible && running.CancelEnabled);
    EXPECT_FALSE(running.CloseVisible);
    EXPECT_TRUE(running.ProgressVisible);
    EXPECT_TRUE(running.Status.ends_with("in progress")) << running.Status;
    RunToEnd(procedure);
    const TAutoSetupView& end = procedure.View();
    EXPECT_EQ(end.Status, c.Status);
    EXPECT_EQ(end.StatusRed, c.Red);
    EXPECT_TRUE(end.CloseVisible && end.NextVisible);
    EXPECT_FALSE(end.CancelVisible);
    EXPECT_EQ(end.ShowButtonsPanel, true);
    EXPECT_TRUE(procedure.Finished());
    EXPECT_FALSE(procedure.Started());  // the after-procedure read ran once
    // Closing the port ends the case, so the next Connect starts unconnected.
    Logic.InitPort("", false, true);
  }
}

// The combined procedure shares one bar with a maximum of 320. Positions 1 to 20 come from the
// setup phase and positions above 20 from calibration; for example, 15 is setup only and 21 is
// calibration.
TEST_F(AutoSetupTest, TheCombinedProcedureCountsTheCalibrationOnlyInItsPhase) {
  Connect('K');
  TAutoSetupProcedure procedure(Module(), Host(), astAutoSetupWithAutoCalibration);
  ASSERT_TRUE(procedure.Start(Now));
  bool sawSetupOnly = false, sawCalibration = false;
  int last = 0;
  for (const TAutoSetupView& view : RunToEnd(procedure)) {
    EXPECT_EQ(view.Maximum, 20 + 300);
    // Once BarFull is set, position and monotonicity are no longer checked, because the full bar
    // is shown whatever the step count says.
    if (view.BarFull) break;  // the bar shows the end, whatever the steps say
    EXPECT_GE(view.Position, last) << view.Status;
    last = view.Position;
    if (view.Position > 0 && view.Position <= 20) sawSetupOnly = true;
    if (view.Position > 20) sawCalibration = true;
  }
  EXPECT_TRUE(sawSetupOnly);
  EXPECT_TRUE(sawCalibration);
  EXPECT_TRUE(procedure.View().BarFull);
}

TEST_F(AutoSetupTest, CancellingAsksAndStopsTheEcu) {
  Connect('K');
  TAutoSetupProcedure procedure(Module(), Host(), astAutoSetup);
  ASSERT_TRUE(procedure.Start(Now));
  // One step and one tick let the procedure see the ECU running before the cancel question.
  Sim->Control("advance 1");
  Tick(procedure);

  // A declined question must leave the ECU's work type unchanged, send no action 04 and keep
  // PreventClose true.
  Answer = false;
  EXPECT_FALSE(procedure.Cancel(Now));
  EXPECT_TRUE(procedure.PreventClose());
  EXPECT_EQ(Questions.back(), "Are you sure you want to cancel Auto-Setup procedure?");
  EXPECT_EQ(Actions("04"), 0);
  EXPECT_TRUE(Contains(Sim->Control("autosetup"), "worktype 2"));

  // The confirmed cancel sends exactly one action 04. After it, the ECU's work type reads 0, the
  // emulators output is 0xFF, closing is allowed and the status is red.
  Answer = true;
  EXPECT_TRUE(procedure.Cancel(Now));
  EXPECT_FALSE(procedure.PreventClose());
  EXPECT_EQ(Actions("04"), 1);
  EXPECT_TRUE(Contains(Sim->Control("autosetup"), "worktype 0"));
  EXPECT_EQ(SimOutput(*Sim, "emulators"), "0xFF");
  EXPECT_TRUE(procedure.Cancelled());
  EXPECT_EQ(procedure.View().Status, "Auto-Setup cancelled.");
  EXPECT_TRUE(procedure.View().StatusRed);
}

TEST_F(AutoSetupTest, NothingIsSentWhenTheEcuHasEndedAlready) {
  Connect('K');
  TAutoSetupProcedure procedure(Module(), Host(), astAutoCalibration);
  ASSERT_TRUE(procedure.Start(Now));
  // The ECU finishes while the procedure gets no tick, so Cancel is called with nothing left to
  // stop.
  ASSERT_EQ(Sim->Control("advance 300"), "OK\n");  // the ECU finishes meanwhile
  // The device write count is compared before and after Cancel to show that nothing reached the
  // device.
  const int writes = DeviceWrites(*Sim);
  EXPECT_FALSE(procedure.Cancel(Now));
  EXPECT_EQ(DeviceWrites(*Sim), writes);
}

TEST_F(AutoSetupTest, ALostDeviceClosesTheDialog) {
  Connect('K');
  TAutoSetupProcedure procedure(Module(), Host(), astAutoSetup);
  ASSERT_TRUE(procedure.Start(Now));
  // The link is gone and the readings cleared, as the manager leaves them.
  Logic.InitPort("", false, true);
  // The link is closed and the two watched readings are zeroed by hand. An on-line update then
  // reports the disconnection in red, and an off-line one asks the dialog to close at once.
  for (TTrelStateVar reading : {tvRealSystemWorkType, tvRealAutoSetupStatus})
    Module().UIStateTrel().Var(reading).SetIntValue(0);
  const TAutoSetupView& view = procedure.Update(Now + 1000, false);
  EXPECT_EQ(view.Status, "Device disconnected");
  EXPECT_TRUE(view.StatusRed);
  EXPECT_TRUE(procedure.Update(Now + 2000, true).CloseNow);  // off-line
}

TEST_F(AutoSetupTest, StartsAreRefusedWithABeep) {
  Connect('K');
  TAutoSetupProcedure none(Module(), Host(), astNone);
  EXPECT_FALSE(none.Start(Now));
  TAutoSetupProcedure first(Module(), Host(), astAutoSetup);
  ASSERT_TRUE(first.Start(Now));
  EXPECT_FALSE(first.Start(Now));  // in progress
  // One beep comes from the astNone start and one from the second Start while the first still
  // runs.
  EXPECT_EQ(Beeps, 2);
  // Continuing follows what the ECU runs.
  EXPECT_EQ(TAutoSetupProcedure::ContinueMode(2), astContinueAutoSetup);
  // A procedure made in continue mode and only Shown, never Started, takes astAutoSetup as its
  // mode and reports the first one's run as in progress.
  TAutoSetupProcedure again(Module(), Host(), astContinueAutoSetup);
  EXPECT_TRUE(again.Shown(Now));
  EXPECT_EQ(again.Mode(), astAutoSetup);
  EXPECT_TRUE(again.InProgress());
}

TEST_F(AutoSetupTest, OlderFirmwareClearsWhatACalibrationMakesStale) {
  struct TCase {
    sim::TRelease Release;
    int Clears;
  };
  // Release B sends one of each clearing action when a calibration starts; release C sends none.
  // Each case uses a fresh simulator of its release.
  for (const TCase& c : {TCase{'B', 1}, TCase{'C', 0}}) {
    SCOPED_TRACE(c.Release);
    Connect(c.Release);
    TAutoSetupProcedure procedure(Module(), Host(), astAutoCalibration);
    ASSERT_TRUE(procedure.Start(Now));
    EXPECT_EQ(Actions("10"), c.Clears);  // clearAllGasRpmMaps
    EXPECT_EQ(Actions("13"), c.Clears);  // clearMapAdaptationB1
    Logic.InitPort("", false, true);
  }
}

TEST_F(AutoSetupTest, TheAutoVerifyMessageNamesTheRange) {
  Connect('E');
  EXPECT_EQ(Module().PrepareAutoVerifyMessage(),
            "Drive car in specific rpm range (1200-3000) and in specific high loads range "
            "(vacuum: 0.60-0.90) by minimum 1 minute.");
  // With the turbo option set to 1, recalculating the range gives an upper bound of 1.5, compared
  // as a float.
  Module().UIStateTrel().UIVar(tuOptionEngineTurbo).SetIntValue(1);
  Module().CalculateAutoVerifyPcolRange();
  EXPECT_FLOAT_EQ(Module().UIStateTrel().UIVar(tuLocalAutoVerifyPcolMax).DoubleValue(), 1.5f);
}

// The page is checked against release B. Its start choices are shown, along with which gates it
// opens and the hint naming the release a gate needs.
TEST_F(AutoSetupTest, ThePageOffersWhatTheReleaseHas) {
  Connect('B');
  TAutoSetupPage page(Logic, Common);
  EXPECT_FALSE(TAutoSetupPage::StartEnabled(false, false));
  // Both refused choices, the one with no options and the one with a dialog already open, give
  // astNone and one beep each, so two in all.
  EXPECT_EQ(page.StartMode(false, false, false), astNone);
  EXPECT_EQ(page.StartMode(true, true, false), astAutoSetupWithAutoCalibration);
  EXPECT_EQ(page.StartMode(true, false, true), astNone);  // a dialog is open
  EXPECT_EQ(Beeps, 2);
  EXPECT_TRUE(page.CalibrationMazdaVisible());
  EXPECT_FALSE(page.EngineMazdaGate().Enabled);
  EXPECT_FALSE(page.StartStopGate().Enabled);
  // The start-stop gate stays closed on release B, and its hint names release F.
  EXPECT_EQ(page.StartStopGate().Hint, "Available from version: F");
  EXPECT_TRUE(page.NextInspectionGate().Enabled);
  EXPECT_EQ(page.StartStopLight().Text, "0");
}

// --- trelctl ------------------------------------------------------------------

TEST(TrelctlAutosetup, RunsTheProcedureAndListsWhatChanged) {
  auto sim = StartSim('K');
  // Here the simulated procedure runs twenty times faster, and this test drives the simulator
  // itself, without a fixture.
  for (const std::string line : {"engine on", "advance 400", "autosetup speed 20"})
    ASSERT_EQ(sim->Control(line), "OK\n");
  const std::string command = std::string(TREL_RUNTIME_DIR) +
                              "/trelctl autosetup --calibration --yes --json --port " +
                              sim->PortPath();
  // trelctl runs on another thread because it blocks until the procedure ends, while this thread
  // must keep moving the simulator's clock.
  auto run = std::async(std::launch::async, [&] { return TrelctlCommand(command); });
  // The wait lasts up to 30 s of real time for the ECU to report work type 1, which shows that
  // trelctl has started the procedure.
  ASSERT_TRUE(WaitFor([&] { return Contains(sim->Control("autosetup"), "worktype 1"); }, 30s));
  // The ECU then advances one step every 100 ms for at most 40 steps, stopping early once work
  // type 1 is gone.
  for (int i = 0; i < 40 && Contains(sim->Control("autosetup"), "worktype 1"); ++i) {
    sim->Control("advance 1");
    std::this_thread::sleep_for(100ms);
  }
  const TRun result = run.get();
  ASSERT_EQ(result.Code, 0) << result.Err << result.Out;
  std::vector<nlohmann::json> events;
  std::istringstream lines(result.Out);
  // Each output line is parsed as one JSON event. The first must be progress, and the last must be
  // an error-free end whose changes include a ModelPoint_ entry.
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()["event"], "progress");
  const nlohmann::json& end = events.back();
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["error"], false);
  bool modelChanged = false;
  for (const auto& change : end["changes"])
    if (change["name"].get<std::string>().starts_with("ModelPoint_")) modelChanged = true;
  EXPECT_TRUE(modelChanged) << end.dump();
}

TEST(TrelctlAutosetup, RefusedOrFailed) {
  auto sim = StartSim('K');
  const std::string port = " --port " + sim->PortPath();
  // Without a procedure option, trelctl exits with code 2.
  const TRun usage = Trelctl("autosetup --yes" + port);
  EXPECT_EQ(usage.Code, 2);
  // Without --yes, the run exits with code 7 and the ECU's work type stays 0, showing nothing was
  // started.
  const TRun notConfirmed = Trelctl("autosetup --config" + port);
  EXPECT_EQ(notConfirmed.Code, 7) << notConfirmed.Err;
  EXPECT_TRUE(Contains(sim->Control("autosetup"), "worktype 0"));
}

}  // namespace
}  // namespace trel::test
