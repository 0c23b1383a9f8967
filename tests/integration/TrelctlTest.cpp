// The command-line tool as a script and a fitter see it: exit codes, one
// line on stderr for every failure (and the JSON error object with --json),
// the help texts, options on either side of the command, and identify
// against the simulator, also when the device refuses its information or
// the line is noisy.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "SimRig.h"
#include "TrelctlRun.h"
#include "comm/ComMultiPort.h"

namespace trel::test {
namespace {

// A folder of things that are not serial ports, removed afterwards.
class TNotPorts {
 public:
  // Builds three paths that exist but are not terminals (a regular file, a folder and a FIFO),
  // each of which the port test expects trelctl to reject as "not-a-terminal".
  TNotPorts() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trelctl-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer;
    // data() of a non-const std::string gives one.
    FPath = ::mkdtemp(pattern.data());
    std::ofstream(FPath / "file") << "not a port\n";
    std::filesystem::create_directory(FPath / "folder");
    ::mkfifo((FPath / "fifo").c_str(), 0600);
  }
  // The error_code overload of remove_all reports a failed removal instead of throwing, so the
  // destructor cannot throw.
  ~TNotPorts() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  // Gives the full path of an entry as text, e.g. notPorts / "fifo" is "<folder>/fifo", used both
  // as the --port argument and inside the expected error line.
  std::string operator/(const char* Name) const { return (FPath / Name).string(); }

