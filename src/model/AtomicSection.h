#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace trel {

// A re-entrant critical section with a rank. Sections must be taken in
// ascending rank: the connection manager's section (RankManager) before the
// variables' section (RankVariables). Debug and test builds abort with a
// clear message when a thread takes a lower-ranked section while it holds a
// higher-ranked one, because that inversion can deadlock against the worker.
// Re-entering a section the thread already holds is always allowed.
//
// Meets the Lockable requirements, so std::lock_guard / std::unique_lock work.
class TAtomicSection {
 public:
  static constexpr int RankManager = 100;
  static constexpr int RankVariables = 200;

  TAtomicSection(std::string Name, int Rank);
  TAtomicSection(const TAtomicSection&) = delete;
  TAtomicSection& operator=(const TAtomicSection&) = delete;

  void lock();
  bool try_lock();  // never blocks, so it is exempt from the order check
  // Waits at most Timeout for the section (the worker's bounded wait).
  bool TryLockFor(std::chrono::milliseconds Timeout);
  void unlock();

  bool HeldByCurrentThread() const;
  // Threads blocked in lock() or TryLockFor() right now: how contended the
  // section is, and a way to tell that another thread reached it.
  int Waiting() const { return FWaiting.load(std::memory_order_acquire); }
  const std::string& Name() const { return FName; }
  int Rank() const { return FRank; }

 private:
  void CheckOrder() const;
  void Entered();

  std::string FName;
  int FRank;
  std::recursive_timed_mutex FMutex;
  std::atomic<std::thread::id> FOwner{};
  std::atomic<int> FWaiting{0};
  int FDepth = 0;  // touched only by the owning thread
};

// True when lock-order inversions are detected (debug and test builds).
bool LockOrderChecksEnabled();

}  // namespace trel
