#pragma once

// Flag words and their bit views.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Variable.h"

namespace trel {

// A flag word of 1 or 2 bytes (2 bytes: little-endian, byte 0 is the low
// byte). Masked variables (TBoolByteVariable::CreateMasked) are views of some
// bits of a source word: when the source's bits change, exactly the masked
// variables whose bits changed are told (vcRawData).
class TBoolVariable : public TVariable {
 public:
  const char* ClassName() const override { return "TBoolVariable"; }
  static TBoolVariable* Create(TVariableList* AOwner, std::string_view Name,
                               std::string_view VarUnit, std::size_t DataLength);
  static TBoolVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                    std::string_view VarUnit, std::size_t DataLength);
  // A flag-word parameter: its value, and raw bytes, take the default at once.
  static TBoolVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                    std::int32_t DefaultValue, std::string_view VarUnit,
                                    std::size_t DataLength);
  ~TBoolVariable() override;

  // A masked variable reads its bits of the source; writing IntValue sets the
  // mask bits the value carries (any other non-zero value sets all of them).
  std::int32_t IntValue() const override;
  void SetIntValue(std::int32_t Value) override;
  double DoubleValue() const override;
  void SetDoubleValue(double Value) override;
  void UpdateFormatted() override;
  using TVariable::SetRawData;
  void SetRawData(std::span<const std::uint8_t> Value, TVariableReasonChange Reason,
                  bool Notify) override;

  bool Enabled() const;
  void SetEnabled(bool Value);

  // The value as a settings file keeps it: the whole word in decimal,
  // whether or not the word has views (written as On/Off, a word would keep
  // one bit of its value). A view gives its own bits.
  std::string SettingsText() const;
  // Takes back what SettingsText gave, and the "On" / "Off" that older files
  // hold for a word without views (1 and 0, as they always loaded). A text
  // that is no value of the word (no decimal number, negative, too large)
  // is refused: false, and the value stays as it was.
  bool ReadSettingsText(std::string_view Text);

  // A view holds no bits of its own: an edit made through it is an unsent
  // edit of its source word, which a write must send and a read from the
  // device must spare. Marking a view clean leaves the word's mark alone
  // (only sending the word clears it).
  bool Dirty() const override;
  void SetDirty(bool Value) override;

  TBoolVariable* Source() const { return FSource; }
  std::uint16_t Mask() const { return FSource ? FValue : 0; }
  const std::vector<TBoolVariable*>& MaskedVars() const { return FMaskedVars; }

 protected:
  TBoolVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                bool Local);
  void DecodeRawData() override;
  void MakeMasked(TBoolVariable& Source, std::uint16_t Mask);
  void InitParam(std::int32_t DefaultValue);

 private:
  std::uint16_t DecodeWord() const;
  void WriteWord(std::uint16_t Value);
  void NotifyMasked(std::uint16_t ChangedBits);
  std::int64_t MaxValue() const;

  std::uint16_t FValue = 0;
  std::uint16_t FOldValue = 0;
  bool FOldValueValid = false;
  TBoolVariable* FSource = nullptr;
  std::vector<TBoolVariable*> FMaskedVars;
};

class TBoolByteVariable : public TBoolVariable {
 public:
  const char* ClassName() const override { return "TBoolByteVariable"; }
  static TBoolByteVariable* Create(TVariableList* AOwner, std::string_view Name,
                                   std::string_view VarUnit);
  static TBoolByteVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                        std::string_view VarUnit);
  static TBoolByteVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                        std::int32_t DefaultValue, std::string_view VarUnit);
  static TBoolByteVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                        bool DefaultValue, std::string_view VarUnit);
  // A read-only view of the Mask bits of Source; its data length is the source's.
  static TBoolByteVariable* CreateMasked(TVariableList* AOwner, std::string_view Name,
                                         std::string_view VarUnit, TBoolVariable& Source,
                                         std::uint16_t Mask);

 protected:
  TBoolByteVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                    bool Local);
};

// Masked variables watching Source, in registration order or, with Reversed,
// last registered first.
std::size_t MaskedVariablesCount(const TBoolVariable& Source);
std::vector<TBoolVariable*> MaskedVariables(const TBoolVariable& Source, bool Reversed);

}  // namespace trel
