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

}  // namespace

// ---------------------------------------------------------------------------
// TDoubleVariable

TDoubleVariable::TDoubleVariable(std::string_view Name, std::string_view VarUnit,
                                 std::size_t DataLength, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%f", Local) {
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
  SetDefaults(DefaultValue, DefaultValue);
  SetPersistable(true);
  FValue = DefaultValue;
  UpdateFormatted();
}

void TDoubleVariable::InitParam(double DefaultValue) {
  SetVariableType(vtypeDoubleParam);
  SetDefaults(0, DefaultValue);
  SetPersistable(true);
  FValue = DefaultValue;
  UpdateFormatted();
}

std::int32_t TDoubleVariable::IntValue() const {
  if (std::isnan(FValue)) return 0;
  const double rounded = RoundHalfEven(FValue);
  if (rounded <= static_cast<double>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
  if (rounded >= static_cast<double>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
  return static_cast<std::int32_t>(rounded);
}

void TDoubleVariable::SetDoubleValue(double Value) {
  if (Decoding()) {
    FValue = Value;
    return;
  }
  if (!ValueDiffers(Value)) return;
  const double previous = FValue;
  FValue = Value;
  if (OnValueToRaw() && !SkipValueToRaw()) {
    try {
      CallValueToRaw();
    } catch (...) {
      FValue = previous;
      throw;
    }
  } else if (!SkipValueToRaw() && !ReadOnly()) {
    if (ChangeInProgress()) return;  // a handler is being installed: keep it cached
    FValue = previous;
    throw EVariableError(
        "Uncertain how to convert Double to array of bytes, please set OnValueToRaw event "
        "handler for variable: " +
        Name());
  }
  UpdateFormatted();
  NotifyChange(vcValue);
}

void TDoubleVariable::DecodeRawData() {
  if (OnRawToValue()) {
    CallRawToValue();
    return;
  }
  if (ChangeInProgress()) return;
  throw EVariableError(
      "Uncertain how to convert array of bytes to Double, please set OnRawToValue event handler "
      "for variable: " +
      Name());
}

void TDoubleVariable::UpdateFormatted() {
  SetFormattedText(ApplyValueToString(FormatFloat(DisplayFormat(), FValue)));
}

void TDoubleVariable::DoubleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData) {
  if (RawData.size() != sizeof(double)) {
    throw EVariableError(
        "Pointer conversion raw bytes to double can be performed only, when raw data length is "
        "equal to SizeOf(Double)");
  }
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < RawData.size(); ++i) bits |= std::uint64_t{RawData[i]} << (8 * i);
  Variable.SetDoubleValue(std::bit_cast<double>(bits));
}

void TDoubleVariable::DoubleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData) {
  if (RawData.size() != sizeof(double)) {
    throw EVariableError(
        "Pointer conversion double to raw bytes can be performed only, when raw data length is "
        "equal to SizeOf(Double)");
  }
  const auto bits = std::bit_cast<std::uint64_t>(Variable.DoubleValue());
  for (std::size_t i = 0; i < RawData.size(); ++i) {
    RawData[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

const TRawValueConversion& TDoubleVariable::DoubleRawToValueHandler() {
  static const TRawValueConversion handler(&TDoubleVariable::DoubleRawToValue);
  return handler;
}

const TRawValueConversion& TDoubleVariable::DoubleValueToRawHandler() {
  static const TRawValueConversion handler(&TDoubleVariable::DoubleValueToRaw);
  return handler;
}

// ---------------------------------------------------------------------------
// TSingleVariable

TSingleVariable::TSingleVariable(std::string_view Name, std::string_view VarUnit, bool Local)
    : TDoubleVariable(Name, VarUnit, sizeof(float), Local) {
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

bool TSingleVariable::ValueDiffers(double AValue) const {
  return !(std::fabs(AValue - DoubleValue()) <= kSingleEpsilon);
}

void TSingleVariable::SingleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData) {
  if (RawData.size() != sizeof(float)) {
    throw EVariableError(
        "Pointer conversion raw bytes to single can be performed only, when raw data length is "
        "equal to SizeOf(Single)");
  }
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < RawData.size(); ++i) bits |= std::uint32_t{RawData[i]} << (8 * i);
  Variable.SetDoubleValue(std::bit_cast<float>(bits));
}

void TSingleVariable::SingleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData) {
  if (RawData.size() != sizeof(float)) {
    throw EVariableError(
        "Pointer conversion single to raw bytes can be performed only, when raw data length is "
        "equal to SizeOf(Single)");
  }
  const double value = Variable.DoubleValue();
  const auto single = static_cast<float>(value);
  if (std::isfinite(value) && !std::isfinite(single)) {
    throw EVariableError(OutOfRange(WholeNumberText(value), "Single"));
  }
  const auto bits = std::bit_cast<std::uint32_t>(single);
  for (std::size_t i = 0; i < RawData.size(); ++i) {
    RawData[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

const TRawValueConversion& TSingleVariable::SingleRawToValueHandler() {
  static const TRawValueConversion handler(&TSingleVariable::SingleRawToValue);
  return handler;
}

const TRawValueConversion& TSingleVariable::SingleValueToRawHandler() {
  static const TRawValueConversion handler(&TSingleVariable::SingleValueToRaw);
  return handler;
}

}  // namespace trel
