/*
 * Implements text variables whose bytes are the text itself. StringValue reads up to the first
 * zero byte. EncodeText cuts a text to the data length without splitting a UTF-8 character and
 * pads the rest with zeros, and SetStringValue, ResetDefault and IsDefaultValue all go through it.
 * The numeric accessors report the character count of the formatted text instead of a number. A
 * text parameter keeps its default as a string rather than in the base class's numeric default
 * fields.
 */
#include "model/StringVariable.h"

#include <algorithm>

#include "model/Formatting.h"
#include "model/VariableSupport.h"

namespace trel {

namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" in its two bytes
// counts once.
std::size_t Utf8CharCount(std::string_view Text) {
  return static_cast<std::size_t>(
      std::count_if(Text.begin(), Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

// ---------------------------------------------------------------------------
// TStringVariable

TStringVariable::TStringVariable(std::string_view Name, std::string_view VarUnit,
                                 std::size_t DataLength, bool Local)
    : TVariable(Name, VarUnit, DataLength, "%s", Local) {}

// A device variable; CreateLocal differs only in passing Local as true to the base constructor.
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
  // The type, the persistable flag and the default text are all set before SetStringValue, so
  // ResetDefault and IsDefaultValue take their text branch from then on.
  std::unique_ptr<TStringVariable> v(new TStringVariable(Name, VarUnit, DataLength, false));
  v->SetVariableType(vtypeStringParam);
  v->SetPersistable(true);
  v->FDefaultString = DefaultValue;
  v->SetStringValue(DefaultValue);
  return Adopt(AOwner, std::move(v));
}

std::string TStringVariable::StringValue() const {
  const auto raw = RawData();
  // With no zero byte the whole buffer is the text, as for a text that fills it exactly.
  const auto end = std::find(raw.begin(), raw.end(), std::uint8_t{0});
  return std::string(raw.begin(), end);
}

TRawData TStringVariable::EncodeText(std::string_view Value) const {
  // When Value is cut, Value[length] is the first byte left out; while that is a continuation
  // byte, its character began inside the kept part, so the cut moves back. Example: "aé" (61 C3
  // A9) into 2 bytes keeps only "a".
  std::size_t length = std::min(Value.size(), DataLength());
  // Never keep the first bytes of a character whose last bytes do not fit.
  if (length < Value.size()) {
    while (length > 0 && (static_cast<std::uint8_t>(Value[length]) & 0xC0) == 0x80) --length;
  }
  // Bytes past the text stay zero, so a shorter text is zero-terminated and no old bytes survive.
  TRawData bytes(DataLength(), 0);
  std::copy_n(Value.begin(), length, bytes.begin());
  return bytes;
}

void TStringVariable::SetStringValue(std::string_view Value) {
  // Comparing the text first skips the encoding; a change reaches listeners through SetRawData as
  // a raw-data change.
  if (Value == StringValue()) return;
  SetRawData(EncodeText(Value), vcRawData, true);
}

std::int32_t TStringVariable::IntValue() const {
  // Characters, not bytes, and of the displayed text after formatting and any value-to-string
  // handler.
  return static_cast<std::int32_t>(Utf8CharCount(Formatted()));
}

void TStringVariable::UpdateFormatted() {
  // DisplayFormat starts as "%s"; the value-to-string handler may still rewrite the result.
  SetFormattedText(ApplyValueToString(FormatText(DisplayFormat(), StringValue())));
}

void TStringVariable::DecodeRawData() {
  // The bytes already are the value; only an installed decode handler has anything to do.
  if (OnRawToValue()) CallRawToValue();
}

void TStringVariable::ResetDefault(bool Notify) {
  if (VariableType() != vtypeStringParam) {
    TVariable::ResetDefault(Notify);
    return;
  }
  // Writes the cut default without notifying, clears the dirty flag, then sends a single
  // vcInternal notice instead of a raw-data change.
  SetRawData(EncodeText(FDefaultString), vcRawData, false);
  SetDirty(false);
  if (Notify) NotifyChange(vcInternal);
}

bool TStringVariable::IsDefaultValue() const {
  if (VariableType() != vtypeStringParam) return TVariable::IsDefaultValue();
  // Compares with the default as it would be stored: with data length 3 and default "abcd", a
  // stored "abc" counts as the default.
  const TRawData stored = EncodeText(FDefaultString);
  const auto end = std::find(stored.begin(), stored.end(), std::uint8_t{0});
  return StringValue() == std::string(stored.begin(), end);
}

}  // namespace trel
