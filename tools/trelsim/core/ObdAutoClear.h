#pragma once
// The OBD client's own trouble-code clearing ("Auto-Clear"): while it is
// switched on and the car is connected, the client reads the car's stored
// codes every few seconds of the car's time and clears them when the user
// selected every one of them. Its state, flags, counters and the codes it
// cleared go out in the extended readings.
//
// The rule: stored codes that are all in the user's table are cleared
// (CountOK + 1, the counter of each cleared code's table entry + 1, each
// cleared code kept in the seven-entry save table with a counter of its
// own). A stored code that is not selected stops the cycle with the notice
// flag and nothing is cleared: clearing is all or nothing, and clearing a
// fault the user never chose would hide it. A car that refuses the clear
// (engine running) raises the ignition flag, a failed read or clear its
// error flag; each of those counts in CountERR.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/ObdCar.h"

namespace trel::sim {

class TObdAutoClear {
 public:
  // The state byte; the odd one of a pair while the request is out, the
  // even one while the answer is read.
  enum class TState : uint8_t {
    Unknown = 0,
    Idle = 1,
    Waiting = 2,
    ReadRequest = 3,
    ReadAnswer = 4,
    CheckRequest = 5,
    CheckAnswer = 6,
    ClearRequest = 7,
    ClearAnswer = 8,
    Verifying = 9,
    Finished = 10,
  };

  static constexpr uint8_t FlagInProgress = 0x01, FlagNoCodes = 0x02, FlagNoTables = 0x04;
  static constexpr uint8_t FlagIgnition = 0x08, FlagReadError = 0x10, FlagClearError = 0x20;
  static constexpr uint8_t FlagOk = 0x40;

  static constexpr size_t UserTableSize = 10, SaveTableSize = 7;

  // The switch and the user's table, from the settings block.
  struct TSelection {
    bool Enabled = false;
    std::array<uint16_t, UserTableSize> Codes{};
  };

  // What a step works on: the car, whether its engine runs (a running
  // engine may make the car refuse), and the readings' protocol error code
  // that a failed service sets.
  struct TLink {
    TObdCar& Car;
    bool EngineRunning;
    uint8_t& ErrorProtocolCode;
  };

  // Brings the cycle up to the car's clock.
  void Update(double now, const TSelection& selection, bool connected, const TLink& link);
  // Counters and saved codes back to zero (the PC's reset).
  void ClearCounters();

  // The fields of the extended readings: the first block from offset 45,
  // the rest from `tail` (behind the on-board test bytes when there are).
  void Put(std::vector<uint8_t>& data, size_t tail) const;
  std::string Status() const;

  TState State() const { return FState; }
  uint8_t Flags() const { return FFlags; }

 private:
  static constexpr double Never = std::numeric_limits<double>::infinity();

  void Hold(TState state, uint8_t keptFlags);
  void Step(const TSelection& selection, const TLink& link);
  void Next(TState state, double seconds);
  void Finish(uint8_t flag);
  void Fail(uint8_t flag, const TObdCar::TOutcome& outcome, const TLink& link);
  void AfterRead(const TLink& link);
  void AfterClear(const TLink& link);
  void Count(const TSelection& selection);
  void Save(uint16_t code);

  TState FState = TState::Idle;
  double FStepEnd = Never;
  double FClock = 0;
  uint8_t FFlags = 0;
  uint8_t FCountOK = 0, FCountERR = 0;
  std::array<uint8_t, UserTableSize> FUserCounts{};
  std::array<uint16_t, SaveTableSize> FSaved{};
  std::array<uint8_t, SaveTableSize> FSavedCounts{};
  uint8_t FSaveIndex = 0;  // the entry the next new code goes to
  TObdCar::TCodes FClearing;
};

}  // namespace trel::sim
