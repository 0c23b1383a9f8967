#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/AtomicSection.h"
#include "model/VariableHandlers.h"
#include "model/VariableListeners.h"

namespace trel {

class TVariableList;
class TBoolVariable;
struct TScaledConversion;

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

using TRawData = std::vector<std::uint8_t>;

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
  // A parameter the catalogue gives no standard value (a colour of the
  // driver panel, a limit the fitter chose): a reset to standard keeps what
  // it holds, the device's own value once read, instead of a made-up 0.
  bool HasStandardValue() const { return FHasStandardValue; }
  void SetHasStandardValue(bool Value) { FHasStandardValue = Value; }
  const std::string& MinimumVersion() const { return FMinimumVersion; }
  void SetMinimumVersion(std::string_view Value) { FMinimumVersion = Value; }
  std::int32_t DefaultInt() const { return FDefaultInt; }
  double DefaultDouble() const { return FDefaultDouble; }

  // Limits of the value, for spin boxes, settings-file checks and writes.
  // Each is the one given (SetLimits), else what the variable carries: its
  // class's range, narrowed to its conversion's (InstallConversion), or no
  // limit. A value beyond a given limit is refused (EVariableError, nothing
  // changes) or, with ClampsToLimits, written as the nearest limit and told
  // to listeners as vcCorrected; beyond the carried range the class and the
  // conversion decide, as without limits. A conversion's disabled value
  // (65535) is allowed besides.
  double Minimum() const;
  double Maximum() const;
  bool WithinLimits(double Value) const;
  // NaN leaves that side to what the variable carries.
  void SetLimits(double Min, double Max);
  bool ClampsToLimits() const { return FLimits.Clamp; }
  void SetClampsToLimits(bool Value) { FLimits.Clamp = Value; }
  // What the bytes can carry; SpecialValue (NaN: none) is allowed besides.
  void SetCarriedLimits(double Min, double Max, double SpecialValue);
  // Takes Source's limits and clamping whole (a mirror takes them with its
  // conversion from the variable it mirrors).
  void TakeLimits(const TVariable& Source) { FLimits = Source.FLimits; }
  // Called by an encoder that wrote bytes standing for another value than
  // the one asked for (rounded to a step, saturated): the write then reads
  // its value back from the bytes and tells listeners vcCorrected.
  void NoteValueCorrected() { FValueCorrected = true; }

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
  // Change notification. A change is told first to every change listener
  // (with its reason), then to every after-change listener, each in the order
  // the listeners came. Any number may listen (the state's own handler, the
  // bindings, the after-change rules, the recorder):
  // - SubscribeChange / SubscribeAfterChange add one listener for as long as
  //   the returned subscription lives;
  // - the variable's own handlers (SetOnChange, SetOnAfterChange) and its two
  //   after-change rules (SetAfterChangeRule, one per side) are listeners of
  //   their own: setting one again replaces only that one, in its place, and
  //   a null handler removes it.
  // A listener may subscribe or unsubscribe listeners (itself too) while it is
  // told: one removed before its turn is not told, one added is told from the
  // next change on.
  // Threads: listeners are added, removed and told under the variables'
  // section (AtomicSection). The functions below take it themselves, and a
  // notification holds it while it tells the listeners, so a listener added
  // on the user-interface thread never races a notification on the worker.
  // A variable without listeners takes no section and allocates nothing.
  [[nodiscard]] TVariableSubscription SubscribeChange(TVariableReasonEvent Listener);
  [[nodiscard]] TVariableSubscription SubscribeAfterChange(TVariableEvent Listener);
  // Every listener: subscriptions, own handlers and rules.
  std::size_t ListenerCount() const;
  const TVariableReasonEvent& OnChange() const;
  void SetOnChange(TVariableReasonEvent Handler);
  const TVariableEvent& OnAfterChange() const;
  void SetOnAfterChange(TVariableEvent Handler);
  const TVariableEvent& AfterChangeRule(TAfterChangeSide Side) const;
  void SetAfterChangeRule(TAfterChangeSide Side, TVariableEvent Rule);
  const TVariableStringEvent& OnStringChange() const { return FOnStringChange; }
  void SetOnStringChange(TVariableStringEvent Handler) { FOnStringChange = std::move(Handler); }
  // The scaled conversion the raw bytes carry (installed with it), or null:
  // what a settings file needs to write the value without losing a step.
  const std::shared_ptr<const TScaledConversion>& ScaledConversion() const { return FScaled; }
  void SetScaledConversion(std::shared_ptr<const TScaledConversion> Value) {
    FScaled = std::move(Value);
  }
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
  // The change listeners with Reason, then the after-change listeners.
  void NotifyChange(TVariableReasonChange Reason);
  // Text the display format (or OnValueToString) gives for an already
  // formatted default text.
  std::string ApplyValueToString(std::string Text);
  // Runs OnRawToValue on the raw bytes; value writes made by it only cache.
  void CallRawToValue();
  // Runs OnValueToRaw; on failure the raw bytes are put back.
  void CallValueToRaw();
  // Why a value write takes a shorter path than usual just now. The reasons
  // are independent and may hold together (a constant taking its value may
  // have a listener that installs a handler, which decodes); the set of them
  // is the variable's one write state, and each is held only for the scope
  // of the call that needs it.
  enum class TWriteHold : std::uint8_t {
    // OnRawToValue is running: a value write only caches the value.
    Decoding = 1 << 0,
    // A conversion handler is being installed: a value or bytes that cannot
    // be converted yet stay cached, without the "Uncertain how to convert"
    // error and without notification.
    InstallingHandler = 1 << 1,
    // A constant takes its value without the standard conversion: the raw
    // bytes stay as they are.
    KeepRawBytes = 1 << 2,
  };
  bool Holds(TWriteHold Reason) const {
    return (FWriteHolds & static_cast<std::uint8_t>(Reason)) != 0;
  }
  std::span<std::uint8_t> MutableRawData() { return FRawData; }
  void SetVariableType(TVariableType Value) { FVariableType = Value; }
  void SetDefaults(std::int32_t DefaultInt, double DefaultDouble) {
    FDefaultInt = DefaultInt;
    FDefaultDouble = DefaultDouble;
  }
  void SetFormattedText(std::string Text) { FFormatted = std::move(Text); }
  // The value a write takes after the limits: Value itself, or the nearest
  // limit when clamping (Clamped set); a value beyond a given limit without
  // clamping raises EVariableError.
  double LimitedValue(double Value, bool& Clamped) const;
  // Whether the last encoder run reported a corrected value; clears it.
  bool TakeValueCorrected() { return std::exchange(FValueCorrected, false); }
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
  // Sets one TWriteHold to On for a scope and puts it back as it was, also
  // on errors.
  class TWriteHoldScope;
  friend class TVariableSubscription;

