/*
 * Implements the ranked re-entrant section as a recursive timed mutex plus per-thread records of
 * which sections are held. lock and TryLockFor check rank order before waiting; Entered records
 * the outermost entry, and unlock drops the record on the last exit. The held list is
 * thread-local, so the check compares only against sections the calling thread holds.
 */
#include "model/AtomicSection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace trel {

namespace {

// Sections the current thread holds, in the order it took them.
thread_local std::vector<const TAtomicSection*> tHeldSections;

}  // namespace

bool LockOrderChecksEnabled() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

TAtomicSection::TAtomicSection(std::string Name, int Rank) : FName(std::move(Name)), FRank(Rank) {}

bool TAtomicSection::HeldByCurrentThread() const {
  return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void TAtomicSection::CheckOrder() const {
  // Re-entry is exempt. Otherwise, holding a rank-200 section while taking a rank-100 one prints
  // the message and aborts.
  if (!LockOrderChecksEnabled() || HeldByCurrentThread()) return;
  for (const TAtomicSection* held : tHeldSections) {
    if (held->Rank() > FRank) {
      std::fprintf(stderr,
                   "Lock order inversion: taking \"%s\" (rank %d) while holding \"%s\" (rank %d); "
                   "the section of rank %d must be taken first\n",
                   FName.c_str(), FRank, held->Name().c_str(), held->Rank(), FRank);
      std::fflush(stderr);
      std::abort();
    }
  }
}

void TAtomicSection::Entered() {
  // FDepth counts nested entries; only the outermost one records the owner and joins the held
  // list, so re-entry adds no duplicates.
  if (FDepth++ == 0) {
    FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    tHeldSections.push_back(this);
  }
}

void TAtomicSection::lock() {
  CheckOrder();
  // The uncontended path never touches FWaiting, so Waiting counts only threads that actually
  // block.
  if (!FMutex.try_lock()) {
    FWaiting.fetch_add(1, std::memory_order_acq_rel);
    FMutex.lock();
    FWaiting.fetch_sub(1, std::memory_order_acq_rel);
  }
  Entered();
}

bool TAtomicSection::try_lock() {
  if (!FMutex.try_lock()) return false;
  Entered();
  return true;
}

bool TAtomicSection::TryLockFor(std::chrono::milliseconds Timeout) {
  CheckOrder();
  if (!FMutex.try_lock()) {
    FWaiting.fetch_add(1, std::memory_order_acq_rel);
    const bool taken = FMutex.try_lock_for(Timeout);
    FWaiting.fetch_sub(1, std::memory_order_acq_rel);
    if (!taken) return false;
  }
  Entered();
  return true;
}

void TAtomicSection::unlock() {
  // The depth, owner and held list are cleared before the mutex is released, while this thread
  // still owns the section and no other thread can be touching them.
  if (--FDepth == 0) {
    FOwner.store(std::thread::id{}, std::memory_order_relaxed);
    auto it = std::find(tHeldSections.begin(), tHeldSections.end(), this);
    if (it != tHeldSections.end()) tHeldSections.erase(it);
  }
  FMutex.unlock();
}

}  // namespace trel
