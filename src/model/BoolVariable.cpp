/*
 * Implements integer-valued flag variables stored in one or two bytes, and masked views onto them.
 * A plain variable keeps its word in FValue, decoded little-endian from its raw bytes. A view
 * stores its mask in FValue instead, reads and writes through its source's word, and sits in the
 * source's FMaskedVars. When the source's word changes, old XOR new gives the flipped bits, and
 * each view whose mask touches one is reformatted and notified. TBoolByteVariable adds factories
 * for byte-sized variables and views.
 */
#include "model/BoolVariable.h"

#include <algorithm>
#include <charconv>

#include "model/Formatting.h"
#include "model/VariableSupport.h"

namespace trel {

using variable_detail::kInt32Max;
using variable_detail::Num;
using variable_detail::OutOfRange;
using variable_detail::TScopedBoolOverride;
using variable_detail::WholeNumberText;

// ---------------------------------------------------------------------------
// TBoolVariable

TBoolVariable::TBoolVariable(std::string_view Name, std::string_view VarUnit,
                             std::size_t DataLength, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%d", Local) {
  // Only byte and word storage exist; the carried limits become 0..255 or 0..65535 through
  // MaxValue.
  if (DataLength != 1 && DataLength != 2) {
    throw EVariableError("Unsupported DataLength (" + Num(static_cast<std::int64_t>(DataLength)) +
                         ")");
  }
  SetCarriedLimits(0, static_cast<double>(MaxValue()), std::numeric_limits<double>::quiet_NaN());
  UpdateFormatted();
}

TBoolVariable::~TBoolVariable() {
  // Unlinks in both directions: this variable leaves its source's list, and each view of it loses
  // its source pointer, so neither side keeps a dangling pointer.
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

TBoolVariable* TBoolVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                          std::int32_t DefaultValue, std::string_view VarUnit,
                                          std::size_t DataLength) {
  std::unique_ptr<TBoolVariable> v(new TBoolVariable(Name, VarUnit, DataLength, false));
  v->InitParam(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

// Sets both defaults and the value to DefaultValue and makes it persistable; SetIntValue throws if
// the default is outside the byte or word range.
void TBoolVariable::InitParam(std::int32_t DefaultValue) {
  SetVariableType(vtypeIntParam);
  SetDefaults(DefaultValue, DefaultValue);
  SetPersistable(true);
  SetIntValue(DefaultValue);
}

TBoolVariable* TBoolVariable::CreateLocal(TVariableList* AOwner, std::string_view Name,
                                          std::string_view VarUnit, std::size_t DataLength) {
  return Adopt(AOwner,
               std::unique_ptr<TBoolVariable>(new TBoolVariable(Name, VarUnit, DataLength, true)));
}

// A view's FValue holds its mask, not a value. Registering the same view twice adds it only once.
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

// Little-endian: bytes 0x34 0x12 give 0x1234; a one-byte variable returns its only byte.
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
  // Loops over a copy, so a change handler that adds or removes views cannot disturb the loop.
  // Changed bits 0x04 reach a view with mask 0x0C but not one with mask 0x03.
  const std::vector<TBoolVariable*> watchers = FMaskedVars;
  for (TBoolVariable* masked : watchers) {
    if ((masked->FValue & ChangedBits) == 0) continue;
    masked->UpdateFormatted();
    masked->NotifyChange(vcRawData);
  }
}

void TBoolVariable::SetRawData(std::span<const std::uint8_t> Value, TVariableReasonChange Reason,
                               bool Notify) {
  // Outside SetIntValue, FOldValueValid is false, so the value before this raw write is kept for
  // DecodeRawData's change mask. Inside SetIntValue, that method has already saved it.
  if (!FOldValueValid) FOldValue = FValue;
  TVariable::SetRawData(Value, Reason, Notify);
}

void TBoolVariable::DecodeRawData() {
  // A masked variable's own bytes carry nothing: its value is its mask.
  if (!FSource) FValue = DecodeWord();
  // Old XOR new gives exactly the flipped bits; 0x31 becoming 0x35 gives 0x04.
  NotifyMasked(static_cast<std::uint16_t>(FOldValue ^ FValue));
}

std::int32_t TBoolVariable::IntValue() const {
  // A view's value is its source's bits under the mask, not a plain 0/1: mask 0x0C over 0x35 gives
  // 4.
  if (FSource) return FValue & FSource->IntValue();
  return FValue;
}

double TBoolVariable::DoubleValue() const { return IntValue(); }

void TBoolVariable::SetIntValue(std::int32_t Value) {
  if (FSource) {
    const std::int32_t mask = FValue;
    const std::int32_t source = FSource->IntValue();
    const std::int32_t carried = Value & mask;
    // Value bits inside the mask are written as given; a nonzero Value with no bit in the mask
    // sets the whole mask, and 0 clears it. With mask 0x0C on source 0x31: Value 4 gives 0x35,
    // Value 1 gives 0x3D, Value 0 gives 0x31.
    const std::int32_t bits = carried != 0 ? carried : (Value != 0 ? mask : 0);
    FSource->SetIntValue((source & ~mask) | bits);
    return;
  }
  if (Value < 0 || Value > MaxValue()) {
    throw EVariableError(OutOfRange(Num(Value), DataLength() == 1 ? "Byte" : "Word"));
  }
  if (Value == FValue) return;
  FOldValue = FValue;
  // FOldValueValid stays true during the write below, so SetRawData keeps the FOldValue saved just
  // above.
  const TScopedBoolOverride oldValid(FOldValueValid, true);
  FValue = static_cast<std::uint16_t>(Value);
  try {
    if (OnValueToRaw() && !Holds(TWriteHold::KeepRawBytes))
      CallValueToRaw();
    else if (!Holds(TWriteHold::KeepRawBytes))
      WriteWord(FValue);  // decoding tells the masked variables
    // When the raw bytes were not written by WriteWord, the views get the changed bits here.
    if (OnValueToRaw() || Holds(TWriteHold::KeepRawBytes)) NotifyMasked(FOldValue ^ FValue);
  } catch (...) {
    // On any failure FValue goes back to the old value and the exception propagates, without
    // reformatting or a change notification.
    FValue = FOldValue;
    throw;
  }
  UpdateFormatted();
  NotifyChange(vcValue);
}

void TBoolVariable::SetDoubleValue(double Value) {
  const double rounded = RoundHalfEven(Value);
  // A view accepts any int32, since SetIntValue reduces it to the mask. The negated comparison
  // also rejects NaN. Rounding is half-to-even, so 2.5 becomes 2.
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

std::string TBoolVariable::SettingsText() const { return Num(IntValue()); }

bool TBoolVariable::ReadSettingsText(std::string_view Text) {
  std::int64_t value = 0;
  // Accepts "On", "Off" or a whole decimal integer with nothing else in the text. For a view the
  // allowed range is its source's word, so any of its bits can be given.
  if (Text == "On") {
    value = 1;
  } else if (Text == "Off") {
    value = 0;
  } else {
    const char* end = Text.data() + Text.size();
    const auto [stop, error] = std::from_chars(Text.data(), end, value);
    if (Text.empty() || error != std::errc() || stop != end) return false;
  }
  // A view's bits are bits of its source's word.
  const std::int64_t max = FSource ? FSource->MaxValue() : MaxValue();
  if (value < 0 || value > max) return false;
  SetIntValue(static_cast<std::int32_t>(value));
  return true;
}

bool TBoolVariable::Dirty() const { return FSource ? FSource->Dirty() : TVariable::Dirty(); }

// A view can only mark its source dirty; clearing the flag is left to the source itself.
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
    // Switching a view on sets every bit of its mask in the source; switching it off clears them
    // all.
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

// Returns a copy of the view list, in registration order or reversed.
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
  v->InitParam(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

TBoolByteVariable* TBoolByteVariable::CreateParam(TVariableList* AOwner, std::string_view Name,
                                                  bool DefaultValue, std::string_view VarUnit) {
  return CreateParam(AOwner, Name, std::int32_t{DefaultValue ? 1 : 0}, VarUnit);
}

TBoolByteVariable* TBoolByteVariable::CreateMasked(TVariableList* AOwner, std::string_view Name,
                                                   std::string_view VarUnit, TBoolVariable& Source,
                                                   std::uint16_t Mask) {
  // The view takes its source's DataLength rather than 1, so a view of a word is built with length
  // 2.
  std::unique_ptr<TBoolByteVariable> v(
      new TBoolByteVariable(Name, VarUnit, Source.DataLength(), false));
  v->MakeMasked(Source, Mask);
  return Adopt(AOwner, std::move(v));
}

}  // namespace trel
