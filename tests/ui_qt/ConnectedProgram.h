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
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {

class ConnectedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::TSimOptions options = sim::TSimLink::Quiet('K');
    options.LinkPath = (FDir.Path() / "ecu").string();
    options.EcuAio = true;
    options.EcuObd = true;
    options.RealTime = true;
    FSim = std::make_unique<sim::TSimulator>(options);
    FSim->Start();
    FProgram = MakeProgram(FUI, FShell, FDir.Path(), options.LinkPath);
    FProgram->Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return FProgram->Window().Caption().find(" - 4.0K ") != std::string::npos; },
        15000))
        << FProgram->Window().Caption() << "\n"
        << FUI.AllShown();
    // Every tab the hardware allows, in the view that shows most.
    FProgram->Window().QtActions()["ActViewDevicePro"]->trigger();
  }
  void TearDown() override {
    if (FProgram) {
      FProgram->Finish();
      FProgram.reset();
    }
    FSim.reset();
  }
  TPageTree& Pages() const { return FProgram->Window().Pages(); }
  // What the main timer shows next, now; and the deferred naming pass.
  void Tick() const {
    FProgram->Logic().ForceBindingEvents({});
    QCoreApplication::processEvents();
  }

  trel::test::TTempDir FDir;
  TScriptedUserInterface FUI;
  TNullSystemShell FShell;
  std::unique_ptr<sim::TSimulator> FSim;
  std::unique_ptr<TProgram> FProgram;
};

}  // namespace trel::ui::test
