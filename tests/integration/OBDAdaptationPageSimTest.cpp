// The OBD adaptation page through the application logic, with the client in
// a simulated gas ECU of release K: Read brings the client's settings and
// the ECU's two adaptation tables; a Write that changes the inversion or
// long-term-trim option the client takes has the ECU clear both tables,
// any other Write (or one the client refuses) leaves them; Standard gives
// the standard settings, off-line too; an older gas ECU beside an adapter
// has no tables to read.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/OBDAdaptationPage.h"
#include "core/Layouts.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"

namespace trel::test {
namespace {

constexpr std::size_t kCells = 25;
constexpr std::uint8_t kActionCommand = 0x04;

class TQuietUI : public IUserInterface {
 public:
  // Answers OK to an OK-only box and otherwise returns the request's own default button, so no
  // dialog waits for input and the page goes on with the choice it proposes by default.
  TModalResult ShowMessageBox(const TMessageBoxRequest& Request) override {
    return Request.Buttons == TMsgDlgButtons::mbOK ? mrOk : Request.DefaultButton;
  }
  // Every input box comes back empty, as if cancelled.
  std::optional<std::string> ShowInputBox(const TInputBoxRequest&) override { return std::nullopt; }
};

class OBDAdaptationPageSim : public ::testing::Test {
 protected:
  OBDAdaptationPageSim() { ShortTimeouts(Manager); }
  // The manager is shut down after each test, including one that stopped at a failed ASSERT.
  void TearDown() override { Manager.Shutdown(); }

  // The gas ECU carrying the client, its tables learnt: 1..24 and -10.
  void ConnectLearnt(const char* Devices = "ecu", bool EcuObd = true, sim::TRelease Ecu = 'K') {
    // StartLine builds the simulated line from the device list, the gas ECU's release and whether
    // that ECU carries the OBD client.
    Sim = StartLine(Devices, Ecu, EcuObd);
    // Release letters compare as chars, so only release C or later gets the learnt tables stored;
    // the release-B case below reads nothing.
    if (Ecu >= 'C') StoreLearnt();
    Logic.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.Connected());
    ASSERT_TRUE(OBD().ModuleCompatible());
    // The worker's polls would read the tables behind the test's back.
    Manager.StopTimers();
  }

  // Each store puts kLearnt into table 29 or 2A from cell 0, and must be answered "OK\n"; the
  // write cases call it again because an earlier case may have cleared the tables.
  void StoreLearnt() {
    for (const char* table : {"29", "2A"})
      ASSERT_EQ(Sim->Control(std::string("store ") + table + " 0 0 " + kLearnt), "OK\n");
  }
  TModuleOBD& OBD() { return Logic.Modules().ModuleOBD(); }
  TModuleTrel& Trel() { return Logic.Modules().ModuleTrel(); }
  // Settings are the UI-state copy the page edits and writes from; the device-state copy holds
  // what the client last reported.
  TVariable& Setting(TOBDStateVar Index) { return OBD().UIStateOBD().Var(Index); }

  // Reads the table as the page holds it, so it changes only after a read and UpdateUI have
  // carried the ECU's values over.
  std::vector<int> Shown(TTrelStateVar Table) {
    std::vector<int> cells;
    for (std::size_t i = 0; i < kCells; ++i)
      cells.push_back(Trel().UIStateTrel().Var(Table, i).IntValue());
    return cells;
  }
  // The table as the simulated ECU holds it.
  std::vector<int> Held(std::uint8_t Code) {
    // Each cell is one byte read from the ECU's store and cast through int8_t, so a byte above 127
    // comes back negative, like the -10 in Learnt's last cell.
    return Sim->WithEcu([Code](sim::TGasEcu& Ecu) {
      std::vector<int> cells;
      for (std::size_t i = 0; i < kCells; ++i)
        cells.push_back(
            static_cast<std::int8_t>(Ecu.Store().Get(Code, 0, static_cast<std::uint16_t>(i), 1)));
      return cells;
    });
  }
  // Action codes the gas ECU was sent since log entry From.
  std::vector<int> GasEcuActions(std::size_t From) {
    std::vector<int> codes;
    // The log is copied once, so entries added while scanning are not counted.
    const std::vector<sim::TLogEntry> log = Sim->Log();
    for (std::size_t i = From; i < log.size(); ++i) {
      const std::vector<std::uint8_t>& request = log[i].Request;
      // A request counts only with more than four bytes, the application preamble first and the
      // action command at index 2; index 3 is then the action code.
      if (request.size() > 4 && request[0] == sim::PreambleAppRequest &&
          request[2] == kActionCommand)
        codes.push_back(request[3]);
    }
    return codes;
  }
  // Counts requests whose command byte is 0x29 or 0x2A, the same codes StoreLearnt fills.
  int TableReads(std::size_t From) {
    int reads = 0;
    const std::vector<sim::TLogEntry> log = Sim->Log();
    for (std::size_t i = From; i < log.size(); ++i)
      if (log[i].Request.size() > 2 && log[i].Request[0] == sim::PreambleAppRequest &&
          (log[i].Request[2] == 0x29 || log[i].Request[2] == 0x2A))
        ++reads;
    return reads;
  }

