// Recording against the simulated ECU: trelctl record saves what the worker
// sampled, rec info and rec export read it back without a device, and the
// recorder's actions in the program record the connected ECU's readings,
// clear and reset only when the fitter agrees.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlChild.h"
#include "TrelctlRun.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "recorder/RecorderActions.h"

namespace trel::test {
namespace {

using namespace std::chrono_literals;

// record samples two named readings for 2 seconds into a file. rec info and rec export then read
// that file without a device attached.
TEST(TrelctlRecord, RecordsSavesAndReadsBack) {
  auto sim = StartSim('K');
  TTempDir dir;
  const std::string file = (dir.Path() / "car.rec").string();
  const TRun run = Trelctl("record RealRPM AppReadings:RealPcol --duration 2 --json --out " + file +
                           " --port " + sim->PortPath());
  ASSERT_EQ(run.Code, 0) << run.Err;
  const nlohmann::json saved = nlohmann::json::parse(run.Out);
  // The worker polls far more often than twice a second.
  EXPECT_GE(saved["samples"].get<int>(), 4) << run.Out;

  // Reads back the file on its own, so the sample count must match what record reported.
  const TRun info = Trelctl("rec info " + file + " --json");
  ASSERT_EQ(info.Code, 0) << info.Err;
  const nlohmann::json listed = nlohmann::json::parse(info.Out);
  EXPECT_EQ(listed["samples"], saved["samples"]);
  ASSERT_EQ(listed["sets"].size(), 1u);
  std::vector<std::string> names;
  for (const auto& variable : listed["sets"][0]["variables"]) names.push_back(variable["name"]);
  // The permanent ones first, then those named.
  EXPECT_EQ(names, (std::vector<std::string>{"RealSystemState", "RealSystemWorkType", "RealRPM",
                                             "RealPcol"}));

  const std::string csv = (dir.Path() / "car.csv").string();
  // Exports a single column: the header pairs the name with its unit in parentheses.
  const TRun exported = Trelctl("rec export " + file + " --csv " + csv + " --columns RealPcol");
  ASSERT_EQ(exported.Code, 0) << exported.Err;
  std::ifstream in(csv);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  // Rows end in "\r\n" and getline strips only the "\n", so the header compared here still ends in
  // '\r'.
  EXPECT_EQ(header, "Time,RealPcol (bar)\r");
  // The time column starts with a ten-character date, so 'T' sits at index 10.
  EXPECT_EQ(row.find('T'), 10u) << row;  // 2026-12-13T14:05:01.250
}

// The recording is stopped with SIGINT, not by a duration. The file must still be written, and the
// process must exit with 0 within 5 s.
TEST(TrelctlRecord, CtrlCEndsTheRecordingAndSavesIt) {
  auto sim = StartSim('K');
  TTempDir dir;
  const std::string file = (dir.Path() / "stopped.rec").string();
  TChild child(dir, {"record", "--out", file, "--port", sim->PortPath()});
  ASSERT_TRUE(child.Started());
  // Recording once the ECU is asked for its readings again and again.
  ASSERT_TRUE(WaitFor([&] { return Contains(child.Err(), "Ctrl-C ends"); }, 20s)) << child.Err();
  // One more second of polling makes sure samples exist before the signal.
  std::this_thread::sleep_for(1s);
  const auto start = std::chrono::steady_clock::now();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 0) << child.Err();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // it ends at once
  const TRun info = Trelctl("rec info " + file + " --json");
  ASSERT_EQ(info.Code, 0) << info.Err;
  const nlohmann::json listed = nlohmann::json::parse(info.Out);
  EXPECT_GE(listed["samples"].get<int>(), 2);
  // One sample a poll: as many samples as the ECU was asked for readings
  // while recording (the connection asks once more, the stop may cut one).
  const std::string log = sim->Control("log");
  int readings = 0;
  // Requests read "> C3 LEN 06 ..."; the readings command is 06.
  for (std::size_t at = 0; (at = log.find("> C3 ", at)) != std::string::npos; ++at)
    if (log.compare(at + 8, 3, "06 ") == 0) ++readings;
  // The tolerance of 2 covers the extra request made while connecting and a sample lost at the
  // stop.
  EXPECT_NEAR(listed["samples"].get<int>(), readings, 2) << readings;
}

// Each case fails before any file is created: usage errors with 2, and an unreadable rec info with
// 1. The last check makes sure car.rec never appeared.
TEST(TrelctlRecord, RefusedWithoutTouchingAFile) {
  auto sim = StartSim('K');
  TTempDir dir;
  const std::string file = (dir.Path() / "car.rec").string();
  struct TCase {
    std::string Args;
    int Code;
    const char* Line;
  };
  const TCase cases[] = {
      {"record NoSuchReading --duration 1 --out " + file + " --port " + sim->PortPath(), 2,
       "is not a recordable variable"},
      {"record --duration 0 --out " + file + " --port " + sim->PortPath(), 2, "--duration"},
      {"rec info " + file, 1, "cannot be read"},
      {"rec export " + file, 2, "--csv"},
      {"rec frobnicate " + file, 2, "rec needs info FILE"},
  };
  for (const TCase& c : cases) {
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, c.Code) << c.Args << "\n" << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Line)) << c.Args << "\n" << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

