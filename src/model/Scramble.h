#pragma once

// The scrambling of the files the program ships its code lists in (the OBD
// trouble-code descriptions and the like). It only keeps the texts from being
// read or edited casually in the program folder; it is no protection. The
// same operation scrambles and unscrambles, so the build tool that writes the
// files and the program that reads them share this one function.

#include <cstddef>
#include <cstdint>
#include <span>

namespace trel {

// Every block of this many bytes starts its position count again.
inline constexpr std::size_t kScrambleBlockSize = 1024;
inline constexpr std::uint8_t kScrambleModulus = 0xFB;
inline constexpr std::uint8_t kScrambleByte = 0xA7;

// Byte i of each block is XORed with ((i + 1) % kScrambleModulus) ^
// kScrambleByte; applying it twice gives the original bytes back.
void ScrambleCodeFile(std::span<std::uint8_t> Data);

}  // namespace trel
