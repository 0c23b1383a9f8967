#pragma once

// A test of the whole program: folders of its own, boxes answered by
// script, a simulator when the test starts one, and the program finished
// and freed after the test, before the simulator goes.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "app/TempDir.h"
#include "app/core/SystemShell.h"
#include "integration/SimRig.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {

class TProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (FProgram) {
      FProgram->Finish();
      FProgram.reset();
    }
    FSim.reset();
  }
  // Off-line, or on the simulated line at Link.
  void StartProgram(const std::string& Link = {}) {
    FProgram = MakeProgram(FUI, FShell, FDir.Path(), Link);
    FProgram->Start();
  }
  // On a simulated gas ECU of Release, its engine running by the clock;
  // returns once the window's caption names the release.
  void ConnectTo(char Release) {
    sim::TSimOptions options = sim::TSimLink::Quiet(Release);
    options.LinkPath = (FDir.Path() / "ecu").string();
    options.RealTime = true;
    FSim = std::make_unique<sim::TSimulator>(options);
    FSim->Start();
    StartProgram(options.LinkPath);
    const std::string caption = std::string(" - 4.0") + Release + " ";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FProgram->Window().Caption().find(caption) != std::string::npos; }, 15000))
        << FProgram->Window().Caption() << "\n"
        << FUI.AllShown();
  }

  // Outlives the window: the widgets' adapters go before it.
  trel::test::TTempDir FDir;
  TScriptedUserInterface FUI;
  TNullSystemShell FShell;
  std::unique_ptr<sim::TSimulator> FSim;
  std::unique_ptr<TProgram> FProgram;
};

}  // namespace trel::ui::test
