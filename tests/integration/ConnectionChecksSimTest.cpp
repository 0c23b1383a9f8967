// The checks after a connection to the simulated gas ECU (releases up to the
// newest this program knows): the identity its information answer really
// leaves decides the reminder and the caption, and a changed driver-panel
// type reaches the ECU.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../app/ConnectionCheckFakes.h"
#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/controller/ConnectionChecks.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/FormCaption.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

using namespace std::chrono_literals;

// Fixture giving Common a program file version before any check runs. The destructor closes the
// port, so each test ends unconnected even when an assertion has returned from Connect early.
class ConnectionChecksSimTest : public ::testing::Test {
 protected:
  ConnectionChecksSimTest() {
    ShortTimeouts(Manager);
    TVersionInfo version;
    version.FileVersion = "4.0.10.4";
    Common.SetVersionInfo(version);
  }
  ~ConnectionChecksSimTest() override { Logic.InitPort("", false, true); }

  // The simulator is started through StartLine with the "ecu" line, and at most one fault line is
  // sent before the port opens.
  void Connect(sim::TRelease Release, const std::string& Fault = {}) {
    Sim = StartLine("ecu", Release);
    if (!Fault.empty()) {
      ASSERT_EQ(Sim->Control(Fault), "OK\n");
    }
    Logic.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
  }
  TModuleTrel& Trel() { return Logic.Modules().ModuleTrel(); }

  // The tick's checks from the connection on, every 50 ms for a while.
  void RunTicks(std::chrono::milliseconds Duration) {
    // The checks run in real time, once every 50 ms until Duration passes; 400 ms gives about
    // eight ticks.
    const auto end = std::chrono::steady_clock::now() + Duration;
    while (std::chrono::steady_clock::now() < end) {
      Checks.RunTickChecks(false);
      std::this_thread::sleep_for(50ms);
    }
  }

  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TScriptedUserInterface UI;
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  TConfig Config{Common, Roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
  TFakeHost Host;
  TConnectionChecks Checks{Logic, Config, Host};
  std::unique_ptr<sim::TSimulator> Sim;
};

// Release J must raise exactly one box, whose text starts with the firmware notice, and release K
// none. Shown boxes are cleared and the checks reset before each connection.
TEST_F(ConnectionChecksSimTest, TheConnectedReleaseDecidesTheReminder) {
  struct TCase {
    sim::TRelease Release;
    std::string Start;  // empty: no box
  };
  const TCase cases[] = {
      {'J', "* A new firmware version for gas ECU is available."},
      {'K', ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Release);
    UI.Shown.clear();
    Connect(c.Release);
    Checks.ResetForNewConnection();
    RunTicks(400ms);
    if (c.Start.empty()) {
      EXPECT_TRUE(UI.Shown.empty()) << UI.Shown.front().Text;
    } else {
      ASSERT_EQ(UI.Shown.size(), 1u);
      // rfind(Start, 0) returns 0 only when the text begins with Start.
      EXPECT_EQ(UI.Shown[0].Text.rfind(c.Start, 0), 0u) << UI.Shown[0].Text;
    }
    Logic.InitPort("", false, true);
  }
}

TEST_F(ConnectionChecksSimTest, TheCaptionNamesTheConnectedGasEcu) {
  Connect('J');
  // The caption is built from the connected module and the manager's compatibility flag.
  const TCaptionDevice device = GasEcuCaptionDevice(Trel(), Manager.DeviceCompatible());
  ASSERT_TRUE(device.IdentityKnown);
  const std::string caption = FormatFormCaption({"Program - 1.0.0.0", false, device, {}});
  // The caption must start with the program part followed by Trel, contain the full firmware
  // version and "J r", and end with the OBD adapter placeholder.
  EXPECT_EQ(caption.rfind("Program - 1.0.0.0  |  Trel ", 0), 0u) << caption;
  EXPECT_NE(caption.find(Trel().GetAppFirmwareVersion(foFull)), std::string::npos) << caption;
  EXPECT_NE(caption.find("J r"), std::string::npos) << caption;
  EXPECT_TRUE(caption.ends_with("  |  OBD Adapter: ---")) << caption;
}

TEST_F(ConnectionChecksSimTest, AGasEcuThatRefusesItsIdentityIsMarkedSoInTheCaption) {
  // With the identity answer faulted, the caption marks the identity as unknown.
  Connect('K', "fault error@02");
  const TCaptionDevice device = GasEcuCaptionDevice(Trel(), Manager.DeviceCompatible());
  const std::string caption = FormatFormCaption({"Program - 1.0.0.0", false, device, {}});
  EXPECT_EQ(caption, "Program - 1.0.0.0  |  Trel (identity unknown)  |  OBD Adapter: ---");
  // Nor does the program end over product code 0 it never received.
  Checks.ResetForNewConnection();
  // A tick check on the missing identity must neither end the program, call the host nor show any
  // box; each box shown is reported with its text.
  EXPECT_FALSE(Checks.RunTickChecks(false).Terminated);
  EXPECT_TRUE(Host.Calls.empty());
  for (const TMessageBoxRequest& box : UI.Shown) ADD_FAILURE() << box.Text;
}

TEST_F(ConnectionChecksSimTest, TheProposedPanelTypeIsWrittenToTheGasEcu) {
  Connect('K');
  Logic.SetAutoSaveChanges(true);
  TVariable& panel = Trel().UIStateTrel().Var(tvDriverPanelType);
  {
    // StopTimers returns the previous timer state, and RestoreTimers puts it back after the direct
    // write.
    const bool was = Manager.StopTimers();
    panel.SetIntValue(2);
    ASSERT_TRUE(Trel().WriteConfiguration({snAppPanel}));
    Manager.RestoreTimers(was);
  }
  // Answering Yes to the wrong-panel warning must reach the host as a single "panel dialog" call.
  UI.Answers = {mrYes};
  Checks.ShowWrongPanelDialogWarning();
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"panel dialog"});
  // What the ECU holds now.
  const bool was = Manager.StopTimers();
  // The local value is set to 1 before the read, so reading 4 proves the value came from the ECU
  // and differs from the 2 written earlier.
  panel.SetIntValue(1);
  ASSERT_TRUE(Trel().ReadConfiguration({snAppPanel}));
  EXPECT_EQ(panel.IntValue(), 4);
  Manager.RestoreTimers(was);
}

}  // namespace
}  // namespace trel::test
