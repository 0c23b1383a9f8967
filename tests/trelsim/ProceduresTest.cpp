// The ECU's automatic procedures as the program sees them: the states,
// statuses and steps of the readings over simulated time, what the
// procedures leave in the configuration and the model, and how the control
// channel makes them fail.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/Control.h"
#include "core/GasEcu.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;
using TStates = std::vector<int>;

TRequest App(uint8_t command, const TBytes& data = {}) {
  TBytes bytes{0xC3, static_cast<uint8_t>(data.size() + 4), command};
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(Sum8(bytes));
  return TRequest{bytes, false};
}

// Start actions with the calibration's parameters: offset 1.5 ms (280
// ticks), all cylinders, minimal time 2 ms.
const TBytes CalibrationStart{1, 0x01, 0x18, 0x01, 0x01, 0x76};
const TBytes SetupStart{3};
const TBytes CombinedStart{33, 0x01, 0x18, 0x01, 0x01, 0x76};

constexpr uint8_t ModelChanged = 0x04, VerifyChanged = 0x10, ConfigChanged = 0x40;
constexpr int SetupMax = 20, CalibrationMax = 300;  // the factory's session constants

// What the readings show at one moment.
struct TSample {
  int WorkType, SetupState, SetupStatus, SetupStep;
  int CalibrationState, CalibrationStatus, CalibrationStep;
};

// What a procedure showed from its start until the work type went back to 0.
struct TRun {
  TStates SetupStates, CalibrationStates;  // each change once, in order
  std::vector<TSample> Samples;
  TSample Last{};
  bool Ended = false;
};

void AddState(TStates& states, int state) {
  if (states.empty() || states.back() != state) states.push_back(state);
}

struct TRig {
  explicit TRig(TRelease release = 'K') : Ecu(release) { Ecu.Engine().SetDemoRevs(false); }

  std::string Control(std::string_view line) {
    TControlTarget target{Ecu, Faults, Log, Baud};
    return ExecuteControl(target, line);
  }
  TBytes Send(uint8_t command, const TBytes& data = {}) {
    const auto answer = Ecu.Handle(App(command, data));
    if (!answer || answer->size() < 4) return {};
    return {answer->begin() + 3, answer->end() - 1};
  }
  TBytes Action(const TBytes& data) { return Send(0x04, data); }
  uint32_t Reading(std::string_view name) {
    Ecu.Readings();
    return Ecu.Store().Get(code::Readings, *FindField(ReadingsFields(), name));
  }
  uint32_t Calibration(std::string_view name) {
    return Ecu.Store().Get(code::Calibration, *FindField(CalibrationFields(), name));
  }
  uint32_t Config(std::string_view name) {
    return Ecu.Store().Get(code::Config, *FindField(ConfigurationFields(), name));
  }
  uint8_t ChangeFlags() { return Send(0x06, TBytes(8, 0)).at(82); }
  TByteStore::TBlock Model() { return Ecu.Store().Block(code::Model); }

  TSample Sample() {
    Ecu.Readings();
    auto get = [&](std::string_view name) {
      return static_cast<int>(Ecu.Store().Get(code::Readings, *FindField(ReadingsFields(), name)));
    };
    return {get("RealSystemWorkType"), get("RealAutoSetupState"),   get("RealAutoSetupStatus"),
            get("RealAutoSetupStep"),  get("RealCalibrationState"), get("RealCalibrationStatus"),
            get("RealCalibrationStep")};
  }

  // Runs the engine until it idles warm on gas.
  void WarmUp() { Ecu.Advance(120); }

  // Advances in half seconds until the work type is back to 0 (or the time
  // is up), recording what the readings show.
  TRun Watch(double seconds) {
    TRun run;
    for (double t = 0; t < seconds; t += 0.5) {
      Ecu.Advance(0.5);
      const TSample s = Sample();
      run.Samples.push_back(s);
      run.Last = s;
      if (s.WorkType == 0) {
        run.Ended = true;
        break;
      }
      AddState(run.SetupStates, s.SetupState);
      AddState(run.CalibrationStates, s.CalibrationState);
    }
    return run;
  }

  TGasEcu Ecu;
  TFaultPlan Faults;
  std::deque<TLogEntry> Log;
  unsigned Baud = 0;
};

TStates Range(int from, int to) {
  TStates out;
  for (int s = from; s <= to; ++s) out.push_back(s);
  return out;
}

