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
  GStopRequested = 0;
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &FInterrupt);
  sigaction(SIGTERM, &action, &FTerminate);
}

TStopSignals::~TStopSignals() {
  sigaction(SIGINT, &FInterrupt, nullptr);
  sigaction(SIGTERM, &FTerminate, nullptr);
}

TStopSignalsBlocked::TStopSignalsBlocked() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &FPrevious);
}

TStopSignalsBlocked::~TStopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr); }

}  // namespace trel::ctl
