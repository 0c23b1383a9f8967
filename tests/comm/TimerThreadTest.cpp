#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/TimerThread.h"

namespace trel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Ends the test program when a block hangs, so that a shutdown bug shows up
// as a failure with a message instead of a silent time-out of the runner.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit, const char* what)
      : FThread([this, limit, what] {
          std::unique_lock lock(FLock);
          if (!FDone.wait_for(lock, limit, [this] { return FStopped; })) {
            std::fprintf(stderr, "Watchdog: %s hung\n", what);
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(FLock);
      FStopped = true;
    }
    FDone.notify_all();
    FThread.join();
  }

 private:
  std::mutex FLock;
  std::condition_variable FDone;
  bool FStopped = false;
  std::thread FThread;
};

// Waits (bounded) until a condition set by the worker becomes true.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Records when every step started and ended.
struct StepLog {
  std::mutex lock;
  std::vector<Clock::time_point> starts, ends;
  void Start() {
    std::lock_guard g(lock);
    starts.push_back(Clock::now());
  }
  void End() {
    std::lock_guard g(lock);
    ends.push_back(Clock::now());
  }
  std::size_t Count() {
    std::lock_guard g(lock);
    return ends.size();
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The pause after a step longer than the interval: a timer-like worker
// starts the next step at once, a sleeping one still sleeps the interval.
// Only the sure side of each bound is tight; the other one is generous.
TEST(TimerThreadTest, PauseDependsOnDelayType) {
  struct Case {
    TTimerDelayType type;
    double minGapMs, maxGapMs;
  } cases[] = {
      {TTimerDelayType::dtLikeTimer, 0, 150},
      {TTimerDelayType::dtNormalSleep, 200, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    StepLog log;
    TTimerThread timer("Pace");
    timer.SetInterval(200);
    timer.SetDelayType(c.type);
    timer.SetOnWorkStep([&](TTimerThread&) {
      log.Start();
      std::this_thread::sleep_for(250ms);
      log.End();
    });
    timer.Start();
    ASSERT_TRUE(Eventually([&] { return log.Count() >= 2; }));
    timer.WaitFor();
    std::lock_guard g(log.lock);
    const double gap = Ms(log.starts[1] - log.ends[0]);
    EXPECT_GE(gap, c.minGapMs);
    EXPECT_LE(gap, c.maxGapMs);
  }
}

// With a short step the timer-like period is counted from the step's start.
TEST(TimerThreadTest, LikeTimerPeriodIsMeasuredFromStepStart) {
  StepLog log;
  TTimerThread timer("Period");
  timer.SetInterval(150);
  timer.SetDelayType(TTimerDelayType::dtLikeTimer);
  timer.SetOnWorkStep([&](TTimerThread&) {
    log.Start();
    std::this_thread::sleep_for(100ms);
    log.End();
  });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return log.Count() >= 3; }));
  timer.WaitFor();
  std::lock_guard g(log.lock);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_GE(Ms(log.starts[i] - log.starts[i - 1]), 150 - 1);
    // Sleeping the full interval after the step would give 250 ms.
    EXPECT_LT(Ms(log.starts[i] - log.ends[i - 1]), 100);
  }
}

TEST(TimerThreadTest, PerformStepEndsALongPause) {
  std::atomic<int> steps{0};
  TTimerThread timer("Wake");
  timer.SetInterval(600000);
  timer.SetOnWorkStep([&](TTimerThread&) { ++steps; });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return steps == 1; }));
  timer.PerformStep();
  EXPECT_TRUE(Eventually([&] { return steps == 2; }));
  Watchdog dog(10s, "WaitFor during a long pause");
  timer.WaitFor();
}

TEST(TimerThreadTest, OnWorkStepPerformedFollowsEachStep) {
  std::mutex m;
  std::vector<char> order;
  TTimerThread timer("Order");
  timer.SetInterval(0);
  timer.SetOnWorkStep([&](TTimerThread&) {
    std::lock_guard g(m);
    order.push_back('s');
  });
  timer.SetOnWorkStepPerformed([&](TTimerThread& t) {
    std::lock_guard g(m);
    order.push_back('p');
    if (order.size() >= 6) t.SetEnabled(false);
  });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return timer.Suspended(); }));
  std::lock_guard g(m);
  EXPECT_EQ(std::string(order.begin(), order.end()), "spspsp");
}

