// The update pass of bench/bindings.cpp on real widgets (offscreen): 2,000
// bound controls of the kinds pages hold, 1% of their variables changed.
// The widgets are shown, so a text change also schedules a repaint as it
// would on screen (the painting itself happens later, outside the pass).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/bindings/BindingRegistry.h"
#include "model/OrdinalVariable.h"
#include "model/VariableList.h"
#include "ui/widgets/QtBindControls.h"

namespace {

using namespace trel;

struct TQtPage {
  // The page is named and flagged with kPageProperty. Widgets and layout are parented to it, so it
  // deletes them. Limits 0 to 1000 match the spin box range and the round % 1000 values.
  explicit TQtPage(int Count) {
    registry.SetLog([](const std::string&) {});
    page.setObjectName("PageReadings");
    page.setProperty(ui::TQtBindControl::kPageProperty, true);
    auto* layout = new QVBoxLayout(&page);
    for (int i = 0; i < Count; ++i) {
      auto* v = TWordVariable::CreateParam(&vars, "V" + std::to_string(i), 0, "rpm");
      v->SetLimits(0, 1000);
      QWidget* w = nullptr;
      const char* property = "Caption";
      TBindOptions options{boReadOnly, boFormatted};
      // Kinds cycle by i%4: a label bound to Caption, a line edit to Text, a spin box to Position
      // as an integer, and a check box to Checked as a boolean. 2,000 controls give 500 of each.
      switch (i % 4) {
        case 0:
          w = new QLabel(&page);
          break;
        case 1:
          w = new QLineEdit(&page);
          property = "Text";
          break;
        case 2: {
          auto* spin = new QSpinBox(&page);
          spin->setRange(0, 1000);
          w = spin;
          property = "Position";
          options = {boReadOnly, boIntValue};
          break;
        }
        default:
          w = new QCheckBox(&page);
          property = "Checked";
          options = {boReadOnly, boBoolValue};
          break;
      }
      w->setObjectName(QString("C%1").arg(i));
      layout->addWidget(w);
      registry.Bind(*v, controls.Of(w), property, options);
    }
    // Shown before the first forced pass, so a text change schedules a repaint from the first pass
    // on.
    page.show();
    registry.ForceBindingEvents("");
  }
  TVariableList vars;
  QWidget page;
  ui::TQtBindControls controls;
  // Declared last, so it is destroyed first, before the controls, widgets and variables it was
  // bound to.
  TBindingRegistry registry;
};

void BM_QtUpdatePass(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  const int changed = count / 100;
  TQtPage page(count);
  int round = 0;
  for (auto _ : State) {
    State.PauseTiming();
    ++round;
    for (int i = 0; i < changed; ++i) {
      // With count 2000, round 1 changes indices 37, 134, 231 and so on. Since 97 and 2000 share
      // no factor, a round's 20 indices never repeat.
      TVariable& v = *page.vars.Variables((round * 37 + i * 97) % count);
      v.SetIntValue(round % 1000);
      page.registry.MarkBindingsForUpdate(&v);
    }
    State.ResumeTiming();
    page.registry.ProcessBindingEvents("PageReadings");
    State.PauseTiming();
    QCoreApplication::processEvents();  // the repaints, outside the figure
    State.ResumeTiming();
  }
  State.SetLabel(std::to_string(changed) + " of " + std::to_string(count) + " changed");
}
BENCHMARK(BM_QtUpdatePass)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Overwrite 0 keeps a platform already set in the environment. QApplication is built before any
// benchmark creates widgets. It also takes its own arguments out of argv before the benchmark
// library parses the rest.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
