// The bindings on real widgets: a variable shows in its control, a fitter's
// change reaches the variable as an edit, the program's own updates are not
// taken for edits, and a change made on another thread shows only after
// the next update pass on the user-interface thread.

#include <gtest/gtest.h>

#include <QTest>
#include <thread>

#include "ControlPage.h"
#include "app/bindings/BindingRegistry.h"
#include "model/BoolVariable.h"
#include "model/OrdinalVariable.h"
#include "model/StringVariable.h"
#include "model/VariableList.h"
#include "ui/widgets/QtBindControls.h"

namespace trel::ui::test {
namespace {

class QtBindingsTest : public ::testing::Test {
 protected:
  QtBindingsTest() {
    controls.OnControlDestroyed = [this](IBindControl& c) { registry.ForgetControl(c); };
    registry.Context().EditVariable = [this](TVariable& v,
                                             const std::function<void(TVariable&)>& write) {
      ++edits;
      write(v);
    };
  }
  IBindControl& Of(QObject* object) { return controls.Of(object); }

  TVariableList vars;
  TBoolVariable& lpg = *TBoolVariable::CreateParam(&vars, "LpgFitted", 0, "", 1);
  TByteVariable& fuel = *TByteVariable::CreateParam(&vars, "Fuel", 0, "");
  TByteVariable& cylinders = *TByteVariable::CreateParam(&vars, "Cylinders", 4, "");
  TStringVariable& vin = *TStringVariable::CreateParam(&vars, "Vin", "WVW", "", 17);
  TControlPage page;
  TQtBindControls controls;
  TBindingRegistry registry;
  int edits = 0;
};

TEST_F(QtBindingsTest, VariablesShowInTheirControlsWithoutCountingAsEdits) {
  int clicks = 0;
  Of(page.Check).SetEvent("OnClick", [&](IBindControl&, int) { ++clicks; });
  registry.Bind(lpg, Of(page.Check), "Checked", {boReadWrite, boBoolValue}, "OnClick");
  registry.Bind(fuel, Of(page.Combo), "ItemIndex", {boReadWrite, boIntValue}, "OnChange");
  registry.Bind(cylinders, Of(page.Spin), "Position", {boReadWrite, boIntValue}, "OnChange");
  registry.Bind(vin, Of(page.Edit), "Text", {boReadWrite, boStringValue}, "textEdited");

  lpg.SetEnabled(true);
  fuel.SetIntValue(2);
  cylinders.SetIntValue(6);
  vin.SetStringValue("TMB");
  registry.ForceBindingEvents("");
  EXPECT_TRUE(page.Check->isChecked());
  EXPECT_EQ(page.Combo->currentIndex(), 2);
  EXPECT_EQ(page.Spin->value(), 6);
  EXPECT_EQ(page.Edit->text(), "TMB");
  // The combo box and the spin box report every change of their value,
  // the program's own too: those echoes are not a fitter's edits.
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(clicks, 0);
}

TEST_F(QtBindingsTest, AFittersChangeReachesTheVariable) {
  int clicks = 0;
  Of(page.Check).SetEvent("OnClick", [&](IBindControl&, int) { ++clicks; });
  registry.Bind(lpg, Of(page.Check), "Checked", {boReadWrite, boBoolValue}, "OnClick");
  registry.Bind(fuel, Of(page.Combo), "ItemIndex", {boReadWrite, boIntValue}, "OnChange");
  registry.Bind(cylinders, Of(page.Spin), "Position", {boReadWrite, boIntValue}, "OnChange");
  registry.Bind(vin, Of(page.Edit), "Text", {boReadWrite, boStringValue}, "textEdited");
  registry.ForceBindingEvents("");

  page.ClickCheck();
  EXPECT_TRUE(lpg.Enabled());
  EXPECT_EQ(clicks, 1);
  page.Combo->setCurrentIndex(1);
  EXPECT_EQ(fuel.IntValue(), 1);
  page.Spin->setValue(8);
  EXPECT_EQ(cylinders.IntValue(), 8);
  page.Edit->clear();
  QTest::keyClicks(page.Edit, "VF1");
  EXPECT_EQ(vin.StringValue(), "VF1");
  EXPECT_EQ(edits, 6);  // one per key
}

TEST_F(QtBindingsTest, AChangeOnAWorkerShowsAfterTheNextPass) {
  registry.Bind(cylinders, Of(page.Spin), "Position", {boReadOnly, boIntValue});
  registry.ForceBindingEvents("");
  ASSERT_EQ(page.Spin->value(), 4);
  std::thread worker([&] {
    {
      const std::lock_guard variables(TVariable::AtomicSection());
      cylinders.SetIntValue(5);
    }
    registry.MarkBindingsForUpdate(&cylinders);
    // Controls are not touched from here.
    registry.ProcessBindingEvents("");
  });
  worker.join();
  EXPECT_EQ(page.Spin->value(), 4);
  registry.ProcessBindingEvents("PageInjection");
  EXPECT_EQ(page.Spin->value(), 5);
}

TEST_F(QtBindingsTest, ADestroyedControlLeavesNoBindingBehind) {
  registry.Bind(vin, Of(page.Edit), "Text", {boReadOnly, boStringValue});
  EXPECT_EQ(registry.Bind(fuel, Of(page.Combo), "ItemIndex", {boReadOnly, boIntValue}).Category(),
            "PageInjection");
  delete page.Edit;
  page.Edit = nullptr;
  EXPECT_EQ(registry.BindingCount(), 1u);
  registry.MarkBindingsForUpdate(nullptr);
  registry.ProcessBindingEvents("");
  EXPECT_EQ(registry.BindingErrorsCount(), 0);
}

}  // namespace
}  // namespace trel::ui::test
