#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "model/Formatting.h"

namespace trel {
namespace {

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
  EXPECT_EQ(FormatText("%s", "abc"), "abc");
  EXPECT_EQ(FormatText("[%-5s]", "ab"), "[ab   ]");
  EXPECT_EQ(FormatText("%.2s", "abc"), "ab");
}

TEST(Formatting, ProcessLocaleIsIgnored) {
  // Under a locale with a comma separator where the machine has one (the
  // user-interface layer sets the process locale from the user's settings).
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) break;
  }
  EXPECT_EQ(FormatFloat("%.2f", 1.5, '.'), "1.50");
  double parsed = 0;
  EXPECT_TRUE(TryParseDouble("1.25", '.', parsed));
  EXPECT_EQ(parsed, 1.25);
  EXPECT_EQ(FormatFloat("%.2f", 1.5, ','), "1,50");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Formatting, RoundHalfEven) {
  struct TCase {
    double In, Out;
  };
  for (const TCase& c : {TCase{0.5, 0}, TCase{1.5, 2}, TCase{2.5, 2}, TCase{-2.5, -2},
                         TCase{-3.5, -4}, TCase{2.4999, 2}, TCase{2.5001, 3}, TCase{7, 7}}) {
    EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
  }
}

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
    double value = -99;
    EXPECT_EQ(TryParseDouble(c.Text, c.Separator, value), c.Ok) << c.Text;
    if (c.Ok)
      EXPECT_EQ(value, c.Value) << c.Text;
    else
      EXPECT_EQ(value, -99) << c.Text;
  }
  std::int64_t i = 0;
  EXPECT_TRUE(TryParseInt(" -12 ", i));
  EXPECT_EQ(i, -12);
  EXPECT_FALSE(TryParseInt("12.0", i));
  EXPECT_FALSE(TryParseInt("99999999999999999999", i));
}

TEST(Formatting, FloatToTextRoundTrips) {
  for (double v : {0.1, 1.0 / 3, -2.5e-7, 123456.789}) {
    double back = 0;
    ASSERT_TRUE(TryParseDouble(FloatToText(v, ','), ',', back)) << v;
    EXPECT_EQ(back, v);
  }
}

}  // namespace
}  // namespace trel
