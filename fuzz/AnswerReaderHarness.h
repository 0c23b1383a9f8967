#pragma once

// Feeds arbitrary device bytes to the answer readers of the frame protocols
// through an in-memory channel and checks what a good answer must satisfy.
// Shared by the libFuzzer target and the replay test of saved inputs.
//
// Input layout: byte 0 picks the reader, byte 1 the stray-byte allowance,
// byte 2 how many of the device bytes answer the first request (the rest
// answers the repeat), byte 3 the fixed answer length; then the device bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "comm/MemoryChannel.h"
#include "comm/MorloProtocol.h"
#include "comm/TrelProtocol.h"

namespace trel::fuzz {

struct TNullStatistics : ISessionStatistics {
  void RegisterSessionCommandRepeat() override {}
  void RegisterSessionCommandCrcError() override {}
  void RegisterSessionCommandError(const std::string&) override {}
};

// A length-byte answer the reader accepted: whole, checksum-correct, and an
// error frame only when it looks like one.
inline bool GoodFrame(const TAnswerArray& answer, bool isErrorFrame, std::uint8_t preamble) {
  if (answer.size() < kMinAnswerLength) return false;
  if (answer.size() != std::max<std::size_t>(answer[1], kMinAnswerLength)) return false;
  if (answer[0] != preamble) return false;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < answer.size(); ++i) sum = static_cast<std::uint8_t>(sum + answer[i]);
  if (sum != answer.back()) return false;
  return !isErrorFrame || (answer.size() == 6 && answer[2] == 0xEE);
}

// False when a reader broke one of its promises.
inline bool RunAnswerReader(std::span<const std::uint8_t> data) {
  if (data.size() < 4) return true;
  const unsigned mode = data[0] % 4;
  const std::uint8_t extra = data[1];
  const std::size_t split = std::min<std::size_t>(data[2], data.size() - 4);
  const std::size_t count = data[3] % 40;
  const auto device = data.subspan(4);
  const auto first = device.first(split), second = device.subspan(split);

  TMemoryChannel channel;
  TNullStatistics statistics;
  int writes = 0, reports = 0;
  channel.SetOnWrite([&](std::span<const std::uint8_t>) {
    channel.QueueInput(writes++ == 0 ? first : second);
  });

  TAnswerArray answer;
  bool isErrorFrame = false;
  std::size_t written = 0;
  bool ok = true;
  if (mode <= 1) {
    TTrelProtocol gasEcu(&channel, 0xC3, 0xD3, 0xEE, 6);
    TAdapterProtocol adapter(&channel, 0xC4, 0xD4, 0xEE, 6);
    TTrelProtocol& protocol = mode == 0 ? gasEcu : adapter;
    protocol.SetPreambleDetectExtraBytes(extra);
    protocol.SetSessionStatistics(&statistics);
    protocol.SetSetDeviceCompatible(&protocol, [&](bool) { ++reports; });
    TCommandArray request{protocol.PreambPC(), 0x04, 0x02, 0x00};
    const bool good = protocol.SendAndReceive(request, request.size(), written, answer, isErrorFrame);
    ok = reports == 1 && (!good || (GoodFrame(answer, isErrorFrame, protocol.PreambMK()) &&
                                    (isErrorFrame || answer[2] == request[2])));
  } else if (mode == 2) {
    TTrelProtocol bootloader(&channel, 0xBE, 0xBF, 0xEE, 6);
    bootloader.SetPreambleDetectExtraBytes(extra);
    channel.QueueInput(device);
    const bool good = bootloader.ReadDataWithControl(answer, isErrorFrame);
    ok = !good || GoodFrame(answer, isErrorFrame, 0xBF);
  } else {
    TAdapterTesterProtocol tester(&channel, 0xC2, 0xD2, 0xEE, 4);
    tester.SetPreambleDetectExtraBytes(extra);
    TCommandArray request{0xC2, 0x01, 0x02, 0x00};
    tester.WriteData(request, request.size(), written);
    const bool good = tester.ReadDataWithControl(answer, count, isErrorFrame);
    ok = answer.size() >= count && (!good || answer[0] == 0xD2);
  }
  return ok && channel.LockDepth() == 0;
}

}  // namespace trel::fuzz
