// The readings page against the simulated gas ECU: it shows the engine as
// the side panel does, offers the groups the connected devices feed, and
// refreshes its cells only while it is shown.

#include <gtest/gtest.h>

#include <QFrame>
#include <QTest>
#include <string>

#include "ui/readings/ReadingsGroup.h"
#include "ui/readings/ReadingsPage.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/ReadingsText.h"
#include "ui_qt/ConnectedProgram.h"

namespace trel::ui::test {
namespace {

class ReadingsPageTest : public ConnectedProgram {
 protected:
  TReadingsPage& Page() const {
    return *Pages().ContentPanel(TReadingsPage::kPageName)->findChild<TReadingsPage*>();
  }
  static std::string Rpm(const TCtlReadingsPanel2& Panel) {
    return Panel.Group("PanelMainReadingsRPM")
        ->FindInfo("RealRPM")
        ->ValueLabel()
        ->Text()
        .toStdString();
  }
  std::string PageRpm() const { return Rpm(Page().Panel()); }
  std::string SideRpm() const { return Rpm(*FProgram->Window().ReadingsPanel()); }
};

TEST_F(ReadingsPageTest, ShowsTheEngineAsThePanelDoesWithTheDevicesGroups) {
  Pages().ChangePage(TReadingsPage::kPageName);
  FProgram->Window().show();
  // The engine runs by the clock: the page's revs move and agree with the
  // panel's at a tick.
  const std::string first = PageRpm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return PageRpm() != first; }, 3000)) << first;
  Tick();
  EXPECT_EQ(PageRpm(), SideRpm());
  EXPECT_NE(PageRpm(), "-----");
  // The groups follow the devices on the line, as the panel's do.
  for (const char* group : {"PanelMainOBDFuelTrim", "PanelMainAIOInput", "PanelMainTAVDebug"}) {
    const TReadingsGroup* side = FProgram->Window().ReadingsPanel()->Group(group);
    const TReadingsGroup* page = Page().Panel().Group(group);
    ASSERT_EQ(side == nullptr, page == nullptr) << group;
    if (side) {
      EXPECT_EQ(page->ParentPanel()->isVisibleTo(&Page()),
                side->ParentPanel()->isVisibleTo(FProgram->Window().ReadingsPanel()))
          << group;
    }
  }
  // No buttons, but the cylinder switches stay in the side panel alone.
  EXPECT_EQ(Page().Panel().SwitchRow(), nullptr);
}

TEST_F(ReadingsPageTest, ItsCellsRestWhileAnotherPageIsShown) {
  Pages().ChangePage(TReadingsPage::kPageName);
  FProgram->Window().show();
  Tick();
  Pages().SetPageVisible("PageInOut", true);
  Pages().ChangePage("PageInOut");
  QCoreApplication::processEvents();
  const std::string page = PageRpm(), side = SideRpm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return SideRpm() != side; }, 3000)) << side;
  ASSERT_TRUE(QTest::qWaitFor([&] { return SideRpm() != page; }, 3000)) << page;
  EXPECT_EQ(PageRpm(), page);
  // Back on the page, it catches up.
  Pages().ChangePage(TReadingsPage::kPageName);
  EXPECT_TRUE(QTest::qWaitFor([&] { return PageRpm() != page; }, 1000));
}

}  // namespace
}  // namespace trel::ui::test
