// What a screen reader hears of every built page, connected to a simulated
// gas ECU that carries the OBD client and the analog in/out unit: each
// control a fitter can change or read has a name, no two shown controls of
// one page share a name (four lists once were all called after their group
// box), and value displays tell their value. The test walks the same table
// the program builds its pages from, so a new page is checked once it
// registers. The readings panel's cells are named by reading.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/TempDir.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "integration/SimRig.h"
#include "ui/pages/PageRegistry.h"
#include "ui/readings/ReadingsGroup.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/AccessibleNames.h"
#include "ui/widgets/ReadingsText.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui/window/QtActions.h"
#include "ui_qt/ConnectedProgram.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"
#include "ui_qt/SpokenNames.h"

namespace trel::ui::test {
namespace {

using trel::test::TTempDir;

QString AccessibleText(QWidget& Widget, QAccessible::Text Kind) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Widget);
  return accessible ? accessible->text(Kind) : QString();
}

class PageAccessibilityTest : public ConnectedProgram,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(PageAccessibilityTest, EveryControlHasANameOfItsOwnAndValuesAreTold) {
  const std::string page = GetParam();
  Pages().SetPageVisible(page, true);
  Pages().ChangePage(page);
  FProgram->Window().show();
  ASSERT_EQ(Pages().ActivePageName(), page);
  Tick();
  QWidget* content = Pages().ContentPanel(page);
  ASSERT_NE(content, nullptr);
  int controls = 0;
  for (const std::string& fault : NamingFaults(*content, &controls))
    ADD_FAILURE() << page << ": " << fault;
  EXPECT_GT(controls, 0) << page;
}

INSTANTIATE_TEST_SUITE_P(RegisteredPages, PageAccessibilityTest,
                         ::testing::ValuesIn(RegisteredPageNames()),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                           return Info.param;
                         });

TEST_F(ConnectedProgram, ReadingsCellsAreNamedByReadingAndTellTheirValue) {
  Tick();
  TCtlReadingsPanel2& panel = *FProgram->Window().ReadingsPanel();
  struct TCase {
    const char* Group;
    const char* Variable;
    const char* Name;
  };
  const TCase cases[] = {
      {"PanelMainReadingsRPM", "RealRPM", "RPM [r/min]"},
      {"PanelMainTrelPress", "RealPcol", "MAP [bar]"},
      {"PanelMainTrelPress", "RealPsys", "Psys [bar]"},
      {"PanelMainInjectionTime", "RealTimePetrol_1", "P1"},
      {"PanelMainInjectionTime", "RealTimeLPG_4", "G4"},
  };
  for (const TCase& c : cases) {
    TReadingsGroup* group = panel.Group(c.Group);
    ASSERT_NE(group, nullptr) << c.Group;
    TReadingsInfo* info = group->FindInfo(c.Variable);
    ASSERT_NE(info, nullptr) << c.Variable;
    QWidget& shown = *info->ValueControl();
    EXPECT_EQ(AccessibleText(shown, QAccessible::Name).toStdString(), c.Name) << c.Variable;
    EXPECT_FALSE(AccessibleText(shown, QAccessible::Value).isEmpty()) << c.Variable;
  }
  // The value follows the reading.
  TReadingsInfo* rpm = panel.Group("PanelMainReadingsRPM")->FindInfo("RealRPM");
  EXPECT_EQ(AccessibleText(*rpm->ValueControl(), QAccessible::Value), rpm->ValueLabel()->Text());
}

}  // namespace
}  // namespace trel::ui::test
