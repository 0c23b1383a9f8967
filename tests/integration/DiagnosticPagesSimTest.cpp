// The diagnostic pages' models against the simulated gas ECU: the error
// page asks the worker for the errors only while shown, lists what the ECU
// holds with the freeze frame of a row and opens the reactions dialog at a
// row's error; the dialog writes the reactions and reads them back; the
// injectors test page offers its buttons by release and while no test runs.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/DiagnosticCodesPage.h"
#include "app/pages/DiagnosticSettingsDialog.h"
#include "app/pages/GasInjectorsTestPage.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// Fixture whose Connect clears every error in the simulator first, so a test sees only the errors
// and freeze frames it sends. Those are read once, with timers stopped and under the atomic
// section, before any page is built.
class DiagnosticPagesTest : public ::testing::Test {
 protected:
  DiagnosticPagesTest() { ShortTimeouts(Manager); }

  void Connect(sim::TRelease Release, const std::vector<std::string>& Lines = {}) {
    Sim = StartSim(Release);
    ASSERT_EQ(Sim->Control("error clear all"), "OK\n");
    for (const std::string& line : Lines) ASSERT_EQ(Sim->Control(line), "OK\n") << line;
    Logic.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
    Manager.StopTimers();
    const std::lock_guard lock(Manager.AtomicSection());
    ASSERT_TRUE(Module().ReadActualEepromErrors());
    ASSERT_TRUE(Module().GetFreezeFrames());
  }
  TModuleTrel& Module() { return Logic.Modules().ModuleTrel(); }

  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  std::unique_ptr<sim::TSimulator> Sim;
  TManager Manager;
  TLogic Logic{Manager, Common};
};

TEST_F(DiagnosticPagesTest, TheErrorPageListsTheEcuErrorsAndOpensTheDialogAtARow) {
  // Release C is given two errors and a freeze frame for error 24 at 900 rpm. Row 1 therefore has
  // a frame and row 0 has none.
  Connect('C', {"error 3 count 2 present", "error 24 count 1", "freeze 2 24 Rpm=900"});
  TDiagnosticCodesPage page(Logic);
  // Switching the page's thread options on and off must set and clear only the error codes option
  // in the manager.
  page.SetThreadOptions(true);
  EXPECT_TRUE(Manager.ThreadOptions() & ThreadOption(optErrorsCodes));
  page.SetThreadOptions(false);
  EXPECT_FALSE(Manager.ThreadOptions() & ThreadOption(optErrorsCodes));

  page.UpdateUI(true);
  ASSERT_EQ(page.List().Rows.size(), 2u);
  EXPECT_EQ(page.EmptyText(), "");
  EXPECT_TRUE(page.List().ReducerTemperatureWarning);
  EXPECT_FALSE(page.FreezeFramePanel(0).Visible);
  EXPECT_EQ(page.FreezeFramePanel(0).Caption, "No freeze frame");
  const TFreezeFramePanel frame = page.FreezeFramePanel(1);
  ASSERT_TRUE(frame.Visible);
  EXPECT_EQ(frame.Caption, "Freeze frame for selected error:");
  EXPECT_EQ(frame.Lines[1].Value, "900 [r/min]");
  // Index 11 shows "---" because release C predates the gas level reading, matching the closed gas
  // level gate and its 4.0K hint.
  EXPECT_EQ(frame.Lines[11].Value, "---");  // the gas level came with release K
  EXPECT_TRUE(page.TemperaturesAndLoadsGate().Enabled);
  EXPECT_FALSE(page.GasLevelGate().Enabled);
  EXPECT_EQ(page.GasLevelGate().Hint, "Available from version: 4.0K");

  int opened = 0;
  Logic.OnDiagnosticErrorSettings = [&] { ++opened; };
  // The dialog opens only when the command is enabled and the row holds an error; only the third
  // call, on row 1, opens it.
  EXPECT_FALSE(page.OpenReactionsDialog(1, false));  // the command is disabled
  EXPECT_FALSE(page.OpenReactionsDialog(2, true));   // no error in that row
  EXPECT_TRUE(page.OpenReactionsDialog(1, true));
  EXPECT_EQ(opened, 1);
  TDiagnosticSettingsDialog dialog(Logic);
  // The dialog scrolls to the reaction group starting at error 24 from row 1. It does so only
  // once, so the second request returns nullptr.
  const TReactionGroup* group = dialog.ScrollToErrorAction();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->First, 24);
  EXPECT_EQ(dialog.ScrollToErrorAction(), nullptr);  // asked once
}

