#pragma once

// Integer variables: bytes, words, small integers and integers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/Variable.h"

namespace trel {

// Integer variables: the value travels as a big-endian integer of DataLength
// bytes. Writing a value that the raw bytes cannot hold raises EVariableError
// and changes nothing.
class TOrdinalVariable : public TVariable {
 public:
  std::int32_t IntValue() const override { return FValue; }
  void SetIntValue(std::int32_t Value) override;
  double DoubleValue() const override { return FValue; }
  // Rounds half to even, then writes IntValue.
  void SetDoubleValue(double Value) override;
  void UpdateFormatted() override;

 protected:
  struct TRange {
    std::int64_t Min;
    std::int64_t Max;
    const char* Name;  // "Byte", "Word" ...
  };
  TOrdinalVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
                   bool Signed, TRange Range, bool Local);
  void DecodeRawData() override;
  // Parameter set-up shared by the CreateParam functions of the descendants.
  void InitParam(std::int32_t DefaultValue);
  void InitParam(double DefaultValue);

 private:
  void CheckRange(std::int64_t Value, std::string_view Text) const;
  TRawData Encode(std::int32_t Value) const;

  std::int32_t FValue = 0;
  bool FSigned;
  TRange FRange;
};

class TByteVariable : public TOrdinalVariable {
 public:
  const char* ClassName() const override { return "TByteVariable"; }
  static TByteVariable* Create(TVariableList* AOwner, std::string_view Name,
                               std::string_view VarUnit);
  static TByteVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                    std::string_view VarUnit);
  static TByteVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                    std::int32_t DefaultValue, std::string_view VarUnit);
  static TByteVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                    double DefaultValue, std::string_view VarUnit);
  std::uint8_t ByteValue() const { return static_cast<std::uint8_t>(IntValue()); }

 protected:
  TByteVariable(std::string_view Name, std::string_view VarUnit, bool Local);
};

class TWordVariable : public TOrdinalVariable {
 public:
  const char* ClassName() const override { return "TWordVariable"; }
  static TWordVariable* Create(TVariableList* AOwner, std::string_view Name,
                               std::string_view VarUnit);
  static TWordVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                    std::string_view VarUnit);
  static TWordVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                    std::int32_t DefaultValue, std::string_view VarUnit);
  static TWordVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                    double DefaultValue, std::string_view VarUnit);
  std::uint16_t WordValue() const { return static_cast<std::uint16_t>(IntValue()); }

 protected:
  TWordVariable(std::string_view Name, std::string_view VarUnit, bool Local);
};

class TSmallIntVariable : public TOrdinalVariable {
 public:
  const char* ClassName() const override { return "TSmallIntVariable"; }
  static TSmallIntVariable* Create(TVariableList* AOwner, std::string_view Name,
                                   std::string_view VarUnit);
  static TSmallIntVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                        std::string_view VarUnit);
  static TSmallIntVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                        std::int32_t DefaultValue, std::string_view VarUnit);
  static TSmallIntVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                        double DefaultValue, std::string_view VarUnit);
  std::int16_t SmallIntValue() const { return static_cast<std::int16_t>(IntValue()); }

 protected:
  TSmallIntVariable(std::string_view Name, std::string_view VarUnit, bool Local);
};

class TIntVariable : public TOrdinalVariable {
 public:
  const char* ClassName() const override { return "TIntVariable"; }
  static TIntVariable* Create(TVariableList* AOwner, std::string_view Name,
                              std::string_view VarUnit);
  static TIntVariable* CreateLocal(TVariableList* AOwner, std::string_view Name,
                                   std::string_view VarUnit);
  static TIntVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                   std::int32_t DefaultValue, std::string_view VarUnit);
  static TIntVariable* CreateParam(TVariableList* AOwner, std::string_view Name,
                                   double DefaultValue, std::string_view VarUnit);

 protected:
  TIntVariable(std::string_view Name, std::string_view VarUnit, bool Local);
};

}  // namespace trel
