#pragma once

// Variables declared as data: one row per variable with the columns of the
// device catalogue (section, name, class, width, conversion, unit, display
// format, default, limits, minimum release, persistable and the text,
// colour, validation and after-change rules), and one factory that builds a
// state's variables from its rows.
//
// Rows are constexpr, so a device state keeps its whole table beside the
// index enum it is addressed by (best expanded from one X-macro list, so the
// two cannot drift apart). CheckDescriptors finds the rows a build would
// refuse or that would lose their default, without building a device state.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/ConversionMark.h"
#include "model/SectionName.h"
#include "model/Variable.h"

namespace trel {

// The variable class a row builds.
enum class TVariableClass : std::uint8_t {
  Byte,      // TByteVariable, 1 byte
  Word,      // TWordVariable, 2 bytes unsigned
  SmallInt,  // TSmallIntVariable, 2 bytes signed
  Int,       // TIntVariable, 4 bytes signed
  Double,    // TDoubleVariable, decoded by its conversion
  Single,    // TSingleVariable, 4 bytes (application values)
  Bool,      // TBoolVariable, flag word of 1 or 2 bytes
  BoolByte,  // TBoolByteVariable, flag byte
  String,    // TStringVariable, fixed number of bytes
};

const char* VariableClassName(TVariableClass Class);

// The raw width a class has when the row does not say (0: the row must say).
constexpr std::uint16_t ClassWidth(TVariableClass Class) {
  switch (Class) {
    case TVariableClass::Byte:
    case TVariableClass::Bool:
    case TVariableClass::BoolByte:
      return 1;
    case TVariableClass::Word:
    case TVariableClass::SmallInt:
    case TVariableClass::Double:
      return 2;
    case TVariableClass::Int:
    case TVariableClass::Single:
      return 4;
    case TVariableClass::String:
      return 0;
  }
  return 0;
}

constexpr bool IsIntegerClass(TVariableClass Class) {
  return Class == TVariableClass::Byte || Class == TVariableClass::Word ||
         Class == TVariableClass::SmallInt || Class == TVariableClass::Int;
}

// The C++ class of a row's variable, for typed access checked at compile time.
template <TVariableClass C>
struct TVariableClassOf;
template <>
struct TVariableClassOf<TVariableClass::Byte> {
  using Type = TByteVariable;
};
template <>
struct TVariableClassOf<TVariableClass::Word> {
  using Type = TWordVariable;
};
template <>
struct TVariableClassOf<TVariableClass::SmallInt> {
  using Type = TSmallIntVariable;
};
template <>
struct TVariableClassOf<TVariableClass::Int> {
  using Type = TIntVariable;
};
template <>
struct TVariableClassOf<TVariableClass::Double> {
  using Type = TDoubleVariable;
};
template <>
struct TVariableClassOf<TVariableClass::Single> {
  using Type = TSingleVariable;
};
template <>
struct TVariableClassOf<TVariableClass::Bool> {
  using Type = TBoolVariable;
};
template <>
struct TVariableClassOf<TVariableClass::BoolByte> {
  using Type = TBoolByteVariable;
};
template <>
struct TVariableClassOf<TVariableClass::String> {
  using Type = TStringVariable;
};
template <TVariableClass C>
using TVariableClassType = typename TVariableClassOf<C>::Type;

// Whether a variable built for Built may be used as Asked (its own class or
// one it derives from).
bool VariableClassServes(TVariableClass Built, TVariableClass Asked);

template <class T>
constexpr TVariableClass VariableClassFor() {
  if constexpr (std::is_same_v<T, TByteVariable>)
    return TVariableClass::Byte;
  else if constexpr (std::is_same_v<T, TWordVariable>)
    return TVariableClass::Word;
  else if constexpr (std::is_same_v<T, TSmallIntVariable>)
    return TVariableClass::SmallInt;
  else if constexpr (std::is_same_v<T, TIntVariable>)
    return TVariableClass::Int;
  else if constexpr (std::is_same_v<T, TDoubleVariable>)
    return TVariableClass::Double;
  else if constexpr (std::is_same_v<T, TSingleVariable>)
    return TVariableClass::Single;
  else if constexpr (std::is_same_v<T, TBoolVariable>)
    return TVariableClass::Bool;
  else if constexpr (std::is_same_v<T, TBoolByteVariable>)
    return TVariableClass::BoolByte;
  else if constexpr (std::is_same_v<T, TStringVariable>)
    return TVariableClass::String;
  else
    static_assert(sizeof(T) == 0, "not a variable class a row can build");
}

// Handler slots hold the function that hands out the shared handler, so
// every variable built from the row (device and user-interface side) gets
// the same handler identity.
using TTextRule = const TValueToStringConversion& (*)();
using TColorRule = const TValueToColorConversion& (*)();
using TValidationRule = const TValueVersionValidation& (*)();
using TAfterChangeRule = const TVariableEvent& (*)();

// Limits not given: whatever the variable's bytes can carry.
inline constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

struct TVariableDescriptor {
  TSectionName Section = snUnknown;
  // The name, or for an element of an array a pattern whose "%d" marks take
  // Index and then Index2 ("ModelPoint_%d_", "AdaptCorrsB1_%d%d"); a record
  // element appends its field ("ModelPoint_3_" "Tb").
  std::string_view Name;
  std::int16_t Index = -1;
  std::int16_t Index2 = -1;
  std::string_view Field;
  TVariableClass Class = TVariableClass::Byte;
  std::uint16_t Width = 1;  // raw bytes the variable holds
  TConversionMark Conversion = TConversionMark::None;
  std::string_view Unit;
  std::string_view Format;  // empty: the class's own ("%d", "%f", "%s")
  TVariableType Kind = vtypeReadOnly;
  double Default = 0.0;
  std::string_view DefaultText;  // text parameters
  double Minimum = kNoLimit;
  double Maximum = kNoLimit;
  char MinRelease = 'A';
  bool Persistable = false;
  bool Standard = true;  // false: no standard value, a reset keeps the value held
  TTextRule Text = nullptr;
  TColorRule Color = nullptr;
  TValidationRule Validation = nullptr;
  TAfterChangeRule AfterChange = nullptr;
  bool Clamp = false;  // a value beyond the limits is written as the nearest limit
  // Description and hint, and the pair shown when two readings share a line.
  std::string_view Desc, Hint, PairDesc, PairHint;
  // A one-bit view: the row (of the table the views are built against) of
  // the flag byte or word it watches, and its bits.
  std::int32_t ViewOf = -1;
  std::uint16_t ViewMask = 0;

