#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/AtomicSection.h"

namespace trel {

class TVariable;
class TVariableList;
class TBoolVariable;

// Programming errors of variables and variable lists (a variable created
// twice, raw data of a wrong length, a value the raw bytes cannot hold).
class EVariableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Kinds of variables; the numbers are stored and compared as they are.
enum TVariableType : std::uint8_t {
  vtypeReadOnly = 0,  // a reading: no default
  vtypeIntParam = 1,
  vtypeDoubleParam = 2,
  vtypeStringParam = 3,
  vtypeIntConst = 4,  // fixed by the program, not saved to settings files
  vtypeDoubleConst = 5,
};

enum TVariableReasonChange : std::uint8_t {
  vcInternal = 0,     // Clear, ResetDefault, Refresh
  vcValue = 1,        // the typed value was written
  vcRawData = 2,      // raw bytes were stored
  vcCopyData = 3,     // a list copy stored raw bytes
  vcCopyRefresh = 4,  // a forced list copy (reported to listeners as vcCopyData)
};

enum TVariableStringChange : std::uint8_t {
  vstrDesc = 0,
  vstrHint = 1,
  vstrExtra = 2,
  vstrDblStr = 3,  // one of the texts of the paired display
};

using TRawData = std::vector<std::uint8_t>;
using TColor = std::uint32_t;

std::uint64_t NextHandlerId();

// A callback with an identity. std::function cannot be compared, yet a
// variable must know whether it is given the handler it already has (then
// nothing is re-run). Every handler made from a callable gets an identity of
// its own; copies of a handler share it, so handing the same handler object
// to a second variable, or back to the same one, is recognised.
template <class Signature>
class THandler;

template <class R, class... Args>
class THandler<R(Args...)> {
 public:
  THandler() = default;
  THandler(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, THandler> &&
           !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
           std::is_invocable_r_v<R, F&, Args...>)
      THandler(F&& Fn)  // NOLINT(google-explicit-constructor)
      : FFunction(std::forward<F>(Fn)), FId(FFunction ? NextHandlerId() : 0) {}

  explicit operator bool() const { return static_cast<bool>(FFunction); }
  R operator()(Args... args) const { return FFunction(std::forward<Args>(args)...); }
  std::uint64_t Id() const { return FId; }
  friend bool operator==(const THandler& A, const THandler& B) { return A.FId == B.FId; }

 private:
  std::function<R(Args...)> FFunction;
  std::uint64_t FId = 0;
};

using TVariableEvent = THandler<void(TVariable&)>;
using TVariableReasonEvent = THandler<void(TVariable&, TVariableReasonChange)>;
using TVariableStringEvent = THandler<void(TVariable&, TVariableStringChange)>;
// RawData is the variable's own buffer; its length is the variable's data length.
using TRawValueConversion = THandler<void(TVariable&, std::span<std::uint8_t> RawData)>;
// Formatted arrives holding the text the display format gives; the handler may replace it.
using TValueToStringConversion = THandler<void(TVariable&, std::string& Formatted)>;
using TValueToColorConversion = THandler<void(TVariable&, TColor& Color)>;
// Corrects a value the connected device's version cannot take; true when it changed it.
using TValueVersionValidation = THandler<bool(TVariable&)>;

// The untranslated texts of one variable, kept so that the language can be
// switched again later.
struct TVariableTranslation {
  std::string VarUnit, VarDesc, VarHint, VarExtra;
  std::string DblUnit, DblDesc, DblHint, DblExtra;
};

// One named device value held three ways: the raw bytes as the device sends
// and expects them, the decoded value, and the text shown to the user.
//
// Variables are made by the static Create... functions of the typed classes.
// With an owner the list owns the new variable; with a null owner the caller
// owns it (wrap it in std::unique_ptr). The name may carry a section prefix:
// "AppReadings:RealPcol" is the variable "RealPcol" of section "AppReadings".
class TVariable {
 public:
  virtual ~TVariable();
  TVariable(const TVariable&) = delete;
  TVariable& operator=(const TVariable&) = delete;

  virtual const char* ClassName() const = 0;

  // Identity and texts.
  const std::string& Name() const { return FName; }
  const std::string& Section() const { return FSection; }
  const std::string& VarUnit() const { return FVarUnit; }
  const std::string& VarDesc() const { return FVarDesc; }
  const std::string& VarHint() const { return FVarHint; }
  const std::string& VarExtra() const { return FVarExtra; }
  const std::string& DblUnit() const { return FDblUnit; }
  const std::string& DblDesc() const { return FDblDesc; }
  const std::string& DblHint() const { return FDblHint; }
  const std::string& DblExtra() const { return FDblExtra; }
  void SetVarDesc(std::string_view Value);
  void SetVarHint(std::string_view Value);
  void SetVarExtra(std::string_view Value);
  void SetDblUnit(std::string_view Value);
  void SetDblDesc(std::string_view Value);
  void SetDblHint(std::string_view Value);
  void SetDblExtra(std::string_view Value);

