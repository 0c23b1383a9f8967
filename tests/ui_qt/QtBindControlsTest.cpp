#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ControlPage.h"
#include "ui/widgets/QtBindControls.h"

namespace trel::ui {
namespace {

using test::TControlPage;

// Records what the owner reports, as the bindings would see it.
class QtBindControlsTest : public testing::Test {
 protected:
  struct TReport {
    IBindControl* Control;
    std::string Name;
    IBindControl* Parent;
  };

  void SetUp() override {
    Controls.OnControlDestroyed = [this](IBindControl& control) {
      // The adapter is still the owner's during the call.
      EXPECT_EQ(Controls.Find(&static_cast<TQtBindControl&>(control).Object()), &control);
      Reports.push_back({&control, control.Name(), control.Parent()});
    };
  }

  std::vector<std::string> ReportedNames() const {
    std::vector<std::string> names;
    for (const TReport& r : Reports) names.push_back(r.Name);
    return names;
  }

  TQtBindControls Controls;
  std::vector<TReport> Reports;
};

TEST_F(QtBindControlsTest, OneAdapterPerObjectMadeOnFirstUse) {
  TControlPage page;
  EXPECT_EQ(Controls.Find(page.Check), nullptr);
  TQtBindControl& check = Controls.Of(page.Check);
  EXPECT_EQ(&check.Object(), page.Check);
  EXPECT_EQ(&Controls.Of(page.Check), &check);
  EXPECT_EQ(Controls.Find(page.Check), &check);
  EXPECT_EQ(Controls.Count(), 1u);
  EXPECT_THROW(Controls.Of(nullptr), std::invalid_argument);
}

TEST_F(QtBindControlsTest, ADestroyedWidgetIsReportedOnceAndItsAdapterDropped) {
  TControlPage page;
  QCheckBox* check = page.Check;
  TQtBindControl& adapter = Controls.Of(check);
  Controls.Of(page.Combo);
  // A hooked signal: its relay goes with the adapter.
  int runs = 0;
  adapter.SetEvent("toggled", [&](IBindControl&, int) { ++runs; });

  delete check;
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Control, &adapter);
  EXPECT_EQ(Reports[0].Name, "CheckLpg");
  EXPECT_EQ(Reports[0].Parent, Controls.Find(page.Page));
  EXPECT_EQ(Controls.Find(check), nullptr);
  EXPECT_EQ(Controls.Count(), 2u);  // the combo box and, through Parent, the page
  EXPECT_EQ(runs, 0);
}

TEST_F(QtBindControlsTest, AWindowGoingTakesEveryAdapterChildrenBeforeParents) {
  auto page = std::make_unique<TControlPage>();
  for (QObject* o : {static_cast<QObject*>(page->Window.get()), static_cast<QObject*>(page->Page),
                     static_cast<QObject*>(page->Check), static_cast<QObject*>(page->List)})
    Controls.Of(o).SetEvent("destroyed", [](IBindControl&, int) {});
  // Adapters for the whole chain up to the window.
  for (IBindControl* c = &Controls.Of(page->Check); c; c = c->Parent()) {
  }
  const std::size_t adapted = Controls.Count();

  page.reset();
  EXPECT_EQ(Controls.Count(), 0u);
  ASSERT_EQ(Reports.size(), adapted);
  const std::vector<std::string> names = ReportedNames();
  const auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(at("CheckLpg"), at("PageInjection"));
  EXPECT_LT(at("ListInjectors"), at("PageInjection"));
  EXPECT_LT(at("PageInjection"), at("Pages"));
  EXPECT_LT(at("Pages"), at("FormMain"));
}

// Plain objects announce their end before their children go; the owner
// still reports the children first, with their parent's adapter intact.
TEST_F(QtBindControlsTest, PlainObjectTreesAreReportedChildrenFirstToo) {
  auto root = std::make_unique<QObject>();
  root->setObjectName("Root");
  auto* child = new QObject(root.get());
  child->setObjectName("Child");
  auto* grandchild = new QObject(child);
  grandchild->setObjectName("Grandchild");
  TQtBindControl& adapted = Controls.Of(grandchild);
  IBindControl* rootAdapter = adapted.Parent()->Parent();

  root.reset();
  EXPECT_EQ(ReportedNames(), (std::vector<std::string>{"Grandchild", "Child", "Root"}));
  EXPECT_EQ(Reports[1].Parent, rootAdapter);
  EXPECT_EQ(Controls.Count(), 0u);
}

TEST_F(QtBindControlsTest, ADroppedChildThatLivesOnGetsAFreshAdapter) {
  auto root = std::make_unique<QObject>();
  auto* child = new QObject(root.get());
  child->setObjectName("Child");
  Controls.Of(child);
  // When the parent goes the child's adapter goes with the report, while the
  // child is still alive; one taken out of the tree in the callback survives.
  Controls.OnControlDestroyed = [&](IBindControl& control) {
    Reports.push_back({&control, control.Name(), nullptr});
    if (control.Name() == "Child") child->setParent(nullptr);
  };
  Controls.Of(root.get());
  root.reset();
  std::unique_ptr<QObject> survivor(child);
  EXPECT_EQ(Controls.Find(child), nullptr);
  TQtBindControl& fresh = Controls.Of(child);
  EXPECT_EQ(fresh.Parent(), nullptr);
  survivor.reset();
  EXPECT_EQ(Controls.Count(), 0u);
}

TEST_F(QtBindControlsTest, TheOwnerGoingFirstLeavesTheWidgetsAlone) {
  TControlPage page;
  int calls = 0;
  {
    TQtBindControls shortLived;
    shortLived.OnControlDestroyed = [&](IBindControl&) { ++calls; };
    shortLived.Of(page.Check).SetEvent("OnClick", [&](IBindControl&, int) { ++calls; });
    shortLived.Of(page.Combo).Parent();
  }
  // Neither the destroyed watch nor the relay may reach the dead owner.
  page.Check->click();
  delete page.Combo;
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace trel::ui
