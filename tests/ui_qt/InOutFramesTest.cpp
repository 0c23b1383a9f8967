// The analog in/out unit's pages in the main window: off-line they take
// their leaves, the lists reach their variables, the curve chart shows the
// channel's points and follows a drag, the threshold editor fills the
// selected cells only; against the simulated gas ECU with the unit the
// input's volts and rich mark show, a 12 V mode the release lacks is
// refused with its warning, and an edit reaches the ECU at once under
// automatic saving, whatever the fitter does next.

#include <gtest/gtest.h>

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/TempDir.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/core/SystemShell.h"
#include "devices/aio/ModuleAIO.h"
#include "integration/SimRig.h"
#include "ui/pages/InOutEmulationFrame.h"
#include "ui/pages/InOutFrame.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui/window/QtActions.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ProgramTest.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {
namespace {

using trel::test::TTempDir;

const char* const kPages[] = {"PageInOut", "PageInOutEmulation1", "PageInOutEmulation2"};

class InOutFramesTest : public TProgramTest {
 protected:
  TPageTree& Pages() const { return FProgram->Window().Pages(); }
  TUIStateAIO& AIO() const { return FProgram->Logic().Modules().ModuleAIO().UIStateAIO(); }
  template <class T>
  T* Find(const char* Page, const char* Name) const {
    return Pages().ContentPanel(Page)->findChild<T*>(Name);
  }
  // Shows a page as the fitter gets there. The window offers the in/out
  // tabs by the device and the view; here they are made visible.
  void Show(const char* Page) {
    // The standard view has no in/out tab.
    FProgram->Window().QtActions()["ActViewDevicePlus"]->trigger();
    Pages().SetMainTabVisible("In/Out", true);
    Pages().SetPageVisible(Page, true);
    Pages().ChangePage(Page);
    FProgram->Window().show();
    ASSERT_EQ(Pages().ActivePageName(), Page);
  }
  TInOutEmulationFrame& Emulation(const char* Page) const {
    return *Find<TInOutEmulationFrame>(Page, Page);
  }
  // A picture of the page for a look at it; none is compared.
  void Grab(const char* Page, const char* File) const {
    SavePicture(*Pages().ContentPanel(Page)->window(), File);
  }
  // What the bindings show on the next main-timer tick, now.
  void Tick() const {
    FProgram->Logic().ForceBindingEvents({});
    QCoreApplication::processEvents();
  }
};

TEST_F(InOutFramesTest, ThePagesTakeTheirLeavesAndBecomeActiveThroughTheirTabs) {
  StartProgram();
  for (const char* page : kPages) {
    QWidget* content = Pages().ContentPanel(page);
    ASSERT_NE(content->findChild<QWidget*>(page), nullptr) << page;
    EXPECT_FALSE(content->findChild<QLabel*>("NotAvailableNotice")->isVisible()) << page;
    Show(page);
    ASSERT_NE(FProgram->Logic().GetActivePage(), nullptr) << page;
    EXPECT_EQ(FProgram->Logic().GetActivePage()->PageName(), page);
  }
  Tick();
  EXPECT_EQ(FProgram->Logic().Bindings().BindingErrorsCount(), 0);
  EXPECT_EQ(FProgram->Logic().Bindings().BindingExceptionsCount(), 0);
}

TEST_F(InOutFramesTest, AChosenItemReachesItsVariable) {
  struct TCase {
    const char* Page;
    const char* Combo;
    int Item;
    TAIOStateVar Variable;
    int Value;
  };
  const TCase cases[] = {
      {"PageInOut", "ComboAnalogInputType1", 2, avAnalogInputType, 3},
      {"PageInOut", "ComboAnalogInputType4", 6, AIOAt(avAnalogInputType, 3), 7},
      {"PageInOutEmulation2", "ComboInputTypeLam2", 4, AIOAt(avAnalogInputType, 1), 5},
      {"PageInOutEmulation1", "ComboEmulationTypeLam1", 2, avLam1EmulationType, 2},
  };
  StartProgram();
  for (const TCase& c : cases) {
    Show(c.Page);
    auto* combo = Find<QComboBox>(c.Page, c.Combo);
    ASSERT_NE(combo, nullptr) << c.Combo;
    combo->setCurrentIndex(c.Item);
    EXPECT_EQ(AIO().Var(c.Variable).IntValue(), c.Value) << c.Combo;
  }
  // The emulation type chooses the sheet.
  Tick();
  EXPECT_TRUE(Emulation("PageInOutEmulation1").ThresholdTable()->isVisible());
}

TEST_F(InOutFramesTest, OffLineEvery12vModeIsTakenAndMode5ShowsItsLimit) {
  StartProgram();
  Show("PageInOut");
  auto* mode = Find<QComboBox>("PageInOut", "ComboOut12vType");
  auto* limit = Find<QComboBox>("PageInOut", "ComboOut12vParam1");
  ASSERT_EQ(mode->count(), 6);
  emit mode->activated(4);
  Tick();
  EXPECT_EQ(AIO().Var(avOut12vType).IntValue(), 5);
  EXPECT_TRUE(limit->isVisible());
  EXPECT_EQ(limit->currentText(), "50");
  emit limit->activated(6);
  EXPECT_EQ(AIO().Var(avOut12vParam1).IntValue(), 60);
  emit mode->activated(5);
  Tick();
  EXPECT_EQ(AIO().Var(avOut12vType).IntValue(), 6);
  EXPECT_FALSE(limit->isVisible());
  EXPECT_TRUE(FUI.AllShown().empty()) << FUI.AllShown();
}

TEST_F(InOutFramesTest, TheCurveShowsTheChannelsPointsAndFollowsADrag) {
  StartProgram();
  Show("PageInOutEmulation1");
  Find<QComboBox>("PageInOutEmulation1", "ComboInputTypeLam1")->setCurrentIndex(2);  // 0 - 5 V
  Find<QComboBox>("PageInOutEmulation1", "ComboEmulationTypeLam1")->setCurrentIndex(1);
  Tick();
  TInOutEmulationFrame& frame = Emulation("PageInOutEmulation1");
  ASSERT_TRUE(frame.CurveView()->isVisible());
  const QList<QPointF> points = frame.PointSeries()->points();
  ASSERT_EQ(points.size(), 3);
  EXPECT_EQ(points[1], QPointF(2.5, 2.5));
  EXPECT_EQ(points[2], QPointF(5, 5));
  EXPECT_EQ(frame.CurveSeries()->points().back(), QPointF(5, 5));

  // The middle point dragged from (2.5, 2.5) towards (3.0, 1.0).
  QChartView& view = *frame.CurveView();
  QTest::qWait(50);  // the chart lays out its plot area
  const auto at = [&view](double X, double Y) {
    return view.mapFromScene(view.chart()->mapToScene(view.chart()->mapToPosition({X, Y})));
  };
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(2.5, 2.5));
  ASSERT_EQ(frame.Model().DraggedPoint(), 1);
  QMouseEvent move(QEvent::MouseMove, at(3.0, 1.0), view.viewport()->mapToGlobal(at(3.0, 1.0)),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(3.0, 1.0));
  EXPECT_EQ(frame.Model().DraggedPoint(), -1);
  EXPECT_NEAR(AIO().Var(avLam1EmuModelPoints_1_X).DoubleValue(), 3.0, 1e-9);
  EXPECT_NEAR(AIO().Var(avLam1EmuModelPoints_1_Y).DoubleValue(), 1.0, 1e-9);
  EXPECT_EQ(frame.PointSeries()->points()[1], QPointF(3.0, 1.0));
  Tick();
  EXPECT_EQ(Find<QDoubleSpinBox>("PageInOutEmulation1", "SpinLam1Point2X")->value(), 3.0);
  Grab("PageInOutEmulation1", "emulation1_linear.png");
}

