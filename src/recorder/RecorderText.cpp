#include "recorder/RecorderText.h"

#include <array>
#include <cstdint>

#include "model/Utf8.h"

namespace trel {
namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep
// their Latin-1 meaning (C1 controls), as Windows itself converts them.
// clang-format off
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// clang-format on

bool IsControl(char32_t Code) { return Code < 0x20 || (Code >= 0x7F && Code < 0xA0); }

}  // namespace

std::string RecorderHeaderText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  if (IsValidUtf8(Text)) {
    char32_t code = 0;
    for (std::size_t at = 0; at < Text.size();) {
      const std::size_t length = Utf8Sequence(Text, at, code);
      if (IsControl(code))
        AppendUtf8(out, kReplacementCharacter);
      else
        out.append(Text.substr(at, length));
      at += length;
    }
    return out;
  }
  for (const char c : Text) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t code = byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
    AppendUtf8(out, IsControl(code) ? kReplacementCharacter : code);
  }
  return out;
}

}  // namespace trel