  static std::vector<int> Learnt() {
    std::vector<int> cells;
    for (int i = 1; i < static_cast<int>(kCells); ++i) cells.push_back(i);
    cells.push_back(-10);
    return cells;
  }
  static constexpr const char* kLearnt = "0102030405060708090A0B0C0D0E0F101112131415161718F6";
  // What both tables hold once the ECU has cleared them.
  const std::vector<int> kZero = std::vector<int>(kCells, 0);

  // Members are built in declaration order, so each constructor argument below is already built;
  // moving one above what it takes would pass a reference to an unbuilt object.
  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TQuietUI UI;
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
  TOBDAdaptationPage Page{Logic};
  // Stays empty until ConnectLearnt, so the off-line part of the Standard test must not use it.
  std::unique_ptr<sim::TSimulator> Sim;
};

TEST_F(OBDAdaptationPageSim, ReadBringsTheSettingsAndBothTables) {
  ConnectLearnt();
  EXPECT_TRUE(Page.SettingsAction(sbRead, false));
  // The log mark comes after the first read, so only the second read's requests are counted.
  const std::size_t from = Sim->Log().size();
  ASSERT_TRUE(Page.SettingsAction(sbRead, true));
  // One request for each of the two tables.
  EXPECT_EQ(TableReads(from), 2);
  Page.UpdateUI(true);
  EXPECT_EQ(Shown(tvOBDAdaptTableB1), Learnt());
  EXPECT_EQ(Shown(tvOBDAdaptTableB2), Learnt());
  // 8 has bit 0x08 set and 0x04 clear: long-term trims controlled, corrections not inverted, which
  // is why no inversion is highlighted.
  EXPECT_EQ(Setting(ovOBDConfig_1_EE).IntValue(), 8);
  EXPECT_EQ(Setting(ovOBDAdaptType).IntValue(), 2);
  EXPECT_EQ(Setting(ovOBDAdaptMinRPM_EE).IntValue(), 1200);
  EXPECT_EQ(Page.TrimWindows()[0], "STFT [%]:   -4   -:-   4");
  EXPECT_FALSE(Page.InversionHighlighted());
  EXPECT_EQ(GasEcuActions(from), std::vector<int>{}) << "reading changes nothing";
}

TEST_F(OBDAdaptationPageSim, TheTablesArePolledOnlyWhileThePageIsShown) {
  ConnectLearnt();
  // Both table bits together; masking the manager's options with them ignores any other option
  // that is set.
  const TThreadOptions tables = ThreadOption(optOBDAdaptTableB1) | ThreadOption(optOBDAdaptTableB2);
  Page.SetThreadOptions(true);
  EXPECT_EQ(Manager.ThreadOptions() & tables, tables);
  Page.SetThreadOptions(false);
  EXPECT_EQ(Manager.ThreadOptions() & tables, TThreadOptions{});
}

struct TWriteCase {
  const char* Name;
  int Config1;  // OBDConfig_1_EE written (the client holds 8)
  int MaxCorr;  // OBDAdaptMaxCorr_EE written (the client holds 10)
  bool Cleared;
};

// 0x04: corrections inverted; 0x08: the adaptation controls the long-term
// trims.
const TWriteCase kWrites[] = {
    {"inversion set", 8 | 0x04, 10, true},    {"long-term trims no longer controlled", 0, 10, true},
    {"both options changed", 0x04, 10, true}, {"another setting only", 8, 15, false},
    {"nothing changed", 8, 10, false},        {"another bit of the same byte", 8 | 0x02, 10, false},
};

TEST_F(OBDAdaptationPageSim, WriteClearsTheTablesOnlyWhenAnOptionTheyDependOnChanged) {
  ConnectLearnt();
  for (const TWriteCase& c : kWrites) {
    SCOPED_TRACE(c.Name);
    // Restores the tables that a previous case, or its write back to standard, may have cleared.
    StoreLearnt();
    ASSERT_TRUE(Page.SettingsAction(sbRead, true));
    Page.UpdateUI(true);
    // For example, 8|0x04 = 12 keeps bit 0x08 and changes 0x04, so the tables are cleared, while
    // 8|0x02 = 10 changes only bit 0x02 and leaves them.
    Setting(ovOBDConfig_1_EE).SetIntValue(c.Config1);
    Setting(ovOBDAdaptMaxCorr_EE).SetIntValue(c.MaxCorr);
    const std::size_t from = Sim->Log().size();
    ASSERT_TRUE(Page.SettingsAction(sbWrite, true));
    // The device-state copy shows the client took the written byte.
    EXPECT_EQ(OBD().DevStateOBD().Var(ovOBDConfig_1_EE).IntValue(), c.Config1);
    Page.UpdateUI(true);
    if (c.Cleared) {
      // Two actions, 37 then 38, in that order.
      EXPECT_EQ(GasEcuActions(from), (std::vector<int>{37, 38}));
      EXPECT_EQ(Held(sim::code::ObdB1), kZero);
      EXPECT_EQ(Held(sim::code::ObdB2), kZero);
      // Read back at once: the page shows them empty.
      EXPECT_EQ(Shown(tvOBDAdaptTableB1), kZero);
      EXPECT_EQ(Shown(tvOBDAdaptTableB2), kZero);
    } else {
      EXPECT_EQ(GasEcuActions(from), std::vector<int>{});
      EXPECT_EQ(Held(sim::code::ObdB1), Learnt());
      EXPECT_EQ(Shown(tvOBDAdaptTableB2), Learnt());
    }
    // The highlight follows bit 0x04 of the byte just written.
    EXPECT_EQ(Page.InversionHighlighted(), (c.Config1 & 0x04) != 0);
    // Back to the client's standard options for the next case.
    Setting(ovOBDConfig_1_EE).SetIntValue(8);
    Setting(ovOBDAdaptMaxCorr_EE).SetIntValue(10);
    // When the case changed an option, this write changes it back and clears the tables again;
    // StoreLearnt at the top of the next case fills them.
    ASSERT_TRUE(Page.SettingsAction(sbWrite, true));
  }
}

TEST_F(OBDAdaptationPageSim, AWriteTheClientRefusesLeavesTheTables) {
  ConnectLearnt();
  ASSERT_TRUE(Page.SettingsAction(sbRead, true));
  // An inversion change that would have cleared both tables if the block were taken.
  Setting(ovOBDConfig_1_EE).SetIntValue(8 | 0x04);
  // No protocol the client knows: it refuses the whole block.
  Setting(ovOBDProtocol_EE).SetIntValue(200);
  const std::size_t from = Sim->Log().size();
  // The refused block returns false and sends no clearing action.
  EXPECT_FALSE(Page.SettingsAction(sbWrite, true));
  EXPECT_EQ(GasEcuActions(from), std::vector<int>{});
  EXPECT_EQ(Held(sim::code::ObdB1), Learnt());
  EXPECT_EQ(Held(sim::code::ObdB2), Learnt());
}

TEST_F(OBDAdaptationPageSim, StandardGivesTheStandardSettingsOnLineAndOffLine) {
  // Moves every setting that Standard resets away from its standard value.
  const auto scramble = [this] {
    Setting(ovOBDConfig_1_EE).SetIntValue(0x04);
    Setting(ovOBDAdaptStFtRange_EE).SetIntValue(9);
    Setting(ovOBDAdaptLtFtRange_EE).SetIntValue(9);
    Setting(ovOBDAdaptMaxCorr_EE).SetIntValue(20);
    Setting(ovOBDAdaptMinRPM_EE).SetIntValue(2000);
    Setting(ovOBDAdaptMinTRed_EE).SetDoubleValue(65);
    Setting(ovOBDAdaptType).SetIntValue(1);
  };
  const auto expectStandard = [this] {
    EXPECT_EQ(Setting(ovOBDConfig_1_EE).IntValue(), 8);
    EXPECT_EQ(Setting(ovOBDAdaptStFtRange_EE).IntValue(), 4);
    EXPECT_EQ(Setting(ovOBDAdaptLtFtRange_EE).IntValue(), 4);
    EXPECT_EQ(Setting(ovOBDAdaptMaxCorr_EE).IntValue(), 10);
    EXPECT_EQ(Setting(ovOBDAdaptMinRPM_EE).IntValue(), 1200);
    EXPECT_DOUBLE_EQ(Setting(ovOBDAdaptMinTRed_EE).DoubleValue(), 50);
    EXPECT_EQ(Setting(ovOBDAdaptType).IntValue(), 2);
    EXPECT_FALSE(Page.InversionHighlighted());
  };

  // Neither connected nor off-line: nothing to act on.
  EXPECT_FALSE(Page.SettingsAction(sbStandard, false));
  EXPECT_FALSE(Page.SettingsAction(sbRead, false));

  Logic.GoOffLine();
  scramble();
  EXPECT_TRUE(Page.InversionHighlighted());
  ASSERT_TRUE(Page.SettingsAction(sbStandard, true));
  expectStandard();
  // Off-line there is no client to read or write.
  EXPECT_FALSE(Page.SettingsAction(sbRead, false));
  EXPECT_FALSE(Page.SettingsAction(sbWrite, false));
  // Off-line there are no gas ECU readings to place on the table.
  EXPECT_EQ(Page.OperatingPoint(), std::nullopt);
  // Leaves off-line mode before ConnectLearnt opens the port.
  Manager.SetOffLineMode(false);

  ConnectLearnt();
  scramble();
  const std::size_t from = Sim->Log().size();
  ASSERT_TRUE(Page.SettingsAction(sbStandard, true));
  expectStandard();
  EXPECT_EQ(Sim->Log().size(), from) << "standard values are not sent by themselves";
}

TEST_F(OBDAdaptationPageSim, TheOperatingPointFollowsTheGasEcusReadings) {
  ConnectLearnt();
  ASSERT_EQ(Sim->Control("reading RealRPM 3500"), "OK\n");
  {
    // GetReadings is called outside the worker, so it runs inside the manager's atomic section
    // like the worker's own steps.
    const std::lock_guard lock(Manager.AtomicSection());
    ASSERT_TRUE(Trel().GetReadings());
  }
  // Copies the fresh readings into the UI state, which OperatingPoint reads.
  Logic.Modules().CopySectionsFromDevState({snAppReadings}, TVariableCopyOptions(vcopyReadOnly));
  const std::optional<TOBDAdaptCell> cell = Page.OperatingPoint();
  ASSERT_TRUE(cell.has_value());
  // 3500 rpm lands in column 3, and the whole cell matches the static mapping fed with the same
  // rpm and the shown average.
  EXPECT_EQ(cell->Column, 3);
  EXPECT_EQ(*cell, TOBDAdaptationPage::OperatingPointCell(
                       3500, Trel().UIStateTrel().Var(tvRealAvgTb).DoubleValue()));
}

TEST_F(OBDAdaptationPageSim, AnOlderGasEcuBesideAnAdapterHasNoTablesToRead) {
  // A release-B gas ECU without the client, with the adapter hosting it.
  ConnectLearnt("ecu,adapter", false, 'B');
  const std::size_t from = Sim->Log().size();
  ASSERT_TRUE(Page.SettingsAction(sbRead, true));
  // The client is found, yet no table request goes out.
  EXPECT_EQ(TableReads(from), 0);
  EXPECT_EQ(Page.OperatingPoint(), std::nullopt);
}

}  // namespace
}  // namespace trel::test
