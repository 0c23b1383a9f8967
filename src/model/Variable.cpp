#include "model/Variable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "model/Formatting.h"
#include "model/Translator.h"
#include "model/VariableList.h"

namespace trel {

namespace {

// Sets a flag for a scope and puts the previous state back, also on errors.
class TFlagScope {
 public:
  TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FPrevious(Flag) { FFlag = Value; }
  ~TFlagScope() { FFlag = FPrevious; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
  bool FPrevious;
};

constexpr std::size_t kMaxDataLength = 65535;
constexpr double kSingleEpsilon = 0.00001;
constexpr double kDefaultEpsilon = 0.001;

std::string Num(std::int64_t Value) { return std::to_string(Value); }

std::string OutOfRange(std::string_view ValueText, std::string_view RangeName) {
  return "Value (" + std::string(ValueText) + ") out of " + std::string(RangeName) + " range";
}

std::string WholeNumberText(double Value) { return FormatFloat("%.0f", Value, '.'); }

std::size_t Utf8CharCount(std::string_view Text) {
  return static_cast<std::size_t>(
      std::count_if(Text.begin(), Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::uint64_t NextHandlerId() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// ---------------------------------------------------------------------------
// TVariable

TVariable::TVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                     std::string_view DisplayFormat, bool Local) {
  const std::size_t colon = Name.find(':');
  if (colon != std::string_view::npos) {
    FSection = Name.substr(0, colon);
    FName = Name.substr(colon + 1);
  } else {
    FName = Name;
  }
  FVarUnit = VarUnit;
  FDblUnit = VarUnit;
  FVarDesc = FName;
  if (DataLength == 0) throw EVariableError("DataLength too low: " + Num(0));
  if (DataLength > kMaxDataLength) {
    throw EVariableError("DataLength too high: " + Num(static_cast<std::int64_t>(DataLength)));
  }
  FRawData.assign(DataLength, 0);
  FDisplayFormat = DisplayFormat;
  FLocalVariable = Local;
}

TVariable::~TVariable() = default;

void TVariable::AttachToOwner(TVariableList* AOwner, TVariable* Variable) {
  if (AOwner) AOwner->Add(Variable);
}

TAtomicSection& TVariable::AtomicSection() {
  static TAtomicSection section("variables", TAtomicSection::RankVariables);
  return section;
}

void TVariable::SetText(std::string& Field, std::string_view Value, TVariableStringChange Change) {
  if (Field == Value) return;
  Field = Value;
  if (FOnStringChange) {
    const TVariableStringEvent handler = FOnStringChange;
    handler(*this, Change);
  }
}

void TVariable::SetVarDesc(std::string_view Value) { SetText(FVarDesc, Value, vstrDesc); }
void TVariable::SetVarHint(std::string_view Value) { SetText(FVarHint, Value, vstrHint); }
void TVariable::SetVarExtra(std::string_view Value) { SetText(FVarExtra, Value, vstrExtra); }
void TVariable::SetDblUnit(std::string_view Value) { SetText(FDblUnit, Value, vstrDblStr); }
void TVariable::SetDblDesc(std::string_view Value) { SetText(FDblDesc, Value, vstrDblStr); }
void TVariable::SetDblHint(std::string_view Value) { SetText(FDblHint, Value, vstrDblStr); }
void TVariable::SetDblExtra(std::string_view Value) { SetText(FDblExtra, Value, vstrDblStr); }

void TVariable::SetDisplayFormat(std::string_view Value) {
  if (FDisplayFormat == Value) return;
  FDisplayFormat = Value;
  UpdateFormatted();
}

void TVariable::SetCustomFormatting(std::string_view Format, TValueToStringConversion Handler) {
  const bool changed = FDisplayFormat != Format || !(FOnValueToString == Handler);
  FDisplayFormat = Format;
  FOnValueToString = std::move(Handler);
  if (changed) UpdateFormatted();
}

std::string TVariable::ApplyValueToString(std::string Text) {
  if (FOnValueToString) {
    const TValueToStringConversion handler = FOnValueToString;
    handler(*this, Text);
  }
  return Text;
}

void TVariable::SetRawData(std::span<const std::uint8_t> Value, TVariableReasonChange Reason,
                           bool Notify) {
  if (Value.size() != FRawData.size()) {
    throw EVariableError("Internal data size (" + Num(static_cast<std::int64_t>(FRawData.size())) +
                         ") and passed data size (" + Num(static_cast<std::int64_t>(Value.size())) +
                         ") do not match");
  }
  const bool changed = !std::equal(Value.begin(), Value.end(), FRawData.begin());
  // Steady readings end here: no decoding, no text, no listeners woken.
  if (!changed && Reason != vcCopyRefresh) return;
  TRawData previous;
  if (changed) {
    previous = FRawData;
    std::copy(Value.begin(), Value.end(), FRawData.begin());
  }
  try {
    DecodeRawData();
  } catch (...) {
    if (changed) FRawData = std::move(previous);
    throw;
  }
  UpdateFormatted();
  if (Notify) NotifyChange(Reason == vcCopyRefresh ? vcCopyData : Reason);
}

bool TVariable::RawDataContainsOnly(std::uint8_t Pattern) const {
  return std::all_of(FRawData.begin(), FRawData.end(),
                     [&](std::uint8_t b) { return b == Pattern; });
}

void TVariable::RawDataFillWith(std::uint8_t Pattern) {
  const TRawData filled(FRawData.size(), Pattern);
  SetRawData(filled, vcRawData, true);
}

void TVariable::NotifyChange(TVariableReasonChange Reason) {
  // Copies: a listener may replace the handlers while it runs.
  if (FOnChange) {
    const TVariableReasonEvent handler = FOnChange;
    handler(*this, Reason);
  }
  if (FOnAfterChange) {
    const TVariableEvent handler = FOnAfterChange;
    handler(*this);
  }
}

void TVariable::CallRawToValue() {
  const TFlagScope decoding(FDecoding, true);
  const TRawValueConversion handler = FOnRawToValue;
  handler(*this, std::span<std::uint8_t>(FRawData));
}

void TVariable::CallValueToRaw() {
  const TRawData saved = FRawData;
  const TRawValueConversion handler = FOnValueToRaw;
  try {
    handler(*this, std::span<std::uint8_t>(FRawData));
  } catch (...) {
    FRawData = saved;
    throw;
  }
}

void TVariable::SetOnRawToValue(TRawValueConversion Handler) {
  if (Handler == FOnRawToValue) return;
  {
    const TFlagScope installing(FChangeInProgress, true);
    FOnRawToValue = std::move(Handler);
    if (FOnRawToValue) CallRawToValue();
    UpdateFormatted();
  }
  UpdateFormatted();
}

void TVariable::SetOnValueToRaw(TRawValueConversion Handler) {
  if (Handler == FOnValueToRaw) return;
  {
    const TFlagScope installing(FChangeInProgress, true);
    FOnValueToRaw = std::move(Handler);
    if (FOnValueToRaw && !FSkipValueToRaw) CallValueToRaw();
  }
  UpdateFormatted();
}

void TVariable::SetRawConversion(TRawValueConversion RawToValue, TRawValueConversion ValueToRaw) {
  if (ReadOnly()) {
    SetOnRawToValue(std::move(RawToValue));
    SetOnValueToRaw(std::move(ValueToRaw));
    return;
  }
  // Decoding the bytes first would read the zeros a new parameter starts
  // with over its default.
  if (RawToValue == FOnRawToValue && ValueToRaw == FOnValueToRaw) return;
  TRawValueConversion previousDecoder = std::exchange(FOnRawToValue, std::move(RawToValue));
  TRawValueConversion previousEncoder = std::exchange(FOnValueToRaw, std::move(ValueToRaw));
  if (FOnValueToRaw) {
    try {
      const TFlagScope installing(FChangeInProgress, true);
      CallValueToRaw();
    } catch (...) {
      FOnRawToValue = std::move(previousDecoder);
      FOnValueToRaw = std::move(previousEncoder);
      throw;
    }
  }
  UpdateFormatted();
}

void TVariable::SetOnValueToString(TValueToStringConversion Handler) {
  FOnValueToString = std::move(Handler);
  UpdateFormatted();
}

void TVariable::Clear(bool Notify) {
  const TRawData zeros(FRawData.size(), 0);
  SetRawData(zeros, vcRawData, false);
  FDirty = false;
  if (Notify) NotifyChange(vcInternal);
}

void TVariable::RaiseNoDefault() const {
  throw EVariableError("Variable \"" + FName +
                       "\" has no default data, use CreateParam constructor first");
}

void TVariable::RaiseUnknownType() const {
  throw EVariableError("Variable \"" + FName + "\" has unknown VariableType (" +
                       Num(FVariableType) + ")");
}

void TVariable::ResetDefault(bool Notify) {
  switch (FVariableType) {
    case vtypeReadOnly:
      RaiseNoDefault();
    case vtypeIntParam:
    case vtypeIntConst:
      SetIntValue(FDefaultInt);
      break;
    case vtypeDoubleParam:
    case vtypeDoubleConst:
      SetDoubleValue(FDefaultDouble);
      break;
    default:
      RaiseUnknownType();
  }
  FDirty = false;
  if (Notify) NotifyChange(vcInternal);
}

bool TVariable::IsDefaultValue() const {
  switch (FVariableType) {
    case vtypeReadOnly:
      RaiseNoDefault();
    case vtypeIntParam:
    case vtypeIntConst:
      return EqualTo(FDefaultInt, kDefaultEpsilon);
    case vtypeDoubleParam:
    case vtypeDoubleConst:
      return EqualTo(FDefaultDouble, kDefaultEpsilon);
    default:
      RaiseUnknownType();
  }
}

void TVariable::Refresh(bool Notify) {
  UpdateFormatted();
  if (Notify) NotifyChange(vcInternal);
}

void TVariable::SetConstDefaultIntValue(std::int32_t DefaultValue, bool StandardConversion) {
  FVariableType = vtypeIntConst;
  FPersistable = false;
  FDefaultInt = DefaultValue;
  const TFlagScope keepRaw(FSkipValueToRaw, !StandardConversion);
  SetIntValue(DefaultValue);
}

void TVariable::SetConstDefaultDoubleValue(double DefaultValue, bool StandardConversion) {
  FVariableType = vtypeDoubleConst;
  FPersistable = false;
  FDefaultDouble = DefaultValue;
  const TFlagScope keepRaw(FSkipValueToRaw, !StandardConversion);
  SetDoubleValue(DefaultValue);
}

bool TVariable::EqualTo(double AValue, double Epsilon) const {
  return std::fabs(DoubleValue() - AValue) <= Epsilon;
}

bool TVariable::GreatherThan(double AValue, double Epsilon) const {
  return !EqualTo(AValue, Epsilon) && DoubleValue() > AValue;
}

bool TVariable::GreatherOrEqual(double AValue, double Epsilon) const {
  return EqualTo(AValue, Epsilon) || DoubleValue() > AValue;
}

TColor TVariable::GetColor(TColor StdColor) {
  TColor color = StdColor;
  if (FOnValueToColor) {
    const TValueToColorConversion handler = FOnValueToColor;
    handler(*this, color);
  }
  return color;
}

void TVariable::PrepareTranslation(TVariableTranslation& Trans) const {
  Trans.VarUnit = FVarUnit;
  Trans.VarDesc = FVarDesc;
  Trans.VarHint = FVarHint;
  Trans.VarExtra = FVarExtra;
  Trans.DblUnit = FDblUnit;
  Trans.DblDesc = FDblDesc;
  Trans.DblHint = FDblHint.empty() ? FVarHint : FDblHint;
  Trans.DblExtra = FDblExtra;
}

void TVariable::Translate(const TVariableTranslation& Trans) {
  // Straight into the fields: a language switch is not an edit of the texts.
  const auto apply = [](std::string& Field, const std::string& Source) {
    if (!Source.empty()) Field = TranslateText(Source);
  };
  apply(FVarUnit, Trans.VarUnit);
  apply(FVarDesc, Trans.VarDesc);
  apply(FVarHint, Trans.VarHint);
  apply(FVarExtra, Trans.VarExtra);
  apply(FDblUnit, Trans.DblUnit);
  apply(FDblDesc, Trans.DblDesc);
  apply(FDblHint, Trans.DblHint);
  apply(FDblExtra, Trans.DblExtra);
  // A value shown as a word ("Disabled") takes the new language too.
  UpdateFormatted();
}

// ---------------------------------------------------------------------------
// TOrdinalVariable

TOrdinalVariable::TOrdinalVariable(std::string_view Name, std::string_view VarUnit,
                                   std::size_t DataLength, bool Signed, TRange Range, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%d", Local), FSigned(Signed), FRange(Range) {
  UpdateFormatted();
}

void TOrdinalVariable::CheckRange(std::int64_t Value, std::string_view Text) const {
  if (Value < FRange.Min || Value > FRange.Max) throw EVariableError(OutOfRange(Text, FRange.Name));
}

TRawData TOrdinalVariable::Encode(std::int32_t Value) const {
  const auto bits = static_cast<std::uint32_t>(Value);
  TRawData bytes(DataLength());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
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
  if (FSigned && width < 32 && (bits & (1u << (width - 1)))) bits |= ~0u << width;
  FValue = static_cast<std::int32_t>(bits);
}

void TOrdinalVariable::SetIntValue(std::int32_t Value) {
  CheckRange(Value, Num(Value));
  if (Decoding()) {
    FValue = Value;
    return;
  }
  if (Value == FValue) return;
  const std::int32_t previous = FValue;
  FValue = Value;
  try {
    if (OnValueToRaw() && !SkipValueToRaw()) {
      CallValueToRaw();
    } else if (!SkipValueToRaw() && !OnRawToValue()) {
      TVariable::SetRawData(Encode(Value), vcRawData, false);
    }
  } catch (...) {
    FValue = previous;
    throw;
  }
  UpdateFormatted();
  NotifyChange(vcValue);
}

void TOrdinalVariable::SetDoubleValue(double Value) {
  const double rounded = RoundHalfEven(Value);
  if (!(rounded >= static_cast<double>(FRange.Min) && rounded <= static_cast<double>(FRange.Max))) {
    throw EVariableError(OutOfRange(WholeNumberText(rounded), FRange.Name));
  }
  SetIntValue(static_cast<std::int32_t>(rounded));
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

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

}  // namespace

TByteVariable::TByteVariable(std::string_view Name, std::string_view VarUnit, bool Local)
    : TOrdinalVariable(Name, VarUnit, 1, false, {0, 255, "Byte"}, Local) {}

// A small integer's range error names the word range, as it always has.
TWordVariable::TWordVariable(std::string_view Name, std::string_view VarUnit, bool Local)
    : TOrdinalVariable(Name, VarUnit, 2, false, {0, 65535, "Word"}, Local) {}

TSmallIntVariable::TSmallIntVariable(std::string_view Name, std::string_view VarUnit, bool Local)
    : TOrdinalVariable(Name, VarUnit, 2, true, {-32768, 32767, "Word"}, Local) {}

TIntVariable::TIntVariable(std::string_view Name, std::string_view VarUnit, bool Local)
    : TOrdinalVariable(Name, VarUnit, 4, true, {kInt32Min, kInt32Max, "Integer"}, Local) {}

#define TREL_ORDINAL_FACTORIES(Class)                                                            \
  Class* Class::Create(TVariableList* AOwner, std::string_view Name, std::string_view VarUnit) { \
    return Adopt(AOwner, std::unique_ptr<Class>(new Class(Name, VarUnit, false)));               \
  }                                                                                              \
  Class* Class::CreateLocal(TVariableList* AOwner, std::string_view Name,                        \
                            std::string_view VarUnit) {                                          \
    return Adopt(AOwner, std::unique_ptr<Class>(new Class(Name, VarUnit, true)));                \
  }                                                                                              \
  Class* Class::CreateParam(TVariableList* AOwner, std::string_view Name,                        \
                            std::int32_t DefaultValue, std::string_view VarUnit) {               \
    std::unique_ptr<Class> v(new Class(Name, VarUnit, false));                                   \
    v->InitParam(DefaultValue);                                                                  \
    return Adopt(AOwner, std::move(v));                                                          \
  }                                                                                              \
  Class* Class::CreateParam(TVariableList* AOwner, std::string_view Name, double DefaultValue,   \
                            std::string_view VarUnit) {                                          \
    std::unique_ptr<Class> v(new Class(Name, VarUnit, false));                                   \
    v->InitParam(DefaultValue);                                                                  \
    return Adopt(AOwner, std::move(v));                                                          \
  }

TREL_ORDINAL_FACTORIES(TByteVariable)
TREL_ORDINAL_FACTORIES(TWordVariable)
TREL_ORDINAL_FACTORIES(TSmallIntVariable)
TREL_ORDINAL_FACTORIES(TIntVariable)

#undef TREL_ORDINAL_FACTORIES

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

// ---------------------------------------------------------------------------
// TBoolVariable

TBoolVariable::TBoolVariable(std::string_view Name, std::string_view VarUnit,
                             std::size_t DataLength, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%d", Local) {
  if (DataLength != 1 && DataLength != 2) {
    throw EVariableError("Unsupported DataLength (" + Num(static_cast<std::int64_t>(DataLength)) +
                         ")");
  }
  UpdateFormatted();
}

TBoolVariable::~TBoolVariable() {
  if (FSource) {
    auto& list = FSource->FMaskedVars;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  for (TBoolVariable* masked : FMaskedVars) masked->FSource = nullptr;
}

TBoolVariable* TBoolVariable::Create(TVariableList* AOwner, std::string_view Name,
                                     std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner,
               std::unique_ptr<TBoolVariable>(new TBoolVariable(Name, VarUnit, DataLength, false)));
}

TBoolVariable* TBoolVariable::CreateLocal(TVariableList* AOwner, std::string_view Name,
                                          std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner,
               std::unique_ptr<TBoolVariable>(new TBoolVariable(Name, VarUnit, DataLength, true)));
}

void TBoolVariable::MakeMasked(TBoolVariable& Source, std::uint16_t Mask) {
  FSource = &Source;
  FValue = Mask;
  SetVariableType(vtypeReadOnly);
  auto& list = Source.FMaskedVars;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  UpdateFormatted();
  Source.UpdateFormatted();  // a word with views shows its whole value
}

std::int64_t TBoolVariable::MaxValue() const { return DataLength() == 1 ? 0xFF : 0xFFFF; }

std::uint16_t TBoolVariable::DecodeWord() const {
  const auto raw = RawData();
  if (raw.size() == 1) return raw[0];
  return static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
}

void TBoolVariable::WriteWord(std::uint16_t Value) {
  TRawData bytes{static_cast<std::uint8_t>(Value & 0xFF)};
  if (DataLength() == 2) bytes.push_back(static_cast<std::uint8_t>(Value >> 8));
  SetRawData(bytes, vcRawData, false);
}

void TBoolVariable::NotifyMasked(std::uint16_t ChangedBits) {
  if (ChangedBits == 0) return;
  const std::vector<TBoolVariable*> watchers = FMaskedVars;
  for (TBoolVariable* masked : watchers) {
    if ((masked->FValue & ChangedBits) == 0) continue;
    masked->UpdateFormatted();
    masked->NotifyChange(vcRawData);
  }
}

void TBoolVariable::SetRawData(std::span<const std::uint8_t> Value, TVariableReasonChange Reason,
                               bool Notify) {
  if (!FOldValueValid) FOldValue = FValue;
  TVariable::SetRawData(Value, Reason, Notify);
}

void TBoolVariable::DecodeRawData() {
  // A masked variable's own bytes carry nothing: its value is its mask.
  if (!FSource) FValue = DecodeWord();
  NotifyMasked(static_cast<std::uint16_t>(FOldValue ^ FValue));
}

std::int32_t TBoolVariable::IntValue() const {
  if (FSource) return FValue & FSource->IntValue();
  return FValue;
}

double TBoolVariable::DoubleValue() const { return IntValue(); }

void TBoolVariable::SetIntValue(std::int32_t Value) {
  if (FSource) {
    const std::int32_t mask = FValue;
    const std::int32_t source = FSource->IntValue();
    const std::int32_t carried = Value & mask;
    const std::int32_t bits = carried != 0 ? carried : (Value != 0 ? mask : 0);
    FSource->SetIntValue((source & ~mask) | bits);
    return;
  }
  if (Value < 0 || Value > MaxValue()) {
    throw EVariableError(OutOfRange(Num(Value), DataLength() == 1 ? "Byte" : "Word"));
  }
  if (Value == FValue) return;
  FOldValue = FValue;
  const TFlagScope oldValid(FOldValueValid, true);
  FValue = static_cast<std::uint16_t>(Value);
  try {
    if (OnValueToRaw() && !SkipValueToRaw())
      CallValueToRaw();
    else if (!SkipValueToRaw())
      WriteWord(FValue);  // decoding tells the masked variables
    if (OnValueToRaw() || SkipValueToRaw()) NotifyMasked(FOldValue ^ FValue);
  } catch (...) {
    FValue = FOldValue;
    throw;
  }
  UpdateFormatted();
  NotifyChange(vcValue);
}

void TBoolVariable::SetDoubleValue(double Value) {
  const double rounded = RoundHalfEven(Value);
  const double max = FSource ? static_cast<double>(kInt32Max) : static_cast<double>(MaxValue());
  if (!(rounded >= 0 && rounded <= max)) {
    throw EVariableError(OutOfRange(WholeNumberText(rounded), DataLength() == 1 ? "Byte" : "Word"));
  }
  SetIntValue(static_cast<std::int32_t>(rounded));
}

bool TBoolVariable::Enabled() const {
  if (FSource) return (FSource->IntValue() & FValue) != 0;
  return IntValue() != 0;
}

bool TBoolVariable::Dirty() const { return FSource ? FSource->Dirty() : TVariable::Dirty(); }

void TBoolVariable::SetDirty(bool Value) {
  if (!FSource) {
    TVariable::SetDirty(Value);
  } else if (Value) {
    FSource->SetDirty(true);
  }
}

void TBoolVariable::SetEnabled(bool Value) {
  if (FSource) {
    const std::int32_t source = FSource->IntValue();
    FSource->SetIntValue(Value ? (source | FValue) : (source & ~std::int32_t{FValue}));
    return;
  }
  SetIntValue(Value ? 1 : 0);
}

void TBoolVariable::UpdateFormatted() {
  std::int64_t shown = 0;
  if (FSource)
    shown = Enabled() ? 1 : 0;
  else if (!FMaskedVars.empty())
    shown = FValue;
  else
    shown = FValue != 0 ? 1 : 0;
  SetFormattedText(ApplyValueToString(FormatInt(DisplayFormat(), shown)));
}

std::size_t MaskedVariablesCount(const TBoolVariable& Source) { return Source.MaskedVars().size(); }

std::vector<TBoolVariable*> MaskedVariables(const TBoolVariable& Source, bool Reversed) {
  std::vector<TBoolVariable*> result = Source.MaskedVars();
  if (Reversed) std::reverse(result.begin(), result.end());
  return result;
}

// ---------------------------------------------------------------------------
// TBoolByteVariable

TBoolByteVariable::TBoolByteVariable(std::string_view Name, std::string_view VarUnit,
                                     std::size_t DataLength, bool Local)
    : TBoolVariable(Name, VarUnit, DataLength, Local) {}

TBoolByteVariable* TBoolByteVariable::Create(TVariableList* AOwner, std::string_view Name,
                                             std::string_view VarUnit) {
  return Adopt(AOwner,
               std::unique_ptr<TBoolByteVariable>(new TBoolByteVariable(Name, VarUnit, 1, false)));
}

TBoolByteVariable* TBoolByteVariable::CreateLocal(TVariableList* AOwner, std::string_view Name,
                                                  std::string_view VarUnit) {
  return Adopt(AOwner,
               std::unique_ptr<TBoolByteVariable>(new TBoolByteVariable(Name, VarUnit, 1, true)));
}

TBoolByteVariable* TBoolByteVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                                  std::int32_t DefaultValue,
                                                  std::string_view VarUnit) {
  std::unique_ptr<TBoolByteVariable> v(new TBoolByteVariable(Name, VarUnit, 1, false));
  v->SetVariableType(vtypeIntParam);
  v->SetDefaults(DefaultValue, DefaultValue);
  v->SetPersistable(true);
  v->SetIntValue(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

TBoolByteVariable* TBoolByteVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                                  bool DefaultValue, std::string_view VarUnit) {
  return CreateParam(AOwner, Name, std::int32_t{DefaultValue ? 1 : 0}, VarUnit);
}

TBoolByteVariable* TBoolByteVariable::CreateMasked(TVariableList* AOwner, std::string_view Name,
                                                   std::string_view VarUnit, TBoolVariable& Source,
                                                   std::uint16_t Mask) {
  std::unique_ptr<TBoolByteVariable> v(
      new TBoolByteVariable(Name, VarUnit, Source.DataLength(), false));
  v->MakeMasked(Source, Mask);
  return Adopt(AOwner, std::move(v));
}

// ---------------------------------------------------------------------------
// TStringVariable

TStringVariable::TStringVariable(std::string_view Name, std::string_view VarUnit,
                                 std::size_t DataLength, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%s", Local) {}

TStringVariable* TStringVariable::Create(TVariableList* AOwner, std::string_view Name,
                                         std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner, std::unique_ptr<TStringVariable>(
                           new TStringVariable(Name, VarUnit, DataLength, false)));
}

TStringVariable* TStringVariable::CreateLocal(TVariableList* AOwner, std::string_view Name,
                                              std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner, std::unique_ptr<TStringVariable>(
                           new TStringVariable(Name, VarUnit, DataLength, true)));
}

TStringVariable* TStringVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                              std::string_view DefaultValue,
                                              std::string_view VarUnit, std::size_t DataLength) {
  std::unique_ptr<TStringVariable> v(new TStringVariable(Name, VarUnit, DataLength, false));
  v->SetVariableType(vtypeStringParam);
  v->SetPersistable(true);
  v->FDefaultString = DefaultValue;
  v->SetStringValue(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

std::string TStringVariable::StringValue() const {
  const auto raw = RawData();
  const auto end = std::find(raw.begin(), raw.end(), std::uint8_t{0});
  return std::string(raw.begin(), end);
}

TRawData TStringVariable::EncodeText(std::string_view Value) const {
  std::size_t length = std::min(Value.size(), DataLength());
  // Never keep the first bytes of a character whose last bytes do not fit.
  if (length < Value.size()) {
    while (length > 0 && (static_cast<std::uint8_t>(Value[length]) & 0xC0) == 0x80) --length;
  }
  TRawData bytes(DataLength(), 0);
  std::copy_n(Value.begin(), length, bytes.begin());
  return bytes;
}

void TStringVariable::SetStringValue(std::string_view Value) {
  if (Value == StringValue()) return;
  SetRawData(EncodeText(Value), vcRawData, true);
}

std::int32_t TStringVariable::IntValue() const {
  return static_cast<std::int32_t>(Utf8CharCount(Formatted()));
}

void TStringVariable::UpdateFormatted() {
  SetFormattedText(ApplyValueToString(FormatText(DisplayFormat(), StringValue())));
}

void TStringVariable::DecodeRawData() {
  if (OnRawToValue()) CallRawToValue();
}

void TStringVariable::ResetDefault(bool Notify) {
  if (VariableType() != vtypeStringParam) {
    TVariable::ResetDefault(Notify);
    return;
  }
  SetRawData(EncodeText(FDefaultString), vcRawData, false);
  SetDirty(false);
  if (Notify) NotifyChange(vcInternal);
}

bool TStringVariable::IsDefaultValue() const {
  if (VariableType() != vtypeStringParam) return TVariable::IsDefaultValue();
  const TRawData stored = EncodeText(FDefaultString);
  const auto end = std::find(stored.begin(), stored.end(), std::uint8_t{0});
  return StringValue() == std::string(stored.begin(), end);
}

}  // namespace trel
