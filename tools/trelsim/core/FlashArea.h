#pragma once
// The application area of the gas ECU's flash as its bootloader sees it
// during a firmware transfer: erased, then filled block by block, then
// checked at the reset that is to start the new application.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/UpdateImage.h"

namespace trel::sim {

class TFlashArea {
 public:
  // More than any image of the gas ECU; keeps a runaway transfer from
  // eating the simulator's memory.
  static constexpr size_t Capacity = 1024 * 1024;

  // Clears the application: until a complete image has been written and
  // started, the device has none to run.
  void Erase();
  // Appends one block; false when the area is full.
  bool Append(std::span<const uint8_t> block);
  // Whether the last block written holds these bytes.
  bool EndsWith(std::span<const uint8_t> block) const;

  // What a reset finds.
  enum class TVerdict {
    OldApplication,  // not erased since the application last started
    NewImage,        // a tagged image, complete and with the right CRC
    UntaggedImage,   // written, but not made for the simulator: runs as the old version
    Broken,          // erased and empty, incomplete, too long or with a wrong CRC
  };
  struct TCheck {
    TVerdict Verdict;
    std::optional<TImageTag> Tag;  // with NewImage
  };
  TCheck Check() const;
  // The image has started: a later reset runs it without a new check.
  void Started() { FErased = false; }

  bool Erased() const { return FErased; }
  size_t Blocks() const { return FData.size() / UpdateBlockSize; }
  // Everything written since the last erase.
  const std::vector<uint8_t>& Data() const { return FData; }

 private:
  bool FErased = false;
  std::vector<uint8_t> FData;
};

}  // namespace trel::sim