  // Column setters for readable rows: Param(...).Shown("%.1f").Since('D').
  constexpr TVariableDescriptor Named(std::string_view Value) const {
    TVariableDescriptor r = *this;
    r.Name = Value;
    return r;
  }
  constexpr TVariableDescriptor At(int First, int Second = -1) const {
    TVariableDescriptor r = *this;
    r.Index = static_cast<std::int16_t>(First);
    r.Index2 = static_cast<std::int16_t>(Second);
    return r;
  }
  constexpr TVariableDescriptor OfField(std::string_view Value) const {
    TVariableDescriptor r = *this;
    r.Field = Value;
    return r;
  }
  constexpr TVariableDescriptor Described(std::string_view Description,
                                          std::string_view HintText = {}) const {
    TVariableDescriptor r = *this;
    r.Desc = Description;
    r.Hint = HintText;
    return r;
  }
  constexpr TVariableDescriptor Paired(std::string_view Description,
                                       std::string_view HintText) const {
    TVariableDescriptor r = *this;
    r.PairDesc = Description;
    r.PairHint = HintText;
    return r;
  }
  constexpr TVariableDescriptor Sized(std::uint16_t Value) const {
    TVariableDescriptor r = *this;
    r.Width = Value;
    return r;
  }
  constexpr TVariableDescriptor Shown(std::string_view Value) const {
    TVariableDescriptor r = *this;
    r.Format = Value;
    return r;
  }
  constexpr TVariableDescriptor Limits(double Min, double Max) const {
    TVariableDescriptor r = *this;
    r.Minimum = Min;
    r.Maximum = Max;
    return r;
  }
  constexpr TVariableDescriptor Clamped() const {
    TVariableDescriptor r = *this;
    r.Clamp = true;
    return r;
  }
  constexpr TVariableDescriptor Since(char Release) const {
    TVariableDescriptor r = *this;
    r.MinRelease = Release;
    return r;
  }
  constexpr TVariableDescriptor NotSaved() const {
    TVariableDescriptor r = *this;
    r.Persistable = false;
    return r;
  }
  constexpr TVariableDescriptor NoStandard() const {
    TVariableDescriptor r = *this;
    r.Standard = false;
    return r;
  }
  constexpr TVariableDescriptor WithText(TTextRule Rule) const {
    TVariableDescriptor r = *this;
    r.Text = Rule;
    return r;
  }
  constexpr TVariableDescriptor WithColor(TColorRule Rule) const {
    TVariableDescriptor r = *this;
    r.Color = Rule;
    return r;
  }
  constexpr TVariableDescriptor WithValidation(TValidationRule Rule) const {
    TVariableDescriptor r = *this;
    r.Validation = Rule;
    return r;
  }
  constexpr TVariableDescriptor WithAfterChange(TAfterChangeRule Rule) const {
    TVariableDescriptor r = *this;
    r.AfterChange = Rule;
    return r;
  }
};

// A reading: no default, never saved. Width 0: the class's width.
constexpr TVariableDescriptor Reading(TSectionName Section, TVariableClass Class,
                                      TConversionMark Conversion = TConversionMark::None,
                                      std::string_view Unit = {}, std::uint16_t Width = 0) {
  TVariableDescriptor r;
  r.Section = Section;
  r.Class = Class;
  r.Width = Width ? Width : ClassWidth(Class);
  r.Conversion = Conversion;
  r.Unit = Unit;
  return r;
}

// A parameter with its default, saved to settings files. Floating classes
// take a floating default, the others an integer one.
constexpr TVariableDescriptor Param(TSectionName Section, TVariableClass Class, double Default,
                                    TConversionMark Conversion = TConversionMark::None,
                                    std::string_view Unit = {}, std::uint16_t Width = 0) {
  TVariableDescriptor r = Reading(Section, Class, Conversion, Unit, Width);
  r.Kind = Class == TVariableClass::Double || Class == TVariableClass::Single ? vtypeDoubleParam
                                                                              : vtypeIntParam;
  r.Default = Default;
  r.Persistable = true;
  return r;
}

// A one-bit view of the flag byte or word at row Source (read-only; it
// follows its source and is never saved itself).
constexpr TVariableDescriptor View(TSectionName Section, std::size_t Source, std::uint16_t Mask) {
  TVariableDescriptor r = Reading(Section, TVariableClass::BoolByte);
  r.ViewOf = static_cast<std::int32_t>(Source);
  r.ViewMask = Mask;
  return r;
}

// A value of the program itself, fixed: not saved to settings files.
constexpr TVariableDescriptor Constant(TSectionName Section, TVariableClass Class, double Value,
                                       std::string_view Unit = {}) {
  TVariableDescriptor r = Reading(Section, Class, TConversionMark::None, Unit);
  r.Kind = Class == TVariableClass::Double || Class == TVariableClass::Single ? vtypeDoubleConst
                                                                              : vtypeIntConst;
  r.Default = Value;
  return r;
}

// A text parameter of Width bytes.
constexpr TVariableDescriptor TextParam(TSectionName Section, std::string_view Default,
                                        std::uint16_t Width, std::string_view Unit = {}) {
  TVariableDescriptor r =
      Reading(Section, TVariableClass::String, TConversionMark::None, Unit, Width);
  r.Kind = vtypeStringParam;
  r.DefaultText = Default;
  r.Persistable = true;
  return r;
}

// The limits a row's value is held to: its own, or where it gives none, the
// values its conversion's raw range carries (without the disabled value,
// which a parameter may hold besides), the range of its class (integers),
// or no limit (floating values without conversion, texts, flags).
struct TValueLimits {
  double Minimum;
  double Maximum;
};
TValueLimits EffectiveLimits(const TVariableDescriptor& Row);

// The name the variable gets ("AppTest:TestAppMainVersion"), and without
// its section ("ModelPoint_3_Tb").
std::string DescriptorName(const TVariableDescriptor& Row);
std::string DescriptorBareName(const TVariableDescriptor& Row);

// Builds one variable from Row into Owner (which owns it; a null owner hands
// it to the caller). A row the variable classes cannot carry raises
// EVariableError naming the row; so does a view without its flag source.
TVariable* CreateDescribedVariable(TVariableList* AOwner, const TVariableDescriptor& Row,
                                   TBoolVariable* ViewSource = nullptr);

// A state's variables built from its rows, addressed by row index. Typed
// access is checked against the row: asking for a class the row did not build
// raises EVariableError at the first use.
class TDescribedVariables {
 public:
  TDescribedVariables() = default;
  // Builds every row into Owner, in row order. A view's source row is one
  // of ViewSources (null: of these rows, built before it).
  TDescribedVariables(TVariableList& Owner, std::span<const TVariableDescriptor> Rows,
                      const TDescribedVariables* ViewSources = nullptr);

  std::size_t Count() const { return FVariables.size(); }
  std::span<const TVariableDescriptor> Rows() const { return FRows; }
  const TVariableDescriptor& Row(std::size_t Index) const { return FRows[Index]; }
  TVariable& operator[](std::size_t Index) const { return *FVariables.at(Index); }

  template <class T>
  T& As(std::size_t Index) const {
    CheckClass(Index, VariableClassFor<T>());
    return static_cast<T&>(*FVariables[Index]);
  }

 private:
  void CheckClass(std::size_t Index, TVariableClass Asked) const;

  std::span<const TVariableDescriptor> FRows;
  std::vector<TVariable*> FVariables;
};

// Everything wrong with a table, one text per fault, empty when it builds
// and holds: names unique within their section, widths that fit the class,
// a conversion the class can carry, limits that hold the default, and a
// default that survives value -> raw bytes -> value.
std::vector<std::string> CheckDescriptors(std::span<const TVariableDescriptor> Rows);

}  // namespace trel
