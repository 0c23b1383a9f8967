// The whole program, main window and all, against the simulated gas ECU in
// this process: it connects and shows the device, falls back to off-line
// when the device goes and reconnects on the fitter's answer or from the
// menu, follows a language change at once, and shows the engine's revs in
// the readings panel (dashes once the device is gone). It saves the
// connected ECU's settings, leaves no note of a cylinder switched back,
// comes out of the firmware updater without questions about settings it
// never read, locks and unlocks the ECU from the status line, and tells
// what the devices said about themselves. Boxes are answered by script;
// nothing waits for a fixed time where a condition can be watched.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/TempDir.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/i18n/Translator.h"
#include "app/procedures/OutputJournal.h"
#include "integration/SimRig.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/ReadingsText.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"
#include "ui/window/QtActions.h"
#include "ui_qt/ModalDialogs.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {
namespace {

using trel::test::ReadText;
using trel::test::SimOutput;
using trel::test::StartSim;
using trel::test::TTempDir;

const char* const kOffLineQuestion =
    "Program is unable to connect with device. Switching to OFF-LINE mode.\n\n"
    "Press Retry to reconnect.";

// A message catalogue in the .mo format the program reads: the window's
// retranslation is checked against texts the test chooses, whatever the
// shipped catalogues hold.
std::string MoCatalogue(std::vector<std::pair<std::string, std::string>> Entries) {
  Entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
  std::sort(Entries.begin(), Entries.end());
  const auto count = static_cast<std::uint32_t>(Entries.size());
  std::string bytes;
  const auto word = [&bytes](std::uint32_t Value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((Value >> (8 * i)) & 0xFF);
  };
  const std::uint32_t originals = 28, translations = originals + 8 * count;
  std::uint32_t offset = translations + 8 * count;
  for (std::uint32_t value : {0x950412deu, 0u, count, originals, translations, 0u, offset})
    word(value);
  std::string strings;
  const auto describe = [&](const std::string& Text) {
    word(static_cast<std::uint32_t>(Text.size()));
    word(offset + static_cast<std::uint32_t>(strings.size()));
    strings += Text + '\0';
  };
  for (const auto& entry : Entries) describe(entry.first);
  for (const auto& entry : Entries) describe(entry.second);
  return bytes + strings;
}

// The simulated engine follows the clock, so the readings change by
// themselves.
std::unique_ptr<sim::TSimulator> StartRunningSim(const std::string& Link) {
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  options.LinkPath = Link;
  options.RealTime = true;
  auto simulator = std::make_unique<sim::TSimulator>(options);
  simulator->Start();
  return simulator;
}

class MainWindowSimTest : public ::testing::Test {
 protected:
  static constexpr int kConnectMs = 15000;

  void SetUp() override {
    trel::test::WriteText(FDir / "files/locale/de/LC_MESSAGES/Trelapp.mo",
                          MoCatalogue({{"&File", "&Datei"}, {"RPM [r/min]", "Drehzahl [U/min]"}}));
  }
  void TearDown() override {
    if (FProgram) {
      FProgram->Finish();
      FProgram.reset();
    }
    FSim.reset();
    // The translator is the process's own: later suites start in English.
    TTranslator::Global().Select(FDir / "files/locale", "Trelapp", "en");
  }

  std::string Link() const { return (FDir / "ecu").string(); }

  void StartProgram() {
    FProgram = MakeProgram(FUI, FShell, FDir.Path(), Link());
    FProgram->Start();
  }

  TFormMainTrelMorlo& Window() const { return FProgram->Window(); }
  bool OffLine() const { return Window().QtActions()["ActDeviceOffLine"]->isChecked(); }

  bool ShowsGasEcu() const {
    static const std::regex gasEcu("  \\|  Trel .* - 4\\.[0-9]K ");
    return std::regex_search(Window().Caption(), gasEcu);
  }
  [[nodiscard]] bool WaitForGasEcu() {
    return QTest::qWaitFor([this] { return ShowsGasEcu(); }, kConnectMs);
  }

