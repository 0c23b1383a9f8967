#pragma once

// Integer variables: bytes, words, small integers and integers, one template
// for the four widths.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "model/Variable.h"

namespace trel {

// Integer variables: the value travels as a big-endian integer of DataLength
// bytes. Writing a value that the raw bytes cannot hold raises EVariableError
// and changes nothing; so does one beyond the limits given, unless the
// variable clamps it to them.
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
  // Value after the limits (not while decoding); whole when clamped.
  double Limited(double Value, bool& Clamped) const;
  // Caches Value and writes it to the raw bytes; Clamped reports it as
  // corrected.
  void Store(std::int32_t Value, bool Clamped);
  TRawData Encode(std::int32_t Value) const;

  std::int32_t FValue = 0;
  bool FSigned;
  TRange FRange;
};

// One width of integer on the wire: the class that carries it, its length in
// bytes, whether it is signed and the values it takes. RangeName is what the
// message of a refused value names; a small integer names the word range, as
// it always has.
struct TIntegerWidth {
  const char* ClassName;
  std::size_t DataLength;
  bool Signed;
  std::int64_t Min;
  std::int64_t Max;
  const char* RangeName;
};

// The factories and class name every integer width shares. Derived is the
// class named after the width (TByteVariable ...), so the factories hand back
// that class and callers keep its own accessor (ByteValue ...).
template <class Derived, const TIntegerWidth& Width>
class TIntegerVariable : public TOrdinalVariable {
 public:
  const char* ClassName() const override { return Width.ClassName; }
  static Derived* Create(TVariableList* AOwner, std::string_view Name, std::string_view VarUnit) {
    return Adopt(AOwner, Make(Name, VarUnit, false));
  }
  static Derived* CreateLocal(TVariableList* AOwner, std::string_view Name,
                              std::string_view VarUnit) {
    return Adopt(AOwner, Make(Name, VarUnit, true));
  }
  // A parameter whose value, and raw bytes, take the default at once; an
  // integer default makes an integer parameter, a floating one a floating one.
  static Derived* CreateParam(TVariableList* AOwner, std::string_view Name,
                              std::int32_t DefaultValue, std::string_view VarUnit) {
    return MakeParam(AOwner, Name, DefaultValue, VarUnit);
  }
  static Derived* CreateParam(TVariableList* AOwner, std::string_view Name, double DefaultValue,
                              std::string_view VarUnit) {
    return MakeParam(AOwner, Name, DefaultValue, VarUnit);
  }

 protected:
  TIntegerVariable(std::string_view Name, std::string_view VarUnit, bool Local)
      : TOrdinalVariable(Name, VarUnit, Width.DataLength, Width.Signed,
                         {Width.Min, Width.Max, Width.RangeName}, Local) {}

 private:
  static std::unique_ptr<Derived> Make(std::string_view Name, std::string_view VarUnit,
                                       bool Local) {
    return std::unique_ptr<Derived>(new Derived(Name, VarUnit, Local));
  }
  template <class TDefault>
  static Derived* MakeParam(TVariableList* AOwner, std::string_view Name, TDefault DefaultValue,
                            std::string_view VarUnit) {
    std::unique_ptr<Derived> v = Make(Name, VarUnit, false);
    v->InitParam(DefaultValue);
    return Adopt(AOwner, std::move(v));
  }
};

inline constexpr TIntegerWidth kByteWidth{"TByteVariable", 1, false, 0, 255, "Byte"};
inline constexpr TIntegerWidth kWordWidth{"TWordVariable", 2, false, 0, 65535, "Word"};
inline constexpr TIntegerWidth kSmallIntWidth{"TSmallIntVariable", 2, true, -32768, 32767, "Word"};
inline constexpr TIntegerWidth kIntWidth{"TIntVariable",
                                         4,
                                         true,
                                         std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(),
                                         "Integer"};

// The four widths. Each is a class of its own (not an alias) so that it can
// be declared ahead, told apart by dynamic_cast and keep its typed accessor.
class TByteVariable : public TIntegerVariable<TByteVariable, kByteWidth> {
 public:
  std::uint8_t ByteValue() const { return static_cast<std::uint8_t>(IntValue()); }

 protected:
  friend TIntegerVariable;
  using TIntegerVariable::TIntegerVariable;
};

class TWordVariable : public TIntegerVariable<TWordVariable, kWordWidth> {
 public:
  std::uint16_t WordValue() const { return static_cast<std::uint16_t>(IntValue()); }

 protected:
  friend TIntegerVariable;
  using TIntegerVariable::TIntegerVariable;
};

class TSmallIntVariable : public TIntegerVariable<TSmallIntVariable, kSmallIntWidth> {
 public:
  std::int16_t SmallIntValue() const { return static_cast<std::int16_t>(IntValue()); }

 protected:
  friend TIntegerVariable;
  using TIntegerVariable::TIntegerVariable;
};

class TIntVariable : public TIntegerVariable<TIntVariable, kIntWidth> {
 protected:
  friend TIntegerVariable;
  using TIntegerVariable::TIntegerVariable;
};

}  // namespace trel
