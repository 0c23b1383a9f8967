#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace trel {

// Locale-free formatting and parsing of values: the one formatting path of
// the program's core.
//
// Texts shown to the user use the display decimal separator, which the
// application sets from the user's locale at start-up; the process locale is
// never consulted. Numbers written to files and devices always use '.'.
//
// Formats keep the printf form because the program's own messages and their
// translations carry it. A format takes several arguments, one per directive
// in order: "%d:%.2d:%.2d:%.2d", "%.4X-%.4X". Directives: flags "-+ 0#"
// ('#' has no effect), a width and a precision (either may be "*", taken
// from the next argument), length modifiers (ignored) and the conversions
// "d i u x X c f F e E g G n s";
// "%%" is a percent sign and "%1:d" takes argument 1 and goes on from there.
// The program's conventions differ from C's in a few places: "%x" gives
// upper-case digits like "%X", "%f" without precision gives two decimals,
// "%e" writes "E", "%g" without precision gives up to 15 digits, "%c" of 0
// writes nothing.
//
// Nothing here fails. A value of another kind than the directive asks for is
// converted (a double under "%d" is rounded half to even, a number under "%s"
// is written shortest); a directive without an argument left, or with an
// unknown conversion, stays in the text as written; arguments left over are
// ignored.

char DisplayDecimalSeparator();
void SetDisplayDecimalSeparator(char Separator);

// One argument of a format: a signed or unsigned integer, a floating-point
// number or a text (which the caller keeps alive while formatting).
class TFormatArg {
 public:
  enum class TKind : std::uint8_t { Signed, Unsigned, Real, Text };

  template <std::integral T>
  constexpr TFormatArg(T Value) {  // NOLINT: implicit by design
    if constexpr (std::is_signed_v<T>) {
      FKind = TKind::Signed;
      FSigned = Value;
    } else {
      FKind = TKind::Unsigned;
      FUnsigned = Value;
    }
  }
  template <std::floating_point T>
  constexpr TFormatArg(T Value) : FKind(TKind::Real), FReal(static_cast<double>(Value)) {}
  constexpr TFormatArg(std::string_view Value) : FKind(TKind::Text), FText(Value) {}
  constexpr TFormatArg(const char* Value)
      : FKind(TKind::Text), FText(Value ? std::string_view(Value) : std::string_view()) {}
  TFormatArg(const std::string& Value) : FKind(TKind::Text), FText(Value) {}

  constexpr TKind Kind() const { return FKind; }
  constexpr std::int64_t Signed() const { return FSigned; }
  constexpr std::uint64_t Unsigned() const { return FUnsigned; }
  constexpr double Real() const { return FReal; }
  constexpr std::string_view Text() const { return FText; }

 private:
  TKind FKind = TKind::Signed;
  std::int64_t FSigned = 0;
  std::uint64_t FUnsigned = 0;
  double FReal = 0;
  std::string_view FText;
};

// The formatter itself: Args in order, numbers with DecimalSeparator.
std::string FormatArgs(std::string_view Format, std::span<const TFormatArg> Args,
                       char DecimalSeparator);
inline std::string FormatArgs(std::string_view Format, std::initializer_list<TFormatArg> Args,
                              char DecimalSeparator) {
  return FormatArgs(Format, std::span<const TFormatArg>(Args.begin(), Args.size()),
                    DecimalSeparator);
}

// One value under a display format (the variables' Formatted texts).
std::string FormatInt(std::string_view Format, std::int64_t Value,
                      char DecimalSeparator = DisplayDecimalSeparator());
std::string FormatFloat(std::string_view Format, double Value,
                        char DecimalSeparator = DisplayDecimalSeparator());
std::string FormatText(std::string_view Format, std::string_view Value);

