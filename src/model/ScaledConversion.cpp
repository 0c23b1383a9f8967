/*
 * Converts between a big-endian raw integer and a scaled value, value = raw x Unit / Scale +
 * Offset, rounded to Decimals places when Decimals is 0 or more. One raw number can stand for
 * disabled and reads as DisabledValue, the all-ones pattern of Length bytes. RawOfValue runs the
 * formula backwards by rounding or truncating, then reports an exact, rounded or saturated result
 * or throws. ShortestText searches for the fewest decimals whose text converts back to the same
 * raw. Install copies the conversion into handlers and limits on a variable, so the variable does
 * not depend on this object afterwards.
 */
#include "model/ScaledConversion.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "model/Formatting.h"

namespace trel {

namespace {

void CheckLength(const TScaledConversion& Conv, std::size_t Size) {
  if (Size != Conv.Length) {
    // Every entry that takes bytes checks them against Length, so a conversion set up for one
    // width cannot be applied to another.
    throw EVariableError("Scaled conversion of " + std::to_string(Conv.Length) +
                         " raw bytes used on " + std::to_string(Size) + " bytes");
  }
}

// -0 shows as "-0"; a value of none is plain 0.
double NoNegativeZero(double Value) { return Value + 0.0; }

double RoundTo(double Value, int Decimals) {
  const double factor = std::pow(10.0, Decimals);
  // 0.125 to two decimals: 12.5 rounds to the even 12, giving 0.12.
  return NoNegativeZero(RoundHalfEven(Value * factor) / factor);
}

// Truncation toward zero of a product that stands for a whole number but
// carries the error of the division it came from (375 / 187 x 187 may give
// 374.99999999999994, which must stay 375).
double TruncWhole(double Value) {
  const double nearest = RoundHalfEven(Value);
  // Within a billionth of the value (and at least that absolute amount) the nearest whole number
  // is taken; otherwise 14.96 truncates to 14.
  if (std::fabs(Value - nearest) <= 1e-9 * std::fmax(1.0, std::fabs(Value))) return nearest;
  return std::trunc(Value);
}

// The values of the lowest and highest raw numbers, the disabled one left
// out; the lower of the two values may be either.
std::pair<double, double> EndValues(const TScaledConversion& Conv) {
  std::int64_t lo = Conv.MinRaw();
  std::int64_t hi = Conv.MaxRaw();
  // When the disabled raw is an end, the next raw inward stands for that end: one unsigned byte
  // whose 255 is disabled ends at 0 and 254.
  if (Conv.IsDisabledRaw(hi)) --hi;
  if (Conv.IsDisabledRaw(lo)) ++lo;
  return {Conv.ValueOfRaw(lo), Conv.ValueOfRaw(hi)};
}

std::string BytesText(unsigned Bytes) {
  return std::to_string(Bytes) + (Bytes == 1 ? " raw byte" : " raw bytes");
}

}  // namespace

std::int64_t TScaledConversion::MinRaw() const {
  const unsigned width = 8u * (WireLength ? WireLength : Length);
  // WireLength, when set, gives the range the raw must fit; two signed bytes give -32768 to 32767.
  return Signed ? -(std::int64_t{1} << (width - 1)) : 0;
}

std::int64_t TScaledConversion::MaxRaw() const {
  const unsigned width = 8u * (WireLength ? WireLength : Length);
  return Signed ? (std::int64_t{1} << (width - 1)) - 1 : (std::int64_t{1} << width) - 1;
}

std::int64_t TScaledConversion::DisabledRaw() const { return Signed ? -1 : MaxRaw(); }

double TScaledConversion::DisabledValue() const {
  // Length 2 gives 65535.
  return static_cast<double>((std::int64_t{1} << (8 * Length)) - 1);
}

double TScaledConversion::MinValue() const {
  const auto [low, high] = EndValues(*this);
  // With a negative Unit or Scale the lowest raw gives the highest value, hence fmin here and fmax
  // below.
  return std::fmin(low, high);
}

double TScaledConversion::MaxValue() const {
  const auto [low, high] = EndValues(*this);
  return std::fmax(low, high);
}

double TScaledConversion::ExactValueOfRaw(std::int64_t Raw) const {
  return NoNegativeZero(static_cast<double>(Raw) * Unit / Scale + Offset);
}

double TScaledConversion::ValueOfRaw(std::int64_t Raw) const {
  if (IsDisabledRaw(Raw)) return DisabledValue();
  const double value = ExactValueOfRaw(Raw);
  return Decimals >= 0 ? RoundTo(value, Decimals) : value;
}

TScaledConversion::TResult TScaledConversion::RawOfValue(double Value, TOutOfRange Policy) const {
  // The disabled value itself goes out as the disabled raw, before any range check.
  if (AllOnesDisabled && Value == DisabledValue())
    return {DisabledRaw(), TConversionOutcome::Exact};
  if (std::isnan(Value)) throw EVariableError("Value (" + FloatToText(Value) + ") is no number");
  const double scaled = (Value - Offset) * Scale / Unit;
  double raw = Back == TRoundBack::Round ? RoundHalfEven(scaled) : TruncWhole(scaled);
  const auto inRange = [&](double Raw) {
    return Raw >= static_cast<double>(MinRaw()) && Raw <= static_cast<double>(MaxRaw());
  };
  const auto numeric = [&](double Raw) {
    return inRange(Raw) && !IsDisabledRaw(static_cast<std::int64_t>(Raw));
  };
  // Truncating a value shown to two decimals can land on a raw value shown
  // one step nearer to zero (0.08 ms -> 14.96 -> 14 ticks, shown 0.07), or on
  // the disabled raw value (-0.01 ms -> -1.87 -> -1): one tick further keeps
  // what the fitter saw, so a value read and written back unchanged stays the
  // same on the device.
  if (Back == TRoundBack::Trunc && Decimals >= 0 && inRange(raw) &&
      (!numeric(raw) || ValueOfRaw(static_cast<std::int64_t>(raw)) != RoundTo(Value, Decimals))) {
    raw += Value < 0 ? -1.0 : 1.0;
  }
  // Exact only when the raw reads back as exactly the value asked for; a value between two steps
  // comes back Rounded.
  if (numeric(raw)) {
    const auto whole = static_cast<std::int64_t>(raw);
    return {whole,
            ValueOfRaw(whole) == Value ? TConversionOutcome::Exact : TConversionOutcome::Rounded};
  }
  if (Policy == TOutOfRange::Refuse) {
    // A raw inside the range that is not numeric can only be the disabled one.
    if (inRange(raw)) {  // the all-ones raw value
      throw EVariableError("Value (" + FloatToText(Value) + ") would be sent as \"disabled\" (" +
                           FloatToText(DisabledValue()) + ")");
    }
    throw EVariableError("Value (" + FloatToText(Value) + ") does not fit in " +
                         BytesText(WireLength ? WireLength : Length));
  }
  // When saturating, a raw below the range gives MinRaw. One above it, or on the disabled raw,
  // gives the disabled raw when AllOnesDisabled is set, else MaxRaw.
  if (raw < static_cast<double>(MinRaw())) return {MinRaw(), TConversionOutcome::Saturated};
  if (AllOnesDisabled) return {DisabledRaw(), TConversionOutcome::Saturated};
  return {MaxRaw(), TConversionOutcome::Saturated};
}

std::int64_t TScaledConversion::ReadRaw(std::span<const std::uint8_t> RawData) const {
  CheckLength(*this, RawData.size());
  std::uint64_t bits = 0;
  for (std::uint8_t b : RawData) bits = (bits << 8) | b;
  auto raw = static_cast<std::int64_t>(bits);
  const unsigned width = 8u * Length;
  // Sign extension by subtraction: FF FE as two signed bytes is 65534 - 65536 = -2.
  if (Signed && (bits & (std::uint64_t{1} << (width - 1)))) raw -= std::int64_t{1} << width;
  return raw;
}

void TScaledConversion::WriteRaw(std::int64_t Raw, std::span<std::uint8_t> RawData) const {
  CheckLength(*this, RawData.size());
  const auto bits = static_cast<std::uint64_t>(Raw);
  for (std::size_t i = 0; i < RawData.size(); ++i) {
    RawData[RawData.size() - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

double TScaledConversion::RawToValue(std::span<const std::uint8_t> RawData) const {
  return ValueOfRaw(ReadRaw(RawData));
}

TConversionOutcome TScaledConversion::ValueToRaw(double Value, std::span<std::uint8_t> RawData,
                                                 TOutOfRange Policy) const {
  // Checked first, so a wrong span is reported before any value error.
  CheckLength(*this, RawData.size());
  const TResult result = RawOfValue(Value, Policy);
  WriteRaw(result.Raw, RawData);
  return result.Outcome;
}

std::string TScaledConversion::ShortestText(std::span<const std::uint8_t> RawData) const {
  return ShortestText(ReadRaw(RawData));
}

std::string TScaledConversion::ShortestText(std::int64_t Raw) const {
  if (IsDisabledRaw(Raw)) return FloatToText(DisabledValue());
  const double exact = ExactValueOfRaw(Raw);
  const auto readsBack = [&](const std::string& Text) {
    double value = 0;
    if (!TryParseDouble(Text, '.', value)) return false;
    const TResult back = RawOfValue(value, TOutOfRange::Saturate);
    // A text counts only if it converts back to this very raw without saturating.
    return back.Raw == Raw && back.Outcome != TConversionOutcome::Saturated;
  };
  // The two texts of each length next to the value, fewest decimals first;
  // of two that both read back, the nearer.
  for (int decimals = 0; decimals <= 17; ++decimals) {
    const double factor = std::pow(10.0, decimals);
    const double steps = exact * factor;
    std::string best;
    double bestDistance = 0;
    // Take raw 123 with Unit 1, Scale 10, Offset 0, rounding back: 12 and 13 give raw 120 and 130,
    // so no whole number serves, and one decimal gives 12.3.
    for (double candidate : {std::floor(steps), std::ceil(steps)}) {
      const double value = NoNegativeZero(candidate / factor);
      const std::string text = FormatPlain("%.*f", decimals, value);
      if (!readsBack(text)) continue;
      const double distance = std::fabs(value - exact);
      if (best.empty() || distance < bestDistance) {
        best = text;
        bestDistance = distance;
      }
    }
    if (!best.empty()) return best;
  }
  // When no text of up to 17 decimals reads back, the exact value is shown.
  return FloatToText(exact);
}

TRawValueConversion TScaledConversion::RawToValueHandler() const {
  // Copied by value, so the handler outlives this object.
  const TScaledConversion conv = *this;
  return [conv](TVariable& Variable, std::span<std::uint8_t> RawData) {
    Variable.SetDoubleValue(conv.RawToValue(RawData));
  };
}

TRawValueConversion TScaledConversion::ValueToRawHandler(TOutOfRange Policy,
                                                         TCorrectionEvent OnCorrected) const {
  const TScaledConversion conv = *this;
  return [conv, Policy, OnCorrected](TVariable& Variable, std::span<std::uint8_t> RawData) {
    const TConversionOutcome outcome = conv.ValueToRaw(Variable.DoubleValue(), RawData, Policy);
    if (outcome == TConversionOutcome::Exact) return;
    // Any outcome other than Exact marks the variable as corrected; the optional callback then
    // hears which outcome it was.
    Variable.NoteValueCorrected();
    if (OnCorrected) OnCorrected(Variable, outcome);
  };
}

void TScaledConversion::Install(TVariable& Variable, TOutOfRange Policy,
                                TCorrectionEvent OnCorrected) const {
  // A reading-only conversion installs an empty value-to-raw handler, so writes do not touch the
  // bytes.
  Variable.SetRawConversion(
      RawToValueHandler(),
      ReadingOnly ? TRawValueConversion() : ValueToRawHandler(Policy, std::move(OnCorrected)));
  Variable.SetCarriedLimits(
      MinValue(), MaxValue(),
      AllOnesDisabled ? DisabledValue() : std::numeric_limits<double>::quiet_NaN());
  // The variable keeps its own shared copy of the conversion.
  Variable.SetScaledConversion(std::make_shared<const TScaledConversion>(*this));
}

}  // namespace trel