TEST_F(InOutFramesTest, TheThresholdEditorFillsTheSelectedCellsOnly) {
  StartProgram();
  Show("PageInOutEmulation2");
  Find<QComboBox>("PageInOutEmulation2", "ComboEmulationTypeLam2")->setCurrentIndex(2);
  Tick();
  TInOutEmulationFrame& frame = Emulation("PageInOutEmulation2");
  QTableWidget& table = *frame.ThresholdTable();
  ASSERT_TRUE(table.isVisible());
  EXPECT_EQ(table.verticalHeaderItem(0)->text(), "0.3");
  EXPECT_EQ(table.horizontalHeaderItem(11)->text(), "6000");
  // Columns 2..4 of rows 1..2, started from the bottom right cell.
  table.setCurrentCell(2, 4, QItemSelectionModel::NoUpdate);
  table.setRangeSelected(QTableWidgetSelectionRange(1, 2, 2, 4), true);
  EXPECT_EQ(frame.ThresholdEditor()->value(), 0.5);
  frame.ThresholdEditor()->setValue(0.7);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 12; ++col) {
      const bool selected = row >= 1 && row <= 2 && col >= 2 && col <= 4;
      EXPECT_EQ(table.item(row, col)->text(), selected ? "0.7" : "0.5") << row << "," << col;
      EXPECT_NEAR(AIO().Var(AIOThreshold(2, row, col)).DoubleValue(), selected ? 0.7 : 0.5, 1e-9);
    }
  EXPECT_EQ(AIO().UIVar(auLocalLam2RectangularSelCol).IntValue(), 4);
  EXPECT_EQ(AIO().UIVar(auLocalLam2RectangularSelRow).IntValue(), 2);
  Grab("PageInOutEmulation2", "emulation2_rectangular.png");
}

