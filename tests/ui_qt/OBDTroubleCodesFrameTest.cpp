// The OBD trouble-codes page and the Auto-Clear dialog in the off-line
// program: the page takes its leaf and becomes the active page, its
// indicators show the not-connected placeholders, its buttons carry the
// controller's actions; the Auto-Clear action warns first and opens the
// dialog as the active view, the codes picked in its lists reach the
// selection and the client's user table, a long description can be read
// whole, and closing it (Escape or its Close button) lets the logic forget
// it.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TempDir.h"
#include "app/controller/Controller.h"
#include "app/controller/OBDCodeActions.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/core/SystemShell.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDTroubleCode.h"
#include "model/Scramble.h"
#include "ui/dialogs/OBDAutoClearDialog.h"
#include "ui/pages/OBDTroubleCodesFrame.h"
#include "ui/pages/OBDTroubleCodesPages.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"
#include "ui/window/Program.h"
#include "ui/window/QtActions.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {
namespace {

using trel::test::TTempDir;

class OBDTroubleCodesFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FProgram = MakeProgram(FUI, FShell, FDir.Path());
    FPages = &FProgram->OBDTroubleCodesPages();
    FProgram->Logic().OnBeep = [this] { ++FBeeps; };
    FProgram->Start();
    // The OBD tab and its actions belong to the Pro view off-line.
    FProgram->Controller().Action("ActViewDevicePro").Execute();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Window().QtActions()["ActOBDAutoClear"]->isEnabled(); }, 3000));
  }
  void TearDown() override {
    FProgram->Finish();
    FProgram.reset();
  }

  TFormMainTrelMorlo& Window() const { return FProgram->Window(); }
  TLogic& Logic() const { return FProgram->Logic(); }
  TOBDTroubleCodesFrame& Page() const { return FPages->Page(); }
  TUIStateOBD& OBDState() const { return Logic().Modules().ModuleOBD().UIStateOBD(); }
  std::uint16_t TableEntry(int Index) const {
    return static_cast<std::uint16_t>(
        OBDState().Var(static_cast<TOBDStateVar>(ovOBDACEUserTable + Index)).IntValue());
  }
  void ShowPage() {
    Window().Pages().ChangePage(TOBDTroubleCodesPage::kPageName);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Logic().GetActivePage() == &Page(); }, 2000));
  }
  // Runs Check inside the open dialog (the action's modal loop) and closes
  // it from there; fails when the dialog never opened.
  void WithDialog(const std::function<void(TOBDAutoClearDialog&)>& Check) {
    FUI.Answer("The Auto-Clear tool allows", [] { return mrOk; });
    bool opened = false;
    std::function<void()> poll = [&] {
      TOBDAutoClearDialog* dialog = FPages->AutoClearDialog();
      if (!dialog || !dialog->isVisible()) return QTimer::singleShot(20, poll);
      opened = true;
      Check(*dialog);
      dialog->reject();
    };
    QTimer::singleShot(20, poll);
    Window().QtActions()["ActOBDAutoClear"]->trigger();
    EXPECT_TRUE(opened) << FUI.AllShown();
  }
  static void Pick(QListWidget& List, const std::vector<int>& Rows) {
    List.clearSelection();
    for (int row : Rows) List.item(row)->setSelected(true);
  }
  static void Grab(QWidget& Widget, const std::string& Name) { SavePicture(Widget, Name); }
  // The English code descriptions, as the program ships them (scrambled).
  void WriteDescriptions(const std::string& Text) {
    const std::filesystem::path dir = FProgram->Common().AppRelativeResourcesDir();
    std::filesystem::create_directories(dir);
    std::vector<std::uint8_t> bytes(Text.begin(), Text.end());
    ScrambleCodeFile(bytes);
    std::ofstream(dir / "OBD-Codes-en.lng", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    Logic().LoadOBDErrorCodes();
  }

  TTempDir FDir;
  TScriptedUserInterface FUI;
  TNullSystemShell FShell;
  std::unique_ptr<TProgram> FProgram;
  TOBDTroubleCodesPages* FPages = nullptr;
  int FBeeps = 0;
};