TEST(ProceduresTest, EachProcedureWalksItsStatesToItsResult) {
  struct TCase {
    std::string Name;
    TBytes Start;
    int WorkType;
    TStates SetupStates, CalibrationStates;                            // seen while it runs
    int SetupState, SetupStatus, CalibrationState, CalibrationStatus;  // at the end
    uint8_t Flags;
  };
  const TCase cases[] = {
      {"auto-setup", SetupStart, 2, Range(0, 5), {0}, 8, 1, 0, 0, ConfigChanged},
      {"auto-calibration", CalibrationStart, 1, {0}, Range(0, 16), 0, 0, 18, 1, ModelChanged},
      {"auto-setup with auto-calibration", CombinedStart, 4, Range(0, 7), Range(0, 16), 8, 1, 18, 1,
       ModelChanged | ConfigChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRig rig;
    rig.WarmUp();
    rig.Send(0x0B);  // the program has read the model: no flag pending
    rig.Send(0x07);
    ASSERT_EQ(rig.ChangeFlags(), 0);
    const bool calibrates = c.CalibrationStates.size() > 1;

    EXPECT_EQ(rig.Action(c.Start), (TBytes{c.Start[0], 0xA5}));
    EXPECT_EQ(rig.Sample().WorkType, c.WorkType);
    const TRun run = rig.Watch(600);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.SetupStates, c.SetupStates);
    EXPECT_EQ(run.CalibrationStates, c.CalibrationStates);
    for (const auto& s : run.Samples) {
      ASSERT_LE(s.SetupStep, SetupMax);
      ASSERT_LE(s.CalibrationStep, CalibrationMax);
      if (s.WorkType != 0) {
        ASSERT_EQ(s.WorkType, c.WorkType);
      }
    }
    // Steps only go up, and reach their maxima at the end.
    for (size_t i = 1; i < run.Samples.size(); ++i) {
      EXPECT_GE(run.Samples[i].SetupStep, run.Samples[i - 1].SetupStep);
      EXPECT_GE(run.Samples[i].CalibrationStep, run.Samples[i - 1].CalibrationStep);
    }
    const TSample& end = run.Last;
    EXPECT_EQ(end.SetupState, c.SetupState);
    EXPECT_EQ(end.SetupStatus, c.SetupStatus);
    EXPECT_EQ(end.CalibrationState, c.CalibrationState);
    EXPECT_EQ(end.CalibrationStatus, c.CalibrationStatus);
    EXPECT_EQ(end.SetupStep, c.SetupStates.size() > 1 ? SetupMax : 0);
    EXPECT_EQ(end.CalibrationStep, calibrates ? CalibrationMax : 0);
    EXPECT_EQ(rig.ChangeFlags(), c.Flags);
    EXPECT_EQ(rig.Calibration("IdlePointIsReady"), calibrates ? 1u : 0u);
    // Normal work on gas again.
    rig.Ecu.Advance(10);
    EXPECT_EQ(rig.Reading("RealSystemState"), 5u);
  }
}

// With both, auto-setup first counts its own steps while the calibration
// waits; in its calibration phase (7) its steps stay full and the
// calibration's count on top, as the program adds them up.
TEST(ProceduresTest, CombinedProcedureCalibratesInItsCalibrationPhase) {
  TRig rig;
  rig.WarmUp();
  rig.Action(CombinedStart);
  const TRun run = rig.Watch(600);
  ASSERT_TRUE(run.Ended);
  int calibrationSamples = 0;
  for (const auto& s : run.Samples) {
    if (s.WorkType == 0) continue;
    if (s.SetupState <= 6) {
      EXPECT_EQ(s.CalibrationState, 0);
      EXPECT_EQ(s.CalibrationStep, 0);
    } else {
      ASSERT_EQ(s.SetupState, 7);
      EXPECT_EQ(s.SetupStep, SetupMax);
      ++calibrationSamples;
    }
  }
  EXPECT_GT(calibrationSamples, 20);
}