  // Kind and flags.
  TVariableType VariableType() const { return FVariableType; }
  bool ReadOnly() const { return FVariableType == vtypeReadOnly; }
  bool Persistable() const { return FPersistable; }
  void SetPersistable(bool Value) { FPersistable = Value; }
  bool LocalVariable() const { return FLocalVariable; }
  // Changed by the user and not yet written to the device.
  virtual bool Dirty() const { return FDirty; }
  virtual void SetDirty(bool Value) { FDirty = Value; }
  bool Loaded() const { return FLoaded; }
  void SetLoaded(bool Value) { FLoaded = Value; }
  const std::string& MinimumVersion() const { return FMinimumVersion; }
  void SetMinimumVersion(std::string_view Value) { FMinimumVersion = Value; }
  std::int32_t DefaultInt() const { return FDefaultInt; }
  double DefaultDouble() const { return FDefaultDouble; }

  // Value.
  virtual std::int32_t IntValue() const = 0;
  virtual void SetIntValue(std::int32_t Value) = 0;
  virtual double DoubleValue() const = 0;
  virtual void SetDoubleValue(double Value) = 0;
  const std::string& Formatted() const { return FFormatted; }
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(std::string_view Value);
  void SetCustomFormatting(std::string_view Format, TValueToStringConversion Handler);
  virtual void UpdateFormatted() = 0;

  // Raw bytes.
  std::size_t DataLength() const { return FRawData.size(); }
  std::span<const std::uint8_t> RawData() const { return FRawData; }
  // Stores Value (which must be DataLength bytes long). Unchanged bytes stop
  // here unless Reason is vcCopyRefresh; otherwise the value is decoded, the
  // text recomputed and, if Notify, listeners told.
  virtual void SetRawData(std::span<const std::uint8_t> Value, TVariableReasonChange Reason,
                          bool Notify);
  void SetRawData(std::span<const std::uint8_t> Value, bool Notify) {
    SetRawData(Value, vcRawData, Notify);
  }
  bool RawDataContainsOnly(std::uint8_t Pattern) const;
  void RawDataFillWith(std::uint8_t Pattern);

  // Clear: raw bytes zero. ResetDefault: the default value. Both clear Dirty
  // and, if Notify, tell listeners with vcInternal.
  void Clear(bool Notify);
  virtual void ResetDefault(bool Notify);
  virtual void Refresh(bool Notify);
  virtual bool IsDefaultValue() const;
  // Turn the variable into a constant of the program with this value. Without
  // the standard conversion the raw bytes stay as they are.
  void SetConstDefaultIntValue(std::int32_t DefaultValue, bool StandardConversion);
  void SetConstDefaultDoubleValue(double DefaultValue, bool StandardConversion);

  // Comparisons of DoubleValue with AValue, Epsilon inclusive.
  bool EqualTo(double AValue, double Epsilon) const;
  bool Diffrent(double AValue, double Epsilon) const { return !EqualTo(AValue, Epsilon); }
  bool GreatherThan(double AValue, double Epsilon) const;
  bool GreatherOrEqual(double AValue, double Epsilon) const;
  bool LessThan(double AValue, double Epsilon) const { return !GreatherOrEqual(AValue, Epsilon); }
  bool LessOrEqual(double AValue, double Epsilon) const { return !GreatherThan(AValue, Epsilon); }

  TColor GetColor(TColor StdColor);

  // Keeps the untranslated texts; Translate sets every text (and the value's
  // text, which may be a word) from them in the current language, without
  // OnStringChange or a change notification.
  void PrepareTranslation(TVariableTranslation& Trans) const;
  void Translate(const TVariableTranslation& Trans);

  // Events. Installing a raw conversion handler that differs from the current
  // one runs it once, so that value and raw bytes agree at once.
  const TRawValueConversion& OnRawToValue() const { return FOnRawToValue; }
  void SetOnRawToValue(TRawValueConversion Handler);
  const TRawValueConversion& OnValueToRaw() const { return FOnValueToRaw; }
  void SetOnValueToRaw(TRawValueConversion Handler);
  // Installs both raw conversions the way the variable's kind needs: a
  // reading decodes the bytes it holds; a parameter or constant keeps its
  // value (the default until the device first answers) and its bytes are
  // encoded from it, so a write before the first read sends that value. A
  // value the new encoder refuses raises EVariableError and leaves the
  // variable as it was. Owners and list synchronisation install through this.
  void SetRawConversion(TRawValueConversion RawToValue, TRawValueConversion ValueToRaw);
  const TValueToStringConversion& OnValueToString() const { return FOnValueToString; }
  void SetOnValueToString(TValueToStringConversion Handler);
  const TValueToColorConversion& OnValueToColor() const { return FOnValueToColor; }
  void SetOnValueToColor(TValueToColorConversion Handler) { FOnValueToColor = std::move(Handler); }
  const TVariableReasonEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TVariableReasonEvent Handler) { FOnChange = std::move(Handler); }
  const TVariableEvent& OnAfterChange() const { return FOnAfterChange; }
  void SetOnAfterChange(TVariableEvent Handler) { FOnAfterChange = std::move(Handler); }
  const TVariableStringEvent& OnStringChange() const { return FOnStringChange; }
  void SetOnStringChange(TVariableStringEvent Handler) { FOnStringChange = std::move(Handler); }
  const TValueVersionValidation& OnValidateValue() const { return FOnValidateValue; }
  void SetOnValidateValue(TValueVersionValidation Handler) {
    FOnValidateValue = std::move(Handler);
  }

