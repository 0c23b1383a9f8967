// The main window off-line: pages found by name, tabs that refuse to
// change, the configuration layouts with their shortcuts, the port caption,
// the tabs the view allows, where the readings panel sits, the menu texts
// beside their shortcuts, the lock commands, and a window that fits the
// screen with its frame.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/TempDir.h"
#include "app/controller/Controller.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui/window/QtActions.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {
namespace {

using trel::test::TTempDir;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FProgram = MakeProgram(FUI, FShell, FDir.Path());
    FProgram->Start();
  }
  void TearDown() override {
    FProgram->Finish();
    FProgram.reset();
  }

  TFormMainTrelMorlo& Window() const { return FProgram->Window(); }
  TPageTree& Pages() const { return Window().Pages(); }
  TController& Controller() const { return FProgram->Controller(); }
  QString Shortcut(const char* Action) const {
    return Window().QtActions()[Action]->shortcut().toString();
  }

  TTempDir FDir;
  TScriptedUserInterface FUI;
  TNullSystemShell FShell;
  std::unique_ptr<TProgram> FProgram;
};

TEST_F(MainWindowTest, StartsOffLineWithThePlaceholdersInTheCaption) {
  EXPECT_TRUE(QTest::qWaitFor([this] { return Window().StatusText() == "OFF-LINE mode"; }, 2000));
  EXPECT_TRUE(Window().QtActions()["ActDeviceOffLine"]->isChecked());
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return Window().Caption().ends_with("  |  GAS ECU: ---  |  OBD Adapter: ---"); },
      2000))
      << Window().Caption();
}

TEST_F(MainWindowTest, EveryBoundControlOfTheWindowTakesItsValue) {
  FProgram->Logic().ForceBindingEvents({});
  EXPECT_EQ(FProgram->Logic().Bindings().BindingErrorsCount(), 0);
  auto* corrections = Window().findChild<QWidget*>("GroupActualCorrections");
  ASSERT_NE(corrections, nullptr);
  auto* pressure = corrections->findChild<QLabel*>("LabelActualCorr_RealActualPsysCorrVal");
  ASSERT_NE(pressure, nullptr);
  EXPECT_TRUE(pressure->text().startsWith("Pressure: ")) << pressure->text().toStdString();
}

TEST_F(MainWindowTest, PagesAreFoundByNameThroughTheirTabs) {
  for (const char* page : {"PageWorkshop", "PageModel", "PageReadings", "PageRecorder",
                           "PageConfigCarParams", "PageDiagnosticInjsTest"}) {
    Pages().ChangePage(page);
    EXPECT_EQ(Pages().ActivePageName(), page);
  }
  EXPECT_THROW(Pages().ChangePage("PageNowhere"), std::logic_error);
  // A page action goes the same way.
  Window().QtActions()["ActConfigAutoSetup"]->trigger();
  EXPECT_EQ(Pages().ActivePageName(), "PageAutoSetup");
}

TEST_F(MainWindowTest, EveryLeafShowsANoticeUntilItsPageIsBuilt) {
  for (const TPageTreeRow& row : PageTreeRows()) {
    QWidget* content = Pages().ContentPanel(row.PageName);
    ASSERT_NE(content, nullptr) << row.PageName;
    auto* notice = content->findChild<QLabel*>("NotAvailableNotice");
    ASSERT_NE(notice, nullptr) << row.PageName;
    EXPECT_TRUE(notice->text().contains("not available yet")) << row.PageName;
  }
}

TEST_F(MainWindowTest, AVetoedTabChangeKeepsThePage) {
  Pages().ChangePage("PageDiagnosticInjsTest");
  bool allow = false;
  FProgram->Logic().OnCanChangePage = [&allow] { return allow; };
  Pages().setCurrentIndex(0);  // as a click on "Readings"
  EXPECT_EQ(Pages().ActivePageName(), "PageDiagnosticInjsTest");
  allow = true;
  Pages().setCurrentIndex(0);
  EXPECT_EQ(Pages().ActivePageName(), "PageReadings");
}

