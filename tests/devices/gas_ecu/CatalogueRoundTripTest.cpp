// Every raw value a gas ECU parameter can carry survives the settings file:
// raw bytes -> value -> settings-file text -> value -> the same raw bytes, so
// saving the ECU's settings and loading them back sends the ECU exactly
// what it had. Each kind of parameter the catalogue declares (class, width,
// conversion and display format) is walked once, through a variable of the
// real device state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "devices/gas_ecu/DevStateTrel.h"
#include "model/ConversionMark.h"
#include "model/DevState.h"
#include "model/Formatting.h"

namespace trel {
namespace {

// The first row of each kind of numeric parameter, in catalogue order. The
// display format plays no part in what a settings file keeps.
std::vector<TTrelStateVar> OneParameterOfEachKind() {
  std::set<std::tuple<TVariableClass, std::uint16_t, TConversionMark>> seen;
  std::vector<TTrelStateVar> rows;
  for (std::size_t i = 0; i < kTrelStateVars.size(); ++i) {
    const TVariableDescriptor& row = kTrelStateVars[i];
    const bool numeric = IsIntegerClass(row.Class) || row.Class == TVariableClass::Double ||
                         row.Class == TVariableClass::Single ||
                         row.Class == TVariableClass::BoolByte;
    // A floating value that holds the number itself (an eight-byte double,
    // a float without conversion: the program's own values, no wire value):
    // nothing to convert.
    const bool ownBytes =
        (row.Class == TVariableClass::Double && row.Width == 8) ||
        (row.Class == TVariableClass::Single && row.Conversion == TConversionMark::None);
    if (row.Kind == vtypeReadOnly || !numeric || ownBytes) continue;
    if (seen.emplace(row.Class, row.Width, row.Conversion).second)
      rows.push_back(static_cast<TTrelStateVar>(i));
  }
  return rows;
}

// The raw numbers the wire can carry for a row: all of them up to two
// bytes; for four-byte integers the edges, every power of two beside its
// neighbours, and an even spread between.
std::vector<std::int64_t> RawNumbers(const TVariableDescriptor& Row) {
  std::int64_t lo = 0, hi = 0;
  if (const TScaledConversion* conv = ConversionOf(Row.Conversion)) {
    lo = conv->MinRaw();
    hi = conv->MaxRaw();
  } else if (Row.Class == TVariableClass::SmallInt) {
    lo = kSmallIntWidth.Min;
    hi = kSmallIntWidth.Max;
  } else if (Row.Class == TVariableClass::Int) {
    lo = kIntWidth.Min;
    hi = kIntWidth.Max;
  } else {
    hi = (std::int64_t{1} << (8 * Row.Width)) - 1;
  }
  std::vector<std::int64_t> raws;
  if (hi - lo < 0x10000) {
    for (std::int64_t r = lo; r <= hi; ++r) raws.push_back(r);
    return raws;
  }
  std::set<std::int64_t> sample{lo, hi, 0};
  for (int bit = 0; bit < 31; ++bit) {
    for (std::int64_t r : {std::int64_t{1} << bit, -(std::int64_t{1} << bit)}) {
      for (std::int64_t near : {r - 1, r, r + 1})
        if (near >= lo && near <= hi) sample.insert(near);
    }
  }
  const std::int64_t step = (hi - lo) / 4099;
  for (std::int64_t r = lo; r <= hi - step; r += step) sample.insert(r);
  return {sample.begin(), sample.end()};
}

TRawData BytesOf(std::int64_t Raw, std::size_t Length) {
  TRawData bytes(Length);
  for (std::size_t i = 0; i < Length; ++i)
    bytes[Length - 1 - i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(Raw) >> (8 * i));
  return bytes;
}

bool HoldsBytes(const TVariable& V, const TRawData& Bytes) {
  return std::equal(V.RawData().begin(), V.RawData().end(), Bytes.begin(), Bytes.end());
}

std::string Hex(std::span<const std::uint8_t> Bytes) {
  std::string text;
  for (std::uint8_t b : Bytes) text += FormatPlain("%.2X", b);
  return text;
}

// What a settings file keeps of a variable, and how it takes it back: the
// shortest text that reads back to the same raw value for a scaled value,
// the flag word in decimal, a whole number as it is.
std::string SettingsText(const TVariable& V, const TVariableDescriptor& Row) {
  if (const TScaledConversion* conv = ConversionOf(Row.Conversion))
    return conv->ShortestText(V.RawData());
  if (Row.Class == TVariableClass::BoolByte)
    return static_cast<const TBoolVariable&>(V).SettingsText();
  return std::to_string(V.IntValue());
}

bool ReadSettingsText(TVariable& V, const TVariableDescriptor& Row, const std::string& Text) {
  if (Row.Class == TVariableClass::BoolByte)
    return static_cast<TBoolVariable&>(V).ReadSettingsText(Text);
  double value = 0;
  if (!TryParseDouble(Text, '.', value)) return false;
  V.SetDoubleValue(value);
  return true;
}

// Conversions that show their value rounded: several raw values show the
// same value, so a value written back lands on one of them (the one the
// settings-file text names is kept by the text, not by the value).
bool ShowsRounded(const TVariableDescriptor& Row) {
  const TScaledConversion* conv = ConversionOf(Row.Conversion);
  return conv && conv->Decimals >= 0;
}

TEST(CatalogueKinds, EveryConversionOfTheParametersIsWalked) {
  std::set<TConversionMark> marks;
  for (TTrelStateVar i : OneParameterOfEachKind()) marks.insert(kTrelStateVars[i].Conversion);
  using enum TConversionMark;
  for (TConversionMark m :
       {None, S, SB, T, TR, TD, TRD, TS, C, CD, B100, BD, M100, M2, M25, MULT, N}) {
    EXPECT_TRUE(marks.count(m)) << ConversionMarkName(m);
  }
}

// One case per kind of parameter, named by the variable that stands for it.
class CatalogueRoundTrip : public ::testing::TestWithParam<TTrelStateVar> {};

TEST_P(CatalogueRoundTrip, EveryRawValueSurvivesTheSettingsFile) {
  TGlobalDevState parent;
  TDevStateTrel state(&parent);
  const TVariableDescriptor& row = kTrelStateVars[GetParam()];
  TVariable& v = state.Var(GetParam());
  SCOPED_TRACE(v.Name() + " (" + VariableClassName(row.Class) + ", " +
               ConversionMarkName(row.Conversion) + ", \"" + std::string(row.Format) + "\")");
  const std::vector<std::int64_t> raws = RawNumbers(row);
  const TRawData low = BytesOf(raws.front(), v.DataLength());
  const TRawData high = BytesOf(raws.back(), v.DataLength());
  int failures = 0;
  for (std::int64_t raw : raws) {
    if (failures >= 5) break;
    const TRawData bytes = BytesOf(raw, v.DataLength());
    // Each write starts from another raw value, so that it has to change
    // the bytes to pass.
    const TRawData& elsewhere = bytes == low ? high : low;
    v.SetRawData(bytes, false);
    const double value = v.DoubleValue();
    const std::string text = SettingsText(v, row);
    const auto fail = [&](const std::string& What) {
      ++failures;
      ADD_FAILURE() << "raw " << raw << " value " << FloatToText(value) << " text \"" << text
                    << "\": " << What;
    };

    v.SetRawData(elsewhere, false);
    try {
      if (!ReadSettingsText(v, row, text)) {
        fail("the text is refused");
        continue;
      }
    } catch (const EVariableError& e) {
      fail(std::string("the text is refused: ") + e.what());
      continue;
    }
    if (!HoldsBytes(v, bytes))
      fail("the text reads back as bytes " + Hex(v.RawData()));
    else if (v.DoubleValue() != value)
      fail("the text reads back as " + FloatToText(v.DoubleValue()));

    v.SetRawData(elsewhere, false);
    try {
      if (IsIntegerClass(row.Class))
        v.SetIntValue(static_cast<std::int32_t>(value));
      else
        v.SetDoubleValue(value);
    } catch (const EVariableError& e) {
      fail(std::string("the value is refused: ") + e.what());
      continue;
    }
    if (ShowsRounded(row) ? v.DoubleValue() != value : !HoldsBytes(v, bytes))
      fail("the value written comes back as " + FloatToText(v.DoubleValue()) + ", bytes " +
           Hex(v.RawData()));
  }
}

INSTANTIATE_TEST_SUITE_P(GasEcu, CatalogueRoundTrip, ::testing::ValuesIn(OneParameterOfEachKind()),
                         [](const ::testing::TestParamInfo<TTrelStateVar>& Info) {
                           return DescriptorBareName(kTrelStateVars[Info.param]);
                         });

}  // namespace
}  // namespace trel
