#pragma once

// The identity block that the gas ECU application and its bootloader both put
// first in their information answers: 60 bytes of versions, compilation
// dates, factory codes and production data, in the order of this table.

#include <array>

#include "devices/DeviceInfo.h"

namespace trel {

class TAnswerDecoder;

using TIdentityField = TVariable& (*)(const TDeviceInfo&);

// Each field's bytes follow the previous one's; widths are the variables' own.
extern const std::array<TIdentityField, 23> kIdentityBlock;
inline constexpr std::size_t kIdentityBlockLength = 60;

// Stages the block into the record (it reaches the variables when the
// decoder commits). Returns the bytes of the application release (offset 3)
// and of the bootloader main version and release (offsets 26, 27), which
// later fields of the same answer depend on.
struct TIdentityVersions {
  std::uint8_t AppRelease = 0;
  std::uint8_t BootMain = 0;
  std::uint8_t BootRelease = 0;
};
TIdentityVersions DecodeIdentityBlock(TAnswerDecoder& Reader, const TDeviceInfo& Info);

// The fields that newer firmware appends to the identity: service mode and
// the oldest PC software it accepts (ServiceFields), then the no-petrol-add
// flag (NoPetrolAdd). A firmware without them gets zeros, so that nothing
// of a unit connected before stays in the record.
void DecodeIdentityTail(TAnswerDecoder& Reader, const TDeviceInfo& Info, bool ServiceFields,
                        bool NoPetrolAdd);

}  // namespace trel
