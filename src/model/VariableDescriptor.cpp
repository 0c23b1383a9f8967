/*
 * Builds device variables from rows of a descriptor table and checks such tables.
 * CreateDescribedVariable first refuses a faulty row (RowFault), then creates the typed variable
 * through its class's static Create or CreateParam. Complete then gives it its format, conversion,
 * constant value, limits, texts and handlers. A view row is built instead as a masked flag byte
 * over a TBoolVariable built earlier. TDescribedVariables builds a whole table into one owner list
 * and checks typed access by index. CheckDescriptors reports every fault of a table as text,
 * building each row alone in a scratch list to test how its default comes back from the raw bytes.
 */
#include "model/VariableDescriptor.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "model/Formatting.h"
#include "model/VariableList.h"

namespace trel {

namespace {

// Number text for fault messages; widths and indexes pass through it as well.
std::string Num(double Value) { return FloatToText(Value); }

// What makes a row unbuildable, before anything is built; empty when fine.
std::string RowFault(const TVariableDescriptor& Row) {
  // The checks run in this order and only the first fault found is returned, so a row with several
  // faults shows one of them at a time.
  if (Row.Name.empty()) return "no name";
  if (Row.Name.find(':') != std::string_view::npos) return "the name holds a colon";
  // The fixed width of the class; only the default branch uses it, since Double, Bool and String
  // take a width from the row.
  const std::uint16_t fixed = ClassWidth(Row.Class);
  switch (Row.Class) {
    case TVariableClass::Double:
      if (Row.Width < 1 || Row.Width > 8)
        return "width " + Num(Row.Width) + " (a TDoubleVariable takes 1 to 8)";
      break;
    case TVariableClass::Bool:
      if (Row.Width < 1 || Row.Width > 2)
        return "width " + Num(Row.Width) + " (a flag word takes 1 or 2)";
      break;
    case TVariableClass::String:
      if (Row.Width < 1) return "no width (a text needs its length)";
      break;
    default:
      if (Row.Width != fixed)
        return "width " + Num(Row.Width) + " (a " + VariableClassName(Row.Class) + " takes " +
               Num(fixed) + ")";
  }
  // The two kinds that the program fixes; a constant and a reading are both refused for saving
  // below.
  const bool constant = Row.Kind == vtypeIntConst || Row.Kind == vtypeDoubleConst;
  if (Row.Class == TVariableClass::String) {
    if (Row.Kind != vtypeReadOnly && Row.Kind != vtypeStringParam)
      return "a text is a reading or a text parameter";
  } else if (Row.Kind == vtypeStringParam) {
    return "only a text can be a text parameter";
  }
  // A Double without a conversion is allowed only at width 8, where Complete installs the plain
  // double handlers instead of a conversion.
  if (Row.Class == TVariableClass::Double && Row.Conversion == TConversionMark::None &&
      Row.Width != 8)
    return "a floating value needs a conversion";
  if (Row.Kind == vtypeReadOnly && Row.Persistable)
    return "a reading cannot be saved to settings files";
  if (constant && Row.Persistable)
    return "a constant of the program cannot be saved to settings files";
  // The release is one letter; Complete turns it into the one-character MinimumVersion text.
  if (Row.MinRelease < 'A' || Row.MinRelease > 'Z') return "minimum release is not a letter";
  // A row with ViewOf of 0 or more is a view: it must be a flag byte, and a zero mask would select
  // no bit.
  if (Row.ViewOf >= 0 && (Row.Class != TVariableClass::BoolByte || Row.ViewMask == 0))
    return "a view is a flag byte with a mask";
  return {};
}

// An integer parameter takes the default truncated by the cast (3.7 gives 3). Readings and
// constants use Create, and a constant gets its value later, in Complete.
template <class T>
T* CreateOrdinal(TVariableList* AOwner, const std::string& Name, const TVariableDescriptor& Row) {
  switch (Row.Kind) {
    case vtypeIntParam:
      return T::CreateParam(AOwner, Name, static_cast<std::int32_t>(Row.Default), Row.Unit);
    case vtypeDoubleParam:
      return T::CreateParam(AOwner, Name, Row.Default, Row.Unit);
    default:
      return T::Create(AOwner, Name, Row.Unit);
  }
}

// Double, Bool and String rows pass their width to the factory. For Bool only an integer parameter
// gets a default. For BoolByte every kind except a reading goes to CreateParam with an integer
// default.
TVariable* CreateOfClass(TVariableList* AOwner, const std::string& Name,
                         const TVariableDescriptor& Row) {
  switch (Row.Class) {
    case TVariableClass::Byte:
      return CreateOrdinal<TByteVariable>(AOwner, Name, Row);
    case TVariableClass::Word:
      return CreateOrdinal<TWordVariable>(AOwner, Name, Row);
    case TVariableClass::SmallInt:
      return CreateOrdinal<TSmallIntVariable>(AOwner, Name, Row);
    case TVariableClass::Int:
      return CreateOrdinal<TIntVariable>(AOwner, Name, Row);
    case TVariableClass::Double:
      if (Row.Kind == vtypeIntParam)
        return TDoubleVariable::CreateParam(AOwner, Name, static_cast<std::int32_t>(Row.Default),
                                            Row.Unit, Row.Width);
      if (Row.Kind == vtypeDoubleParam)
        return TDoubleVariable::CreateParam(AOwner, Name, Row.Default, Row.Unit, Row.Width);
      return TDoubleVariable::Create(AOwner, Name, Row.Unit, Row.Width);
    case TVariableClass::Single:
      if (Row.Kind == vtypeIntParam)
        return TSingleVariable::CreateParam(AOwner, Name, static_cast<std::int32_t>(Row.Default),
                                            Row.Unit);
      if (Row.Kind == vtypeDoubleParam)
        return TSingleVariable::CreateParam(AOwner, Name, Row.Default, Row.Unit);
      return TSingleVariable::Create(AOwner, Name, Row.Unit);
    case TVariableClass::Bool:
      if (Row.Kind == vtypeIntParam)
        return TBoolVariable::CreateParam(AOwner, Name, static_cast<std::int32_t>(Row.Default),
                                          Row.Unit, Row.Width);
      return TBoolVariable::Create(AOwner, Name, Row.Unit, Row.Width);
    case TVariableClass::BoolByte:
      if (Row.Kind == vtypeReadOnly) return TBoolByteVariable::Create(AOwner, Name, Row.Unit);
      return TBoolByteVariable::CreateParam(AOwner, Name, static_cast<std::int32_t>(Row.Default),
                                            Row.Unit);
    case TVariableClass::String:
      if (Row.Kind == vtypeStringParam)
        return TStringVariable::CreateParam(AOwner, Name, Row.DefaultText, Row.Unit, Row.Width);
      return TStringVariable::Create(AOwner, Name, Row.Unit, Row.Width);
  }
  return nullptr;
}

// Pattern with its "%d" marks filled by the row's indexes, in order; a text
// of a row without an index stays as it is.
std::string WithIndexes(std::string_view Pattern, const TVariableDescriptor& Row) {
  // A row without an index keeps its pattern whole, even where it holds "%d".
  if (Row.Index < 0) return std::string(Pattern);
  std::string text;
  const std::int16_t indexes[] = {Row.Index, Row.Index2};
  std::size_t used = 0;
  // Each "%d" takes the next index that is 0 or more; once none is left, the mark is dropped.
  // "Pump %d valve %d" with Index 2 and Index2 -1 gives "Pump 2 valve ".
  for (std::size_t at; (at = Pattern.find("%d")) != std::string_view::npos;) {
    text.append(Pattern.substr(0, at));
    if (used < 2 && indexes[used] >= 0) text += std::to_string(indexes[used++]);
    Pattern.remove_prefix(at + 2);
  }
  text.append(Pattern);
  return text;
}

// Only non-empty texts are set, so a text the factory gave stays when the row has none; the pair
// texts are not filled with indexes.
void SetTexts(TVariable& Variable, const TVariableDescriptor& Row) {
  if (!Row.Desc.empty()) Variable.SetVarDesc(WithIndexes(Row.Desc, Row));
  if (!Row.Hint.empty()) Variable.SetVarHint(WithIndexes(Row.Hint, Row));
  if (!Row.PairDesc.empty()) Variable.SetDblDesc(Row.PairDesc);
  if (!Row.PairHint.empty()) Variable.SetDblHint(Row.PairHint);
}

// Everything after construction: format, conversion, constants, limits,
// release, saving and the rules.
void Complete(TVariable& Variable, const TVariableDescriptor& Row) {
  // The conversion is installed before the constant value, so that SetConst...DefaultValue with
  // the standard conversion encodes the constant's bytes through it.
  if (!Row.Format.empty()) Variable.SetDisplayFormat(Row.Format);
  if (Row.Class == TVariableClass::Double && Row.Width == 8 &&
      Row.Conversion == TConversionMark::None)
    Variable.SetRawConversion(TDoubleVariable::DoubleRawToValueHandler(),
                              TDoubleVariable::DoubleValueToRawHandler());
  else
    InstallConversion(Variable, Row.Conversion);
  if (Row.Kind == vtypeIntConst)
    Variable.SetConstDefaultIntValue(static_cast<std::int32_t>(Row.Default), true);
  if (Row.Kind == vtypeDoubleConst) Variable.SetConstDefaultDoubleValue(Row.Default, true);
  // NaN in Row.Minimum or Row.Maximum leaves that side to the range the class or conversion
  // carries.
  Variable.SetLimits(Row.Minimum, Row.Maximum);
  Variable.SetClampsToLimits(Row.Clamp);
  Variable.SetMinimumVersion(std::string(1, Row.MinRelease));
  Variable.SetPersistable(Row.Persistable);
  Variable.SetHasStandardValue(Row.Standard);
  SetTexts(Variable, Row);
  if (Row.Text) Variable.SetOnValueToString(Row.Text());
  if (Row.Color) Variable.SetOnValueToColor(Row.Color());
  if (Row.Validation) Variable.SetOnValidateValue(Row.Validation());
  // The row's rule is the device state's; it never takes the place of the
  // variable's own after-change handler or of the user-interface state's rule.
  if (Row.AfterChange) Variable.SetAfterChangeRule(TAfterChangeSide::DevState, Row.AfterChange());
}

// The integer range of a width, as doubles.
TValueLimits OfWidth(const TIntegerWidth& Width) {
  return {static_cast<double>(Width.Min), static_cast<double>(Width.Max)};
}

// A conversion's range comes before the class width. Classes that are not integers and have no
// conversion (Double, Single, String) are unbounded.
TValueLimits ClassLimits(const TVariableDescriptor& Row) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // A conversion carries the values of its raw range; the disabled value
  // stands apart from them.
  if (const TScaledConversion* conversion = ConversionOf(Row.Conversion))
    return {conversion->MinValue(), conversion->MaxValue()};
  switch (Row.Class) {
    case TVariableClass::Byte:
    case TVariableClass::BoolByte:
      return OfWidth(kByteWidth);
    case TVariableClass::Word:
      return OfWidth(kWordWidth);
    case TVariableClass::SmallInt:
      return OfWidth(kSmallIntWidth);
    case TVariableClass::Int:
      return OfWidth(kIntWidth);
    case TVariableClass::Bool:
      // A one-byte flag word has the byte range; a two-byte one has the word range.
      return OfWidth(Row.Width == 1 ? kByteWidth : kWordWidth);
    default:
      return {-inf, inf};
  }
}

}  // namespace

