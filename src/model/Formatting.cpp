#include "model/Formatting.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

namespace trel {

namespace {

std::atomic<char> gDisplayDecimalSeparator{'.'};

using TArg = std::variant<std::int64_t, double, std::string_view>;

struct TFormatDirective {
  bool Left = false;
  bool Plus = false;
  bool Space = false;
  bool Zero = false;
  int Width = 0;
  int Precision = -1;
  char Conversion = 0;
};

constexpr int kDefaultFixedDecimals = 2;
constexpr int kDefaultExpDecimals = 6;
constexpr int kDefaultGeneralDigits = 15;

std::string ToChars(double Value, std::chars_format Fmt, int Precision) {
  std::array<char, 400> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value, Fmt, Precision);
  return std::string(buf.data(), res.ptr);
}

std::string ToCharsShortest(double Value) {
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value);
  return std::string(buf.data(), res.ptr);
}

std::string UnsignedToChars(std::uint64_t Value, int Base) {
  std::array<char, 70> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), Value, Base);
  std::string s(buf.data(), res.ptr);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

void ReplaceDecimalPoint(std::string& Text, char Separator) {
  if (Separator == '.') return;
  for (char& c : Text) {
    if (c == '.') c = Separator;
  }
}

// "-0.00" reads as a negative value that is not there.
void DropSignOfZero(std::string& Text) {
  if (Text.empty() || Text[0] != '-') return;
  for (char c : Text) {
    if (c >= '1' && c <= '9') return;
    if (c == 'e' || c == 'E' || c == 'n' || c == 'i') return;
  }
  Text.erase(0, 1);
}

std::int64_t ToInteger(double Value) {
  if (std::isnan(Value)) return 0;
  const double r = RoundHalfEven(Value);
  constexpr double kMax = 9.2e18;
  if (r >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (r <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::string FormatDecimal(const TFormatDirective& Directive, std::int64_t Value) {
  const bool negative = Value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  std::string digits = UnsignedToChars(magnitude, 10);
  if (Directive.Precision > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<std::size_t>(Directive.Precision) - digits.size(), '0');
  }
  if (negative) return "-" + digits;
  if (Directive.Plus) return "+" + digits;
  if (Directive.Space) return " " + digits;
  return digits;
}

std::string FormatHex(const TFormatDirective& Directive, std::int64_t Value) {
  // Negative values show their 32-bit two's complement, as flag words do.
  const bool fits32 = Value >= std::numeric_limits<std::int32_t>::min() &&
                      Value <= std::numeric_limits<std::int32_t>::max();
  const std::uint64_t bits =
      fits32 ? static_cast<std::uint32_t>(Value) : static_cast<std::uint64_t>(Value);
  std::string digits = UnsignedToChars(bits, 16);
  if (Directive.Precision > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<std::size_t>(Directive.Precision) - digits.size(), '0');
  }
  return digits;
}

std::string FormatReal(const TFormatDirective& Directive, double Value, char Separator) {
  std::string text;
  switch (Directive.Conversion) {
    case 'e':
    case 'E':
      text = ToChars(Value, std::chars_format::scientific,
                     Directive.Precision < 0 ? kDefaultExpDecimals : Directive.Precision);
      for (char& c : text) {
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
      DropSignOfZero(text);
      break;
  }
  ReplaceDecimalPoint(text, Separator);
  if (!text.empty() && text[0] != '-') {
    if (Directive.Plus)
      text.insert(0, 1, '+');
    else if (Directive.Space)
      text.insert(0, 1, ' ');
  }
  return text;
}

std::string FormatString(const TFormatDirective& Directive, const TArg& Arg, char Separator) {
  std::string text;
  if (const auto* s = std::get_if<std::string_view>(&Arg))
    text = std::string(*s);
  else if (const auto* i = std::get_if<std::int64_t>(&Arg))
    text = FormatDecimal(TFormatDirective{}, *i);
  else
    text = FloatToText(std::get<double>(Arg), Separator);
  if (Directive.Precision >= 0 && static_cast<std::size_t>(Directive.Precision) < text.size()) {
    text.resize(static_cast<std::size_t>(Directive.Precision));
  }
  return text;
}

std::optional<std::string> FormatOne(const TFormatDirective& Directive, const TArg& Arg, char Separator) {
  const auto* text = std::get_if<std::string_view>(&Arg);
  switch (Directive.Conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': {
      if (text) return std::string(*text);
      const std::int64_t v = std::holds_alternative<double>(Arg) ? ToInteger(std::get<double>(Arg))
                                                                 : std::get<std::int64_t>(Arg);
      return (Directive.Conversion == 'x' || Directive.Conversion == 'X') ? FormatHex(Directive, v)
                                                                : FormatDecimal(Directive, v);
    }
    case 'f':
    case 'F':
    case 'n':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      if (text) return std::string(*text);
      const double v = std::holds_alternative<double>(Arg)
                           ? std::get<double>(Arg)
                           : static_cast<double>(std::get<std::int64_t>(Arg));
      return FormatReal(Directive, v, Separator);
    }
    case 's':
      return FormatString(Directive, Arg, Separator);
    default:
      return std::nullopt;
  }
}

