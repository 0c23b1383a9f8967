// trelctl watch against the simulated ECU: one line per readings answer
// with the readings asked for (in their order) or all the release has,
// names refused before connecting when the catalogue does not know them
// and after connecting when the release lacks them, Ctrl-C and SIGTERM
// ending it after whole lines, and a device lost on the way waited for.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "SimRig.h"
#include "TrelctlRun.h"
#include "app/TempDir.h"

namespace trel::test {
namespace {

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tool running in the background, its stdout on a pipe: for the cases
// that act while it runs.
class TRunningTrelctl {
 public:
  explicit TRunningTrelctl(const std::vector<std::string>& Args) {
    const std::string tool = std::string(TREL_RUNTIME_DIR) + "/trelctl";
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& arg : Args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      // Only what is safe between fork and exec.
      ::dup2(out[1], STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execv(tool.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    FOut = out[0];
  }
  ~TRunningTrelctl() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0) ::close(FOut);
  }
  TRunningTrelctl(const TRunningTrelctl&) = delete;
  TRunningTrelctl& operator=(const TRunningTrelctl&) = delete;

  // Reads stdout until Done holds for what came so far, stdout ends or
  // Limit has passed; whether Done holds.
  bool ReadUntil(const std::function<bool(const std::string&)>& Done,
                 std::chrono::milliseconds Limit) {
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (!Done(FText) && !FEnded) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd fd{FOut, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(FOut, buffer, sizeof buffer);
      if (got <= 0)
        FEnded = true;
      else
        FText.append(buffer, static_cast<std::size_t>(got));
    }
    return Done(FText);
  }

  void Signal(int Number) const { ::kill(FPid, Number); }

  // The exit code once stdout has ended and the tool is gone within Limit;
  // -1 when it did not end or ended by a signal.
  int Wait(std::chrono::milliseconds Limit) {
    ReadUntil([this](const std::string&) { return FEnded; }, Limit);
    int status = 0;
    if (!FEnded || ::waitpid(FPid, &status, 0) != FPid) return -1;
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Out() const { return FText; }

 private:
  pid_t FPid = -1;
  int FOut = -1;
  std::string FText;
  bool FEnded = false;
};

TEST(TrelctlWatch, JsonLinesCarryTheNamedReadingsInTheOrderGiven) {
  auto sim = StartSim('K');
  // Held values, so that each line can be checked against what the ECU sent.
  ASSERT_EQ(sim->Control("reading RealRPM 850"), "OK\n");
  ASSERT_EQ(sim->Control("reading RealEmulatorsOnOffMask 5"), "OK\n");

  struct TCase {
    const char* Names;
    std::vector<std::string> Keys;
    // Values known from the held readings: name, value.
    std::vector<std::pair<std::string, nlohmann::ordered_json>> Values;
  };
  const TCase cases[] = {
      {"AppReadings:RealRPM RealPsys",
       {"AppReadings:RealRPM", "AppReadings:RealPsys"},
       {{"AppReadings:RealRPM", 850}}},
      // Any case, with or without the section; a repeat is shown once.
      {"realpsys appreadings:RealRPM RealPsys",
       {"AppReadings:RealPsys", "AppReadings:RealRPM"},
       {{"AppReadings:RealRPM", 850}}},
      // A flag byte is a whole number, and its one-bit views follow it.
      {"RealEmulatorsOnOffMask RealEmulatorMask1 RealEmulatorMask2",
       {"AppReadings:RealEmulatorsOnOffMask", "AppReadings:RealEmulatorMask1",
        "AppReadings:RealEmulatorMask2"},
       {{"AppReadings:RealEmulatorsOnOffMask", 5},
        {"AppReadings:RealEmulatorMask1", 1},
        {"AppReadings:RealEmulatorMask2", 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Names);
    const TRun run =
        Trelctl("--port " + sim->PortPath() + " watch --json --count 3 --interval 10 " + c.Names);
    EXPECT_EQ(run.Code, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 3u) << run.Out;
    double before = 0;
    for (const std::string& line : lines) {
      const auto object = nlohmann::ordered_json::parse(line);
      ASSERT_EQ(object.size(), 2u) << line;
      ASSERT_TRUE(object["t"].is_number()) << line;
      EXPECT_GE(object["t"].get<double>(), before) << line;
      before = object["t"].get<double>();
      std::vector<std::string> keys;
      for (const auto& [name, reading] : object["readings"].items()) {
        keys.push_back(name);
        EXPECT_TRUE(reading["value"].is_number()) << line;
        EXPECT_TRUE(reading["text"].is_string()) << line;
        EXPECT_TRUE(reading["unit"].is_string()) << line;
      }
      EXPECT_EQ(keys, c.Keys) << line;
      for (const auto& [name, value] : c.Values) {
        EXPECT_EQ(object["readings"][name]["value"], value) << line;
        EXPECT_TRUE(object["readings"][name]["value"].is_number_integer()) << line;
      }
    }
  }
}

TEST(TrelctlWatch, PlainLinesWhenStdoutIsNoTerminal) {
  struct TCase {
    sim::TRelease Release;
    const char* Names;
    int Count;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  };
  const TCase cases[] = {
      {'K', "RealRPM RealPsys", 2, {" RealRPM=850 rpm RealPsys="}, {"RealPcol=", "AppReadings:"}},
      // Without names: every reading the release has, the bit views too.
      {'K', "", 1, {" RealRPM=850 rpm ", " RealRpmInt=", " RealEmulatorMask1="}, {}},
      {'A', "", 1, {" RealRPM=850 rpm "}, {"RealRpmInt=", "LeftInspectionDistance="}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.Release) + " " + c.Names);
    auto sim = StartSim(c.Release);
    ASSERT_EQ(sim->Control("reading RealRPM 850"), "OK\n");
    const TRun run = Trelctl("watch --port " + sim->PortPath() + " --interval 10 --count " +
                             std::to_string(c.Count) + " " + c.Names);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Watching the readings on " + sim->PortPath())) << run.Err;
    EXPECT_FALSE(Contains(run.Out, "\x1b")) << "no terminal, no cursor moves";
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.Count)) << run.Out;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.rfind("t=", 0), 0u) << line;
      for (const std::string& text : c.Present) EXPECT_TRUE(Contains(line, text)) << text;
      for (const std::string& text : c.Absent) EXPECT_FALSE(Contains(line, text)) << text;
    }
  }
}

