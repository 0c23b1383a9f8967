#pragma once

// UTF-8 as the files the program reads from older programs and other
// machines need it: texts that may be UTF-8 or an 8-bit code page are told
// apart strictly, and code points are written back as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace trel {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Code as UTF-8 at the end of Out.
void AppendUtf8(std::string& Out, char32_t Code);

// The length of the UTF-8 sequence that starts at Text[At], with its code
// point in Code; 0 when none does. Strict: no overlong forms, no
// surrogates, nothing above U+10FFFF, so that a text in an 8-bit code page
// is not taken for UTF-8 by a lucky byte pair.
std::size_t Utf8Sequence(std::string_view Text, std::size_t At, char32_t& Code);

// Whether the whole text is strict UTF-8 (see Utf8Sequence).
bool IsValidUtf8(std::string_view Text);

}  // namespace trel
