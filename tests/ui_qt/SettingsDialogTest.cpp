// The frame and opener every settings dialog shares, with a dialog of its
// own: it opens once however often it is asked for, it is the logic's view
// while open and forgotten after, its Read and Write buttons go while
// changes are written at once, and it stays open while a settings write
// waits to be sent (connected to the simulated gas ECU).

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>

#include "app/TempDir.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "integration/SimRig.h"
#include "ui/dialogs/SettingsDialog.h"
#include "ui/dialogs/SettingsDialogOpener.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"
#include "ui_qt/ProgramTest.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {
namespace {

// The least a settings dialog is: one label in the frame.
class TProbeDialog : public TSettingsDialog {
 public:
  TProbeDialog(TLogic& Logic, TQtActions& Actions, int& Made, QWidget* parent)
      : TSettingsDialog("DlgProbe", "Probe settings", Logic, Actions, parent) {
    ++Made;
    Body().addWidget(AddLabel("Probe", this));
    RetranslateUI();
  }
  bool SettingsAction(TSettingsButton, bool) override { return false; }
  void UpdateCyclicValues() override {}
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool) override {}
};

class SettingsDialogTest : public TProgramTest {
 protected:
  void StartProgram(const std::string& Link = {}) {
    TProgramTest::StartProgram(Link);
    FOpener = std::make_unique<TSettingsDialogOpener>(FProgram->Logic(), FProgram->Controller());
  }
  // Opens the dialog and runs Inside in its modal loop; Inside closes it
  // (or the test fails on the timeout).
  void Open(const std::function<void(TProbeDialog&)>& Inside) {
    bool ran = false;
    std::function<void()> poll = [&] {
      if (!FDialog || !FDialog->isVisible()) return QTimer::singleShot(10, poll);
      ran = true;
      Inside(*FDialog);
    };
    QTimer::singleShot(10, poll);
    TFormMainTrelMorlo& window = FProgram->Window();
    FOpener->Open(FDialog, FProgram->Logic(), window.QtActions(), FMade, &window);
    EXPECT_TRUE(ran);
  }

  std::unique_ptr<TSettingsDialogOpener> FOpener;
  std::unique_ptr<TProbeDialog> FDialog;
  int FMade = 0;
};

TEST_F(SettingsDialogTest, OpensOnceAsTheActiveViewAndIsForgottenAfter) {
  StartProgram();
  Open([&](TProbeDialog& dialog) {
    EXPECT_EQ(FProgram->Logic().GetActiveView(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "Probe settings");
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Probe");
    // A second request while it is open changes nothing.
    TFormMainTrelMorlo& window = FProgram->Window();
    FOpener->Open(FDialog, FProgram->Logic(), window.QtActions(), FMade, &window);
    EXPECT_EQ(FDialog.get(), &dialog);
    dialog.reject();
  });
  EXPECT_EQ(FMade, 1);
  EXPECT_EQ(FDialog, nullptr);
  EXPECT_EQ(FProgram->Logic().GetActiveView(), nullptr);
}

TEST_F(SettingsDialogTest, ReadAndWriteGoWhileChangesAreWrittenAtOnce) {
  StartProgram();
  for (const bool autoSave : {true, false}) {
    SCOPED_TRACE(autoSave ? "auto-save" : "by hand");
    FProgram->Logic().SetAutoSaveChanges(autoSave);
    Open([&](TProbeDialog& dialog) {
      EXPECT_EQ(dialog.ReadButton()->isVisible(), !autoSave);
      EXPECT_EQ(dialog.WriteButton()->isVisible(), !autoSave);
      EXPECT_TRUE(dialog.StandardButton()->isVisible());
      dialog.reject();
    });
  }
}

TEST_F(SettingsDialogTest, AQueuedSettingsWriteKeepsTheDialogOpen) {
  const std::string link = (FDir.Path() / "ecu").string();
  FSim = trel::test::StartSim('K', link);
  StartProgram(link);
  ASSERT_TRUE(QTest::qWaitFor([this] { return FProgram->Manager().DeviceCompatible(); }, 15000))
      << FUI.AllShown();
  struct TTarget : IBaseSettings {
    void WriteSettings() override {}
  };
  Open([&](TProbeDialog& dialog) {
    TManager& manager = FProgram->Manager();
    // The worker is held off, so the write stays queued.
    const bool was = manager.StopTimers();
    manager.AddPendingSettingsWrite(std::make_shared<TTarget>());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "closed while a write was queued";
    manager.RestoreTimers(was);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.GetPendingSettingsWrite(); }, 5000));
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(FDialog, nullptr);
}

}  // namespace
}  // namespace trel::ui::test
