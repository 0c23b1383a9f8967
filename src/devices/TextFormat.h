#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/Formatting.h"

namespace trel {

// printf-style formatting into a std::string, with '.' in numbers whatever
// the user's or the process's locale is. The identification texts are
// defined by printf formats ("%.5u", "%d.%d%s r0" ...), so keeping that form
// keeps them easy to compare with what the devices and files carry. A literal
// format is checked against its arguments when compiling; a format from a
// table goes in as RuntimeFormat(text). The same as FormatPlain, under the
// name the device code uses.
template <class... Args>
std::string StrFormat(TFormatString<std::type_identity_t<Args>...> format, const Args&... args) {
  return FormatPlain<Args...>(format, args...);
}

// Translation of a user-visible English source text through the program's
// message catalogue (the hook the application plugs in). Returns the text
// itself when no catalogue is loaded.
std::string Translate(const char* text);

// Upper-cased copy of an ASCII text (release letters and similar codes).
std::string UpperAscii(std::string_view text);

// Copy of at most `count` characters from position `start` (0-based); an
// out-of-range start yields an empty text. Header and date texts come from
// files, so slicing must never fail.
std::string SafeSlice(std::string_view text, std::size_t start, std::size_t count);

// Decimal text (optional sign) to a 32-bit integer; 0 when the text is empty,
// not a number or out of range. Numbers read from file headers go through it.
int StringToInt(std::string_view text);

}  // namespace trel
