#pragma once

// Tells when the machine has slept (suspended) since the last look. The
// monotonic clock stands still while the machine sleeps and the boot-time
// clock does not, so their distance grows by the time asleep. After a
// sleep the serial link is gone as a rule: the program goes off-line and
// offers to reconnect instead of waiting for failed attempts.

#include <cstdint>
#include <functional>

namespace trel {

class TSleepDetector {
 public:
  using TClock = std::function<std::int64_t()>;  // milliseconds

  // Without clocks the system's own are used.
  explicit TSleepDetector(TClock Monotonic = nullptr, TClock BootTime = nullptr);

  // True once per sleep of at least kMinimumSleepMs since the last call.
  bool Slept();

  static constexpr std::int64_t kMinimumSleepMs = 2000;

 private:
  std::int64_t Asleep() const;

  TClock FMonotonic;
  TClock FBootTime;
  std::int64_t FLastAsleep;
};

}  // namespace trel
