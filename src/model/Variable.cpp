/*
 * Implements the base variable: a fixed-size byte buffer with name, section and display texts, and
 * handlers that decode bytes into the value, encode the value into bytes, format the value as text
 * and pick its colour. Incoming bytes pass through SetRawData, which stores them, runs
 * DecodeRawData, reformats and notifies listeners; CallValueToRaw runs the encoder on the buffer.
 * A bit mask of write holds, set and restored by TWriteHoldScope, marks why a handler is running
 * and lets SetOnValueToRaw skip encoding. Parameters and constants keep a default that
 * ResetDefault restores and IsDefaultValue compares against.
 */
#include "model/Variable.h"

#include <algorithm>
#include <cmath>

#include "model/Formatting.h"
#include "model/Translator.h"
#include "model/VariableList.h"
#include "model/VariableSupport.h"

namespace trel {

using variable_detail::Num;

namespace {

constexpr std::size_t kMaxDataLength = 65535;
constexpr double kDefaultEpsilon = 0.001;

}  // namespace

// ---------------------------------------------------------------------------
// TVariable

TVariable::TVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                     std::string_view DisplayFormat, bool Local) {
  // Only the first colon splits: "AppBasic:Speed" gives section "AppBasic" and name "Speed"; a
  // name without a colon has an empty section.
  const std::size_t colon = Name.find(':');
  if (colon != std::string_view::npos) {
    FSection = Name.substr(0, colon);
    FName = Name.substr(colon + 1);
  } else {
    FName = Name;
  }
  FVarUnit = VarUnit;
  FDblUnit = VarUnit;
  // The description starts as the bare name.
  FVarDesc = FName;
  // The buffer length is fixed here at 1 to 65535 bytes; SetRawData refuses any other size later.
  if (DataLength == 0) throw EVariableError("DataLength too low: " + Num(0));
  if (DataLength > kMaxDataLength) {
    throw EVariableError("DataLength too high: " + Num(static_cast<std::int64_t>(DataLength)));
  }
  FRawData.assign(DataLength, 0);
  FDisplayFormat = DisplayFormat;
  FLocalVariable = Local;
}

class TVariable::TWriteHoldScope {
 public:
  // On false clears the bit instead; the destructor restores the whole previous mask, so nested
  // scopes unwind in order and a bit set outside stays set.
  TWriteHoldScope(TVariable& Variable, TWriteHold Reason, bool On = true)
      : FHolds(Variable.FWriteHolds), FPrevious(Variable.FWriteHolds) {
    const auto bit = static_cast<std::uint8_t>(Reason);
    FHolds = static_cast<std::uint8_t>(On ? (FHolds | bit) : (FHolds & ~bit));
  }
  ~TWriteHoldScope() { FHolds = FPrevious; }
  TWriteHoldScope(const TWriteHoldScope&) = delete;
  TWriteHoldScope& operator=(const TWriteHoldScope&) = delete;

 private:
  std::uint8_t& FHolds;
  std::uint8_t FPrevious;
};

void TVariable::AttachToOwner(TVariableList* AOwner, TVariable* Variable) {
  // A null owner leaves the variable unowned.
  if (AOwner) AOwner->Add(Variable);
}

TAtomicSection& TVariable::AtomicSection() {
  // One section shared by every variable, created on first use.
  static TAtomicSection section("variables", TAtomicSection::RankVariables);
  return section;
}

void TVariable::SetText(std::string& Field, std::string_view Value, TVariableStringChange Change) {
  // An unchanged text fires no string-change event.
  if (Field == Value) return;
  Field = Value;
  if (FOnStringChange) {
    // The handler is copied first, so it may replace FOnStringChange while it runs.
    const TVariableStringEvent handler = FOnStringChange;
    handler(*this, Change);
  }
}

void TVariable::SetVarDesc(std::string_view Value) { SetText(FVarDesc, Value, vstrDesc); }
void TVariable::SetVarHint(std::string_view Value) { SetText(FVarHint, Value, vstrHint); }
void TVariable::SetVarExtra(std::string_view Value) { SetText(FVarExtra, Value, vstrExtra); }
// All four secondary-text setters report the same change kind, vstrDblStr.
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
  // Compared before assignment; the text is reformatted only when the format or the handler
  // differ.
  const bool changed = FDisplayFormat != Format || !(FOnValueToString == Handler);
  FDisplayFormat = Format;
  FOnValueToString = std::move(Handler);
  if (changed) UpdateFormatted();
}

std::string TVariable::ApplyValueToString(std::string Text) {
  // The handler may rewrite Text in place; without one the formatted text passes unchanged.
  if (FOnValueToString) {
    const TValueToStringConversion handler = FOnValueToString;
    handler(*this, Text);
  }
  return Text;
}

void TVariable::SetRawData(std::span<const std::uint8_t> Value, TVariableReasonChange Reason,
                           bool Notify) {
  // The length must match the fixed buffer exactly; nothing is truncated or padded.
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
    // A throwing decoder leaves the old bytes in place and the formatted text unchanged.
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
  // Always notifies, as a raw-data change.
  SetRawData(filled, vcRawData, true);
}

