// The controller's device commands against the simulated gas ECU: what
// each sends (or does not send) after its guard and question, the lock
// code, the link speed, the driver-panel switch, the close query while a
// write is queued.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimRig.h"
#include "app/TempDir.h"
#include "app/controller/Controller.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// SetUp starts a release K simulator and builds Common, Logic, Config and Controller in dependency
// order, each behind a unique_ptr. Timeouts are shortened before the port opens, and TearDown
// shuts the manager down.
class ControllerSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sim = StartSim('K');
    const TAppFolderRoots roots = ProgramRootsIn(Dir.Path());
    Common = std::make_unique<TCommon>(UI, Shell, roots);
    Logic = std::make_unique<TLogic>(Manager, *Common);
    ShortTimeouts(Manager);
    Config = std::make_unique<TConfig>(*Common, roots);
    Controller = std::make_unique<TController>(*Logic, *Config);
    Logic->InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
  }
  void TearDown() override { Manager.Shutdown(); }

  // The gas ECU action codes sent while Run ran.
  std::vector<int> ActionsSentBy(const std::function<void()>& Run) {
    // Only log entries added after this point are examined.
    const std::size_t logged = Sim->Log().size();
    Run();
    std::vector<int> codes;
    const auto log = Sim->Log();
    // An entry counts when its request is longer than three bytes and its third byte is 0x04. Its
    // fourth byte is taken as the action code, so a request {x, y, 0x04, 7} yields 7.
    for (std::size_t i = logged; i < log.size(); ++i)
      if (log[i].Request.size() > 3 && log[i].Request[2] == 0x04)
        codes.push_back(log[i].Request[3]);
    return codes;
  }
  std::vector<int> Sent(std::initializer_list<TDoActionTrel> Codes) {
    // The enum codes are widened to int so they compare directly with ActionsSentBy's result.
    return std::vector<int>(Codes.begin(), Codes.end());
  }

  TTempDir Dir;
  std::unique_ptr<sim::TSimulator> Sim;
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  std::unique_ptr<TCommon> Common;
  TManager Manager;
  std::unique_ptr<TLogic> Logic;
  std::unique_ptr<TConfig> Config;
  std::unique_ptr<TController> Controller;
};

TEST_F(ControllerSimTest, DebugCountersOnlyOneAndTwoExist) {
  const struct {
    int Counter;
    std::vector<int> Sent;
  } cases[] = {
      {1, {doACT_APP_clearDebugCounters1}},
      {2, {doACT_APP_clearDebugCounters2}},
      {3, {}},  // asked, then only a beep
  };
  // Every counter number, including 3, is asked about exactly once with its number in brackets.
  // Only counters 1 and 2 send their clearing action.
  for (const auto& c : cases) {
    UI.ClearShown();
    EXPECT_EQ(ActionsSentBy([&] { Controller->ClearDebugCounters(c.Counter); }), c.Sent)
        << c.Counter;
    ASSERT_EQ(UI.Shown().size(), 1u);
    EXPECT_NE(UI.Shown()[0].Text.find("Clear debug counters? [" + std::to_string(c.Counter) + "]"),
              std::string::npos);
  }
}

TEST_F(ControllerSimTest, CommandsRefusedByTheFitterSendNothing) {
  // With every question declined, none of the six commands may send an action.
  UI.SetPolicy(TPolicyUserInterface::TPolicy::No);
  const std::function<void()> commands[] = {
      [&] { Controller->FactorySettings(); },
      [&] { Controller->CalibrationClearMapGas(true); },
      [&] { Controller->CalibrationClearMapPetrol(true); },
      [&] { Controller->CalibrationSetModel(true); },
      [&] { Controller->DiagnosticClearErrors(); },
      [&] { Controller->CalibrationAbortAutoVerify(); },
  };
  for (const auto& command : commands) EXPECT_EQ(ActionsSentBy(command), std::vector<int>{});
}

TEST_F(ControllerSimTest, MapAndErrorCommandsSendTheirActions) {
  // Under the Yes policy, each map and error command sends exactly its own action and no other.
  EXPECT_EQ(ActionsSentBy([&] { Controller->CalibrationClearMapGas(true); }),
            Sent({doACT_APP_clearMapGas}));
  EXPECT_EQ(ActionsSentBy([&] { Controller->CalibrationClearMapPetrol(true); }),
            Sent({doACT_APP_clearMapPetrol}));
  EXPECT_EQ(ActionsSentBy([&] { Controller->DiagnosticClearErrors(); }),
            Sent({doACT_APP_clearAllErrors}));
  // Called by an automatic procedure (no question).
  UI.SetPolicy(TPolicyUserInterface::TPolicy::No);
  // Passing false skips the question, so the action goes out even under the No policy.
  EXPECT_EQ(ActionsSentBy([&] { Controller->CalibrationClearMapGas(false); }),
            Sent({doACT_APP_clearMapGas}));
}

