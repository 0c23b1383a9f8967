#pragma once

// Application firmware versions as update files and the product
// customisations write them ("4.0E r10"), and the oldest firmware each
// customisation accepts.
//
// Versions are compared part by part as numbers, not as text: compared
// character by character "4.0E r10" would come below "4.0E r3", and a minor
// version of 10 ("4.10A r1") below "4.9A r1", so a newer file could be
// refused as too old.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trel {

struct TFirmwareVersion {
  int Main = 0;
  int Minor = 0;
  char Release = 0;  // folded to upper case; 0 when the version has none
  int Revision = 0;

  // The byte layout of an update file's info section: main and minor in the
  // nibbles of one byte, the release letter's character code, the revision.
  static TFirmwareVersion FromBytes(std::uint8_t Version, std::uint8_t Release,
                                    std::uint8_t Revision);
};

// "4.0E r10" -> {4, 0, 'E', 10}; the release letter may be missing
// ("4.0 r1"). Nothing for a text of another shape.
std::optional<TFirmwareVersion> ParseFirmwareVersion(std::string_view Text);

// -1, 0 or 1: main, minor, release letter (case folded) and revision in turn.
int CompareFirmwareVersions(const TFirmwareVersion& A, const TFirmwareVersion& B);

// The oldest firmware a product customisation accepts, per device kind.
struct TFirmwareMinimum {
  const char* GasEcu;
  const char* Adapter;
};

// The pair for a customisation code. Codes the table does not name (above
// 12, or negative) get the pair of code 0: a customisation the program does
// not know asks for no more than the standard product does.
TFirmwareMinimum FirmwareMinimumFor(int CustomisationCode);

}  // namespace trel