// SIGTERM and SIGHUP each end the recording like SIGINT: exit 0 and a readable file.
TEST(TrelctlRecord, EachStopSignalEndsTheRecordingAndSavesIt) {
  auto sim = StartSim('K');
  // SIGHUP: the terminal or the SSH session was closed.
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TTempDir dir;
    const std::string file = (dir.Path() / "stopped.rec").string();
    TChild child(dir, {"record", "--out", file, "--port", sim->PortPath()});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(WaitFor([&] { return Contains(child.Err(), "Ctrl-C ends"); }, 20s)) << child.Err();
    std::this_thread::sleep_for(1s);
    child.Signal(signal);
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    const TRun info = Trelctl("rec info " + file + " --json");
    ASSERT_EQ(info.Code, 0) << info.Err;
    EXPECT_GE(nlohmann::json::parse(info.Out)["samples"].get<int>(), 2);
  }
}

// A SIGHUP the child ignores must not stop it. Only the later SIGINT ends the recording and writes
// the file.
TEST(TrelctlRecord, UnderNohupAHangUpDoesNotEndTheRecording) {
  auto sim = StartSim('K');
  TTempDir dir;
  const std::string file = (dir.Path() / "nohup.rec").string();
  // nohup starts the command with the hang-up ignored, as this does.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  // Ignored signals stay ignored across exec, so the child starts with SIGHUP ignored. The test's
  // own disposition is restored right after the spawn.
  sigaction(SIGHUP, &ignore, &previous);
  TChild child(dir, {"record", "--out", file, "--port", sim->PortPath()});
  sigaction(SIGHUP, &previous, nullptr);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(WaitFor([&] { return Contains(child.Err(), "Ctrl-C ends"); }, 20s)) << child.Err();
  child.Signal(SIGHUP);
  std::this_thread::sleep_for(1500ms);
  // Still recording: the file is written when the recording ends.
  EXPECT_FALSE(std::filesystem::exists(file));
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 0) << child.Err();
  EXPECT_TRUE(std::filesystem::exists(file));
}

// A missing folder, a plain file used as a folder and a folder without write permission each give
// exit 1 and the "Cannot write" line, before "Ctrl-C ends" is ever printed.
TEST(TrelctlRecord, AFolderThatCannotTakeTheFileIsRefusedBeforeRecording) {
  auto sim = StartSim('K');
  TTempDir dir;
  std::ofstream(dir.Path() / "plain") << "x";
  std::filesystem::create_directories(dir.Path() / "locked");
  std::filesystem::permissions(dir.Path() / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
  // When running as root the permission bits do not stop writes, so the locked case is skipped.
  const bool writesAnyway = ::access((dir.Path() / "locked").c_str(), W_OK) == 0;  // root
  for (const std::string target : {"missing/car.rec", "plain/car.rec", "locked/car.rec"}) {
    if (writesAnyway && target.starts_with("locked")) continue;
    SCOPED_TRACE(target);
    const TRun run = Trelctl("record --duration 3 --out " + (dir.Path() / target).string() +
                             " --port " + sim->PortPath());
    EXPECT_EQ(run.Code, 1) << run.Err;
    EXPECT_TRUE(
        Contains(run.Err, "Cannot write the recorder file " + (dir.Path() / target).string()))
        << run.Err;
    EXPECT_FALSE(Contains(run.Err, "Ctrl-C ends")) << run.Err;  // nothing was recorded
  }
  // Gives back write permission so TTempDir can delete the folder.
  std::filesystem::permissions(dir.Path() / "locked", std::filesystem::perms::owner_all);
}

// The target folder is removed while recording. The save then fails with exit 1 and reason
// "file-error", and the samples are kept in a temporary file named in "kept". rec info must read
// that file back with the same sample count.
TEST(TrelctlRecord, ASaveThatFailsKeepsTheSamplesInATemporaryFile) {
  auto sim = StartSim('K');
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() / "stick");
  const std::string file = (dir.Path() / "stick" / "car.rec").string();
  TChild child(dir, {"record", "--json", "--out", file, "--port", sim->PortPath()});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(WaitFor([&] { return Contains(child.Err(), "Ctrl-C ends"); }, 20s)) << child.Err();
  std::this_thread::sleep_for(1s);
  std::filesystem::remove_all(dir.Path() / "stick");  // the stick was pulled
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 1) << child.Err();
  const nlohmann::json failed = nlohmann::json::parse(child.Out());
  EXPECT_EQ(failed["reason"], "file-error");
  const std::string kept = failed["kept"];
  EXPECT_TRUE(Contains(child.Err(), "The samples are kept in " + kept + ".")) << child.Err();
  const TRun info = Trelctl("rec info " + kept + " --json");
  // The kept file is deleted before the ASSERT, so it is not left behind when the check fails.
  std::filesystem::remove(kept);
  ASSERT_EQ(info.Code, 0) << info.Err;
  EXPECT_EQ(nlohmann::json::parse(info.Out)["samples"], failed["samples"]);
  EXPECT_GE(failed["samples"].get<int>(), 2);
}

