// The whole program, main window and all, against the simulated gas ECU in
// this process: it connects and shows the device, falls back to off-line
// when the device goes and reconnects on the fitter's answer or from the
// menu, follows a language change at once, and shows the engine's revs in
// the readings panel. Boxes are answered by script; nothing waits for a
// fixed time where a condition can be watched.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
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

#include "app/SystemShell.h"
#include "app/TempDir.h"
#include "app/Translator.h"
#include "app/UserInterface.h"
#include "integration/SimRig.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/QtActions.h"
#include "ui/ReadingsPanel.h"
#include "ui_qt/ProgramRig.h"
#include "ui_qt/ScriptedUserInterface.h"

namespace trel::ui::test {
namespace {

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
    return group->FindInfo("RealRPM")->ValueLabel()->text().toStdString();
  }
  QString FileMenuTitle() const { return Window().menuBar()->actions().front()->menu()->title(); }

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

}  // namespace
}  // namespace trel::ui::test
