#include "model/ScaledConversion.h"

#include <cmath>
#include <string>

#include "model/Formatting.h"

namespace trel {

namespace {

void CheckLength(const TScaledConversion& Conv, std::size_t Size) {
  if (Size != Conv.Length) {
    throw EVariableError("Scaled conversion of " + std::to_string(Conv.Length) +
                         " raw bytes used on " + std::to_string(Size) + " bytes");
  }
}

bool AllOnes(std::span<const std::uint8_t> RawData) {
  for (std::uint8_t b : RawData) {
    if (b != 0xFF) return false;
  }
  return true;
}

}  // namespace

std::int64_t TScaledConversion::MinRaw() const {
  return Signed ? -(std::int64_t{1} << (8 * Length - 1)) : 0;
}

std::int64_t TScaledConversion::MaxRaw() const {
  return Signed ? (std::int64_t{1} << (8 * Length - 1)) - 1 : (std::int64_t{1} << (8 * Length)) - 1;
}

double TScaledConversion::DisabledValue() const {
  return static_cast<double>((std::int64_t{1} << (8 * Length)) - 1);
}

double TScaledConversion::RawToValue(std::span<const std::uint8_t> RawData) const {
  CheckLength(*this, RawData.size());
  if (AllOnesDisabled && AllOnes(RawData)) return DisabledValue();
  std::uint64_t bits = 0;
  for (std::uint8_t b : RawData) bits = (bits << 8) | b;
  std::int64_t raw = static_cast<std::int64_t>(bits);
  const unsigned width = 8u * Length;
  if (Signed && (bits & (std::uint64_t{1} << (width - 1)))) raw -= std::int64_t{1} << width;
  return static_cast<double>(raw) / Scale;
}

void TScaledConversion::ValueToRaw(double Value, std::span<std::uint8_t> RawData) const {
  CheckLength(*this, RawData.size());
  std::uint64_t bits = 0;
  if (AllOnesDisabled && Value == DisabledValue()) {
    bits = static_cast<std::uint64_t>(MaxRaw() - MinRaw());  // all ones
  } else {
    const double raw = RoundHalfEven(Value * Scale);
    if (!(raw >= static_cast<double>(MinRaw()) && raw <= static_cast<double>(MaxRaw()))) {
      throw EVariableError("Value (" + FloatToText(Value) + ") does not fit in " +
                           std::to_string(Length) + " raw bytes");
    }
    bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(raw));
  }
  for (std::size_t i = 0; i < RawData.size(); ++i) {
    RawData[RawData.size() - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

TRawValueConversion TScaledConversion::RawToValueHandler() const {
  const TScaledConversion conv = *this;
  return [conv](TVariable& Variable, std::span<std::uint8_t> RawData) {
    Variable.SetDoubleValue(conv.RawToValue(RawData));
  };
}

TRawValueConversion TScaledConversion::ValueToRawHandler() const {
  const TScaledConversion conv = *this;
  return [conv](TVariable& Variable, std::span<std::uint8_t> RawData) {
    conv.ValueToRaw(Variable.DoubleValue(), RawData);
  };
}

void TScaledConversion::Install(TVariable& Variable) const {
  Variable.SetRawConversion(RawToValueHandler(), ValueToRawHandler());
}

}  // namespace trel
