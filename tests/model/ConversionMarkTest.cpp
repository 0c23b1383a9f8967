#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/ConversionMark.h"
#include "model/Formatting.h"
#include "model/ModelTestSupport.h"

namespace trel {
namespace {

using M = TConversionMark;
using test::Own;

const TScaledConversion& Conv(M Mark) {
  const TScaledConversion* conv = ConversionOf(Mark);
  if (!conv) throw std::logic_error(std::string("no conversion for ") + ConversionMarkName(Mark));
  return *conv;
}

// The marks that carry a value (None and U leave the variable's own rule).
std::vector<M> ScaledMarks() {
  std::vector<M> marks;
  for (M mark : kConversionMarks) {
    if (ConversionOf(mark)) marks.push_back(mark);
  }
  return marks;
}

// The marks whose shown value is rounded, so that several raw values show
// the same value: they keep value -> raw -> value instead of raw -> value -> raw.
bool ShowsRounded(M Mark) {
  return Mark == M::TR || Mark == M::TRD || Mark == M::TS || Mark == M::MULT;
}

TEST(ConversionMark, NamesAndRowsCoverEveryMark) {
  const char* names[] = {"None", "U",    "S",  "SB",   "T",  "TR",  "TD", "TRD",  "TS", "C",
                         "CD",   "B100", "BD", "M100", "M2", "M25", "L",  "MULT", "N",  "A"};
  ASSERT_EQ(std::size(names), std::size(kConversionMarks));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_STREQ(ConversionMarkName(kConversionMarks[i]), names[i]);
    EXPECT_EQ(ConversionOf(kConversionMarks[i]) == nullptr, i < 2) << names[i];
  }
  EXPECT_STREQ(ConversionMarkName(static_cast<M>(200)), "?");
}

// Pairs read off the device tables: the bytes decode to the value, and the
// value encodes to the bytes unless Back says where it goes instead.
TEST(ConversionMark, GoldenPairs) {
  struct TCase {
    M Mark;
    TRawData Raw;
    double Value;
    TRawData Back;  // empty: the same bytes
  };
  const TCase cases[] = {
      {M::S, {0xFF}, -1, {}},
      {M::S, {0x80}, -128, {}},
      {M::S, {0x7F}, 127, {}},
      {M::SB, {0xFF, 0xFF}, -1, {}},
      {M::SB, {0xFF, 0x80}, -128, {}},
      {M::SB, {0x00, 0x7F}, 127, {}},
      {M::T, {0x00, 0xBB}, 1.0, {}},
      {M::T, {0x01, 0x76}, 2.0, {}},
      {M::T, {0xFF, 0xFF}, 65535.0 / 187, {}},
      {M::TR, {0xFF, 0xFF}, 65535, {}},
      {M::TR, {0x02, 0x69}, 3.30, {}},            // 617 ticks: 3.2995 ms
      {M::TR, {0x00, 0x0F}, 0.08, {}},            // 15 ticks: 0.0802 ms
      {M::TR, {0x00, 0x11}, 0.09, {0x00, 0x10}},  // 17 and 16 ticks both show 0.09
      {M::TD, {0xFF, 0xFF}, 65535, {}},
      {M::TD, {0x00, 0xBB}, 1.0, {}},
      {M::TD, {0xFF, 0xFE}, 65534.0 / 187, {}},
      {M::TRD, {0xFF, 0xFF}, 65535, {}},
      {M::TRD, {0xFF, 0xFE}, -0.01, {}},
      {M::TRD, {0xFF, 0x45}, -1.0, {}},
      {M::TRD, {0x7F, 0xFF}, 175.22, {0x7F, 0xFE}},  // both show 175.22
      {M::TS, {0xFF, 0x45}, -1.0, {}},
      {M::TS, {0x00, 0x64}, 0.53, {0x00, 0x63}},  // 100 and 99 ticks both show 0.53
      {M::TS, {0x80, 0x00}, -175.23, {}},
      {M::C, {0xFF, 0x9C}, -1.0, {}},
      {M::C, {0x7F, 0xFF}, 327.67, {}},
      {M::C, {0x80, 0x00}, -327.68, {}},
      {M::CD, {0xFF, 0xFF}, 65535, {}},
      {M::CD, {0xFF, 0xFE}, -0.02, {}},
      {M::CD, {0x00, 0x0F}, 0.15, {}},
      {M::B100, {0xFF}, 2.55, {}},
      {M::B100, {0x64}, 1.0, {}},
      {M::BD, {0xFF}, 255, {}},
      {M::BD, {0xFE}, 2.54, {}},
      {M::M100, {0x04}, 400, {}},
      {M::M100, {0xFF}, 25500, {}},
      {M::M2, {0xFF}, 510, {}},
      {M::M25, {0xFF}, 6375, {}},
      {M::M25, {0x01}, 25, {}},
      {M::L, {0x33}, 1.0, {}},
      {M::L, {0xFF}, 5.0, {}},
      {M::MULT, {0x04, 0x00}, 0, {}},
      {M::MULT, {0x02, 0x00}, -50, {}},
      {M::MULT, {0x00, 0x00}, -100, {}},
      {M::MULT, {0x06, 0x00}, 50, {}},
      {M::MULT, {0x00, 0x80}, -88, {0x00, 0x7B}},  // -87.5 rounds to even; -88 is 122.88
      {M::MULT, {0x04, 0x01}, 0, {0x04, 0x00}},
      {M::MULT, {0xFF, 0xFF}, 6300, {}},  // 6300 % is one step past 0xFFFF: saturated
      {M::N, {0x00, 0x96}, 1.5, {}},
      {M::N, {0x00, 0xFF}, 2.55, {}},
      {M::A, {0xFF, 0x38}, -0.2, {}},
      {M::A, {0x7F, 0xFF}, 32.767, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(ConversionMarkName(c.Mark)) + " " + FloatToText(c.Value));
    const TScaledConversion& conv = Conv(c.Mark);
    EXPECT_DOUBLE_EQ(conv.RawToValue(c.Raw), c.Value);
    TRawData out(c.Raw.size(), 0x5A);
    conv.ValueToRaw(c.Value, out);
    EXPECT_EQ(out, c.Back.empty() ? c.Raw : c.Back);
  }
}

// Every raw value the device can send (all of them for one byte and two)
// survives raw -> value -> raw through the bytes; where the value shown is
// rounded, the value survives value -> raw -> value instead, and the raw
// value that comes back shows the same.
TEST(ConversionMark, EveryRawValueRoundTrips) {
  for (M mark : ScaledMarks()) {
    SCOPED_TRACE(ConversionMarkName(mark));
    const TScaledConversion& conv = Conv(mark);
    int failures = 0;
    std::int64_t kept = 0;
    for (std::int64_t raw = conv.MinRaw(); raw <= conv.MaxRaw() && failures < 5; ++raw) {
      TRawData bytes(conv.Length);
      conv.WriteRaw(raw, bytes);
      ASSERT_EQ(conv.ReadRaw(bytes), raw);
      const double value = conv.RawToValue(bytes);
      TRawData back(conv.Length);
      const TConversionOutcome outcome = conv.ValueToRaw(value, back);
      if (back == bytes) ++kept;
      // MULT's top values (6300 %) come back saturated; the value shown stays.
      const bool fine = ShowsRounded(mark) ? conv.RawToValue(back) == value &&
                                                 outcome != TConversionOutcome::Rounded
                                           : back == bytes && outcome == TConversionOutcome::Exact;
      if (!fine) {
        ++failures;
        ADD_FAILURE() << "raw " << raw << " value " << FloatToText(value) << " back "
                      << conv.ReadRaw(back) << " outcome " << static_cast<int>(outcome);
      }
    }
    if (!ShowsRounded(mark)) {
      EXPECT_EQ(kept, conv.MaxRaw() - conv.MinRaw() + 1);
    }
  }
}

// The text a settings file writes is the shortest that reads back to the
// same raw value without saturating, and never longer than the shortest
// text of the exact value. Checked for every raw value of every mark.
TEST(ConversionMark, ShortestTextReadsBackToTheSameRawValue) {
  for (M mark : ScaledMarks()) {
    SCOPED_TRACE(ConversionMarkName(mark));
    const TScaledConversion& conv = Conv(mark);
    int failures = 0;
    for (std::int64_t raw = conv.MinRaw(); raw <= conv.MaxRaw() && failures < 5; ++raw) {
      const std::string text = conv.ShortestText(raw);
      double value = 0;
      bool fine = TryParseDouble(text, '.', value);
      if (fine) {
        const TScaledConversion::TResult back = conv.RawOfValue(value);
        fine = back.Raw == raw && back.Outcome != TConversionOutcome::Saturated;
      }
      const std::string exact =
          FloatToText(conv.IsDisabledRaw(raw) ? conv.DisabledValue() : conv.ExactValueOfRaw(raw));
      fine = fine && text.size() <= exact.size();
      if (!fine) {
        ++failures;
        ADD_FAILURE() << "raw " << raw << " text \"" << text << "\"";
      }
    }
  }
}

TEST(ConversionMark, ShortestTextExamples) {
  struct TCase {
    M Mark;
    std::int64_t Raw;
    const char* Text;
  };
  const TCase cases[] = {
      {M::T, 374, "2"},           {M::T, 375, "2.005"},  // 2.01 would be 376 ticks
      {M::T, 1, "0.005"},         {M::T, 0, "0"},
      {M::C, -1, "-0.01"},        {M::CD, -1, "65535"},  // disabled
      {M::BD, 255, "255"},        {M::TR, 15, "0.08"},
      {M::TR, 16, "0.09"},        {M::TR, 17, "0.091"},  // both show 0.09; "0.09" is 16
      {M::MULT, 1024, "0"},       {M::MULT, 1025, "0.1"},
      {M::MULT, 65535, "6299.9"},  // "6300" would saturate
      {M::M100, 4, "400"},        {M::L, 1, "0.02"},
      {M::SB, -128, "-128"},
  };
  EXPECT_EQ(Conv(M::TRD).ShortestText(TRawData{0xFF, 0xFE}), "-0.01");
  for (const TCase& c : cases) {
    EXPECT_EQ(Conv(c.Mark).ShortestText(c.Raw), c.Text)
        << ConversionMarkName(c.Mark) << " raw " << c.Raw;
  }
}

// Beyond the raw range a value is refused, or saturated to the nearest raw
// value, or at the top to the disabled value where the mark has one; the
// caller hears which. A value never wraps (N's "low byte" of 256 is not 0).
TEST(ConversionMark, RefusedOrSaturatedBeyondTheRawRange) {
  using enum TOutOfRange;
  using enum TConversionOutcome;
  struct TCase {
    M Mark;
    double Value;
    TOutOfRange Policy;
    std::int64_t Raw;  // when not refused
    TConversionOutcome Outcome;
    const char* Refusal;  // null: accepted
  };
  const double inf = std::numeric_limits<double>::infinity();
  const TCase cases[] = {
      {M::T, 2.0, Refuse, 374, Exact, nullptr},
      {M::T, 2.001, Refuse, 374, Rounded, nullptr},
      {M::T, 2.005, Refuse, 375, Rounded, nullptr},
      {M::T, 400, Refuse, 0, Exact, "Value (400) does not fit in 2 raw bytes"},
      {M::T, 400, Saturate, 0xFFFF, Saturated, nullptr},
      {M::T, -1, Saturate, 0, Saturated, nullptr},
      {M::T, inf, Saturate, 0xFFFF, Saturated, nullptr},
      {M::TR, 400, Saturate, 0xFFFF, Saturated, nullptr},  // the table's cap
      {M::TR, 350.46, Saturate, 0xFFFF, Saturated, nullptr},
      {M::TR, 350.45, Saturate, 65534, Exact, nullptr},
      {M::TR, -0.5, Saturate, 0, Saturated, nullptr},
      {M::TR, 400, Refuse, 0, Exact, "Value (400) does not fit in 2 raw bytes"},
      {M::TD, 351, Saturate, 0xFFFF, Saturated, nullptr},
      {M::TD, 351, Refuse, 0, Exact, "Value (351) does not fit in 2 raw bytes"},
      {M::TRD, -0.01, Refuse, -2, Exact, nullptr},  // Trunc gives -1, the disabled value
      {M::TRD, -0.006, Refuse, -2, Rounded, nullptr},
      {M::TRD, -200, Saturate, -32768, Saturated, nullptr},
      {M::CD, -0.01, Refuse, 0, Exact, "Value (-0.01) would be sent as \"disabled\" (65535)"},
      {M::CD, -0.01, Saturate, -1, Saturated, nullptr},
      {M::CD, 400, Saturate, -1, Saturated, nullptr},
      {M::CD, -400, Saturate, -32768, Saturated, nullptr},
      {M::C, 400, Saturate, 32767, Saturated, nullptr},
      {M::BD, 2.55, Refuse, 0, Exact, "Value (2.55) would be sent as \"disabled\" (255)"},
      {M::BD, 3, Saturate, 255, Saturated, nullptr},
      {M::B100, 3, Saturate, 255, Saturated, nullptr},
      {M::S, -129, Saturate, -128, Saturated, nullptr},
      {M::S, 128, Refuse, 0, Exact, "Value (128) does not fit in 1 raw byte"},
      {M::SB, 200, Refuse, 0, Exact, "Value (200) does not fit in 1 raw byte"},
      {M::SB, 200, Saturate, 127, Saturated, nullptr},
      {M::SB, -200, Saturate, -128, Saturated, nullptr},
      {M::N, 2.56, Refuse, 0, Exact, "Value (2.56) does not fit in 1 raw byte"},
      {M::N, 2.56, Saturate, 255, Saturated, nullptr},
      {M::M25, 49, Refuse, 1, Rounded, nullptr},  // integer division
      {M::M25, 6400, Saturate, 255, Saturated, nullptr},
      {M::MULT, 6300, Saturate, 0xFFFF, Saturated, nullptr},
      {M::MULT, -101, Saturate, 0, Saturated, nullptr},
      {M::MULT, 10, Refuse, 1126, Exact, nullptr},  // 1126.4: 1126 shows 10 again
      {M::MULT, 10.5, Refuse, 1132, Rounded, nullptr},
      {M::T, std::nan(""), Saturate, 0, Exact, "Value (nan) is no number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(ConversionMarkName(c.Mark)) + " " + FloatToText(c.Value) +
                 (c.Policy == Refuse ? " refused" : " saturated"));
    const TScaledConversion& conv = Conv(c.Mark);
    TRawData out(conv.Length, 0x11);
    if (c.Refusal) {
      try {
        conv.ValueToRaw(c.Value, out, c.Policy);
        ADD_FAILURE() << "accepted";
      } catch (const EVariableError& e) {
        EXPECT_STREQ(e.what(), c.Refusal);
      }
      EXPECT_EQ(out, TRawData(conv.Length, 0x11));
      continue;
    }
    EXPECT_EQ(conv.ValueToRaw(c.Value, out, c.Policy), c.Outcome);
    EXPECT_EQ(conv.ReadRaw(out), c.Raw);
  }
}

// The table's Trunc alone would write 0.08 ms as 14 ticks, which show 0.07:
// a value read and written back unchanged would move on the device. Every
// value shown by TR and TRD, written back, shows the same.
TEST(ConversionMark, TruncatedTimesKeepTheValueShown) {
  for (M mark : {M::TR, M::TRD}) {
    const TScaledConversion& conv = Conv(mark);
    for (double shown : {0.08, 0.16, -0.08, -0.01, 3.3, 100.05}) {
      if (shown < 0 && !conv.Signed) continue;
      const TScaledConversion::TResult result = conv.RawOfValue(shown);
      EXPECT_EQ(conv.ValueOfRaw(result.Raw), shown) << ConversionMarkName(mark) << " " << shown;
      EXPECT_EQ(result.Outcome, TConversionOutcome::Exact);
    }
  }
  EXPECT_EQ(Conv(M::TR).RawOfValue(0.08).Raw, 15);
  EXPECT_EQ(Conv(M::TR).RawOfValue(3.3).Raw, 617);  // plain Trunc(617.1)
}

// InstallConversion puts each mark on the classes that can carry it; a
// parameter keeps its default and its bytes carry it.
TEST(ConversionMark, InstallsEveryMarkOnAVariableThatCarriesIt) {
  struct TCase {
    M Mark;
    std::function<TVariable*()> Make;
    TRawData Raw;
    double Value;
  };
  const TCase cases[] = {
      {M::S, [] { return TDoubleVariable::CreateParam(nullptr, "S", -5, "C.deg", 1); }, {0xFB}, -5},
      {M::SB,
       [] { return TSmallIntVariable::CreateParam(nullptr, "SB", -5, "%"); },
       {0xFF, 0xFB},
       -5},
      {M::T,
       [] { return TDoubleVariable::CreateParam(nullptr, "T", 3.0, "ms", 2); },
       {0x02, 0x31},
       3.0},
      {M::TR,
       [] { return TDoubleVariable::CreateParam(nullptr, "TR", 3.3, "ms", 2); },
       {0x02, 0x69},
       3.3},
      {M::TD,
       [] { return TDoubleVariable::CreateParam(nullptr, "TD", 65535, "ms", 2); },
       {0xFF, 0xFF},
       65535},
      {M::TRD,
       [] { return TDoubleVariable::CreateParam(nullptr, "TRD", -1.0, "ms", 2); },
       {0xFF, 0x45},
       -1.0},
      {M::TS, [] { return TDoubleVariable::CreateParam(nullptr, "TS", 0, "ms", 2); }, {0, 0}, 0},
      {M::C,
       [] { return TDoubleVariable::CreateParam(nullptr, "C", 1.0, "bar", 2); },
       {0x00, 0x64},
       1.0},
      {M::CD,
       [] { return TDoubleVariable::CreateParam(nullptr, "CD", 2.5, "bar", 2); },
       {0x00, 0xFA},
       2.5},
      {M::B100,
       [] { return TDoubleVariable::CreateParam(nullptr, "B", 1.2, "bar", 1); },
       {0x78},
       1.2},
      {M::BD,
       [] { return TDoubleVariable::CreateParam(nullptr, "BD", 255, "bar", 1); },
       {0xFF},
       255},
      {M::M100,
       [] { return TDoubleVariable::CreateParam(nullptr, "M100", 400, "ms", 1); },
       {0x04},
       400},
      {M::M2, [] { return TDoubleVariable::CreateParam(nullptr, "M2", 10, "", 1); }, {0x05}, 10},
      {M::M25,
       [] { return TDoubleVariable::CreateParam(nullptr, "M25", 2000, "Hz", 1); },
       {0x50},
       2000},
      {M::L, [] { return TDoubleVariable::Create(nullptr, "L", "V", 1); }, {0x00}, 0},
      {M::MULT,
       [] { return TSmallIntVariable::CreateParam(nullptr, "MULT", -50, "%"); },
       {0x02, 0x00},
       -50},
      {M::MULT,
       [] { return TDoubleVariable::CreateParam(nullptr, "MULTD", 0, "%", 2); },
       {0x04, 0x00},
       0},
      {M::N,
       [] { return TDoubleVariable::CreateParam(nullptr, "N", 1.5, "mm", 2); },
       {0x00, 0x96},
       1.5},
      {M::A, [] { return TDoubleVariable::Create(nullptr, "A", "V", 2); }, {0x00, 0x00}, 0},
      {M::U,
       [] { return TWordVariable::CreateParam(nullptr, "U", 400, "r/min"); },
       {0x01, 0x90},
       400},
      {M::None, [] { return TByteVariable::CreateParam(nullptr, "No", 7, ""); }, {0x07}, 7},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TVariable> v(c.Make());
    SCOPED_TRACE(v->Name());
    InstallConversion(*v, c.Mark);
    EXPECT_DOUBLE_EQ(v->DoubleValue(), c.Value);
    EXPECT_EQ(TRawData(v->RawData().begin(), v->RawData().end()), c.Raw);
    EXPECT_EQ(static_cast<bool>(v->OnRawToValue()), ConversionOf(c.Mark) != nullptr);
    // A reading decodes what the device sends; nothing encodes it.
    if (v->ReadOnly()) {
      EXPECT_FALSE(v->OnValueToRaw());
      v->SetRawData(TRawData(v->DataLength(), 0xFF), false);
      EXPECT_DOUBLE_EQ(v->DoubleValue(), Conv(c.Mark).RawToValue(TRawData(v->DataLength(), 0xFF)));
    }
  }
}

TEST(ConversionMark, RefusesAVariableThatCannotCarryTheMark) {
  struct TCase {
    M Mark;
    std::function<TVariable*()> Make;
    const char* Message;
  };
  const TCase cases[] = {
      {M::T, [] { return TDoubleVariable::CreateParam(nullptr, "Time", 3.0, "ms", 1); },
       "Conversion T cannot be used on variable \"Time\": it needs 2 raw bytes, the variable has "
       "1"},
      {M::C, [] { return TWordVariable::CreateParam(nullptr, "Press", 1, "bar"); },
       "Conversion C cannot be used on variable \"Press\": its values have fractions, the "
       "variable holds whole numbers"},
      {M::MULT, [] { return TWordVariable::CreateParam(nullptr, "Corr", 0, "%"); },
       "Conversion MULT cannot be used on variable \"Corr\": its value -100 is beyond the "
       "variable's range"},
      {M::M100, [] { return TByteVariable::CreateParam(nullptr, "Delay", 4, "ms"); },
       "Conversion M100 cannot be used on variable \"Delay\": its value 25500 is beyond the "
       "variable's range"},
      {M::S, [] { return TByteVariable::CreateParam(nullptr, "Temp", 4, "C.deg"); },
       "Conversion S cannot be used on variable \"Temp\": its value -128 is beyond the "
       "variable's range"},
      {M::L, [] { return TDoubleVariable::CreateParam(nullptr, "Level", 1.0, "V", 1); },
       "Conversion L cannot be used on variable \"Level\": it is for readings"},
      {M::B100, [] { return TBoolByteVariable::CreateParam(nullptr, "Flags", 0, ""); },
       "Conversion B100 cannot be used on variable \"Flags\": a TBoolByteVariable holds no "
       "number"},
      {M::TD, [] { return TStringVariable::CreateParam(nullptr, "Text", "ab", "", 2); },
       "Conversion TD cannot be used on variable \"Text\": a TStringVariable holds no number"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TVariable> v(c.Make());
    const TRawData before(v->RawData().begin(), v->RawData().end());
    try {
      InstallConversion(*v, c.Mark);
      ADD_FAILURE() << v->Name() << " installed";
    } catch (const EVariableError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_FALSE(v->OnRawToValue()) << v->Name();
    EXPECT_EQ(TRawData(v->RawData().begin(), v->RawData().end()), before) << v->Name();
  }
}

// Installed with saturation, a value beyond the range reaches the device as
// the nearest raw value (TR's cap, the disabled value) and the one who
// installed hears that it was corrected; refused, the variable keeps its
// value and bytes.
TEST(ConversionMark, InstalledEncoderSaturatesOrRefusesAndReportsCorrections) {
  std::vector<TConversionOutcome> heard;
  const auto listen = [&](TVariable&, TConversionOutcome Outcome) { heard.push_back(Outcome); };

  auto tr = Own(TDoubleVariable::CreateParam(nullptr, "FullOpen", 3.3, "ms", 2));
  InstallConversion(*tr, M::TR, TOutOfRange::Saturate, listen);
  EXPECT_THAT(heard, ::testing::IsEmpty());  // 3.3 ms is 617 ticks, shown 3.30
  tr->SetDoubleValue(400.0);
  EXPECT_EQ(TRawData(tr->RawData().begin(), tr->RawData().end()), (TRawData{0xFF, 0xFF}));
  tr->SetDoubleValue(2.001);
  EXPECT_EQ(TRawData(tr->RawData().begin(), tr->RawData().end()), (TRawData{0x01, 0x76}));
  EXPECT_THAT(heard,
              ::testing::ElementsAre(TConversionOutcome::Saturated, TConversionOutcome::Rounded));

  // The mark's own answer when none is given: TR caps, T refuses.
  auto capped = Own(TDoubleVariable::CreateParam(nullptr, "Capped", 1.0, "ms", 2));
  InstallConversion(*capped, M::TR);
  capped->SetDoubleValue(-3.0);
  EXPECT_EQ(TRawData(capped->RawData().begin(), capped->RawData().end()), (TRawData{0, 0}));
  auto t = Own(TDoubleVariable::CreateParam(nullptr, "Time", 1.0, "ms", 2));
  InstallConversion(*t, M::T);
  EXPECT_THROW(t->SetDoubleValue(-3.0), EVariableError);
  EXPECT_DOUBLE_EQ(t->DoubleValue(), 1.0);
  EXPECT_EQ(TRawData(t->RawData().begin(), t->RawData().end()), (TRawData{0x00, 0xBB}));

  // A whole-number variable carries MULT's percentages; -30 % is 716.8, sent
  // as 717, which shows -30 again.
  heard.clear();
  auto corr = Own(TSmallIntVariable::CreateParam(nullptr, "Corr", 0, "%"));
  InstallConversion(*corr, M::MULT, TOutOfRange::Saturate, listen);
  corr->SetIntValue(7000);
  EXPECT_EQ(TRawData(corr->RawData().begin(), corr->RawData().end()), (TRawData{0xFF, 0xFF}));
  corr->SetIntValue(-30);
  EXPECT_EQ(TRawData(corr->RawData().begin(), corr->RawData().end()), (TRawData{0x02, 0xCD}));
  EXPECT_THAT(heard, ::testing::ElementsAre(TConversionOutcome::Saturated));
}

}  // namespace
}  // namespace trel