// The C++ class name of each kind, for fault messages; "?" is returned for a value outside the
// enumeration.
const char* VariableClassName(TVariableClass Class) {
  switch (Class) {
    case TVariableClass::Byte:
      return "TByteVariable";
    case TVariableClass::Word:
      return "TWordVariable";
    case TVariableClass::SmallInt:
      return "TSmallIntVariable";
    case TVariableClass::Int:
      return "TIntVariable";
    case TVariableClass::Double:
      return "TDoubleVariable";
    case TVariableClass::Single:
      return "TSingleVariable";
    case TVariableClass::Bool:
      return "TBoolVariable";
    case TVariableClass::BoolByte:
      return "TBoolByteVariable";
    case TVariableClass::String:
      return "TStringVariable";
  }
  return "?";
}

// Lets CheckClass hand out a built BoolByte where a Bool is asked, and a Single where a Double is
// asked, but not the other way round.
bool VariableClassServes(TVariableClass Built, TVariableClass Asked) {
  if (Built == Asked) return true;
  return (Built == TVariableClass::BoolByte && Asked == TVariableClass::Bool) ||
         (Built == TVariableClass::Single && Asked == TVariableClass::Double);
}

// Given limits replace the carried ones side by side. A Byte row with Minimum NaN and Maximum 100
// gives {kByteWidth.Min, 100}.
TValueLimits EffectiveLimits(const TVariableDescriptor& Row) {
  TValueLimits limits = ClassLimits(Row);
  if (!std::isnan(Row.Minimum)) limits.Minimum = Row.Minimum;
  if (!std::isnan(Row.Maximum)) limits.Maximum = Row.Maximum;
  return limits;
}

