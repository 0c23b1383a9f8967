/*
 * Writes code points as UTF-8 and decodes it strictly; IsValidUtf8 walks a text one sequence at a
 * time through Utf8Sequence and stops at the first byte where no valid sequence starts.
 */
#include "model/Utf8.h"

#include <cstdint>

namespace trel {

// The byte count follows the code point's size: below 0x80 one byte, below 0x800 two, below
// 0x10000 three, else four. Example: U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& Out, char32_t Code) {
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

std::size_t Utf8Sequence(std::string_view Text, std::size_t At, char32_t& Code) {
  // At must be below Text.size(); the lead byte alone decides how many continuation bytes follow.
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
    // A continuation byte, or a lead byte of 0xF8 and above, starts no sequence.
    return 0;
  }
  // Text.size() - At bytes remain, the lead among them, so a sequence that would run past the end
  // gives 0.
  if (extra >= Text.size() - At) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(Text[At + k]);
    if ((next & 0xC0) != 0x80) return 0;
    Code = Code << 6 | (next & 0x3F);
  }
  // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below 0x80, and gives
  // 0.
  if (Code < min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return extra + 1;
}

// An empty text counts as valid.
bool IsValidUtf8(std::string_view Text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < Text.size();) {
    const std::size_t length = Utf8Sequence(Text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace trel