// The new model goes through the offset the program sent and rises point
// by point; the idle point is the engine's idle.
TEST(ProceduresTest, CalibrationWritesARisingModelThroughItsOffset) {
  TRig rig;
  rig.WarmUp();
  rig.Action(CalibrationStart);
  ASSERT_TRUE(rig.Watch(600).Ended);
  const auto& store = rig.Ecu.Store();
  auto word = [&](int at) { return store.Get(code::Model, 0, static_cast<uint16_t>(at), 2); };
  EXPECT_EQ(word(8), 0u);     // first point: no petrol time,
  EXPECT_EQ(word(38), 280u);  // the offset as gas time
  int points = 0;
  for (int i = 1; i < 15 && word(8 + 2 * i) != 0xFFFF; ++i, ++points) {
    EXPECT_GT(word(8 + 2 * i), word(6 + 2 * i)) << "petrol, point " << i;
    EXPECT_GT(word(38 + 2 * i), word(36 + 2 * i)) << "gas, point " << i;
    EXPECT_GT(word(38 + 2 * i), word(8 + 2 * i)) << "gas above petrol, point " << i;
  }
  EXPECT_GE(points, 5);
  const uint32_t idleTb = rig.Calibration("IdlePointTb");
  EXPECT_EQ(word(0), idleTb);
  EXPECT_NEAR(idleTb / TicksPerMs, rig.Ecu.Engine().AvgPetrolMs(), 0.5);
  EXPECT_GT(word(4), word(0));  // idle gas time
  EXPECT_NEAR(rig.Calibration("IdlePointRpm"), rig.Ecu.Engine().Rpm(), 100);
}

TEST(ProceduresTest, ATurnedOnFailureEndsTheNextProcedureWithItsStatus) {
  struct TCase {
    std::vector<std::string> Lines;
    TBytes Start;
    int LastCalibrationState;  // where it gave up (-1: it did not calibrate)
    int SetupState, SetupStatus, CalibrationState, CalibrationStatus;
  };
  const TCase cases[] = {
      {{"autosetup fail calibration 3"}, CalibrationStart, 13, 0, 0, 19, 3},
      {{"autosetup fail calibration 4"}, CalibrationStart, 13, 0, 0, 19, 4},
      {{"autosetup fail calibration 5"}, CalibrationStart, 9, 0, 0, 19, 5},
      {{"autosetup fail calibration 6"}, CalibrationStart, 5, 0, 0, 19, 6},
      {{"autosetup fail calibration 2"}, CalibrationStart, 2, 0, 0, 19, 2},
      // Around auto-setup a calibration error makes auto-setup's error.
      {{"autosetup fail calibration 6"}, CombinedStart, 5, 9, 2, 19, 6},
      {{"autosetup fail setup 2"}, SetupStart, -1, 9, 2, 0, 0},
      {{"autosetup fail setup 2"}, CombinedStart, -1, 9, 2, 0, 0},
      // A calibration failure does not touch auto-setup alone, and "ok"
      // takes a failure back.
      {{"autosetup fail calibration 3"}, SetupStart, -1, 8, 1, 0, 0},
      {{"autosetup fail calibration 4", "autosetup fail setup 2", "autosetup ok"},
       CombinedStart,
       16,
       8,
       1,
       18,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines.front() + " / action " + std::to_string(c.Start[0]));
    TRig rig;
    rig.WarmUp();
    ASSERT_EQ(rig.Control("store 07 0 6 06"), "OK\n");  // six cylinders configured
    for (const auto& line : c.Lines) ASSERT_EQ(rig.Control(line), "OK\n") << line;
    rig.Send(0x07);
    rig.Send(0x0B);
    const auto model = rig.Model();
    const bool setupFailed = c.LastCalibrationState < 0 && c.SetupStatus == 2;

    rig.Action(c.Start);
    const TRun run = rig.Watch(600);
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.CalibrationStates.back(), std::max(0, c.LastCalibrationState));
    EXPECT_EQ(run.Last.SetupState, c.SetupState);
    EXPECT_EQ(run.Last.SetupStatus, c.SetupStatus);
    EXPECT_EQ(run.Last.CalibrationState, c.CalibrationState);
    EXPECT_EQ(run.Last.CalibrationStatus, c.CalibrationStatus);
    const bool calibrated = c.CalibrationStatus == 1;
    EXPECT_EQ(rig.Model() != model, calibrated);
    EXPECT_EQ((rig.ChangeFlags() & ModelChanged) != 0, calibrated);
    // Auto-setup that failed before its result leaves the configuration.
    if (c.Start != CalibrationStart) {
      EXPECT_EQ(rig.Config("ConfigCylindersCount"), setupFailed ? 6u : 4u);
    }

    // One shot: the next run goes through.
    rig.Action(c.Start);
    const TRun again = rig.Watch(600);
    ASSERT_TRUE(again.Ended);
    EXPECT_EQ(again.Last.SetupStatus, c.Start == CalibrationStart ? 0 : 1);
    EXPECT_EQ(again.Last.CalibrationStatus, c.Start == SetupStart ? c.CalibrationStatus : 1);
  }
}

