#pragma once

// The marks by which the device tables name the encoding of a value on the
// wire (the "conversion" column of the parameter and layout tables). A
// variable declared with a mark gets that mark's raw <-> value handlers.

#include <cstdint>

#include "model/ScaledConversion.h"

namespace trel {

// clang-format off
enum class TConversionMark : std::uint8_t {
  None,  // the variable's own handling (integers as they are, texts, flags)
  U,     // unsigned integer as is
  S,     // 8-bit signed integer; back Round(value)
  SB,    // 16-bit signed variable carried as one signed byte on the wire
  T,     // 16-bit unsigned ticks / 187 ms; back Round(value x 187)
  TR,    // 0xFFFF -> 65535, else ticks / 187 to two decimals; back Trunc(value x 187),
         // one tick further where Trunc alone would show another value; capped at 0xFFFF
  TD,    // 0xFFFF -> 65535 (disabled), else ticks / 187; back Trunc(value x 187)
  TRD,   // 0xFFFF -> 65535, else signed ticks / 187 to two decimals; back as TR, uncapped
  TS,    // 16-bit signed ticks / 187 to two decimals; back Round(value x 187)
  C,     // 16-bit signed / 100; back Round(value x 100)
  CD,    // as C, with -1 (0xFFFF) -> 65535 (disabled)
  B100,  // byte / 100; back Round(value x 100)
  BD,    // as B100, with 255 -> 255 (disabled)
  M100,  // byte x 100; back Round(value / 100)
  M2,    // byte x 2; back Round(value / 2)
  M25,   // integer byte x 25; back integer division by 25
  L,     // byte x 5 / 255 V (reading only)
  MULT,  // 16-bit q: Round(q / 1024 x 100 - 100) percent; back Round((value / 100 + 1) x 1024)
  N,     // one byte on the wire, low byte of a 16-bit raw value; value raw / 100;
         // back Round(value x 100), which must fit the byte
  A,     // signed 16-bit / 1000 V (reading only)
};
// clang-format on

inline constexpr TConversionMark kConversionMarks[] = {
    TConversionMark::None, TConversionMark::U,    TConversionMark::S,  TConversionMark::SB,
    TConversionMark::T,    TConversionMark::TR,   TConversionMark::TD, TConversionMark::TRD,
    TConversionMark::TS,   TConversionMark::C,    TConversionMark::CD, TConversionMark::B100,
    TConversionMark::BD,   TConversionMark::M100, TConversionMark::M2, TConversionMark::M25,
    TConversionMark::L,    TConversionMark::MULT, TConversionMark::N,  TConversionMark::A,
};

// The mark as the tables write it ("TR"); "?" for a number outside the enum.
const char* ConversionMarkName(TConversionMark Mark);

// The encoding of a mark; null for None and U, which leave the variable's
// own handling.
const TScaledConversion* ConversionOf(TConversionMark Mark);

// Installs the mark's raw <-> value handlers on Variable (a parameter keeps
// its default), with the mark's own answer to a value beyond the raw range
// or the Policy given. None and U install nothing. Throws EVariableError for
// a mark the variable's class or width cannot carry: a different data
// length, whole-number variables for fractional values or a range they
// cannot hold, texts and flags, and a parameter on a reading-only mark.
void InstallConversion(TVariable& Variable, TConversionMark Mark);
void InstallConversion(TVariable& Variable, TConversionMark Mark, TOutOfRange Policy,
                       TScaledConversion::TCorrectionEvent OnCorrected = {});

}  // namespace trel
