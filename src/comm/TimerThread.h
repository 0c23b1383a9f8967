#pragma once

// A worker that behaves like a timer: a step callback run again and again on
// one private thread, paced by an interval. Switching it off from another
// thread waits (at most 3000 ms) until the step in progress has ended, so that
// the caller may then use the serial link alone.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace trel {

// How the pause between two steps is measured.
enum class TTimerDelayType {
  dtNormalSleep = 0,  // sleep Interval after each step: period = step + Interval
  dtLikeTimer = 1,    // Interval is the period, counted from the step's start
};

// Whether Start also switches the timer on.
enum class TTimerThreadStartType {
  stAutoEnable = 0,
  stManualEnable = 1,
};

// A call that is not allowed in the object's current state.
class EInvalidOperation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class TTimerThread {
 public:
  using TTimerThreadNotifyEvent = std::function<void(TTimerThread& sender)>;

  // The longest time a disabling caller waits for the step in progress.
  static constexpr std::chrono::milliseconds kSuspendWait{3000};
  // Longest thread name Linux keeps (16 bytes with the terminating zero).
  static constexpr std::size_t kMaxThreadNameLength = 15;

  // Name and OwnerName only name the worker thread for debuggers.
  explicit TTimerThread(std::string name = {}, std::string ownerName = {});
  ~TTimerThread();

  TTimerThread(const TTimerThread&) = delete;
  TTimerThread& operator=(const TTimerThread&) = delete;

  // Creates the worker thread; with stAutoEnable also switches the timer on.
  // Throws EInvalidOperation when a worker was already created.
  void Start();

  bool Enabled() const;
  // Switching off from any thread but the worker's own waits until the
  // step in progress and its pause are over, or kSuspendWait has passed.
  void SetEnabled(bool value);

  int Interval() const;
  void SetInterval(int milliseconds);  // takes effect from the next pause

  TTimerDelayType DelayType() const;
  void SetDelayType(TTimerDelayType value);

  TTimerThreadStartType StartType() const;
  void SetStartType(TTimerThreadStartType value);

  void SetOnWorkStep(TTimerThreadNotifyEvent handler);
  void SetOnWorkStepPerformed(TTimerThreadNotifyEvent handler);

  // Ends the pause in progress so that the next step starts at once.
  void PerformStep();
  // Asks the worker to end after the step in progress; does not wait.
  void Finish();
  // Asks the worker to end and waits until its thread has ended.
  void WaitFor();

  bool ShouldFinish() const;
  bool HasWorker() const;
  // True while the worker waits because the timer is switched off.
  bool Suspended() const;
  // The exception that escaped a step and ended the worker, if any.
  std::exception_ptr FatalException() const;

  const std::string& Name() const { return FName; }
  // "<owner>_<name>", or "Unnamed_<name>" without an owner, cut to what
  // the system keeps.
  std::string ThreadName() const;

 private:
  // Outlives the timer for as long as its worker runs. A step may destroy
  // its own timer; the destructor then marks this instead of joining, and
  // the worker ends without touching the freed timer again.
  struct TWorkerLife {
    bool TimerDestroyed = false;
  };

  void Run(const TWorkerLife& life);
  // False when a step destroyed the timer: nothing of it may be used then.
  bool RunSteps(std::unique_lock<std::mutex>& lock, const TWorkerLife& life);
  bool OnWorkerThread() const;
  void JoinWorker();

  const std::string FName;
  const std::string FOwnerName;

  mutable std::mutex FLock;
  // The worker waits on FWake (pause or switched off); callers that switch
  // the timer off wait on FWorkerState for the worker to reach its
  // suspension point or to end.
  std::condition_variable FWake;
  std::condition_variable FWorkerState;

  TTimerDelayType FDelayType = TTimerDelayType::dtNormalSleep;
  bool FEnabled = false;
  int FInterval = 1000;
  TTimerThreadStartType FStartType = TTimerThreadStartType::stAutoEnable;
  bool FShouldFinish = false;
  bool FWakeUpRequested = false;
  bool FSuspended = false;
  bool FWorkerRunning = false;
  std::exception_ptr FFatalException;
  TTimerThreadNotifyEvent FOnWorkStep;
  TTimerThreadNotifyEvent FOnWorkStepPerformed;

  bool FWorkerCreated = false;
  std::thread::id FWorkerId;

  std::mutex FJoinLock;  // guards FBackgroundWorker: creation and joining
  std::thread FBackgroundWorker;
  const std::shared_ptr<TWorkerLife> FWorkerLife = std::make_shared<TWorkerLife>();
};

}  // namespace trel
