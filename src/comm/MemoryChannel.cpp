/*
 * Keeps device input in a FIFO that QueueInput appends to and ReadData drains from the front, and
 * a record of every written frame that WriteData extends after first handing the frame to the
 * OnWrite handler. ClearBuffer touches only the input queue.
 */
#include "comm/MemoryChannel.h"

#include <algorithm>
#include <utility>

namespace trel {

void TMemoryChannel::QueueInput(std::span<const std::uint8_t> Bytes) {
  FInput.insert(FInput.end(), Bytes.begin(), Bytes.end());
}

void TMemoryChannel::SetOnWrite(std::function<void(std::span<const std::uint8_t>)> Handler) {
  FOnWrite = std::move(Handler);
}

bool TMemoryChannel::WriteData(std::span<const std::uint8_t> Buffer, std::size_t Count,
                               std::size_t& Written) {
  // Same lock rule as the serial port under lsReadDataWithControl: the write
  // takes the lock and leaves it to the reader to give back.
  AcquireLock();
  Written = 0;
  if (FWriteFails || Count > Buffer.size()) return false;
  const auto frame = Buffer.first(Count);
  // The handler runs before the frame is recorded, so a handler that queues the matching answer
  // sees Written() without this frame.
  if (FOnWrite) FOnWrite(frame);
  FWritten.insert(FWritten.end(), frame.begin(), frame.end());
  Written = Count;
  return true;
}

bool TMemoryChannel::ReadData(std::span<std::uint8_t> Buffer, std::size_t& ReadNum,
                              std::size_t Count) {
  ReadNum = 0;
  if (Count > Buffer.size()) return false;
  // Zeroing first means a short read leaves zeros past ReadNum: with 3 bytes queued and Count 5,
  // ReadNum is 3, bytes 3 and 4 are 0, and the result is false.
  std::fill_n(Buffer.begin(), Count, 0);
  while (ReadNum < Count && !FInput.empty()) {
    Buffer[ReadNum++] = FInput.front();
    FInput.pop_front();
  }
  return ReadNum == Count;
}

bool TMemoryChannel::ReadDataEx(TByteArray& Data, std::size_t Offset, std::size_t Length,
                                std::size_t& ReadNum) {
  // Data grows to hold Offset + Length and never shrinks.
  if (Data.size() < Offset + Length) Data.resize(Offset + Length);
  return ReadData(std::span(Data).subspan(Offset, Length), ReadNum, Length);
}

bool TMemoryChannel::ClearBuffer(TClearBufferOption Option) {
  // Any other option leaves both the queue and the written record unchanged and still reports
  // true.
  if (Option == cbRxOnly || Option == cbBothRxTx) FInput.clear();
  return true;
}

}  // namespace trel
