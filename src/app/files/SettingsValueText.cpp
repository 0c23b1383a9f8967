/*
 * Turns a variable's value into settings-file text and back, choosing the encoding by the
 * variable's dynamic class. Double, flag-word and ordinal variables are handled, and any other
 * class throws ESettingsFileError in either direction. Reading checks the text's form and the
 * variable's limits before storing. Store turns a refusal by the variable into OutOfRange, so
 * every failure result leaves the variable unchanged.
 */
#include "app/files/SettingsValueText.h"

#include "model/BoolVariable.h"
#include "model/DoubleVariable.h"
#include "model/Formatting.h"
#include "model/OrdinalVariable.h"
#include "model/ScaledConversion.h"
#include "model/Variable.h"

namespace trel {

namespace {

// At least two decimals and always a point: "2" -> "2.00", "2.005" stays.
std::string WithTwoDecimals(std::string Text) {
  // Exponent notation is returned as it stands, because added zeros would land after the exponent.
  if (Text.find_first_of("eE") != std::string::npos) return Text;
  const std::size_t point = Text.find('.');
  if (point == std::string::npos) return Text + ".00";
  const std::size_t decimals = Text.size() - point - 1;
  // For example, "2.5" has one decimal and gains one zero, giving "2.50".
  if (decimals < 2) Text.append(2 - decimals, '0');
  return Text;
}

[[noreturn]] void Unhandled(const TVariable& Variable, const char* Direction) {
  throw ESettingsFileError(FormatPlain("Unhandled variable type while %s: %s (%s)", Direction,
                                       Variable.ClassName(), Variable.Name()));
}

// Stores through Write; a value the variable refuses counts as out of range.
template <class F>
TSettingsValueRead Store(F&& Write) {
  try {
    Write();
  } catch (const EVariableError&) {
    return TSettingsValueRead::OutOfRange;
  }
  return TSettingsValueRead::Taken;
}

}  // namespace

std::string SettingsValueText(const TVariable& Variable) {
  if (dynamic_cast<const TDoubleVariable*>(&Variable)) {
    if (const auto& scaled = Variable.ScaledConversion())
      return WithTwoDecimals(scaled->ShortestText(Variable.RawData()));
    return WithTwoDecimals(FloatToText(Variable.DoubleValue()));
  }
  if (const auto* flags = dynamic_cast<const TBoolVariable*>(&Variable))
    return flags->SettingsText();
  if (dynamic_cast<const TOrdinalVariable*>(&Variable)) return std::to_string(Variable.IntValue());
  Unhandled(Variable, "saving");
}

TSettingsValueRead ReadSettingsValue(TVariable& Variable, std::string_view Text) {
  if (dynamic_cast<TDoubleVariable*>(&Variable)) {
    double value = 0;
    // The point is the separator whatever the locale.
    if (!TryParseDouble(Text, '.', value)) return TSettingsValueRead::NotANumber;
    if (!Variable.WithinLimits(value)) return TSettingsValueRead::OutOfRange;
    const auto& scaled = Variable.ScaledConversion();
    // Only a conversion that can write and covers the whole variable builds the bytes directly;
    // otherwise the value goes through SetDoubleValue.
    if (scaled && !scaled->ReadingOnly && scaled->Length == Variable.DataLength()) {
      // The bytes the text names, even where several of them show the same
      // rounded value (writing the value would keep whichever bytes the
      // variable holds).
      return Store([&] {
        TRawData bytes(Variable.DataLength());
        scaled->WriteRaw(scaled->RawOfValue(value).Raw, bytes);
        Variable.SetRawData(bytes, vcValue, true);
      });
    }
    return Store([&] { Variable.SetDoubleValue(value); });
  }
  if (auto* flags = dynamic_cast<TBoolVariable*>(&Variable)) {
    if (flags->ReadSettingsText(Text)) return TSettingsValueRead::Taken;
    // A number the word cannot hold, or something else.
    std::int64_t number = 0;
    // A text that parses as an integer but is no flag word counts as out of range; anything else
    // counts as not a number.
    return TryParseInt(Text, number) ? TSettingsValueRead::OutOfRange
                                     : TSettingsValueRead::NotANumber;
  }
  if (dynamic_cast<TOrdinalVariable*>(&Variable)) {
    std::int64_t value = 0;
    if (!TryParseInt(Text, value)) return TSettingsValueRead::NotANumber;
    // The limits are checked on the 64-bit value, before it is narrowed to 32 bits.
    if (!Variable.WithinLimits(static_cast<double>(value))) return TSettingsValueRead::OutOfRange;
    return Store([&] { Variable.SetIntValue(static_cast<std::int32_t>(value)); });
  }
  Unhandled(Variable, "reading");
}

}  // namespace trel
