#pragma once

// Floating-point variables and the IEEE-754 byte-copy conversions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/Variable.h"

namespace trel {

// A floating-point value. There is no built-in byte layout: the owner
// installs OnRawToValue / OnValueToRaw (see TScaledConversion for the usual
// scaled integers, DoubleRawToValue for an 8-byte double).
class TDoubleVariable : public TVariable {
 public:
  const char* ClassName() const override { return "TDoubleVariable"; }
  static TDoubleVariable* Create(TVariableList* AOwner, std::string_view Name,
                                 std::string_view VarUnit, std::size_t DataLength);
  static TDoubleVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                      std::string_view VarUnit, std::size_t DataLength);
  // The cached value takes the default; the raw bytes stay zero until the
  // conversions are installed (SetRawConversion), which encode the default.
  static TDoubleVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                      std::int32_t DefaultValue, std::string_view VarUnit,
                                      std::size_t DataLength);
  static TDoubleVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                      double DefaultValue, std::string_view VarUnit,
                                      std::size_t DataLength);

  std::int32_t IntValue() const override;
  void SetIntValue(std::int32_t Value) override { SetDoubleValue(Value); }
  double DoubleValue() const override { return FValue; }
  void SetDoubleValue(double Value) override;
  void UpdateFormatted() override;
  virtual bool ValueDiffers(double AValue) const { return AValue != FValue; }

  // Conversion handlers for an 8-byte IEEE-754 double in the PC's
  // little-endian order, copied as is.
  static void DoubleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData);
  static void DoubleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData);
  static const TRawValueConversion& DoubleRawToValueHandler();
  static const TRawValueConversion& DoubleValueToRawHandler();

 protected:
  TDoubleVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                  bool Local);
  void DecodeRawData() override;
  void InitParam(std::int32_t DefaultValue);
  void InitParam(double DefaultValue);

 private:
  double FValue = 0.0;
};

// A 4-byte IEEE-754 single in little-endian order; changes of 0.00001 or
// less do not count as changes.
class TSingleVariable : public TDoubleVariable {
 public:
  const char* ClassName() const override { return "TSingleVariable"; }
  static TSingleVariable* Create(TVariableList* AOwner, std::string_view Name,
                                 std::string_view VarUnit);
  static TSingleVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                      std::string_view VarUnit);
  // A parameter whose value, and raw bytes, take the default at once.
  static TSingleVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                      std::int32_t DefaultValue, std::string_view VarUnit);
  static TSingleVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                      double DefaultValue, std::string_view VarUnit);
  bool ValueDiffers(double AValue) const override;

  static void SingleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData);
  static void SingleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData);
  static const TRawValueConversion& SingleRawToValueHandler();
  static const TRawValueConversion& SingleValueToRawHandler();

 protected:
  TSingleVariable(std::string_view Name, std::string_view VarUnit, bool Local);
};

}  // namespace trel
