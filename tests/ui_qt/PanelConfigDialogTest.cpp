// The driver-panel dialog against the simulated gas ECU, opened as the
// readings panel's menu and the connection's panel check open it: the panel type
// turns the pages and the RGB tab; a sensor chosen reaches the ECU with its
// thresholds; a colour edit cancelled keeps the LED's colour and a
// confirmed one is stored; an LED test reaches the panel, whose button
// waits while it runs; below release J the test is refused with the
// version and nothing is sent.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "integration/SimRig.h"
#include "ui/dialogs/ColorSelectDialog.h"
#include "ui/dialogs/PanelConfigDialog.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ProgramTest.h"
#include "ui_qt/SpokenNames.h"

namespace trel::ui::test {
namespace {

using TLed = TDriverPanelDialog::TLed;

// Fixture for the driver-panel dialog against the simulated ECU: ConnectTo connects and shows the
// main window, WithDialog opens the dialog modally and hands it to a check, Choose drives its
// combo boxes as a fitter would, and Written waits for automatic saving before the dialog is
// refreshed from the device state.
class PanelConfigDialogTest : public TProgramTest {
 protected:
  void ConnectTo(char Release) {
    // The base fixture connects to the simulated ECU of the given release; only then is the main
    // window shown.
    TProgramTest::ConnectTo(Release);
    FProgram->Window().show();
  }
  // Opens the dialog through Open (as the connection's panel check does,
  // by default) and hands it to Use.
  bool WithDialog(const std::function<void(TPanelConfigDialog&)>& Use,
                  std::function<void()> Open = {}) {
    TController& controller = FProgram->Controller();
    // The controller must have a handler for showing the dialog, and no driver-panel dialog may be
    // open yet, or the open and closed checks below would prove nothing.
    EXPECT_TRUE(controller.OnShowPanelConfigDialog);
    EXPECT_FALSE(controller.DriverPanelDialogOpen());
    // With no Open given, the dialog is opened the way the connection's panel check opens it.
    if (!Open) Open = [&controller] { controller.ShowPanelConfigDialog(); };
    // WithModal runs Open, whose modal loop blocks; the dialog is handled from the poll timer
    // inside that loop, and the result is false if no TPanelConfigDialog ever became the active
    // modal widget.
    return WithModal<TPanelConfigDialog>(Open, [&](TPanelConfigDialog& Dialog) {
      EXPECT_TRUE(controller.DriverPanelDialogOpen());
      Use(Dialog);
      // Closing the dialog here ends Open's modal loop; without it WithDialog would never return.
      Dialog.done(QDialog::Rejected);
    });
  }
  // The readings panel's "Driver panel configuration..." item.
  void OpenFromReadingsPanel() const {
    auto* panel = FProgram->Window().findChild<TCtlReadingsPanel2*>("ReadingsPanel");
    ASSERT_NE(panel, nullptr);
    // The configuration item is taken to be the last action of the panel's switch menu; triggering
    // it opens the dialog modally, inside WithModal's poll.
    panel->SwitchMenu()->actions().back()->trigger();
  }
  TDevStateTrel& Device() const { return FProgram->Logic().Modules().ModuleTrel().DevStateTrel(); }
  static void Choose(TPanelConfigDialog& Dialog, const char* Combo, const QString& Item) {
    auto* combo = Dialog.findChild<QComboBox*>(Combo);
    ASSERT_NE(combo, nullptr) << Combo;
    const int index = combo->findText(Item);
    ASSERT_GE(index, 0) << Combo << " has no " << Item.toStdString();
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand to run the dialog's handler.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Until the edits are written (automatic saving) and the dialog shows
  // the device state again.
  bool Written(TPanelConfigDialog& Dialog) {
    // Waits up to five seconds for the UI state to lose its modified flag, that is, for automatic
    // saving to write the edits.
    const bool written =
        QTest::qWaitFor([this] { return !FProgram->Logic().UIState().Modified(); }, 5000);
    // The refresh runs even when the wait timed out; the returned flag still reports the timeout.
    Dialog.UpdateUI(true);
    return written;
  }
};

TEST_F(PanelConfigDialogTest, TheTypeTurnsThePagesAndASensorReachesTheEcuWithItsThresholds) {
  ConnectTo('K');
  bool opened = WithDialog(
      [this](TPanelConfigDialog& Dialog) {
        auto* pages = Dialog.findChild<QStackedWidget*>("NtBPanelConfig");
        auto* tabs = Dialog.findChild<QTabWidget*>("PageControlPanel");
        auto* rgb = Dialog.findChild<QWidget*>("TabPanelRgb");
        struct TCase {
          const char* Item;
          const char* Page;
          bool Rgb, Dimming;
        };
        // Each case gives the combo item, the stacked page it should show, whether the RGB tab is
        // visible and whether the light-sensor group is shown.
        const TCase cases[] = {{"Lx7: round, RGB LEDs", "Lx7rgb", true, true},
                               {"..Lx6: uP, round, 5 LEDs", "..Lx6", false, true},
                               {"Lx4: square, 4 LEDs", "Lx4", false, false}};
        for (const TCase& c : cases) {
          Choose(Dialog, "CmBDriverPanelType", c.Item);
          EXPECT_TRUE(Written(Dialog)) << c.Item;
          EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), c.Page);
          EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(rgb)), c.Rgb) << c.Item;
          // isVisibleTo checks against the dialog itself, so the result does not depend on which
          // tab is current.
          EXPECT_EQ(Dialog.findChild<QWidget*>("GrBLightSensor")->isVisibleTo(&Dialog), c.Dimming)
              << c.Item;
        }
        // The last case chosen was the Lx4 panel, so the device's panel type must hold its value.
        EXPECT_EQ(Device().Var(tvDriverPanelType).IntValue(), 1);

