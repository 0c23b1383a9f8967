#include "core/ObdAutoClear.h"

#include <algorithm>

namespace trel::sim {

namespace {

// How long the steps last on the car's clock, in seconds: a cycle that
// clears takes six, one that finds nothing to do four.
constexpr double WaitSeconds = 1;    // between cycles
constexpr double HalfSeconds = 0.5;  // request out, answer in
constexpr double VerifySeconds = 1;  // the codes read again after a clear
constexpr double FinishSeconds = 1;  // the result shown before the next wait

// The result flags that one cycle replaces.
constexpr uint8_t ResultFlags = 0xFE;

uint8_t Increment(uint8_t count) { return count == 0xFF ? count : static_cast<uint8_t>(count + 1); }

void PutWord(std::vector<uint8_t>& data, size_t at, uint16_t word) {
  data[at] = static_cast<uint8_t>(word >> 8);
  data[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

bool Selected(const TObdAutoClear::TSelection& selection, uint16_t code) {
  return std::find(selection.Codes.begin(), selection.Codes.end(), code) != selection.Codes.end();
}

}  // namespace

void TObdAutoClear::Update(double now, const TSelection& selection, bool connected,
                           const TLink& link) {
  // Off: nothing watched, nothing to report. Off the car: wait for it.
  if (!selection.Enabled) return Hold(TState::Idle, 0);
  if (!connected) return Hold(TState::Waiting, FFlags & ResultFlags);
  if (FStepEnd == Never) {
    FState = TState::Waiting;
    FClock = now;
    FStepEnd = now + WaitSeconds;
  }
  while (FStepEnd <= now) {
    FClock = FStepEnd;
    Step(selection, link);
  }
  FClock = now;
}

void TObdAutoClear::Hold(TState state, uint8_t keptFlags) {
  FState = state;
  FFlags = keptFlags;
  FStepEnd = Never;
}

void TObdAutoClear::Next(TState state, double seconds) {
  FState = state;
  FStepEnd = FClock + seconds;
}

void TObdAutoClear::Step(const TSelection& selection, const TLink& link) {
  switch (FState) {
    case TState::Waiting:
      // The last result stays up while the next cycle runs, so that the PC
      // does not see a notice blink off and on every cycle.
      FFlags |= FlagInProgress;
      return Next(TState::ReadRequest, HalfSeconds);
    case TState::ReadRequest:
      return Next(TState::ReadAnswer, HalfSeconds);
    case TState::ReadAnswer:
      return AfterRead(link);
    case TState::CheckRequest:
      return Next(TState::CheckAnswer, HalfSeconds);
    case TState::CheckAnswer:
      if (!std::all_of(FClearing.begin(), FClearing.end(),
                       [&](uint16_t code) { return Selected(selection, code); }))
        return Finish(FlagNoTables);
      return Next(TState::ClearRequest, HalfSeconds);
    case TState::ClearRequest:
      return Next(TState::ClearAnswer, HalfSeconds);
    case TState::ClearAnswer:
      return AfterClear(link);
    case TState::Verifying:
      Count(selection);
      return Finish(FlagOk);
    default:
      return Next(TState::Waiting, WaitSeconds);
  }
}

void TObdAutoClear::AfterRead(const TLink& link) {
  const auto outcome = link.Car.Read();
  if (outcome.Result != TObdCar::TResult::Done) return Fail(FlagReadError, outcome, link);
  FClearing = link.Car.Stored();
  if (FClearing.empty()) return Finish(FlagNoCodes);
  Next(TState::CheckRequest, HalfSeconds);
}

void TObdAutoClear::AfterClear(const TLink& link) {
  const auto outcome = link.Car.Clear(link.EngineRunning);
  if (outcome.Result == TObdCar::TResult::Refused) return Fail(FlagIgnition, outcome, link);
  if (outcome.Result != TObdCar::TResult::Done) return Fail(FlagClearError, outcome, link);
  Next(TState::Verifying, VerifySeconds);
}

void TObdAutoClear::Finish(uint8_t flag) {
  FFlags = flag;
  Next(TState::Finished, FinishSeconds);
}

void TObdAutoClear::Fail(uint8_t flag, const TObdCar::TOutcome& outcome, const TLink& link) {
  FCountERR = Increment(FCountERR);
  link.ErrorProtocolCode = outcome.ProtocolCode;
  Finish(flag);
}

void TObdAutoClear::Count(const TSelection& selection) {
  FCountOK = Increment(FCountOK);
  for (const uint16_t code : FClearing) {
    const auto entry = std::find(selection.Codes.begin(), selection.Codes.end(), code);
    if (entry != selection.Codes.end()) {
      auto& count = FUserCounts[static_cast<size_t>(entry - selection.Codes.begin())];
      count = Increment(count);
    }
    Save(code);
  }
  FClearing.clear();
}

// A code cleared before counts again in its entry; a new one takes the next
// entry in turn, the oldest giving way once all seven are used.
void TObdAutoClear::Save(uint16_t code) {
  const auto saved = std::find(FSaved.begin(), FSaved.end(), code);
  if (saved != FSaved.end()) {
    auto& count = FSavedCounts[static_cast<size_t>(saved - FSaved.begin())];
    count = Increment(count);
    return;
  }
  FSaved[FSaveIndex] = code;
  FSavedCounts[FSaveIndex] = 1;
  FSaveIndex = static_cast<uint8_t>((FSaveIndex + 1) % SaveTableSize);
}

void TObdAutoClear::ClearCounters() {
  FCountOK = FCountERR = 0;
  FUserCounts.fill(0);
  FSaved.fill(0);
  FSavedCounts.fill(0);
  FSaveIndex = 0;
}

void TObdAutoClear::Put(std::vector<uint8_t>& data, size_t tail) const {
  data[45] = FFlags;
  data[46] = static_cast<uint8_t>(FState);
  data[47] = FCountERR;
  data[48] = FCountOK;
  for (size_t k = 0; k < 5; ++k) data[49 + k] = FUserCounts[k];
  for (size_t k = 0; k < 3; ++k) {
    data[54 + k] = FSavedCounts[k];
    PutWord(data, 57 + 2 * k, FSaved[k]);
  }
  for (size_t k = 0; k < 4; ++k) {
    data[tail + k] = FSavedCounts[3 + k];
    PutWord(data, tail + 4 + 2 * k, FSaved[3 + k]);
  }
  data[tail + 12] = FSaveIndex;
  for (size_t k = 0; k < 5; ++k) data[tail + 13 + k] = FUserCounts[5 + k];
}

std::string TObdAutoClear::Status() const {
  return "acestate " + std::to_string(unsigned(FState)) + " aceflags " + std::to_string(FFlags) +
         " aceok " + std::to_string(FCountOK) + " aceerr " + std::to_string(FCountERR);
}

}  // namespace trel::sim
