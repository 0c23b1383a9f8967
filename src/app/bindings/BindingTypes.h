#pragma once

// The vocabulary of bindings between variables and control properties: how
// a value is shown (options), extra details, why a binding updates, and the
// argument every binding handler receives.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace trel {

class IBindControl;
class TVariable;

// In ordinal order; a binding holds a set of them.
enum TBindOption : std::uint8_t {
  boReadOnly,       // variable to control only; no change event may be named
  boReadWrite,      // both directions; a change event must be named
  boCustomHandler,  // the caller supplies the handlers; the property may be empty
  boIntValue,
  boDoubleValue,
  boFormatted,  // the display text, or its match among the items of a list
  boBoolValue,
  boStringValue,
  boIntAsString,
  boVarUnit,
  boVarDesc,
  boVarHint,
  boVarExtra,
  boDblUnit,
  boDblDesc,
  boDblHint,
  boDblExtra,
  boIntArray,      // the property is a position in a table of integers
  boDoubleArray,   // the property is a position in a table of doubles
  boOneBased,      // the control counts from 0 where the variable counts from 1
  boDisabledItem,  // position 0 means "disabled", stored as raw bytes all 0xFF
};

enum TBindDetail : std::uint8_t {
  bdSkipVarExtra,  // the control gets no extra-hint binding
};

enum TChangeReason : std::uint8_t {
  crInternal,    // the change came from the variable
  crUserChange,  // from the control
  crImmediate,
};

// A set of a small enumeration, kept as bits.
template <class E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> Members) {
    for (E m : Members) FBits |= Bit(m);
  }
  constexpr bool Contains(E Member) const { return (FBits & Bit(Member)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(E Member) { FBits |= Bit(Member); }
  constexpr void Exclude(E Member) { FBits &= ~Bit(Member); }
  constexpr TEnumSet operator|(TEnumSet Other) const { return FromBits(FBits | Other.FBits); }
  constexpr TEnumSet operator&(TEnumSet Other) const { return FromBits(FBits & Other.FBits); }
  constexpr bool operator==(const TEnumSet&) const = default;
  constexpr std::uint32_t Bits() const { return FBits; }
  static constexpr TEnumSet FromBits(std::uint32_t Bits) {
    TEnumSet s;
    s.FBits = Bits;
    return s;
  }

 private:
  static constexpr std::uint32_t Bit(E Member) { return std::uint32_t{1} << Member; }
  std::uint32_t FBits = 0;
};

using TBindOptions = TEnumSet<TBindOption>;
using TBindDetails = TEnumSet<TBindDetail>;
using TChangeReasons = TEnumSet<TChangeReason>;

// The argument of every binding handler.
struct TVariableChange {
  IBindControl* Control = nullptr;
  TVariable* Variable = nullptr;
  TChangeReasons Reason;
};

using TVariableChangeHandler = std::function<void(const TVariableChange&)>;

// A binding that cannot be made or cannot update its control. Raised while a
// page declares its bindings, it is a fault of the page definition.
class EBindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace trel