        Choose(Dialog, "CmBConfGasLevelSensor", "Sensor 6");
        EXPECT_TRUE(Written(Dialog));
        EXPECT_EQ(Device().Var(tvConfigGasLevelSensor).IntValue(), 6);
        EXPECT_EQ(Device().Var(tvPanelLedThreshold0).IntValue(), 51);
        EXPECT_EQ(Device().Var(tvPanelLedThreshold3).IntValue(), 204);
        EXPECT_EQ(Dialog.findChild<QLabel*>("LblPanelLedThreshold3")->text(), "4.00 V");
        SavePicture(Dialog, "panel-config.png");
      },
      [this] { OpenFromReadingsPanel(); });
  EXPECT_TRUE(opened);
  // Once the modal loop has ended, the controller must no longer report the dialog as open.
  EXPECT_FALSE(FProgram->Controller().DriverPanelDialogOpen());
}

// What a screen reader hears on each tab of an RGB panel and of a
// fixed-colour one.
TEST_F(PanelConfigDialogTest, EveryControlOfEachTabHasANameOfItsOwn) {
  ConnectTo('K');
  bool opened = WithDialog([](TPanelConfigDialog& Dialog) {
    auto* tabs = Dialog.findChild<QTabWidget*>("PageControlPanel");
    // One panel type with RGB LEDs and one with fixed colours, so both tab sets are checked.
    for (const char* type : {"Lx7: round, RGB LEDs", "Lx5: round, 5 LEDs"}) {
      Choose(Dialog, "CmBDriverPanelType", type);
      // The GUI is refreshed straight from the hardware state, so the tabs match the chosen type
      // without waiting for saving.
      Dialog.UpdateGUIToHardware();
      for (int tab = 0; tab < tabs->count(); ++tab) {
        // Hidden tabs, such as the RGB tab on the fixed-colour panel, are skipped.
        if (!tabs->isTabVisible(tab)) continue;
        tabs->setCurrentIndex(tab);
        int controls = 0;
        for (const std::string& fault : NamingFaults(Dialog, &controls))
          ADD_FAILURE() << type << ", tab " << tab << ": " << fault;
        EXPECT_GT(controls, 10) << type << ", tab " << tab;
        // The picture name takes the type's first three characters and the tab index, for example
        // panel-config-Lx7-0.png.
        SavePicture(Dialog, "panel-config-" + std::string(type).substr(0, 3) + "-" +
                                std::to_string(tab) + ".png");
      }
    }
  });
  EXPECT_TRUE(opened);
}

