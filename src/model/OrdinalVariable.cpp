/*
 * Integer variables on TVariable: a write passes through Limited (the carried limits, made whole
 * when clamped), then the width's range, then Store, which caches the value, writes the raw bytes
 * through a value-to-raw handler or as a big-endian integer, refreshes the text and notifies.
 * DecodeRawData goes the other way, through the raw-to-value handler when one is installed. While
 * the Decoding hold is on, limits, byte writing and notification are skipped, so a decode only
 * sets FValue.
 */
#include "model/OrdinalVariable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/Formatting.h"
#include "model/VariableSupport.h"

namespace trel {

using variable_detail::Num;
using variable_detail::OutOfRange;
using variable_detail::WholeNumberText;

// ---------------------------------------------------------------------------
// TOrdinalVariable

TOrdinalVariable::TOrdinalVariable(std::string_view Name, std::string_view VarUnit,
                                   std::size_t DataLength, bool Signed, TRange Range, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%d", Local), FSigned(Signed), FRange(Range) {
  // The width's range becomes the carried limits, with NaN as the disabled value, meaning none.
  SetCarriedLimits(static_cast<double>(Range.Min), static_cast<double>(Range.Max),
                   std::numeric_limits<double>::quiet_NaN());
  UpdateFormatted();
}

void TOrdinalVariable::CheckRange(std::int64_t Value, std::string_view Text) const {
  if (Value < FRange.Min || Value > FRange.Max) throw EVariableError(OutOfRange(Text, FRange.Name));
}

TRawData TOrdinalVariable::Encode(std::int32_t Value) const {
  const auto bits = static_cast<std::uint32_t>(Value);
  TRawData bytes(DataLength());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Lowest byte last, and bits beyond DataLength are dropped, so -2 on two bytes becomes FF FE.
    bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  return bytes;
}

void TOrdinalVariable::DecodeRawData() {
  if (OnRawToValue()) {
    CallRawToValue();
    return;
  }
  std::uint32_t bits = 0;
  for (std::uint8_t b : RawData()) bits = (bits << 8) | b;
  const unsigned width = static_cast<unsigned>(DataLength()) * 8;
  // Sign extension: two bytes FF FE give 0xFFFE, whose top bit fills the upper 16 bits, so FValue
  // is -2. Four bytes need none, and a shift by 32 would be undefined.
  if (FSigned && width < 32 && (bits & (1u << (width - 1)))) bits |= ~0u << width;
  FValue = static_cast<std::int32_t>(bits);
}

double TOrdinalVariable::Limited(double Value, bool& Clamped) const {
  if (Holds(TWriteHold::Decoding)) return Value;  // the device's value is what it is
  const double value = LimitedValue(Value, Clamped);
  // With a Minimum() of 2.5, a value clamped to it becomes 3; clamped to a maximum of 7.5, it
  // becomes 7.
  if (!Clamped) return value;
  // A limit between two whole numbers: the nearest one inside.
  return value == Minimum() ? std::ceil(value) : std::floor(value);
}

void TOrdinalVariable::SetIntValue(std::int32_t Value) {
  bool clamped = false;
  const double value = Limited(Value, clamped);
  const auto whole = static_cast<std::int64_t>(value);
  CheckRange(whole, Num(whole));
  Store(static_cast<std::int32_t>(whole), clamped);
}

void TOrdinalVariable::SetDoubleValue(double Value) {
  bool clamped = false;
  const double rounded = Limited(RoundHalfEven(Value), clamped);
  // The negated test refuses NaN too, since NaN fails both comparisons; by now 2.5 has rounded to
  // 2 and 3.5 to 4.
  if (!(rounded >= static_cast<double>(FRange.Min) && rounded <= static_cast<double>(FRange.Max))) {
    throw EVariableError(OutOfRange(WholeNumberText(rounded), FRange.Name));
  }
  Store(static_cast<std::int32_t>(rounded), clamped);
}

void TOrdinalVariable::Store(std::int32_t Value, bool Clamped) {
  if (Holds(TWriteHold::Decoding)) {
    FValue = Value;
    return;
  }
  // A clamped write is told even when the value stays: whoever asked for
  // another value must show this one again.
  if (Value == FValue && !Clamped) return;
  // Kept so that a handler that throws leaves the old value in place.
  const std::int32_t previous = FValue;
  FValue = Value;
  bool corrected = Clamped;
  try {
    if (OnValueToRaw() && !Holds(TWriteHold::KeepRawBytes)) {
      CallValueToRaw();
      // When the handler could not carry the value exactly, the bytes are decoded back so FValue
      // matches what will be sent.
      if (TakeValueCorrected()) {
        corrected = true;
        DecodeRawData();  // the value the bytes now carry
      }
    } else if (!Holds(TWriteHold::KeepRawBytes) && !OnRawToValue()) {
      // Plain encoding happens only with no conversion handler; with a raw-to-value handler alone,
      // the bytes stay as they are.
      TVariable::SetRawData(Encode(Value), vcRawData, false);
    }
  } catch (...) {
    FValue = previous;
    throw;
  }
  UpdateFormatted();
  NotifyChange(corrected ? vcCorrected : vcValue);
}

void TOrdinalVariable::UpdateFormatted() {
  SetFormattedText(ApplyValueToString(FormatInt(DisplayFormat(), FValue)));
}

void TOrdinalVariable::InitParam(std::int32_t DefaultValue) {
  SetVariableType(vtypeIntParam);
  SetDefaults(DefaultValue, DefaultValue);
  SetPersistable(true);
  SetIntValue(DefaultValue);
}

void TOrdinalVariable::InitParam(double DefaultValue) {
  SetVariableType(vtypeDoubleParam);
  SetDefaults(0, DefaultValue);
  SetPersistable(true);
  SetDoubleValue(DefaultValue);
}

}  // namespace trel
