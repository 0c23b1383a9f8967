#pragma once

// Ending a long command on Ctrl-C, SIGTERM or SIGHUP (the terminal or the
// SSH session it runs in was closed): while a TStopSignals lives, the
// signals only raise a flag the command polls, so it can put the device
// back in order and keep what it gathered before it ends. A hang-up that
// was ignored when the command started (nohup) stays ignored.

#include <csignal>

namespace trel::ctl {

// Whether SIGINT, SIGTERM or SIGHUP arrived since the current TStopSignals was made.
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
  struct sigaction FHangUp = {};
};

// Blocks SIGINT, SIGTERM and SIGHUP in this thread for the scope. A thread started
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