TEST(TrelctlWatch, ReadingsTheReleaseLacksAreRefusedWithTheReleaseThatBringsThem) {
  struct TCase {
    const char* Name;
    const char* Line;
  };
  const TCase cases[] = {
      {"AppReadings:RealRpmInt",
       "AppReadings:RealRpmInt comes with release F of the gas ECU firmware; the connected ECU "
       "has release A"},
      {"leftinspectiondistance",
       "AppReadings:LeftInspectionDistance comes with release B of the gas ECU firmware"},
  };
  auto sim = StartSim('A');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun text = Trelctl("watch --port " + sim->PortPath() + " --count 1 RealRPM " + c.Name);
    EXPECT_EQ(text.Code, 2);
    EXPECT_EQ(text.Out, "");
    EXPECT_EQ(text.Err.rfind(std::string("trelctl: ") + c.Line, 0), 0u) << text.Err;

    const TRun json = Trelctl("watch --json --port " + sim->PortPath() + " " + c.Name);
    EXPECT_EQ(json.Code, 2);
    const auto error = nlohmann::json::parse(json.Out);
    EXPECT_EQ(error["reason"], "not-in-release");
    EXPECT_EQ(error["exit"], 2);
  }
}

// /dev/null would fail with 4 (not a terminal) if the tool got as far as
// the port.
TEST(TrelctlWatch, UsageErrorsExitWith2BeforeConnecting) {
  struct TCase {
    const char* Args;
    const char* Line;  // the start of the stderr line after "trelctl: "
  };
  const TCase cases[] = {
      {"watch --port /dev/null NoSuchReading",
       "unknown reading 'NoSuchReading' (readings are named like AppReadings:RealRPM, "},
      // Names that contain what was typed are offered first.
      {"watch --port /dev/null RealRPM Rpm",
       "unknown reading 'Rpm' (readings are named like AppReadings:RealRPM, "
       "AppReadings:RealRpmInt, "},
      {"watch --json --port /dev/null Rpm", "unknown reading 'Rpm'"},
      {"watch --port /dev/null --count 0",
       "--count takes a whole number from 1 to 1000000000, not '0'"},
      {"watch --port /dev/null --count 2.5", "--count takes a whole number from 1 to"},
      {"--count x watch --port /dev/null", "--count takes a whole number from 1 to"},
      {"watch --port /dev/null --interval 60001",
       "--interval takes a whole number from 0 to 60000, not '60001'"},
      {"watch --port /dev/null --interval -5", "--interval takes a whole number from 0 to 60000"},
      {"--count 3 watch --count 3 --port /dev/null", "--count given twice"},
      {"identify --interval 10 --port /dev/null", "identify does not take --interval"},
      {"watch --count 3 RealRPM", "watch needs either --port PATH or --search"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err.rfind(std::string("trelctl: ") + c.Line, 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    if (Contains(c.Args, "--json"))
      EXPECT_EQ(nlohmann::json::parse(run.Out)["exit"], 2) << run.Out;
    else
      EXPECT_EQ(run.Out, "");
  }
}

TEST(TrelctlWatch, HelpTellsTheOptionsAndTheExample) {
  const TRun command = Trelctl("watch --help");
  EXPECT_EQ(command.Code, 0);
  for (const char* text : {"Usage: trelctl watch", "--count N", "--interval MS", "--json", "--port",
                           "--search", "AppReadings:", "0 --count lines printed"})
    EXPECT_TRUE(Contains(command.Out, text)) << text << "\n" << command.Out;
  const TRun tool = Trelctl("--help");
  EXPECT_TRUE(Contains(
      tool.Out, "  trelctl watch --port /dev/ttyUSB0 --count 5 --json AppReadings:RealRPM\n"))
      << tool.Out;
}

TEST(TrelctlWatch, StopSignalsEndItAfterWholeLines) {
  for (const int number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    auto sim = StartSim('K');
    TRunningTrelctl tool(
        {"watch", "--port", sim->PortPath(), "--json", "--interval", "10", "RealRPM", "RealPsys"});
    ASSERT_TRUE(tool.ReadUntil([](const std::string& Out) { return Contains(Out, "\n"); }, 10s))
        << tool.Out();
    tool.Signal(number);
    EXPECT_EQ(tool.Wait(10s), 0) << tool.Out();
    ASSERT_EQ(tool.Out().back(), '\n') << tool.Out();
    for (const std::string& line : Lines(tool.Out())) {
      const auto object = nlohmann::json::parse(line, nullptr, false);
      ASSERT_FALSE(object.is_discarded()) << line;
      EXPECT_EQ(object["readings"].size(), 2u) << line;
    }
  }
}

// The link goes after the third readings answer and the terminal comes back
// behind the same path 1.5 s later, as a cable plugged in again: the
// watch says so once each way and goes on where it stood.
TEST(TrelctlWatch, LostDeviceIsWaitedForAndTheWatchGoesOn) {
  TTempDir dir;
  const std::string link = (dir / "ecu").string();
  auto sim = StartSim('K', link, "disconnect=1500@06#3");
  const TRun run = Trelctl("watch --port " + link + " --json --interval 10 --count 6 RealRPM");
  EXPECT_EQ(run.Code, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 6u) << run.Out;
  double longest = 0, before = 0;
  for (const std::string& line : lines) {
    const double t = nlohmann::json::parse(line)["t"].get<double>();
    longest = std::max(longest, t - before);
    before = t;
  }
  EXPECT_GE(longest, 1.0) << run.Out;
  const std::string lost = "connection lost, waiting for the device\n";
  const std::string back = "the device is back, watching again\n";
  ASSERT_TRUE(Contains(run.Err, lost)) << run.Err;
  ASSERT_TRUE(Contains(run.Err, back)) << run.Err;
  EXPECT_LT(run.Err.find(lost), run.Err.find(back)) << run.Err;
  EXPECT_EQ(run.Err.find(lost), run.Err.rfind(lost)) << run.Err;
  EXPECT_EQ(run.Err.find(back), run.Err.rfind(back)) << run.Err;
}

// A simulated ECU that hears only the speed it is at, as a real one.
std::unique_ptr<sim::TSimulator> StartPacedSim(sim::TRelease Release, std::string Link = {},
                                               std::string Faults = {}) {
  return StartSim(Release, std::move(Link), std::move(Faults), 9600);
}

// The speed codes of the ECU's ChangeBaudRate requests, in order, and
// whether any request came at a speed the ECU was not at.
struct TSpeedLog {
  std::vector<int> Codes;
  bool Garbled = false;
};
TSpeedLog SpeedLog(const sim::TSimulator& Sim) {
  constexpr std::uint8_t kChangeBaudRate = 0x2E;
  TSpeedLog log;
  for (const auto& entry : Sim.Log()) {
    if (entry.Request.size() > 3 && entry.Request[2] == kChangeBaudRate)
      log.Codes.push_back(entry.Request[3]);
    if (Contains(entry.Note, "line speed")) log.Garbled = true;
  }
  return log;
}

// --speed: the watch runs at the fast speed, and the ECU is told to go back
// to 9600 (code 1) whether the watch ends by its count or by Ctrl-C.
TEST(TrelctlWatch, SpeedSwitchesTheEcuForTheWatchAndBack) {
  struct TCase {
    const char* Speed;
    int Code;  // the speed's code on the wire
    bool Interrupt;
  };
  const TCase cases[] = {{"115200", 5, false}, {"57600", 4, true}, {"19200", 2, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Speed);
    auto sim = StartPacedSim('K');
    std::vector<std::string> args{"watch", "--port", sim->PortPath(), "--speed",
                                  c.Speed, "--json", "--interval",    "10"};
    if (!c.Interrupt) args.insert(args.end(), {"--count", "3"});
    args.push_back("RealRPM");
    TRunningTrelctl tool(args);
    if (c.Interrupt) {
      ASSERT_TRUE(tool.ReadUntil([](const std::string& Out) { return Contains(Out, "\n"); }, 10s))
          << tool.Out();
      tool.Signal(SIGINT);
    }
    EXPECT_EQ(tool.Wait(20s), 0) << tool.Out();
    EXPECT_FALSE(Lines(tool.Out()).empty());
    const TSpeedLog log = SpeedLog(*sim);
    EXPECT_EQ(log.Codes, (std::vector<int>{c.Code, 1}));
    EXPECT_FALSE(log.Garbled);
  }
}

TEST(TrelctlWatch, SpeedTheEcuCannotTakeIsRefused) {
  struct TCase {
    const char* Args;
    int Exit;
    const char* Reason;
  };
  const TCase cases[] = {
      // Checked before the port is opened.
      {"--port /nonexistent/tty --speed 14400", 2, "usage"},
      {"--port /nonexistent/tty --speed fast", 2, "usage"},
      // Release E has no fast link.
      {"--speed 38400", 6, "speed-refused"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    auto sim = StartPacedSim('E');
    const std::string port = Contains(c.Args, "--port") ? "" : " --port " + sim->PortPath();
    const TRun run = Trelctl("watch --json --count 1" + port + " " + c.Args + " RealRPM");
    EXPECT_EQ(run.Code, c.Exit) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["reason"], c.Reason) << run.Out;
    EXPECT_TRUE(SpeedLog(*sim).Codes.empty());
  }
}

// The link at the fast speed goes and comes back: the ECU may still be at
// the fast speed or back at 9600, and the watch finds it either way.
TEST(TrelctlWatch, LostDeviceAtTheFastSpeedIsFoundAgain) {
  TTempDir dir;
  const std::string link = (dir / "ecu").string();
  auto sim = StartPacedSim('K', link, "disconnect=1500@06#3");
  const TRun run = Trelctl("watch --port " + link + " --speed 57600 --json --interval 10 " +
                           "--count 6 RealRPM");
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(Lines(run.Out).size(), 6u) << run.Out;
  EXPECT_TRUE(Contains(run.Err, "the device is back, watching again")) << run.Err;
}

}  // namespace
}  // namespace trel::test
