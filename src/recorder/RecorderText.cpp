#include "recorder/RecorderText.h"

#include <array>
#include <cstdint>

namespace trel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

void AppendUtf8(std::string& Out, char32_t Code) {
  if (IsControl(Code)) Code = kReplacement;
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | Code >> 6);
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | Code >> 12);
    Out += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | Code >> 18);
    Out += static_cast<char>(0x80 | (Code >> 12 & 0x3F));
    Out += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// The length of the UTF-8 sequence at Text[At] and its code point; 0 when
// none starts there.
std::size_t Utf8Sequence(std::string_view Text, std::size_t At, char32_t& Code) {
  const auto lead = static_cast<std::uint8_t>(Text[At]);
  std::size_t extra = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    Code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, Code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, Code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, Code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (extra >= Text.size() - At) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(Text[At + k]);
    if ((next & 0xC0) != 0x80) return 0;
    Code = Code << 6 | (next & 0x3F);
  }
  if (Code < min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return extra + 1;
}

bool IsValidUtf8(std::string_view Text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < Text.size();) {
    const std::size_t length = Utf8Sequence(Text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string RecorderHeaderText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  if (IsValidUtf8(Text)) {
    char32_t code = 0;
    for (std::size_t at = 0; at < Text.size();) {
      const std::size_t length = Utf8Sequence(Text, at, code);
      if (IsControl(code))
        AppendUtf8(out, kReplacement);
      else
        out.append(Text.substr(at, length));
      at += length;
    }
    return out;
  }
  for (const char c : Text) {
    const auto byte = static_cast<std::uint8_t>(c);
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char32_t{byte});
  }
  return out;
}

}  // namespace trel
