/*
 * Builds the device test fixture: the simulator starts first, then the program's port opens on the
 * path it publishes, and every protocol reports into one shared counter. Send frames a request as
 * preamble, length, command and data plus one final byte, and runs a single exchange.
 */
#include "core/SimLink.h"

namespace trel::sim {

TSimOptions TSimLink::Quiet(TRelease release) {
  TSimOptions options;
  options.Release = release;
  options.RealTime = false;
  options.DemoRevs = false;
  return options;
}

// Start must come before the port opens, because PortPath only names an open terminal once the
// simulator has created it.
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
  FAdapter.SetSessionStatistics(&FStats);
  FAdapterV1.SetSessionStatistics(&FStats);
}

TExchange TSimLink::Send(TTrelProtocol& protocol, uint8_t command,
                         const std::vector<uint8_t>& data) {
  TCommandArray request(data.size() + 4);
  request[0] = protocol.PreambPC();
  // The length byte counts the whole frame, e.g. two data bytes give 6.
  request[1] = static_cast<uint8_t>(request.size());
  request[2] = command;
  std::copy(data.begin(), data.end(), request.begin() + 3);
  TExchange out;
  size_t written = 0;
  out.Ok = protocol.SendAndReceive(request, request.size(), written, out.Answer, out.ErrorFrame);
  return out;
}

TExchange TSimLink::AdapterV1Test() {
  // The last byte is a placeholder: the protocol sends the CRC instead.
  TCommandArray request{0xC2, 0x01, 0x01, 0x00};
  TExchange out;
  size_t written = 0;
  // A failed write returns Ok false with an empty answer.
  if (!FAdapterV1.WriteData(request, request.size(), written)) return out;
  out.Answer.resize(4);
  // The reply is read as exactly four bytes.
  out.Ok = FAdapterV1.ReadDataWithControl(out.Answer, 4, out.ErrorFrame);
  return out;
}

void TSimLink::Reopen() {
  FPort.Close();
  FPort.Open();
}

}  // namespace trel::sim
