// The gas ECU configuration pages in the main window: every control of the
// binding table sits on a page of each layout and binds without error; the
// pressure sensor's input list shows and stores "Disabled" as 255; a control
// of a later release is disabled with its hint; and against the simulated
// ECU, options of five binding kinds changed on the pages reach the ECU
// under automatic saving, as trelctl reads them back on a fresh connection.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/pages/ConfigurationBindings.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "integration/SimRig.h"
#include "integration/TrelctlRun.h"
#include "ui/dialogs/BanksConfigDialog.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ProgramTest.h"

namespace trel::ui::test {
namespace {

const char* const kCompact[] = {"PageConfigBasic", "PageConfigStrategies"};
const char* const kSimple[] = {"PageConfigCarParams", "PageConfigGasECUParams",
                               "PageConfigStrategiesParams", "PageConfigAdvancedParams"};

class ConfigurationPagesTest : public TProgramTest {
 protected:
  TPageTree& Pages() const { return FProgram->Window().Pages(); }
  TUIStateTrel& State() const { return FProgram->Logic().Modules().ModuleTrel().UIStateTrel(); }
  template <class T = QWidget>
  T* Find(const char* Page, const char* Name) const {
    return Pages().ContentPanel(Page)->findChild<T*>(Name);
  }
  void Show(const char* Page) {
    Pages().SetPageVisible(Page, true);
    Pages().ChangePage(Page);
    FProgram->Window().show();
    ASSERT_EQ(Pages().ActivePageName(), Page);
  }
  void Tick() const {
    FProgram->Logic().ForceBindingEvents({});
    QCoreApplication::processEvents();
  }
};

TEST_F(ConfigurationPagesTest, EveryBoundControlSitsOnAPageOfEachLayout) {
  StartProgram();
  // The ignition type has its own names in each layout.
  const std::set<std::string> compactOnly{"CmBConfIgnitionSystem"};
  const std::set<std::string> simpleOnly{"CmBConfIgnitionSystemDivider"};
  for (const TConfigBindingRow& row : ConfigurationBindings()) {
    const std::string name(row.Control);
    int compact = 0, simple = 0;
    for (const char* page : kCompact) compact += Find(page, name.c_str()) != nullptr;
    for (const char* page : kSimple) simple += Find(page, name.c_str()) != nullptr;
    EXPECT_EQ(compact, simpleOnly.count(name) ? 0 : 1) << name;
    EXPECT_EQ(simple, compactOnly.count(name) ? 0 : 1) << name;
  }
  std::vector<const char*> all(std::begin(kCompact), std::end(kCompact));
  all.insert(all.end(), std::begin(kSimple), std::end(kSimple));
  // On a wide screen the groups stand side by side (pictures for a look).
  FProgram->Window().resize(1400, 900);
  for (const char* page : all) {
    Show(page);
    Tick();
    EXPECT_FALSE(Find(page, "NotAvailableNotice")->isVisible()) << page;
    SavePicture(FProgram->Window(), std::string(page) + ".png");
  }
  EXPECT_EQ(FProgram->Logic().Bindings().BindingErrorsCount(), 0);
  EXPECT_EQ(FProgram->Logic().Bindings().BindingExceptionsCount(), 0);
}

TEST_F(ConfigurationPagesTest, ThePressureSensorInputShowsAndStoresDisabledAs255) {
  StartProgram();
  Show("PageConfigGasECUParams");
  auto* combo = Find<QComboBox>("PageConfigGasECUParams", "CmBPressureSensorInputType");
  ASSERT_NE(combo, nullptr);
  TVariable& input = State().Var(tvConfigPressureSensorInputType);
  State().Var(tvConfigPressureSensor).SetIntValue(2);
  input.SetIntValue(255);
  Tick();
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(combo->currentText(), "Disabled");
  combo->setCurrentIndex(3);
  EXPECT_EQ(input.IntValue(), 3);
  combo->setCurrentIndex(0);
  EXPECT_EQ(input.IntValue(), 255);
  // Another sensor has no such input: the page disables it, after the
  // update that showed the sensor.
  input.SetIntValue(3);
  State().Var(tvConfigPressureSensor).SetIntValue(1);
  Tick();
  EXPECT_TRUE(QTest::qWaitFor([&input] { return input.IntValue() == 255; }, 1000));
  EXPECT_FALSE(Find("PageConfigGasECUParams", "PnlPressureSensorOptions")->isEnabled());
  SavePicture(*Pages().ContentPanel("PageConfigGasECUParams")->window(), "config_gas.png");
}

TEST_F(ConfigurationPagesTest, AControlOfALaterReleaseIsDisabledWithItsHint) {
  ConnectTo('E');
  Show("PageConfigGasECUParams");
  Tick();
  auto* merge = Find<QCheckBox>("PageConfigGasECUParams", "ChBAutoConfigDriveGasInjFromRpm");
  ASSERT_NE(merge, nullptr);
  EXPECT_FALSE(merge->isEnabled());
  EXPECT_EQ(merge->toolTip(), "Available from version: 4.0H");
  auto* start = Find<QCheckBox>("PageConfigCarParams", "ChBConfEngineStartStop");
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(Find("PageConfigCarParams", "ChBConfEngineMazda")->isEnabled());
}

TEST_F(ConfigurationPagesTest, EditsOfEachKindReachTheEcuAndReadBackOnAFreshConnection) {
  ConnectTo('K');
  // Index + 1, a value list, a check box, a text list, the disabled item,
  // a track bar.
  Show("PageConfigCarParams");
  Find<QComboBox>("PageConfigCarParams", "CmBConfInjectionSystem")->setCurrentIndex(2);
  Find<QCheckBox>("PageConfigCarParams", "ChBConfEngineTurbo")->click();
  Show("PageConfigGasECUParams");
  auto* pressure = Find<QComboBox>("PageConfigGasECUParams", "CmBConfWorkingPressure");
  pressure->setCurrentIndex(pressure->findText("1.4"));
  auto* rpm = Find<QComboBox>("PageConfigGasECUParams", "CmBConfSwitchingRpm");
  rpm->setCurrentIndex(rpm->findText("600"));
  Find<QComboBox>("PageConfigGasECUParams", "CmBConfFuelOverlapCycles")->setCurrentIndex(3);
  Show("PageConfigStrategiesParams");
  Find<QSlider>("PageConfigStrategiesParams", "TrBConfAccelerationCorrect")->setValue(7);
  // Automatic saving writes each edit; none is left unsent.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !FProgram->Logic().UIState().Modified(); }, 5000))
      << FUI.AllShown();
  const bool turbo = (State().Var(tvConfigBasicBitOptions).IntValue() & 0x08) != 0;
  EXPECT_TRUE(turbo);
  FProgram->Finish();
  FProgram.reset();

  const trel::test::TRun run = trel::test::Trelctl(
      "config get ConfigInjectionSystem ConfigWorkingPressure ConfigSwitchingRpm "
      "ConfigFuelOverlapCycles ConfigBasicBitOptions ConfigAccelerationCorrect --json --port " +
      FSim->PortPath());
  ASSERT_EQ(run.Code, 0) << run.Err;
  const auto sections = nlohmann::json::parse(run.Out)["sections"];
  EXPECT_EQ(sections["AppBasic"]["ConfigInjectionSystem"]["value"], 3);
  EXPECT_DOUBLE_EQ(sections["AppBasic"]["ConfigWorkingPressure"]["value"].get<double>(), 1.4);
  EXPECT_EQ(sections["AppBasic"]["ConfigSwitchingRpm"]["value"], 600);
  EXPECT_EQ(sections["AppBasic"]["ConfigFuelOverlapCycles"]["value"], 3);
  EXPECT_EQ(sections["AppBasic"]["ConfigBasicBitOptions"]["value"].get<int>() & 0x08, 0x08);
  EXPECT_DOUBLE_EQ(sections["AppStrategies"]["ConfigAccelerationCorrect"]["value"].get<double>(),
                   7);
}

// "Banks..." opens the banks dialog: a cylinder put on bank 2 reaches the
// ECU under automatic saving, the bank lines follow, and the cylinders
// beyond the engine's count have no box to tick.
TEST_F(ConfigurationPagesTest, TheBanksDialogPutsACylinderOnBank2) {
  ConnectTo('K');
  Show("PageConfigGasECUParams");
  Tick();
  auto* banks = Find<QToolButton>("PageConfigGasECUParams", "BtnConfGasInjectorsBanks");
  ASSERT_NE(banks, nullptr);
  EXPECT_TRUE(banks->isVisible());
  std::string bank1, bank2;
  bool cylinder8 = true, written = false, closed = false;
  const bool opened = WithModal<TBanksConfigDialog>(
      [banks] { banks->click(); },
      [&](TBanksConfigDialog& Dialog) {
        Dialog.findChild<QCheckBox*>("CheckBank2Injector2")->click();
        Dialog.UpdateCyclicValues();
        bank1 = Dialog.findChild<QLabel*>("LabelBank1")->text().toStdString();
        bank2 = Dialog.findChild<QLabel*>("LabelBank2")->text().toStdString();
        cylinder8 = Dialog.findChild<QCheckBox*>("CheckBank2Injector8")->isEnabled();
        SavePicture(Dialog, "banks.png");
        // Automatic saving writes the edit; until it has, the dialog stays.
        written = QTest::qWaitFor([this] { return !FProgram->Logic().UIState().Modified(); }, 5000);
        Dialog.reject();
        closed = QTest::qWaitFor([&Dialog] { return !Dialog.isVisible(); }, 2000);
        if (!closed) Dialog.done(QDialog::Rejected);
      });
  ASSERT_TRUE(opened);
  EXPECT_TRUE(written);
  EXPECT_TRUE(closed);
  EXPECT_EQ(bank1, "BANK 1 (Inj: 1, 3, 4)");
  EXPECT_EQ(bank2, "BANK 2 (Inj: 2)");
  EXPECT_FALSE(cylinder8) << "a four-cylinder engine";
  const auto& device = FProgram->Logic().Modules().ModuleTrel().DevStateTrel();
  EXPECT_EQ(device.Var(tvBankInjectorBits).IntValue() & 0x02, 0x02);
}

}  // namespace
}  // namespace trel::ui::test