TEST_F(InOutFramesTest, OnTheLineTheInputsVoltsShowAndAGated12vModeIsRefused) {
  sim::TSimOptions options = sim::TSimLink::Quiet('H');
  options.LinkPath = (FDir.Path() / "ecu").string();
  options.EcuAio = true;
  FSim = std::make_unique<sim::TSimulator>(options);
  FSim->Start();
  FSim->Control("aio input 1 0.72");
  StartProgram(options.LinkPath);
  // Connected once the caption names the gas ECU's release.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return FProgram->Window().Caption().find(" - 4.0H ") != std::string::npos; }, 15000))
      << FProgram->Window().Caption();
  ASSERT_TRUE(FProgram->Logic().Modules().ModuleAIO().ModuleCompatible());
  Show("PageInOut");
  Find<QComboBox>("PageInOut", "ComboAnalogInputType1")->setCurrentIndex(1);  // 0 - 1 V
  auto* volts = Find<QLabel>("PageInOut", "LabelRealAnalogInput1");
  auto* mark = Find<QLabel>("PageInOut", "LabelInputMark1");
  EXPECT_TRUE(QTest::qWaitFor([volts] { return volts->text().startsWith("0.72"); }, 5000))
      << volts->text().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([mark] { return mark->isVisible() && mark->text() == "RICH"; }, 5000))
      << mark->text().toStdString();
  // The raw count beside them, bound from the page's table.
  auto* count = Find<QLabel>("PageInOut", "LabelAnalogInput1ATD");
  const TVariable& counted = AIO().Var(AIOAt(avAnalogInputATD, 0));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return !count->text().isEmpty() && count->text() != "0" &&
               count->text().toStdString() == counted.Formatted();
      },
      5000))
      << count->text().toStdString() << " / " << counted.Formatted();

  auto* mode = Find<QComboBox>("PageInOut", "ComboOut12vType");
  const int stored = AIO().Var(avOut12vType).IntValue();
  mode->setCurrentIndex(5);  // as the fitter picks it
  emit mode->activated(5);
  EXPECT_TRUE(
      FUI.Asked("Cut off fuel pump on gas\r\n\r\nThis option is available from version: 4.0I"))
      << FUI.AllShown();
  EXPECT_EQ(AIO().Var(avOut12vType).IntValue(), stored);
  EXPECT_EQ(mode->currentIndex(), stored - 1);
  Grab("PageInOut", "inout.png");

  // The emulation page charts the input it emulates from.
  Show("PageInOutEmulation1");
  Find<QComboBox>("PageInOutEmulation1", "ComboEmulationTypeLam1")->setCurrentIndex(1);
  TInOutEmulationFrame& frame = Emulation("PageInOutEmulation1");
  ASSERT_TRUE(QTest::qWaitFor([&frame] { return frame.InputSeries()->count() > 20; }, 5000));
  EXPECT_NEAR(frame.InputSeries()->points().back().y(), 0.72, 0.011);
  Grab("PageInOutEmulation1", "emulation1.png");
}

// The mode of input N as the simulated unit holds it (0 when unknown).
int SimInputMode(sim::TSimulator& Sim, int Input) {
  std::istringstream aio(Sim.Control("aio"));
  std::string word, modes;
  while (aio >> word)
    if (word == "modes" && aio >> modes) break;
  std::istringstream list(modes);
  std::string mode;
  for (int i = 1; std::getline(list, mode, ','); ++i)
    if (i == Input) return std::stoi(mode);
  return 0;
}

// With the engine running (readings change on every poll) an input mode
// chosen on the page reaches the ECU within a second under automatic
// saving, and nothing the fitter does next drops it unsent: waiting, a
// language change (which fills the controls from the device again),
// another page, a new connection, or a save (whose file holds it).
TEST_F(InOutFramesTest, AnEditUnderAutoSaveReachesTheEcuWhateverComesNext) {
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  options.LinkPath = (FDir.Path() / "ecu").string();
  options.EcuAio = true;
  options.RealTime = true;
  FSim = std::make_unique<sim::TSimulator>(options);
  FSim->Start();
  StartProgram(options.LinkPath);
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return FProgram->Window().Caption().find(" - 4.0K ") != std::string::npos; }, 15000))
      << FProgram->Window().Caption();
  TQtActions& actions = FProgram->Window().QtActions();
  const std::filesystem::path file = FDir.Path() / "car.xsf";
  const struct {
    const char* Name;
    std::function<void()> Next;
  } cases[] = {
      {"nothing", [] {}},
      {"a language change", [&actions] { actions["ActLanguageEnglish"]->trigger(); }},
      {"another page", [this] { Pages().ChangePage("PageReadings"); }},
      {"a new connection", [&actions] { actions["ActDeviceConnect"]->trigger(); }},
      {"a save",
       [&actions, &file] {
         EXPECT_TRUE(ChooseFile([&actions] { actions["ActFileSaveConfig"]->trigger(); }, file));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Show("PageInOut");
    auto* combo = Find<QComboBox>("PageInOut", "ComboAnalogInputType1");
    const int item = (combo->currentIndex() + 1) % 3;
    combo->setCurrentIndex(item);  // as the fitter picks it
    c.Next();
    EXPECT_TRUE(QTest::qWaitFor([&] { return SimInputMode(*FSim, 1) == item + 1; }, 1000))
        << FSim->Control("aio") << FUI.AllShown();
    Show("PageInOut");
    Tick();
    EXPECT_EQ(combo->currentIndex(), item) << "the page shows what the ECU holds";
  }
  const std::string text = std::filesystem::exists(file) ? trel::test::ReadText(file) : "";
  EXPECT_NE(text.find("AnalogInputType1=" + std::to_string(SimInputMode(*FSim, 1))),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace trel::ui::test
