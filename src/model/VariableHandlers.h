#pragma once

// Callbacks of variables: the handler with an identity and the event and
// conversion types that variables hold and call.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

namespace trel {

class TVariable;

enum TVariableReasonChange : std::uint8_t {
  vcInternal = 0,     // Clear, ResetDefault, Refresh
  vcValue = 1,        // the typed value was written
  vcRawData = 2,      // raw bytes were stored
  vcCopyData = 3,     // a list copy stored raw bytes
  vcCopyRefresh = 4,  // a forced list copy (reported to listeners as vcCopyData)
  vcCorrected = 5,    // a value was written, but the bytes carry another one (clamped
                      // to the limits, rounded to a step or saturated): the value and
                      // text are now what the bytes carry
};

enum TVariableStringChange : std::uint8_t {
  vstrDesc = 0,
  vstrHint = 1,
  vstrExtra = 2,
  vstrDblStr = 3,  // one of the texts of the paired display
};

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

}  // namespace trel
