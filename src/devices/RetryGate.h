#pragma once

// Paces the retries of a read that failed. The device keeps the flag that
// asks for the read set until the read succeeds, so without a pause the
// poll would send the same failing request every step; the gate lets the
// first retry through after Initial and doubles the pause after each
// further failure, up to Longest. A success opens it again at once.

#include <algorithm>
#include <chrono>

namespace trel {

class TRetryGate {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TRetryGate(TClock::duration Initial = std::chrono::milliseconds(500),
                      TClock::duration Longest = std::chrono::seconds(8))
      : FInitial(Initial), FLongest(Longest) {}

  bool Open(TClock::time_point Now) const { return FFailures == 0 || Now >= FNext; }
  // Schedules the next try; returns the pause until then.
  TClock::duration Failed(TClock::time_point Now) {
    FPause = FFailures == 0 ? FInitial : std::min(FLongest, FPause * 2);
    ++FFailures;
    FNext = Now + FPause;
    return FPause;
  }
  void Succeeded() { FFailures = 0; }
  int Failures() const { return FFailures; }

 private:
  TClock::duration FInitial, FLongest;
  TClock::duration FPause{};
  TClock::time_point FNext{};
  int FFailures = 0;
};

}  // namespace trel