 private:
  std::filesystem::path FPath;
};

// Every usage error must exit with 2 and print exactly one stderr line starting with "trelctl: "
// and the case's text; with --json the same message also arrives on stdout as an error object.
TEST(Trelctl, UsageErrorsExitWith2AndOneLine) {
  struct TCase {
    const char* Args;
    // Only a prefix is compared, so "unknown command 'frobnicate'" also matches the longer message
    // that lists every command.
    const char* Line;  // the start of the stderr line after "trelctl: "
  };
  const TCase cases[] = {
      {"", "a command is needed: ports, identify, history, action, watch, config, settings, maps"},
      {"frobnicate",
       "unknown command 'frobnicate' (commands: ports, identify, history, action, watch, config, "
       "settings, maps, diag, autosetup, record, rec, test, firmware, adapter, obd, aio)"},
      {"--port /dev/ttyS0 frobnicate --json", "unknown command 'frobnicate'"},
      {"identify", "identify needs either --port PATH or --search"},
      {"identify --json", "identify needs either --port PATH or --search"},
      {"--port /dev/a --search identify", "--port excludes --search"},
      {"--port /dev/a identify --search", "--port and --search exclude each other"},
      {"--port /dev/a identify --port /dev/b", "--port given twice"},
      {"--yes identify --no --port /dev/a", "--yes and --no exclude each other"},
      {"--port /dev/a ports", "ports does not take --port"},
      {"ports --port /dev/a", "ports does not take --port"},
      {"identify --port", "--port: 1 required TEXT missing"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, 2);
    // rfind with position 0 can only match at the first character, so this is a starts-with test.
    EXPECT_EQ(run.Err.rfind(std::string("trelctl: ") + c.Line, 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    // Keyed on the arguments: even an unknown command ("frobnicate --json") must answer in JSON
    // once --json was given.
    if (Contains(c.Args, "--json")) {
      const auto error = nlohmann::json::parse(run.Out);
      EXPECT_EQ(error["exit"], 2);
      EXPECT_EQ(error["reason"], "usage");
      // The JSON "error" must equal the stderr line without its prefix and newline, so the two
      // reports cannot differ.
      EXPECT_EQ("trelctl: " + error["error"].get<std::string>() + "\n", run.Err);
    } else {
      EXPECT_EQ(run.Out, "");
    }
  }
}

// Help exits 0 and prints to stdout; Present texts must appear and Absent ones must not, e.g.
// ports --help names no --port, --search or --yes.
TEST(Trelctl, HelpListsOptionsExitCodesAndExamples) {
  struct TCase {
    const char* Args;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  };
  const TCase cases[] = {
      {"--help",
       {"ports", "identify", "--port", "--json", "Exit codes:", "  0  done", "  1  ",
        "  2  bad usage", "  3  no device answered", "  4  the port cannot be used",
        "  5  a device answered, but its identity", "  6  the device refused the command",
        "  7  a change to the device was not confirmed",
        "Examples:\n  trelctl ports\n  trelctl identify --port /dev/ttyUSB0 --json\n"},
       {}},
      {"identify --help",
       {"Usage: trelctl identify", "--port", "--search", "--yes", "--no", "--json",
        "5 a device answered but its identity could not be read"},
       {}},
      {"ports --help", {"Usage: trelctl ports", "--json"}, {"--port", "--search", "--yes"}},
      {"history --help",
       {"Usage: trelctl history", "--port", "--json", "newest first", "release A"},
       {"--code", "--mask"}},
      {"action --help",
       {"Usage: trelctl action", "--code", "--cylinders", "--mask", "--valve", "--markers",
        "--ratio", "--distance", "--rpm", "--offset", "--min-time", "--yes",
        "asks first and runs only with --yes", "7 not confirmed",
        "Actions: autoCalibration_START, autoCalibration_STOP,", "buzzerBeep"},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, 0);
    for (const std::string& text : c.Present)
      EXPECT_TRUE(Contains(run.Out, text)) << text << "\n" << run.Out;
    for (const std::string& text : c.Absent)
      EXPECT_FALSE(Contains(run.Out, text)) << text << "\n" << run.Out;
  }
}

TEST(Trelctl, PortErrorsKeepTheirReasonAndExitWith4) {
  const TNotPorts notPorts;
  // A port held by another program: the simulator's terminal, opened
  // (exclusively) by this test first.
  auto sim = StartSim('K');
  // Declared after sim, so it is destroyed first and the terminal is closed before the simulator
  // goes; while it is open, trelctl's own open of the same terminal must fail as port-in-use.
  TComMultiPort holder;
  holder.SetComDevice(sim->PortPath());
  holder.SetBaudRate(comBR9600);
  holder.Open();

  struct TCase {
    std::string Port;
    const char* Reason;
    std::string Line;
  };
  // Here / binds tighter than +, so notPorts / "file" is built first and the message text is
  // appended to that path.
  const TCase cases[] = {
      {"/nonexistent/trel", "port-missing", "no such port: /nonexistent/trel"},
      {"/dev/null", "not-a-terminal", "/dev/null is not a serial port (not a terminal)"},
      {notPorts / "file", "not-a-terminal",
       notPorts / "file" + " is not a serial port (not a terminal)"},
      {notPorts / "folder", "not-a-terminal",
       notPorts / "folder" + " is not a serial port (not a terminal)"},
      {notPorts / "fifo", "not-a-terminal",
       notPorts / "fifo" + " is not a serial port (not a terminal)"},
      {sim->PortPath(), "port-in-use", sim->PortPath() + " is in use by another program"},
  };
  for (const TCase& c : cases) {
    // Before and after the command's name, as text and as JSON.
    for (const std::string& args : {"--port " + c.Port + " identify", "identify --port " + c.Port,
                                    "identify --json --port " + c.Port}) {
      SCOPED_TRACE(args);
      const TRun run = Trelctl(args);
      EXPECT_EQ(run.Code, 4);
      EXPECT_EQ(run.Err, "trelctl: " + c.Line + "\n");
      if (!Contains(args, "--json")) {
        EXPECT_EQ(run.Out, "");
        continue;
      }
      const auto error = nlohmann::json::parse(run.Out);
      // The whole object is compared, so an extra key fails the test; nlohmann::json object
      // equality ignores key order.
      EXPECT_EQ(error, nlohmann::json({{"error", c.Line}, {"reason", c.Reason}, {"exit", 4}}))
          << run.Out;
    }
  }
}

TEST(Trelctl, PortWithoutPermissionNamesTheDialoutGroup) {
  // Root is not stopped by mode bits, so the permission error could not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any port; the text is checked in the app suite";
  auto sim = StartSim('K');
  // The mode is changed on the resolved terminal, while trelctl is given and must name the path as
  // PortPath returns it.
  const std::string terminal = std::filesystem::canonical(sim->PortPath()).string();
  // Mode 0 takes read and write from everyone, so a non-root open gets permission denied.
  ASSERT_EQ(::chmod(terminal.c_str(), 0), 0);
  const TRun run = Trelctl("identify --port " + sim->PortPath() + " --json");
  EXPECT_EQ(run.Code, 4);
  EXPECT_TRUE(Contains(
      run.Err, "no permission to open " + sim->PortPath() + ": add your user to the dialout group"))
      << run.Err;
  EXPECT_EQ(nlohmann::json::parse(run.Out)["reason"], "permission-denied");
}

TEST(Trelctl, PortsListsAsJson) {
  const TRun run = Trelctl("ports --json");
  EXPECT_EQ(run.Code, 0);
  // Only the shape is checked: the list of ports depends on the machine, so just its opening
  // bracket is required.
  EXPECT_EQ(run.Out.front(), '[') << run.Out;
}

TEST(Trelctl, IdentifyPrintsWhatAnswered) {
  struct TCase {
    const char* Mode;
    const char* Expected[4];
  };
  const TCase cases[] = {
      {"app",
       {"\"mode\": \"application\"", "\"firmware\": \"4.0K r3\"", "\"serial\": \"12345-01-0319\"",
        "\"full_info\": \"Serial number: 12345010319  |  Hardware: 2 100R 4 14/03/19   2.1r4 "
        "1.2r0  |  1 0 0\""}},
      {"boot",
       {"\"mode\": \"bootloader\"", "\"bootloader\": \"9.6 r0\"", "\"name\": \"Bootloader\"",
        "\"full_info\": \"Serial number: "}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    auto sim = StartSim('K');
    // Switches the simulator to answer as the application or as the bootloader before trelctl
    // connects.
    sim->Control(std::string("mode ") + c.Mode);
    const TRun run = Trelctl("--port " + sim->PortPath() + " identify --json");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Pins the start of the JSON: "port" first, then "mode", in two-space indentation.
    EXPECT_EQ(run.Out.rfind("{\n  \"port\": \"" + sim->PortPath() + "\",\n  \"mode\"", 0), 0u)
        << run.Out;
    for (const char* expected : c.Expected)
      EXPECT_NE(run.Out.find(expected), std::string::npos) << expected;
    // A clean identify reports a known identity and no session errors, in contrast to the
    // refused-information test below.
    EXPECT_TRUE(Contains(run.Out, "\"identity_unknown\": false")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"session_errors\": []")) << run.Out;
  }
}

TEST(Trelctl, OptionsMayStandOnEitherSideOfTheCommand) {
  auto sim = StartSim('K');
  const std::string port = sim->PortPath();
  // All options before the command; each variant below must print byte-identical stdout, so where
  // an option stands changes nothing, and a trailing --no leaves identify's output unchanged.
  const TRun reference = Trelctl("--port " + port + " --json identify");
  ASSERT_EQ(reference.Code, 0) << reference.Err;
  for (const std::string& args :
       {"identify --port " + port + " --json", "--json identify --port " + port,
        "--port " + port + " identify --json --no"}) {
    SCOPED_TRACE(args);
    const TRun run = Trelctl(args);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, reference.Out);
  }
}

// The device answers the test but refuses its information (an error frame
// for the information command): the identity is unknown, never zeros.
TEST(Trelctl, RefusedInformationIsAnUnknownIdentityWithItsSessionError) {
  struct TCase {
    const char* Mode;
    const char* Module;
    const char* ModeName;
  };
  const TCase cases[] = {
      {"app", "Trel", "application"},
      {"boot", "Bootloader", "bootloader"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    auto sim = StartSim('K');
    sim->Control(std::string("mode ") + c.Mode);

    // Set again before the text run further down, so each of the two runs meets the refusal.
    sim->Control("fault error@02");
    const TRun json = Trelctl("identify --port " + sim->PortPath() + " --json");
    // Exit 5 is the help text's "a device answered, but its identity" code, with reason
    // identity-unknown in JSON.
    EXPECT_EQ(json.Code, 5) << json.Err;
    EXPECT_EQ(
        json.Err.rfind(
            "trelctl: the device answered, but its identity could not be read: ErrorFrame: [", 0),
        0u)
        << json.Err;
    EXPECT_EQ(std::count(json.Err.begin(), json.Err.end(), '\n'), 1) << json.Err;
    const auto report = nlohmann::json::parse(json.Out);
    EXPECT_EQ(report["mode"], c.ModeName);
    EXPECT_EQ(report["exit"], 5);
    EXPECT_EQ(report["reason"], "identity-unknown");
    EXPECT_EQ("trelctl: " + report["error"].get<std::string>() + "\n", json.Err);
    ASSERT_FALSE(report["session_errors"].empty()) << json.Out;
    EXPECT_TRUE(Contains(report["session_errors"][0].get<std::string>(), "ErrorFrame: ["))
        << json.Out;
    // Without this flag, a report lacking the module named c.Module would skip every check in the
    // loop and pass.
    bool found = false;
    for (const auto& module : report["modules"]) {
      if (module["name"] != c.Module) continue;
      found = true;
      EXPECT_EQ(module["compatible"], true);
      EXPECT_EQ(module["identity_unknown"], true);
      // An unknown identity is given as empty strings and an empty info, not as zero values.
      EXPECT_EQ(module["firmware"], "");
      EXPECT_EQ(module["bootloader"], "");
      EXPECT_EQ(module["serial"], "");
      EXPECT_TRUE(module["info"].empty()) << module;
    }
    EXPECT_TRUE(found) << json.Out;

    sim->Control("fault error@02");
    const TRun text = Trelctl("identify --port " + sim->PortPath());
    EXPECT_EQ(text.Code, 5);
    EXPECT_TRUE(Contains(text.Out, std::string(c.Module) + ": answered, identity unknown\n"))
        << text.Out;
    EXPECT_TRUE(Contains(text.Out, "session errors:\n  ErrorFrame: [")) << text.Out;
    // The text form must not print placeholder zeros for the serial number or the versions either.
    EXPECT_FALSE(Contains(text.Out, "00000-00-0000")) << text.Out;
    EXPECT_FALSE(Contains(text.Out, "0.00")) << text.Out;
  }
}

// The first attempt gets no answer; the one after it identifies the device,
// and the keep-alive test that a poll would send next is not answered
// either. A one-shot command reports what it identified.
TEST(Trelctl, IdentifiedDeviceIsReportedWhateverFollows) {
  // Three passes of the same scenario, each with a fresh simulator; SCOPED_TRACE names the failing
  // pass.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // The test command (01) of both the gas ECU and its bootloader counts:
    // 1 first attempt, 2 the bootloader's, 3 the second attempt, 4 and 5
    // the keep-alive and its repetition.
    auto sim = StartSim('K', {}, "silence@01#1,silence@01#4,silence@01#5");
    const TRun result = Trelctl("identify --port " + sim->PortPath());
    // Exit 0 although the keep-alive went unanswered: the identified device is what gets reported.
    EXPECT_EQ(result.Code, 0) << result.Err;
    EXPECT_TRUE(Contains(result.Out, "Trel: answered, firmware 4.0K r3"))
        << result.Out << result.Err;
  }
}

// Line noise: whatever goes wrong, a device once identified is never
// reported as missing. A short loop; it runs on every build.
TEST(Trelctl, NoisyLineNeverLosesAnIdentifiedDevice) {
  // Three seeds; SCOPED_TRACE names the seed of a failing pass.
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    sim::TSimOptions options = sim::TSimLink::Quiet('K');
    options.Faults = "stray:0.1,badsum:0.1,truncate:0.1,silence:0.1";
    options.Seed = seed;
    // Built directly instead of through StartSim so that the fault list and the seed can be set;
    // Start must run before trelctl opens the port.
    sim::TSimulator simulator(options);
    simulator.Start();
    // --yes: a second round of attempts before giving up, so that only a
    // device silent for a dozen attempts counts as missing.
    const TRun run = Trelctl("identify --yes --port " + simulator.PortPath());
    EXPECT_FALSE(Contains(run.Err, "no device answered")) << run.Err;
    // Noise may spoil the information reply, so exit 5 (identity unknown) is allowed beside 0, but
    // never the missing-device failure checked above.
    EXPECT_TRUE(run.Code == 0 || run.Code == 5) << run.Code << " " << run.Err;
    // In either case the text report must say the gas ECU answered.
    EXPECT_TRUE(Contains(run.Out, "Trel: answered")) << run.Out;
  }
}

}  // namespace
}  // namespace trel::test
