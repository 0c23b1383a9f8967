#include "core/FlashArea.h"

#include <algorithm>

#include "core/Layouts.h"

namespace trel::sim {

void TFlashArea::Erase() {
  FErased = true;
  FData.clear();
}

bool TFlashArea::Append(std::span<const uint8_t> block) {
  if (FData.size() + block.size() > Capacity) return false;
  FData.insert(FData.end(), block.begin(), block.end());
  return true;
}

bool TFlashArea::EndsWith(std::span<const uint8_t> block) const {
  return !block.empty() && FData.size() >= block.size() &&
         std::equal(block.begin(), block.end(), FData.end() - long(block.size()));
}

TFlashArea::TCheck TFlashArea::Check() const {
  if (!FErased) return {TVerdict::OldApplication, std::nullopt};
  if (FData.empty()) return {TVerdict::Broken, std::nullopt};
  const auto tag = DecodeImageTag(FData);
  // The simulator cannot tell whether an image of someone else's making is
  // whole; it runs it as the application it already knows.
  if (!tag) return {TVerdict::UntaggedImage, std::nullopt};
  // A length that ends inside the tag, blocks missing or blocks to spare,
  // a release the simulator cannot play, a changed byte: no application.
  if (tag->Length < ImageTagSize || tag->Length != FData.size() || !IsRelease(tag->Release) ||
      Crc32(std::span(FData).subspan(ImageTagSize)) != tag->Checksum)
    return {TVerdict::Broken, std::nullopt};
  return {TVerdict::NewImage, tag};
}

}  // namespace trel::sim
