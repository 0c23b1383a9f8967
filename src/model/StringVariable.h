#pragma once

// Fixed-length text variables.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/Variable.h"

namespace trel {

// A zero-terminated UTF-8 text in a fixed number of bytes. A text that fills
// the whole buffer has no terminating zero.
class TStringVariable : public TVariable {
 public:
  const char* ClassName() const override { return "TStringVariable"; }
  static TStringVariable* Create(TVariableList* AOwner, std::string_view Name,
                                 std::string_view VarUnit, std::size_t DataLength);
  static TStringVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                      std::string_view VarUnit, std::size_t DataLength);
  static TStringVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                      std::string_view DefaultValue, std::string_view VarUnit,
                                      std::size_t DataLength);

  std::string StringValue() const;
  // Cut to the data length at a character boundary, padded with zero bytes.
  void SetStringValue(std::string_view Value);
  const std::string& DefaultString() const { return FDefaultString; }

  // The number of characters of Formatted; writes are ignored.
  std::int32_t IntValue() const override;
  void SetIntValue(std::int32_t) override {}
  double DoubleValue() const override { return IntValue(); }
  void SetDoubleValue(double) override {}
  void UpdateFormatted() override;
  // A text parameter returns to its default text.
  void ResetDefault(bool Notify) override;
  bool IsDefaultValue() const override;

 protected:
  TStringVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                  bool Local);
  void DecodeRawData() override;

 private:
  TRawData EncodeText(std::string_view Value) const;

  std::string FDefaultString;
};

}  // namespace trel