TEST_F(MainWindowTest, CompactLayoutTakesF7AndF8AndLeavesTheParameterPages) {
  Pages().ChangePage("PageConfigGasECUParams");
  EXPECT_EQ(Shortcut("ActPageConfigCarParams"), "F7");
  EXPECT_EQ(Shortcut("ActPageConfigGasECUParams"), "F8");
  EXPECT_FALSE(Pages().PageVisible("PageConfigBasic"));

  FProgram->Config().FConfigPageLayout = CFGPAGE_LAYOUT_COMPACT;
  Window().ApplyPreferences();
  EXPECT_EQ(Pages().ActivePageName(), "PageConfigBasic");
  EXPECT_EQ(Shortcut("ActConfigBasic"), "F7");
  EXPECT_EQ(Shortcut("ActConfigStrategies"), "F8");
  EXPECT_EQ(Shortcut("ActPageConfigCarParams"), "");
  EXPECT_FALSE(Pages().PageVisible("PageConfigGasECUParams"));
  EXPECT_FALSE(Window().QtActions()["ActPageConfigGasECUParams"]->isVisible());

  FProgram->Config().FConfigPageLayout = CFGPAGE_LAYOUT_SIMPLE;
  Window().ApplyPreferences();
  EXPECT_EQ(Pages().ActivePageName(), "PageConfigCarParams");
}

TEST_F(MainWindowTest, CorrectionsAreAPageOfTheirOwnUnlessTheAdapterWorksAlone) {
  EXPECT_EQ(Shortcut("ActPageLinearCorrs"), "F11");
  EXPECT_EQ(Shortcut("ActCalibrationCorrections"), "");
  EXPECT_FALSE(Window().QtActions()["ActCalibrationCorrections"]->isVisible());
}

TEST_F(MainWindowTest, AMissingConfiguredPortIsMarkedWhileNoDeviceIsConnected) {
  FProgram->Manager().SetConfiguredPort((FDir.Path() / "gone").string());
  Window().DevicePortUpdatePerform();
  EXPECT_EQ(Window().PortText(), "Port: " + (FDir.Path() / "gone").string() + " (?)");
}

TEST_F(MainWindowTest, TheViewDecidesTheInOutAndOBDTabsAndAHiddenTabIsLeft) {
  struct TCase {
    TWindowView View;
    bool InOut, OBD;
  };
  const TCase cases[] = {
      {wvDevicePro_G, true, true}, {wvDevicePlus, true, false}, {wvDeviceStandard, false, false}};
  Controller().SetWindowView(wvDevicePro_G);
  Pages().ChangePage("PageInOut");
  for (const TCase& c : cases) {
    Controller().SetWindowView(c.View);
    EXPECT_EQ(Pages().MainTabVisible("In/Out"), c.InOut) << c.View;
    EXPECT_EQ(Pages().MainTabVisible("OBD"), c.OBD) << c.View;
    EXPECT_EQ(Window().QtActions()["ActOBDLiveData"]->isVisible(), c.OBD) << c.View;
  }
  // The in/out tab went while it was shown: the readings page took over.
  EXPECT_EQ(Pages().ActivePageName(), "PageReadings");
}

TEST_F(MainWindowTest, TheReadingsPanelSitsOnTheChosenSide) {
  auto* layout = qobject_cast<QHBoxLayout*>(Window().centralWidget()->layout());
  ASSERT_NE(layout, nullptr);
  QWidget* panel = Window().ReadingsPanel();
  EXPECT_EQ(layout->indexOf(panel), 1);  // right, as stored by default
  FProgram->Config().FReadingsPanelLayout = READPNL_LAYOUT_LEFT;
  Window().ApplyPreferences();
  EXPECT_EQ(layout->indexOf(panel), 0);
}

