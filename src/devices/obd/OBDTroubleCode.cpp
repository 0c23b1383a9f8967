/*
 * Converts OBD trouble codes between their two-byte packed form and their five-character text, in
 * both directions.
 */
#include "devices/obd/OBDTroubleCode.h"

#include "devices/TextFormat.h"

namespace trel {

namespace {

constexpr std::string_view kSystemLetters = "PCBU";
constexpr std::string_view kFirstDigits = "0123";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Index of c in the allowed characters, or npos; the code texts are
// upper-case only, so the search is case-sensitive.
std::size_t IndexIn(std::string_view allowed, char c) { return allowed.find(c); }

}  // namespace

std::string DecodeOBDTroubleCodes(std::uint8_t code0, std::uint8_t code1) {
  // Bits 7-6 of code0 pick the letter, bits 5-4 the first digit (0-3) and bits 3-0 the second
  // digit; code1's two nibbles are the last two digits. For example, 0x01 0x33 gives letter index
  // 0 and digits 0, 1, 3, 3.
  const std::string letter(1, kSystemLetters[code0 >> 6 & 0x03]);
  return StrFormat("%s%X%X%X%X", letter, static_cast<unsigned>(code0 >> 4 & 0x03),
                   static_cast<unsigned>(code0 & 0x0F), static_cast<unsigned>(code1 >> 4 & 0x0F),
                   static_cast<unsigned>(code1 & 0x0F));
}

std::string OBDTroubleCodeText(std::uint16_t Word) {
  return DecodeOBDTroubleCodes(static_cast<std::uint8_t>(Word >> 8),
                               static_cast<std::uint8_t>(Word & 0xFF));
}

std::uint16_t EncodeOBDTroubleCodes(std::string_view Code) {
  if (Code.size() != 5) return 0;
  const std::size_t letter = IndexIn(kSystemLetters, Code[0]);
  const std::size_t first = IndexIn(kFirstDigits, Code[1]);
  const std::size_t second = IndexIn(kHexDigits, Code[2]);
  const std::size_t third = IndexIn(kHexDigits, Code[3]);
  const std::size_t fourth = IndexIn(kHexDigits, Code[4]);
  // A single character outside its allowed set makes the whole text invalid and yields 0.
  for (const std::size_t index : {letter, first, second, third, fourth})
    if (index == std::string_view::npos) return 0;
  // Reverses the decode. For "U0073", letter 3, first 0 and second 0 give high = 192 (0xC0), and
  // low = 7*16 + 3 = 0x73, so the word is 0xC073.
  const std::size_t high = letter * 64 + first * 16 + second;
  return static_cast<std::uint16_t>(high * 256 + third * 16 + fourth);
}

}  // namespace trel