// The name without a section: Name with its "%d" marks filled, then Field. Name "Pump%d", Index 3
// and Field "Speed" give "Pump3Speed".
std::string DescriptorBareName(const TVariableDescriptor& Row) {
  return WithIndexes(Row.Name, Row) + std::string(Row.Field);
}

std::string DescriptorName(const TVariableDescriptor& Row) {
  const std::string bare = DescriptorBareName(Row);
  // snUnknown means no section, and the bare name is used as it is.
  return Row.Section == snUnknown ? bare : InSection(Row.Section, bare);
}

// Faults are raised before anything is built, with the full name in the message. A view gets only
// its release, its texts and no saving; it has no Complete, so it takes no conversion, limits or
// handlers.
TVariable* CreateDescribedVariable(TVariableList* AOwner, const TVariableDescriptor& Row,
                                   TBoolVariable* ViewSource) {
  const std::string name = DescriptorName(Row);
  if (const std::string fault = RowFault(Row); !fault.empty())
    throw EVariableError("Variable \"" + name + "\" cannot be built: " + fault);
  if (Row.ViewOf >= 0) {
    if (!ViewSource)
      throw EVariableError("Variable \"" + name + "\" cannot be built: its flag source is missing");
    TVariable* view =
        TBoolByteVariable::CreateMasked(AOwner, name, Row.Unit, *ViewSource, Row.ViewMask);
    view->SetMinimumVersion(std::string(1, Row.MinRelease));
    view->SetPersistable(false);
    SetTexts(*view, Row);
    return view;
  }
  TVariable* variable = nullptr;
  try {
    variable = CreateOfClass(AOwner, name, Row);
    Complete(*variable, Row);
    return variable;
  } catch (const EVariableError& e) {
    // With no owner the caller would have owned the variable, so it is deleted here; if the
    // factory threw, variable is still null.
    if (!AOwner) delete variable;  // an owner keeps what it was given
    throw EVariableError("Variable \"" + name + "\": " + e.what());
  }
}

