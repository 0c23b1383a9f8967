#pragma once

// The byte channel a frame protocol talks through. The serial port is the real
// one; an in-memory channel stands in for replays and off-line checks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace trel {

using TByteArray = std::vector<std::uint8_t>;

enum TClearBufferOption { cbNone, cbRxOnly, cbTxOnly, cbBothRxTx };

// When the port takes and releases its lock. With lsReadDataWithControl a
// write takes the lock and keeps it; the protocol releases it once the answer
// has been read or has failed, so two threads' exchanges never interleave.
enum TComMultiPortLockingStrategy {
  lsAllAutomatic,
  lsAllManual,
  lsCustom,
  lsGroupWriteRead,
  lsReadDataWithControl,
};

class IComChannel {
 public:
  virtual ~IComChannel() = default;

  // Writes the first Count bytes of Buffer. A short write still succeeds.
  virtual bool WriteData(std::span<const std::uint8_t> Buffer, std::size_t Count,
                         std::size_t& Written) = 0;
  // Reads Count bytes into Buffer from its start (zeroing them first). True
  // only when every requested byte arrived; ReadNum tells how many did.
  virtual bool ReadData(std::span<std::uint8_t> Buffer, std::size_t& ReadNum,
                        std::size_t Count) = 0;
  // Reads Length bytes into Data from Offset on, growing Data when needed.
  virtual bool ReadDataEx(TByteArray& Data, std::size_t Offset, std::size_t Length,
                          std::size_t& ReadNum) = 0;
  virtual bool ClearBuffer(TClearBufferOption Option) = 0;
  // Waits until input is there, at most Milliseconds: a device at work (a
  // flash erase) answers once it is done. False when nothing came.
  virtual bool WaitForInput(std::uint32_t Milliseconds) {
    (void)Milliseconds;
    return true;
  }
  // Reads that wait for an answer's first byte give up after Milliseconds
  // instead of the usual time-out (0: the usual one again): a device that is
  // just starting up answers a probe at once or not at all.
  virtual void SetQuickAnswer(std::uint32_t Milliseconds) { (void)Milliseconds; }

  virtual void AcquireLock() = 0;
  virtual void ReleaseLock() = 0;
  // How many times the calling thread holds the lock (0 when it does not).
  virtual unsigned LockDepth() const = 0;
  virtual bool ThreadSafe() const = 0;
  virtual TComMultiPortLockingStrategy LockingStrategy() const = 0;
};

// Gives back, when it goes out of scope, the port lock that a write took under
// lsReadDataWithControl. Every exchange holds one, so the lock is released on
// every path: answer read, time-out, bad frame, failed write, exception. It
// only ever drops what the exchange itself added, so a lock the caller holds
// by hand around several exchanges stays held.
class TExchangeLock {
 public:
  // Taken before the write: at the end the calling thread holds the lock as
  // often as it did before the exchange.
  static TExchangeLock AroundExchange(IComChannel* Channel) {
    return TExchangeLock(Channel, Active(Channel) ? Channel->LockDepth() : 0);
  }
  // Taken by a read that follows a separate write: drops that write's hold.
  static TExchangeLock AfterWrite(IComChannel* Channel) {
    const unsigned depth = Active(Channel) ? Channel->LockDepth() : 0;
    return TExchangeLock(Channel, depth > 0 ? depth - 1 : 0);
  }

  ~TExchangeLock() {
    if (!FChannel) return;
    try {
      while (FChannel->LockDepth() > FTargetDepth) FChannel->ReleaseLock();
    } catch (...) {
      // Thread safety was switched off meanwhile: there is no lock to give back.
    }
  }
  TExchangeLock(TExchangeLock&& Other) noexcept
      : FChannel(Other.FChannel), FTargetDepth(Other.FTargetDepth) {
    Other.FChannel = nullptr;
  }
  TExchangeLock(const TExchangeLock&) = delete;
  TExchangeLock& operator=(const TExchangeLock&) = delete;
  TExchangeLock& operator=(TExchangeLock&&) = delete;

 private:
  TExchangeLock(IComChannel* Channel, unsigned TargetDepth)
      : FChannel(Active(Channel) ? Channel : nullptr), FTargetDepth(TargetDepth) {}
  static bool Active(IComChannel* Channel) {
    return Channel && Channel->ThreadSafe() && Channel->LockingStrategy() == lsReadDataWithControl;
  }

  IComChannel* FChannel;
  unsigned FTargetDepth;
};

}  // namespace trel
