// trelctl test injectors against the simulated ECU, whose clock the test
// moves: the results it reports are judged into corrections and a verdict,
// a cold reducer keeps the test from starting, and a change of load stops
// it on the ECU.

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

using namespace std::chrono_literals;

std::string Injectors(const sim::TSimulator& Sim, const TTempDir& State, const std::string& Args) {
  return "TREL_STATE_DIR=" + State.Path().string() + " " + TREL_RUNTIME_DIR +
         "/trelctl test injectors " + Args + " --port " + Sim.PortPath();
}

bool InjectorsTestRuns(sim::TSimulator& Sim) {
  return Contains(Sim.Control("outputs"), "injtest running");
}

// A warm engine at a steady load, the results the injectors give.
std::unique_ptr<sim::TSimulator> WarmSim(const std::string& Results) {
  auto sim = StartSim('K');
  const std::vector<std::string> lines = {"reading RealTred 6000", "reading RealPcol 40",
                                          "injtest duration 1", "injtest " + Results};
  for (const std::string& line : lines) EXPECT_EQ(sim->Control(line), "OK\n") << line;
  return sim;
}

// Runs the command while the test's clock moves the simulated ECU on once
// the injectors test runs there.
TRun RunWhileTheEcuTests(sim::TSimulator& Sim, const std::string& Command,
                         const std::function<void()>& During = nullptr) {
  auto run = std::async(std::launch::async, [&] { return TrelctlCommand(Command); });
  if (WaitFor([&] { return InjectorsTestRuns(Sim); }, 20s)) {
    if (During) During();
    // Slower than the tool polls, so that it sees the test run.
    for (int i = 0; i < 12 && InjectorsTestRuns(Sim); ++i) {
      Sim.Control("advance 0.1");
      std::this_thread::sleep_for(300ms);
    }
  }
  return run.get();
}

TEST(TrelctlInjectors, ResultsAreJudgedIntoCorrectionsAndAVerdict) {
  struct TCase {
    const char* Results;
    const char* Cylinders;
    int Verdict;
    std::vector<nlohmann::json> Shown;
  };
  const TCase cases[] = {
      {"100,110,90,100", "", 2, {0, 10, -10, 0}},
      {"350,350,350,350", "", 4, {nullptr, nullptr, nullptr, nullptr}},
      // Cylinder 4 left out: its missing result condemns no one.
      {"100,104,96,0", "--cylinders 1,2,3", 1, {0, 4, -4, nullptr}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Results);
    auto sim = WarmSim(c.Results);
    TTempDir state;
    const TRun run = RunWhileTheEcuTests(
        *sim, Injectors(*sim, state, std::string(c.Cylinders) + " --yes --json"));
    ASSERT_EQ(run.Code, 0) << run.Err << run.Out;
    const nlohmann::json report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["verdict"], c.Verdict);
    ASSERT_EQ(report["cylinders"].size(), c.Shown.size());
    for (std::size_t i = 0; i < c.Shown.size(); ++i)
      EXPECT_EQ(report["cylinders"][i]["shown"], c.Shown[i]) << "cylinder " << i + 1;
    EXPECT_TRUE(Contains(run.Err, "Injectors test (")) << run.Err;
    EXPECT_FALSE(InjectorsTestRuns(*sim));
  }
}

TEST(TrelctlInjectors, AChangeOfLoadStopsTheTestOnTheEcu) {
  auto sim = WarmSim("100,100,100,100");
  TTempDir state;
  const TRun run = RunWhileTheEcuTests(*sim, Injectors(*sim, state, "--yes"), [&] {
    // Once the tool has taken the pressure at the start.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(sim->Control("reading RealPcol 80"), "OK\n");
    sim->Control("readings");  // into the test's block too
    WaitFor([&] { return !InjectorsTestRuns(*sim); }, 5s);
  });
  EXPECT_EQ(run.Code, 6) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "Gas injectors test is stopped - significant change of load!"))
      << run.Err;
  EXPECT_FALSE(InjectorsTestRuns(*sim));
}

TEST(TrelctlInjectors, RefusedBeforeAnythingIsSent) {
  struct TCase {
    const char* Setup;
    const char* Args;
    int Code;
    const char* Line;
  };
  const TCase cases[] = {
      {"reading RealTred 4990", "--yes", 6, "Reducer temperature too low (<50C.deg)"},
      {"reading RealSystemStateFlags3 1", "--yes", 6, "locked"},
      {"status", "", 7, "not confirmed"},
      {"status", "--cylinders 9 --yes", 2, "--cylinders takes cylinder numbers"},
      {"status", "--cylinders 7,8 --yes", 2, "names no cylinder of this car"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Setup + std::string(" ") + c.Args);
    auto sim = WarmSim("100,100,100,100");
    ASSERT_TRUE(Contains(sim->Control(c.Setup), "OK"));
    const int writes = DeviceWrites(*sim);
    TTempDir state;
    const TRun run = TrelctlCommand(Injectors(*sim, state, c.Args));
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Line)) << run.Err;
    EXPECT_EQ(DeviceWrites(*sim), writes);
    EXPECT_FALSE(InjectorsTestRuns(*sim));
  }
}

}  // namespace
}  // namespace trel::test
