#include "comm/TimerThread.h"

#include <pthread.h>
#include <sys/prctl.h>

namespace trel {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TTimerThread::TTimerThread(std::string name, std::string ownerName)
    : FName(std::move(name)), FOwnerName(std::move(ownerName)) {}

TTimerThread::~TTimerThread() {
  {
    std::lock_guard lock(FLock);
    FShouldFinish = true;
  }
  FWake.notify_all();
  std::lock_guard join(FJoinLock);
  if (!FBackgroundWorker.joinable()) return;
  // A step that destroys its own timer cannot wait for itself: the worker
  // is told so and ends as soon as the step returns.
  if (FBackgroundWorker.get_id() == std::this_thread::get_id()) {
    FWorkerLife->TimerDestroyed = true;
    FBackgroundWorker.detach();
  } else {
    FBackgroundWorker.join();
  }
}

void TTimerThread::Start() {
  std::lock_guard join(FJoinLock);
  std::lock_guard lock(FLock);
  if (FStartType == TTimerThreadStartType::stAutoEnable) FEnabled = true;
  if (FWorkerCreated) {
    // The refused call has still switched the timer on: a worker waiting
    // switched off must run again, or Enabled would say true while no step
    // ever comes.
    FWake.notify_all();
    throw EInvalidOperation("Background worker has been already started");
  }
  // The finish flag is cleared here and not by the new thread: a Finish,
  // WaitFor or destruction that comes before the thread has run its first
  // line must not be forgotten, or shutting down would hang.
  FShouldFinish = false;
  FWorkerCreated = true;
  FWorkerRunning = true;
  FBackgroundWorker = std::thread([this, life = FWorkerLife] { Run(*life); });
  FWorkerId = FBackgroundWorker.get_id();
}

std::string TTimerThread::ThreadName() const {
  std::string full = (FOwnerName.empty() ? "Unnamed" : FOwnerName) + "_" + FName;
  if (full.size() > kMaxThreadNameLength) full.resize(kMaxThreadNameLength);
  return full;
}

void TTimerThread::Run(const TWorkerLife& life) {
  pthread_setname_np(pthread_self(), ThreadName().c_str());
  // The workers pace exchanges with a serial line: the kernel's default 50 us
  // of timer slack on every pause and read wait adds up to a few per cent of
  // the cycles a fast line allows.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::unique_lock lock(FLock);
  try {
    if (!RunSteps(lock, life)) return;
  } catch (...) {
    if (life.TimerDestroyed) return;
    // A step is expected to handle its own errors; one that does not ends
    // the worker (instead of the whole program) and is kept for inspection.
    if (!lock.owns_lock()) lock.lock();
    FFatalException = std::current_exception();
  }
  FSuspended = false;
  FWorkerRunning = false;
  lock.unlock();
  FWorkerState.notify_all();
}

bool TTimerThread::RunSteps(std::unique_lock<std::mutex>& lock, const TWorkerLife& life) {
  while (!FShouldFinish) {
    if (!FEnabled) {
      FSuspended = true;
      FWorkerState.notify_all();
      FWake.wait(lock, [this] { return FEnabled || FShouldFinish; });
      FSuspended = false;
      continue;
    }
    const auto stepStart = Clock::now();
    // Copies, so that a step may replace the handlers of its own timer.
    auto step = FOnWorkStep;
    auto performed = FOnWorkStepPerformed;
    lock.unlock();
    if (step) step(*this);
    if (life.TimerDestroyed) return false;
    if (performed) performed(*this);
    if (life.TimerDestroyed) return false;
    lock.lock();
    if (!FEnabled || FShouldFinish) continue;
    const auto interval = std::chrono::milliseconds(FInterval);
    const auto deadline =
        FDelayType == TTimerDelayType::dtLikeTimer ? stepStart + interval : Clock::now() + interval;
    // A wake-up requested while the step ran ends this pause at once, as
    // the request stays pending until a pause consumes it.
    FWake.wait_until(lock, deadline, [this] { return FWakeUpRequested || FShouldFinish; });
    FWakeUpRequested = false;
  }
  return true;
}

bool TTimerThread::OnWorkerThread() const {
  return FWorkerCreated && FWorkerId == std::this_thread::get_id();
}

bool TTimerThread::Enabled() const {
  std::lock_guard lock(FLock);
  return FEnabled;
}

void TTimerThread::SetEnabled(bool value) {
  std::unique_lock lock(FLock);
  if (FEnabled == value) return;
  FEnabled = value;
  if (value) {
    if (!FWorkerCreated) {
      lock.unlock();
      Start();
      return;
    }
    lock.unlock();
    FWake.notify_all();
    return;
  }
  if (!FWorkerCreated || OnWorkerThread()) return;
  // The worker reports only its current state (suspended or ended), never
  // an old event, so a step that switched its own timer off earlier cannot
  // make this wait return before the step now in progress has ended.
  FWorkerState.wait_for(lock, kSuspendWait, [this] { return FSuspended || !FWorkerRunning; });
}

int TTimerThread::Interval() const {
  std::lock_guard lock(FLock);
  return FInterval;
}

void TTimerThread::SetInterval(int milliseconds) {
  std::lock_guard lock(FLock);
  FInterval = milliseconds;
}

TTimerDelayType TTimerThread::DelayType() const {
  std::lock_guard lock(FLock);
  return FDelayType;
}

void TTimerThread::SetDelayType(TTimerDelayType value) {
  std::lock_guard lock(FLock);
  FDelayType = value;
}

TTimerThreadStartType TTimerThread::StartType() const {
  std::lock_guard lock(FLock);
  return FStartType;
}

void TTimerThread::SetStartType(TTimerThreadStartType value) {
  std::lock_guard lock(FLock);
  FStartType = value;
}

void TTimerThread::SetOnWorkStep(TTimerThreadNotifyEvent handler) {
  std::lock_guard lock(FLock);
  FOnWorkStep = std::move(handler);
}

void TTimerThread::SetOnWorkStepPerformed(TTimerThreadNotifyEvent handler) {
  std::lock_guard lock(FLock);
  FOnWorkStepPerformed = std::move(handler);
}

void TTimerThread::PerformStep() {
  {
    std::lock_guard lock(FLock);
    FWakeUpRequested = true;
  }
  FWake.notify_all();
}

void TTimerThread::Finish() {
  {
    std::lock_guard lock(FLock);
    FShouldFinish = true;
  }
  FWake.notify_all();
}

void TTimerThread::WaitFor() {
  Finish();
  std::lock_guard join(FJoinLock);
  if (!FBackgroundWorker.joinable()) return;
  if (FBackgroundWorker.get_id() == std::this_thread::get_id())
    throw EInvalidOperation("A timer's step cannot wait for its own worker");
  FBackgroundWorker.join();
}

bool TTimerThread::ShouldFinish() const {
  std::lock_guard lock(FLock);
  return FShouldFinish;
}

bool TTimerThread::HasWorker() const {
  std::lock_guard lock(FLock);
  return FWorkerCreated;
}

bool TTimerThread::Suspended() const {
  std::lock_guard lock(FLock);
  return FSuspended;
}

std::exception_ptr TTimerThread::FatalException() const {
  std::lock_guard lock(FLock);
  return FFatalException;
}

}  // namespace trel