void Pad(std::string& Text, const TFormatDirective& Directive) {
  if (Directive.Width <= static_cast<int>(Text.size())) return;
  const std::size_t fill = static_cast<std::size_t>(Directive.Width) - Text.size();
  if (Directive.Left) {
    Text.append(fill, ' ');
  } else if (Directive.Zero && Directive.Conversion != 's') {
    const std::size_t at = (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) ? 1 : 0;
    Text.insert(at, fill, '0');
  } else {
    Text.insert(0, fill, ' ');
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ReadNumber(std::string_view Format, std::size_t& Pos) {
  int value = 0;
  while (Pos < Format.size() && IsDigit(Format[Pos])) {
    value = std::min(value * 10 + (Format[Pos] - '0'), 1000);
    ++Pos;
  }
  return value;
}

// Reads the specifier that starts after a '%'; Pos ends after its conversion.
TFormatDirective ReadDirective(std::string_view Format, std::size_t& Pos) {
  TFormatDirective directive;
  std::size_t probe = Pos;
  while (probe < Format.size() && IsDigit(Format[probe])) ++probe;
  if (probe < Format.size() && Format[probe] == ':') Pos = probe + 1;  // argument index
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
  if (Pos < Format.size() && Format[Pos] == '*')
    ++Pos;
  else
    directive.Width = ReadNumber(Format, Pos);
  if (Pos < Format.size() && Format[Pos] == '.') {
    ++Pos;
    directive.Precision = ReadNumber(Format, Pos);
  }
  while (Pos < Format.size() && (Format[Pos] == 'l' || Format[Pos] == 'h' || Format[Pos] == 'L')) {
    ++Pos;
  }
  if (Pos < Format.size()) directive.Conversion = Format[Pos++];
  return directive;
}

std::string Apply(std::string_view Format, const TArg& Arg, char Separator) {
  std::string out;
  out.reserve(Format.size() + 16);
  std::size_t pos = 0;
  while (pos < Format.size()) {
    const char c = Format[pos];
    if (c != '%') {
      out += c;
      ++pos;
      continue;
    }
    if (pos + 1 < Format.size() && Format[pos + 1] == '%') {
      out += '%';
      pos += 2;
      continue;
    }
    const std::size_t start = pos++;
    const TFormatDirective directive = ReadDirective(Format, pos);
    std::optional<std::string> piece = FormatOne(directive, Arg, Separator);
    if (!piece) {
      out.append(Format.substr(start, pos - start));  // not a specifier: keep it as written
      continue;
    }
    Pad(*piece, directive);
    out += *piece;
  }
  return out;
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

std::string FormatInt(std::string_view Format, std::int64_t Value, char DecimalSeparator) {
  return Apply(Format, TArg{Value}, DecimalSeparator);
}

std::string FormatFloat(std::string_view Format, double Value, char DecimalSeparator) {
  return Apply(Format, TArg{Value}, DecimalSeparator);
}

std::string FormatText(std::string_view Format, std::string_view Value) {
  return Apply(Format, TArg{Value}, '.');
}

double RoundHalfEven(double Value) {
  if (!std::isfinite(Value)) return Value;
  const double rounded = std::round(Value);  // halves away from zero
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
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  std::string normalized(Text);
  for (char& c : normalized) {
    if (c == DecimalSeparator)
      c = '.';
    else if (c == '.' || c == ',')
      return false;
  }
  double parsed = 0;
  const char* end = normalized.data() + normalized.size();
  auto res = std::from_chars(normalized.data(), end, parsed, std::chars_format::general);
  if (res.ec != std::errc{} || res.ptr != end || !std::isfinite(parsed)) return false;
  Value = parsed;
  return true;
}

bool TryParseInt(std::string_view Text, std::int64_t& Value) {
  Text = Trim(Text);
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  std::int64_t parsed = 0;
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), parsed);
  if (res.ec != std::errc{} || res.ptr != Text.data() + Text.size()) return false;
  Value = parsed;
  return true;
}

}  // namespace trel
