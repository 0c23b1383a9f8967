/*
 * Checks the tables that turn identification codes (kit, application type, cylinders, emulator,
 * product) into long and short texts, the validity checks for product and application type, and
 * lookup of a code from its short text.
 */
#include "devices/TrelIdentTexts.h"

#include <gtest/gtest.h>

namespace trel {
namespace {

using TextFn = std::string (*)(int, bool);

// Table is only a label printed on failure; Fn produces the text for Code, with its bool choosing
// the short form.
struct IdentCase {
  const char* Table;
  TextFn Fn;
  int Code;
  const char* Long;
  const char* Short;
};

// The application-type text also depends on the product, so these wrappers fix the product to 1 or
// 5 to fit TextFn.
std::string AppTypeForProduct1(int code, bool shortForm) {
  return TTrelIdentTexts::GetApplicationTypeString(code, shortForm, 1);
}
std::string AppTypeForProduct5(int code, bool shortForm) {
  return TTrelIdentTexts::GetApplicationTypeString(code, shortForm, 5);
}

class TrelIdentText : public ::testing::TestWithParam<IdentCase> {};

TEST_P(TrelIdentText, LongAndShortForms) {
  const auto& c = GetParam();
  // Both forms are checked for every row, and a failure names the table and code.
  EXPECT_EQ(c.Fn(c.Code, false), c.Long) << c.Table << " " << c.Code;
  EXPECT_EQ(c.Fn(c.Code, true), c.Short) << c.Table << " " << c.Code;
}

// A code outside a table, negative ones included, renders as "ERROR[code]" in both forms;
// application type 1 has an empty short form, and product 5 changes only the short forms of types
// 3 and 4 to VAZ.
INSTANTIATE_TEST_SUITE_P(
    Tables, TrelIdentText,
    ::testing::Values(
        IdentCase{"kit", TTrelIdentTexts::GetKitTypeString, 0, "PRODUCTION", "PROD"},
        IdentCase{"kit", TTrelIdentTexts::GetKitTypeString, 1, "STANDARD", "STANDARD"},
        IdentCase{"kit", TTrelIdentTexts::GetKitTypeString, 2, "ERROR[2]", "ERROR[2]"},
        IdentCase{"app", AppTypeForProduct1, 0, "PRODUCTION", "PROD"},
        IdentCase{"app", AppTypeForProduct1, 1, "std", ""},
        IdentCase{"app", AppTypeForProduct1, 2, "PLUS", "PLUS"},
        IdentCase{"app", AppTypeForProduct1, 3, "PRO/VAZ", "PRO"},
        IdentCase{"app", AppTypeForProduct1, 4, "PRO+/VAZ+", "PRO+"},
        IdentCase{"app", AppTypeForProduct1, 5, "ERROR[5]", "ERROR[5]"},
        IdentCase{"app5", AppTypeForProduct5, 3, "PRO/VAZ", "VAZ"},
        IdentCase{"app5", AppTypeForProduct5, 4, "PRO+/VAZ+", "VAZ+"},
        IdentCase{"cyl", TTrelIdentTexts::GetHardwareCylindersString, 0, "PRODUCTION", "PROD"},
        IdentCase{"cyl", TTrelIdentTexts::GetHardwareCylindersString, 3, "8", "8"},
        IdentCase{"cyl", TTrelIdentTexts::GetHardwareCylindersString, 4, "ERROR[4]", "ERROR[4]"},
        IdentCase{"emu", TTrelIdentTexts::GetEmulatorTypeString, 1, "100R", "100R"},
        IdentCase{"emu", TTrelIdentTexts::GetEmulatorTypeString, 6, "59RL", "59RL"},
        IdentCase{"emu", TTrelIdentTexts::GetEmulatorTypeString, 7, "ERROR[7]", "ERROR[7]"},
        IdentCase{"emu", TTrelIdentTexts::GetEmulatorTypeString, -1, "ERROR[-1]", "ERROR[-1]"},
        IdentCase{"pn", TTrelIdentTexts::GetProductNameString, 0, "PRODUCTION", "PROD"},
        IdentCase{"pn", TTrelIdentTexts::GetProductNameString, 1, "VESK", "VESK"},
        IdentCase{"pn", TTrelIdentTexts::GetProductNameString, 13, "ERROR[13]", "ERROR[13]"}));

// Product codes 0 to 12 must all resolve to a real name, while code 13 gives the error text.
TEST(TrelIdentText, EveryProductCodeUpTo12HasAName) {
  for (int code = 0; code <= 12; ++code) {
    const std::string name = TTrelIdentTexts::GetProductNameString(code, false);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find("ERROR"), std::string::npos) << code;
    // Header lines are split at blanks; a name with one would shift every word after it.
    EXPECT_EQ(name.find(' '), std::string::npos) << code;
  }
}

// Besides the verdict, the check writes the list of accepted codes into its second argument, here
// just "1".
TEST(TrelIdentCheck, OnlyProductOneIsServed) {
  std::string supported;
  EXPECT_TRUE(TTrelIdentTexts::CheckProductNameValid(1, supported));
  EXPECT_EQ(supported, "1");
  EXPECT_FALSE(TTrelIdentTexts::CheckProductNameValid(0, supported));
  EXPECT_FALSE(TTrelIdentTexts::CheckProductNameValid(2, supported));
}

// Types 0 and 5 are rejected; the supported list joins the long names of types 1 to 4 with ", ".
TEST(TrelIdentCheck, ApplicationTypesOneToFour) {
  std::string supported;
  for (int type = 0; type <= 5; ++type)
    EXPECT_EQ(TTrelIdentTexts::CheckApplicationTypeValid(type, supported), type >= 1 && type <= 4) << type;
  EXPECT_EQ(supported, "std, PLUS, PRO/VAZ, PRO+/VAZ+");
}

// FindShort compares against short texts only and exactly, returning the code or nullopt;
// "PRODUCTION" is a long text, and "5" is no cylinder short text.
TEST(IdentCodeTable, FindShortMatchesExactly) {
  EXPECT_EQ(TTrelIdentTexts::EmulatorTypes().FindShort("RL_old"), 3);
  EXPECT_EQ(TTrelIdentTexts::EmulatorTypes().FindShort("PROD"), 0);
  EXPECT_EQ(TTrelIdentTexts::EmulatorTypes().FindShort("PRODUCTION"), std::nullopt);
  EXPECT_EQ(TTrelIdentTexts::HardwareCylinders().FindShort("6"), 2);
  EXPECT_EQ(TTrelIdentTexts::HardwareCylinders().FindShort("5"), std::nullopt);
}

}  // namespace
}  // namespace trel
