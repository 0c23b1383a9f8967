/*
 * Implements floating-point variables that reach their bytes only through installed handlers, plus
 * the IEEE-754 byte-copy handlers for doubles and singles. A write is limited, checked for a
 * change, then encoded by the value-to-raw handler. If the encoder corrects the value, the bytes
 * are decoded again so the cached value matches what they carry, and any throw restores the
 * previous value. Parameters put their default straight into the cache. A single installs its
 * handlers in its constructor and so can encode its default at once. Each handler is a
 * function-local static, so installing one again yields the same object.
 */
#include "model/DoubleVariable.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "model/Formatting.h"
#include "model/VariableSupport.h"

namespace trel {

using variable_detail::kInt32Max;
using variable_detail::kInt32Min;
using variable_detail::OutOfRange;
using variable_detail::WholeNumberText;

namespace {

constexpr double kSingleEpsilon = 0.00001;

// An IEEE-754 value of the PC copied byte for byte, low byte first. The
// messages name the C++ type in lower case and the Pascal size in capitals,
// as they always have.
template <class TFloat>
struct TIeeeCopy;

template <>
struct TIeeeCopy<double> {
  using TBits = std::uint64_t;
  static constexpr const char* TypeName = "double";
  static constexpr const char* SizeName = "Double";
};

template <>
struct TIeeeCopy<float> {
  using TBits = std::uint32_t;
  static constexpr const char* TypeName = "single";
  static constexpr const char* SizeName = "Single";
};

template <class TFloat>
void IeeeRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData) {
  using TCopy = TIeeeCopy<TFloat>;
  // The span must hold exactly the type's size, 8 bytes for a double or 4 for a single, and any
  // other length throws before a byte is read.
  if (RawData.size() != sizeof(TFloat)) {
    throw EVariableError(std::string("Pointer conversion raw bytes to ") + TCopy::TypeName +
                         " can be performed only, when raw data length is equal to SizeOf(" +
                         TCopy::SizeName + ")");
  }
  typename TCopy::TBits bits = 0;
  // Byte i lands at bits 8i, so the bytes 00 00 80 3F assemble into the bit pattern 0x3F800000.
  for (std::size_t i = 0; i < RawData.size(); ++i) {
    bits |= static_cast<typename TCopy::TBits>(RawData[i]) << (8 * i);
  }
  // The decoded value goes through SetDoubleValue, which decides how it is stored, e.g. only in
  // the cache under the Decoding hold.
  Variable.SetDoubleValue(std::bit_cast<TFloat>(bits));
}

template <class TFloat>
void IeeeValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData) {
  using TCopy = TIeeeCopy<TFloat>;
  if (RawData.size() != sizeof(TFloat)) {
    throw EVariableError(std::string("Pointer conversion ") + TCopy::TypeName +
                         " to raw bytes can be performed only, when raw data length is equal to "
                         "SizeOf(" +
                         TCopy::SizeName + ")");
  }
  const double value = Variable.DoubleValue();
  // A double keeps the value through this cast. A single turns a finite value beyond its range
  // into an infinity, which the check below refuses, while NaN and infinities pass as they are.
  const auto narrowed = static_cast<TFloat>(value);
  // Only a single can be too narrow for the value.
  if (std::isfinite(value) && !std::isfinite(narrowed)) {
    throw EVariableError(OutOfRange(WholeNumberText(value), TCopy::SizeName));
  }
  const auto bits = std::bit_cast<typename TCopy::TBits>(narrowed);
  // Writes the pattern back low byte first, the mirror of the read above.
  for (std::size_t i = 0; i < RawData.size(); ++i) {
    RawData[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

// One handler object per conversion, so that installing it again is
// recognised as the handler already in place.
template <auto Conversion>
const TRawValueConversion& SharedHandler() {
  static const TRawValueConversion handler(Conversion);
  return handler;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDoubleVariable

TDoubleVariable::TDoubleVariable(std::string_view Name, std::string_view VarUnit,
                                 std::size_t DataLength, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%f", Local) {
  // Formats the starting value 0.0 so the text exists before any write.
  UpdateFormatted();
}

TDoubleVariable* TDoubleVariable::Create(TVariableList* AOwner, std::string_view Name,
                                         std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner, std::unique_ptr<TDoubleVariable>(
                           new TDoubleVariable(Name, VarUnit, DataLength, false)));
}

TDoubleVariable* TDoubleVariable::CreateLocal(TVariableList* AOwner, std::string_view Name,
                                              std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner, std::unique_ptr<TDoubleVariable>(
                           new TDoubleVariable(Name, VarUnit, DataLength, true)));
}

TDoubleVariable* TDoubleVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                              std::int32_t DefaultValue, std::string_view VarUnit,
                                              std::size_t DataLength) {
  // InitParam runs while the unique_ptr still owns the variable, so a throw there frees it.
  std::unique_ptr<TDoubleVariable> v(new TDoubleVariable(Name, VarUnit, DataLength, false));
  v->InitParam(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

TDoubleVariable* TDoubleVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                              double DefaultValue, std::string_view VarUnit,
                                              std::size_t DataLength) {
  std::unique_ptr<TDoubleVariable> v(new TDoubleVariable(Name, VarUnit, DataLength, false));
  v->InitParam(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

// No byte layout is known yet, so only the cached value takes the default.
// Every parameter belongs in settings files unless its owner says otherwise.
void TDoubleVariable::InitParam(std::int32_t DefaultValue) {
  SetVariableType(vtypeIntParam);
  // An integer default serves as both the integer and the double default.
  SetDefaults(DefaultValue, DefaultValue);
  SetPersistable(true);
  // Assigned directly rather than through SetDoubleValue, which, with no OnValueToRaw installed,
  // would throw for a writable variable.
  FValue = DefaultValue;
  UpdateFormatted();
}

void TDoubleVariable::InitParam(double DefaultValue) {
  SetVariableType(vtypeDoubleParam);
  // A double default leaves the integer default at 0.
  SetDefaults(0, DefaultValue);
  SetPersistable(true);
  FValue = DefaultValue;
  UpdateFormatted();
}

std::int32_t TDoubleVariable::IntValue() const {
  // NaN reads as 0; other values go through RoundHalfEven and are then clamped to the 32-bit
  // range, so 3e9 gives kInt32Max and -3e9 gives kInt32Min.
  if (std::isnan(FValue)) return 0;
  const double rounded = RoundHalfEven(FValue);
  if (rounded <= static_cast<double>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
  if (rounded >= static_cast<double>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
  return static_cast<std::int32_t>(rounded);
}

void TDoubleVariable::SetDoubleValue(double Value) {
  // While decoding, only the cache is set: no limiting, no change check, no encoding and no
  // notice, so decoding never writes the bytes back.
  if (Holds(TWriteHold::Decoding)) {
    FValue = Value;
    return;
  }
  bool clamped = false;
  // LimitedValue may move the value into range and reports that through clamped.
  Value = LimitedValue(Value, clamped);
  // A clamped write is told even when the value stays: whoever asked for
  // another value must show this one again.
  if (!ValueDiffers(Value) && !clamped) return;
  // Kept so that a failing encoder, or a missing one on a writable variable, leaves the old value
  // in place.
  const double previous = FValue;
  FValue = Value;
  bool corrected = clamped;
  if (OnValueToRaw() && !Holds(TWriteHold::KeepRawBytes)) {
    try {
      CallValueToRaw();
      // The encoder could not carry the value exactly; decoding again makes the cache the value
      // the bytes hold, and the notice becomes vcCorrected.
      if (TakeValueCorrected()) {
        corrected = true;
        DecodeRawData();  // the value the bytes now carry
      }
    } catch (...) {
      FValue = previous;
      throw;
    }
  } else if (!Holds(TWriteHold::KeepRawBytes) && !ReadOnly()) {
    if (Holds(TWriteHold::InstallingHandler))
      return;  // a handler is being installed: keep it cached
    FValue = previous;
    throw EVariableError(
        "Uncertain how to convert Double to array of bytes, please set OnValueToRaw event "
        "handler for variable: " +
        Name());
  }
  UpdateFormatted();
  // Clamped or re-decoded writes notify vcCorrected, and plain ones notify vcValue.
  NotifyChange(corrected ? vcCorrected : vcValue);
}

void TDoubleVariable::DecodeRawData() {
  if (OnRawToValue()) {
    CallRawToValue();
    return;
  }
  // Without a raw-to-value handler, decoding is skipped silently only while a handler is being
  // installed; otherwise it throws.
  if (Holds(TWriteHold::InstallingHandler)) return;
  throw EVariableError(
      "Uncertain how to convert array of bytes to Double, please set OnRawToValue event handler "
      "for variable: " +
      Name());
}

void TDoubleVariable::UpdateFormatted() {
  // The number is formatted with DisplayFormat (the constructor sets "%f") before
  // ApplyValueToString receives it.
  SetFormattedText(ApplyValueToString(FormatFloat(DisplayFormat(), FValue)));
}

void TDoubleVariable::DoubleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData) {
  IeeeRawToValue<double>(Variable, RawData);
}

void TDoubleVariable::DoubleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData) {
  IeeeValueToRaw<double>(Variable, RawData);
}

const TRawValueConversion& TDoubleVariable::DoubleRawToValueHandler() {
  return SharedHandler<&TDoubleVariable::DoubleRawToValue>();
}

const TRawValueConversion& TDoubleVariable::DoubleValueToRawHandler() {
  return SharedHandler<&TDoubleVariable::DoubleValueToRaw>();
}

// ---------------------------------------------------------------------------
// TSingleVariable

TSingleVariable::TSingleVariable(std::string_view Name, std::string_view VarUnit, bool Local)
    : TDoubleVariable(Name, VarUnit, sizeof(float), Local) {
  // Installed in the constructor, so every single, parameters included, has its 4-byte layout from
  // the start and CreateParam can encode the default.
  SetOnRawToValue(SingleRawToValueHandler());
  SetOnValueToRaw(SingleValueToRawHandler());
}

TSingleVariable* TSingleVariable::Create(TVariableList* AOwner, std::string_view Name,
                                         std::string_view VarUnit) {
  return Adopt(AOwner, std::unique_ptr<TSingleVariable>(new TSingleVariable(Name, VarUnit, false)));
}

TSingleVariable* TSingleVariable::CreateLocal(TVariableList* AOwner, std::string_view Name,
                                              std::string_view VarUnit) {
  return Adopt(AOwner, std::unique_ptr<TSingleVariable>(new TSingleVariable(Name, VarUnit, true)));
}

TSingleVariable* TSingleVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                              std::int32_t DefaultValue, std::string_view VarUnit) {
  std::unique_ptr<TSingleVariable> v(new TSingleVariable(Name, VarUnit, false));
  v->InitParam(DefaultValue);
  v->CallValueToRaw();  // its byte layout is known: the bytes carry the default
  return Adopt(AOwner, std::move(v));
}

TSingleVariable* TSingleVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                              double DefaultValue, std::string_view VarUnit) {
  std::unique_ptr<TSingleVariable> v(new TSingleVariable(Name, VarUnit, false));
  v->InitParam(DefaultValue);
  v->CallValueToRaw();
  return Adopt(AOwner, std::move(v));
}

bool TSingleVariable::ValueDiffers(double AValue) const {
  // Written as a negated <= so that a NaN on either side counts as a difference.
  return !(std::fabs(AValue - DoubleValue()) <= kSingleEpsilon);
}

void TSingleVariable::SingleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData) {
  IeeeRawToValue<float>(Variable, RawData);
}

void TSingleVariable::SingleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData) {
  IeeeValueToRaw<float>(Variable, RawData);
}

const TRawValueConversion& TSingleVariable::SingleRawToValueHandler() {
  return SharedHandler<&TSingleVariable::SingleRawToValue>();
}

const TRawValueConversion& TSingleVariable::SingleValueToRawHandler() {
  return SharedHandler<&TSingleVariable::SingleValueToRaw>();
}

}  // namespace trel
