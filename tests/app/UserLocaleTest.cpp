/*
 * Checks three things. The user's numeric locale name is taken from LC_ALL, then LC_NUMERIC, then
 * LANG, and is "C" when none is set. A decimal separator can be read from any locale name,
 * installed, unknown or malformed. Start-up switches only the display separator, not plain
 * formatting. TLocaleEnvironment sets the variables for one case and restores them afterwards.
 * Calls that build a std::locale go through IgnoringLocpathLeak so the leak checker stays quiet
 * about them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/i18n/UserLocale.h"
#include "model/CommaLocale.h"
#include "model/Formatting.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace trel {
namespace {

// glibc's newlocale (behind std::locale) leaks its copy of LOCPATH, which
// the compiled test locale needs; the leak is not the program's.
template <class F>
auto IgnoringLocpathLeak(F Call) {
#if defined(__SANITIZE_ADDRESS__)
  // Leak detection is paused only around the one call, so leaks anywhere else in the test are
  // still reported; the result is held so it can be returned after detection is back on.
  __lsan_disable();
  auto result = Call();
  __lsan_enable();
  return result;
#else
  return Call();
#endif
}

char SeparatorOf(const std::string& Name) {
  return IgnoringLocpathLeak([&] { return DecimalSeparatorOfLocale(Name); });
}

char UseUsers() {
  return IgnoringLocpathLeak([] { return UseUserDecimalSeparator(); });
}

// Sets the three locale variables for one case and restores them.
class TLocaleEnvironment {
 public:
  // A null pointer unsets the variable, so a case can test a variable that is absent as well as
  // one that is empty.
  TLocaleEnvironment(const char* All, const char* Numeric, const char* Lang) {
    Set("LC_ALL", All);
    Set("LC_NUMERIC", Numeric);
    Set("LANG", Lang);
  }
  // Puts back each variable as it was before this object changed it, unsetting those that did not
  // exist, so later cases and tests see the original environment.
  ~TLocaleEnvironment() {
    for (const auto& [name, value] : FSaved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  // Copying is deleted because a copy would restore the same variables a second time when it is
  // destroyed.
  TLocaleEnvironment(const TLocaleEnvironment&) = delete;
  TLocaleEnvironment& operator=(const TLocaleEnvironment&) = delete;

 private:
  void Set(const char* Name, const char* Value) {
    // The pointer from getenv can be invalidated by the setenv below, so the old value is copied
    // into a string first.
    const char* old = std::getenv(Name);
    FSaved.emplace_back(Name, old ? std::optional<std::string>(old) : std::nullopt);
    if (Value)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST(UserLocale, NameFollowsTheCLibrarysOrder) {
  struct TCase {
    const char* All;
    const char* Numeric;
    const char* Lang;
    const char* Expected;
  };
  // Expected results: LC_ALL wins over both others; without it LC_NUMERIC is used; empty values
  // count as unset, so LANG is used; with nothing set the name is "C".
  const TCase cases[] = {
      {"pl_PL.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "pl_PL.UTF-8"},
      {nullptr, "de_DE.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"},
      {"", "", "en_GB.UTF-8", "en_GB.UTF-8"},
      {nullptr, nullptr, nullptr, "C"},
  };
  for (const TCase& c : cases) {
    TLocaleEnvironment environment(c.All, c.Numeric, c.Lang);
    EXPECT_EQ(UserNumericLocaleName(), c.Expected);
  }
}

TEST(UserLocale, SeparatorOfGoodAndBadLocaleNames) {
  // The compiled German locale is found through LOCPATH while this lives.
  testing::TScopedCommaLocale comma;
  struct TCase {
    const char* Name;
    char Expected;
  };
  const TCase cases[] = {
      {"C", '.'},
      {"POSIX", '.'},
      {"", '.'},
      {"xx_NOWHERE.UTF-8", '.'},  // not installed: no exception
      {"de_DE.UTF-8/../../etc", '.'},
  };
  for (const TCase& c : cases) EXPECT_EQ(SeparatorOf(c.Name), c.Expected) << c.Name;
  // The comma locale is checked only when its compiled copy could be set up on this machine.
  if (comma.Active()) {
    EXPECT_EQ(SeparatorOf(testing::kCommaLocaleName), ',');
  }
}

TEST(UserLocale, StartUpSetsTheDisplaySeparatorOnly) {
  testing::TScopedCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma could be set up";
  // The display separator is process-wide and UseUsers changes it, so it is saved here and put
  // back at the end.
  const char saved = DisplayDecimalSeparator();
  {
    // A German user whose messages locale is broken still gets the comma.
    TLocaleEnvironment environment(nullptr, testing::kCommaLocaleName, "xx_NOWHERE.UTF-8");
    EXPECT_EQ(UseUsers(), ',');
    EXPECT_EQ(FormatFloat("%.2f", 1.5), "1,50");
    // FormatFloat follows the display separator, while FormatPlain keeps the point whatever the
    // user's locale.
    EXPECT_EQ(FormatPlain("%.2f", 1.5), "1.50");  // files and devices
  }
  {
    // An uninstalled locale in LC_ALL overrides the German LC_NUMERIC, and the separator falls
    // back to the point.
    TLocaleEnvironment environment("xx_NOWHERE.UTF-8", nullptr, nullptr);
    EXPECT_EQ(UseUsers(), '.');
    EXPECT_EQ(FormatFloat("%.2f", 1.5), "1.50");
  }
  SetDisplayDecimalSeparator(saved);
}

}  // namespace
}  // namespace trel