// Damaged and foreign recordings (the small reproducers among the saved
// inputs of the recorder-file fuzz target) through rec info and rec export:
// each is read or refused with its line, never a failure of the output.
TEST(TrelctlRecord, DamagedAndForeignRecordingsAreReadOrRefusedWithTheirLine) {
  TTempDir dir;
  const std::string fixtures = std::string(TREL_SOURCE_DIR) + "/fuzz/corpus/recorder_file/";
  const std::string csv = (dir.Path() / "out.csv").string();
  struct TCase {
    const char* File;
    std::string Args;  // after the file
    int Code;
    std::string Out;  // in stdout, or in the CSV for an export
    std::string Err;
  };
  const std::vector<TCase> cases = {
      {"legacy-code-page.rec", "", 0,
       "set: 1 blocks, 2 samples: Temp\u00B0 [\u00B0C], \u00D6ltemp [\u00B0C]", ""},
      {"legacy-code-page.rec", "--json", 0, "\"name\": \"Temp\u00B0\",\n", ""},
      {"legacy-code-page.rec", "--csv " + csv, 0,
       "Time,Temp\u00B0 (\u00B0C),\u00D6ltemp (\u00B0C)\r\n2019-03-15T10:42:00.000,21.5,80\r\n",
       ""},
      {"broken-utf8-name.rec", "", 0, "Bad\u00C3(\uFFFD\uFFFD[31m [r/\uFFFDmin]", ""},
      {"broken-utf8-name.rec", "--csv " + csv, 0, "Time,Bad\u00C3(\uFFFD\uFFFD[31m (r/\uFFFDmin)",
       ""},
      {"shared-bare-name.rec", "--json", 0, "\"name\": \"OBDReadings:RealRPM\"", ""},
      {"shared-bare-name.rec", "--csv " + csv + " --columns OBDReadings:RealRPM RealRPM", 0,
       "Time,OBDReadings:RealRPM (r/min),RealRPM (r/min)\r\n2026-12-13T14:05:01.250,860,870\r\n",
       ""},
      {"year-3026.rec", "", 0, "2 samples over 0.000 s",
       "Lines with missing or unreadable values: 6"},
      {"year-3026.rec", "--csv " + csv, 0,
       "2026-12-13T14:05:01.250,850\r\n2026-12-13T14:05:01.250,851\r\n", ""},
      {"missing-name.rec", "", 1, "",
       "[B4] - Missing variable name in header of variables block (line 6)"},
      {"not-a-recording.rec", "--json", 1, "\"reason\": \"invalid-file\"",
       "[A1] - Unrecognized file header (line 1)"},
  };
  for (const TCase& c : cases) {
    // A case is an export when its arguments start with --csv. Its expected text is then looked up
    // in the written CSV, not on stdout.
    const bool exporting = c.Args.starts_with("--csv");
    const std::string command =
        std::string(exporting ? "rec export " : "rec info ") + fixtures + c.File + " " + c.Args;
    SCOPED_TRACE(command);
    // Removes the previous CSV so that a run which writes nothing cannot pass on an older file.
    std::filesystem::remove(csv);
    const TRun run = Trelctl(command);
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    const std::string out = exporting ? ReadText(csv) : run.Out;
    EXPECT_TRUE(Contains(out, c.Out)) << out;
    EXPECT_TRUE(Contains(run.Err, c.Err)) << run.Err;
    // What a file holds never reaches a terminal as a control sequence.
    EXPECT_FALSE(Contains(out + run.Err, "\x1B")) << out;
  }
}

