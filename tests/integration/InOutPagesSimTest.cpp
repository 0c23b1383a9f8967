// The in/out control page and the emulation pages through the application
// logic with the simulated unit on the gas ECU: the 12 V modes a release
// allows and the chosen one written; an emulation page's Write sending the
// settings, then both threshold tables, and its Read bringing them back;
// with a gas ECU below release F the tables are left alone and their
// editors are off.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/InOutEmulationPage.h"
#include "app/pages/InOutPage.h"
#include "devices/aio/ModuleAIO.h"

namespace trel::test {
namespace {

// Connects the application logic to a simulator the caller owns. The caller must declare that
// simulator before the rig so that it outlives the rig.
struct TPagesRig {
  explicit TPagesRig(sim::TSimulator& Sim) {
    ShortTimeouts(Manager);
    Logic.InitPort(Sim.PortPath(), true, true);
  }
  // The manager is shut down before the members it works with are destroyed.
  ~TPagesRig() { Manager.Shutdown(); }
  TModuleAIO& AIO() { return Logic.Modules().ModuleAIO(); }
  // UI gives the screen-side copy of a unit variable, and Dev gives the copy last sent to or read
  // from the device.
  TVariable& UI(TAIOStateVar V) { return AIO().UIStateAIO().Var(V); }
  TVariable& Dev(TAIOStateVar V) { return AIO().DevStateAIO().Var(V); }

