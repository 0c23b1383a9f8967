#pragma once

// The whole program connected to a simulated gas ECU that carries the OBD
// client and the analog in/out unit, its engine running by the clock, in
// the view that shows most tabs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>

#include "app/TempDir.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "integration/SimRig.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui/window/QtActions.h"
#include "ui_qt/ProgramTest.h"

namespace trel::ui::test {

class ConnectedProgram : public TProgramTest {
 protected:
  void SetUp() override {
    sim::TSimOptions options = sim::TSimLink::Quiet('K');
    options.LinkPath = (FDir.Path() / "ecu").string();
    options.EcuAio = true;
    options.EcuObd = true;
    options.RealTime = true;
    FSim = std::make_unique<sim::TSimulator>(options);
    FSim->Start();
    StartProgram(options.LinkPath);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return FProgram->Window().Caption().find(" - 4.0K ") != std::string::npos; },
        15000))
        << FProgram->Window().Caption() << "\n"
        << FUI.AllShown();
    // Every tab the hardware allows, in the view that shows most.
    FProgram->Window().QtActions()["ActViewDevicePro"]->trigger();
  }
  TPageTree& Pages() const { return FProgram->Window().Pages(); }
  // What the main timer shows next, now; and the deferred naming pass.
  void Tick() const {
    FProgram->Logic().ForceBindingEvents({});
    QCoreApplication::processEvents();
  }
};

}  // namespace trel::ui::test
