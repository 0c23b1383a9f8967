#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trel {

// How an application firmware version is written (status view, settings-file
// header, firmware-update page, file-name matching).
enum TVersionAppFormatOption : std::uint8_t {
  foFull = 0,            // 4.4K r3
  foMainRelease = 1,     // 44K
  foMainVersion = 2,     // 4.4
  foMain = 3,            // 44
  foMainVerRelease = 4,  // 4.4K
};

// How a bootloader version is written.
enum TVersionBootFormatOption : std::uint8_t {
  bfoFull = 0,     // 1.2 r3
  bfoVersion = 1,  // 1.2
  bfoMain = 2,     // 12
};

// Product family codes reported by the devices' test and information answers.
enum TProductFamily : std::uint8_t {
  pfBootloader = 1,
  pfAdapter = 98,
  pfTrel = 99,
};

// "Bootlader", "Adapter", "Trel" or "[%d]" for a family this program does not know.
std::string GetProductFamilyString(int productFamily);

// Application main version byte: main number in the high nibble, minor in the low one.
std::string FormatMainVersion(std::uint8_t mainVersion);  // 0x44 -> "4.4"

// Release byte: the letter whose code it holds, or "0" when there is no release.
std::string FormatReleaseVersion(std::uint32_t releaseValue);

// The already formatted parts of an application version. Main is the raw main
// byte (its nibbles feed the compact forms); the texts are what the identity
// record shows for the main version, release and revision.
struct TAppVersionParts {
  std::uint8_t Main = 0;
  std::string MainText;
  std::string Release;
  std::string Revision;

  // Parts made with the standard formatting of the three bytes.
  static TAppVersionParts FromBytes(std::uint8_t main, std::uint8_t release, std::uint8_t revision);
};

std::string FormatAppFirmwareVersion(const TAppVersionParts& parts, TVersionAppFormatOption option);
std::string FormatBootFirmwareVersion(int main, int release, int revision,
                                      TVersionBootFormatOption option);

// The version assumed while off-line with no identity ("4.0K r0" for 4, 0, "K").
std::string FormatOfflineAppFirmwareVersion(int main, int minor, std::string_view release);

// Release gate: compares the upper-cased release text with a letter as text,
// in ordinal order ("K" >= "J"; "0", the missing release, is below "A").
bool ReleaseAtLeast(std::string_view releaseText, std::string_view minimum);

// Result of comparing two dotted program versions. Order is -1, 0 or 1 when
// Ok(); otherwise Error holds the reason and Order is 0.
struct TVersionComparison {
  int Order = 0;
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

// Part-wise numeric comparison of "4.0.10.4" style versions. Texts with a
// different number of parts, or a part that is not a decimal integer, give an
// error for the caller to handle; nothing is thrown.
[[nodiscard]] TVersionComparison SoftwareVersionCompare(std::string_view ver1, std::string_view ver2);

}  // namespace trel