  // The one re-entrant section shared by all variables (the variables' lock).
  // List copies hold it while they store raw data; the user-interface state,
  // the connection manager and the bindings hold it around multi-variable
  // updates. Take the manager's section first when both are needed.
  static TAtomicSection& AtomicSection();

 protected:
  TVariable(std::string_view Name, std::string_view VarUnit, std::size_t DataLength,
            std::string_view DisplayFormat, bool Local);

  // Recompute the cached value from the raw bytes.
  virtual void DecodeRawData() = 0;
  // OnChange with Reason, then OnAfterChange.
  void NotifyChange(TVariableReasonChange Reason);
  // Text the display format (or OnValueToString) gives for an already
  // formatted default text.
  std::string ApplyValueToString(std::string Text);
  // Runs OnRawToValue on the raw bytes; value writes made by it only cache.
  void CallRawToValue();
  // Runs OnValueToRaw; on failure the raw bytes are put back.
  void CallValueToRaw();
  // True while value writes must only cache (decoding through a handler).
  bool Decoding() const { return FDecoding; }
  // True when writing the value must not touch the raw bytes.
  bool SkipValueToRaw() const { return FSkipValueToRaw; }
  bool ChangeInProgress() const { return FChangeInProgress; }
  std::span<std::uint8_t> MutableRawData() { return FRawData; }
  void SetVariableType(TVariableType Value) { FVariableType = Value; }
  void SetDefaults(std::int32_t DefaultInt, double DefaultDouble) {
    FDefaultInt = DefaultInt;
    FDefaultDouble = DefaultDouble;
  }
  void SetFormattedText(std::string Text) { FFormatted = std::move(Text); }
  [[noreturn]] void RaiseNoDefault() const;
  [[noreturn]] void RaiseUnknownType() const;

  // Hands a new variable to its owner (which refuses a duplicate name, then
  // the variable is destroyed) or to the caller when there is no owner.
  template <class T>
  static T* Adopt(TVariableList* AOwner, std::unique_ptr<T> Variable) {
    AttachToOwner(AOwner, Variable.get());
    return Variable.release();
  }

 private:
  static void AttachToOwner(TVariableList* AOwner, TVariable* Variable);
  void SetText(std::string& Field, std::string_view Value, TVariableStringChange Change);

  std::string FSection;
  std::string FName;
  std::string FVarUnit;
  std::string FVarDesc;
  std::string FVarHint;
  std::string FVarExtra;
  std::string FDblUnit;
  std::string FDblDesc;
  std::string FDblHint;
  std::string FDblExtra;
  std::string FFormatted;
  std::string FDisplayFormat;
  TRawData FRawData;
  TVariableType FVariableType = vtypeReadOnly;
  bool FPersistable = false;
  std::int32_t FDefaultInt = 0;
  double FDefaultDouble = 0.0;
  bool FLocalVariable = false;
  bool FDirty = false;
  bool FLoaded = false;
  std::string FMinimumVersion = "A";
  bool FChangeInProgress = false;
  bool FDecoding = false;
  bool FSkipValueToRaw = false;
  TRawValueConversion FOnRawToValue;
  TRawValueConversion FOnValueToRaw;
  TValueToStringConversion FOnValueToString;
  TVariableReasonEvent FOnChange;
  TVariableEvent FOnAfterChange;
  TVariableStringEvent FOnStringChange;
  TValueToColorConversion FOnValueToColor;
  TValueVersionValidation FOnValidateValue;
};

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
  bool ValueDiffers(double AValue) const override;

  static void SingleRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData);
  static void SingleValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData);
  static const TRawValueConversion& SingleRawToValueHandler();
  static const TRawValueConversion& SingleValueToRawHandler();

 protected:
  TSingleVariable(std::string_view Name, std::string_view VarUnit, bool Local);
};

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

// Masked variables watching Source, in registration order or, with Reversed,
// last registered first.
std::size_t MaskedVariablesCount(const TBoolVariable& Source);
std::vector<TBoolVariable*> MaskedVariables(const TBoolVariable& Source, bool Reversed);

}  // namespace trel