TEST_F(DiagnosticPagesTest, ColumnsScaleWithTheList) {
  // Widths follow the first argument against the second: at 760 of 760, column 2 is 240; at 1140,
  // column 0 is 60; at 380, column 7 is 75. With a second argument of 0, column 1 is still 78.
  EXPECT_EQ(TDiagnosticCodesPage::ColumnWidths(760, 760)[2], 240);
  EXPECT_EQ(TDiagnosticCodesPage::ColumnWidths(1140, 760)[0], 60);
  EXPECT_EQ(TDiagnosticCodesPage::ColumnWidths(380, 760)[7], 75);
  EXPECT_EQ(TDiagnosticCodesPage::ColumnWidths(500, 0)[1], 78);
}

TEST_F(DiagnosticPagesTest, TheDialogWritesTheReactionsAndReadsThemBack) {
  Connect('K');
  TDiagnosticSettingsDialog dialog(Logic);
  dialog.UpdateUI(true);
  TUIStateTrel& state = Module().UIStateTrel();
  const TReactionGroup& gas = *FindReactionGroup(12);
  const int before = ReactionGroupItem(state, gas);
  // 1 - before turns 0 into 1 and 1 into 0, so the written value always differs from what the ECU
  // held.
  SetReactionGroupItem(state, gas, 1 - before);
  ASSERT_TRUE(dialog.SettingsAction(sbWrite, true));
  // Restoring the local value means only the read back can bring the written value into the state.
  SetReactionGroupItem(state, gas, before);  // forgotten unless read back
  ASSERT_TRUE(dialog.SettingsAction(sbRead, true));
  EXPECT_EQ(ReactionGroupItem(state, gas), 1 - before);
  // The standard action asked without executing still reports true.
  EXPECT_TRUE(dialog.SettingsAction(sbStandard, false));
}

TEST_F(DiagnosticPagesTest, TheInjectorsTestPageNeedsReleaseBAndNoRunningTest) {
  struct TCase {
    sim::TRelease Release;
    bool Running;
    bool Read, Standard, Enabled;
  };
  // Release A offers nothing. Release B allows reading but not standard values. On release K a
  // running test blocks both buttons while the page gate stays enabled.
  const TCase cases[] = {
      {'A', false, false, false, false},
      {'B', false, true, false, true},
      {'K', true, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Release);
    Connect(c.Release);
    if (c.Running) {
      const std::lock_guard lock(Manager.AtomicSection());
      // The test is started on the ECU and the readings reloaded, so the page sees it running.
      ASSERT_TRUE(Module().DoAction(doACT_APP_gasInjectorsTest_START));
      ASSERT_TRUE(Module().GetReadings());
    }
    TGasInjectorsTestPage page(Logic, Common);
    EXPECT_EQ(page.SettingsAction(sbRead, false), c.Read);
    EXPECT_EQ(page.SettingsAction(sbStandard, false), c.Standard);
    EXPECT_EQ(page.PageGate().Enabled, c.Enabled);
    // Where reading is offered, carrying it out must also succeed.
    if (c.Read) {
      EXPECT_TRUE(page.SettingsAction(sbRead, true));
    }
    Logic.InitPort("", false, true);
  }
}

}  // namespace
}  // namespace trel::test
