// Widgets need one QApplication for the whole run. It is made before the
// first case and never on --gtest_list_tests, so discovering the cases needs
// no platform plugin.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/widgets/AccessibleNames.h"

namespace {

class TQtApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // ctest sets the same; this is for running the suite by hand.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FApplication = std::make_unique<QApplication>(FArgc, FArgv);
    trel::ui::InstallAccessibleValues();
  }
  void TearDown() override { FApplication.reset(); }

 private:
  // QApplication keeps references to both for its whole life.
  int FArgc = 1;
  char FName[12] = "test_ui_qt";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApplication;
};

[[maybe_unused]] testing::Environment* const kQtApplication =
    testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

}  // namespace
