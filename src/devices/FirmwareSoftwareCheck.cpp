/*
 * Reads the minimal PC-software version from the record's four variables, as text for display and
 * as numbers for comparison, and checks this program's version against it.
 */
#include "devices/FirmwareSoftwareCheck.h"

#include <array>
#include <charconv>

#include "devices/DeviceInfo.h"

namespace trel {

namespace {

// Reads at most four dot-separated numbers, so "1.2" gives {1,2,0,0} and any fifth part is
// ignored. A piece that from_chars cannot start reading, such as an empty one, counts as 0.
std::array<long, 4> VersionParts(std::string_view Text) {
  std::array<long, 4> parts{};
  for (long& part : parts) {
    const std::size_t dot = Text.find('.');
    const std::string_view piece = Text.substr(0, dot);
    if (std::from_chars(piece.data(), piece.data() + piece.size(), part).ec != std::errc())
      part = 0;
    if (dot == std::string_view::npos) break;
    Text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

TFirmwareSoftwareCheck CheckMinimumSoftware(const TDeviceInfo& Info, std::string_view AppVersion,
                                            bool Carried) {
  TFirmwareSoftwareCheck check;
  check.Firmware = Info.MinSoftVer_Major().Formatted() + "." + Info.MinSoftVer_Minor().Formatted() +
                   "." + Info.MinSoftVer_Release().Formatted() + "." +
                   Info.MinSoftVer_Build().Formatted();
  check.Software = AppVersion;
  // When the firmware carries no requirement, Incompatible stays false and only the texts are
  // returned.
  if (!Carried) return check;
  const std::array<long, 4> needed = {
      Info.MinSoftVer_Major().IntValue(), Info.MinSoftVer_Minor().IntValue(),
      Info.MinSoftVer_Release().IntValue(), Info.MinSoftVer_Build().IntValue()};
  // std::array compares lexicographically: {1,3,0,0} against {1,2,9,9} is decided at the second
  // part, so the program is not too old.
  check.Incompatible = VersionParts(AppVersion) < needed;
  return check;
}

}  // namespace trel