void TVariable::CallRawToValue() {
  // The Decoding hold stays set only while the handler runs; callers check that a decoder is
  // installed before calling.
  const TWriteHoldScope decoding(*this, TWriteHold::Decoding);
  const TRawValueConversion handler = FOnRawToValue;
  handler(*this, std::span<std::uint8_t>(FRawData));
}

void TVariable::CallValueToRaw() {
  // Reset before every encode, so it only ever describes the latest one.
  FValueCorrected = false;
  const TRawData saved = FRawData;
  const TRawValueConversion handler = FOnValueToRaw;
  try {
    handler(*this, std::span<std::uint8_t>(FRawData));
  } catch (...) {
    // A throwing encoder leaves the buffer exactly as it was.
    FRawData = saved;
    throw;
  }
}

void TVariable::SetOnRawToValue(TRawValueConversion Handler) {
  // Reinstalling the same decoder does nothing, not even a reformat.
  if (Handler == FOnRawToValue) return;
  {
    const TWriteHoldScope installing(*this, TWriteHold::InstallingHandler);
    FOnRawToValue = std::move(Handler);
    if (FOnRawToValue) CallRawToValue();
    UpdateFormatted();
  }
  // Formatting runs once inside the InstallingHandler hold and once again after it is released.
  UpdateFormatted();
}

void TVariable::SetOnValueToRaw(TRawValueConversion Handler) {
  if (Handler == FOnValueToRaw) return;
  {
    const TWriteHoldScope installing(*this, TWriteHold::InstallingHandler);
    FOnValueToRaw = std::move(Handler);
    // A new encoder writes the current value into the bytes at once, unless a KeepRawBytes hold is
    // on, as SetConstDefault*Value sets it when StandardConversion is false.
    if (FOnValueToRaw && !Holds(TWriteHold::KeepRawBytes)) CallValueToRaw();
  }
  UpdateFormatted();
}

void TVariable::SetRawConversion(TRawValueConversion RawToValue, TRawValueConversion ValueToRaw) {
  // A read-only variable takes its value from the bytes, so the decoder is installed and run
  // before the encoder.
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
  // For a writable variable only the encoder runs; if it throws, both previous handlers come back
  // and CallValueToRaw has already restored the bytes.
  if (FOnValueToRaw) {
    try {
      const TWriteHoldScope installing(*this, TWriteHold::InstallingHandler);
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
  // No equality check: every call reformats.
  FOnValueToString = std::move(Handler);
  UpdateFormatted();
}

void TVariable::Clear(bool Notify) {
  const TRawData zeros(FRawData.size(), 0);
  // Zeros are written without a notice, so listeners get a single vcInternal change after the
  // dirty flag is cleared.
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
  // A read-only variable has no default and throws; parameters and constants restore theirs
  // through the value setters, so subclass overrides and the encoder take part; any other type
  // throws.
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
      // Integer defaults are compared as doubles with the same tolerance: with 0.001, a value of
      // 2.0005 against a default of 2.0 counts as the default.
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
  // The variable becomes a non-persistable constant; a false StandardConversion sets the
  // KeepRawBytes hold only around SetIntValue.
  FVariableType = vtypeIntConst;
  FPersistable = false;
  FDefaultInt = DefaultValue;
  const TWriteHoldScope keepRaw(*this, TWriteHold::KeepRawBytes, !StandardConversion);
  SetIntValue(DefaultValue);
}

void TVariable::SetConstDefaultDoubleValue(double DefaultValue, bool StandardConversion) {
  FVariableType = vtypeDoubleConst;
  FPersistable = false;
  FDefaultDouble = DefaultValue;
  const TWriteHoldScope keepRaw(*this, TWriteHold::KeepRawBytes, !StandardConversion);
  SetDoubleValue(DefaultValue);
}

bool TVariable::EqualTo(double AValue, double Epsilon) const {
  // Inclusive: a difference of exactly Epsilon still counts as equal.
  return std::fabs(DoubleValue() - AValue) <= Epsilon;
}

bool TVariable::GreatherThan(double AValue, double Epsilon) const {
  // The value must exceed AValue by more than Epsilon: 2.0005 is not greater than 2.0 with Epsilon
  // 0.001.
  return !EqualTo(AValue, Epsilon) && DoubleValue() > AValue;
}

bool TVariable::GreatherOrEqual(double AValue, double Epsilon) const {
  // Within the tolerance below AValue also counts as greater or equal.
  return EqualTo(AValue, Epsilon) || DoubleValue() > AValue;
}

TColor TVariable::GetColor(TColor StdColor) {
  // The handler may replace the standard colour; without one StdColor comes back.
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
  // An empty secondary hint falls back to the primary hint as its source.
  Trans.DblHint = FDblHint.empty() ? FVarHint : FDblHint;
  Trans.DblExtra = FDblExtra;
}

void TVariable::Translate(const TVariableTranslation& Trans) {
  // Straight into the fields: a language switch is not an edit of the texts.
  const auto apply = [](std::string& Field, const std::string& Source) {
    // An empty source leaves the field as it is; TranslateText returns the source unchanged while
    // no translation function is set.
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

}  // namespace trel