TEST_F(OBDTroubleCodesFrameTest, RegistersAndBecomesTheActivePageWithPlaceholders) {
  ShowPage();
  EXPECT_EQ(Page().objectName().toStdString(), TOBDTroubleCodesPage::kPageName);
  EXPECT_EQ(Window().Pages().ActivePageName(), TOBDTroubleCodesPage::kPageName);
  const char* indicators[] = {"LabelOBDNumberOfTroubleCodes", "LabelOBDFreezeFrame",
                              "LabelOBDTroubleCodesStatus",   "LabelOBDPendingCodesStatus",
                              "LabelOBDFreezeFrameStatus",    "LabelOBDClearErrorsStatus"};
  for (const char* name : indicators) {
    auto* label = Page().findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text(), "-----") << name;
  }
  EXPECT_FALSE(Page().findChild<TCheckEngineLamp*>("LampOBDCheckEngine")->Lit());
  EXPECT_FALSE(Page().findChild<QWidget*>("PanelOBDMilDistance")->isVisible());
  for (auto* memo : Page().findChildren<QPlainTextEdit*>()) {
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
  }
}

// A finished read is drawn in the memo on the normal background; shown
// again when the page is reopened it is greyed as an earlier job's result.
TEST_F(OBDTroubleCodesFrameTest, MemoShowsAReadAndGreysItWhenThePageReopens) {
  ShowPage();
  OBDState().Var(ovOBDstateReadTroubleCodes).SetIntValue(4);
  OBDState().Var(ovOBDRecordedError).SetIntValue(EncodeOBDTroubleCodes("P0301"));
  OBDState().Var(ovOBDstateReadPendingTroubleCodes).SetIntValue(3);
  Page().Model().DisplayOBDTroubleCodesTable();
  Page().UpdateCyclicValues();
  auto* memo = Page().findChild<QPlainTextEdit*>("MemoOBDTroubleCodes");
  const QString expected =
      "\nRecorded trouble codes:\n   Error 1: P0301\n\nNo pending trouble codes found";
  EXPECT_EQ(memo->toPlainText(), expected);
  const QColor normal = memo->palette().color(QPalette::Base);
  Grab(Page(), "page.png");

  Page().UpdateUI(true);
  EXPECT_EQ(memo->toPlainText(), expected);
  EXPECT_EQ(memo->palette().color(QPalette::Base), Page().palette().color(QPalette::Button));
  EXPECT_NE(memo->palette().color(QPalette::Base), normal);
}

TEST_F(OBDTroubleCodesFrameTest, ButtonsCarryTheControllersActions) {
  const std::pair<const char*, const char*> buttons[] = {
      {"ButtonOBDReadErrors", "ActOBDReadErrors"},
      {"ButtonOBDClearErrors", "ActOBDClearErrors"},
      {"ButtonOBDAutoClear", "ActOBDAutoClear"}};
  for (const auto& [name, action] : buttons) {
    auto* button = Page().findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->defaultAction(), Window().QtActions()[action]) << name;
  }
}

TEST_F(OBDTroubleCodesFrameTest, AutoClearWarnsThenOpensTheDialogAsTheActiveView) {
  bool wasActiveView = false;
  WithDialog([&](TOBDAutoClearDialog& dialog) {
    wasActiveView = Logic().GetActiveView() == &dialog;
    EXPECT_TRUE(FProgram->Controller().OnOBDAutoClearDialogOpen());
    EXPECT_GT(dialog.AllowedList().count(), 0);
    // Off-line the feature is prepared for any release.
    EXPECT_TRUE(dialog.findChild<QWidget*>("PanelOBDAutoClearContent")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLabel*>("PanelOBDAutoClearUnavailable")->isVisible());
    Pick(dialog.AllowedList(), {0, 2});
    dialog.findChild<QPushButton*>("ButtonOBDSelect")->click();
    Grab(dialog, "dialog.png");
  });
  EXPECT_TRUE(wasActiveView);
  EXPECT_TRUE(FUI.Asked(TOBDCodeActions::AutoClearWarningText()));
  EXPECT_EQ(FPages->AutoClearDialog(), nullptr);
  EXPECT_EQ(Logic().GetActiveView(), nullptr);
  EXPECT_FALSE(FProgram->Controller().OnOBDAutoClearDialogOpen());
}

