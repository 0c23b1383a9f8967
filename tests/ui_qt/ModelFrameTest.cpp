// The model page in the main window against the simulated gas ECU: it takes
// its leaf and draws the model the ECU holds; "+" of Move reaches the ECU's
// model under automatic saving and the shown value follows; with the
// multipliers off their axis goes.

#include <gtest/gtest.h>

#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineSeries>
#include <QTest>
#include <QToolButton>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ProgramTest.h"

namespace trel::ui::test {
namespace {

class ModelFrameTest : public TProgramTest {
 protected:
  template <class T = QWidget>
  T* Find(const char* Name) const {
    return FProgram->Window().Pages().ContentPanel("PageModel")->findChild<T*>(Name);
  }
  TModuleTrel& Trel() const { return FProgram->Logic().Modules().ModuleTrel(); }
  double DeviceGasTime(std::size_t Point) const {
    return Trel().DevStateTrel().Var(tvModelPoint, Point * mpFieldCount + mpTg).DoubleValue();
  }
  void Tick() const {
    FProgram->Logic().ForceBindingEvents({});
    QCoreApplication::processEvents();
  }
};

TEST_F(ModelFrameTest, MoveReachesTheEcusModelAndTheChartFollows) {
  ConnectTo('K');
  FProgram->Window().show();
  FProgram->Window().Pages().ChangePage("PageModel");
  ASSERT_EQ(FProgram->Window().Pages().ActivePageName(), "PageModel");
  Tick();
  EXPECT_FALSE(Find("NotAvailableNotice")->isVisible());
  const int last = Trel().LastUsedModelPoint();
  ASSERT_GT(last, 2) << "the simulated ECU holds a model";
  auto* chart = Find<QChartView>("ChartModel");
  ASSERT_NE(chart, nullptr);
  const auto series = chart->chart()->series();
  ASSERT_FALSE(series.isEmpty());
  EXPECT_EQ(static_cast<QLineSeries*>(series.front())->count(), last + 1);

  const double before = DeviceGasTime(1);
  Find<QToolButton>("BtnModelMoveUp")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return DeviceGasTime(1) > before + 0.05; }, 5000))
      << "written under automatic saving: " << DeviceGasTime(1) << " was " << before;
  Tick();
  EXPECT_EQ(Find<QLabel>("LblModelMove")->text().toStdString(),
            StrFormat("%.1f", DeviceGasTime(0)));
  SavePicture(FProgram->Window(), "model.png");

  auto* multipliers = Find<QCheckBox>("ChBModelMultiplier");
  multipliers->setChecked(false);
  EXPECT_EQ(static_cast<QLineSeries*>(series.back())->count(), 0);
}

}  // namespace
}  // namespace trel::ui::test
