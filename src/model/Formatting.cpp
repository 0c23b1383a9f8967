/*
 * Implements the printf-style formatter declared in Formatting.h, plus number parsing and
 * line-break helpers. FormatArgs walks the format, reads each directive with
 * format_detail::ReadDirective, renders it with FormatOne and widens it with Pad. FormatOne
 * chooses integer, character, real or string rendering from the conversion and the argument's
 * kind. Numbers come from std::to_chars, which ignores the locale, and the caller's separator
 * replaces '.' afterwards. The display separator is one process-wide atomic, read as the default
 * argument of FormatInt and FormatFloat.
 */
#include "model/Formatting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace trel {

namespace {

// Read and written with relaxed ordering because only this one character is shared and no other
// data is published with it. It stays '.' until SetDisplayDecimalSeparator is called.
std::atomic<char> gDisplayDecimalSeparator{'.'};

using format_detail::TDirective;
using TKind = TFormatArg::TKind;

// These apply when a directive gives no precision. For example, "%f" of 3.14159 gives "3.14".
constexpr int kDefaultFixedDecimals = 2;
constexpr int kDefaultExpDecimals = 6;
constexpr int kDefaultGeneralDigits = 15;

std::string ToChars(double Value, std::chars_format Fmt, int Precision) {
  // Room for the widest fixed text: 309 digits, the point and 1000 decimals.
  std::array<char, 1500> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value, Fmt, Precision);
  // A failed conversion yields an empty text. FormatReal then adds no sign prefix to it.
  if (res.ec != std::errc{}) return {};
  return std::string(buf.data(), res.ptr);
}

// Without a format or precision, to_chars writes the shortest text that reads back to the same
// double, so 0.1 becomes "0.1".
std::string ToCharsShortest(double Value) {
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value);
  return std::string(buf.data(), res.ptr);
}

std::string UnsignedToChars(std::uint64_t Value, int Base) {
  std::array<char, 70> buf{};
  // to_chars writes lower-case letters for bases above 10.
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value, Base);
  std::string s(buf.data(), res.ptr);
  // Upper-casing makes "%x" match "%X": 255 in base 16 is "ff", which becomes "FF".
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

void ReplaceDecimalPoint(std::string& Text, char Separator) {
  // to_chars output holds at most one '.', so every '.' in it is the decimal point.
  if (Separator == '.') return;
  for (char& c : Text) {
    if (c == '.') c = Separator;
  }
}

// "-0.00" reads as a negative value that is not there.
void DropSignOfZero(std::string& Text) {
  // Only a leading '-' is a candidate, and the text must hold no digit from 1 to 9.
  if (Text.empty() || Text[0] != '-') return;
  for (char c : Text) {
    if (c >= '1' && c <= '9') return;
    // An exponent, "nan" or "inf" keeps its sign. So "%.2f" of -0.001 gives "-0.00", which becomes
    // "0.00".
    if (c == 'e' || c == 'E' || c == 'n' || c == 'i') return;
  }
  Text.erase(0, 1);
}

