/*
 * Checks StrFormat, the printf-style formatter used for identification and message texts,
 * including formats chosen at run time, and that its numbers keep a decimal point under a comma
 * locale.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/TextFormat.h"
#include "model/CommaLocale.h"

namespace trel {
namespace {

TEST(StrFormat, IdentificationAndMessageTexts) {
  const std::string release = "B";
  // Got is formatted when the array is built, so one loop compares every case and a failing row
  // shows both texts.
  struct TCase {
    std::string Got;
    const char* Expected;
  };
  // The third case passes a std::string straight to %s, and the fourth mixes a uint8_t with %X and
  // a size_t with %zu.
  const TCase cases[] = {
      {StrFormat("%.5u", 42u), "00042"},
      {StrFormat("%d.%d%s r0", 3, 12, release.c_str()), "3.12B r0"},
      {StrFormat("%s %.2d/%.2d/%.2d", release, 1, 2, 24), "B 01/02/24"},
      {StrFormat("0x%.2X is %zu bytes", std::uint8_t{0x3C}, std::size_t{70}), "0x3C is 70 bytes"},
      {StrFormat("%.4X-%.4X", 0xBEEFu, 0x12u), "BEEF-0012"},
      {StrFormat("%s\r\n(%d more...)", std::string("E1"), 3), "E1\r\n(3 more...)"},
      {StrFormat("100%%"), "100%"},
      {StrFormat(RuntimeFormat("ERROR[%d]"), 7), "ERROR[7]"},
      // A table format that does not suit its argument keeps its directive.
      {StrFormat(RuntimeFormat("ERROR[%d/%d]"), 7), "ERROR[7/%d]"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Expected);
}

// The scoped locale switches to a decimal-comma locale for this test only; when none can be set
// up, the test is skipped rather than passed.
TEST(StrFormat, NumbersKeepThePointUnderACommaLocale) {
  testing::TScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be set up";
  EXPECT_EQ(StrFormat("%.2f V", 1.5), "1.50 V");
  EXPECT_EQ(StrFormat("%g|%f", 0.25, 2.0), "0.25|2.00");
}

}  // namespace
}  // namespace trel
