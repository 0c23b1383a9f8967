// The command-line tool as a script sees it: exit codes, one line on stderr
// for every failure, and the JSON of identify against the simulator.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "SimRig.h"

namespace trel::test {
namespace {

struct TRun {
  int Code = -1;
  std::string Out;  // stdout, or stdout and stderr with MergeErrors
};

TRun Trelctl(const std::string& Args, bool MergeErrors = false) {
  const std::string command = std::string(TREL_RUNTIME_DIR) + "/trelctl " + Args +
                              (MergeErrors ? " 2>&1" : " 2>/dev/null");
  TRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Trelctl, FailuresExitWithTheirCodeAndOneLine) {
  struct TCase {
    const char* Args;
    int Code;
  };
  const TCase cases[] = {
      {"", 2},
      {"frobnicate", 2},
      {"identify", 2},
      {"--port /dev/a --search identify", 2},
      {"--yes --no ports", 2},
      {"--port /nonexistent/trel identify", 3},
      {"--port /nonexistent/trel identify --json", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(c.Args, true);
    EXPECT_EQ(run.Code, c.Code);
    EXPECT_EQ(run.Out.rfind("trelctl: ", 0), 0u) << run.Out;
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
  }
}

TEST(Trelctl, PortsListsAsJson) {
  const TRun run = Trelctl("ports --json");
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out.front(), '[') << run.Out;
}

TEST(Trelctl, IdentifyPrintsWhatAnswered) {
  struct TCase {
    const char* Mode;
    const char* Expected[3];
  };
  const TCase cases[] = {
      {"app", {"\"mode\": \"application\"", "\"firmware\": \"4.0K r3\"", "\"serial\": \"12345-01-0319\""}},
      {"boot", {"\"mode\": \"bootloader\"", "\"bootloader\": \"9.6 r0\"", "\"name\": \"Bootloader\""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    auto sim = StartSim('K');
    sim->Control(std::string("mode ") + c.Mode);
    const TRun run = Trelctl("--port " + sim->PortPath() + " identify --json");
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out.rfind("{\n  \"port\": \"" + sim->PortPath() + "\",\n  \"mode\"", 0), 0u) << run.Out;
    for (const char* expected : c.Expected) EXPECT_NE(run.Out.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace trel::test