// A stop leaves the procedure aborted without a status and the model as
// it was; the engine goes back to gas.
TEST(ProceduresTest, StopAbortsWithoutChangingTheModel) {
  struct TCase {
    std::string Name;
    TBytes Start;
    double RunFor;
    uint8_t Stop;
    int SetupState, CalibrationState;
  };
  const TCase cases[] = {
      {"calibration stopped", CalibrationStart, 30, 2, 0, 17},
      {"setup stopped", SetupStart, 6, 4, 9, 0},
      {"combined stopped before calibrating", CombinedStart, 6, 4, 9, 0},
      {"combined stopped while calibrating", CombinedStart, 40, 4, 9, 17},
      {"combined stopped by the calibration's stop", CombinedStart, 40, 2, 9, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRig rig;
    rig.WarmUp();
    rig.Send(0x0B);
    const auto model = rig.Model();
    rig.Action(c.Start);
    ASSERT_FALSE(rig.Watch(c.RunFor).Ended);
    const TSample before = rig.Sample();

    EXPECT_EQ(rig.Action({c.Stop}), (TBytes{c.Stop, 0xA5}));
    const TSample s = rig.Sample();
    EXPECT_EQ(s.WorkType, 0);
    EXPECT_EQ(s.SetupState, c.SetupState);
    EXPECT_EQ(s.SetupStatus, 0);
    EXPECT_EQ(s.CalibrationState, c.CalibrationState);
    EXPECT_EQ(s.CalibrationStatus, 0);
    EXPECT_EQ(s.SetupStep, before.SetupStep);  // steps stay where they were
    EXPECT_EQ(s.CalibrationStep, before.CalibrationStep);
    EXPECT_EQ(rig.Model(), model);
    EXPECT_EQ(rig.ChangeFlags() & ModelChanged, 0);
    EXPECT_EQ(rig.Calibration("IdlePointIsReady"), 0u);
    rig.Ecu.Advance(60);
    EXPECT_EQ(rig.Sample().SetupState, c.SetupState) << "nothing goes on after the stop";
    EXPECT_EQ(rig.Reading("RealSystemState"), 5u);
  }
}

// One procedure at a time: another start is answered but changes nothing,
// as do a stop of what does not run and the injector test.
TEST(ProceduresTest, StartsWhileAProcedureRunsAreIgnored) {
  TRig rig;
  rig.WarmUp();
  rig.Action(CalibrationStart);
  rig.Ecu.Advance(4);
  for (const TBytes& other : {SetupStart, CombinedStart, CalibrationStart, TBytes{5}, TBytes{4},
                              TBytes{6}, TBytes{21, 0x0F}, TBytes{22}}) {
    EXPECT_EQ(rig.Action(other).at(0), other[0]);
    EXPECT_EQ(rig.Sample().WorkType, 1) << "action " << int(other[0]);
  }
  EXPECT_EQ(rig.Reading("RealAutoVerificationState"), 0u);
  EXPECT_EQ(rig.Sample().CalibrationState, 1);  // went on from where it was

  // While the injector test runs no procedure starts.
  rig.Action({2});
  rig.Action({21, 0x0F});
  for (const TBytes& start : {SetupStart, CombinedStart, CalibrationStart}) {
    rig.Action(start);
    EXPECT_EQ(rig.Sample().WorkType, 3);
  }
}

// Both procedures wait for the reducer to pass 50 C: a cold engine holds
// them there with their steps standing still.
TEST(ProceduresTest, ColdReducerHoldsTheProcedureUntilWarm) {
  struct TCase {
    TBytes Start;
    std::string_view State;
    uint32_t Waiting;
  };
  const TCase cases[] = {
      {SetupStart, "RealAutoSetupState", 2},
      {CalibrationStart, "RealCalibrationState", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.State));
    TRig rig;  // ignition on, engine cold
    rig.Action(c.Start);
    rig.Ecu.Advance(15);
    ASSERT_EQ(rig.Reading(c.State), c.Waiting);
    const TSample held = rig.Sample();
    while (rig.Reading("RealTred") < 4800) {
      rig.Ecu.Advance(2);
      ASSERT_EQ(rig.Reading(c.State), c.Waiting) << "reducer " << rig.Reading("RealTred");
      ASSERT_EQ(rig.Sample().SetupStep, held.SetupStep);
      ASSERT_EQ(rig.Sample().CalibrationStep, held.CalibrationStep);
    }
    rig.Ecu.Advance(10);
    EXPECT_GT(rig.Reading(c.State), c.Waiting);
    ASSERT_TRUE(rig.Watch(600).Ended);
    EXPECT_EQ(std::max(rig.Sample().SetupStatus, rig.Sample().CalibrationStatus), 1);
  }
}