namespace format_detail {

// One parsed directive, from after its '%' to its conversion character.
struct TDirective {
  bool Left = false;
  bool Plus = false;
  bool Space = false;
  bool Zero = false;
  bool WidthFromArg = false;
  bool PrecisionFromArg = false;
  int Index = -1;  // "%1:d"
  int Width = 0;
  int Precision = -1;
  char Conversion = 0;
};

inline constexpr int kMaxWidth = 1000;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr bool IsConversion(char c) {
  return std::string_view("diuxXcfFeEgGns").find(c) != std::string_view::npos;
}

constexpr bool IsIntegerConversion(char c) {
  return std::string_view("diuxXc").find(c) != std::string_view::npos;
}

constexpr int ReadNumber(std::string_view Format, std::size_t& Pos) {
  int value = 0;
  while (Pos < Format.size() && IsDigit(Format[Pos])) {
    value = value * 10 + (Format[Pos] - '0');
    if (value > kMaxWidth) value = kMaxWidth;
    ++Pos;
  }
  return value;
}

// Reads the directive that starts after a '%'; Pos ends after its
// conversion character (Conversion is 0 when the format ends first).
constexpr TDirective ReadDirective(std::string_view Format, std::size_t& Pos) {
  TDirective directive;
  std::size_t probe = Pos;
  while (probe < Format.size() && IsDigit(Format[probe])) ++probe;
  if (probe > Pos && probe < Format.size() && Format[probe] == ':') {
    directive.Index = ReadNumber(Format, Pos);
    ++Pos;
  }
  for (; Pos < Format.size(); ++Pos) {
    const char c = Format[Pos];
    if (c == '-')
      directive.Left = true;
    else if (c == '+')
      directive.Plus = true;
    else if (c == ' ')
      directive.Space = true;
    else if (c == '0')
      directive.Zero = true;
    else if (c != '#')
      break;
  }
  if (Pos < Format.size() && Format[Pos] == '*') {
    directive.WidthFromArg = true;
    ++Pos;
  } else {
    directive.Width = ReadNumber(Format, Pos);
  }
  if (Pos < Format.size() && Format[Pos] == '.') {
    ++Pos;
    if (Pos < Format.size() && Format[Pos] == '*') {
      directive.PrecisionFromArg = true;
      ++Pos;
    } else {
      directive.Precision = ReadNumber(Format, Pos);
    }
  }
  while (Pos < Format.size() &&
         std::string_view("hlLqjzt").find(Format[Pos]) != std::string_view::npos)
    ++Pos;
  if (Pos < Format.size()) directive.Conversion = Format[Pos++];
  return directive;
}

enum class TArgClass : std::uint8_t { Integer, Real, Text };

template <class T>
consteval TArgClass ClassOf() {
  using U = std::remove_cvref_t<std::decay_t<T>>;
  if constexpr (std::integral<U>)
    return TArgClass::Integer;
  else if constexpr (std::floating_point<U>)
    return TArgClass::Real;
  else
    return TArgClass::Text;
}

// What makes a format unfit for its arguments.
enum class TFormatProblem : std::uint8_t {
  None,
  NeedsMoreArguments,
  HasArgumentsLeftOver,
  UnknownOrIncompleteDirective,
  IntegerDirectiveGivenNoInteger,
  NumberDirectiveGivenText,
  TextDirectiveGivenNumber,
  StarGivenNoInteger,
};

// Checks a format against the classes of its arguments, as the formatter
// will read them.
constexpr TFormatProblem CheckFormat(std::string_view Format, std::span<const TArgClass> Args) {
  using enum TFormatProblem;
  std::size_t next = 0;
  std::size_t used = 0;
  for (std::size_t pos = 0; pos < Format.size();) {
    if (Format[pos++] != '%') continue;
    if (pos < Format.size() && Format[pos] == '%') {
      ++pos;
      continue;
    }
    const TDirective d = ReadDirective(Format, pos);
    if (!IsConversion(d.Conversion)) return UnknownOrIncompleteDirective;
    if (d.Index >= 0) next = static_cast<std::size_t>(d.Index);
    const std::size_t stars = (d.WidthFromArg ? 1 : 0) + (d.PrecisionFromArg ? 1 : 0);
    if (next + stars >= Args.size()) return NeedsMoreArguments;
    for (std::size_t i = 0; i < stars; ++i)
      if (Args[next++] != TArgClass::Integer) return StarGivenNoInteger;
    const TArgClass value = Args[next++];
    if (next > used) used = next;
    if (d.Conversion == 's') {
      if (value != TArgClass::Text) return TextDirectiveGivenNumber;
    } else if (IsIntegerConversion(d.Conversion)) {
      if (value != TArgClass::Integer) return IntegerDirectiveGivenNoInteger;
    } else if (value == TArgClass::Text) {
      return NumberDirectiveGivenText;
    }
  }
  return used == Args.size() ? None : HasArgumentsLeftOver;
}

// Called only when a format literal does not suit its arguments, so that the
// compiler names the problem in its error.
inline void FormatNeedsMoreArguments() {}
inline void FormatHasArgumentsLeftOver() {}
inline void FormatHasUnknownOrIncompleteDirective() {}
inline void FormatIntegerDirectiveGivenNoInteger() {}
inline void FormatNumberDirectiveGivenText() {}
inline void FormatTextDirectiveGivenNumber() {}
inline void FormatStarGivenNoInteger() {}

consteval void RequireFitting(TFormatProblem Problem) {
  switch (Problem) {
    case TFormatProblem::None:
      break;
    case TFormatProblem::NeedsMoreArguments:
      FormatNeedsMoreArguments();
      break;
    case TFormatProblem::HasArgumentsLeftOver:
      FormatHasArgumentsLeftOver();
      break;
    case TFormatProblem::UnknownOrIncompleteDirective:
      FormatHasUnknownOrIncompleteDirective();
      break;
    case TFormatProblem::IntegerDirectiveGivenNoInteger:
      FormatIntegerDirectiveGivenNoInteger();
      break;
    case TFormatProblem::NumberDirectiveGivenText:
      FormatNumberDirectiveGivenText();
      break;
    case TFormatProblem::TextDirectiveGivenNumber:
      FormatTextDirectiveGivenNumber();
      break;
    case TFormatProblem::StarGivenNoInteger:
      FormatStarGivenNoInteger();
      break;
  }
}

}  // namespace format_detail

