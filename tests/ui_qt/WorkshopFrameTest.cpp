// The workshop page in the main window against the simulated gas ECU: it
// takes its leaf, shows this PC's code and five rows of changes, and "Set"
// writes the inspection the fitter chose after the question and reads the
// list back from the ECU.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "ui_qt/ConnectedProgram.h"
#include "ui_qt/ProgramRig.h"

namespace trel::ui::test {
namespace {

class WorkshopFrameTest : public ConnectedProgram {
 protected:
  template <class T = QWidget>
  T* Find(const char* Name) const {
    return Pages().ContentPanel("PageWorkshop")->findChild<T*>(Name);
  }
  TDevStateTrel& Device() const { return FProgram->Logic().Modules().ModuleTrel().DevStateTrel(); }
};

TEST_F(WorkshopFrameTest, SetWritesTheChosenInspectionAndReadsTheListBack) {
  Pages().ChangePage("PageWorkshop");
  FProgram->Window().show();
  ASSERT_EQ(Pages().ActivePageName(), "PageWorkshop");
  Tick();
  EXPECT_FALSE(Find("NotAvailableNotice")->isVisible());
  EXPECT_EQ(Find<QLabel>("LabelThisComputerCode")->text().toStdString(),
            FProgram->Common().GetSystemVolumeSerialNumberStr());
  auto* grid = Find<QTableWidget>("GridChangesList");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 5);
  EXPECT_TRUE(Find("GroupChangesList")->isEnabled());

  FUI.Answer("Save inspection settings?", [] { return mrYes; });
  auto* ratio = Find<QComboBox>("CmBInspectionRatio");
  auto* distance = Find<QComboBox>("CmBNextInspection");
  ratio->setCurrentIndex(ratio->findText("60"));
  distance->setCurrentIndex(distance->findText("15000"));
  Find<QToolButton>("ButtonSetNextInspection")->click();
  EXPECT_TRUE(FUI.Asked("Save inspection settings?") ||
              FUI.AllShown().find("Save inspection settings?") != std::string::npos)
      << FUI.AllShown();
  // What the ECU holds now, as the list was read back.
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return Device().Var(tvNextInspectionDistance).IntValue() == 15000; }, 3000));
  EXPECT_EQ(Device().Var(tvInspectionTimeDistRatio).IntValue(), 60);
  Tick();
  EXPECT_EQ(distance->currentText(), "15000");
  SavePicture(FProgram->Window(), "workshop.png");
}

}  // namespace
}  // namespace trel::ui::test
