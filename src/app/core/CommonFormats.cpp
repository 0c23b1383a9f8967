// The fixed text formats, device dates, PC identity and file scrambling of
// TCommon: pure functions without state.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/core/Common.h"
#include "devices/ShortDate.h"
#include "devices/Versions.h"
#include "model/Formatting.h"
#include "model/Scramble.h"

namespace trel {

namespace {

// Counts every control character and the space as blank, but not the zero character.
bool IsBlank(char c) { return c >= '\x01' && c <= ' '; }

// Bit fields of a packed device time stamp.
struct TPackedField {
  int TTimeAndDate::*Field;
  unsigned Shift;
  std::uint32_t Mask;
};
// Packing layout, low bit first: Minute bits 0-5, Hour 6-10, Day 11-15, Month 16-19, Year 20-31.
// For example, 2016-03-15 10:42 gives 0x7E000000 | 0x30000 | 0x7800 | 0x280 | 0x2A = 0x7E037AAA.
constexpr TPackedField kTimeAndDateFields[] = {
    {&TTimeAndDate::Year, 20, 0xFFF}, {&TTimeAndDate::Month, 16, 0xF},
    {&TTimeAndDate::Day, 11, 0x1F},   {&TTimeAndDate::Hour, 6, 0x1F},
    {&TTimeAndDate::Minute, 0, 0x3F},
};

}  // namespace

// Accepts leading blanks, one sign, then decimal digits or hex after "$" or "0x"; any other
// character, including a trailing blank, gives 0. For example, "-$1F" gives -31.
int TCommon::StringToInt(const std::string& text) {
  std::string_view s = text;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // from_chars would accept its own '-', so a second sign after the prefix, as in "--5" or "$-5",
  // is refused here.
  if (s.empty() || s.front() == '-' || s.front() == '+') return 0;
  long long value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc{} || end != s.data() + s.size()) return 0;
  if (negative) value = -value;
  // The value is parsed as long long so a 32-bit overflow is detectable: "0x80000000" is
  // 2147483648, which is above INT32_MAX and gives 0.
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

double TCommon::StringToFloat(const std::string& text) {
  // strtod skips leading blanks but would stop at trailing ones; these are refused outright, as is
  // every unparsed remainder.
  if (text.empty() || IsBlank(text.back())) return 0;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);  // the user's locale separator
  // Overflow (ERANGE), infinity and NaN all collapse to 0, like unparsable text.
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return 0;
  return value;
}

double TCommon::StringAsDouble(const std::string& text) {
  std::string_view s = text;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  // from_chars rejects a leading '+', so it is dropped by hand; from_chars never uses the locale,
  // so only "." separates.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value))
    return 0;
  return value;
}

std::string TCommon::DoubleAsString(double value) {
  // Fixed notation with two decimals of a value first rounded to eight
  // significant digits; always "." whatever the locale.
  char buffer[64];
  // Seven fractional digits in scientific notation give eight significant digits. For example,
  // 0.004999999999 becomes 5.0000000e-03, so it prints "0.01" rather than "0.00".
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 7);
  double rounded = value;
  std::from_chars(buffer, r.ptr, rounded);
  r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
  if (r.ec != std::errc{}) return "0.00";
  std::string text(buffer, r.ptr);
  // A small negative value rounds to "-0.00", which is printed as plain zero.
  if (text == "-0.00") text = "0.00";
  return text;
}

std::string TCommon::BoolAsString(bool value) { return value ? "On" : "Off"; }

bool TCommon::StringAsBool(const std::string& text) { return text == "On"; }

void TCommon::StringSplit(char delimiter, const std::string& text,
                          std::vector<std::string>& strings) {
  // The list is emptied first, so an empty or all-blank text yields no items.
  strings.clear();
  const char* p = text.c_str();
  const char* const end = p + text.size();
  while (p < end && IsBlank(*p)) ++p;
  while (p < end) {
    std::string item;
    if (*p == '"') {
      // A quoted item: "" stands for one quote; it ends at the closing quote.
      ++p;
      while (p < end) {
        if (*p == '"') {
          if (p + 1 < end && p[1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += *p++;
      }
    } else {
      const char* start = p;
      while (p < end && !IsBlank(*p) && *p != '\0' && *p != delimiter) ++p;
      // An empty unquoted item comes from two adjacent delimiters: "a,,b" gives "a", "", "b".
      item.assign(start, p);
    }
    strings.push_back(std::move(item));
    while (p < end && IsBlank(*p)) ++p;
    if (p < end && *p == delimiter) {
      // Only a delimiter that is the text's last character adds an empty last item. For example,
      // `a, "b,c" ,` gives "a", "b,c", "".
      if (p + 1 == end) strings.emplace_back();
      do {
        ++p;
      } while (p < end && IsBlank(*p));
    }
  }
}

int TCommon::SoftwareVersionCompare(const std::string& ver1, const std::string& ver2) {
  const TVersionComparison result = trel::SoftwareVersionCompare(ver1, ver2);
  if (result.Ok()) return result.Order;
  // The kind of failure is told apart only by the message prefix. A mismatch in the number of
  // parts throws ECommonError; every other failure throws EConvertError.
  if (result.Error.rfind("Versions must have", 0) == 0) throw ECommonError(result.Error);
  throw EConvertError(result.Error);
}

std::string TCommon::DecodeShortDate(const std::string& text) {
  return trel::DecodeShortDate(text);
}

std::string TCommon::EncodeShortDate(const std::string& text) {
  return trel::EncodeShortDate(text);
}

std::uint32_t TCommon::EncodeTimeAndDate(const TTimeAndDate& value) {
  std::uint32_t packed = 0;
  for (const auto& f : kTimeAndDateFields)
    packed |= (static_cast<std::uint32_t>(value.*f.Field) & f.Mask) << f.Shift;
  return packed;
}

std::uint32_t TCommon::EncodeTimeAndDate(std::time_t localTime) {
  std::tm tm{};
  localtime_r(&localTime, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return EncodeTimeAndDate(
      TTimeAndDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min});
}

TTimeAndDate TCommon::DecodeTimeAndDate(std::uint32_t value) {
  TTimeAndDate decoded;
  for (const auto& f : kTimeAndDateFields)
    decoded.*f.Field = static_cast<int>(value >> f.Shift & f.Mask);
  return decoded;
}

std::string TCommon::DecodeTimeAndDateStr(std::uint32_t value) {
  const TTimeAndDate d = DecodeTimeAndDate(value);
  // Traced from 0x7E037AAA, this gives "2016-03-15 10:42".
  return FormatPlain("%.4d-%.2d-%.2d %.2d:%.2d", d.Year, d.Month, d.Day, d.Hour, d.Minute);
}

std::uint32_t TCommon::GetSystemVolumeSerialNumber() const { return FIdentity.Identity(); }

std::string TCommon::GetSystemVolumeSerialNumberStr() const {
  return TMachineIdentity::Format(GetSystemVolumeSerialNumber());
}

void TCommon::CryptStream(std::span<std::uint8_t> stream) { ScrambleCodeFile(stream); }

}  // namespace trel