TEST(TimerThreadTest, DisableFromAnotherThreadWaitsForTheStepInProgress) {
  std::atomic<bool> inStep{false}, stepEnded{false};
  std::atomic<int> steps{0};
  TTimerThread timer("Disable");
  timer.SetInterval(10);
  timer.SetOnWorkStep([&](TTimerThread&) {
    ++steps;
    inStep = true;
    std::this_thread::sleep_for(80ms);
    stepEnded = true;
  });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return inStep.load(); }));
  timer.SetEnabled(false);
  EXPECT_TRUE(stepEnded);
  EXPECT_TRUE(timer.Suspended());
  const int after = steps;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(steps, after) << "a step ran while the timer was off";
  timer.SetEnabled(true);
  EXPECT_TRUE(Eventually([&] { return steps > after; }));
}

TEST(TimerThreadTest, StepThatDisablesItsOwnTimerDoesNotWait) {
  std::atomic<int> steps{0};
  std::atomic<double> disableMs{-1};
  TTimerThread timer("Self");
  timer.SetInterval(0);
  timer.SetOnWorkStep([&](TTimerThread& t) {
    ++steps;
    const auto before = Clock::now();
    t.SetEnabled(false);
    disableMs = Ms(Clock::now() - before);
  });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return timer.Suspended(); }));
  EXPECT_EQ(steps, 1);
  EXPECT_LT(disableMs, 1000.0);
}

// A step switched its own timer off, the worker suspended, and the timer was
// switched on again. Switching it off from another thread during the next
// step must still wait for that step: no signal of the earlier suspension
// may be left over.
TEST(TimerThreadTest, EarlierSelfDisableDoesNotShortenALaterDisable) {
  std::atomic<int> steps{0};
  std::atomic<bool> inSecond{false}, secondEnded{false};
  TTimerThread timer("Stale");
  timer.SetInterval(0);
  timer.SetOnWorkStep([&](TTimerThread& t) {
    if (++steps == 1) {
      t.SetEnabled(false);
      return;
    }
    inSecond = true;
    std::this_thread::sleep_for(150ms);
    secondEnded = true;
  });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return timer.Suspended(); }));
  timer.SetEnabled(true);
  ASSERT_TRUE(Eventually([&] { return inSecond.load(); }));
  timer.SetEnabled(false);
  EXPECT_TRUE(secondEnded);
}

TEST(TimerThreadTest, DisableGivesUpOnAHangingStep) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> inStep{false};
  TTimerThread timer("Hang");
  timer.SetOnWorkStep([&](TTimerThread&) {
    inStep = true;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
  });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return inStep.load(); }));
  const auto before = Clock::now();
  timer.SetEnabled(false);
  const double waited = Ms(Clock::now() - before);
  EXPECT_GE(waited, 3000 - 1);
  EXPECT_LT(waited, 20000);
  EXPECT_FALSE(timer.Suspended());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
}

// Finish, WaitFor or destruction right after Start, before the new thread
// has run at all, must end the worker and never hang.
TEST(TimerThreadTest, ShutdownRightAfterStartIsNotLost) {
  Watchdog dog(60s, "shutdown right after Start");
  for (int i = 0; i < 300; ++i) {
    {
      TTimerThread waited("W");
      waited.SetInterval(0);
      waited.Start();
      waited.WaitFor();
    }
    {
      TTimerThread finished("F");
      finished.SetInterval(0);
      finished.Start();
      finished.Finish();
    }
    {
      TTimerThread destroyed("D");
      destroyed.SetInterval(0);
      destroyed.Start();
    }
    {
      TTimerThread manual("M");
      manual.SetStartType(TTimerThreadStartType::stManualEnable);
      manual.Start();
      manual.WaitFor();
    }
  }
}

TEST(TimerThreadTest, ShutdownUnderLoad) {
  Watchdog dog(60s, "shutdown under load");
  std::mutex shared;
  std::atomic<long> steps{0};
  std::vector<std::unique_ptr<TTimerThread>> timers;
  for (int i = 0; i < 4; ++i) {
    auto t = std::make_unique<TTimerThread>("Load" + std::to_string(i));
    t->SetInterval(0);
    t->SetOnWorkStep([&](TTimerThread&) {
      std::lock_guard g(shared);
      ++steps;
    });
    t->Start();
    timers.push_back(std::move(t));
  }
  ASSERT_TRUE(Eventually([&] { return steps > 1000; }));
  // Switching on and off while the others hammer the same lock.
  for (int i = 0; i < 50; ++i) {
    timers[0]->SetEnabled(false);
    timers[0]->SetEnabled(true);
  }
  timers[1]->SetEnabled(false);  // a suspended worker must end too
  timers[2]->Finish();
  timers.clear();
}

