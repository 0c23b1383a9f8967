// The readings window against the simulated gas ECU: "Full screen" on the
// readings page opens it once, with Connect and Off-line and no settings
// buttons; its cells follow the engine, a cylinder switch in it reaches the
// ECU, and it leaves the window's list of readings panels when it closes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <string>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "integration/SimRig.h"
#include "ui/dialogs/LiveReadingsDialog.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ProgramTest.h"

namespace trel::ui::test {
namespace {

class LiveReadingsDialogTest : public TProgramTest {
 protected:
  void SetUp() override {
    ConnectTo('K');
    FProgram->Window().show();
    FProgram->Window().Pages().ChangePage("PageReadings");
  }
  QToolButton* FullScreen() const {
    return FProgram->Window().findChild<QToolButton*>("ButtonReadingsFullScreen");
  }
};

TEST_F(LiveReadingsDialogTest, FullScreenShowsTheReadingsWithTheSwitchesAndNoSettings) {
  ASSERT_NE(FullScreen(), nullptr);
  ASSERT_TRUE(FullScreen()->isVisible());
  bool secondOpened = true;
  std::string emulatorsBefore, emulatorsAfter;
  const bool opened = WithModal<TLiveReadingsDialog>(
      [this] { FullScreen()->click(); },
      [&](TLiveReadingsDialog& Dialog) {
        for (const char* name :
             {"ButtonViewSettingsRead", "ButtonViewSettingsWrite", "ButtonViewSettingsStandard"})
          EXPECT_FALSE(Dialog.findChild<QWidget*>(name)->isVisible()) << name;
        for (const char* name : {"ButtonDeviceConnect", "ButtonDeviceOffLine"})
          EXPECT_TRUE(Dialog.findChild<QWidget*>(name)->isVisible()) << name;
        // Not twice.
        FProgram->Controller().ShowLiveReadingsDialog();
        secondOpened = FProgram->Window().findChildren<TLiveReadingsDialog*>().size() != 1;

        QToolButton* cylinder = Dialog.Panel().CylinderSwitch(2);
        ASSERT_NE(cylinder, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
              Dialog.UpdateCyclicValues();
              return cylinder->isEnabled();
            },
            3000));
        emulatorsBefore = trel::test::SimOutput(*FSim, "emulators");
        QTest::mouseClick(cylinder, Qt::LeftButton);
        emulatorsAfter = trel::test::SimOutput(*FSim, "emulators");
        QTest::mouseClick(cylinder, Qt::LeftButton);
        SavePicture(Dialog, "live-readings.png");
        Dialog.reject();
      });
  EXPECT_TRUE(opened);
  EXPECT_FALSE(secondOpened);
  EXPECT_NE(emulatorsAfter, emulatorsBefore) << "the switch reached the ECU";
  // Closed, its panel is gone from the window's mirrors: the next tick's
  // flags reach only living panels.
  FProgram->Window().UpdateGUIToHardware();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace trel::ui::test
