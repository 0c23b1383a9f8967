// The OBD client's own trouble-code clearing as the PC sees it in the
// extended readings: the cycle's states on the car's clock, its outcome
// flags and counters, the codes it keeps, and the PC's counter reset.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ObdClient.h"
#include "trelsim/ObdClientRig.h"

namespace trel::sim {
namespace {

using namespace obdrig;
using TCodes = TObdCar::TCodes;

// Extended readings offsets of the automatic clearing with the on-board
// test bytes present (the release that has the clearing has them too).
constexpr size_t Flags = 45, State = 46, CountErr = 47, CountOk = 48;
constexpr size_t Tail = 66, ExtdSize = 84;

// An adapter of the first release with the clearing, its settings switched
// on with the given user table (entry 1 first; 0 empty), connected.
struct TAutoClearRig : TCarClient {
  explicit TAutoClearRig(const TCodes& table, bool enabled = true)
      : TCarClient(THost::Adapter, 'D') {
    TBytes settings = Data(Send(0xB3));
    settings[23] = enabled ? 1 : 0;
    for (size_t k = 0; k < table.size(); ++k) {
      settings[24 + 2 * k] = static_cast<uint8_t>(table[k] >> 8);
      settings[25 + 2 * k] = static_cast<uint8_t>(table[k] & 0xFF);
    }
    EXPECT_EQ(Data(Send(0xB4, settings)), settings);
  }
  TObdCar& Codes() { return Client.Codes(); }
  // Runs until the first cycle has its result; the extended readings then.
  TBytes RunToResult() {
    for (int step = 0; step < 200; ++step) {
      Run(0.05);
      const TBytes x = ExtdReadings();
      if (x[State] == 10) return x;
    }
    ADD_FAILURE() << "no result";
    return ExtdReadings();
  }
};

// One cycle that clears: each step on the car's clock, the flags keeping
// the last result while the next cycle runs.
TEST(ObdAutoClearTest, CycleStepsThroughItsStatesOnTheCarsClock) {
  TAutoClearRig rig({0x0171});
  rig.Connect();
  struct TPoint {
    double After;
    uint8_t State, Flags;
  };
  const TPoint points[] = {
      {0.05, 2, 0x00}, {1.0, 3, 0x01}, {0.5, 4, 0x01}, {0.5, 5, 0x01},
      {0.5, 6, 0x01},  {0.5, 7, 0x01}, {0.5, 8, 0x01}, {0.5, 9, 0x01},
      {1.0, 10, 0x40}, {1.0, 2, 0x40}, {1.0, 3, 0x41}, {1.0, 10, 0x02},
  };
  for (const auto& p : points) {
    rig.Run(p.After);
    SCOPED_TRACE(testing::Message() << "at " << rig.Car.Clock());
    const TBytes x = rig.ExtdReadings();
    ASSERT_EQ(x.size(), ExtdSize);
    EXPECT_EQ(x[State], p.State);
    EXPECT_EQ(x[Flags], p.Flags);
  }
}

// Every field of a clear at its offset: two codes, selected in user-table
// entries 1 and 7 (the seventh's counter comes after the on-board test
// bytes), saved in turn; the same code cleared again counts in its saved
// entry instead of taking a new one.
TEST(ObdAutoClearTest, ClearOfSelectedCodesFillsCountersAndSaveTable) {
  TAutoClearRig rig({0x0171, 0, 0, 0, 0, 0, 0x0420});
  rig.Codes().SetStored({0x0420, 0x0171});
  rig.Codes().SetPending({0x0300});
  rig.Connect();
  rig.Run(5.2);
  TBytes x = rig.ExtdReadings();
  TBytes expected(ExtdSize - Flags, 0);
  auto at = [&](size_t offset) -> uint8_t& { return expected[offset - Flags]; };
  at(Flags) = 0x40;
  at(State) = 10;
  at(CountOk) = 1;
  at(49) = 1;                    // user entry 1: P0171
  at(54) = at(55) = 1;           // saved 1 and 2 counted once
  at(57) = 0x04, at(58) = 0x20;  // saved 1: P0420
  at(59) = 0x01, at(60) = 0x71;  // saved 2: P0171
  at(Tail + 12) = 2;             // next saved entry
  at(Tail + 13 + 1) = 1;         // user entry 7: P0420
  EXPECT_EQ(TBytes(x.begin() + Flags, x.end()), expected);
  EXPECT_TRUE(rig.Codes().Stored().empty());
  EXPECT_TRUE(rig.Codes().Pending().empty());

  rig.Codes().SetStored({0x0171});
  rig.Run(6);
  x = rig.ExtdReadings();
  EXPECT_EQ(x[Flags], 0x40);
  EXPECT_EQ(x[CountOk], 2);
  EXPECT_EQ(x[49], 2);
  EXPECT_EQ(x[55], 2);
  EXPECT_EQ(x[Tail + 12], 2);
  EXPECT_EQ(x[Tail + 14], 1);
}

// What stops a cycle without clearing, with its flag, error count and the
// protocol code the PC shows beside the warning; the codes stay.
TEST(ObdAutoClearTest, CyclesThatClearNothing) {
  struct TCase {
    const char* Name;
    std::function<void(TObdCar&)> Stage;
    bool EngineRunning;
    uint8_t Flags, CountErr, ProtocolCode;
  };
  const TCase cases[] = {
      {"a code not selected: notice",
       [](TObdCar& car) {
         car.SetStored({0x0171, 0x0300});
       },
       false, 0x04, 0, 0},
      {"no codes", [](TObdCar& car) { car.SetStored({}); }, false, 0x02, 0, 0},
      {"engine running, car refuses", [](TObdCar& car) { car.SetRefuseClearWhileRunning(true); },
       true, 0x08, 1, 0x22},
      {"read fails", [](TObdCar& car) { car.SetJobError(TObdCar::TJobError::Error); }, false, 0x10,
       1, 0},
      {"read answered negatively",
       [](TObdCar& car) { car.SetJobError(TObdCar::TJobError::Protocol, 0x31); }, false, 0x10, 1,
       0x31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAutoClearRig rig({0x0171});
    c.Stage(rig.Codes());
    const size_t stored = rig.Codes().Stored().size();
    if (c.EngineRunning) rig.StartEngine();
    rig.Connect();
    const TBytes x = rig.RunToResult();
    EXPECT_EQ(x[Flags], c.Flags);
    EXPECT_EQ(x[State], 10);
    EXPECT_EQ(x[CountErr], c.CountErr);
    EXPECT_EQ(x[CountOk], 0);
    EXPECT_EQ(TBytes(x.begin() + 49, x.begin() + 63), TBytes(14, 0));
    EXPECT_EQ(rig.Readings()[14], c.ProtocolCode);
    EXPECT_EQ(rig.Codes().Stored().size(), stored);
  }
}

// The PC's reset zeroes the counters and the saved codes, not the cycle.
TEST(ObdAutoClearTest, ResetClearsCodesAndCounters) {
  TAutoClearRig rig({0x0171});
  rig.Connect();
  rig.Run(5.2);
  ASSERT_EQ(rig.ExtdReadings()[CountOk], 1);
  EXPECT_EQ(rig.Action(14), (TBytes{14}));
  const TBytes x = rig.ExtdReadings();
  EXPECT_EQ(x[Flags], 0x40);
  EXPECT_EQ(x[State], 10);
  EXPECT_EQ(TBytes(x.begin() + CountErr, x.begin() + 63), TBytes(63 - CountErr, 0));
  EXPECT_EQ(TBytes(x.begin() + Tail, x.end()), TBytes(ExtdSize - Tail, 0));
}

// Switched off it does nothing; switched on it waits for the car and only
// then runs.
TEST(ObdAutoClearTest, RunsOnlyWhenSwitchedOnAndConnected) {
  TAutoClearRig off({0x0171}, false);
  off.Connect();
  off.Run(10);
  TBytes x = off.ExtdReadings();
  EXPECT_EQ(x[State], 1);
  EXPECT_EQ(x[Flags], 0);
  EXPECT_EQ(off.Codes().Stored().size(), 1u);

  TAutoClearRig on({0x0171});
  on.Run(10);
  x = on.ExtdReadings();
  EXPECT_EQ(x[State], 2);
  EXPECT_EQ(on.Codes().Stored().size(), 1u);
  EXPECT_EQ(on.Client.Status().substr(on.Client.Status().find("acestate")),
            "acestate 2 aceflags 0 aceok 0 aceerr 0");
  on.Connect();
  on.Run(5.2);
  // The client catches up with the car's clock when it is asked.
  EXPECT_EQ(on.Codes().Stored().size(), 1u);
  EXPECT_EQ(on.ExtdReadings()[State], 10);
  EXPECT_TRUE(on.Codes().Stored().empty());
  EXPECT_EQ(on.Client.Status().substr(on.Client.Status().find("acestate")),
            "acestate 10 aceflags 64 aceok 1 aceerr 0");
}

}  // namespace
}  // namespace trel::sim