// A description wider than the list can be scrolled to and read in the
// row's tip; the dialog closes from its own Close button, through the same
// close query as Escape.
TEST_F(OBDTroubleCodesFrameTest, AutoClearShowsWholeDescriptionsAndClosesFromItsButton) {
  const std::string description =
      "O2 sensor circuit slow response, heater resistance out of range, "
      "signal stuck lean while the engine runs at part load (Bank 1 Sensor 1)";
  WriteDescriptions("P0133 " + description + "\n");
  bool closed = false;
  WithDialog([&](TOBDAutoClearDialog& dialog) {
    QListWidget& list = dialog.AllowedList();
    QListWidgetItem* row = list.item(0);
    ASSERT_TRUE(row->text().endsWith(QString::fromStdString(description)))
        << row->text().toStdString();
    EXPECT_GE(list.visualItemRect(row).width(),
              QFontMetrics(list.font()).horizontalAdvance(row->text()))
        << "the row ends where its text does";
    EXPECT_EQ(row->toolTip(), row->text());
    auto* close = dialog.findChild<QPushButton*>("ButtonSettingsDialogClose");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->text(), "Close");
    close->click();
    closed = !dialog.isVisible();
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(FPages->AutoClearDialog(), nullptr);
}

// What the fitter does in the open dialog, and the selection it leaves in
// the client's user table.
struct TSelectionCase {
  const char* Name;
  std::vector<int> AllowedRows;   // picked and moved with "-> Select ->"
  std::vector<int> SelectedRows;  // then picked in the selected list
  const char* Button;             // then pressed; null: nothing more
  std::vector<int> Expected;      // allowed rows whose codes stay, in order
};

const TSelectionCase kSelectionCases[] = {
    {"select two", {1, 3}, {}, nullptr, {1, 3}},
    {"remove the first closes up", {0, 1, 2}, {0}, "ButtonOBDRemoveSelected", {1, 2}},
    {"remove all", {0, 1}, {}, "ButtonOBDRemoveAll", {}},
    {"nothing picked to remove", {4}, {}, "ButtonOBDRemoveSelected", {4}},
};

TEST_F(OBDTroubleCodesFrameTest, SelectionChangesReachTheUserTable) {
  for (const TSelectionCase& test : kSelectionCases) {
    SCOPED_TRACE(test.Name);
    std::vector<std::uint16_t> expected;
    WithDialog([&](TOBDAutoClearDialog& dialog) {
      dialog.findChild<QPushButton*>("ButtonOBDRemoveAll")->click();
      Pick(dialog.AllowedList(), test.AllowedRows);
      dialog.findChild<QPushButton*>("ButtonOBDSelect")->click();
      ASSERT_EQ(dialog.SelectedList().count(), static_cast<int>(test.AllowedRows.size()));
      if (test.Button) {
        Pick(dialog.SelectedList(), test.SelectedRows);
        dialog.findChild<QPushButton*>(test.Button)->click();
      }
      for (int row : test.Expected)
        expected.push_back(static_cast<std::uint16_t>(
            dialog.AllowedList().item(row)->data(Qt::UserRole).toUInt()));
      // The selected list shows the counter in front of each code.
      for (int i = 0; i < dialog.SelectedList().count(); ++i)
        EXPECT_TRUE(dialog.SelectedList().item(i)->text().startsWith("[0] "));
    });
    EXPECT_EQ(FPages->AutoClear().Selection(), expected);
    for (int i = 0; i < TOBDAutoClear::kUserTableSize; ++i)
      EXPECT_EQ(TableEntry(i), i < static_cast<int>(expected.size()) ? expected[i] : 0) << i;
  }
}

}  // namespace
}  // namespace trel::ui::test
