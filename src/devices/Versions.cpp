/*
 * Formats firmware and product-family identification texts and compares dotted program versions.
 * Application versions go from three bytes through TAppVersionParts to one of five written forms.
 * SoftwareVersionCompare splits both texts at dots, parses each part as a signed integer and
 * decides at the first part that differs. It reports format problems in its result instead of
 * throwing.
 */
#include "devices/Versions.h"

#include <charconv>
#include <vector>

#include "devices/TextFormat.h"

namespace trel {

namespace {

struct TFamilyName {
  TProductFamily Code;
  const char* Text;
};

// "Bootlader" is the text the program has always shown; kept for the views and files that carry it.
constexpr TFamilyName kFamilyNames[] = {
    {pfBootloader, "Bootlader"}, {pfAdapter, "Adapter"}, {pfTrel, "Trel"}};

// The views point into text, which must outlive them. "4.0.10" gives three parts; an empty text
// gives one empty part, and "4." ends with an empty part, which ParseVersionPart refuses.
std::vector<std::string_view> SplitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// A part is a decimal integer with an optional sign, as the program's file
// version carries them; anything else makes the comparison fail.
bool ParseVersionPart(std::string_view part, long long& value) {
  bool negative = false;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  // Requiring a digit after the sign turns down "--1", which would otherwise parse as -1 and then
  // be negated to 1.
  if (part.empty() || part.front() < '0' || part.front() > '9') return false;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return false;
  if (negative) value = -value;
  return true;
}

}  // namespace

std::string GetProductFamilyString(int productFamily) {
  for (const auto& family : kFamilyNames)
    if (family.Code == productFamily) return family.Text;
  // An unknown family 7 gives "[7]".
  return StrFormat("[%d]", productFamily);
}

std::string FormatMainVersion(std::uint8_t mainVersion) {
  // Each nibble is printed in decimal, so 0x4A gives "4.10".
  return StrFormat("%d.%d", (mainVersion >> 4) & 15, mainVersion & 15);
}

std::string FormatReleaseVersion(std::uint32_t releaseValue) {
  // Only the low byte counts: 0x4B and 0x14B both give "K".
  const char letter = static_cast<char>(releaseValue & 0xFF);
  return letter == 0 ? std::string("0") : std::string(1, letter);
}

TAppVersionParts TAppVersionParts::FromBytes(std::uint8_t main, std::uint8_t release,
                                             std::uint8_t revision) {
  return {main, FormatMainVersion(main), FormatReleaseVersion(release), StrFormat("%d", revision)};
}

std::string FormatAppFirmwareVersion(const TAppVersionParts& parts, TVersionAppFormatOption option) {
  // The compact forms use the raw byte's nibbles rather than MainText. Main 0x44 with release "K"
  // gives "44K" for foMainRelease and "4.4K" for foMainVerRelease.
  const int major = (parts.Main >> 4) & 15;
  const int minor = parts.Main & 15;
  switch (option) {
    case foFull:
      return StrFormat("%s%s r%s", parts.MainText.c_str(), parts.Release.c_str(), parts.Revision.c_str());
    case foMainRelease:
      return StrFormat("%d%d%s", major, minor, parts.Release.c_str());
    case foMainVersion:
      return parts.MainText;
    case foMain:
      return StrFormat("%d%d", major, minor);
    case foMainVerRelease:
      return StrFormat("%d.%d%s", major, minor, parts.Release.c_str());
  }
  return {};
}

std::string FormatBootFirmwareVersion(int main, int release, int revision,
                                      TVersionBootFormatOption option) {
  switch (option) {
    case bfoFull:
      // Here the release is a number: 1, 2 and 3 give "1.2 r3".
      return StrFormat("%d.%d r%d", main, release, revision);
    case bfoVersion:
      return StrFormat("%d.%d", main, release);
    case bfoMain:
      return StrFormat("%d%d", main, release);
  }
  return {};
}

std::string FormatOfflineAppFirmwareVersion(int main, int minor, std::string_view release) {
  // The view is copied into a std::string so that %s gets a terminated text.
  return StrFormat("%d.%d%s r0", main, minor, std::string(release).c_str());
}

bool ReleaseAtLeast(std::string_view releaseText, std::string_view minimum) {
  // Only the release text is upper-cased, so minimum must be given in capitals; "k" passes against
  // "J".
  return UpperAscii(releaseText) >= minimum;
}

TVersionComparison SoftwareVersionCompare(std::string_view ver1, std::string_view ver2) {
  const auto parts1 = SplitAtDots(ver1);
  const auto parts2 = SplitAtDots(ver2);
  if (parts1.size() != parts2.size()) {
    return {0, StrFormat("Versions must have same number of parts: [\"%s\", \"%s\"]",
                         std::string(ver1).c_str(), std::string(ver2).c_str())};
  }
  for (std::size_t i = 0; i < parts1.size(); ++i) {
    long long a = 0;
    long long b = 0;
    // Both parts of a position are parsed before they are compared, written through the pointers
    // into a and b.
    for (auto [part, value] : {std::pair{parts1[i], &a}, std::pair{parts2[i], &b}}) {
      if (!ParseVersionPart(part, *value))
        return {0, StrFormat("'%s' is not a valid integer value", std::string(part).c_str())};
    }
    if (a != b) return {a > b ? 1 : -1, {}};
  }
  return {0, {}};
}

}  // namespace trel
