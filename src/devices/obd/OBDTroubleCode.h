#pragma once

// The OBD client hands a trouble code over as one 16-bit word, the two bytes
// the car sent (SAE J2012 packing): the two top bits pick the system letter,
// the rest are four hexadecimal digits of which the first has only two bits.
// The screens and the description files name the code as text ("P0133").

#include <cstdint>
#include <string>
#include <string_view>

namespace trel {

// The text of the code in the two bytes: 0x01 0x33 -> "P0133", 0xC0 0x73 ->
// "U0073". Every pair of bytes gives a text.
std::string DecodeOBDTroubleCodes(std::uint8_t code0, std::uint8_t code1);
// The same for a whole word, high byte first as the client sends it.
std::string OBDTroubleCodeText(std::uint16_t Word);

// The word of a code text, the inverse of DecodeOBDTroubleCodes; 0 for a text
// that is no code (wrong length, a lower-case letter, a first digit above 3).
// 0 is also the word of "P0000", which the client uses for "no code".
std::uint16_t EncodeOBDTroubleCodes(std::string_view Code);

}  // namespace trel
