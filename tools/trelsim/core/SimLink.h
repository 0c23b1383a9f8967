#pragma once
// The simulator started in-process with the program's own serial port and
// frame protocols connected to it over a real pseudo-terminal: the fixture of
// the tests that talk to a device.
//
//   trel::sim::TSimLink link(trel::sim::TSimLink::Quiet('E'));
//   auto answer = link.App(0x07);            // read the configuration
//   link.Sim().Control("fault silence@07");  // the next one gets no answer

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/ComMultiPort.h"
#include "comm/MorloProtocol.h"
#include "comm/SessionStatistics.h"
#include "comm/TrelProtocol.h"
#include "core/Simulator.h"

namespace trel::sim {

class TCountingStatistics : public ISessionStatistics {
 public:
  void RegisterSessionCommandRepeat() override { ++Repeats; }
  void RegisterSessionCommandCrcError() override { ++CrcErrors; }
  void RegisterSessionCommandError(const std::string& Text) override { Errors.push_back(Text); }
  int Repeats = 0, CrcErrors = 0;
  std::vector<std::string> Errors;
};

struct TExchange {
  bool Ok = false;
  bool ErrorFrame = false;
  TByteArray Answer;
  // Answer data from offset (3, or 4 after a block or action echo).
  std::vector<uint8_t> Data(size_t offset = 3) const {
    if (Answer.size() < offset + 1) return {};
    return {Answer.begin() + static_cast<long>(offset), Answer.end() - 1};
  }
};

class TSimLink {
 public:
  explicit TSimLink(TSimOptions options = Quiet('K'));

  // An in-process simulator that moves only when told (no clock, no revs).
  static TSimOptions Quiet(TRelease release);

  // One exchange through the program's protocol for the gas ECU (or the
  // bootloader), as a module would send it.
  TExchange App(uint8_t command, const std::vector<uint8_t>& data = {}) {
    return Send(FApp, command, data);
  }
  TExchange Boot(uint8_t command, const std::vector<uint8_t>& data = {}) {
    return Send(FBoot, command, data);
  }
  // The same through the program's CRC-16 protocol for the OBD adapter.
  TExchange Adapter(uint8_t command, const std::vector<uint8_t>& data = {}) {
    return Send(FAdapter, command, data);
  }
  // The first-generation adapter's fixed-length test exchange.
  TExchange AdapterV1Test();
  TExchange Send(TTrelProtocol& protocol, uint8_t command, const std::vector<uint8_t>& data);

  // The program closes its port and opens it again.
  void Reopen();

  TSimulator& Sim() { return *FSim; }
  TComMultiPort& Port() { return FPort; }
  TTrelProtocol& AppProtocol() { return FApp; }
  TAdapterProtocol& AdapterProtocol() { return FAdapter; }
  TCountingStatistics& Stats() { return FStats; }

 private:
  std::unique_ptr<TSimulator> FSim;
  TComMultiPort FPort;
  TTrelProtocol FApp{&FPort, 0xC3, 0xD3, 0xEE, 6};
  TTrelProtocol FBoot{&FPort, 0xBE, 0xBF, 0xEE, 6};
  TAdapterProtocol FAdapter{&FPort, 0xC4, 0xD4, 0xEE, 6};
  TAdapterTesterProtocol FAdapterV1{&FPort, 0xC2, 0xD2, 0xEE, 4};
  TCountingStatistics FStats;
};

}  // namespace trel::sim
