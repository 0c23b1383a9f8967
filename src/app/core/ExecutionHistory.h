#pragma once

// The last steps of the program, kept in memory for the crash report: a ring
// of 500 texts that any thread may add to.

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace trel {

class TExecutionHistory {
 public:
  static constexpr std::size_t kCapacity = 500;

  // The history that LogCall and LogCallTime write to.
  static TExecutionHistory& Global();

  void Log(std::string text);
  void Clear();
  // The texts from the oldest to the newest.
  std::vector<std::string> Entries() const;
  // Hands the last Count texts, oldest first, to Visit without copying
  // them, for a crash handler: false, and nothing visited, when another
  // thread holds the history (the crashed one may hold it for good).
  using TVisitor = void (*)(void* Context, const std::string& Text);
  bool TryVisitLast(std::size_t Count, TVisitor Visit, void* Context) const;
  void AddHistoryToStrings(std::vector<std::string>& strings) const;
  // All texts, one per line, oldest first.
  std::string Text() const;

 private:
  mutable std::mutex FLock;
  std::array<std::string, kCapacity> FExecutionHistory;
  std::size_t FExecutionHistoryIndex = 0;  // where the next text goes
  std::size_t FCount = 0;
};

// Adds "{<source> (<thread id>)} <text>" to the global history.
void LogCall(const std::string& source, const std::string& text);
// The same with the current time "yyyy-mm-dd hh:nn:ss.zzz" after the source.
void LogCallTime(const std::string& source, const std::string& text);

}  // namespace trel