  TTempDir dir;
  TAppFolderRoots roots = ProgramRootsIn(dir.Path());
  TPolicyUserInterface UI_;
  TNullSystemShell Shell;
  TCommon Common{UI_, Shell, roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
};

// The unit's settings and table writes in the order they were sent.
std::vector<int> AIOWrites(const sim::TSimulator& Sim) {
  std::vector<int> commands;
  // Only the third request byte is matched. 0xD3 is the settings write, and 0xD5 and 0xD7 are the
  // two table writes, as the tests expect them in that order.
  for (const auto& entry : Sim.Log())
    if (entry.Request.size() > 2 &&
        (entry.Request[2] == 0xD3 || entry.Request[2] == 0xD5 || entry.Request[2] == 0xD7))
      commands.push_back(entry.Request[2]);
  return commands;
}

// 0xD4 and 0xD6 are the two threshold-table reads.
std::vector<int> AIOTableReads(const sim::TSimulator& Sim) {
  std::vector<int> commands;
  for (const auto& entry : Sim.Log())
    if (entry.Request.size() > 2 && (entry.Request[2] == 0xD4 || entry.Request[2] == 0xD6))
      commands.push_back(entry.Request[2]);
  return commands;
}

TEST(InOutPagesSim, Out12vModesByTheGasEcusRelease) {
  auto sim = StartLine("ecu", 'H', false, 'C', true);
  TPagesRig rig(*sim);
  ASSERT_TRUE(rig.AIO().ModuleCompatible());
  TPageInOut page(rig.Logic);
  // Mode 5 needs a newer gas ECU than release H, so the page refuses it with one message, and the
  // screen value stays at 1.
  EXPECT_FALSE(page.ChooseOut12vMode(5));
  ASSERT_EQ(rig.UI_.Shown().size(), 1u);
  EXPECT_EQ(rig.UI_.Shown()[0].Text,
            "Cut off fuel pump on gas\r\n\r\nThis option is available from version: 4.0I");
  EXPECT_EQ(rig.UI(avOut12vType).IntValue(), 1);
  ASSERT_TRUE(page.ChooseOut12vMode(4));
  EXPECT_TRUE(page.Out12vLimitVisible());
  ASSERT_TRUE(page.ChooseOut12vLimit(6));
  ASSERT_TRUE(page.SettingsAction(sbWrite, true));
  // The list choices 4 and 6 arrive in the device as type 5 and parameter 60.
  EXPECT_EQ(rig.Dev(avOut12vType).IntValue(), 5);
  EXPECT_EQ(rig.Dev(avOut12vParam1).IntValue(), 60);
  EXPECT_EQ(page.Out12vLamp().Text, "0");
}

TEST(InOutPagesSim, EmulationWriteSendsSettingsThenBothTablesAndReadBringsThemBack) {
  auto sim = StartLine("ecu", 'K', false, 'C', true);
  TPagesRig rig(*sim);
  ASSERT_TRUE(rig.AIO().ModuleCompatible());
  TPageInOutEmulation page(rig.Logic, 2);
  ASSERT_TRUE(page.RectangularGate().Enabled);
  ASSERT_TRUE(page.ChooseInputType(2));
  ASSERT_TRUE(page.ChooseEmulationType(1));
  ASSERT_EQ(page.Pick(2.5, 2.5), 1);
  ASSERT_TRUE(page.Drag(2.0, 3.1));
  // Selects columns 10 to 11 of rows 2 to 3 in table 2, so cells (2,10) and (3,11) get 0.72 and
  // row 1 is left out.
  ASSERT_TRUE(page.SelectCells(10, 2, 11, 3));
  ASSERT_TRUE(page.SetSelectedThreshold(0.72));
  rig.UI(AIOThreshold(1, 0, 0)).SetDoubleValue(0.3);
  // Writes made while connecting are skipped, and only those from this Write are compared.
  const std::size_t before = AIOWrites(*sim).size();
  ASSERT_TRUE(page.SettingsAction(sbWrite, true));
  const std::vector<int> writes = AIOWrites(*sim);
  EXPECT_EQ(std::vector<int>(writes.begin() + static_cast<long>(before), writes.end()),
            (std::vector<int>{0xD3, 0xD5, 0xD7}));

  // The screen's values go; Read brings the device's back.
  ASSERT_TRUE(page.SettingsAction(sbStandard, true));
  // After the standard settings, table 1's first cell is set to 0.5. Read must replace it with the
  // 0.3 that was written before.
  rig.UI(AIOThreshold(1, 0, 0)).SetDoubleValue(0.5);
  EXPECT_NEAR(rig.UI(AIOThreshold(2, 3, 11)).DoubleValue(), 0.5, 1e-9);
  ASSERT_TRUE(page.SettingsAction(sbRead, true));
  EXPECT_EQ(rig.UI(avLam2EmulationType).IntValue(), aioEmuLinear);
  EXPECT_NEAR(rig.UI(avLam2EmuModelPoints_1_X).DoubleValue(), 2.0, 1e-9);
  EXPECT_NEAR(rig.UI(avLam2EmuModelPoints_1_Y).DoubleValue(), 3.1, 1e-9);
  for (auto [row, col] : {std::pair{2, 10}, std::pair{3, 11}})
    EXPECT_NEAR(rig.UI(AIOThreshold(2, row, col)).DoubleValue(), 0.72, 1e-9) << row << col;
  // Cell (1,10) lies outside the selection, so it keeps the 0.5 it held before Read.
  EXPECT_NEAR(rig.UI(AIOThreshold(2, 1, 10)).DoubleValue(), 0.5, 1e-9);
  EXPECT_NEAR(rig.UI(AIOThreshold(1, 0, 0)).DoubleValue(), 0.3, 1e-9);
  EXPECT_TRUE(rig.Manager.SessionCommandErrors().empty());
}

TEST(InOutPagesSim, BelowReleaseFTheTablesAreLeftAloneAndTheirEditorsOff) {
  auto sim = StartLine("ecu", 'E', false, 'C', true);
  TPagesRig rig(*sim);
  ASSERT_TRUE(rig.AIO().ModuleCompatible());
  // Release E is below F, so the connection itself has not read the tables.
  EXPECT_TRUE(AIOTableReads(*sim).empty()) << "not with the connection either";
  TPageInOutEmulation page(rig.Logic, 1);
  const TReleaseGate gate = page.RectangularGate();
  EXPECT_FALSE(gate.Enabled);
  EXPECT_EQ(gate.Hint, "Available from version: 4.0F");
  page.SelectCells(0, 0, 0, 0);
  EXPECT_FALSE(page.SetSelectedThreshold(0.8));
  ASSERT_TRUE(page.ChooseInputType(1));
  const std::size_t before = AIOWrites(*sim).size();
  // Both Write and Read are run, but only the settings write may appear, and no table read.
  ASSERT_TRUE(page.SettingsAction(sbWrite, true));
  ASSERT_TRUE(page.SettingsAction(sbRead, true));
  const std::vector<int> writes = AIOWrites(*sim);
  EXPECT_EQ(std::vector<int>(writes.begin() + static_cast<long>(before), writes.end()),
            (std::vector<int>{0xD3}));
  EXPECT_TRUE(AIOTableReads(*sim).empty());
  EXPECT_EQ(rig.Dev(AIOAt(avAnalogInputType, 0)).IntValue(), AIO_TYPE_IN1_Lambda_0_1V);
}

}  // namespace
}  // namespace trel::test
