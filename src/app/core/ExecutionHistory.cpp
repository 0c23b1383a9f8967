/*
 * Keeps the last kCapacity log texts in a fixed ring behind one mutex. Log overwrites the slot at
 * the write index, moves the index on modulo the capacity, and lets FCount grow until the ring is
 * full. Entries and TryVisitLast count back from the write index to find the oldest slot, so
 * readers get the texts oldest first; Text and AddHistoryToStrings build on Entries. LogCall and
 * LogCallTime prefix each text with the source and the kernel thread id, the latter also with
 * local time, and write to the shared Global instance.
 */
#include "app/core/ExecutionHistory.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "model/Formatting.h"

namespace trel {

TExecutionHistory& TExecutionHistory::Global() {
  // A function-local static, so its construction runs once and is thread-safe, on the first call.
  static TExecutionHistory history;
  return history;
}

void TExecutionHistory::Log(std::string text) {
  std::lock_guard lock(FLock);
  FExecutionHistory[FExecutionHistoryIndex] = std::move(text);
  // With a capacity of 500, the index wraps to 0 after the 500th text, so the 501st text
  // overwrites the oldest one.
  FExecutionHistoryIndex = (FExecutionHistoryIndex + 1) % kCapacity;
  if (FCount < kCapacity) ++FCount;
}

void TExecutionHistory::Clear() {
  std::lock_guard lock(FLock);
  for (auto& s : FExecutionHistory) s.clear();
  FExecutionHistoryIndex = 0;
  FCount = 0;
}

std::vector<std::string> TExecutionHistory::Entries() const {
  std::lock_guard lock(FLock);
  std::vector<std::string> out;
  out.reserve(FCount);
  // Adding kCapacity before subtracting keeps the unsigned value from going below zero. With
  // FCount 500 and index 3, first is 3, the oldest survivor; with FCount 2 and index 2, first is
  // 0.
  const std::size_t first = (FExecutionHistoryIndex + kCapacity - FCount) % kCapacity;
  for (std::size_t i = 0; i < FCount; ++i)
    out.push_back(FExecutionHistory[(first + i) % kCapacity]);
  return out;
}

bool TExecutionHistory::TryVisitLast(std::size_t Count, TVisitor Visit, void* Context) const {
  // try_to_lock never blocks, so a crash handler cannot hang on a lock held by a thread that will
  // not release it.
  std::unique_lock lock(FLock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  // A Count larger than the number of stored texts visits only the FCount texts that exist.
  const std::size_t count = std::min(Count, FCount);
  const std::size_t first = (FExecutionHistoryIndex + kCapacity - count) % kCapacity;
  for (std::size_t i = 0; i < count; ++i)
    Visit(Context, FExecutionHistory[(first + i) % kCapacity]);
  return true;
}

void TExecutionHistory::AddHistoryToStrings(std::vector<std::string>& strings) const {
  // Entries returns a copy taken under the lock, so moving out of it leaves the ring as it is.
  for (auto& s : Entries()) strings.push_back(std::move(s));
}

std::string TExecutionHistory::Text() const {
  std::string out;
  for (const auto& s : Entries()) out += s + "\n";
  return out;
}

namespace {

// SYS_gettid gives the kernel's thread id, which is the number shown in each entry.
long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

std::string Entry(const std::string& source, const std::string& text) {
  return "{" + source + " (" + std::to_string(ThreadId()) + ")} " + text;
}

std::string NowText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // time_t holds whole seconds only, so the millisecond part of the current second is taken
  // separately.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  // localtime_r fills the caller's tm, with no static buffer shared between logging threads.
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  return FormatPlain("%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

}  // namespace

void LogCall(const std::string& source, const std::string& text) {
  TExecutionHistory::Global().Log(Entry(source, text));
}

void LogCallTime(const std::string& source, const std::string& text) {
  TExecutionHistory::Global().Log(Entry(source + " " + NowText(), text));
}

}  // namespace trel
