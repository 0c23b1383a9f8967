// trelctl test output against the simulated ECU: the output is switched,
// held and switched back however the command ends. Ctrl-C, SIGTERM and
// --for end it through its own restore; a SIGKILL leaves the output
// switched, and the next trelctl command on that ECU puts it back from the
// journal. A locked ECU, an unconfirmed switch and bad words switch nothing.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlChild.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

class TrelctlTestOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every trelctl of the test keeps its journal here.
    ::setenv("TREL_STATE_DIR", (Dir / "state").c_str(), 1);
    Sim = StartSim('K');
    ASSERT_EQ(Sim->Control("reading RealEmulatorsOnOffMask 255"), "OK\n");
    ASSERT_EQ(Sim->Control("release RealEmulatorsOnOffMask"), "OK\n");
  }
  void TearDown() override { ::unsetenv("TREL_STATE_DIR"); }

  std::string Port() const { return Sim->PortPath(); }
  std::vector<std::string> Args(const std::string& Words) const {
    std::vector<std::string> args{"test", "output"};
    std::string word;
    for (std::istringstream in(Words); in >> word;) args.push_back(word);
    args.insert(args.end(), {"--port", Port()});
    return args;
  }
  std::string Journal() const { return ReadText(Dir / "state" / "workshop-outputs.txt"); }

  TTempDir Dir;
  std::unique_ptr<sim::TSimulator> Sim;
};

TEST_F(TrelctlTestOutput, TheValveIsPutBackHoweverTheCommandEnds) {
  struct TCase {
    const char* Name;
    int Signal;         // sent once the valve is open; 0: none
    int Exit;           // of the command (-9: killed)
    const char* After;  // the valve once the command ended
  };
  const TCase cases[] = {
      {"Ctrl-C", SIGINT, 0, "0"},
      {"SIGTERM", SIGTERM, 0, "0"},
      {"killed", SIGKILL, -SIGKILL, "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(SimOutput(*Sim, "valve"), "0");
    TChild child(Dir, Args("valve on --yes --for 60"));
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(WaitFor([&] { return SimOutput(*Sim, "valve") == "1"; }, 20s)) << child.Err();
    // Held, not ended: stdin at its end is no Enter.
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(SimOutput(*Sim, "valve"), "1");
    child.Signal(c.Signal);
    EXPECT_EQ(child.Wait(), c.Exit) << child.Err();
    EXPECT_EQ(SimOutput(*Sim, "valve"), c.After);

    // The next command on this ECU finds what the killed one left.
    const TRun next = Trelctl("identify --port " + Port());
    EXPECT_EQ(next.Code, 0) << next.Err;
    EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
    EXPECT_EQ(Contains(next.Err, "were put back: gas valve closed"), c.Signal == SIGKILL)
        << next.Err;
    EXPECT_EQ(Journal(), "") << "nothing left to settle";
  }
}

TEST_F(TrelctlTestOutput, ALinkLostDuringTheTestIsReportedAndSettledWhenItComesBack) {
  TChild child(Dir, Args("valve on --yes --for 60 --json"));
  ASSERT_TRUE(WaitFor([&] { return SimOutput(*Sim, "valve") == "1"; }, 20s)) << child.Err();
  // The link goes only once trelctl holds the output (after its read-back).
  ASSERT_TRUE(WaitFor([&] { return Contains(child.Err(), "switching it back"); }, 20s))
      << child.Err();
  ASSERT_EQ(Sim->Control("fault silence:1"), "OK\n");
  EXPECT_EQ(child.Wait(), 6) << child.Err();
  EXPECT_TRUE(Contains(child.Err(), "may still be switched")) << child.Err();
  const auto json = nlohmann::json::parse(child.Out());
  EXPECT_EQ(json["ended"], "link-error");
  EXPECT_EQ(json["restored"], false);
  EXPECT_EQ(SimOutput(*Sim, "valve"), "1");
  EXPECT_NE(Journal(), "");

  ASSERT_EQ(Sim->Control("faults clear"), "OK\n");
  const TRun next = Trelctl("identify --port " + Port());
  EXPECT_EQ(next.Code, 0) << next.Err;
  EXPECT_TRUE(Contains(next.Err, "were put back: gas valve closed")) << next.Err;
  EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
  EXPECT_EQ(Journal(), "");
}

TEST_F(TrelctlTestOutput, ForSecondsSwitchesBackAndReportsIt) {
  struct TCase {
    const char* Words;
    int Rest, Tested;
    const char* Output;  // the simulator's line
    const char* While;   // its value while held
  };
  const TCase cases[] = {
      {"valve on", 0, 1, "valve", "1"},
      {"emulator3 off", 0xFF, 0xFB, "emulators", "0xFB"},
      {"emulators off", 0xFF, 0x00, "emulators", "0x00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Words);
    const std::string before = SimOutput(*Sim, c.Output);
    TChild child(Dir, Args(std::string(c.Words) + " --yes --for 1 --json"));
    ASSERT_TRUE(WaitFor([&] { return SimOutput(*Sim, c.Output) == c.While; }, 20s)) << child.Err();
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    EXPECT_EQ(SimOutput(*Sim, c.Output), before);
    const auto json = nlohmann::json::parse(child.Out());
    EXPECT_EQ(json["port"], Port());
    EXPECT_EQ(json["release"], "K");
    EXPECT_EQ(json["output"], std::string(c.Words).substr(0, std::string(c.Words).find(' ')));
    EXPECT_EQ(json["rest"], c.Rest);
    EXPECT_EQ(json["tested"], c.Tested);
    EXPECT_EQ(json["restored"], true);
    EXPECT_EQ(json["ended"], "time");
    EXPECT_EQ(Journal(), "");
  }
}

TEST_F(TrelctlTestOutput, NothingIsSwitchedWhenLockedUnconfirmedOrMistyped) {
  struct TCase {
    const char* Words;
    int Exit;
    const char* Said;
  };
  const TCase cases[] = {
      {"valve on --for 1", 7, "not confirmed"},    {"valve on --yes --for 0", 2, "--for"},
      {"valve on --yes --for soon", 2, "--for"},   {"valve open --yes", 2, "on or off"},
      {"emulator9 on --yes", 2, "unknown output"}, {"valve", 2, "on or off"},
  };
  const int writes = DeviceWrites(*Sim);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Words);
    TChild child(Dir, Args(c.Words));
    EXPECT_EQ(child.Wait(), c.Exit);
    EXPECT_TRUE(Contains(child.Err(), c.Said)) << child.Err();
  }
  EXPECT_EQ(DeviceWrites(*Sim), writes);

  const TRun lock = Trelctl("action lockDevice --code 1234 --yes --port " + Port());
  ASSERT_EQ(lock.Code, 0) << lock.Err;
  TChild locked(Dir, Args("valve on --yes --for 1 --json"));
  EXPECT_EQ(locked.Wait(), 6);
  EXPECT_TRUE(Contains(locked.Err(), "locked")) << locked.Err();
  EXPECT_EQ(nlohmann::json::parse(locked.Out())["reason"], "locked");
  EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
  EXPECT_EQ(Journal(), "");
}

}  // namespace
}  // namespace trel::test
