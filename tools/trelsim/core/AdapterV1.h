#pragma once
// The first-generation OBD adapter: it knows only the fixed-length test
// exchange of its tester protocol. The program detects it by that answer to
// tell the fitter it is not supported, so that is all it needs to do.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Frame.h"

namespace trel::sim {

class TAdapterV1 {
 public:
  // The one request: preamble, 01 01, CRC-16 high byte first.
  static constexpr uint8_t TestCommand = 0x01;
  static constexpr uint8_t TestParameter = 0x01;
  static constexpr uint8_t Version = 1;

  // Four bytes: preamble, echo of the command, version, 8-bit sum; nothing
  // for any other frame.
  std::optional<std::vector<uint8_t>> Handle(const TRequest& request) const;

  // The answer as a fixed-length error frame (four bytes, as long as the
  // answer), for the error fault.
  static std::vector<uint8_t> ErrorFrame(uint8_t reason);
};

}  // namespace trel::sim