  QLabel* GroupHeader(const char* Group) const {
    return Window().ReadingsPanel()->Group(Group)->MasterHeaderLabel();
  }
  std::string RpmText() const {
    TReadingsGroup* group = Window().ReadingsPanel()->Group("PanelMainReadingsRPM");
    return group->FindInfo("RealRPM")->ValueLabel()->Text().toStdString();
  }
  QString FileMenuTitle() const { return Window().menuBar()->actions().front()->menu()->title(); }
  QAction* MenuItem(const QString& Text) const {
    for (QAction* item : Window().menuBar()->actions())
      if (item->text() == Text) return item;
    return nullptr;
  }
  QAction* Act(const char* Name) const { return Window().QtActions()[Name]; }

  TTempDir FDir;
  TScriptedUserInterface FUI;
  TNullSystemShell FShell;
  std::unique_ptr<sim::TSimulator> FSim;
  std::unique_ptr<TProgram> FProgram;
};

TEST_F(MainWindowSimTest, StartCaptionNamesGasEcuAndReadingsMove) {
  FSim = StartRunningSim(Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  EXPECT_FALSE(OffLine());
  // The cranking engine's revs reach the panel and keep changing.
  const std::string first = RpmText();
  EXPECT_TRUE(QTest::qWaitFor([&] { return RpmText() != first; }, 2000))
      << "RPM stayed at " << first;
  const std::string second = RpmText();
  EXPECT_TRUE(QTest::qWaitFor([&] { return RpmText() != second; }, 2000))
      << "RPM stayed at " << second;
}

// The device goes away while connected; the fitter's answer to the
// off-line question decides whether the program tries again at once or
// waits for the menu.
TEST_F(MainWindowSimTest, LostDeviceGoesOffLineAndReconnects) {
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "Retry" : "Cancel, then the menu");
    FUI.Clear();
    FSim = StartSim('K', Link());
    StartProgram();
    ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();

    FUI.Answer("Press Retry to reconnect.", [this, retry] {
      // The device is plugged in again before the fitter answers.
      FSim = StartSim('K', Link());
      return retry ? mrRetry : mrCancel;
    });
    // The lost device's settings are still shown: the connection offers to
    // keep them in a file first.
    FUI.Answer("Do you want to save settings to file?", [] { return mrNo; });
    FSim->Stop();
    FSim.reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return FUI.Asked(kOffLineQuestion); }, kConnectMs))
        << FUI.AllShown();
    if (!retry) {
      EXPECT_TRUE(OffLine());
      EXPECT_EQ(RpmText(), "-----") << "no live revs off-line";
      // Nothing reconnects by itself while off-line, though the device is
      // back.
      QTest::qWait(1500);
      EXPECT_TRUE(OffLine());
      EXPECT_FALSE(ShowsGasEcu()) << Window().Caption();
      Window().QtActions()["ActDeviceConnect"]->trigger();
    }
    EXPECT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
    EXPECT_FALSE(OffLine());

    FProgram->Finish();
    FProgram.reset();
    FSim.reset();
  }
}