// An export that is refused, for a column the file lacks or an output that
// cannot be written, tells the file's damaged lines first, exits as it
// always did and leaves the output that was there, with no temporary file.
TEST(TrelctlRecord, ARefusedExportTellsTheDamagedLinesAndLeavesTheOldOutput) {
  // year-3026.rec has six damaged lines. Each refused export must still report them, exit with its
  // code and leave "old table" unchanged.
  TTempDir dir;
  const std::string file =
      std::string(TREL_SOURCE_DIR) + "/fuzz/corpus/recorder_file/year-3026.rec";
  const std::string csv = (dir.Path() / "out.csv").string();
  const std::string taken = (dir.Path() / "taken").string();
  std::filesystem::create_directories(taken);
  struct TCase {
    std::string Args;  // after the file
    int Code;
    std::string Err;
    std::string Out;
  };
  const std::vector<TCase> cases = {
      {"--csv " + csv + " --columns RealRPM NoSuch", 2, "the file has no variable 'NoSuch'", ""},
      {"--csv " + (dir.Path() / "missing" / "out.csv").string(), 1, "cannot be written", ""},
      {"--csv " + taken, 1, taken + " cannot be written", ""},
      {"--csv " + taken + " --json", 1, "", "\"reason\": \"file-error\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    { std::ofstream(csv) << "old table"; }
    const TRun run = Trelctl("rec export " + file + " " + c.Args);
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Err)) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Lines with missing or unreadable values: 6")) << run.Err;
    EXPECT_TRUE(Contains(run.Out, c.Out)) << run.Out;
    EXPECT_EQ(ReadText(csv), "old table");
    std::vector<std::string> left;
    // Only out.csv and the taken folder may remain, so a refused export must not leave a temporary
    // file behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out.csv", "taken"}));
  }
}

// Members are built in declaration order. Common needs UI, Shell and Roots, and Logic needs
// Manager and Common, so these declarations must stay in this order. ShortTimeouts runs only after
// all of them exist.
class RecorderActionsTest : public ::testing::Test {
 protected:
  RecorderActionsTest() { ShortTimeouts(Manager); }

  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  std::unique_ptr<sim::TSimulator> Sim;
  TManager Manager;
  TLogic Logic{Manager, Common};
  // The recorder gets two callbacks. The first fills its list through the manager's
  // AddRecorderVariables, and the second resolves a name through ModuleTrel's UI state. Both
  // capture this, so they need Manager and Logic to still be alive.
  TDataRecorder Recorder{[this](TVariableRecList& List) { Manager.AddRecorderVariables(List); },
                         [this](std::string_view Name) {
                           return Logic.Modules().ModuleTrel().UIStateTrel().VariableByName(Name);
                         }};
};

// Runs the program's recorder actions end to end against a connected ECU: prepare, start, sample
// until at least three samples, stop, then save, clear, load and reset. The count is checked after
// each step.
TEST_F(RecorderActionsTest, TheWorkerRecordsTheConnectedEcuAndTheFileKeepsIt) {
  TRecorderActions actions(Logic, Common, Recorder);
  actions.Prepare();
  Sim = StartSim('K');
  Logic.InitPort(Sim->PortPath(), true, true);
  ASSERT_TRUE(Manager.DeviceCompatible());
  actions.Start();
  // The timer thread is started after actions.Start, so its polls already land in an active
  // recording.
  Manager.StartTimerThread();
  ASSERT_TRUE(WaitFor(
      [&] {
        // DataCount is read under the manager's AtomicSection because the timer thread adds
        // samples at the same time.
        const std::lock_guard lock(Manager.AtomicSection());
        return Recorder.DataCount() >= 3;
      },
      10s));
  actions.Stop();
  Manager.StopTimers();
  const std::size_t samples = Recorder.DataCount();
  const auto file = Dir.Path() / "kept.rec";
  ASSERT_TRUE(actions.Save(file));
  ASSERT_TRUE(actions.Clear());
  EXPECT_EQ(Recorder.DataCount(), 0u);
  // Loading the saved file brings back exactly the count taken before Clear.
  const TRecorderLoad load = actions.Load(file);
  EXPECT_EQ(load.Error, "");
  EXPECT_EQ(Recorder.DataCount(), samples);
  EXPECT_TRUE(actions.Reset());
  EXPECT_EQ(Recorder.DataCount(), 0u);
}

// With a UI that answers No, Clear and Reset both return false. The one sample and the running
// recording are kept.
TEST_F(RecorderActionsTest, ClearAndResetAskFirst) {
  TPolicyUserInterface no{TPolicyUserInterface::TPolicy::No};
  TCommon asking{no, Shell, Roots};
  TRecorderActions actions(Logic, asking, Recorder);
  actions.Prepare();
  actions.Start();
  {
    // AddSample is taken under the same lock the timer thread uses.
    const std::lock_guard lock(Manager.AtomicSection());
    Recorder.AddSample();
  }
  EXPECT_FALSE(actions.Clear());
  EXPECT_FALSE(actions.Reset());
  EXPECT_EQ(Recorder.DataCount(), 1u);
  EXPECT_TRUE(Recorder.Recording());
}

}  // namespace
}  // namespace trel::test