// Auto-verification runs beside normal work while the car runs on gas; at
// its end the model's gas times move a little and the flag tells the
// program. A stop ends it at once without a change.
TEST(ProceduresTest, AutoVerificationRefinesTheModelOrStopsAtOnce) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "to its end");
    TRig rig;
    rig.WarmUp();
    rig.Send(0x0B);
    rig.Send(0x09);
    const auto model = rig.Model();
    EXPECT_EQ(rig.Action({5}), (TBytes{5, 0xA5}));
    EXPECT_EQ(rig.Sample().WorkType, 0);
    EXPECT_EQ(rig.Reading("RealAutoVerificationState"), 1u);
    EXPECT_EQ(rig.Calibration("ModelBitOptions") & 0x02, 0x02u);  // OptionAutoVerifyEnabled
    rig.Ecu.Advance(10);
    EXPECT_EQ(rig.ChangeFlags() & VerifyChanged, 0);
    if (stop) rig.Action({6});
    rig.Ecu.Advance(60);

    EXPECT_EQ(rig.Reading("RealAutoVerificationState"), 0u);
    EXPECT_EQ(rig.Calibration("ModelBitOptions") & 0x02, 0u);
    EXPECT_EQ((rig.ChangeFlags() & VerifyChanged) != 0, !stop);
    const auto after = rig.Model();
    EXPECT_EQ(after != model, !stop);
    auto tg = [](const TByteStore::TBlock& m, int i) { return m[38 + 2 * i] << 8 | m[39 + 2 * i]; };
    if (!stop) {
      EXPECT_NEAR(tg(after, 3), tg(model, 3) * 1.02, 1);
      EXPECT_EQ(after[8 + 6], model[8 + 6]);  // petrol times stay
    }
  }
}

// Auto-setup writes the car it found: the cylinders and injection system.
TEST(ProceduresTest, AutoSetupWritesTheCarItFinds) {
  TRig rig;
  rig.WarmUp();
  ASSERT_EQ(rig.Control("autosetup car 6 2"), "OK\n");
  rig.Action(SetupStart);
  ASSERT_TRUE(rig.Watch(600).Ended);
  EXPECT_EQ(rig.Config("ConfigCylindersCount"), 6u);
  EXPECT_EQ(rig.Config("ConfigInjectionSystem"), 2u);
  EXPECT_EQ(rig.Reading("RealFoundInjectionSystem"), 2u);
  EXPECT_EQ(rig.Send(0x07).at(6), 6);  // as the program reads it
}

TEST(ProceduresTest, ControlCommandShowsAndSetsTheProcedures) {
  TRig rig;
  EXPECT_EQ(rig.Control("autosetup"),
            "worktype 0 setup 0 status 0 step 0/20 calibration 0 status 0 step 0/300 "
            "verification off fail setup - calibration - speed 1\nOK\n");
  rig.WarmUp();
  ASSERT_EQ(rig.Control("autosetup fail calibration 5"), "OK\n");
  ASSERT_EQ(rig.Control("autosetup speed 10"), "OK\n");
  rig.Action(CombinedStart);
  rig.Ecu.Advance(0.8);  // eight seconds of procedure
  EXPECT_EQ(rig.Control("autosetup"),
            "worktype 4 setup 3 status 0 step 8/20 calibration 0 status 0 step 0/300 "
            "verification off fail setup - calibration 5 speed 10\nOK\n");
  // The calibration gives up at the end of state 9, 33 of its 60 s.
  rig.Ecu.Advance(10);
  EXPECT_EQ(rig.Control("autosetup"),
            "worktype 0 setup 9 status 2 step 20/20 calibration 19 status 5 step 165/300 "
            "verification off fail setup - calibration - speed 10\nOK\n");

  const std::string bad[] = {"autosetup fail setup 3",
                             "autosetup fail calibration 1",
                             "autosetup fail calibration 7",
                             "autosetup fail",
                             "autosetup speed 0",
                             "autosetup speed x",
                             "autosetup car 9 1",
                             "autosetup car 4 5",
                             "autosetup go"};
  for (const auto& line : bad) EXPECT_TRUE(rig.Control(line).starts_with("ERR ")) << line;
  EXPECT_NE(rig.Control("help").find("autosetup ["), std::string::npos);
}

}  // namespace
}  // namespace trel::sim
