/*
 * Installs a handler for SIGINT, SIGTERM and SIGHUP that only raises a flag, and puts the previous
 * handlers back when the TStopSignals ends; TStopSignalsBlocked masks the same three signals in
 * the calling thread and restores the old mask on exit.
 */
#include "StopSignals.h"

#include <pthread.h>

namespace trel::ctl {

namespace {

volatile std::sig_atomic_t GStopRequested = 0;

extern "C" void RequestStop(int) { GStopRequested = 1; }

}  // namespace

bool StopRequested() { return GStopRequested != 0; }

void ClearStopRequest() { GStopRequested = 0; }

TStopSignals::TStopSignals() {
  // A request left over from an earlier scope would otherwise end the new command at its first
  // poll.
  GStopRequested = 0;
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, a system call cut short by one of these signals resumes instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &FInterrupt);
  sigaction(SIGTERM, &action, &FTerminate);
  // Started under nohup, the command is meant to outlive its terminal:
  // a hang-up it ignored before stays ignored.
  sigaction(SIGHUP, nullptr, &FHangUp);
  if (FHangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
}

TStopSignals::~TStopSignals() {
  sigaction(SIGINT, &FInterrupt, nullptr);
  sigaction(SIGTERM, &FTerminate, nullptr);
  sigaction(SIGHUP, &FHangUp, nullptr);
}

TStopSignalsBlocked::TStopSignalsBlocked() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, &FPrevious);
}

TStopSignalsBlocked::~TStopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }

}  // namespace trel::ctl
