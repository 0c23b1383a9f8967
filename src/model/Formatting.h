#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trel {

// Locale-free formatting and parsing of values.
//
// Texts shown to the user use the display decimal separator, which the
// user-interface layer sets from the user's locale at start-up; the process
// locale is never consulted. Numbers written to files always use '.'.
//
// Format strings follow the printf-like conventions of the device states:
// "%d", "%5d", "%.3d" (at least three digits), "%x" (upper-case hex), "%f"
// (two decimals when no precision is given), "%.1f", "%e", "%g", "%s",
// "%-8s", "%%" and an optional argument index such as "%0:d". Every
// specifier of a format takes the same single value; a value of another kind
// than the specifier asks for is converted (a double under "%d" is rounded
// half to even) instead of failing.

char DisplayDecimalSeparator();
void SetDisplayDecimalSeparator(char Separator);

std::string FormatInt(std::string_view Format, std::int64_t Value,
                      char DecimalSeparator = DisplayDecimalSeparator());
std::string FormatFloat(std::string_view Format, double Value,
                        char DecimalSeparator = DisplayDecimalSeparator());
std::string FormatText(std::string_view Format, std::string_view Value);

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), whatever the floating-point environment's rounding mode is.
double RoundHalfEven(double Value);

// Shortest text that reads back to the same double, with the given separator.
std::string FloatToText(double Value, char DecimalSeparator = '.');

// Parses a whole text (surrounding blanks allowed) as a finite number that
// uses DecimalSeparator; any other separator makes the text invalid.
bool TryParseDouble(std::string_view Text, char DecimalSeparator, double& Value);
bool TryParseInt(std::string_view Text, std::int64_t& Value);

}  // namespace trel