TEST(TimerThreadTest, StartingTwiceIsRefused) {
  TTimerThread timer("Twice");
  timer.SetStartType(TTimerThreadStartType::stManualEnable);
  timer.Start();
  EXPECT_FALSE(timer.Enabled());
  try {
    timer.Start();
    FAIL() << "second Start accepted";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Background worker has been already started");
  }
}

// A refused second Start still switches an automatic timer on; a worker
// that was waiting switched off then runs its steps again.
TEST(TimerThreadTest, RefusedSecondStartLeavesAnEnabledTimerRunning) {
  std::atomic<int> steps{0};
  TTimerThread timer("Again");
  timer.SetInterval(0);
  timer.SetOnWorkStep([&](TTimerThread&) { ++steps; });
  timer.Start();
  timer.SetEnabled(false);
  ASSERT_TRUE(timer.Suspended());
  const int before = steps;
  EXPECT_THROW(timer.Start(), EInvalidOperation);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_TRUE(Eventually([&] { return steps > before; }));
}

TEST(TimerThreadTest, EnablingWithoutWorkerStartsItOnce) {
  std::atomic<int> steps{0};
  TTimerThread timer("Lazy");
  EXPECT_FALSE(timer.HasWorker());
  timer.SetInterval(600000);
  timer.SetStartType(TTimerThreadStartType::stManualEnable);
  timer.SetOnWorkStep([&](TTimerThread&) { ++steps; });
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.HasWorker());
  EXPECT_TRUE(Eventually([&] { return steps == 1; }));
  timer.WaitFor();
  // An ended worker is not replaced by switching on again.
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(steps, 1);
}

TEST(TimerThreadTest, ThreadIsNamedAfterOwnerAndTimer) {
  struct Case {
    const char* owner;
    const char* name;
    const char* expected;
  } cases[] = {
      {"", "X", "Unnamed_X"},
      {"Manager", "TimerThread", "Manager_TimerTh"},
      {"Logic", "Poll", "Logic_Poll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::mutex m;
    std::string seen;
    TTimerThread timer(c.name, c.owner);
    EXPECT_EQ(timer.ThreadName(), c.expected);
    timer.SetOnWorkStep([&](TTimerThread& t) {
      char buf[32] = {};
      pthread_getname_np(pthread_self(), buf, sizeof buf);
      std::lock_guard g(m);
      seen = buf;
      t.Finish();
    });
    timer.Start();
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard g(m);
      return !seen.empty();
    }));
    timer.WaitFor();
    EXPECT_EQ(seen, c.expected);
  }
}

// An exception that escapes a step ends the worker instead of the program,
// and nobody waiting for the worker hangs.
TEST(TimerThreadTest, EscapedExceptionEndsOnlyTheWorker) {
  Watchdog dog(30s, "worker ended by an exception");
  TTimerThread timer("Throw");
  timer.SetInterval(0);
  timer.SetOnWorkStep([](TTimerThread&) { throw std::runtime_error("step failed"); });
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return timer.FatalException() != nullptr; }));
  timer.SetEnabled(false);  // returns at once: there is no worker to wait for
  timer.WaitFor();
  try {
    std::rethrow_exception(timer.FatalException());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "step failed");
  }
}

// A step may destroy its own timer (a module torn down from its own poll).
// The worker then ends without touching the freed timer: no further handler
// runs, and an exception the step throws afterwards is simply dropped.
TEST(TimerThreadTest, StepThatDestroysItsOwnTimerEndsTheWorkerCleanly) {
  Watchdog dog(30s, "timer destroyed by its own step");
  for (const bool throwAfterwards : {false, true}) {
    SCOPED_TRACE(throwAfterwards ? "step throws afterwards" : "step returns");
    auto timer = std::make_unique<TTimerThread>("SelfDestroy");
    std::atomic<int> performed{0};
    // Held by the handler's copies only: it expires once the worker has let
    // go of its copy of the step, that is, once it has left the step loop.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // Publishes the step's reset of `timer` to this thread (the weak
    // pointer's count alone orders nothing).
    std::atomic<bool> destroyed{false};
    timer->SetInterval(0);
    timer->SetOnWorkStep([&timer, &destroyed, token, throwAfterwards](TTimerThread&) {
      timer.reset();
      destroyed = true;
      if (throwAfterwards) throw std::runtime_error("after destruction");
    });
    timer->SetOnWorkStepPerformed([&performed](TTimerThread&) { ++performed; });
    token.reset();
    timer->Start();
    ASSERT_TRUE(Eventually([&] { return destroyed && watch.expired(); }));
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(performed.load(), 0);
  }
}

}  // namespace
}  // namespace trel
