#pragma once

// Ending a long command on Ctrl-C or SIGTERM: while a TStopSignals lives,
// the signals only raise a flag the command polls, so it can put the device
// back in order before it ends.

#include <csignal>

namespace trel::ctl {

// Whether SIGINT or SIGTERM arrived since the current TStopSignals was made.
bool StopRequested();
// Forgets the request, for a command that asked and goes on.
void ClearStopRequest();

class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  struct sigaction FInterrupt = {};
  struct sigaction FTerminate = {};
};

// Blocks SIGINT and SIGTERM in this thread for the scope. A thread started
// meanwhile keeps them blocked, so the poll worker's exchanges with the
// device are never cut short by a Ctrl-C meant for the main thread.
class TStopSignalsBlocked {
 public:
  TStopSignalsBlocked();
  ~TStopSignalsBlocked();
  TStopSignalsBlocked(const TStopSignalsBlocked&) = delete;
  TStopSignalsBlocked& operator=(const TStopSignalsBlocked&) = delete;

 private:
  sigset_t FPrevious = {};
};

}  // namespace trel::ctl