TEST_F(PanelConfigDialogTest, AColourCancelledKeepsTheLedAndAConfirmedOneIsStored) {
  ConnectTo('K');
  bool opened = WithDialog([this](TPanelConfigDialog& Dialog) {
    Choose(Dialog, "CmBDriverPanelType", "Lx7: round, RGB LEDs");
    // Only the user-defined scheme makes the LED colour shapes take a colour.
    Choose(Dialog, "Lx7RgbCmBColorSchema", "User defined colors");
    EXPECT_TRUE(Written(Dialog));
    auto* tabs = Dialog.findChild<QTabWidget*>("PageControlPanel");
    tabs->setCurrentWidget(Dialog.findChild<QWidget*>("TabPanelRgb"));
    auto* shape = Dialog.findChild<QToolButton*>("Lx7RgbShpLedState");
    ASSERT_TRUE(shape->isEnabled()) << "the user scheme takes colours";
    const std::int32_t before = Dialog.Model().LedColour(TLed::State);
    const QString look = shape->styleSheet();
    std::string rgb;
    // Clicks the LED's shape, sets Colour in the colour dialog that opens, records its RGB label,
    // then accepts or rejects it; true when the colour dialog appeared.
    const auto pick = [&](std::int32_t Colour, bool Confirm) {
      return WithModal<TColorSelectDialog>(
          [shape] { shape->click(); },
          [&](TColorSelectDialog& Select) {
            Select.SetColour(Colour);
            rgb = Select.findChild<QLabel*>("LabelRgb")->text().toStdString();
            if (Confirm)
              Select.accept();
            else
              Select.reject();
          });
    };
    ASSERT_TRUE(pick(0x3010F0, false));
    // The label lists the colour's bytes from the lowest: 0xF0 is 240, 0x10 is 16, 0x30 is 48.
    EXPECT_EQ(rgb, "RGB: (240,16,48)");
    EXPECT_EQ(Dialog.Model().LedColour(TLed::State), before);
    EXPECT_EQ(shape->styleSheet(), look);
    // A cancelled edit leaves nothing modified, so there is nothing for automatic saving to write.
    EXPECT_FALSE(FProgram->Logic().UIState().Modified());

    ASSERT_TRUE(pick(0x3010F0, true));
    EXPECT_EQ(Dialog.Model().LedColour(TLed::State), 0x3010F0);
    EXPECT_TRUE(Written(Dialog));
    // The confirmed colour reaches the device unchanged once it is saved.
    EXPECT_EQ(Device().Var(tvPanelRgbLedState).IntValue(), 0x3010F0);
    EXPECT_NE(shape->styleSheet(), look);
    SavePicture(Dialog, "panel-config-rgb.png");
  });
  EXPECT_TRUE(opened);
}

TEST_F(PanelConfigDialogTest, AnLedTestReachesThePanelAndItsButtonWaitsWhileItRuns) {
  ConnectTo('K');
  bool opened = WithDialog([this](TPanelConfigDialog& Dialog) {
    Choose(Dialog, "CmBDriverPanelType", "Lx7: round, RGB LEDs");
    EXPECT_TRUE(Written(Dialog));
    auto* bright = Dialog.findChild<QToolButton*>("Lx7RgbBtnTestBright");
    ASSERT_TRUE(bright->isEnabled());
    // The button's disabled state is expected to come back from the device with the readings, not
    // to be set by the click.
    bright->click();
    // The panel's flag comes back with the readings and holds the button.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Each poll forces the binding events and the dialog's cyclic update, so the panel's
          // flag reaches the button.
          FProgram->Logic().ForceBindingEvents({});
          Dialog.UpdateCyclicValues();
          return !bright->isEnabled();
        },
        3000));
    // Only the running test's button waits; the dark test stays available.
    EXPECT_TRUE(Dialog.findChild<QToolButton*>("Lx7RgbBtnTestDark")->isEnabled());

    // In the debug view the panel's own information is read on request.
    QWidget* info = Dialog.findChild<QWidget*>("GrBPanelLinInfo");
    EXPECT_TRUE(info->isHidden());
    TController& controller = FProgram->Controller();
    // Both actions are enabled by hand before the debug view is switched on.
    for (const char* action : {"ActShowDebugUI", "ActGetLinPanelInfo"})
      controller.Action(action).SetEnabled(true);
    controller.Action("ActShowDebugUI").SetChecked(true);
    // The refresh applies the debug view, which shows the panel information group.
    Dialog.UpdateGUIToHardware();
    EXPECT_FALSE(info->isHidden());
    Dialog.findChild<QToolButton*>("BtnGetLinPanelInfo")->click();
    auto* requests = Dialog.findChild<QLabel*>("LbldPanelRequestsCounter");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          Dialog.UpdateCyclicValues();
          // The request counter is read on each cyclic update until it shows the expected count or
          // three seconds pass.
          return requests->text() == "17";
        },
        3000))
        << requests->text().toStdString();
  });
  EXPECT_TRUE(opened);
  // On release K no version refusal may have been shown at any point.
  EXPECT_EQ(FUI.AllShown().find("Available from version"), std::string::npos) << FUI.AllShown();
}

TEST_F(PanelConfigDialogTest, BelowReleaseJTheLedTestIsRefusedWithTheVersion) {
  // Release H lies below J, so the LED tests must be refused.
  ConnectTo('H');
  bool opened = WithDialog([this](TPanelConfigDialog& Dialog) {
    EXPECT_FALSE(Dialog.findChild<QWidget*>("TabPanelRgb")->isEnabled());
    // PanelAction returns false for the refused test, and the refusal names the version it needs.
    EXPECT_FALSE(Dialog.Model().PanelAction(TDriverPanelDialog::TPanelAction::TestBright, "Test"));
    EXPECT_NE(FUI.AllShown().find("Available from version: 4.0J"), std::string::npos)
        << FUI.AllShown();
    // The buzzer test needs no release.
    EXPECT_TRUE(Dialog.Model().PanelAction(TDriverPanelDialog::TPanelAction::BuzzerTest, "Test"));
  });
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace trel::ui::test
