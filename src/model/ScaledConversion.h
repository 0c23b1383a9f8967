#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/Variable.h"

namespace trel {

// What writing a value into raw bytes did to it.
enum class TConversionOutcome : std::uint8_t {
  Exact,      // the bytes read back as the value itself
  Rounded,    // the nearest step the bytes can carry (2.001 ms -> 374 ticks -> 2.0 ms)
  Saturated,  // beyond the raw range: the nearest raw value, or the disabled value
};

// What a value beyond the raw range does.
enum class TOutOfRange : std::uint8_t {
  Refuse,    // EVariableError; the bytes stay as they were
  Saturate,  // the nearest raw value at the bottom; at the top the disabled
             // value where there is one, else the highest raw value
};

// How a value goes back to raw units.
enum class TRoundBack : std::uint8_t {
  Round,  // to the nearest, halves to even
  Trunc,  // toward zero
};

// The usual device encoding of a physical value: a big-endian integer of 1,
// 2 or 4 bytes counting 1/Scale of Unit (187 timer ticks per millisecond,
// hundredths of a bar, 1024ths of 100 % above -100 %):
//
//   value = raw x Unit / Scale + Offset
//   raw   = Back((value - Offset) x Scale / Unit)
//
// Every raw value the device can send comes back unchanged after
// raw -> value -> raw, except where Decimals rounds the value for display
// (then several raw values show the same value, and that value comes back
// after value -> raw -> value).
//
// With AllOnesDisabled the all-ones raw value (0xFF, 0xFFFF; -1 when signed)
// means "disabled" and reads as the unsigned number itself (255, 65535), not
// scaled; it is no number, so a value whose raw form would be all ones is
// beyond the range.
//
// WireLength below Length: the device carries only that many low bytes (a
// signed byte sign-extended into a 16-bit raw value, an unsigned byte with a
// zero high byte), and the raw range is that of the wire.
//
// A value beyond the raw range is refused or saturated (OutOfRange, or the
// policy given); it never wraps.
struct TScaledConversion {
  std::uint8_t Length = 2;
  bool Signed = false;
  double Scale = 1.0;
  bool AllOnesDisabled = false;
  double Unit = 1.0;
  double Offset = 0.0;
  TRoundBack Back = TRoundBack::Round;
  std::int8_t Decimals = -1;    // the value is rounded to this many decimals; -1 not
  std::uint8_t WireLength = 0;  // 0: Length
  bool ReadingOnly = false;     // the device sends it; nothing writes it
  TOutOfRange OutOfRange = TOutOfRange::Refuse;

  // Raw values as numbers: signed rows read them as two's complement.
  std::int64_t MinRaw() const;
  std::int64_t MaxRaw() const;
  std::int64_t DisabledRaw() const;  // all ones: MaxRaw, or -1 when signed
  double DisabledValue() const;      // 255, 65535
  bool IsDisabledRaw(std::int64_t Raw) const { return AllOnesDisabled && Raw == DisabledRaw(); }

  // The lowest and highest values the raw range carries, the disabled value
  // left out: what a variable with this conversion is limited to.
  double MinValue() const;
  double MaxValue() const;

  // The value of a raw number, as shown (rounded to Decimals).
  double ValueOfRaw(std::int64_t Raw) const;
  // The value a raw number stands for before any rounding for display.
  double ExactValueOfRaw(std::int64_t Raw) const;

  struct TResult {
    std::int64_t Raw;
    TConversionOutcome Outcome;
  };
  // The raw number of Value; refuses (EVariableError) a value that is not a
  // number, and one beyond the raw range unless Policy saturates.
  TResult RawOfValue(double Value, TOutOfRange Policy) const;
  TResult RawOfValue(double Value) const { return RawOfValue(Value, OutOfRange); }

  // The same on big-endian bytes (exactly Length of them).
  std::int64_t ReadRaw(std::span<const std::uint8_t> RawData) const;
  void WriteRaw(std::int64_t Raw, std::span<std::uint8_t> RawData) const;
  double RawToValue(std::span<const std::uint8_t> RawData) const;
  TConversionOutcome ValueToRaw(double Value, std::span<std::uint8_t> RawData,
                                TOutOfRange Policy) const;
  TConversionOutcome ValueToRaw(double Value, std::span<std::uint8_t> RawData) const {
    return ValueToRaw(Value, RawData, OutOfRange);
  }

  // The shortest decimal text (with '.') that reads back through RawOfValue
  // to Raw itself, without saturating: what a settings file writes. Raw
  // 374 of 187 ticks per ms gives "2", raw 375 gives "2.005".
  std::string ShortestText(std::int64_t Raw) const;
  std::string ShortestText(std::span<const std::uint8_t> RawData) const;

  // Handlers for a variable of data length Length. A value the encoder
  // rounded or saturated is reported to the variable
  // (TVariable::NoteValueCorrected), which then reads it back from the bytes
  // and tells its listeners vcCorrected; OnCorrected, when given, hears of it
  // as well.
  using TCorrectionEvent = std::function<void(TVariable&, TConversionOutcome)>;
  TRawValueConversion RawToValueHandler() const;
  TRawValueConversion ValueToRawHandler() const { return ValueToRawHandler(OutOfRange, {}); }
  TRawValueConversion ValueToRawHandler(TOutOfRange Policy, TCorrectionEvent OnCorrected) const;
  // Installs both handlers on Variable (TVariable::SetRawConversion): a
  // parameter keeps its default and its bytes carry it. A reading-only
  // encoding installs no encoder. The variable's limits become those of the
  // raw range (MinValue..MaxValue, the disabled value allowed besides)
  // wherever none are given.
  void Install(TVariable& Variable) const { Install(Variable, OutOfRange, {}); }
  void Install(TVariable& Variable, TOutOfRange Policy, TCorrectionEvent OnCorrected = {}) const;
};

}  // namespace trel
