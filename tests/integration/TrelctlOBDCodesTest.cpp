// trelctl obd codes, clear and autoclear against the simulated OBD client of
// a gas ECU: the car's codes with their descriptions in the chosen language
// and the freeze frame; clearing (asked, refused while the engine runs,
// read back); the Auto-Clear selection, switch, counters and reset; the
// gate on older firmware and the usage errors.
//
// The simulated car's clock runs only when told: a background thread moves
// it on while trelctl waits for the client's jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "OBDClientRig.h"
#include "SimRig.h"
#include "TrelctlRun.h"
#include "devices/obd/ModuleOBD.h"

namespace trel::test {
namespace {

using json = nlohmann::ordered_json;

// Moves the car's clock on for as long as it lives.
class TCarClock {
 public:
  // The thread starts inside the member initialiser, so it relies on FStop being declared above
  // FThread. Members are built in declaration order, which means the flag is already false when
  // the loop first reads it.
  explicit TCarClock(sim::TSimulator& Sim)
      : FThread([this, &Sim] {
          // Each pass sends "advance 0.5" and then sleeps 50 ms, so the simulated car gets about
          // twenty steps per wall-clock second until the destructor sets the flag.
          while (!FStop) {
            Sim.Control("advance 0.5");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  // Setting the flag alone does not stop the thread at once: the loop can still finish its current
  // step. Joining here makes sure the thread no longer touches the simulator once the clock object
  // is gone.
  ~TCarClock() {
    FStop = true;
    FThread.join();
  }

 private:
  // Atomic because the test thread writes it in the destructor while the clock thread reads it.
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

class TrelctlOBDCodes : public ::testing::Test {
 protected:
  // Every test in the fixture starts with stored codes P0171 and U0073 and pending code P0420. The
  // ASSERTs only end this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Start(char Release = 'K') {
    Sim = StartLine("ecu", Release, true);
    ASSERT_EQ(Sim->Control("obd codes P0171 U0073"), "OK\n");
    ASSERT_EQ(Sim->Control("obd pending P0420"), "OK\n");
  }
  // The clock lives only for the length of one trelctl run and is joined after Trelctl returns.
  // Between commands the simulated car stands still.
  TRun Obd(const std::string& Args) {
    const TCarClock clock(*Sim);
    return Trelctl("--port " + Sim->PortPath() + " obd " + Args);
  }
  std::unique_ptr<sim::TSimulator> Sim;
};

// Before ConnectOBDClient the command exits with 6 and the JSON reason "not-connected". After it,
// the same car gives the stored and pending lists, the freeze frame and the descriptions.
TEST_F(TrelctlOBDCodes, CodesWithTheirDescriptionsAndTheFreezeFrame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const TRun idle = Obd("codes --json");
  EXPECT_EQ(idle.Code, 6) << "the client is not connected to the car";
  EXPECT_EQ(json::parse(idle.Out)["reason"], "not-connected");

  ASSERT_NO_FATAL_FAILURE(ConnectOBDClient(*Sim, false));
  const TRun run = Obd("codes --json --language en");
  ASSERT_EQ(run.Code, 0) << run.Err;
  const json codes = json::parse(run.Out);
  EXPECT_EQ(codes["stored_read"], "found");
  ASSERT_EQ(codes["stored"].size(), 2u);
  EXPECT_EQ(codes["stored"][0]["code"], "P0171");
  EXPECT_EQ(codes["stored"][0]["description"], "System too lean (Bank 1)");
  EXPECT_EQ(codes["stored"][1]["code"], "U0073");
  ASSERT_EQ(codes["pending"].size(), 1u);
  EXPECT_EQ(codes["pending"][0]["code"], "P0420");
  EXPECT_EQ(codes["freeze_frame"]["code"], "P0171");
  EXPECT_EQ(codes["freeze_frame"]["fields"]["rpm"]["text"], "850");
  // The freeze frame lists only the PIDs the car supports, so the bank-2 short-term trim key is
  // missing rather than null.
  EXPECT_FALSE(codes["freeze_frame"]["fields"].contains("short_term_trim_b2"))
      << "PID 08 is not supported by the car";

  // Without --json the output is text: one indented line per code, in the language asked for, and
  // freeze-frame fields with their units.
  const TRun german = Obd("codes --language de");
  ASSERT_EQ(german.Code, 0) << german.Err;
  EXPECT_TRUE(Contains(german.Out, "  P0171 Gemisch zu mager (Bank 1)\n")) << german.Out;
  EXPECT_TRUE(Contains(german.Out, "  RPM: 850 r/min\n")) << german.Out;
}

// Clearing goes through three exit codes. Without --yes it stops at 7 and shows the change on
// stderr. With the engine on and clearing refused by the car it gives 6 and "ignition-only". Once
// the car allows it, it gives 0 with the codes read before and after.
TEST_F(TrelctlOBDCodes, ClearAsksIsRefusedWhileTheEngineRunsAndIsReadBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ConnectOBDClient(*Sim, false));
  const TRun asked = Obd("clear --json");
  EXPECT_EQ(asked.Code, 7) << asked.Err;
  EXPECT_TRUE(Contains(asked.Err, "P0171 -> none")) << asked.Err;

  ASSERT_EQ(Sim->Control("engine on"), "OK\n");
  ASSERT_EQ(Sim->Control("obd clearrunning refuse"), "OK\n");
  const TRun refused = Obd("clear --yes --json");
  EXPECT_EQ(refused.Code, 6) << refused.Err;
  EXPECT_EQ(json::parse(refused.Out)["reason"], "ignition-only");
  EXPECT_TRUE(Contains(refused.Err, "[22] Error, turn off the engine")) << refused.Err;

  ASSERT_EQ(Sim->Control("obd clearrunning allow"), "OK\n");
  const TRun cleared = Obd("clear --yes --json");
  ASSERT_EQ(cleared.Code, 0) << cleared.Err;
  const json result = json::parse(cleared.Out);
  EXPECT_TRUE(result["cleared"]);
  EXPECT_EQ(result["before"]["stored"].size(), 2u);
  EXPECT_EQ(result["after"]["stored"], json::array());
  // After a successful clear the freeze frame is null, not an empty object.
  EXPECT_EQ(result["after"]["freeze_frame"], nullptr);
}

// The selection is checked before it is sent. P0171 exits with 2 because the command does not
// offer it. "P017" has only four characters and also exits with 2. The lower-case "p0133" is
// accepted and shown as P0133.
TEST_F(TrelctlOBDCodes, AutoClearSelectionSwitchCountersAndReset) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ConnectOBDClient(*Sim, false));
  // Gives the car code P0133, so the Auto-Clear selected below has a stored code to clear.
  ASSERT_EQ(Sim->Control("obd codes P0133"), "OK\n");
  const TRun notOffered = Obd("autoclear set P0171 --yes");
  EXPECT_EQ(notOffered.Code, 2) << "a code of the fuel dose is not offered";
  EXPECT_EQ(Obd("autoclear set P017 --yes").Code, 2);

