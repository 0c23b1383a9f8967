// The map page in the main window against the simulated gas ECU: it reads
// the maps while it shows them and draws the collected points, a new
// collection window reaches the ECU under automatic saving, and the
// adaptation table's cells tell their point counts.

#include <gtest/gtest.h>

#include <QChartView>
#include <QComboBox>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTest>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ProgramTest.h"

namespace trel::ui::test {
namespace {

class MapFrameTest : public TProgramTest {
 protected:
  template <class T = QWidget>
  T* Find(const char* Name) const {
    return FProgram->Window().Pages().ContentPanel("PageMap")->findChild<T*>(Name);
  }
  TModuleTrel& Trel() const { return FProgram->Logic().Modules().ModuleTrel(); }
  void Tick() const {
    FProgram->Logic().ForceBindingEvents({});
    QCoreApplication::processEvents();
  }
};

TEST_F(MapFrameTest, TheMapsAreReadAndDrawnAndTheWindowReachesTheEcu) {
  ConnectTo('K');
  FProgram->Window().show();
  FProgram->Window().Pages().ChangePage("PageMap");
  ASSERT_EQ(FProgram->Window().Pages().ActivePageName(), "PageMap");
  Tick();
  EXPECT_FALSE(Find("NotAvailableNotice")->isVisible());
  auto* chart = Find<QChartView>("ChartMap");
  ASSERT_NE(chart, nullptr);
  auto* petrol = static_cast<QScatterSeries*>(chart->chart()->series().front());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Tick();
        return petrol->count() > 0;
      },
      10000))
      << "read while the page shows them";

  auto* minimum = Find<QComboBox>("CmBMinRpmForMap");
  const int item = minimum->findText("2000");
  ASSERT_GE(item, 0);
  minimum->setCurrentIndex(item);
  emit minimum->activated(item);
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return Trel().DevStateTrel().Var(tvMinRpmForMap).IntValue() == 2000; }, 5000));
  auto* grid = Find<QTableWidget>("GridAdaptCorrsB1");
  EXPECT_NE(grid->item(0, 0)->toolTip().indexOf("Petrol map points"), -1);
  SavePicture(FProgram->Window(), "map.png");
}

}  // namespace
}  // namespace trel::ui::test