// NaN becomes 0 and infinities saturate. The 9.2e18 bound stays below 2^63, so the cast after the
// clamps is always in range. For example, 2.5 becomes 2 and -1e20 becomes the int64 minimum.
std::int64_t ToInteger(double Value) {
  if (std::isnan(Value)) return 0;
  const double r = RoundHalfEven(Value);
  constexpr double kMax = 9.2e18;
  if (r >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (r <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// An integer argument as sign and magnitude; a double is rounded half to even.
struct TWholeNumber {
  bool Negative = false;
  std::uint64_t Magnitude = 0;
};

// A text argument falls into the default case and reads its Signed field, which the text
// constructors leave at 0.
TWholeNumber WholeNumberOf(const TFormatArg& Arg) {
  std::int64_t v = 0;
  switch (Arg.Kind()) {
    case TKind::Unsigned:
      return {false, Arg.Unsigned()};
    case TKind::Real:
      v = ToInteger(Arg.Real());
      break;
    default:
      v = Arg.Signed();
      break;
  }
  // Subtracting in unsigned arithmetic avoids overflowing on the int64 minimum, whose magnitude is
  // 9223372036854775808.
  if (v < 0) return {true, 0 - static_cast<std::uint64_t>(v)};
  return {false, static_cast<std::uint64_t>(v)};
}

// The bits "%u" and "%x" show: a negative value as its 32-bit two's
// complement when it fits, as flag words do, else its 64-bit one.
std::uint64_t UnsignedBitsOf(const TWholeNumber& Number) {
  if (!Number.Negative) return Number.Magnitude;
  const std::uint64_t bits = 0 - Number.Magnitude;
  // For example, -1 has magnitude 1, its bits masked to 32 give 0xFFFFFFFF, and "%x" shows
  // "FFFFFFFF". -2^31 still fits in 32 bits, while -2^31-1 shows all 64 bits.
  if (Number.Magnitude <= 0x80000000u) return bits & 0xFFFFFFFFu;
  return bits;
}

// Precision is the minimum number of digits. "%.4X" of 26 turns "1A" into "001A", and -1 (no
// precision) leaves the digits unchanged.
std::string WithMinimumDigits(std::string Digits, int Precision) {
  if (Precision > static_cast<int>(Digits.size()))
    Digits.insert(0, static_cast<std::size_t>(Precision) - Digits.size(), '0');
  return Digits;
}

// Only the d/i path (the default case) writes a sign. "%u" and "%x" ignore the '+' and ' ' flags
// because they show raw bits.
std::string FormatInteger(const TDirective& Directive, const TFormatArg& Arg) {
  const TWholeNumber number = WholeNumberOf(Arg);
  switch (Directive.Conversion) {
    case 'u':
      return WithMinimumDigits(UnsignedToChars(UnsignedBitsOf(number), 10), Directive.Precision);
    case 'x':
    case 'X':
      return WithMinimumDigits(UnsignedToChars(UnsignedBitsOf(number), 16), Directive.Precision);
    default: {
      const std::string digits =
          WithMinimumDigits(UnsignedToChars(number.Magnitude, 10), Directive.Precision);
      if (number.Negative) return "-" + digits;
      if (Directive.Plus) return "+" + digits;
      if (Directive.Space) return " " + digits;
      return digits;
    }
  }
}

std::string FormatCharacter(const TFormatArg& Arg) {
  // A text gives its first byte, and an empty text gives nothing.
  if (Arg.Kind() == TKind::Text) return std::string(Arg.Text().substr(0, 1));
  const TWholeNumber number = WholeNumberOf(Arg);
  // Only the low byte counts: 321 becomes 0x41, and -1 becomes 0xFF through its 32-bit bits.
  const auto code = static_cast<unsigned char>(UnsignedBitsOf(number) & 0xFF);
  if (code == 0) return {};  // a zero byte would end the text early wherever it is shown
  return std::string(1, static_cast<char>(code));
}

// Only numeric arguments reach this, because FormatOne returns text arguments before it.
double RealOf(const TFormatArg& Arg) {
  switch (Arg.Kind()) {
    case TKind::Real:
      return Arg.Real();
    case TKind::Unsigned:
      return static_cast<double>(Arg.Unsigned());
    default:
      return static_cast<double>(Arg.Signed());
  }
}

std::string FormatReal(const TDirective& Directive, double Value, char Separator) {
  std::string text;
  switch (Directive.Conversion) {
    case 'e':
    case 'E':
      text = ToChars(Value, std::chars_format::scientific,
                     Directive.Precision < 0 ? kDefaultExpDecimals : Directive.Precision);
      for (char& c : text) {
        // "%e" of 1234.5 gives "1.234500E+03".
        if (c == 'e') c = 'E';
      }
      break;
    case 'g':
    case 'G':
      text = ToChars(Value, std::chars_format::general,
                     Directive.Precision <= 0 ? kDefaultGeneralDigits : Directive.Precision);
      for (char& c : text) {
        if (c == 'e') c = 'E';
      }
      break;
    default:  // f, F, n
      text = ToChars(Value, std::chars_format::fixed,
                     Directive.Precision < 0 ? kDefaultFixedDecimals : Directive.Precision);
      // Only fixed output drops the sign of a zero.
      DropSignOfZero(text);
      break;
  }
  ReplaceDecimalPoint(text, Separator);
  // Non-negative texts get '+' or ' ', with '+' taking priority when both flags are set.
  if (!text.empty() && text[0] != '-') {
    if (Directive.Plus)
      text.insert(0, 1, '+');
    else if (Directive.Space)
      text.insert(0, 1, ' ');
  }
  return text;
}

// A number under "%s" is first written as text. A double is written shortest with the separator,
// and an integer through a bare "%d" directive without width or precision.
std::string FormatString(const TDirective& Directive, const TFormatArg& Arg, char Separator) {
  std::string text;
  switch (Arg.Kind()) {
    case TKind::Text:
      text = std::string(Arg.Text());
      break;
    case TKind::Real:
      text = FloatToText(Arg.Real(), Separator);
      break;
    default:
      text = FormatInteger(TDirective{.Conversion = 'd'}, Arg);
      break;
  }
  // Precision cuts the text to that many bytes: "%.3s" of "abcdef" gives "abc".
  if (Directive.Precision >= 0 && static_cast<std::size_t>(Directive.Precision) < text.size()) {
    text.resize(static_cast<std::size_t>(Directive.Precision));
  }
  return text;
}

// The order matters. 's' and 'c' are handled before the text check, so a text under "%c" gives its
// first byte. A text under any numeric conversion is written whole, and Pad still applies the
// width.
std::string FormatOne(const TDirective& Directive, const TFormatArg& Arg, char Separator) {
  const char c = Directive.Conversion;
  if (c == 's') return FormatString(Directive, Arg, Separator);
  if (c == 'c') return FormatCharacter(Arg);
  if (Arg.Kind() == TKind::Text) return std::string(Arg.Text());
  if (format_detail::IsIntegerConversion(c)) return FormatInteger(Directive, Arg);
  return FormatReal(Directive, RealOf(Arg), Separator);
}

void Pad(std::string& Text, const TDirective& Directive) {
  // Width counts bytes. A text already as wide as the width is left as it is.
  if (Directive.Width <= static_cast<int>(Text.size())) return;
  const std::size_t fill = static_cast<std::size_t>(Directive.Width) - Text.size();
  // As in C, a precision of an integer turns zero padding off.
  const bool zero =
      Directive.Zero && Directive.Conversion != 's' && Directive.Conversion != 'c' &&
      !(format_detail::IsIntegerConversion(Directive.Conversion) && Directive.Precision >= 0);
  // Left alignment takes priority over zero padding.
  if (Directive.Left) {
    Text.append(fill, ' ');
  } else if (zero) {
    // Zeros go after a sign or blank: "%06.1f" of -2.5 turns "-2.5" into "-002.5".
    const std::size_t at =
        (!Text.empty() && (Text[0] == '-' || Text[0] == '+' || Text[0] == ' ')) ? 1 : 0;
    Text.insert(at, fill, '0');
  } else {
    Text.insert(0, fill, ' ');
  }
}

// The value of a "*" width or precision: an integer argument, clamped.
int StarValue(const TFormatArg& Arg) {
  const TWholeNumber number = WholeNumberOf(Arg);
  // Clamping to kMaxWidth keeps the int cast in range: 5000 becomes 1000, and -7 stays -7 for the
  // caller to interpret.
  const int magnitude = static_cast<int>(std::min<std::uint64_t>(
      number.Magnitude, static_cast<std::uint64_t>(format_detail::kMaxWidth)));
  return number.Negative ? -magnitude : magnitude;
}

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

}  // namespace

char DisplayDecimalSeparator() { return gDisplayDecimalSeparator.load(std::memory_order_relaxed); }

void SetDisplayDecimalSeparator(char Separator) {
  gDisplayDecimalSeparator.store(Separator, std::memory_order_relaxed);
}

std::string FormatArgs(std::string_view Format, std::span<const TFormatArg> Args,
                       char DecimalSeparator) {
  std::string out;
  // The reserve is only a first guess at the output size.
  out.reserve(Format.size() + 16);
  std::size_t next = 0;  // the argument the next directive takes
  std::size_t pos = 0;
  while (pos < Format.size()) {
    const std::size_t percent = Format.find('%', pos);
    if (percent == std::string_view::npos) {
      out.append(Format.substr(pos));
      break;
    }
    out.append(Format.substr(pos, percent - pos));
    pos = percent + 1;
    // "%%" produces one percent sign and consumes no argument.
    if (pos < Format.size() && Format[pos] == '%') {
      out += '%';
      ++pos;
      continue;
    }
    // ReadDirective moves pos past the conversion character, or to the end of the format.
    TDirective directive = format_detail::ReadDirective(Format, pos);
    const std::string_view asWritten = Format.substr(percent, pos - percent);
    // An unknown conversion consumes no argument and is copied as written: "%k" stays "%k".
    if (!format_detail::IsConversion(directive.Conversion)) {
      out.append(asWritten);
      continue;
    }
    // An explicit index moves the cursor, and later directives continue from there. With arguments
    // 5, 6 and 7, "%1:d %d" gives "6 7".
    if (directive.Index >= 0) next = static_cast<std::size_t>(directive.Index);
    const std::size_t needed =
        1 + (directive.WidthFromArg ? 1 : 0) + (directive.PrecisionFromArg ? 1 : 0);
    // The directive needs room for its star arguments and its value. Setting next to the end makes
    // every later directive without an index show as written too: "%d %d" with the single argument
    // 4 gives "4 %d".
    if (next >= Args.size() || Args.size() - next < needed) {
      out.append(asWritten);  // too few arguments: the directive shows what is missing
      next = Args.size();
      continue;
    }
    if (directive.WidthFromArg) {
      const int width = StarValue(Args[next++]);
      // As in C, a negative star width means left alignment: -5 becomes Left with Width 5.
      directive.Left = directive.Left || width < 0;
      directive.Width = width < 0 ? -width : width;
    }
    if (directive.PrecisionFromArg) {
      const int precision = StarValue(Args[next++]);
      // A negative star precision acts as if no precision were given.
      directive.Precision = precision < 0 ? -1 : precision;
    }
    // Star arguments come before the value, so "%*.*f" takes the width, then the precision, then
    // the number.
    std::string piece = FormatOne(directive, Args[next++], DecimalSeparator);
    Pad(piece, directive);
    out += piece;
  }
  return out;
}

std::string FormatInt(std::string_view Format, std::int64_t Value, char DecimalSeparator) {
  return FormatArgs(Format, {TFormatArg(Value)}, DecimalSeparator);
}

std::string FormatFloat(std::string_view Format, double Value, char DecimalSeparator) {
  return FormatArgs(Format, {TFormatArg(Value)}, DecimalSeparator);
}

std::string FormatText(std::string_view Format, std::string_view Value) {
  // Only a text argument is passed, and it never goes through number formatting, so the separator
  // never applies.
  return FormatArgs(Format, {TFormatArg(Value)}, '.');
}

double RoundHalfEven(double Value) {
  if (!std::isfinite(Value)) return Value;
  const double rounded = std::round(Value);  // halves away from zero
  // On an exact half, doubling the rounded half picks the even neighbour. 2.5 gives 2·round(1.25)
  // = 2, 3.5 gives 2·round(1.75) = 4, and -2.5 gives -2.
  if (std::fabs(Value - std::trunc(Value)) == 0.5) return 2.0 * std::round(Value / 2.0);
  return rounded;
}

std::string FloatToText(double Value, char DecimalSeparator) {
  std::string text = ToCharsShortest(Value);
  ReplaceDecimalPoint(text, DecimalSeparator);
  return text;
}

bool TryParseDouble(std::string_view Text, char DecimalSeparator, double& Value) {
  Text = Trim(Text);
  // A leading '+' is stripped here because from_chars does not accept it.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  std::string normalized(Text);
  for (char& c : normalized) {
    // Only the given separator is accepted. With ',' as separator "1,5" parses while "1.5" fails,
    // and with '.' a grouping comma like "1,000.5" fails.
    if (c == DecimalSeparator)
      c = '.';
    else if (c == '.' || c == ',')
      return false;
  }
  double parsed = 0;
  const char* end = normalized.data() + normalized.size();
  auto res = std::from_chars(normalized.data(), end, parsed, std::chars_format::general);
  // The whole text must be consumed, so "1.5x" fails. An out-of-range value, "inf" or "nan" also
  // fails, and Value is left untouched on failure.
  if (res.ec != std::errc{} || res.ptr != end || !std::isfinite(parsed)) return false;
  Value = parsed;
  return true;
}

bool TryParseInt(std::string_view Text, std::int64_t& Value) {
  Text = Trim(Text);
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  std::int64_t parsed = 0;
  // Base 10 with no point: "42.0" fails, and a value beyond int64 fails with result_out_of_range.
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), parsed);
  if (res.ec != std::errc{} || res.ptr != Text.data() + Text.size()) return false;
  Value = parsed;
  return true;
}

std::vector<std::string_view> SplitTextLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  // An empty text gives no lines. "a\n\nb" gives "a", "" and "b", and "a\r\nb\n" gives "a" and
  // "b".
  while (!Text.empty()) {
    const std::size_t end = Text.find_first_of("\r\n");
    lines.push_back(Text.substr(0, end));
    if (end == std::string_view::npos) break;
    // CR LF counts as one line end. A lone CR or LF counts as one end each, so "\n\r" is two ends.
    const std::size_t next = Text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    Text.remove_prefix(next);
  }
  return lines;
}

std::string FoldLineBreaks(std::string_view Text) {
  std::string folded;
  folded.reserve(Text.size());
  bool inBreak = false;
  for (const char c : Text) {
    const bool lineBreak = c == '\r' || c == '\n';
    if (!lineBreak)
      folded += c;
    else if (!inBreak)
      folded += ' ';
    // Remembering the previous byte folds a whole run into one blank: "a\r\n\nb" becomes "a b".
    inBreak = lineBreak;
  }
  return folded;
}

}  // namespace trel