// Preferences offers the fast speeds by name; the choice is stored and
// reaches the manager for the next switch of the link and of an update.
TEST_F(MainWindowTest, PreferencesChooseTheFastSpeeds) {
  QAction* open = nullptr;
  for (QAction* action : Window().findChildren<QAction*>())
    if (action->text().startsWith("Preferences")) open = action;
  ASSERT_NE(open, nullptr);
  std::vector<int> offered;
  int shownFast = 0;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    QComboBox *fast = nullptr, *update = nullptr;
    for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
      if (box->accessibleName() == "FAST link") fast = box;
      if (box->accessibleName() == "Fast update") update = box;
    }
    if (fast && update) {
      for (int i = 0; i < fast->count(); ++i) offered.push_back(fast->itemData(i).toInt());
      shownFast = fast->currentData().toInt();
      fast->setCurrentIndex(fast->findData(115200));
      update->setCurrentIndex(update->findData(57600));
    }
    if (const char* pictures = std::getenv("TREL_PICTURES"))
      dialog->grab().save(QString(pictures) + "/preferences.png");
    dialog->accept();
  });
  // A dialog the test could not handle must not hold it for ever.
  QTimer::singleShot(5000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  open->trigger();
  EXPECT_EQ(offered, (std::vector<int>{19200, 38400, 57600, 115200}));
  EXPECT_EQ(shownFast, 38400);
  EXPECT_EQ(FProgram->Config().FFastBaudRate, 115200);
  EXPECT_EQ(FProgram->Config().FFastUpdateBaudRate, 57600);
  EXPECT_EQ(FProgram->Manager().BaudRateFastDefault(), comBR115200);
  EXPECT_EQ(FProgram->Manager().BaudRateFastUpdate(), comBR57600);
}

// A menu prints an action's shortcut beside its text: a caption that names
// the same key ("Connect [Ctrl+R]") leaves it to the menu; a button's tip
// still names it. A key the caption names but another action holds stays.
TEST_F(MainWindowTest, AMenuShowsEachShortcutOnce) {
  const struct {
    const char* Action;
    const char* Text;
    const char* Shortcut;
  } cases[] = {
      {"ActDeviceConnect", "Connect", "Ctrl+R"},
      {"ActDeviceStatus", "Status", "F1"},
      {"ActDiagnosticWorkshop", "Workshop info", "F5"},
      {"ActDiagnosticCodesWarning", "Diagnostic errors [F2]", ""},
  };
  for (const auto& c : cases) {
    QAction* action = Window().QtActions()[c.Action];
    EXPECT_EQ(action->text().toStdString(), c.Text) << c.Action;
    EXPECT_EQ(Shortcut(c.Action).toStdString(), c.Shortcut) << c.Action;
  }
  EXPECT_EQ(Window().QtActions()["ActDeviceConnect"]->toolTip(), "Connect [Ctrl+R]");
}

// Off-line there is no application to lock or unlock.
TEST_F(MainWindowTest, OffLineNeitherLockNorUnlockIsOffered) {
  QAction* lock = Window().QtActions()["ActDeviceLock"];
  QAction* unlock = Window().QtActions()["ActDeviceUnlock"];
  EXPECT_TRUE(QTest::qWaitFor([=] { return !lock->isEnabled() && !unlock->isEnabled(); }, 1000))
      << "lock " << lock->isEnabled() << ", unlock " << unlock->isEnabled();
}

// The window comes up with its frame inside the screen's free area, the
// status line included: taller than the screen, or stored lower than the
// screen now allows. (The test screen is narrower than the window's least
// width, so only the height is judged.)
TEST(MainWindowPlacement, TheWindowWithItsFrameStaysOnTheScreen) {
  const struct {
    const char* Name;
    bool Centred;
    int Top;
    int Height;
  } cases[] = {
      {"taller than the screen", true, 0, 5000},
      {"stored low on the screen", false, 5000, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TScriptedUserInterface ui;
    TNullSystemShell shell;
    std::unique_ptr<TProgram> program = MakeProgram(ui, shell, dir.Path());
    program->Config().FPosCenter = c.Centred;
    program->Config().FPosTop = c.Top;
    TFormMainTrelMorlo& window = program->Window();
    window.resize(window.width(), c.Height);
    program->Start();
    const QRect free = window.screen()->availableGeometry();
    const auto fits = [&window, free] {
      const QRect frame = window.frameGeometry();
      const QPoint statusBottom =
          window.statusBar()->mapToGlobal(QPoint(0, window.statusBar()->height() - 1));
      return frame.top() >= free.top() && frame.bottom() <= free.bottom() &&
             statusBottom.y() <= free.bottom();
    };
    EXPECT_TRUE(QTest::qWaitFor(fits, 1000))
        << "frame " << window.frameGeometry().top() << ".." << window.frameGeometry().bottom()
        << " on " << free.top() << ".." << free.bottom();
    program->Finish();
  }
}

}  // namespace
}  // namespace trel::ui::test
