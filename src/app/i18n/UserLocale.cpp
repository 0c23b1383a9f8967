#include "app/i18n/UserLocale.h"

#include <cstdlib>
#include <exception>
#include <locale>

#include "model/Formatting.h"

namespace trel {

std::string UserNumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

char DecimalSeparatorOfLocale(const std::string& Name) {
  // std::locale("") would take every category from the environment and
  // throw for a bad LC_MESSAGES too; only the numbers matter here.
  if (Name.empty()) return '.';
  try {
    const std::locale locale(Name);
    const char separator = std::use_facet<std::numpunct<char>>(locale).decimal_point();
    return separator == ',' ? ',' : '.';
  } catch (const std::exception&) {
    return '.';  // not an installed locale
  }
}

char UseUserDecimalSeparator() {
  const char separator = DecimalSeparatorOfLocale(UserNumericLocaleName());
  SetDisplayDecimalSeparator(separator);
  return separator;
}

}  // namespace trel
