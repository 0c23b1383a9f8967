#pragma once

#include <string>

namespace trel {

// Name of the user's locale for numbers, as the C library chooses it: the
// first of LC_ALL, LC_NUMERIC and LANG that is set and not empty; "C" when
// none is.
std::string UserNumericLocaleName();

// Decimal separator of the named locale: ',' or '.'. A name that is not an
// installed locale, or a separator other than those two, gives '.'; nothing
// here throws.
char DecimalSeparatorOfLocale(const std::string& Name);

// Reads the user's separator once at start-up and makes it the display
// separator of the values shown; values written to files and devices keep
// '.'. Returns the separator set.
char UseUserDecimalSeparator();

}  // namespace trel
