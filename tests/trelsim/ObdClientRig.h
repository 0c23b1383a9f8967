#pragma once
// Requests to the simulated OBD client in either host's framing, and a
// client with a car whose clock moves only when the test says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "core/Engine.h"
#include "core/Frame.h"
#include "core/ObdClient.h"

namespace trel::sim::obdrig {

using TBytes = std::vector<uint8_t>;
using THost = TObdClient::THost;

// The adapter's request: length byte counting the CRC-16, high byte first.
inline TBytes AdapterFrame(uint8_t command, const TBytes& data = {}) {
  TBytes frame{0xC4, static_cast<uint8_t>(data.size() + 5), command};
  frame.insert(frame.end(), data.begin(), data.end());
  const uint16_t crc = Crc16Xmodem(frame);
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  return frame;
}

// The gas ECU's request: 8-bit sum.
inline TBytes EcuFrame(uint8_t command, const TBytes& data = {}) {
  TBytes frame{0xC3, static_cast<uint8_t>(data.size() + 4), command};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Sum8(frame));
  return frame;
}

inline TBytes Frame(THost host, uint8_t command, const TBytes& data = {}) {
  return host == THost::Adapter ? AdapterFrame(command, data) : EcuFrame(command, data);
}

inline TRequest Request(const TBytes& bytes) { return TRequest{bytes, bytes[0] == 0xC4}; }

// The answer's data; for a refusal (0xEE in the command's place) the
// refused command and the reason.
inline TBytes Data(const TBytes& answer) { return {answer.begin() + 3, answer.end() - 1}; }

inline bool WellSealed(const TBytes& answer) {
  return answer.size() >= 5 && answer[1] == answer.size() &&
         Sum8(std::span(answer).first(answer.size() - 1)) == answer.back();
}

// PC identifier and packed date of the readings request.
inline const TBytes ReadingsParams{0x12, 0x34, 0x56, 0x78, 0x7E, 0xAC, 0x89, 0x40};

// A client with a car: the clock moves only when the test says so.
struct TCarClient {
  explicit TCarClient(THost host = THost::Adapter, TRelease release = 'C')
      : Host(host), Client(host, release) {
    Client.SetCar(&Car);
  }
  void Run(double seconds) {
    for (double left = seconds; left > 1e-9; left -= 0.05) Car.Advance(std::min(0.05, left), {});
  }
  TBytes Send(uint8_t command, const TBytes& data = {}) {
    return Client.Handle(Request(Frame(Host, command, data)));
  }
  TBytes Readings() { return Data(Send(0xB1, ReadingsParams)); }
  TBytes ExtdReadings() { return Data(Send(0xB6)); }
  // Cranked and caught (the model cranks by itself while its ignition is on).
  void StartEngine() {
    Car.IgnitionOn();
    Run(5);
    ASSERT_GT(Car.Rpm(), 0);
  }
  TBytes Action(uint8_t action, std::optional<uint8_t> protocol = std::nullopt) {
    TBytes params{action};
    if (protocol) params.push_back(*protocol);
    return Data(Send(0xB0, params));
  }
  void Connect() {
    ASSERT_EQ(Action(3, 4), (TBytes{3, 0xA5}));
    Run(2.1);
    ASSERT_EQ(Readings()[4], 4);
  }

  THost Host;
  TEngine Car{1};
  TObdClient Client;
};

}  // namespace trel::sim::obdrig