TEST_F(MainWindowSimTest, LanguageChangesWhileRunning) {
  FSim = StartSim('K', Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  const struct {
    const char* Action;
    const char* FileMenu;
    const char* RpmHeader;
  } steps[] = {{"ActLanguageGerman", "&Datei", "Drehzahl [U/min]"},
               {"ActLanguageEnglish", "&File", "RPM [r/min]"}};
  for (const auto& step : steps) {
    Window().QtActions()[step.Action]->trigger();
    EXPECT_TRUE(Window().QtActions()[step.Action]->isChecked()) << step.Action;
    EXPECT_EQ(FileMenuTitle().toStdString(), step.FileMenu) << step.Action;
    EXPECT_EQ(GroupHeader("PanelMainReadingsRPM")->text().toStdString(), step.RpmHeader)
        << step.Action;
  }
  EXPECT_TRUE(ShowsGasEcu()) << Window().Caption();
}

// The panel shows the revs in r/min, as the engine gives them: idling after
// a minute's run, and a value the ECU is made to report.
TEST_F(MainWindowSimTest, ReadingsPanelShowsEngineRpm) {
  FSim = StartSim('K', Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  const struct {
    const char* Control;
    std::optional<long> Rpm;  // nullopt: what the engine model gives
  } cases[] = {{"advance 60", std::nullopt}, {"reading RealRPM 3120", 3120}};
  for (const auto& c : cases) {
    ASSERT_EQ(FSim->Control(c.Control).substr(0, 2), "OK") << c.Control;
    const long rpm = c.Rpm.value_or(
        FSim->WithEcu([](sim::TGasEcu& Ecu) { return std::lround(Ecu.Engine().Rpm()); }));
    const std::string expected = std::to_string(rpm);
    EXPECT_TRUE(QTest::qWaitFor([&] { return RpmText() == expected; }, 3000))
        << c.Control << ": the panel shows " << RpmText() << ", the engine " << expected;
  }
}

// A fitter backs up a connected ECU with its engine running: the readings
// that change on every poll are no edit of his, so nothing holds the save
// back and the file holds the ECU's settings.
TEST_F(MainWindowSimTest, SaveSettingsWhileConnectedWritesTheFile) {
  FSim = StartRunningSim(Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  const std::string first = RpmText();
  ASSERT_TRUE(QTest::qWaitFor([&] { return RpmText() != first; }, 3000)) << "no live readings";
  const std::filesystem::path file = FDir / "car.xsf";
  EXPECT_TRUE(ChooseFile([this] { Act("ActFileSaveConfig")->trigger(); }, file))
      << "no save dialog; " << FUI.AllShown();
  const std::string text = std::filesystem::exists(file) ? ReadText(file) : std::string();
  EXPECT_NE(text.find("[Info]"), std::string::npos);
  EXPECT_NE(text.find("[AppBasic]"), std::string::npos);
  EXPECT_EQ(FUI.AllShown(), "");
}

// A cylinder switched to petrol and back is at rest: no note is left for a
// killed program's successor, and the next connection has nothing to put
// back.
TEST_F(MainWindowSimTest, ACylinderSwitchedBackLeavesNothingToPutBack) {
  FSim = StartSim('K', Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  const std::filesystem::path journal = FDir / "state" / TOutputJournal::kFileName;
  QToolButton* cylinder = Window().ReadingsPanel()->CylinderSwitch(1);
  ASSERT_TRUE(QTest::qWaitFor([cylinder] { return cylinder->isEnabled(); }, 3000));
  const std::string rest = SimOutput(*FSim, "emulators");
  QTest::mouseClick(cylinder, Qt::LeftButton);
  ASSERT_NE(SimOutput(*FSim, "emulators"), rest);
  EXPECT_TRUE(std::filesystem::exists(journal)) << "noted while switched";
  QTest::mouseClick(cylinder, Qt::LeftButton);
  ASSERT_EQ(SimOutput(*FSim, "emulators"), rest);
  EXPECT_FALSE(std::filesystem::exists(journal)) << ReadText(journal);

  Act("ActDeviceConnect")->trigger();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  // The checks after a connection run on the next ticks.
  EXPECT_FALSE(QTest::qWaitFor(
      [this] { return FUI.AllShown().find("Outputs left switched") != std::string::npos; }, 1500))
      << FUI.AllShown();
}

// In the firmware updater nothing can be locked, and "No - reset device"
// brings the application back without asking to save settings that were
// never read.
TEST_F(MainWindowSimTest, ResetOutOfTheFirmwareUpdaterConnectsWithoutTheSaveQuestion) {
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  options.LinkPath = Link();
  options.StartInBootloader = true;
  FSim = std::make_unique<sim::TSimulator>(options);
  FSim->Start();
  bool lockOffered = true, unlockOffered = true;
  FUI.Answer("Firmware updater mode", [&] {
    lockOffered = Act("ActDeviceLock")->isEnabled();
    unlockOffered = Act("ActDeviceUnlock")->isEnabled();
    return mrNo;
  });
  StartProgram();
  EXPECT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  EXPECT_NE(FUI.AllShown().find("NO - reset device"), std::string::npos) << FUI.AllShown();
  EXPECT_FALSE(lockOffered);
  EXPECT_FALSE(unlockOffered);
  EXPECT_FALSE(FUI.Asked("Do you want to save settings to file?")) << FUI.AllShown();
}

// Locked, the status line says so; a double click there asks for the code,
// a wrong one is told and the device stays locked, the right one unlocks.
// The menu offers only what applies.
TEST_F(MainWindowSimTest, ALockedDeviceIsUnlockedFromTheStatusLineWithItsCode) {
  FSim = StartSim('K', Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  QAction* lock = Act("ActDeviceLock");
  QAction* unlock = Act("ActDeviceUnlock");
  auto* locked = Window().findChild<QLabel*>("LabelDeviceLocked");
  ASSERT_NE(locked, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([lock] { return lock->isEnabled(); }, 2000));
  EXPECT_FALSE(unlock->isEnabled());
  EXPECT_FALSE(locked->isVisible());

  FUI.AnswerInput("Protect modifications with password", "1234");
  lock->trigger();
  ASSERT_TRUE(QTest::qWaitFor([locked] { return locked->isVisible(); }, 3000)) << FUI.AllShown();
  EXPECT_FALSE(lock->isEnabled());
  EXPECT_TRUE(unlock->isEnabled());
  EXPECT_TRUE(locked->toolTip().endsWith(" - Double-click to unlock"))
      << locked->toolTip().toStdString();
  EXPECT_EQ(locked->accessibleName(), "Device locked");
  SavePicture(Window(), "locked.png");

  const char* const wrong = "Wrong password. The device stays locked.";
  const struct {
    const char* Code;
    bool Unlocked;
  } tries[] = {{"9999", false}, {"1234", true}};
  for (const auto& attempt : tries) {
    SCOPED_TRACE(attempt.Code);
    FUI.Clear();
    FUI.AnswerInput("Remove modifications password", attempt.Code);
    QTest::mouseDClick(locked, Qt::LeftButton);
    ASSERT_EQ(FUI.InputTitles().size(), 1u) << "the double click asks for the code";
    EXPECT_EQ(FUI.Asked(wrong), !attempt.Unlocked) << FUI.AllShown();
    EXPECT_EQ(QTest::qWaitFor([locked] { return !locked->isVisible(); }, 2000), attempt.Unlocked);
  }
  EXPECT_TRUE(lock->isEnabled());
  EXPECT_FALSE(unlock->isEnabled());
}

// "Program information..." tells firmware, bootloader, serial number and the
// device's full information, as the command line's identify does, and not
// the identity variables' own names.
TEST_F(MainWindowSimTest, ProgramInformationTellsWhatTheDevicesSaid) {
  FSim = StartSim('K', Link());
  StartProgram();
  ASSERT_TRUE(WaitForGasEcu()) << Window().Caption() << "\n" << FUI.AllShown();
  QAction* item = MenuItem("Program information...");
  ASSERT_NE(item, nullptr);
  std::string text;
  EXPECT_TRUE(
      WithModal<QDialog>([item] { item->trigger(); },
                         [&text](QDialog& Dialog) {
                           text = Dialog.findChild<QPlainTextEdit*>()->toPlainText().toStdString();
                           SavePicture(Dialog, "program_information.png");
                           Dialog.reject();
                         }));
  static const std::regex summary(
      "\nTrel: answered, firmware 4\\.[0-9]K r[0-9]+, bootloader [^,]+, serial [0-9-]+\n"
      "  full information: \\S");
  EXPECT_TRUE(std::regex_search(text, summary)) << text;
  for (const char* internal : {"AppCompatBootVersion", "MinSoftVer_Build", "AppMainVersion"})
    EXPECT_EQ(text.find(internal), std::string::npos) << internal << " in\n" << text;
}

}  // namespace
}  // namespace trel::ui::test
