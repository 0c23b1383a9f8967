/*
 * Checks that TAtomicSection can be locked again by the thread holding it while other threads are
 * kept out, that a timed try gives up, and that threads waiting for it are counted. It also checks
 * that sections are taken in rank order, a manager before the variables' section, and that taking
 * them the other way aborts where order checks are on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "model/AtomicSection.h"
#include "model/Variable.h"

namespace trel {
namespace {

TEST(AtomicSection, ReentrantForItsOwnerExclusiveForOthers) {
  TAtomicSection section("test", 50);
  std::lock_guard outer(section);
  {
    std::lock_guard inner(section);
    EXPECT_TRUE(section.HeldByCurrentThread());
  }
  EXPECT_TRUE(section.HeldByCurrentThread());
  std::atomic<bool> got{true};
  // Another thread's try_lock fails while this thread still holds the outer lock after the inner
  // one was released.
  std::thread other([&] { got = section.try_lock(); });
  other.join();
  EXPECT_FALSE(got);
}

TEST(AtomicSection, TimedWaitGivesUp) {
  TAtomicSection section("test", 50);
  std::lock_guard hold(section);
  std::atomic<bool> got{true};
  std::thread other([&] { got = section.TryLockFor(std::chrono::milliseconds(20)); });
  other.join();
  EXPECT_FALSE(got);
}

TEST(AtomicSection, CountsTheThreadsWaitingForIt) {
  TAtomicSection section("test", 50);
  std::unique_lock hold(section);
  EXPECT_EQ(section.Waiting(), 0);  // the holder itself does not wait
  std::thread other([&] { const std::lock_guard got(section); });
  while (section.Waiting() == 0) std::this_thread::yield();
  EXPECT_EQ(section.Waiting(), 1);
  // Unlocking lets the other thread take and drop the section; after the join no thread is
  // counted.
  hold.unlock();
  other.join();
  EXPECT_EQ(section.Waiting(), 0);
}

TEST(AtomicSection, ManagerThenVariablesIsTheAllowedOrder) {
  TAtomicSection manager("manager", TAtomicSection::RankManager);
  std::lock_guard first(manager);
  std::lock_guard second(TVariable::AtomicSection());
  std::lock_guard again(manager);  // re-entry is never an inversion
  EXPECT_TRUE(manager.HeldByCurrentThread());
  EXPECT_TRUE(TVariable::AtomicSection().HeldByCurrentThread());
}

TEST(AtomicSectionDeathTest, InversionAbortsWithAClearMessage) {
  if (!LockOrderChecksEnabled()) GTEST_SKIP() << "order checks are off in release builds";
  // The threadsafe style re-runs the test program for the death statement instead of forking a
  // process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TAtomicSection manager("manager", TAtomicSection::RankManager);
        std::lock_guard variables(TVariable::AtomicSection());
        std::lock_guard inverted(manager);
      },
      "Lock order inversion: taking \"manager\".*while holding \"variables\"");
}

}  // namespace
}  // namespace trel
