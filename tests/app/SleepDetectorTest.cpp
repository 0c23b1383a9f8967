#include <gtest/gtest.h>

#include <cstdint>

#include "app/core/SleepDetector.h"

namespace trel::test {
namespace {

TEST(SleepDetector, ReportsEachSleepOnceAndIgnoresDrift) {
  std::int64_t monotonic = 1000;
  std::int64_t boot = 1500;  // the machine slept before the program started
  TSleepDetector detector([&] { return monotonic; }, [&] { return boot; });
  const struct {
    std::int64_t Awake, Asleep;
    bool Slept;
  } steps[] = {
      {50, 0, false},     // a tick
      {50, 1999, false},  // just under the threshold...
      {50, 1, true},      // ...and the drift since the start completes it
      {50, 0, false},     // reported once
      {50, 30000, true},  // half a minute in suspend
      {10000, 0, false},  // a long busy stretch is no sleep
  };
  for (const auto& step : steps) {
    monotonic += step.Awake;
    boot += step.Awake + step.Asleep;
    EXPECT_EQ(detector.Slept(), step.Slept) << step.Asleep;
  }
}

TEST(SleepDetector, SystemClocksShowNoSleepRightAway) {
  TSleepDetector detector;
  EXPECT_FALSE(detector.Slept());
}

}  // namespace
}  // namespace trel::test
