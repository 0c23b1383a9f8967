#pragma once

// A byte channel in memory: the bytes a device would send are queued in
// advance, what the program writes is collected. Reading past the queued
// bytes behaves like a silent line (an immediate time-out), so replays of
// recorded or generated traffic run at full speed.

#include <cstddef>
#include <deque>
#include <functional>

#include "comm/ComChannel.h"

namespace trel {

class TMemoryChannel : public IComChannel {
 public:
  // Bytes the next reads will receive, after those already queued.
  void QueueInput(std::span<const std::uint8_t> Bytes);
  std::size_t PendingInput() const { return FInput.size(); }
  // Everything written so far.
  const TByteArray& Written() const { return FWritten; }
  void ClearWritten() { FWritten.clear(); }
  // Makes the following writes fail.
  void SetWriteFails(bool Value) { FWriteFails = Value; }
  // Called before each write, e.g. to queue the matching answer.
  void SetOnWrite(std::function<void(std::span<const std::uint8_t>)> Handler);

  bool WriteData(std::span<const std::uint8_t> Buffer, std::size_t Count,
                 std::size_t& Written) override;
  bool ReadData(std::span<std::uint8_t> Buffer, std::size_t& ReadNum, std::size_t Count) override;
  bool ReadDataEx(TByteArray& Data, std::size_t Offset, std::size_t Length,
                  std::size_t& ReadNum) override;
  bool ClearBuffer(TClearBufferOption Option) override;

  // Lock bookkeeping only: one thread uses a memory channel.
  void AcquireLock() override { ++FLockDepth; }
  void ReleaseLock() override {
    if (FLockDepth > 0) --FLockDepth;
  }
  unsigned LockDepth() const override { return FLockDepth; }
  bool ThreadSafe() const override { return true; }
  TComMultiPortLockingStrategy LockingStrategy() const override { return lsReadDataWithControl; }

 private:
  std::deque<std::uint8_t> FInput;
  TByteArray FWritten;
  std::function<void(std::span<const std::uint8_t>)> FOnWrite;
  bool FWriteFails = false;
  unsigned FLockDepth = 0;
};

}  // namespace trel
