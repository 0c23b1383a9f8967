/*
 * Parses version texts shaped "main.minor[letter] rrevision", builds versions from update-file
 * bytes, orders two versions field by field, and looks up the minimum texts for each
 * customisation. Parsing consumes the text from the front through TakeNumber and TakeText, and any
 * text left over fails it. The release letter is folded to upper case both when parsed and when
 * compared.
 */
#include "devices/bootloader/FirmwareVersion.h"

#include <array>
#include <charconv>

namespace trel {

namespace {

// Only ASCII lower-case letters change; everything else is returned as it is.
char FoldRelease(char Letter) {
  return Letter >= 'a' && Letter <= 'z' ? static_cast<char>(Letter - 'a' + 'A') : Letter;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A run of decimal digits at the front of Text, consumed.
std::optional<int> TakeNumber(std::string_view& Text) {
  // A run longer than six digits fails, which keeps from_chars within int; for example, "1234567"
  // gives nothing.
  std::size_t length = 0;
  while (length < Text.size() && IsDigit(Text[length])) ++length;
  if (length == 0 || length > 6) return std::nullopt;
  int value = 0;
  std::from_chars(Text.data(), Text.data() + length, value);
  Text.remove_prefix(length);
  return value;
}

// Consumes Expected only on a match; on a mismatch Text is left untouched.
bool TakeText(std::string_view& Text, std::string_view Expected) {
  if (!Text.starts_with(Expected)) return false;
  Text.remove_prefix(Expected.size());
  return true;
}

template <class T>
int Order(T A, T B) {
  // Needs only operator< on T.
  return A < B ? -1 : (B < A ? 1 : 0);
}

// clang-format off
constexpr TFirmwareMinimum kStandardMinimum = {"4.0a r1", "2.0a r1"};
// Rows of the table, indexed by customisation code, are texts for ParseFirmwareVersion, one per
// device kind.
constexpr TFirmwareMinimum kReleaseBMinimum = {"4.0B r1", "2.0B r1"};
constexpr std::array<TFirmwareMinimum, 13> kMinimumByCustomisation = {{
    kStandardMinimum,          // 0
    kStandardMinimum,          // 1
    kReleaseBMinimum,          // 2
    kReleaseBMinimum,          // 3
    {"4.0f r1", "2.0B r1"},    // 4
    {"4.0E r3", "2.0B r1"},    // 5
    kReleaseBMinimum,          // 6
    kReleaseBMinimum,          // 7
    kReleaseBMinimum,          // 8
    kReleaseBMinimum,          // 9
    kReleaseBMinimum,          // 10
    kReleaseBMinimum,          // 11
    kStandardMinimum,          // 12
}};
// clang-format on

}  // namespace

TFirmwareVersion TFirmwareVersion::FromBytes(std::uint8_t Version, std::uint8_t Release,
                                             std::uint8_t Revision) {
  // Worked through: Version 0x40, Release 'e', Revision 3 gives {4, 0, 'E', 3}.
  return {Version >> 4, Version & 15, FoldRelease(static_cast<char>(Release)), Revision};
}

std::optional<TFirmwareVersion> ParseFirmwareVersion(std::string_view Text) {
  TFirmwareVersion version;
  // Worked through with "4.0E r10": main 4, ".", minor 0, letter 'E', " r", revision 10, then
  // nothing left, so it parses. With "4.0 r1" a space follows the minor number, so Release stays
  // 0.
  const std::optional<int> main = TakeNumber(Text);
  if (!main || !TakeText(Text, ".")) return std::nullopt;
  const std::optional<int> minor = TakeNumber(Text);
  if (!minor) return std::nullopt;
  if (!Text.empty() && Text.front() != ' ') {
    version.Release = FoldRelease(Text.front());
    Text.remove_prefix(1);
  }
  if (!TakeText(Text, " r")) return std::nullopt;
  const std::optional<int> revision = TakeNumber(Text);
  // A trailing character after the revision, as in "4.0E r1x", rejects the whole text.
  if (!revision || !Text.empty()) return std::nullopt;
  version.Main = *main;
  version.Minor = *minor;
  version.Revision = *revision;
  return version;
}

int CompareFirmwareVersions(const TFirmwareVersion& A, const TFirmwareVersion& B) {
  // The first field that differs decides the result; later fields are only consulted on a tie.
  if (const int main = Order(A.Main, B.Main)) return main;
  if (const int minor = Order(A.Minor, B.Minor)) return minor;
  // As bytes, so that a letter above 0x7F still sorts after the ASCII ones.
  if (const int release = Order(static_cast<unsigned char>(FoldRelease(A.Release)),
                                static_cast<unsigned char>(FoldRelease(B.Release))))
    return release;
  return Order(A.Revision, B.Revision);
}

TFirmwareMinimum FirmwareMinimumFor(int CustomisationCode) {
  // A negative code, or one past the table's end, gets the standard pair.
  if (CustomisationCode < 0 ||
      static_cast<std::size_t>(CustomisationCode) >= kMinimumByCustomisation.size())
    return kStandardMinimum;
  return kMinimumByCustomisation[static_cast<std::size_t>(CustomisationCode)];
}

}  // namespace trel
