#include "model/ConversionMark.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel {

namespace {

using enum TRoundBack;
using enum TOutOfRange;

struct TMarkRow {
  TConversionMark Mark;
  const char* Name;
  TScaledConversion Conv;
};

// One row per mark, in the enum's order:
//   value = raw x unit / scale + offset;  raw = back((value - offset) x scale / unit)
// "dec" rounds the value shown to that many decimals; "wire" is the bytes the
// device carries when fewer than the raw value's; "beyond" is what a value
// beyond the raw range does unless the caller says otherwise. TR caps at the
// disabled value itself; MULT saturates because the highest percentage it
// shows (6300) lies one raw step past 0xFFFF.
// clang-format off
constexpr TMarkRow kRows[] = {
//  mark                   name    bytes signed scale   disabled unit   offset  back   dec wire reading beyond
  {TConversionMark::None, "None", {}},
  {TConversionMark::U,    "U",    {}},
  {TConversionMark::S,    "S",    {1,    true,  1.0,    false,   1.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::SB,   "SB",   {2,    true,  1.0,    false,   1.0,   0.0,    Round, -1, 1,   false,  Refuse}},
  {TConversionMark::T,    "T",    {2,    false, 187.0,  false,   1.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::TR,   "TR",   {2,    false, 187.0,  true,    1.0,   0.0,    Trunc,  2, 0,   false,  Saturate}},
  {TConversionMark::TD,   "TD",   {2,    false, 187.0,  true,    1.0,   0.0,    Trunc, -1, 0,   false,  Refuse}},
  {TConversionMark::TRD,  "TRD",  {2,    true,  187.0,  true,    1.0,   0.0,    Trunc,  2, 0,   false,  Refuse}},
  {TConversionMark::TS,   "TS",   {2,    true,  187.0,  false,   1.0,   0.0,    Round,  2, 0,   false,  Refuse}},
  {TConversionMark::C,    "C",    {2,    true,  100.0,  false,   1.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::CD,   "CD",   {2,    true,  100.0,  true,    1.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::B100, "B100", {1,    false, 100.0,  false,   1.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::BD,   "BD",   {1,    false, 100.0,  true,    1.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::M100, "M100", {1,    false, 1.0,    false,   100.0, 0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::M2,   "M2",   {1,    false, 1.0,    false,   2.0,   0.0,    Round, -1, 0,   false,  Refuse}},
  {TConversionMark::M25,  "M25",  {1,    false, 1.0,    false,   25.0,  0.0,    Trunc, -1, 0,   false,  Refuse}},
  {TConversionMark::L,    "L",    {1,    false, 255.0,  false,   5.0,   0.0,    Round, -1, 0,   true,   Refuse}},
  {TConversionMark::MULT, "MULT", {2,    false, 1024.0, false,   100.0, -100.0, Round,  0, 0,   false,  Saturate}},
  {TConversionMark::N,    "N",    {2,    false, 100.0,  false,   1.0,   0.0,    Round, -1, 1,   false,  Refuse}},
  {TConversionMark::A,    "A",    {2,    true,  1000.0, false,   1.0,   0.0,    Round, -1, 0,   true,   Refuse}},
};
// clang-format on

constexpr bool RowsFollowTheEnum() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].Mark) != i || kConversionMarks[i] != kRows[i].Mark)
      return false;
  }
  return std::size(kRows) == std::size(kConversionMarks);
}
static_assert(RowsFollowTheEnum(), "one row per conversion mark, in the enum's order");

const TMarkRow* RowOf(TConversionMark Mark) {
  const auto index = static_cast<std::size_t>(Mark);
  return index < std::size(kRows) ? &kRows[index] : nullptr;
}

// The width of a whole-number class, with the values it holds; null for
// other classes.
const TIntegerWidth* IntegerWidthOf(const TVariable& Variable) {
  if (dynamic_cast<const TByteVariable*>(&Variable)) return &kByteWidth;
  if (dynamic_cast<const TWordVariable*>(&Variable)) return &kWordWidth;
  if (dynamic_cast<const TSmallIntVariable*>(&Variable)) return &kSmallIntWidth;
  if (dynamic_cast<const TIntVariable*>(&Variable)) return &kIntWidth;
  return nullptr;
}

[[noreturn]] void CannotCarry(const TVariable& Variable, const char* Mark, const std::string& Why) {
  throw EVariableError(std::string("Conversion ") + Mark + " cannot be used on variable \"" +
                       Variable.Name() + "\": " + Why);
}

void CheckCarries(const TVariable& Variable, const TMarkRow& Row) {
  const TScaledConversion& conv = Row.Conv;
  if (Variable.DataLength() != conv.Length) {
    CannotCarry(Variable, Row.Name,
                "it needs " + std::to_string(conv.Length) + " raw bytes, the variable has " +
                    std::to_string(Variable.DataLength()));
  }
  if (conv.ReadingOnly && !Variable.ReadOnly())
    CannotCarry(Variable, Row.Name, "it is for readings");
  if (const TIntegerWidth* whole = IntegerWidthOf(Variable)) {
    // Every value the raw range reads as must be a whole number the class holds.
    for (std::int64_t raw : {conv.MinRaw(), conv.MaxRaw(), conv.MinRaw() + 1}) {
      const double value = conv.ValueOfRaw(raw);
      if (value != std::floor(value)) {
        CannotCarry(Variable, Row.Name,
                    "its values have fractions, the variable holds whole numbers");
      }
      if (value < static_cast<double>(whole->Min) || value > static_cast<double>(whole->Max)) {
        CannotCarry(Variable, Row.Name,
                    "its value " + FloatToText(value) + " is beyond the variable's range");
      }
    }
  } else if (!dynamic_cast<const TDoubleVariable*>(&Variable)) {
    CannotCarry(Variable, Row.Name, std::string("a ") + Variable.ClassName() + " holds no number");
  }
}

}  // namespace

const char* ConversionMarkName(TConversionMark Mark) {
  const TMarkRow* row = RowOf(Mark);
  return row ? row->Name : "?";
}

const TScaledConversion* ConversionOf(TConversionMark Mark) {
  if (Mark == TConversionMark::None || Mark == TConversionMark::U) return nullptr;
  const TMarkRow* row = RowOf(Mark);
  return row ? &row->Conv : nullptr;
}

void InstallConversion(TVariable& Variable, TConversionMark Mark, TOutOfRange Policy,
                       TScaledConversion::TCorrectionEvent OnCorrected) {
  if (Mark == TConversionMark::None || Mark == TConversionMark::U) return;
  const TMarkRow* row = RowOf(Mark);
  if (!row) {
    throw EVariableError("Conversion " + std::to_string(static_cast<int>(Mark)) + " is unknown");
  }
  CheckCarries(Variable, *row);
  row->Conv.Install(Variable, Policy, std::move(OnCorrected));
}

void InstallConversion(TVariable& Variable, TConversionMark Mark) {
  const TMarkRow* row = RowOf(Mark);
  InstallConversion(Variable, Mark, row ? row->Conv.OutOfRange : TOutOfRange::Refuse);
}

}  // namespace trel
