#include "core/SimLink.h"

namespace trel::sim {

TSimOptions TSimLink::Quiet(TRelease release) {
  TSimOptions options;
  options.Release = release;
  options.RealTime = false;
  options.DemoRevs = false;
  return options;
}

TSimLink::TSimLink(TSimOptions options) : FSim(std::make_unique<TSimulator>(std::move(options))) {
  FSim->Start();
  FPort.SetComDevice(FSim->PortPath());
  FPort.SetBaudRate(comBR9600);
  FPort.Timeouts().SetReadConstant(100);
  FPort.Timeouts().SetReadMultiplier(10);
  FPort.Open();
  FApp.SetPreambleDetectExtraBytes(50);
  FApp.SetSessionStatistics(&FStats);
  FBoot.SetSessionStatistics(&FStats);
}

TExchange TSimLink::Send(TTrelProtocol& protocol, uint8_t command,
                         const std::vector<uint8_t>& data) {
  TCommandArray request(data.size() + 4);
  request[0] = protocol.PreambPC();
  request[1] = static_cast<uint8_t>(request.size());
  request[2] = command;
  std::copy(data.begin(), data.end(), request.begin() + 3);
  TExchange out;
  size_t written = 0;
  out.Ok = protocol.SendAndReceive(request, request.size(), written, out.Answer, out.ErrorFrame);
  return out;
}

void TSimLink::Reopen() {
  FPort.Close();
  FPort.Open();
}

}  // namespace trel::sim
