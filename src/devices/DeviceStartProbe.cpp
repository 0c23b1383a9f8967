#include "devices/DeviceStartProbe.h"

#include <chrono>
#include <thread>

namespace trel {

namespace {

// Short answer time-outs for the time of a scope.
class TQuickAnswers {
 public:
  explicit TQuickAnswers(IComChannel* Port) : FPort(Port) {
    if (FPort) FPort->SetQuickAnswer(kProbeAnswerMs);
  }
  ~TQuickAnswers() {
    if (FPort) FPort->SetQuickAnswer(0);
  }
  TQuickAnswers(const TQuickAnswers&) = delete;
  TQuickAnswers& operator=(const TQuickAnswers&) = delete;

 private:
  IComChannel* FPort;
};

}  // namespace

bool AwaitDeviceStart(IComChannel* Port, const std::function<bool()>& Probe,
                      std::uint32_t MaxMilliseconds,
                      const std::function<void(std::uint32_t)>& Wait) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(MaxMilliseconds);
  const TQuickAnswers quick(Port);
  while (true) {
    // Whatever a device said while it was starting is no answer to the probe.
    if (Port) Port->ClearBuffer(cbRxOnly);
    if (Probe()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    if (Wait)
      Wait(kProbeIntervalMs);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(kProbeIntervalMs));
  }
}

}  // namespace trel