// A format whose text is only known at run time (a table entry, a translated
// message): it is not checked against its arguments when compiling.
struct TRuntimeFormat {
  std::string_view Text;
};
constexpr TRuntimeFormat RuntimeFormat(std::string_view Text) { return {Text}; }

// A format checked against the kinds of its arguments when it is a literal,
// as std::format checks its format strings: a missing or extra argument, a
// text under "%d" or a number under "%s" does not compile.
template <class... Args>
class TFormatString {
 public:
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval TFormatString(const S& Text) : FText(Text) {  // NOLINT: implicit by design
    constexpr std::array<format_detail::TArgClass, sizeof...(Args)> classes{
        format_detail::ClassOf<Args>()...};
    format_detail::RequireFitting(format_detail::CheckFormat(FText, classes));
  }
  constexpr TFormatString(TRuntimeFormat Format) : FText(Format.Text) {}  // NOLINT

  constexpr std::string_view Text() const { return FText; }

 private:
  std::string_view FText;
};

// Text for the user: the display decimal separator.
template <class... Args>
std::string FormatDisplay(TFormatString<std::type_identity_t<Args>...> Format,
                          const Args&... Values) {
  return FormatArgs(Format.Text(), {TFormatArg(Values)...}, DisplayDecimalSeparator());
}

// Text for files, devices and logs: always '.'.
template <class... Args>
std::string FormatPlain(TFormatString<std::type_identity_t<Args>...> Format,
                        const Args&... Values) {
  return FormatArgs(Format.Text(), {TFormatArg(Values)...}, '.');
}

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), whatever the floating-point environment's rounding mode is.
double RoundHalfEven(double Value);

// Shortest text that reads back to the same double, with the given separator.
std::string FloatToText(double Value, char DecimalSeparator = '.');

// The lines of a text, whichever ends they have: CR LF (Windows), LF, or a
// lone CR (what some spreadsheet programs save). The views point into
// Text; a last line without an end counts, an empty end does not.
std::vector<std::string_view> SplitTextLines(std::string_view Text);

// Text on one line: every run of line breaks becomes one blank.
std::string FoldLineBreaks(std::string_view Text);

// Parses a whole text (surrounding blanks allowed) as a finite number that
// uses DecimalSeparator; any other separator makes the text invalid.
bool TryParseDouble(std::string_view Text, char DecimalSeparator, double& Value);
bool TryParseInt(std::string_view Text, std::int64_t& Value);

}  // namespace trel
