#pragma once

// The names and units of a recording's header as the program shows them.
// This program writes UTF-8; older programs wrote the 8-bit code page of
// the Windows machine they ran on, and a damaged file may hold any byte.
// Whatever the file holds, the text that comes out is valid UTF-8 without
// control characters, so a warning, a listing, a CSV header or a terminal
// never receives bytes it cannot show or that act on it.

#include <string>
#include <string_view>

namespace trel {

// Text that is valid UTF-8 (strictly: no overlong forms, no surrogates)
// as it is; any other as Windows-1252 (the code
// page of the Western European Windows the older programs mostly ran on:
// which one a file was written in cannot be known, and this one maps every
// byte to a character). A control character becomes U+FFFD either way.
std::string RecorderHeaderText(std::string_view Text);

}  // namespace trel