  const TRun set = Obd("autoclear set p0133 P0420 --yes");
  ASSERT_EQ(set.Code, 0) << set.Err;
  EXPECT_TRUE(Contains(set.Err, "none -> P0133 P0420")) << set.Err;
  ASSERT_EQ(Obd("autoclear on --yes").Code, 0);

  // The client clears the selected code by itself while the car runs.
  {
    // With 1.5 s of wall time and a step every 50 ms, the car's clock gets about thirty steps
    // while the client is switched on.
    const TCarClock clock(*Sim);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  const TRun show = Obd("autoclear show --json");
  ASSERT_EQ(show.Code, 0) << show.Err;
  const json report = json::parse(show.Out);
  EXPECT_TRUE(report["enabled"]);
  ASSERT_EQ(report["codes"].size(), 2u);
  EXPECT_EQ(report["codes"][0]["code"], "P0133");
  // Only P0133 was stored, so only its counter and the total reach 1. P0420, which is pending,
  // stays in the selection.
  EXPECT_EQ(report["codes"][0]["cleared"], 1);
  EXPECT_EQ(report["cleared"], 1);

  // Reset sets both the total and each code's counter back to zero, and the show that follows
  // reads them back.
  const TRun reset = Obd("autoclear reset --yes --json");
  ASSERT_EQ(reset.Code, 0) << reset.Err;
  const json after = json::parse(Obd("autoclear show --json").Out);
  EXPECT_EQ(after["cleared"], 0);
  EXPECT_EQ(after["codes"][0]["cleared"], 0);
}

// With gas-ECU release 'I' the command exits with 6 and reason "not-supported". Its message names
// the 4.0J release that is needed.
TEST_F(TrelctlOBDCodes, AutoClearNeedsReleaseJOnTheGasECU) {
  ASSERT_NO_FATAL_FAILURE(Start('I'));
  const TRun run = Obd("autoclear show --json");
  EXPECT_EQ(run.Code, 6);
  EXPECT_EQ(json::parse(run.Out)["reason"], "not-supported");
  EXPECT_TRUE(Contains(run.Err, "4.0J")) << run.Err;
}

// /dev/null never has to behave as a device here, because each of these word lists exits with 2
// before the port is opened.
TEST(TrelctlOBDCodesUsage, RefusedBeforeThePortIsOpened) {
  const char* cases[] = {"codes extra",   "clear extra",          "autoclear",
                         "autoclear set", "autoclear show P0171", "autoclear sometimes"};
  for (const char* words : cases) {
    const TRun run = Trelctl(std::string("--port /dev/null obd ") + words);
    EXPECT_EQ(run.Code, 2) << words << ": " << run.Err;
  }
}

}  // namespace
}  // namespace trel::test
