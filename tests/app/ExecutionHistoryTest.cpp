/*
 * Tests the bounded execution history: a ring that keeps its newest kCapacity entries and reads
 * them oldest first, its text and string-list exports, clearing, logging from several threads, and
 * the global history's LogCall and LogCallTime line formats.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <thread>

#include "app/core/ExecutionHistory.h"

namespace trel {
namespace {

TEST(ExecutionHistoryTest, RingKeepsTheNewest500OldestFirst) {
  TExecutionHistory history;
  for (int i = 0; i < 3; ++i) history.Log("e" + std::to_string(i));
  EXPECT_EQ(history.Entries(), (std::vector<std::string>{"e0", "e1", "e2"}));
  EXPECT_EQ(history.Text(), "e0\ne1\ne2\n");

  // After 1234 entries the ring holds the last 500, so the oldest kept is e(1234 - 500) = e734 and
  // the newest is e1233.
  for (int i = 3; i < 1234; ++i) history.Log("e" + std::to_string(i));
  const auto entries = history.Entries();
  ASSERT_EQ(entries.size(), TExecutionHistory::kCapacity);
  EXPECT_EQ(entries.front(), "e734");
  EXPECT_EQ(entries.back(), "e1233");
  std::vector<std::string> strings{"before"};
  // AddHistoryToStrings appends after what the vector already holds, so "before" stays at index 0,
  // giving 1 + 500 = 501 strings with the oldest entry at index 1.
  history.AddHistoryToStrings(strings);
  EXPECT_EQ(strings.size(), 501u);
  EXPECT_EQ(strings[1], "e734");

  // Clear empties the ring, and logging afterwards starts a fresh sequence holding only "after".
  history.Clear();
  EXPECT_TRUE(history.Entries().empty());
  history.Log("after");
  EXPECT_EQ(history.Entries(), std::vector<std::string>{"after"});
}

TEST(ExecutionHistoryTest, ThreadsLoseNoEntry) {
  TExecutionHistory history;
  // Every string is distinct, so a set of the entries whose size falls short of 4 × 100 = 400
  // reveals a lost or overwritten entry.
  constexpr int kThreads = 4, kEach = 100;  // 400 fit in the ring
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        history.Log(std::to_string(t) + ":" + std::to_string(i));
        // A read on every tenth write lets Entries run while other threads are logging.
        if (i % 10 == 0) (void)history.Entries();
      }
    });
  for (auto& t : threads) t.join();
  const auto entries = history.Entries();
  EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(),
            static_cast<std::size_t>(kThreads * kEach));
}

TEST(ExecutionHistoryTest, LogCallNamesPlaceAndThread) {
  // The global history is shared across tests, so it is cleared before, so that exactly these two
  // entries are present, and again at the end.
  TExecutionHistory::Global().Clear();
  LogCall("TManager.Connect", "opening");
  LogCallTime("TManager.Step", "poll");
  const auto entries = TExecutionHistory::Global().Entries();
  ASSERT_EQ(entries.size(), 2u);
  // The expected text embeds the kernel thread id of the logging thread in parentheses after the
  // place name.
  const std::string tid = std::to_string(::syscall(SYS_gettid));
  EXPECT_EQ(entries[0], "{TManager.Connect (" + tid + ")} opening");
  // LogCallTime inserts a date and a millisecond time between the place and the thread id, so a
  // pattern is matched instead of a fixed string.
  EXPECT_TRUE(std::regex_match(
      entries[1], std::regex(R"(\{TManager\.Step \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \()" + tid +
                             R"(\)\} poll)")))
      << entries[1];
  TExecutionHistory::Global().Clear();
}

}  // namespace
}  // namespace trel