// FRows is a span over the caller's rows and CheckClass reads it later, so the rows must outlive
// this object. A view source is looked up by ViewOf in ViewSources or, without it, among the
// variables of this table built so far. A later index or a non-bool source leaves source null,
// which CreateDescribedVariable refuses.
TDescribedVariables::TDescribedVariables(TVariableList& Owner,
                                         std::span<const TVariableDescriptor> Rows,
                                         const TDescribedVariables* ViewSources)
    : FRows(Rows) {
  FVariables.reserve(Rows.size());
  for (const TVariableDescriptor& row : Rows) {
    TBoolVariable* source = nullptr;
    if (row.ViewOf >= 0) {
      const TDescribedVariables& from = ViewSources ? *ViewSources : *this;
      const auto at = static_cast<std::size_t>(row.ViewOf);
      if (at < from.FVariables.size()) source = dynamic_cast<TBoolVariable*>(from.FVariables[at]);
    }
    FVariables.push_back(CreateDescribedVariable(&Owner, row, source));
  }
}

// First the index must be in range, then the row's class must serve the class asked for.
void TDescribedVariables::CheckClass(std::size_t Index, TVariableClass Asked) const {
  if (Index >= FVariables.size())
    throw EVariableError("No variable at index " + Num(static_cast<double>(Index)) + " of " +
                         Num(static_cast<double>(FVariables.size())));
  if (!VariableClassServes(FRows[Index].Class, Asked))
    throw EVariableError("Variable \"" + FVariables[Index]->Name() + "\" is a " +
                         VariableClassName(FRows[Index].Class) + ", not a " +
                         VariableClassName(Asked));
}

