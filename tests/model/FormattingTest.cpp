/*
 * Tests the text formatting and parsing helpers: printf-like directives applied to one value or to
 * a list of arguments with a chosen decimal separator, a checker that matches literal formats
 * against argument kinds, independence from the process locale, half-to-even rounding and strict
 * number parsing. Most tests are tables looped over with EXPECT_EQ, streaming the format so that a
 * failing row can be found. The locale test changes the global display separator and puts the
 * saved one back before it ends.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "model/CommaLocale.h"
#include "model/Formatting.h"

namespace trel {
namespace {

// Integer rows go through FormatInt after a cast to std::int64_t, so their Value must be whole.
// The rows pin down the rules: plain "%f" gives two decimals, hex is upper case, and -1 under "%x"
// gives 32-bit "FFFFFFFF". 2.25 is exact in binary, so "%.1f" meets a tie and keeps the even
// digit, giving "2,2". -0.001 at two decimals loses its sign. An unknown "%q" is copied as
// written.
TEST(Formatting, IntegersFloatsAndTexts) {
  struct TCase {
    const char* Format;
    double Value;
    bool Integer;
    char Separator;
    const char* Expected;
  };
  const TCase cases[] = {
      {"%d", 42, true, '.', "42"},
      {"%d", -7, true, '.', "-7"},
      {"%5d", 42, true, '.', "   42"},
      {"%-5d|", 42, true, '.', "42   |"},
      {"%.3d", 7, true, '.', "007"},
      {"%x", 255, true, '.', "FF"},
      {"%.4X", 255, true, '.', "00FF"},
      {"%x", -1, true, '.', "FFFFFFFF"},
      {"%d rpm", 800, true, '.', "800 rpm"},
      {"%d%%", 50, true, '.', "50%"},
      {"%0:d", 3, true, '.', "3"},
      {"%f", 1.5, false, '.', "1.50"},
      {"%f", 1.0 / 3, false, '.', "0.33"},
      {"%.1f", 2.25, false, ',', "2,2"},
      {"%.1f", 2.35, false, '.', "2.4"},
      {"%.0f", 2.5, false, '.', "2"},
      {"%.2f", -0.001, false, '.', "0.00"},
      {"%6.2f", 3.14159, false, '.', "  3.14"},
      {"%d", 2.5, false, '.', "2"},
      {"%d", 3.5, false, '.', "4"},
      {"%g", 0.25, false, ',', "0,25"},
      {"%e", 1500, false, '.', "1.500000E+03"},
      {"%s", 12, true, '.', "12"},
      {"%s", 1.5, false, ',', "1,5"},
      {"%q", 1, true, '.', "%q"},
      {"plain", 1, true, '.', "plain"},
  };
  for (const TCase& c : cases) {
    const std::string got =
        c.Integer ? FormatInt(c.Format, static_cast<std::int64_t>(c.Value), c.Separator)
                  : FormatFloat(c.Format, c.Value, c.Separator);
    EXPECT_EQ(got, c.Expected) << c.Format << " " << c.Value;
  }
  // FormatText applies width and precision to text; "%.2s" cuts "abc" to "ab".
  EXPECT_EQ(FormatText("%s", "abc"), "abc");
  EXPECT_EQ(FormatText("[%-5s]", "ab"), "[ab   ]");
  EXPECT_EQ(FormatText("%.2s", "abc"), "ab");
}

// FormatArgs takes one argument per directive, in order. "%1:s" picks an argument by index, and
// "*" takes a width or precision from the list. Literal points in the format are kept; only
// converted numbers use the separator.
TEST(Formatting, SeveralArgumentsOnePerDirective) {
  using TArgs = std::vector<TFormatArg>;
  struct TCase {
    const char* Format;
    TArgs Args;
    char Separator;
    const char* Expected;
  };
  // Edge values: the largest unsigned value still prints in full under "%d", and the smallest
  // signed value keeps its sign.
  const std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();
  const std::int64_t minI64 = std::numeric_limits<std::int64_t>::min();
  // Trace of the star row: 5 pads 42 to "   42", "-*" with 4 gives "7   ", and a negative star
  // width of -4 left-justifies like "-", also giving "7   ". With "%*d|%d" and {5} the star has no
  // value after it, so the whole text stays as written.
  const TCase cases[] = {
      // The texts the devices' handlers build from several values.
      {"%d:%.2d:%.2d:%.2d", {1, 1, 1, 1}, '.', "1:01:01:01"},
      {"%.4X-%.4X", {0x1234u, 0xABu}, '.', "1234-00AB"},
      {"%.4d-%.2d-%.2d %.2d:%.2d", {2024, 3, 7, 9, 5}, '.', "2024-03-07 09:05"},
      {"%s%X%X%X%X", {"P", 0, 1, 10, 3}, '.', "P01A3"},
      {"%d.%d%s r0", {3, 12, "B"}, ',', "3.12B r0"},  // literal points stay points
      {"%.1f bar at %.0f%%", {1.25, 80.0}, ',', "1,2 bar at 80%"},
      {"%1:s %0:s", {"a", "b"}, '.', "b a"},
      // Conversions and kinds.
      {"%u", {-1}, '.', "4294967295"},
      {"%u", {maxU64}, '.', "18446744073709551615"},
      {"%d", {maxU64}, '.', "18446744073709551615"},
      {"%d", {minI64}, '.', "-9223372036854775808"},
      {"%x", {std::int64_t{-0x100000000}}, '.', "FFFFFFFF00000000"},
      {"%c%c", {'O', 'K'}, '.', "OK"},
      {"[%c]", {0}, '.', "[]"},
      {"%c", {"xyz"}, '.', "x"},
      {"%f", {3}, '.', "3.00"},
      {"%d", {2.5}, '.', "2"},
      {"%d", {std::nan("")}, '.', "0"},
      {"%f", {HUGE_VAL}, '.', "inf"},
      {"%d", {"text"}, '.', "text"},
      {"%g", {1e20}, '.', "1E+20"},
      {"%.3g", {3.14159}, ',', "3,14"},
      {"%zu bytes, %ld, %lld, %hd", {std::size_t{3}, 4L, 5LL, short{6}}, '.', "3 bytes, 4, 5, 6"},
      // Width, flags and precision.
      {"%05d", {-42}, '.', "-0042"},
      {"%05.3d", {7}, '.', "  007"},
      {"%04X", {255}, '.', "00FF"},
      {"%+d % d %+d", {5, 5, -5}, '.', "+5  5 -5"},
      {"%08.2f", {-1.5}, ',', "-0001,50"},
      {"%-6.2f|", {1.5}, '.', "1.50  |"},
      {"%5s|%-5s|%05s|", {"ab", "ab", "ab"}, '.', "   ab|ab   |   ab|"},
      {"%*d|%-*d|%*d|", {5, 42, 4, 7, -4, 7}, '.', "   42|7   |7   |"},
      {"%.*f", {1, 2.25}, '.', "2.2"},
      // Too few arguments: what is missing stays visible, nothing is read.
      {"%d:%.2d", {5}, '.', "5:%.2d"},
      {"%d %s", {}, '.', "%d %s"},
      {"%*d|%d", {5}, '.', "%*d|%d"},
      {"%3:d", {1}, '.', "%3:d"},
      // Too many: the rest is left out.
      {"%d", {1, 2, "three"}, '.', "1"},
      // Not directives.
      {"%q %d", {1}, '.', "%q 1"},
      {"50%", {1}, '.', "50%"},
      {"%-", {1}, '.', "%-"},
      {"%5", {1}, '.', "%5"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatArgs(c.Format, c.Args, c.Separator), c.Expected) << c.Format;
  }
}

// Widths and precisions are capped at 1000 characters. 1e308 under "%.5000f" yields 309 integer
// digits, a point and 1000 decimals. A star width of 1 << 30 is capped the same way.
TEST(Formatting, HugeWidthsAndPrecisionsAreBounded) {
  EXPECT_EQ(FormatInt("%99999d", 1).size(), 1000u);
  EXPECT_EQ(FormatFloat("%.5000f", 1e308, '.').size(), 309u + 1 + 1000);
  EXPECT_EQ(FormatArgs("%*d", {1 << 30, 1}, '.').size(), 1000u);
}

// CheckFormat reports a single TFormatProblem for a format and a list of argument classes. An
// Integer is accepted by "%f", but a Real is refused by "%d", and a star needs an Integer.
TEST(Formatting, LiteralFormatsAreCheckedAgainstTheirArguments) {
  using enum format_detail::TArgClass;
  using enum format_detail::TFormatProblem;
  struct TCase {
    const char* Format;
    std::vector<format_detail::TArgClass> Args;
    format_detail::TFormatProblem Problem;
  };
  const TCase cases[] = {
      {"%.4X-%.4X", {Integer, Integer}, None},
      {"%s r%d %.1f%%", {Text, Integer, Real}, None},
      {"%.2f", {Integer}, None},
      {"%*.*f", {Integer, Integer, Real}, None},
      {"%1:s %0:s", {Text, Text}, None},
      {"plain", {}, None},
      {"%d:%.2d", {Integer}, NeedsMoreArguments},
      {"%*d", {Integer}, NeedsMoreArguments},
      {"%d", {Integer, Integer}, HasArgumentsLeftOver},
      {"%q", {Integer}, UnknownOrIncompleteDirective},
      {"50%", {}, UnknownOrIncompleteDirective},
      {"%d", {Real}, IntegerDirectiveGivenNoInteger},
      {"%X", {Text}, IntegerDirectiveGivenNoInteger},
      {"%f", {Text}, NumberDirectiveGivenText},
      {"%s", {Integer}, TextDirectiveGivenNumber},
      {"%*d", {Real, Integer}, StarGivenNoInteger},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(format_detail::CheckFormat(c.Format, c.Args), c.Problem) << c.Format;
  }
  // The static_assert shows that CheckFormat works in a constant expression over a std::array.
  static_assert(format_detail::CheckFormat("%d of %s", std::array{Integer, Text}) == None);
  EXPECT_EQ(FormatPlain("%d of %s", 2, "3"), "2 of 3");
}

// The scoped locale switches the process to a decimal comma. The probe confirms that snprintf now
// writes "1,50", so the expectations that follow show that formatting and parsing ignore the C
// locale.
TEST(Formatting, ProcessLocaleIsIgnoredDisplaySeparatorIsUsed) {
  // Qt sets the process locale from the user's at start-up; C's printf and
  // strtod then write and read "1,50".
  testing::TScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be set up";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.2f", 1.5);
  ASSERT_STREQ(probe, "1,50");

  EXPECT_EQ(FormatFloat("%.2f", 1.5, '.'), "1.50");
  EXPECT_EQ(FormatArgs("%g %e %s", {0.25, 1500.0, 1.5}, '.'), "0.25 1.500000E+03 1.5");
  EXPECT_EQ(FloatToText(0.1), "0.1");
  double parsed = 0;
  EXPECT_TRUE(TryParseDouble("1.25", '.', parsed));
  EXPECT_EQ(parsed, 1.25);
  EXPECT_FALSE(TryParseDouble("1,25", '.', parsed));

  // The user's separator, where text is shown.
  const char saved = DisplayDecimalSeparator();
  SetDisplayDecimalSeparator(',');
  EXPECT_EQ(FormatFloat("%.2f", 1.5), "1,50");
  EXPECT_EQ(FormatDisplay("%.1f V, %d%%", 12.25, 40), "12,2 V, 40%");
  EXPECT_EQ(FormatPlain("%.1f V", 12.25), "12.2 V");
  SetDisplayDecimalSeparator('.');
  EXPECT_EQ(FormatFloat("%.2f", 1.5), "1.50");
  SetDisplayDecimalSeparator(saved);
}

// Exact ties go to the even neighbour (0.5 gives 0, -2.5 gives -2, -3.5 gives -4); other values go
// to the nearest integer.
TEST(Formatting, RoundHalfEven) {
  struct TCase {
    double In, Out;
  };
  for (const TCase& c : {TCase{0.5, 0}, TCase{1.5, 2}, TCase{2.5, 2}, TCase{-2.5, -2},
                         TCase{-3.5, -4}, TCase{2.4999, 2}, TCase{2.5001, 3}, TCase{7, 7}}) {
    EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
  }
}

// TryParseDouble accepts only the given separator, surrounding spaces, a sign and an exponent. It
// refuses empty text, trailing characters, "nan" and "inf".
TEST(Parsing, ExplicitSeparatorOnly) {
  struct TCase {
    const char* Text;
    char Separator;
    bool Ok;
    double Value;
  };
  const TCase cases[] = {
      {"1.5", '.', true, 1.5},  {" -2,25 ", ',', true, -2.25}, {"+3", '.', true, 3},
      {"1,5", '.', false, 0},   {"1.5", ',', false, 0},        {"", '.', false, 0},
      {"1.5x", '.', false, 0},  {"nan", '.', false, 0},        {"inf", '.', false, 0},
      {"1e3", '.', true, 1000},
  };
  for (const TCase& c : cases) {
    // The -99 sentinel checks that a failed parse leaves the output untouched.
    double value = -99;
    EXPECT_EQ(TryParseDouble(c.Text, c.Separator, value), c.Ok) << c.Text;
    if (c.Ok)
      EXPECT_EQ(value, c.Value) << c.Text;
    else
      EXPECT_EQ(value, -99) << c.Text;
  }
  // TryParseInt trims spaces, refuses a decimal point and refuses values beyond std::int64_t.
  std::int64_t i = 0;
  EXPECT_TRUE(TryParseInt(" -12 ", i));
  EXPECT_EQ(i, -12);
  EXPECT_FALSE(TryParseInt("12.0", i));
  EXPECT_FALSE(TryParseInt("99999999999999999999", i));
}

// FloatToText must write enough digits for the text to parse back to the identical double, for
// example 1.0 / 3 with a comma.
TEST(Formatting, FloatToTextRoundTrips) {
  for (double v : {0.1, 1.0 / 3, -2.5e-7, 123456.789}) {
    double back = 0;
    ASSERT_TRUE(TryParseDouble(FloatToText(v, ','), ',', back)) << v;
    EXPECT_EQ(back, v);
  }
}

}  // namespace
}  // namespace trel