  // The listener list, made when first needed; callers hold the section.
  variable_detail::TListenerList& Listeners();
  // Sets, replaces (in its place) or with a null handler removes the one
  // listener of Role.
  void SetRoleListener(variable_detail::TListenerRole Role, variable_detail::TListener Listener);
  const variable_detail::TListener* RoleListener(variable_detail::TListenerRole Role) const;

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
  bool FHasStandardValue = true;
  std::string FMinimumVersion = "A";
  std::uint8_t FWriteHolds = 0;  // a set of TWriteHold
  struct TLimits {
    static constexpr double None = std::numeric_limits<double>::quiet_NaN();
    static constexpr double Inf = std::numeric_limits<double>::infinity();
    double GivenMin = None;  // NaN: not given
    double GivenMax = None;
    double CarriedMin = -Inf;  // the class's or conversion's range
    double CarriedMax = Inf;
    double Special = None;  // allowed besides (a disabled value)
    bool Clamp = false;
  };
  TLimits FLimits;
  bool FValueCorrected = false;
  TRawValueConversion FOnRawToValue;
  TRawValueConversion FOnValueToRaw;
  TValueToStringConversion FOnValueToString;
  // Made with the first listener; FListenerCount is its length, read without
  // the section so that a variable nobody listens to is told nothing cheaply.
  std::shared_ptr<variable_detail::TListenerList> FListeners;
  std::atomic<std::uint32_t> FListenerCount{0};
  TVariableStringEvent FOnStringChange;
  TValueToColorConversion FOnValueToColor;
  TValueVersionValidation FOnValidateValue;
  std::shared_ptr<const TScaledConversion> FScaled;
};

}  // namespace trel

// The typed variables, one family to a header. Each of them includes this
// header for the base class; including them here as well keeps
// "model/Variable.h" the one include that gives every variable class, so a
// file that uses several families (device states, lists, bindings) needs no
// more than that.
#include "model/BoolVariable.h"
#include "model/DoubleVariable.h"
#include "model/OrdinalVariable.h"
#include "model/StringVariable.h"