// Collects every fault of the table instead of stopping at the first, and one row may give
// several. The result is empty when every row is fine.
std::vector<std::string> CheckDescriptors(std::span<const TVariableDescriptor> Rows) {
  std::vector<std::string> faults;
  std::map<std::string, std::string> seen;
  for (const TVariableDescriptor& row : Rows) {
    const std::string name = DescriptorName(row);
    auto fault = [&](const std::string& Text) { faults.push_back(name + ": " + Text); };
    // The list refuses a second variable of a name even in another section.
    if (auto [at, fresh] = seen.emplace(DescriptorBareName(row), name); !fresh)
      fault("name already used by " + at->second);
    // The later checks assume a buildable row, so a row fault ends this row's checks.
    if (const std::string f = RowFault(row); !f.empty()) {
      fault(f);
      continue;
    }
    if (row.ViewOf >= 0) continue;  // built against its source, by the state
    const TValueLimits limits = EffectiveLimits(row);
    const TValueLimits carried = ClassLimits(row);
    const bool upsideDown = limits.Minimum > limits.Maximum;
    if (upsideDown)
      fault("minimum " + Num(limits.Minimum) + " above maximum " + Num(limits.Maximum));
    if (limits.Minimum < carried.Minimum || limits.Maximum > carried.Maximum)
      fault("limits " + Num(limits.Minimum) + ".." + Num(limits.Maximum) + " beyond what a " +
            VariableClassName(row.Class) + " holds");
    // Readings and text parameters have no numeric default; parameters and constants of the other
    // kinds do.
    const bool hasDefault = row.Kind != vtypeReadOnly && row.Kind != vtypeStringParam;
    const TScaledConversion* conversion = ConversionOf(row.Conversion);
    // A default equal to the conversion's disabled value is exempt from the range check, but only
    // when the conversion has AllOnesDisabled.
    const bool disabled =
        conversion && conversion->AllOnesDisabled && row.Default == conversion->DisabledValue();
    if (hasDefault && !disabled && (row.Default < limits.Minimum || row.Default > limits.Maximum))
      fault("default " + Num(row.Default) + " outside " + Num(limits.Minimum) + ".." +
            Num(limits.Maximum));
    // A class that is not floating holds whole numbers only: a default of 2.5 on a Word is
    // reported.
    if (hasDefault && row.Class != TVariableClass::Double && row.Class != TVariableClass::Single &&
        row.Default != std::trunc(row.Default))
      fault("default " + Num(row.Default) + " is not a whole number");
    // Build it alone (the duplicate check above covers names) and send the
    // default through its own raw bytes; limits upside down cannot be built
    // and are told above.
    if (upsideDown) continue;
    // A list of its own for each row, so the test build touches no real list and goes away with
    // this iteration.
    TVariableList scratch;
    try {
      TVariable* v = CreateDescribedVariable(&scratch, row);
      if (hasDefault) {
        // The default is stored back as its own bytes with vcCopyRefresh, so that unchanged bytes
        // are still decoded. Notify is false, so no listener is told. A change in the text, or for
        // integer classes in the value, shows a default the bytes cannot hold exactly.
        const std::string shown = v->Formatted();
        const TRawData raw(v->RawData().begin(), v->RawData().end());
        v->SetRawData(raw, vcCopyRefresh, false);
        if (v->Formatted() != shown ||
            (IsIntegerClass(row.Class) && v->IntValue() != static_cast<std::int32_t>(row.Default)))
          fault("default " + shown + " comes back from its raw bytes as " + v->Formatted());
      }
    } catch (const EVariableError& e) {
      faults.push_back(e.what());  // names the variable itself
    }
  }
  return faults;
}

}  // namespace trel
