#pragma once
// Link faults the simulator can put into its answers, either at a rate
// (drawn from a seeded generator, so a run can be repeated) or scripted for
// the n-th request of one command.
//
// A list is comma-separated; each entry is KIND[=ARG][:RATE][@CC[#N]]:
//   badsum:0.05            5 % of all answers carry a wrong checksum
//   delay=800:0.1@06       10 % of readings answers come 800 ms late
//   silence@07#2           the second configuration read gets no answer
// Kinds: stray[=bytes of noise before the answer], badsum (wrong checksum),
// echo (wrong command echo), truncate[=bytes kept], short[=data bytes
// dropped, length and checksum kept right], error (error frame), silence,
// delay[=ms], disconnect[=ms until the port comes back].
//
// With more than one device on the line, @DEVICE:CC[#N] picks the device
// as well (ecu, boot, adapter, adapterv1; boot is whichever bootloader
// answers): error@adapter:04 refuses the adapter's next action. A plain @CC
// matches that command of every device.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace trel::sim {

enum class TFaultKind : uint8_t {
  Stray,
  BadChecksum,
  WrongEcho,
  Truncate,
  Short,
  ErrorFrame,
  Silence,
  Delay,
  Disconnect
};

// Which device a request addresses, by its preamble.
enum class TFaultDevice : uint8_t { Any, Ecu, Boot, Adapter, AdapterV1 };

struct TFault {
  TFaultKind Kind;
  unsigned Arg;  // 0: the kind's default
};

struct TFaultRule {
  TFault Fault;
  double Rate = 0;   // used when Nth is 0
  int Command = -1;  // -1: every command
  TFaultDevice Device = TFaultDevice::Any;
  unsigned Nth = 0;  // scripted: the n-th matching request from now on
  unsigned Seen = 0;
};

class TFaultPlan {
 public:
  explicit TFaultPlan(uint64_t seed = 1) : FRandom(seed) {}

  // Adds the entries of a list; on a bad entry nothing is added and error
  // tells why.
  bool Add(std::string_view list, std::string& error);
  void Clear() { FRules.clear(); }
  std::string Describe() const;

  // The faults for the next request of a command to a device.
  std::vector<TFault> Pick(uint8_t command, TFaultDevice device = TFaultDevice::Ecu);

  // Bends an answer frame by the answer-shaping faults (silence gives an
  // empty frame). Delay and disconnect are left to the caller.
  std::vector<uint8_t> Shape(std::vector<uint8_t> answer, const std::vector<TFault>& faults);

  static std::string_view Name(TFaultKind kind);
  static std::string_view Name(TFaultDevice device);

 private:
  std::vector<TFaultRule> FRules;
  std::mt19937_64 FRandom;
};

bool HasFault(const std::vector<TFault>& faults, TFaultKind kind, unsigned* arg = nullptr);

}  // namespace trel::sim