TEST_F(ControllerSimTest, FactorySettingsResetTheFirmwareAndConnectAgain) {
  // The reset action must be among the actions sent. Afterwards the device is compatible again and
  // the resetting flag is cleared.
  const std::vector<int> sent = ActionsSentBy([&] { EXPECT_TRUE(Controller->FactorySettings()); });
  EXPECT_NE(std::find(sent.begin(), sent.end(), doACT_APP_resetEepromFirmware), sent.end());
  EXPECT_TRUE(Manager.DeviceCompatible());
  EXPECT_FALSE(Manager.FResettingDeviceSettings);
}

TEST_F(ControllerSimTest, LockCodeGoesOutOnlyWhenValid) {
  const struct {
    const char* Typed;
    std::vector<int> Sent;
  } cases[] = {
      {"12a4", {}},
      {"0000", {}},
      {"0042", {doACT_APP_lockDevice}},
  };
  // "12a4" with a letter and "0000" send nothing. "0042" sends the lock action and leaves 42 as
  // the module's lock code.
  for (const auto& c : cases) {
    UI.SetInputAnswer(std::string(c.Typed));
    EXPECT_EQ(ActionsSentBy([&] { Controller->DeviceLock(); }), c.Sent) << c.Typed;
  }
  EXPECT_EQ(Logic->Modules().ModuleTrel().DeviceLockCode(), 42);
}

TEST_F(ControllerSimTest, FastCommunicationAndBack) {
  ASSERT_EQ(Manager.CurrentBaudRate(), Manager.BaudRateSafeDefault());
  // Each switch returns true and flips the action caption: "->STANDARD" after going fast and
  // "->FAST" after going back.
  EXPECT_TRUE(Controller->DeviceSetFastBaudRate(true));
  EXPECT_EQ(Manager.CurrentBaudRate(), Manager.BaudRateFastDefault());
  EXPECT_EQ(Controller->Action("ActDeviceFastCommunication").Caption(), "->STANDARD");
  EXPECT_TRUE(Controller->DeviceSetSafeBaudRate(true));
  EXPECT_EQ(Manager.CurrentBaudRate(), Manager.BaudRateSafeDefault());
  EXPECT_EQ(Controller->Action("ActDeviceFastCommunication").Caption(), "->FAST");
  // The link still answers at the safe rate.
  EXPECT_TRUE(Logic->Modules().ModuleTrel().GetReadings());
}

TEST_F(ControllerSimTest, PanelSwitchFollowsTheSystemState) {
  // The readings are reloaded after the simulator change, so the click sees the new system state.
  Sim->Control("reading RealSystemState 3");  // petrol
  ASSERT_TRUE(Logic->Modules().ModuleTrel().GetReadings());
  // Without the flag the click asks for gas with conditions; with it, for gas immediately.
  EXPECT_EQ(ActionsSentBy([&] { Controller->PanelSwitchClick(false); }),
            Sent({doACT_APP_toGasWithConditions}));
  EXPECT_EQ(ActionsSentBy([&] { Controller->PanelSwitchClick(true); }),
            Sent({doACT_APP_toGasImmediately}));
}

TEST_F(ControllerSimTest, AQueuedSettingsWriteHoldsTheWindowOpen) {
  struct TTarget : IBaseSettings {
    void WriteSettings() override {}
  };
  // The queued target does nothing when written, so the pending entry stays queued while
  // FormCloseQuery runs.
  Manager.AddPendingSettingsWrite(std::make_shared<TTarget>());
  // Closing is refused without any message box.
  EXPECT_FALSE(Controller->FormCloseQuery(true));
  EXPECT_TRUE(UI.Shown().empty());
}

TEST_F(ControllerSimTest, TheTestAndUpdateQuestionsComeOnlyWhenTheMainWindowCloses) {
  struct TCase {
    const char* Running;
    bool Main;
    std::vector<std::string> Asked;
  };
  const TCase cases[] = {
      {"injectors test", true, {"Cancel gas injectors test?"}},
      {"injectors test", false, {}},
      {"update", true, {"Cancel update?"}},
      {"update", false, {}},
  };
  TModuleBootloader& boot = Logic->Modules().ModuleBootloader();
  for (const TCase& c : cases) {
    // Work type 3 stands for a running injectors test; otherwise the bootloader's update flag
    // marks an update in progress.
    const bool test = std::string(c.Running) == "injectors test";
    ASSERT_EQ(Sim->Control(std::string("reading RealSystemWorkType ") + (test ? "3" : "0")),
              "OK\n");
    ASSERT_TRUE(Logic->Modules().ModuleTrel().GetReadings());
    boot.SetUpdateInProgress(!test);
    boot.SetExternalBlocked(false);
    UI.ClearShown();
    // Closing is always allowed under the Yes policy, but a question appears only when the main
    // window closes.
    EXPECT_TRUE(Controller->FormCloseQuery(c.Main)) << c.Running << " " << c.Main;
    std::vector<std::string> asked;
    for (const auto& shown : UI.Shown()) asked.push_back(shown.Text);
    EXPECT_EQ(asked, c.Asked) << c.Running << " " << c.Main;
    // Only the main window's Yes stops what runs.
    EXPECT_EQ(boot.ExternalBlocked(), !test && c.Main) << c.Running << " " << c.Main;
  }
  // The update flag is cleared so the fixture's teardown does not find an update running.
  boot.SetUpdateInProgress(false);
}

}  // namespace
}  // namespace trel::test
