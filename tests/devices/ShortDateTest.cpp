/*
 * Checks the conversion between a stored short date such as "Jan 12 2019" and a year-month-day
 * text, in both directions, and the StringToInt helper that the same header provides.
 */
#include "devices/ShortDate.h"

#include <gtest/gtest.h>

#include "devices/TextFormat.h"

namespace trel {
namespace {

// One row holds both forms of the same date, so each row must survive decoding and then encoding
// back unchanged.
struct DateCase {
  const char* Stored;
  const char* Iso;
};

class ShortDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ShortDate, DecodesAndEncodesBack) {
  EXPECT_EQ(DecodeShortDate(GetParam().Stored), GetParam().Iso);
  EXPECT_EQ(EncodeShortDate(GetParam().Iso), GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(Dates, ShortDate,
                         ::testing::Values(DateCase{"Jan 12 2019", "2019-01-12"},
                                           DateCase{"Feb  3 2020", "2020-02- 3"},  // blank-led day kept
                                           DateCase{"Dec 31 1999", "1999-12-31"}));

// Decoding needs at least 11 characters, and encoding accepts neither 9 nor 11, so a text one
// character short or long gives empty text.
TEST(ShortDate, ShortInputsGiveEmptyText) {
  EXPECT_EQ(DecodeShortDate(""), "");
  EXPECT_EQ(DecodeShortDate("Jan 12 201"), "");  // 10 characters
  EXPECT_EQ(EncodeShortDate("2019-01-1"), "");   // 9 characters
  EXPECT_EQ(EncodeShortDate("2019-01-120"), "");
}

// A month name must match exactly, case included; otherwise the month part is left empty, and on
// encoding a month outside 1 to 12 drops the month name and its blank.
TEST(ShortDate, UnknownMonthLeavesItEmpty) {
  EXPECT_EQ(DecodeShortDate("Foo 12 2019"), "2019--12");
  EXPECT_EQ(DecodeShortDate("jan 12 2019"), "2019--12");
  EXPECT_EQ(EncodeShortDate("2019-13-12"), "12 2019");
  EXPECT_EQ(EncodeShortDate("2019-xx-12"), "12 2019");
}

// Fields are read at fixed offsets, so anything after the eleventh character is ignored.
TEST(ShortDate, LongerStoredTextUsesFixedPositions) {
  EXPECT_EQ(DecodeShortDate("Mar 15 2016 trailing"), "2016-03-15");
}

// Only an optional sign followed by decimal digits converts; a leading blank, a double sign, a
// lone sign or a value too large for int all give 0.
TEST(StringToInt, DecimalOrZero) {
  EXPECT_EQ(StringToInt("42"), 42);
  EXPECT_EQ(StringToInt("-7"), -7);
  EXPECT_EQ(StringToInt("+7"), 7);
  for (const char* bad : {"", "x", "4x", " 4", "+-4", "99999999999", "-"}) EXPECT_EQ(StringToInt(bad), 0) << bad;
}

}  // namespace
}  // namespace trel
