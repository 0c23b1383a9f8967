#pragma once
// The device's end of a pseudo-terminal. The simulator keeps a handle on the
// terminal side too, so that the program may close and reopen its port
// without the link going down.

#include <string>

namespace trel::sim {

class TPseudoTerminal {
 public:
  TPseudoTerminal() = default;
  ~TPseudoTerminal() { Close(); }
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  // Opens a new terminal in raw mode; throws std::system_error.
  void Open();
  void Close();
  bool IsOpen() const { return FMaster >= 0; }

  int Master() const { return FMaster; }  // non-blocking
  // Waits until the program has read what was written to it, at most
  // timeoutMs; false when bytes are still waiting.
  bool WaitDrained(int timeoutMs) const;
  const std::string& TerminalPath() const { return FPath; }
  // The line speed the program set on its side of the terminal, in bit/s;
  // 0 when unknown.
  unsigned TerminalBaud() const;

 private:
  int FMaster = -1;
  int FKeepOpen = -1;
  std::string FPath;
};

// Points path at target. An existing symbolic link is replaced; anything
// else at that path is left alone and reported (std::system_error).
void MakeLink(const std::string& target, const std::string& path);
// Removes path if it is a symbolic link.
void RemoveLink(const std::string& path);

}  // namespace trel::sim
