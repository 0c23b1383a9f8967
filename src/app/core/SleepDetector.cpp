/*
 * Measures time asleep as the boot-time clock minus the monotonic clock, both in milliseconds; the
 * constructor takes the first reading as the baseline, and each Slept call compares against it.
 */
#include "app/core/SleepDetector.h"

#include <ctime>

namespace trel {
namespace {

std::int64_t Milliseconds(clockid_t Clock) {
  timespec now{};
  clock_gettime(Clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TSleepDetector::TSleepDetector(TClock Monotonic, TClock BootTime)
    : FMonotonic(Monotonic ? std::move(Monotonic) : [] { return Milliseconds(CLOCK_MONOTONIC); }),
      FBootTime(BootTime ? std::move(BootTime) : [] { return Milliseconds(CLOCK_BOOTTIME); }),
      FLastAsleep(Asleep()) {}

std::int64_t TSleepDetector::Asleep() const { return FBootTime() - FMonotonic(); }

bool TSleepDetector::Slept() {
  const std::int64_t asleep = Asleep();
  // Example: baseline 100, now 2150, so 2050 >= 2000 gives true, and the baseline moves to 2150.
  const bool slept = asleep - FLastAsleep >= kMinimumSleepMs;
  // Small drifts between the clocks add up; only a real sleep resets.
  if (slept || asleep < FLastAsleep) FLastAsleep = asleep;
  return slept;
}

}  // namespace trel
