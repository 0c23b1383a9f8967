#include "core/AdapterV1.h"

#include "core/Layouts.h"

namespace trel::sim {

std::optional<std::vector<uint8_t>> TAdapterV1::Handle(const TRequest& request) const {
  const auto& b = request.Bytes;
  // The parser has checked the CRC; anything but the test request is
  // something this adapter does not know, and it keeps quiet.
  if (b.size() != 5 || b[0] != PreambleAdapterV1Request || b[1] != TestCommand ||
      b[2] != TestParameter)
    return std::nullopt;
  std::vector<uint8_t> answer{PreambleAdapterV1Answer, TestCommand, Version, 0};
  Reseal(answer);
  return answer;
}

std::vector<uint8_t> TAdapterV1::ErrorFrame(uint8_t reason) {
  std::vector<uint8_t> frame{PreambleAdapterV1Answer, ErrorFrameByte, reason, 0};
  Reseal(frame);
  return frame;
}

}  // namespace trel::sim
